#pragma once

#include "Pasteboard.h"
#include "X11ClipboardManager.h"

#include <QByteArray>
#include <QtGlobal>

class BackgroundWorkHold;

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Watches the X11 CLIPBOARD selection and reads every new owner's content, on an X connection and a thread of
// its own, so that an owner that answers slowly or never costs the GUI thread nothing. XFixes reports each new
// owner; the reader then asks for the targets and fetches only those the history reads, each request bounded in
// time and size. A newer owner abandons the read in progress.
//
// A transfer in parts that is not read to its end is still ended, so that its owner is free again at once: one
// that is too large is taken part by part without the parts being fetched (each is only deleted, as the owner
// expects), and one abandoned for any other reason loses its window, which ends it for the owner.
//
// Owners whose windows belong to the application's own X connection (given by its resource id base and mask)
// are reported but not read: the application knows its own content.
//
// A large content crosses the X server in steps (the parts of a transfer in parts, slices of one given at once).
// While the window's thread holds background work back (the window opening), the reader waits before its next
// step: the owner waits for the part before to be taken, and the server and the processors serve the window.
//
// With a handler for requests to keep the clipboard, the reader is also the desktop's clipboard manager while no other
// program is (X11ClipboardManager): a program that quits asks it to keep what it copied, and the reader reads the
// clipboard in the targets the request names, hands them over (saveRequested) and waits for answerSaveRequest().
// Only the clipboard's owner may ask; a copy whose targets mark it concealed is refused without its content being
// read; the whole request is answered within one deadline.
//
// A list of targets that a client gives is read in time linear in its length and taken up to a cap that no real
// program reaches (X11ClipboardTargets::maximumTargets).
class X11ClipboardReader final
{
public:
    struct Limits
    {
        int answerTimeoutMs = 1000; // the owner must answer a request, and send each part of a long one, within this
        int transferTimeoutMs = 5000; // one target's data must be complete within this
        qint64 maximumBytes = 64 * 1024 * 1024; // a larger target is skipped
        // A request to keep the clipboard is answered within this from its arrival, with what was read by then: a
        // program that quits waits some 5 s for the answer.
        int saveTimeoutMs = 4000;

        // How long the content of a change may take to arrive when one target is slow: the list of targets and
        // the answer to the request for the data each within the answer limit, then the data within the
        // transfer limit.
        qint64 contentArrivalLimitMs() const { return 2 * qint64(answerTimeoutMs) + transferTimeoutMs; }
    };

    enum class OwnerEvent {
        newOwner, // a client took the selection
        ownerLeft, // the owner's window or connection went away; the selection is empty
        cleared, // the owner gave the selection up; the selection is empty
    };

    struct OwnerChange
    {
        quint64 serial = 0; // rises with every change; a content read carries the serial of its change
        OwnerEvent event = OwnerEvent::newOwner;
        bool ownedByApplication = false;
        // The new owner is the program that is the desktop's clipboard manager, and not this one: it may be serving
        // again what a program copied before it quit.
        bool ownedByOtherManager = false;
        bool initial = false; // the owner found at start, not a change
        quint32 time = 0; // the X server's time of the change; 0 for the owner found at start
    };

    // The clipboard as a program that quits asked the manager to keep it.
    struct SavedClipboard
    {
        X11SaveRequest request;
        quint64 serial = 0; // the change whose content it is
        quint32 owner = 0; // the window that owned the clipboard
        QList<std::pair<QString, QByteArray>> targets; // as read, under the owner's names
        // The owner's list of targets was read for the request and holds no concealment mark: only then may the
        // content be taken for a copy whose reading failed.
        bool listChecked = false;
    };

    // Called on the reader's thread, in the order the X server reported the changes.
    struct Handlers
    {
        std::function<void(const OwnerChange &)> ownerChanged;
        // `oversized`: the first wanted target that was left out for its size.
        std::function<void(quint64 serial, const PasteboardContent &, const std::optional<OversizedContent> &oversized)>
            contentRead;
        // When set, the reader is the clipboard manager while no other program is; each request is answered with
        // answerSaveRequest(). After the content read of the change it concerns.
        std::function<void(const SavedClipboard &)> saveRequested;
    };

    // `backgroundWork`, when given, is waited for between the steps of a large content; it outlives the reader.
    X11ClipboardReader(const QByteArray &displayName, quint32 applicationResourceBase, quint32 applicationResourceMask,
        const Limits &limits, Handlers handlers, BackgroundWorkHold *backgroundWork = nullptr);
    // Stops the thread and closes the connection.
    ~X11ClipboardReader();

    // Stops reading, as the program quits: no more changes are reported, and every request to keep the clipboard that
    // came is answered, with a refusal unless it was answered already. The manager selection is given up first, and
    // what the X server sent before that is still read, so that a program that asks at any moment is answered (by the
    // X server itself once the selection is given up). The destructor does it too.
    void stop();

    // False when the display could not be opened or lacks XFixes.
    bool isRunning() const;

    // Tells the program that asked to keep the clipboard whether it was kept. Any thread may call it. A request
    // handed over and not answered when the reader goes is refused then, so that its program does not wait on.
    void answerSaveRequest(const X11SaveRequest &request, bool kept);

    // The window through which the reader owns the clipboard manager selection when it does; 0 without a manager.
    quint32 managerWindow() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
