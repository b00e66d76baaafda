#include "X11ClipboardReader.h"

#include "BackgroundThread.h"
#include "BackgroundWorkHold.h"
#include "PlatformLogging.h"
#include "X11ClipboardTargets.h"
#include "XcbSupport.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>

namespace {

using Event = XcbEvent;

enum class Wait { event, timedOut, stopped, broken };

// How one request for a target ended.
enum class Fetch {
    ok,
    refused, // the owner cannot convert to that target
    timedOut, // the owner did not answer in time
    tooLarge, // more than the size limit
    superseded, // a newer owner took the selection meanwhile
    saveAsked, // the owner asked the manager to keep its content: the read for the history is given up for it
    stopped, // the reader is shutting down
    broken, // the connection failed
};

// A content given at once is read in slices of this many bytes, and one given in parts part by part; the reader can
// wait between them.
constexpr uint32_t sliceBytes = 1024 * 1024;

// The names of atoms looked up are kept, up to this many: clients may invent atoms without end.
constexpr qsizetype maximumKnownAtomNames = 1024;

// An event kept to be handled after the read under way, with the deadline of the answer to a request it makes to keep
// the clipboard, counted from its arrival.
struct PendingEvent
{
    XcbEvent event;
    QDeadlineTimer saveDeadline;
};

} // namespace

struct X11ClipboardReader::Private
{
    Limits limits;
    Handlers handlers;
    BackgroundWorkHold *backgroundWork = nullptr;
    quint32 applicationBase = 0;
    quint32 applicationMask = 0;

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_window_t window = XCB_NONE; // hears of the selection's changes
    xcb_window_t requestor = XCB_NONE; // receives the answers; replaced when a transfer is abandoned
    uint8_t xfixesFirstEvent = 0;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t managerSelection = XCB_NONE; // CLIPBOARD_MANAGER
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t property = XCB_NONE; // where owners put their answers
    QList<xcb_atom_t> concealmentAtoms; // X11ClipboardTargets::concealmentTargets()
    xcb_window_t initialOwner = XCB_NONE;
    xcb_window_t currentOwner = XCB_NONE; // of the latest change handled
    std::unique_ptr<X11ClipboardManager> manager;
    int propertyGeneration = 0;
    int stopFd = -1;
    std::unique_ptr<QThread> thread;

    // Selection changes and requests to the manager that arrived while a read was going on, handled after it in
    // their order.
    std::deque<PendingEvent> pending;
    QHash<xcb_atom_t, QString> atomNames;
    quint64 serial = 0;
    quint64 concealedSerial = 0; // the latest change whose content was read and is concealed
    qint64 refusedSize = 0; // of the last target refused as too large
    xcb_atom_t answerType = XCB_NONE; // of the last answer read
    uint8_t answerFormat = 0;
    // Every fetch ends by this (the deadline of the request to keep the clipboard being carried out).
    QDeadlineTimer fetchBound = QDeadlineTimer(QDeadlineTimer::Forever);
    // The content is being read for the history: a request of its owner to keep it ends the read.
    bool readingForHistory = false;
    quint64 historyReadGivenUp = 0; // the latest change whose read for the history was given up for a request
    // The latest list of targets an owner gave for the history: whether its copy is concealed is known from it when the
    // owner asks to keep the clipboard, also after it claimed the clipboard once more.
    struct OwnerList
    {
        xcb_window_t owner = XCB_NONE;
        quint64 serial = 0;
        X11ClipboardTargets::DistinctTargets targets;
    };
    OwnerList lastList;

    // Requests to keep the clipboard handed over and not yet answered.
    QMutex outstandingMutex;
    QList<X11SaveRequest> outstanding;
    bool stopped = false; // stop() has been called

    bool open(const QByteArray &displayName);
    void close();
    void run();

    bool isSelectionChange(const xcb_generic_event_t *event) const;
    bool isManagerEvent(const xcb_generic_event_t *event) const;
    // Whether the event is a request of the clipboard's owner to keep the clipboard.
    bool isOwnersSaveRequest(const xcb_generic_event_t *event) const;
    // Whether a newer change waits, which ends the read under way.
    bool changePending() const;
    void keepForLater(Event event);
    bool stopRequested() const;
    void handleEvent(const xcb_generic_event_t *event, QDeadlineTimer saveDeadline);
    void carryOutSave(const X11SaveRequest &request, QDeadlineTimer deadline);
    void refuseSave(const X11SaveRequest &request, const char *why);
    // The distinct targets of the TARGETS answer just read (one of atoms, in 32 bits); nothing when it is not one.
    std::optional<X11ClipboardTargets::DistinctTargets> listedTargets(const QByteArray &data);
    bool listsConcealment(const QList<xcb_atom_t> &atoms) const;
    QDeadlineTimer bounded(qint64 ms) const;
    Wait waitForEvent(QDeadlineTimer deadline, Event &event);
    void handleSelectionChange(const xcb_xfixes_selection_notify_event_t &notify, bool initial);
    void readContent(quint64 changeSerial);
    Fetch fetch(xcb_atom_t target, QByteArray &data);
    Fetch readProperty(QByteArray &data);
    Fetch readIncrementally(quint32 sizeHint, QByteArray &data);
    Fetch waitForPart(QDeadlineTimer deadline);
    bool waitWhileHeld(QDeadlineTimer *transferDeadline = nullptr);
    Fetch endRefusedTransfer();
    void abandonTransfer();
    xcb_window_t createRequestor();
    QStringList namesOfAtoms(const QList<xcb_atom_t> &atoms);
    void renewProperty();
};

X11ClipboardReader::X11ClipboardReader(const QByteArray &displayName, quint32 applicationResourceBase,
    quint32 applicationResourceMask, const Limits &limits, Handlers handlers, BackgroundWorkHold *backgroundWork)
    : d(std::make_unique<Private>())
{
    d->limits = limits;
    d->handlers = std::move(handlers);
    d->backgroundWork = backgroundWork;
    d->applicationBase = applicationResourceBase;
    d->applicationMask = applicationResourceMask;
    if (!d->open(displayName)) {
        d->close();
        return;
    }
    d->thread.reset(QThread::create([this] { d->run(); }));
    d->thread->setObjectName(QStringLiteral("X11ClipboardReader"));
    d->thread->start();
}

X11ClipboardReader::~X11ClipboardReader()
{
    stop();
    d->close();
}

void X11ClipboardReader::stop()
{
    if (!d->thread || d->stopped)
        return;
    d->stopped = true;
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(d->stopFd, &one, sizeof one);
    d->thread->wait();
    if (!d->manager)
        return;
    // From the moment the X server has given the selection up, it refuses every request itself; those it sent before
    // are here once it has answered a question asked after it.
    d->manager->giveUp();
    xcb_connection_t *connection = d->connection;
    const auto roundTrip = [connection] {
        [[maybe_unused]] const auto answered
            = xcbReply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    };
    roundTrip();
    {
        const QMutexLocker locker(&d->outstandingMutex);
        for (const X11SaveRequest &request : std::as_const(d->outstanding))
            d->manager->answer(request, false);
        d->outstanding.clear();
    }
    for (const PendingEvent &kept : d->pending)
        d->manager->refuse(kept.event.get());
    d->pending.clear();
    while (const Event event {xcb_poll_for_event(connection)})
        d->manager->refuse(event.get());
    // The answers have been carried out by the X server before the connection may close.
    roundTrip();
}

bool X11ClipboardReader::isRunning() const
{
    return d->thread != nullptr;
}

void X11ClipboardReader::answerSaveRequest(const X11SaveRequest &request, bool kept)
{
    if (!d->manager)
        return;
    const QMutexLocker locker(&d->outstandingMutex);
    if (d->outstanding.removeOne(request))
        d->manager->answer(request, kept);
}

quint32 X11ClipboardReader::managerWindow() const
{
    return d->manager ? d->manager->window() : 0;
}

bool X11ClipboardReader::Private::open(const QByteArray &displayName)
{
    int screenNumber = 0;
    connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        qCWarning(lcPlatform) << "cannot open the X display" << displayName << "to read the clipboard";
        return false;
    }
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        qCWarning(lcPlatform) << "the X server lacks the XFixes extension; clipboard changes cannot be seen";
        return false;
    }
    xfixesFirstEvent = xfixes->first_event;
    const auto version
        = xcbReply(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    if (!version)
        return false;

    root = xcbScreenRoot(connection, screenNumber);
    if (root == XCB_NONE)
        return false;

    const QByteArray concealed = X11ClipboardTargets::concealmentTargets().at(0).toUtf8();
    const QByteArray hint = X11ClipboardTargets::concealmentTargets().at(1).toUtf8();
    const auto atoms = xcbInternAtoms(connection,
        {"CLIPBOARD", "TARGETS", "INCR", "UTF8_STRING", "VARNISTO_CLIPBOARD", concealed.constData(), hint.constData(),
            "CLIPBOARD_MANAGER"});
    if (std::find(atoms.cbegin(), atoms.cend(), xcb_atom_t(XCB_NONE)) != atoms.cend())
        return false;
    clipboard = atoms[0];
    targets = atoms[1];
    incr = atoms[2];
    utf8String = atoms[3];
    property = atoms[4];
    concealmentAtoms = {atoms[5], atoms[6]};
    managerSelection = atoms[7];

    window = xcb_generate_id(connection);
    const uint32_t values[] = {1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    requestor = createRequestor();
    xcb_xfixes_select_selection_input(connection, window, clipboard,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The owner at start, asked after the selection changes are selected, so that no change is missed in
    // between; the answer also shows the server has taken the selection, so every change from now on is seen.
    const auto owner
        = xcbReply(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr));
    if (!owner)
        return false;
    initialOwner = owner->owner;

    stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0)
        return false;
    if (handlers.saveRequested) {
        // The manager waits for its own events on this thread; what comes meanwhile is handled afterwards.
        manager = std::make_unique<X11ClipboardManager>(
            connection, root, xfixesFirstEvent, [this](const std::function<bool(const void *)> &accepts) -> void * {
                const QDeadlineTimer deadline(limits.answerTimeoutMs);
                for (;;) {
                    Event event;
                    if (waitForEvent(deadline, event) != Wait::event)
                        return nullptr;
                    if (accepts(event.get()))
                        return event.release();
                    keepForLater(std::move(event));
                }
            });
        if (!manager->isValid())
            manager.reset();
    }
    return true;
}

xcb_window_t X11ClipboardReader::Private::createRequestor()
{
    // An unmapped window that receives the answers; property changes drive incremental transfers.
    const xcb_window_t created = xcb_generate_id(connection);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, created, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    return created;
}

void X11ClipboardReader::Private::close()
{
    pending.clear();
    manager.reset();
    if (connection)
        xcb_disconnect(connection);
    connection = nullptr;
    if (stopFd >= 0)
        ::close(stopFd);
    stopFd = -1;
}

void X11ClipboardReader::Private::run()
{
    BackgroundThread::giveWayToTheWindowThread();
    if (manager)
        manager->takeWhenFree();
    if (initialOwner != XCB_NONE) {
        xcb_xfixes_selection_notify_event_t notify = {};
        notify.subtype = XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
        notify.owner = initialOwner;
        notify.selection = clipboard;
        handleSelectionChange(notify, true);
    }
    for (;;) {
        Event event;
        QDeadlineTimer saveDeadline;
        if (!pending.empty()) {
            event = std::move(pending.front().event);
            saveDeadline = pending.front().saveDeadline;
            pending.pop_front();
        } else {
            const Wait result = waitForEvent(QDeadlineTimer(QDeadlineTimer::Forever), event);
            if (result == Wait::broken)
                qCWarning(lcPlatform) << "the X connection of the clipboard reader failed; no more changes are read";
            if (result != Wait::event)
                return;
            saveDeadline = QDeadlineTimer(limits.saveTimeoutMs);
        }
        handleEvent(event.get(), saveDeadline);
    }
}

void X11ClipboardReader::Private::keepForLater(Event event)
{
    pending.push_back({std::move(event), QDeadlineTimer(limits.saveTimeoutMs)});
}

bool X11ClipboardReader::Private::stopRequested() const
{
    pollfd stop = {stopFd, POLLIN, 0};
    return poll(&stop, 1, 0) > 0 && stop.revents;
}

void X11ClipboardReader::Private::handleEvent(const xcb_generic_event_t *event, QDeadlineTimer saveDeadline)
{
    if (isSelectionChange(event)) {
        handleSelectionChange(*reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event), false);
    } else if (isManagerEvent(event)) {
        if (auto request = manager->handle(event))
            carryOutSave(*request, saveDeadline);
        // A read for the history given up for a request that was not carried out after all is made now.
        const bool ownersSaveWaits = std::any_of(pending.cbegin(), pending.cend(),
            [this](const PendingEvent &kept) { return isOwnersSaveRequest(kept.event.get()); });
        if (historyReadGivenUp == serial && !ownersSaveWaits) {
            historyReadGivenUp = 0;
            if (currentOwner != XCB_NONE)
                readContent(serial);
        }
    }
}

bool X11ClipboardReader::Private::isManagerEvent(const xcb_generic_event_t *event) const
{
    return manager && manager->isManagerEvent(event);
}

bool X11ClipboardReader::Private::isOwnersSaveRequest(const xcb_generic_event_t *event) const
{
    if (currentOwner == XCB_NONE || !manager || !manager->isSaveRequest(event))
        return false;
    const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
    return xcbSameClient(request->requestor, currentOwner, applicationMask);
}

bool X11ClipboardReader::Private::changePending() const
{
    return std::any_of(pending.cbegin(), pending.cend(),
        [this](const PendingEvent &kept) { return isSelectionChange(kept.event.get()); });
}

bool X11ClipboardReader::Private::isSelectionChange(const xcb_generic_event_t *event) const
{
    if ((event->response_type & 0x7f) != xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    return reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event)->selection == clipboard;
}

Wait X11ClipboardReader::Private::waitForEvent(QDeadlineTimer deadline, Event &event)
{
    for (;;) {
        // A request to stop comes before events that keep arriving (the parts of a fast transfer).
        if (stopRequested())
            return Wait::stopped;
        // Events already read from the socket come first; poll() only sees what is still in it.
        if (xcb_generic_event_t *next = xcb_poll_for_event(connection)) {
            event.reset(next);
            return Wait::event;
        }
        if (xcb_connection_has_error(connection))
            return Wait::broken;
        int timeout = -1;
        if (!deadline.isForever()) {
            const qint64 remaining = deadline.remainingTime();
            if (remaining <= 0)
                return Wait::timedOut;
            timeout = int(remaining);
        }
        pollfd descriptors[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(descriptors, 2, timeout);
        if (ready < 0 && errno != EINTR)
            return Wait::broken;
        if (ready > 0 && descriptors[1].revents)
            return Wait::stopped;
    }
}

void X11ClipboardReader::Private::handleSelectionChange(const xcb_xfixes_selection_notify_event_t &notify, bool initial)
{
    OwnerChange change;
    change.serial = ++serial;
    currentOwner = notify.owner;
    // A window's id is given anew once its program has gone, which empties the selection or lets another owner in
    // first: a list is kept only while the same window owns the clipboard.
    if (notify.owner != lastList.owner)
        lastList = {};
    change.initial = initial;
    change.time = notify.timestamp;
    if (notify.owner == XCB_NONE) {
        change.event = notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? OwnerEvent::cleared
                                                                                        : OwnerEvent::ownerLeft;
    } else {
        change.event = OwnerEvent::newOwner;
        change.ownedByApplication = xcbSameClient(notify.owner, applicationBase, applicationMask);
        if (!change.ownedByApplication && !initial) {
            const auto managerOwner = xcbReply(xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, managerSelection), nullptr));
            change.ownedByOtherManager = managerOwner && managerOwner->owner != XCB_NONE
                && !(manager && managerOwner->owner == manager->window())
                && xcbSameClient(notify.owner, managerOwner->owner, applicationMask);
        }
    }
    handlers.ownerChanged(change);
    if (change.event == OwnerEvent::newOwner && !change.ownedByApplication)
        readContent(change.serial);
}

void X11ClipboardReader::Private::readContent(quint64 changeSerial)
{
    QByteArray data;
    QHash<QString, xcb_atom_t> offered;
    readingForHistory = true;
    const auto readDone = qScopeGuard([this] { readingForHistory = false; });
    const Fetch listed = fetch(targets, data);
    const auto distinct = listed == Fetch::ok ? listedTargets(data) : std::nullopt;
    if (stopRequested())
        return;
    switch (listed) {
    case Fetch::ok:
        if (distinct) {
            lastList = {currentOwner, changeSerial, *distinct};
            if (distinct->cut) {
                qCInfo(lcPlatform) << "the clipboard's owner lists more targets than any program offers; the first"
                                   << X11ClipboardTargets::maximumTargets << "are read";
            }
            const QStringList names = namesOfAtoms(distinct->targets);
            for (qsizetype i = 0; i < names.size(); ++i)
                offered.insert(names.at(i), distinct->targets.at(i));
            break;
        }
        qCInfo(lcPlatform) << "the clipboard's owner answered its list of targets with something else";
        [[fallthrough]];
    case Fetch::refused:
        // An owner that does not list its targets: ask for text directly.
        offered.insert(QStringLiteral("UTF8_STRING"), utf8String);
        break;
    case Fetch::timedOut:
    case Fetch::tooLarge:
        // The owner does not answer: its content stays empty.
        handlers.contentRead(changeSerial, PasteboardContent(), std::nullopt);
        return;
    case Fetch::saveAsked:
        // The owner asked to keep its content: the history's content is read with it (carryOutSave).
        historyReadGivenUp = changeSerial;
        return;
    case Fetch::superseded:
    case Fetch::stopped:
    case Fetch::broken:
        return;
    }

    QList<std::pair<QString, QByteArray>> fetched;
    std::optional<OversizedContent> oversized;
    const QStringList wanted = X11ClipboardTargets::targetsToRead(offered.keys());
    for (const QString &target : wanted) {
        const Fetch result = fetch(offered.value(target), data);
        if (result == Fetch::ok) {
            fetched.append({target, data});
        } else if (result == Fetch::tooLarge) {
            qCInfo(lcPlatform).noquote() << "left out the clipboard's" << target << "of at least" << refusedSize
                                         << "bytes, more than the limit of" << limits.maximumBytes;
            if (!oversized)
                oversized = OversizedContent {target, refusedSize, limits.maximumBytes};
        } else if (result == Fetch::timedOut) {
            break; // an owner that stopped answering will not answer the next request either
        } else if (result == Fetch::saveAsked) {
            historyReadGivenUp = changeSerial;
            return;
        } else if (result != Fetch::refused) {
            return;
        }
    }
    const PasteboardContent content = X11ClipboardTargets::contentFromTargets(fetched);
    if (content.hasType(PasteboardType::concealed()))
        concealedSerial = changeSerial;
    handlers.contentRead(changeSerial, content, oversized);
}

void X11ClipboardReader::Private::carryOutSave(const X11SaveRequest &request, QDeadlineTimer deadline)
{
    // The program that asks is the clipboard's owner, and waits for the answer before it exits: its content is read
    // again in all the targets it wants kept (the content read for the history has only those the history takes).
    // When the read for the history was given up for the request, the history's targets are read first, and their
    // content goes to the history as soon as they are (nothing, when the request is refused).
    const bool forHistory
        = historyReadGivenUp == serial && xcbSameClient(request.requestor, currentOwner, applicationMask);
    if (forHistory)
        historyReadGivenUp = 0;
    QList<std::pair<QString, QByteArray>> historyTargets;
    bool historyTold = !forHistory;
    const auto tellHistory = [&] {
        if (!std::exchange(historyTold, true))
            handlers.contentRead(serial, X11ClipboardTargets::contentFromTargets(historyTargets), std::nullopt);
    };
    const auto toldAtTheEnd = qScopeGuard(tellHistory);
    const auto owner
        = xcbReply(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr));
    const xcb_window_t ownerNow = owner ? owner->owner : xcb_window_t(XCB_NONE);
    if (ownerNow == XCB_NONE || ownerNow != currentOwner) {
        // Nothing to keep, or a newer copy is on its way here.
        manager->answer(request, false);
        return;
    }
    if (!xcbSameClient(request.requestor, ownerNow, applicationMask)) {
        refuseSave(request, "a program that does not own the clipboard");
        return;
    }
    if (xcbSameClient(ownerNow, applicationBase, applicationMask)) {
        manager->answer(request, true); // the program's own content, which it keeps serving
        return;
    }
    // A concealed copy is refused at once: its program waits for the answer at its exit.
    if (serial == concealedSerial) {
        refuseSave(request, "concealed content");
        return;
    }
    const X11ClipboardTargets::DistinctTargets named = manager->namedTargets(request, concealmentAtoms);
    if (listsConcealment(named.targets)) {
        refuseSave(request, "concealed content");
        return;
    }
    // The owner's own list tells whether the copy is concealed, whatever the request names. A list it gave already,
    // also for an earlier claim of the same window (a password manager claims twice, and answers nothing more while it
    // waits for this answer), is not asked for again.
    const bool listKnown = lastList.owner == ownerNow;
    if (listKnown && listsConcealment(lastList.targets.targets)) {
        refuseSave(request, "concealed content");
        return;
    }

    fetchBound = deadline;
    const auto unbound = qScopeGuard([this] { fetchBound = QDeadlineTimer(QDeadlineTimer::Forever); });
    // An owner that gives no list (or none in time) may still be kept, but its content is not taken for a new copy.
    QByteArray data;
    std::optional<X11ClipboardTargets::DistinctTargets> offered;
    if (listKnown && lastList.serial == serial) {
        offered = lastList.targets;
    } else {
        const Fetch listed = fetch(targets, data);
        if (listed == Fetch::ok)
            offered = listedTargets(data);
        if (offered && offered->cut) {
            qCInfo(lcPlatform) << "the clipboard's owner lists more targets than any program offers; the first"
                               << X11ClipboardTargets::maximumTargets << "are read";
        }
        if (listed == Fetch::superseded || listed == Fetch::stopped)
            manager->answer(request, false);
        if (listed == Fetch::superseded || listed == Fetch::stopped || listed == Fetch::broken)
            return;
    }
    if (offered && listsConcealment(offered->targets)) {
        refuseSave(request, "concealed content");
        return;
    }

    QList<xcb_atom_t> atoms = named.targets;
    if (named.cut) {
        qCInfo(lcPlatform) << "a program asked to keep more targets than any program offers; the first"
                           << X11ClipboardTargets::maximumTargets << "are read";
    }
    if (atoms.isEmpty() && offered)
        atoms = offered->targets;
    const QStringList names = namesOfAtoms(atoms);
    QHash<QString, xcb_atom_t> atomOfName;
    for (qsizetype i = 0; i < atoms.size(); ++i)
        atomOfName.insert(names.at(i), atoms.at(i));
    QStringList wanted = X11ClipboardTargets::targetsToKeep(names);
    // What the history reads comes first, from the owner's list, so that the copy reaches the history however little
    // time the owner leaves.
    qsizetype readForHistory = 0;
    if (forHistory && offered) {
        const QStringList offeredNames = namesOfAtoms(offered->targets);
        QHash<QString, xcb_atom_t> offeredAtoms;
        for (qsizetype i = 0; i < offeredNames.size(); ++i)
            offeredAtoms.insert(offeredNames.at(i), offered->targets.at(i));
        const QStringList historyWants = X11ClipboardTargets::targetsToRead(offeredNames);
        for (const QString &target : historyWants)
            atomOfName.insert(target, offeredAtoms.value(target));
        wanted.removeIf([&](const QString &target) { return historyWants.contains(target); });
        wanted = historyWants + wanted;
        readForHistory = historyWants.size();
    }

    SavedClipboard saved;
    saved.request = request;
    saved.serial = serial;
    saved.owner = ownerNow;
    saved.listChecked = offered.has_value();
    // Together the targets take no more than one target may: what does not fit is left out.
    qint64 total = 0;
    QStringList tooLarge;
    qsizetype next = 0;
    for (; next < wanted.size() && !deadline.hasExpired(); ++next) {
        if (next == readForHistory)
            tellHistory();
        const QString &target = wanted.at(next);
        const Fetch result = fetch(atomOfName.value(target), data);
        if (result == Fetch::ok && next < readForHistory)
            historyTargets.append({target, data});
        if (result == Fetch::ok) {
            if (total + data.size() > limits.maximumBytes) {
                tooLarge.append(target);
                continue;
            }
            total += data.size();
            saved.targets.append({target, data});
        } else if (result == Fetch::timedOut) {
            break; // an owner that stopped answering will not answer the next request either
        } else if (result == Fetch::superseded || result == Fetch::stopped) {
            manager->answer(request, false); // a newer copy replaced it, or the program quits
            return;
        } else if (result == Fetch::broken) {
            return;
        }
    }
    if (!tooLarge.isEmpty()) {
        qCInfo(lcPlatform).noquote() << "left out" << tooLarge.size() << "of the clipboard's targets from what is kept,"
                                     << "together larger than the limit:" << tooLarge.join(QStringLiteral(", "));
    }
    if (next < wanted.size() && deadline.hasExpired()) {
        qCInfo(lcPlatform).noquote() << "the time to keep the clipboard ran out;" << wanted.size() - next
                                     << "of its targets are left out";
    }
    if (saved.targets.isEmpty()) {
        manager->answer(request, false);
        return;
    }
    tellHistory();
    {
        const QMutexLocker locker(&outstandingMutex);
        outstanding.append(request);
    }
    handlers.saveRequested(saved);
}

void X11ClipboardReader::Private::refuseSave(const X11SaveRequest &request, const char *why)
{
    qCInfo(lcPlatform) << "refused to keep the clipboard for" << why;
    manager->answer(request, false);
}

std::optional<X11ClipboardTargets::DistinctTargets> X11ClipboardReader::Private::listedTargets(const QByteArray &data)
{
    if ((answerType != XCB_ATOM_ATOM && answerType != targets) || answerFormat != 32)
        return std::nullopt;
    return X11ClipboardTargets::distinctTargets(reinterpret_cast<const quint32 *>(data.constData()),
        data.size() / qsizetype(sizeof(quint32)), concealmentAtoms, X11ClipboardTargets::maximumTargets,
        [this] { return stopRequested(); });
}

bool X11ClipboardReader::Private::listsConcealment(const QList<xcb_atom_t> &atoms) const
{
    return std::any_of(
        concealmentAtoms.cbegin(), concealmentAtoms.cend(), [&](xcb_atom_t mark) { return atoms.contains(mark); });
}

QDeadlineTimer X11ClipboardReader::Private::bounded(qint64 ms) const
{
    return std::min(QDeadlineTimer(ms), fetchBound);
}

Fetch X11ClipboardReader::Private::fetch(xcb_atom_t target, QByteArray &data)
{
    data.clear();
    if (changePending())
        return Fetch::superseded;
    xcb_delete_property(connection, requestor, property);
    xcb_convert_selection(connection, requestor, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(connection);

    const QDeadlineTimer answer = bounded(limits.answerTimeoutMs);
    for (;;) {
        Event event;
        const Wait result = waitForEvent(answer, event);
        if (result == Wait::timedOut) {
            renewProperty();
            return Fetch::timedOut;
        }
        if (result != Wait::event)
            return result == Wait::stopped ? Fetch::stopped : Fetch::broken;
        if (isSelectionChange(event.get())) {
            keepForLater(std::move(event));
            renewProperty();
            return Fetch::superseded;
        }
        if (isManagerEvent(event.get())) {
            const bool ownersSave = readingForHistory && isOwnersSaveRequest(event.get());
            keepForLater(std::move(event));
            if (!ownersSave)
                continue;
            renewProperty();
            return Fetch::saveAsked;
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
        if (notify->requestor != requestor || notify->selection != clipboard || notify->target != target)
            continue;
        if (notify->property == XCB_NONE)
            return Fetch::refused;
        if (notify->property == property)
            break;
    }
    const Fetch result = readProperty(data);
    if (result != Fetch::ok && result != Fetch::refused)
        renewProperty();
    return result;
}

Fetch X11ClipboardReader::Private::readProperty(QByteArray &data)
{
    // Each slice is read with the property's deletion asked for: the server deletes it with the slice that reaches
    // its end.
    const auto readSlice = [this](qint64 offset) {
        return xcbReply(xcb_get_property_reply(connection,
            xcb_get_property(
                connection, true, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, uint32_t(offset / 4), sliceBytes / 4),
            nullptr));
    };
    auto reply = readSlice(0);
    if (!reply)
        return Fetch::broken;
    if (reply->type == XCB_NONE)
        return Fetch::refused;
    answerType = reply->type;
    answerFormat = reply->format;
    int length = xcb_get_property_value_length(reply.get());
    if (reply->type == incr) {
        quint32 sizeHint = 0;
        if (length >= int(sizeof sizeHint))
            std::memcpy(&sizeHint, xcb_get_property_value(reply.get()), sizeof sizeHint);
        return readIncrementally(sizeHint, data);
    }
    const qint64 size = qint64(length) + reply->bytes_after;
    if (size > limits.maximumBytes) {
        refusedSize = size;
        xcb_delete_property(connection, requestor, property);
        return Fetch::tooLarge;
    }
    data.reserve(size);
    for (;;) {
        data.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0)
            return Fetch::ok;
        if (!waitWhileHeld()) {
            xcb_delete_property(connection, requestor, property);
            return Fetch::stopped;
        }
        // Every slice but the last is whole, so the next one starts at a multiple of four bytes.
        reply = readSlice(data.size());
        if (!reply)
            return Fetch::broken;
        if (reply->type == XCB_NONE) {
            data.clear();
            return Fetch::refused;
        }
        length = xcb_get_property_value_length(reply.get());
    }
}

Fetch X11ClipboardReader::Private::readIncrementally(quint32 sizeHint, QByteArray &data)
{
    // Deleting the INCR property (done by reading it) asked the owner for the first part; each part is
    // read and deleted in turn, and an empty part ends the transfer.
    if (sizeHint > limits.maximumBytes) {
        refusedSize = sizeHint;
        return endRefusedTransfer();
    }
    // Room for the largest transfer taken, whatever the owner says it sends (many say nothing): a buffer that grew
    // step by step would leave each smaller one it outgrew in the heap, resident, as much again as the data. The room
    // is address space until the data fills it (a block this large is a mapping of its own), and what is left over
    // goes at the end.
    data.reserve(qMax<qint64>(sizeHint, limits.maximumBytes));
    QDeadlineTimer whole(limits.transferTimeoutMs);
    for (;;) {
        const Fetch waited = waitForPart(std::min(bounded(limits.answerTimeoutMs), whole));
        if (waited == Fetch::timedOut || waited == Fetch::superseded || waited == Fetch::stopped
            || waited == Fetch::saveAsked)
            abandonTransfer();
        if (waited != Fetch::ok)
            return waited;
        // The owner sends the next part only once this one is taken: until then the transfer rests.
        if (!waitWhileHeld(&whole)) {
            abandonTransfer();
            return Fetch::stopped;
        }
        const auto longLength = uint32_t(qMin<qint64>(limits.maximumBytes / 4 + 1, UINT32_MAX / 4));
        const auto reply = xcbReply(xcb_get_property_reply(connection,
            xcb_get_property(connection, true, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longLength),
            nullptr));
        if (!reply)
            return Fetch::broken;
        const int length = xcb_get_property_value_length(reply.get());
        if (length == 0) {
            data.squeeze();
            return Fetch::ok;
        }
        if (data.size() + length > limits.maximumBytes) {
            refusedSize = qMax<qint64>(sizeHint, data.size() + length + reply->bytes_after);
            data.clear();
            data.squeeze();
            return endRefusedTransfer();
        }
        if (data.isEmpty()) {
            answerType = reply->type;
            answerFormat = reply->format;
        }
        data.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    }
}

bool X11ClipboardReader::Private::waitWhileHeld(QDeadlineTimer *transferDeadline)
{
    if (!backgroundWork)
        return true;
    const auto waited = backgroundWork->waitWhileHeld([this](std::chrono::milliseconds step) {
        pollfd stop = {stopFd, POLLIN, 0};
        return poll(&stop, 1, int(step.count())) <= 0;
    });
    if (!waited)
        return false;
    if (waited->count() > 0) {
        qCDebug(lcPlatform).nospace() << "the copy being read rested "
                                      << std::chrono::duration<double, std::milli>(*waited).count()
                                      << " ms for the window";
    }
    // The time given to the window is not the owner's: the transfer's limit moves on by as much.
    if (transferDeadline && !transferDeadline->isForever())
        *transferDeadline += std::chrono::ceil<std::chrono::milliseconds>(*waited).count();
    return true;
}

Fetch X11ClipboardReader::Private::waitForPart(QDeadlineTimer deadline)
{
    for (;;) {
        Event event;
        const Wait result = waitForEvent(deadline, event);
        if (result == Wait::timedOut)
            return Fetch::timedOut;
        if (result != Wait::event)
            return result == Wait::stopped ? Fetch::stopped : Fetch::broken;
        if (isSelectionChange(event.get())) {
            keepForLater(std::move(event));
            return Fetch::superseded;
        }
        if (isManagerEvent(event.get())) {
            const bool ownersSave = readingForHistory && isOwnersSaveRequest(event.get());
            keepForLater(std::move(event));
            if (ownersSave)
                return Fetch::saveAsked;
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (notify->window == requestor && notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE)
            return Fetch::ok;
    }
}

Fetch X11ClipboardReader::Private::endRefusedTransfer()
{
    // The owner of a transfer in parts waits for each part to be deleted before it sends the next, and ends with
    // an empty part. Deleting every part unread takes the transfer to its end at the owner's pace without the data
    // crossing this connection, and leaves the owner free for the next program that pastes.
    const QDeadlineTimer whole(limits.transferTimeoutMs);
    for (;;) {
        const Fetch waited = waitForPart(std::min(bounded(limits.answerTimeoutMs), whole));
        if (waited == Fetch::timedOut || waited == Fetch::superseded || waited == Fetch::stopped
            || waited == Fetch::saveAsked)
            abandonTransfer();
        if (waited == Fetch::timedOut)
            return Fetch::tooLarge;
        if (waited != Fetch::ok)
            return waited;
        // Only the size: the server deletes an empty part as it answers, which ends the transfer.
        const auto reply = xcbReply(xcb_get_property_reply(connection,
            xcb_get_property(connection, true, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (!reply)
            return Fetch::broken;
        if (reply->bytes_after == 0)
            return Fetch::tooLarge;
        xcb_delete_property(connection, requestor, property);
        xcb_flush(connection);
    }
}

void X11ClipboardReader::Private::abandonTransfer()
{
    // The owner of a transfer in parts waits for the window to take its next part. Without listening any more and
    // without the window, the owner's next step fails and it drops the transfer; a fresh window takes the next
    // answers.
    const uint32_t noEvents = 0;
    xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &noEvents);
    xcb_delete_property(connection, requestor, property);
    xcb_destroy_window(connection, requestor);
    requestor = createRequestor();
    xcb_flush(connection);
}

QStringList X11ClipboardReader::Private::namesOfAtoms(const QList<xcb_atom_t> &atoms)
{
    // A name never changes while the server runs, so the names known can go at any time.
    if (atomNames.size() + atoms.size() > maximumKnownAtomNames)
        atomNames.clear();
    QList<xcb_atom_t> unknown;
    QSet<xcb_atom_t> asked;
    for (const xcb_atom_t atom : atoms) {
        if (!atomNames.contains(atom) && !asked.contains(atom)) {
            asked.insert(atom);
            unknown.append(atom);
        }
    }
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (const xcb_atom_t atom : std::as_const(unknown))
        cookies.append(xcb_get_atom_name(connection, atom));
    for (qsizetype i = 0; i < unknown.size(); ++i) {
        const auto reply = xcbReply(xcb_get_atom_name_reply(connection, cookies.at(i), nullptr));
        atomNames.insert(unknown.at(i),
            reply ? QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                  : QString());
    }
    QStringList names;
    for (const xcb_atom_t atom : atoms)
        names.append(atomNames.value(atom));
    return names;
}

void X11ClipboardReader::Private::renewProperty()
{
    // An abandoned request may still be answered later; another property keeps that answer out of the next ones.
    // Owners give up long before the names come round again.
    propertyGeneration = (propertyGeneration + 1) % 16;
    const QByteArray name = "VARNISTO_CLIPBOARD_" + QByteArray::number(propertyGeneration);
    const xcb_atom_t fresh = xcbInternAtoms(connection, {name.constData()})[0];
    if (fresh != XCB_NONE)
        property = fresh;
}
