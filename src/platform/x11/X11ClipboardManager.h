#pragma once

#include "X11ClipboardTargets.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

// A request to keep the clipboard's content (a SAVE_TARGETS conversion of the CLIPBOARD_MANAGER selection), as a
// program that quits makes it: what is needed to answer it.
struct X11SaveRequest
{
    quint32 requestor = 0;
    quint32 selection = 0;
    quint32 target = 0;
    quint32 property = 0; // names the targets to keep as a list of atoms; none: those the owner lists
    quint32 time = 0;

    bool operator==(const X11SaveRequest &) const = default;
};

// The desktop's clipboard manager (freedesktop Clipboard Manager Specification, ICCCM manager selections), on the
// connection and thread of the clipboard reader. It owns the CLIPBOARD_MANAGER selection while no other program
// does, announces that on the root window with a MANAGER message, and takes it again when the other program lets
// it go; it gives it up when its connection closes. It answers the simple requests for the selection itself
// (TARGETS, TIMESTAMP) and hands each SAVE_TARGETS request back to the reader, which reads the clipboard; the answer
// is sent once the content has been taken over (answer()).
//
// The connection is an xcb_connection_t; events are xcb_generic_event_t.
class X11ClipboardManager final
{
public:
    // `waitForOwnEvent` waits for one event of this connection that the predicate accepts and returns it (or null
    // when none came in time); the events it passes over are kept by the reader for later.
    using EventWait = std::function<void *(const std::function<bool(const void *event)> &accepts)>;

    X11ClipboardManager(void *connection, quint32 root, quint8 xfixesFirstEvent, EventWait waitForOwnEvent);
    ~X11ClipboardManager();
    X11ClipboardManager(const X11ClipboardManager &) = delete;
    X11ClipboardManager &operator=(const X11ClipboardManager &) = delete;

    bool isValid() const { return m_window != 0; }
    // The window through which it owns the manager selection.
    quint32 window() const { return m_window; }

    // Takes the manager selection when no other program owns it.
    void takeWhenFree();

    // Whether the event concerns the manager selection (handled by handle()).
    bool isManagerEvent(const void *event) const;
    // Whether the event is a request to keep the clipboard (SAVE_TARGETS) made to the manager selection.
    bool isSaveRequest(const void *event) const;
    // Deals with an event for which isManagerEvent() holds; a SAVE_TARGETS request comes back to be carried out.
    std::optional<X11SaveRequest> handle(const void *event);

    // The targets the request names, in its order and each once, no more than a real program names, but each of
    // `alwaysTaken` it names (none: it names none, and the owner's list is to be read).
    X11ClipboardTargets::DistinctTargets namedTargets(
        const X11SaveRequest &request, const QList<quint32> &alwaysTaken) const;
    // Gives the manager selection up, for good: a request made from then on is refused by the X server.
    void giveUp();
    // Tells the requestor whether its content was kept. May be called from any thread.
    void answer(const X11SaveRequest &request, bool kept) const;
    // Refuses the request, when the event is one made to the manager (isManagerEvent()): for a request left unhandled
    // as the reader stops.
    void refuse(const void *event) const;

private:
    void *m_connection = nullptr; // the reader's xcb_connection_t
    quint32 m_root = 0;
    quint8 m_xfixesFirstEvent = 0;
    EventWait m_waitForOwnEvent;
    quint32 m_window = 0;
    quint32 m_managerAtom = 0;
    quint32 m_managerMessageAtom = 0;
    quint32 m_targetsAtom = 0;
    quint32 m_timestampAtom = 0;
    quint32 m_saveTargetsAtom = 0;
    quint32 m_clockAtom = 0;
    bool m_owned = false;
    quint32 m_ownedSince = 0;
};
