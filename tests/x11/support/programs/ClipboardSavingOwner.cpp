// A program that copies and quits, as GTK and Qt programs do: it takes the CLIPBOARD with the given targets, and
// before it exits asks the desktop's clipboard manager to keep them (a SAVE_TARGETS conversion of the
// CLIPBOARD_MANAGER selection), serving the manager's requests until it answers. Large targets go in parts (INCR)
// of 256 KiB, as GTK sends them. Like GTK it serves nothing between the copy and its request to the manager, and
// with no manager it exits at once.
//
//   ClipboardSavingOwner [--offer TARGET=FILE]... [--unnamed TARGET] [--junk-targets N] [--filler-targets N]
//                        [--answer-delay-ms N] [--ask-after TARGET] [--claim-again] [--pause-ms N]
//                        [--silent-after-asking] [--wait-ms N] [--save named|all | --serve-ms N]
//   ClipboardSavingOwner --ask-only [--wait-ms N]
//   ClipboardSavingOwner --hold-manager [--offer TARGET=FILE]... [--restore-after-ms N] [--keep-saved]
//
// --offer: a target and the file that holds its data.
// --junk-targets: its list of targets, and the targets its request names, end in this many more that no client ever
//   made (a broken or hostile program).
// --filler-targets: it also offers, and names, this many real targets of a few bytes each
//   (application/x-filler-N), as a program that offers its content in many forms.
// --answer-delay-ms: each request for an offered target is answered this late (a slow program).
// --ask-after: serves requests until this target has been asked for, then goes on as below.
// --claim-again: then takes the clipboard once more, for a later time, before it goes on (a password manager sets its
//   copy twice).
// --silent-after-asking: once it has asked the manager, it answers no request for the clipboard (a program whose
//   event queue is stuck on an older request while it quits).
// --pause-ms: how long it holds the clipboard without serving before it asks the manager (a program busy quitting).
// --wait-ms: how long it waits for the manager's answer (10 s; a Qt program waits 5 s).
// --save named: the request's property names the offered targets (but the --unnamed one); --save all: no property
//   (Qt's way): the manager takes the targets the owner lists.
// --serve-ms: asks no manager; serves requests this long, then exits.
// --ask-only: asks the manager to keep the clipboard without owning it.
// --hold-manager: owns the CLIPBOARD_MANAGER selection, refuses every request to it and runs until it is killed.
//   With --restore-after-ms it hands the clipboard over as a manager does: this long after an owner of the clipboard
//   went away with it, it takes the clipboard, when nobody has by then, and serves its own offered targets.
//   With --keep-saved it answers a request to keep the clipboard as a manager does: it reads every target the owner
//   lists, answers, and serves what it read instead of its own targets, taking the clipboard at once (or, with
//   --restore-after-ms, once the owner went away).
//
// It prints "owner WINDOW" once it owns what it was asked to own; "asked" once it has asked the manager, then
// "serving N" before it answers the Nth request for the clipboard that comes while it waits; once the wait is over,
// "served N after asking" with the number of those it answered and "waited N ms" with the time from its request to
// the manager's answer (or the end of the wait); and at the end one of "saved", "refused", "no manager", "no answer"
// or "served".

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t partBytes = 256 * 1024;

struct Free
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template<typename T> using Owned = std::unique_ptr<T, Free>;

xcb_connection_t *connection = nullptr;
xcb_window_t window = XCB_NONE;

xcb_atom_t atom(const std::string &name)
{
    Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

struct Offer
{
    xcb_atom_t target = XCB_NONE;
    std::string data;
};

// A transfer in parts under way: the requestor takes each part by deleting the property.
struct Transfer
{
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    const std::string *data = nullptr;
    std::size_t sent = 0;
    bool done = false;
};

std::vector<Offer> offers;
std::vector<Transfer> transfers;
std::vector<xcb_atom_t> junk;
long answerDelayMs = 0;
xcb_atom_t askAfter = XCB_NONE;
bool askedFor = false; // the --ask-after target was asked for
long servedRequests = 0; // for the clipboard
bool asked = false; // the manager has been asked to keep the clipboard
bool silentAfterAsking = false;
bool keepSaved = false;
xcb_atom_t clipboardAtom, managerAtom, targetsAtom, timestampAtom, multipleAtom, saveTargetsAtom, incrAtom;
xcb_timestamp_t ownedSince = 0;
uint8_t xfixesFirstEvent = 0;
long restoreAfterMs = -1;
Clock::time_point restoreAt = Clock::time_point::max();

void notify(const xcb_selection_request_event_t &request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event = {};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(connection, false, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char *>(&event));
}

void keepSavedClipboard(const xcb_selection_request_event_t &request);

void serveRequest(const xcb_selection_request_event_t &request, bool refuseAll)
{
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    if (keepSaved && !refuseAll && request.owner == window && request.selection == managerAtom
        && request.target == saveTargetsAtom) {
        keepSavedClipboard(request);
        return;
    }
    if (refuseAll || request.owner != window || request.selection != clipboardAtom) {
        notify(request, XCB_NONE);
        return;
    }
    if (asked && silentAfterAsking)
        return;
    ++servedRequests;
    if (asked) {
        std::printf("serving %ld\n", servedRequests);
        std::fflush(stdout);
    }
    askedFor = askedFor || request.target == askAfter;
    if (request.target == targetsAtom) {
        std::vector<xcb_atom_t> list = {targetsAtom, timestampAtom, multipleAtom, saveTargetsAtom};
        for (const Offer &offer : offers)
            list.push_back(offer.target);
        list.insert(list.end(), junk.cbegin(), junk.cend());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
            uint32_t(list.size()), list.data());
        notify(request, property);
        return;
    }
    if (request.target == timestampAtom) {
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1, &ownedSince);
        notify(request, property);
        return;
    }
    for (const Offer &offer : offers) {
        if (offer.target != request.target)
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(answerDelayMs));
        if (offer.data.size() <= partBytes) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, offer.target, 8,
                uint32_t(offer.data.size()), offer.data.data());
        } else {
            const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
            xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, values);
            const auto size = uint32_t(offer.data.size());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incrAtom, 32, 1, &size);
            transfers.push_back({request.requestor, property, offer.target, &offer.data});
        }
        notify(request, property);
        return;
    }
    notify(request, XCB_NONE);
}

void sendNextPart(Transfer &transfer)
{
    const std::size_t length = std::min(partBytes, transfer.data->size() - transfer.sent);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type, 8,
        uint32_t(length), transfer.data->data() + transfer.sent);
    transfer.sent += length;
    transfer.done = length == 0;
}

xcb_window_t selectionOwner(xcb_atom_t selection);

// Events that came while the clipboard was read for a request to keep it, handled after it.
std::vector<Owned<xcb_generic_event_t>> deferred;

// Reads the clipboard in the target from its owner, given at once (not in parts); false when it is refused or does not
// come within two seconds.
bool readClipboard(xcb_atom_t target, std::string &data)
{
    static const xcb_atom_t property = atom("CLIPBOARD_SAVING_MANAGER_DATA");
    xcb_convert_selection(connection, window, clipboardAtom, target, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        Owned<xcb_generic_event_t> event {xcb_poll_for_event(connection)};
        if (!event) {
            pollfd descriptor = {xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&descriptor, 1, 20);
            continue;
        }
        const auto *answer = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY || answer->requestor != window
            || answer->target != target) {
            deferred.push_back(std::move(event));
            continue;
        }
        if (answer->property == XCB_NONE)
            return false;
        Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection,
            xcb_get_property(connection, true, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 16 * 1024 * 1024),
            nullptr));
        if (!reply || reply->type == XCB_NONE || reply->type == incrAtom)
            return false;
        const auto *value = static_cast<const char *>(xcb_get_property_value(reply.get()));
        data.assign(value, std::size_t(xcb_get_property_value_length(reply.get())));
        return true;
    }
    return false;
}

void keepSavedClipboard(const xcb_selection_request_event_t &request)
{
    std::string list;
    std::vector<Offer> read;
    if (readClipboard(targetsAtom, list)) {
        for (std::size_t at = 0; at + sizeof(xcb_atom_t) <= list.size(); at += sizeof(xcb_atom_t)) {
            xcb_atom_t target = XCB_NONE;
            std::memcpy(&target, list.data() + at, sizeof target);
            std::string data;
            if (target != targetsAtom && target != timestampAtom && target != multipleAtom && target != saveTargetsAtom
                && readClipboard(target, data))
                read.push_back({target, data});
        }
    }
    if (read.empty()) {
        notify(request, XCB_NONE);
        return;
    }
    offers = std::move(read);
    notify(request, request.property == XCB_NONE ? request.target : request.property);
    if (restoreAfterMs < 0)
        xcb_set_selection_owner(connection, window, clipboardAtom, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

// Handles one event; a SelectionNotify for this window is handed back.
void handle(const xcb_generic_event_t *event, bool refuseAll, std::vector<xcb_selection_notify_event_t> &answers)
{
    if (xfixesFirstEvent && (event->response_type & 0x7f) == xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto *change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (change->selection == clipboardAtom && change->owner == XCB_NONE
            && change->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER)
            restoreAt = Clock::now() + std::chrono::milliseconds(restoreAfterMs);
        return;
    }
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        serveRequest(*reinterpret_cast<const xcb_selection_request_event_t *>(event), refuseAll);
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->state != XCB_PROPERTY_DELETE)
            break;
        for (Transfer &transfer : transfers) {
            if (!transfer.done && transfer.requestor == property->window && transfer.property == property->atom) {
                sendNextPart(transfer);
                break;
            }
        }
        std::erase_if(transfers, [](const Transfer &transfer) { return transfer.done; });
        break;
    }
    case XCB_SELECTION_NOTIFY:
        answers.push_back(*reinterpret_cast<const xcb_selection_notify_event_t *>(event));
        break;
    default:
        break;
    }
    xcb_flush(connection);
}

// Serves requests until the deadline, until `done` holds, or until a SelectionNotify arrives; that one is returned.
bool serveUntil(Clock::time_point deadline, bool refuseAll, xcb_selection_notify_event_t *answer = nullptr,
    const std::function<bool()> &done = {})
{
    std::vector<xcb_selection_notify_event_t> answers;
    for (;;) {
        for (;;) {
            Owned<xcb_generic_event_t> event;
            if (!deferred.empty()) {
                event = std::move(deferred.front());
                deferred.erase(deferred.begin());
            } else {
                event.reset(xcb_poll_for_event(connection));
            }
            if (!event)
                break;
            handle(event.get(), refuseAll, answers);
            if (answer && !answers.empty()) {
                *answer = answers.front();
                return true;
            }
            if (done && done())
                return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        if (Clock::now() >= restoreAt) {
            // The clipboard's owner went away: the manager hands the content over, unless another program has
            // copied since.
            restoreAt = Clock::time_point::max();
            if (selectionOwner(clipboardAtom) == XCB_NONE) {
                xcb_set_selection_owner(connection, window, clipboardAtom, XCB_CURRENT_TIME);
                xcb_flush(connection);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd descriptor = {xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&descriptor, 1, int(std::min<long long>(left, 20)));
    }
}

xcb_timestamp_t serverTime()
{
    // A property change on the window carries the server's time.
    const xcb_atom_t clock = atom("CLIPBOARD_SAVING_OWNER_CLOCK");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, clock, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    for (;;) {
        Owned<xcb_generic_event_t> event {xcb_wait_for_event(connection)};
        if (!event)
            return XCB_CURRENT_TIME;
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && property->window == window
            && property->atom == clock)
            return property->time;
    }
}

xcb_window_t selectionOwner(xcb_atom_t selection)
{
    Owned<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

int fail(const char *message)
{
    std::fprintf(stderr, "ClipboardSavingOwner: %s\n", message);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string save;
    std::string unnamed;
    long pauseMs = 50;
    long serveMs = -1;
    long waitMs = 10'000;
    long junkTargets = 0;
    std::string askAfterName;
    bool holdManager = false;
    bool askOnly = false;
    bool claimAgain = false;
    long fillerTargets = 0;
    std::vector<std::pair<std::string, std::string>> offered;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--offer" && hasValue) {
            const std::string value = argv[++i];
            const auto equals = value.find('=');
            if (equals == std::string::npos)
                return fail("--offer needs TARGET=FILE");
            std::ifstream file(value.substr(equals + 1), std::ios::binary);
            if (!file)
                return fail("cannot read an offered file");
            offered.emplace_back(value.substr(0, equals),
                std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
        } else if (argument == "--unnamed" && hasValue) {
            unnamed = argv[++i];
        } else if (argument == "--pause-ms" && hasValue) {
            pauseMs = std::atol(argv[++i]);
        } else if (argument == "--save" && hasValue) {
            save = argv[++i];
        } else if (argument == "--serve-ms" && hasValue) {
            serveMs = std::atol(argv[++i]);
        } else if (argument == "--wait-ms" && hasValue) {
            waitMs = std::atol(argv[++i]);
        } else if (argument == "--junk-targets" && hasValue) {
            junkTargets = std::atol(argv[++i]);
        } else if (argument == "--filler-targets" && hasValue) {
            fillerTargets = std::atol(argv[++i]);
        } else if (argument == "--claim-again") {
            claimAgain = true;
        } else if (argument == "--silent-after-asking") {
            silentAfterAsking = true;
        } else if (argument == "--answer-delay-ms" && hasValue) {
            answerDelayMs = std::atol(argv[++i]);
        } else if (argument == "--ask-after" && hasValue) {
            askAfterName = argv[++i];
        } else if (argument == "--hold-manager") {
            holdManager = true;
        } else if (argument == "--restore-after-ms" && hasValue) {
            restoreAfterMs = std::atol(argv[++i]);
        } else if (argument == "--keep-saved") {
            keepSaved = true;
        } else if (argument == "--ask-only") {
            askOnly = true;
        } else {
            return fail("unknown argument");
        }
    }

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return fail("cannot open the display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    window = xcb_generate_id(connection);
    const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, mask);
    clipboardAtom = atom("CLIPBOARD");
    managerAtom = atom("CLIPBOARD_MANAGER");
    targetsAtom = atom("TARGETS");
    timestampAtom = atom("TIMESTAMP");
    multipleAtom = atom("MULTIPLE");
    saveTargetsAtom = atom("SAVE_TARGETS");
    incrAtom = atom("INCR");
    for (const auto &[target, data] : offered)
        offers.push_back({atom(target), data});
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (long i = 0; i < fillerTargets; ++i) {
            const std::string name = "application/x-filler-" + std::to_string(i);
            cookies.push_back(xcb_intern_atom(connection, false, uint16_t(name.size()), name.c_str()));
        }
        for (long i = 0; i < fillerTargets; ++i) {
            Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[std::size_t(i)], nullptr));
            if (reply)
                offers.push_back({reply->atom, "filler " + std::to_string(i)});
        }
    }
    if (!askAfterName.empty())
        askAfter = atom(askAfterName);
    // Atoms are below 2^29; these are far above any that a server makes.
    for (long i = 0; i < junkTargets; ++i)
        junk.push_back(xcb_atom_t(0x10000000 + i));
    if (restoreAfterMs >= 0) {
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return fail("the display lacks XFixes");
        xfixesFirstEvent = xfixes->first_event;
        Owned<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
        xcb_xfixes_select_selection_input(connection, window, clipboardAtom,
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }

    ownedSince = serverTime();
    if (!askOnly) {
        const xcb_atom_t selection = holdManager ? managerAtom : clipboardAtom;
        xcb_set_selection_owner(connection, window, selection, ownedSince);
        if (selectionOwner(selection) != window)
            return fail("could not take the selection");
        std::printf("owner %u\n", window);
        std::fflush(stdout);
    }

    if (holdManager) {
        serveUntil(Clock::time_point::max(), false);
        return 0;
    }
    if (serveMs >= 0) {
        serveUntil(Clock::now() + std::chrono::milliseconds(serveMs), false);
        std::printf("served\n");
        return 0;
    }

    if (askAfter != XCB_NONE)
        serveUntil(Clock::time_point::max(), false, nullptr, [] { return askedFor; });
    if (claimAgain) {
        xcb_set_selection_owner(connection, window, clipboardAtom, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    // Busy with other things, as a program that quits: nothing is served meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (selectionOwner(managerAtom) == XCB_NONE) {
        std::printf("no manager\n");
        return 0;
    }
    xcb_atom_t property = XCB_NONE;
    if (save == "named") {
        property = atom("CLIPBOARD_SAVING_OWNER_TARGETS");
        std::vector<xcb_atom_t> named;
        for (const Offer &offer : offers) {
            if (unnamed.empty() || offer.target != atom(unnamed))
                named.push_back(offer.target);
        }
        named.insert(named.end(), junk.cbegin(), junk.cend());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
            uint32_t(named.size()), named.data());
    }
    xcb_convert_selection(connection, window, managerAtom, saveTargetsAtom, property, ownedSince);
    xcb_flush(connection);
    const Clock::time_point askedAt = Clock::now();
    asked = true;
    std::printf("asked\n");
    std::fflush(stdout);
    xcb_selection_notify_event_t answer = {};
    servedRequests = 0;
    const bool answered = serveUntil(askedAt + std::chrono::milliseconds(waitMs), false, &answer);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - askedAt).count();
    std::printf("served %ld after asking\nwaited %lld ms\n", servedRequests, static_cast<long long>(waited));
    if (!answered)
        std::printf("no answer\n");
    else
        std::printf(answer.property == XCB_NONE ? "refused\n" : "saved\n");
    // Exits at once, as the program does once the manager has answered.
    return 0;
}
