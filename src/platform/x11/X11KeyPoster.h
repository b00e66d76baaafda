#pragma once

#include "KeyPoster.h"
#include "PasteKeystroke.h"
#include "X11PasteboardClaims.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class X11ClipboardQuestions;
class X11HotKeyBackend;
class X11KeyboardMap;
struct xcb_connection_t;

// Posts key presses with XTest on Qt's X connection.
//
// A press first goes to the paste target (see KeyPoster): when that window does not have the input focus it is
// activated (a _NET_ACTIVE_WINDOW request, or XSetInputFocus without a window manager), and the press waits until
// the window has the focus and the user has let go of every key, so that the modifiers of the hot key or of the
// history window's Return do not mix into the posted keys. When no application has the focus under a window manager
// (it is handing the focus on), the press waits for the window that takes it. After the wait limit it posts anyway,
// releasing the modifier keys still held. The modifier flags become X modifiers as the hot keys do ("cmd" is Ctrl).
// Ctrl+V becomes the paste keys of the target's window class (PasteKeystroke): Ctrl+Shift+V for most terminal
// emulators, Shift+Insert for xterm and its kin, which paste the primary selection: for them the clipboard's text is
// offered as the primary selection too when Ctrl+V is asked for; Shift+Insert for Emacs, whose Shift+Insert yanks the
// clipboard. Our own hot-key grabs of the posted combination are lifted while it is posted.
//
// A paste of the clipboard also waits, briefly, until the target's application has asked us about the clipboard we
// have just taken over and has its answer. Applications that enable their Paste command only while they know the
// clipboard holds something they can paste (GNOME Terminal, for one) ask the new owner for its targets as soon as
// they hear of it; a paste key that reaches them before our answer does pastes nothing. An application that has
// never asked is kept waiting once, briefly; one that has asked is given about twice the time it took, and is not
// kept waiting again when that passes without a question, until it asks again: before a paste key, or for the
// targets after one without reading the content, which is how a key that came too early shows.
class X11KeyPoster final : public KeyPoster
{
    Q_OBJECT

public:
    explicit X11KeyPoster(X11HotKeyBackend *ownGrabs = nullptr,
        std::chrono::milliseconds waitLimit = std::chrono::seconds(2), QObject *parent = nullptr);
    ~X11KeyPoster() override;

    bool isTrusted() const override { return m_hasXTest; }
    void rememberTargetWindow() override;
    void postKeyPress(quint16 keyCode, quint64 flags) override;
    quint32 pasteTargetWindow() const override;

private:
    struct Pending
    {
        quint16 keyCode = 0;
        quint64 flags = 0;
        qint64 requestedAt = 0; // ms on m_clock
        // For a paste of the clipboard: how many questions about the clipboard had come when it was asked for.
        std::optional<quint64> clipboardQuestionsBefore;
        // For a paste into a window that pastes the primary selection: the clipboard's text when it was asked for.
        std::optional<QString> primarySelectionText;
    };
    enum class State { idle, waiting, posting };

    void startBatch();
    // Picks the window the batch's keys go to, activates it when it lacks the focus, and looks up how it pastes.
    void chooseTarget();
    void step();
    void post(const Pending &press);

    // The top-level window that holds the input focus.
    quint32 activeWindow() const;
    quint32 focusWindow() const;
    bool hasWindowManager() const;
    bool focusIsIn(quint32 window) const;
    bool isOwnWindow(quint32 window) const;
    bool windowExists(quint32 window) const;
    // The instance and class names of WM_CLASS of the window or the nearest of its ancestors that has them.
    std::pair<QString, QString> windowClassOf(quint32 window) const;
    bool isPasteKeystroke(quint16 keyCode, quint64 flags) const;
    // Whether the press may go now as far as the clipboard is concerned: it is no paste of a clipboard of ours, the
    // target's application has asked about the clipboard since, or it has been given long enough to ask.
    bool clipboardAnswered(const Pending &press, qint64 now);
    std::optional<QString> clipboardTextForPrimarySelection() const;
    void offerAsPrimarySelection(const QString &text);
    bool anyKeyDown() const;
    void releaseHeldModifiers();
    void activate(quint32 window);

    xcb_connection_t *m_connection = nullptr;
    // The primary selection claimed behind Qt's back stays in force when Qt hears late that another client had it.
    X11StaleSelectionClearFilter m_staleClearFilter;
    QElapsedTimer m_clock;
    std::unique_ptr<X11ClipboardQuestions> m_clipboardQuestions; // notes the time of each question on m_clock
    quint32 m_resourceIdBase = 0;
    quint32 m_resourceIdMask = 0;
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_supportingWmCheckAtom = 0;
    quint32 m_wmStateAtom = 0;
    quint32 m_clipboardAtom = 0;
    bool m_hasXTest = false;
    QPointer<X11HotKeyBackend> m_ownGrabs;
    std::unique_ptr<X11KeyboardMap> m_keyboard;
    std::chrono::milliseconds m_waitLimit;

    QTimer m_timer;
    QList<Pending> m_queue;
    State m_state = State::idle;
    quint32 m_remembered = 0;
    quint32 m_target = 0;
    // No application had the focus when the batch began: the batch waits for one to take it.
    bool m_awaitingFocus = false;
    PasteKeystroke m_targetPasteKeystroke = PasteKeystroke::controlV;
    // The window the batch's keys go to (the target, or the focused window), and its application: its X client and
    // window class.
    quint32 m_pasteWindow = 0;
    QString m_pasteApplication;
    // What a paste into an application has learnt of its questions about a new clipboard of ours.
    struct UnansweredKey
    {
        quint64 questionsBefore = 0; // the count of questions from every client when the key went
        qint64 requestedAt = 0; // when the paste was asked for, just after the clipboard was written
    };
    struct ClipboardAsking
    {
        // It asked the last time, or after the last paste key without reading the content.
        bool asks = false;
        // It has been kept waiting for a question once.
        bool hasWaited = false;
        // The longest it has taken to ask after the clipboard was written.
        qint64 slowestQuestionMs = 0;
        // The latest paste key that went to it before it had asked.
        std::optional<UnansweredKey> unansweredKey;
    };
    QHash<QString, ClipboardAsking> m_clipboardAsking;
    qint64 m_batchStartedAt = 0;
    qint64 m_lastPostedAt = 0;
    qint64 m_lastRequestedAt = 0;
};
