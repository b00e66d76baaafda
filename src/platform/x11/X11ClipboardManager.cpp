#include "X11ClipboardManager.h"

#include "PlatformLogging.h"
#include "XcbSupport.h"

#include <xcb/xfixes.h>

#include <algorithm>

namespace {

xcb_connection_t *asConnection(void *connection)
{
    return static_cast<xcb_connection_t *>(connection);
}

} // namespace

X11ClipboardManager::X11ClipboardManager(
    void *connection, quint32 root, quint8 xfixesFirstEvent, EventWait waitForOwnEvent)
    : m_connection(connection)
    , m_root(root)
    , m_xfixesFirstEvent(xfixesFirstEvent)
    , m_waitForOwnEvent(std::move(waitForOwnEvent))
{
    xcb_connection_t *c = asConnection(m_connection);
    const auto atoms = xcbInternAtoms(c,
        {"CLIPBOARD_MANAGER", "MANAGER", "TARGETS", "TIMESTAMP", "SAVE_TARGETS", "VARNISTO_CLIPBOARD_MANAGER_CLOCK"});
    if (std::find(atoms.cbegin(), atoms.cend(), xcb_atom_t(XCB_NONE)) != atoms.cend())
        return;
    m_managerAtom = atoms[0];
    m_managerMessageAtom = atoms[1];
    m_targetsAtom = atoms[2];
    m_timestampAtom = atoms[3];
    m_saveTargetsAtom = atoms[4];
    m_clockAtom = atoms[5];
    // The selection's window; its property changes tell the server's time.
    m_window = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Another manager that goes away leaves the selection free to take.
    xcb_xfixes_select_selection_input(c, m_window, m_managerAtom,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
}

// The selection goes with the connection, which the reader closes.
X11ClipboardManager::~X11ClipboardManager() = default;

void X11ClipboardManager::takeWhenFree()
{
    if (!isValid() || m_owned)
        return;
    xcb_connection_t *c = asConnection(m_connection);
    // No other client is heard between the look at the owner and the claim: a manager that starts meanwhile is not
    // pushed out.
    XcbServerGrab grab(c);
    const auto owner = xcbReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_managerAtom), nullptr));
    if (!owner || owner->owner != XCB_NONE) {
        grab.release();
        if (owner && owner->owner != m_window)
            qCInfo(lcPlatform) << "another program is the clipboard manager; Varnisto leaves it to that program";
        return;
    }
    // A manager selection is claimed with a real time, which the MANAGER message carries too.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, m_window, m_clockAtom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    const XcbEvent changed(static_cast<xcb_generic_event_t *>(m_waitForOwnEvent([this](const void *event) {
        const auto *generic = static_cast<const xcb_generic_event_t *>(event);
        const auto *property = static_cast<const xcb_property_notify_event_t *>(event);
        return (generic->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && property->window == m_window
            && property->atom == m_clockAtom;
    })));
    if (changed)
        time = reinterpret_cast<const xcb_property_notify_event_t *>(changed.get())->time;
    xcb_set_selection_owner(c, m_window, m_managerAtom, time);
    const auto claimed = xcbReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_managerAtom), nullptr));
    grab.release();
    if (!claimed || claimed->owner != m_window) {
        qCWarning(lcPlatform) << "could not become the clipboard manager";
        return;
    }
    m_owned = true;
    m_ownedSince = time;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_root;
    message.type = m_managerMessageAtom;
    message.data.data32[0] = time;
    message.data.data32[1] = m_managerAtom;
    message.data.data32[2] = m_window;
    xcb_send_event(c, false, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    qCInfo(lcPlatform) << "Varnisto is the clipboard manager: what programs copy before they quit is kept";
}

void X11ClipboardManager::giveUp()
{
    if (!isValid())
        return;
    xcb_connection_t *c = asConnection(m_connection);
    if (m_owned)
        xcb_set_selection_owner(c, XCB_NONE, m_managerAtom, XCB_CURRENT_TIME);
    m_owned = false;
    // Another manager that goes away is not followed any more.
    xcb_xfixes_select_selection_input(c, m_window, m_managerAtom, 0);
    xcb_flush(c);
}

bool X11ClipboardManager::isManagerEvent(const void *event) const
{
    if (!isValid())
        return false;
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    const int type = generic->response_type & 0x7f;
    if (type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return static_cast<const xcb_xfixes_selection_notify_event_t *>(event)->selection == m_managerAtom;
    if (type == XCB_SELECTION_REQUEST)
        return static_cast<const xcb_selection_request_event_t *>(event)->owner == m_window;
    if (type == XCB_SELECTION_CLEAR)
        return static_cast<const xcb_selection_clear_event_t *>(event)->owner == m_window;
    return false;
}

bool X11ClipboardManager::isSaveRequest(const void *event) const
{
    if (!isManagerEvent(event)
        || (static_cast<const xcb_generic_event_t *>(event)->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto *request = static_cast<const xcb_selection_request_event_t *>(event);
    return request->selection == m_managerAtom && request->target == m_saveTargetsAtom;
}

std::optional<X11SaveRequest> X11ClipboardManager::handle(const void *event)
{
    xcb_connection_t *c = asConnection(m_connection);
    const int type = static_cast<const xcb_generic_event_t *>(event)->response_type & 0x7f;
    if (type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->owner != m_window)
            m_owned = false;
        if (notify->owner == XCB_NONE)
            takeWhenFree();
        return std::nullopt;
    }
    if (type == XCB_SELECTION_CLEAR) {
        m_owned = false;
        qCInfo(lcPlatform) << "another program took over as the clipboard manager";
        return std::nullopt;
    }
    if (type != XCB_SELECTION_REQUEST)
        return std::nullopt;
    const auto *request = static_cast<const xcb_selection_request_event_t *>(event);
    X11SaveRequest save;
    save.requestor = request->requestor;
    save.selection = request->selection;
    save.target = request->target;
    save.property = request->property;
    save.time = request->time;
    if (!m_owned || request->selection != m_managerAtom) {
        answer(save, false);
        return std::nullopt;
    }
    if (request->target == m_saveTargetsAtom)
        return save;
    // ICCCM: a requestor without a property (an obsolete client) gets the answer in the target's name.
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    if (request->target == m_targetsAtom) {
        const xcb_atom_t targets[] = {m_targetsAtom, m_timestampAtom, m_saveTargetsAtom};
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, std::size(targets), targets);
        answer(save, true);
    } else if (request->target == m_timestampAtom) {
        const uint32_t since = m_ownedSince;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_INTEGER, 32, 1, &since);
        answer(save, true);
    } else {
        answer(save, false);
    }
    return std::nullopt;
}

X11ClipboardTargets::DistinctTargets X11ClipboardManager::namedTargets(
    const X11SaveRequest &request, const QList<quint32> &alwaysTaken) const
{
    if (request.property == XCB_NONE)
        return {};
    xcb_connection_t *c = asConnection(m_connection);
    const auto reply = xcbReply(xcb_get_property_reply(
        c, xcb_get_property(c, false, request.requestor, request.property, XCB_ATOM_ATOM, 0, 64 * 1024), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return {};
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return X11ClipboardTargets::distinctTargets(atoms, count, alwaysTaken);
}

void X11ClipboardManager::answer(const X11SaveRequest &request, bool kept) const
{
    // ICCCM: a requestor without a property (an obsolete client, or Qt's request to keep the clipboard) gets the
    // answer in the target's name.
    xcb_selection_notify_event_t notify = {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = kept ? (request.property != XCB_NONE ? request.property : request.target) : XCB_NONE;
    xcb_connection_t *c = asConnection(m_connection);
    xcb_send_event(c, false, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    xcb_flush(c);
}

void X11ClipboardManager::refuse(const void *event) const
{
    if (!isManagerEvent(event)
        || (static_cast<const xcb_generic_event_t *>(event)->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return;
    const auto *request = static_cast<const xcb_selection_request_event_t *>(event);
    answer({request->requestor, request->selection, request->target, request->property, request->time}, false);
}
