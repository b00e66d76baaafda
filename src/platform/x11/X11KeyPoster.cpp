#include "X11KeyPoster.h"

#include "KeyboardCodes.h"
#include "PlatformLogging.h"
#include "X11HotKeyBackend.h"
#include "X11Keyboard.h"
#include "XcbSupport.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xtest.h>

#include <algorithm>
#include <array>

namespace {

// How often a waiting press looks at the focus and the keyboard.
constexpr int pollIntervalMs = 2;
// How long after the clipboard was written a paste waits for the target's application to ask about it. One that
// watches the clipboard asks within milliseconds of the change; one that has never asked is kept waiting this long
// once.
constexpr qint64 clipboardQuestionWaitMs = 150;
// An application that has asked before is given twice the longest it took to ask, at least the time above and at
// most this long: when that passes without a question, it has stopped asking.
constexpr qint64 clipboardAskerWaitMs = 1000;
// A paste asks for the clipboard's targets and then reads the content in this time; a question for the targets that
// no read follows is one about the clipboard's change.
constexpr qint64 pasteReadMs = 500;

std::optional<quint32> windowProperty(xcb_connection_t *connection, quint32 window, quint32 atom)
{
    auto cookie = xcb_get_property(connection, 0, window, atom, XCB_ATOM_WINDOW, 0, 1);
    auto property = xcbReply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!property || property->type != XCB_ATOM_WINDOW || property->format != 32
        || xcb_get_property_value_length(property.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32 *>(xcb_get_property_value(property.get()));
}

} // namespace

// Counts the questions (SelectionRequest events) about the CLIPBOARD that reach Qt's connection, by the client
// that asked, and notes when they came. It sees each one just before Qt answers it, on the same pass of the event
// loop.
class X11ClipboardQuestions final : public QAbstractNativeEventFilter
{
public:
    struct Question
    {
        quint64 count = 0; // its place among the questions from every client, from 1; 0 for none
        qint64 at = 0; // ms on the clock
    };

    X11ClipboardQuestions(const QElapsedTimer &clock, quint32 clipboardAtom, quint32 targetsAtom, quint32 timestampAtom,
        quint32 resourceIdMask)
        : m_clock(clock)
        , m_clipboardAtom(clipboardAtom)
        , m_targetsAtom(targetsAtom)
        , m_timestampAtom(timestampAtom)
        , m_resourceIdMask(resourceIdMask)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11ClipboardQuestions() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    X11ClipboardQuestions(const X11ClipboardQuestions &) = delete;
    X11ClipboardQuestions &operator=(const X11ClipboardQuestions &) = delete;

    // Questions so far, from every client.
    quint64 count() const { return m_count; }
    // The latest question of the client whose window this is.
    Question latestFrom(quint32 window) const { return m_clients.value(window & ~m_resourceIdMask).latest; }
    // The latest question for the targets of the client whose window this is that no read of the content followed
    // at once.
    Question unreadTargetsQuestionFrom(quint32 window) const
    {
        const Client client = m_clients.value(window & ~m_resourceIdMask);
        return client.targets.count && !client.targetsRead ? client.targets : client.unreadTargets;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        if (request->selection != m_clipboardAtom)
            return false;
        Client &client = m_clients[request->requestor & ~m_resourceIdMask];
        const Question question {++m_count, m_clock.elapsed()};
        if (request->target == m_targetsAtom) {
            if (client.targets.count && !client.targetsRead)
                client.unreadTargets = client.targets;
            client.targets = question;
            client.targetsRead = false;
        } else if (request->target != m_timestampAtom && client.targets.count
            && question.at - client.targets.at <= pasteReadMs) {
            client.targetsRead = true;
        }
        client.latest = question;
        return false; // Qt answers it
    }

private:
    struct Client
    {
        Question latest;
        // Its latest question for the targets, whether a read of the content followed it, and the latest one that
        // none followed before that.
        Question targets;
        bool targetsRead = false;
        Question unreadTargets;
    };

    const QElapsedTimer &m_clock;
    quint32 m_clipboardAtom;
    quint32 m_targetsAtom;
    quint32 m_timestampAtom;
    quint32 m_resourceIdMask;
    quint64 m_count = 0;
    QHash<quint32, Client> m_clients;
};

X11KeyPoster::X11KeyPoster(X11HotKeyBackend *ownGrabs, std::chrono::milliseconds waitLimit, QObject *parent)
    : KeyPoster(parent), m_ownGrabs(ownGrabs), m_waitLimit(waitLimit)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &X11KeyPoster::step);

    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        m_connection = x11->connection();
    if (!m_connection)
        return;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_root = xcb_setup_roots_iterator(setup).data->root;
    m_resourceIdBase = setup->resource_id_base;
    m_resourceIdMask = setup->resource_id_mask;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    m_hasXTest = xtest && xtest->present;
    const auto atoms = xcbInternAtoms(m_connection,
        {"_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "WM_STATE", "CLIPBOARD", "TARGETS", "TIMESTAMP"});
    m_activeWindowAtom = atoms[0];
    m_supportingWmCheckAtom = atoms[1];
    m_wmStateAtom = atoms[2];
    m_clipboardAtom = atoms[3];
    if (m_clipboardAtom != XCB_NONE) {
        m_clipboardQuestions
            = std::make_unique<X11ClipboardQuestions>(m_clock, m_clipboardAtom, atoms[4], atoms[5], m_resourceIdMask);
    }
}

X11KeyPoster::~X11KeyPoster() = default;

void X11KeyPoster::rememberTargetWindow()
{
    if (!m_connection)
        return;
    if (const quint32 active = activeWindow())
        m_remembered = active;
}

void X11KeyPoster::postKeyPress(quint16 keyCode, quint64 flags)
{
    if (!m_connection || !m_hasXTest)
        return;
    Pending press {keyCode, flags, m_clock.elapsed()};
    if (isPasteKeystroke(keyCode, flags)) {
        // The text of this paste, before a later write replaces it while the press waits.
        press.primarySelectionText = clipboardTextForPrimarySelection();
        // The clipboard has just been written: the questions about it that count come from now on.
        if (m_clipboardQuestions && QGuiApplication::clipboard()->ownsClipboard())
            press.clipboardQuestionsBefore = m_clipboardQuestions->count();
    }
    m_queue.append(press);
    if (m_state == State::idle)
        startBatch();
}

void X11KeyPoster::startBatch()
{
    // The keyboard map is read again for every batch: the layout may have changed since the last one.
    m_keyboard = std::make_unique<X11KeyboardMap>(m_connection);
    m_batchStartedAt = m_clock.elapsed();
    m_state = State::waiting;
    chooseTarget();
    step();
}

void X11KeyPoster::chooseTarget()
{
    // While one of our windows (or none) is active, the keys are meant for the window that was active before it.
    const quint32 active = activeWindow();
    m_target = active;
    if (m_remembered && m_remembered != active && (!active || isOwnWindow(active)) && windowExists(m_remembered))
        m_target = m_remembered;
    qCDebug(lcPlatform) << "batch: active" << active << "remembered" << m_remembered << "target" << m_target << "focus"
                        << focusWindow();
    if (m_target && !focusIsIn(m_target))
        activate(m_target);
    // Under a window manager the focus rests on no application only while it hands the focus on (from a window
    // that went, or to one it has just been asked to activate): keys posted then are lost. They wait for the window
    // that takes it.
    m_awaitingFocus = !m_target && hasWindowManager();
    m_pasteWindow = m_target ? m_target : focusWindow();
    const auto [instanceName, className] = windowClassOf(m_pasteWindow);
    m_targetPasteKeystroke = pasteKeystrokeForWindowClass(instanceName, className);
    m_pasteApplication = QString::number(m_pasteWindow & ~m_resourceIdMask) + QLatin1Char('/') + className;
}

void X11KeyPoster::step()
{
    const qint64 now = m_clock.elapsed();
    if (m_state == State::waiting) {
        if (m_awaitingFocus && activeWindow())
            chooseTarget();
        const bool focused = m_target ? focusIsIn(m_target) : !m_awaitingFocus;
        const bool keysReleased = !anyKeyDown();
        const bool late = now - m_batchStartedAt >= m_waitLimit.count();
        const bool answered = clipboardAnswered(m_queue.first(), now);
        if (!(focused && keysReleased && answered) && !late) {
            m_timer.start(pollIntervalMs);
            return;
        }
        if (!focused)
            qCDebug(lcPlatform) << "the paste target did not take the focus; posting to the focused window";
        if (!keysReleased)
            releaseHeldModifiers();
        m_state = State::posting;
        const Pending first = m_queue.takeFirst();
        post(first);
        m_lastPostedAt = now;
        m_lastRequestedAt = first.requestedAt;
    }
    // Later presses keep the spacing in time they were asked for with.
    while (!m_queue.isEmpty()) {
        const qint64 due = m_lastPostedAt + (m_queue.first().requestedAt - m_lastRequestedAt);
        if (now < due) {
            m_timer.start(int(due - now));
            return;
        }
        if (!clipboardAnswered(m_queue.first(), now)) {
            m_timer.start(pollIntervalMs);
            return;
        }
        const Pending next = m_queue.takeFirst();
        post(next);
        m_lastPostedAt = now;
        m_lastRequestedAt = next.requestedAt;
    }
    m_state = State::idle;
}

void X11KeyPoster::post(const Pending &press)
{
    auto keysym = X11Keys::keysymForVirtualKey(press.keyCode);
    quint16 modifiers = X11Keys::modifiersForEventFlags(press.flags);
    if (isPasteKeystroke(press.keyCode, press.flags)) {
        switch (m_targetPasteKeystroke) {
        case PasteKeystroke::controlV:
            break;
        case PasteKeystroke::controlShiftV:
            modifiers |= X11Keys::shiftMask;
            break;
        case PasteKeystroke::shiftInsert:
            keysym = X11Keys::keysymInsert;
            modifiers = X11Keys::shiftMask;
            break;
        case PasteKeystroke::shiftInsertFromPrimarySelection:
            if (press.primarySelectionText)
                offerAsPrimarySelection(*press.primarySelectionText);
            keysym = X11Keys::keysymInsert;
            modifiers = X11Keys::shiftMask;
            break;
        }
    }
    const auto keycode = keysym ? m_keyboard->keycode(*keysym) : std::nullopt;
    if (!keycode) {
        qCWarning(lcPlatform) << "no key of the keyboard map types virtual key" << press.keyCode;
        return;
    }

    static constexpr std::array<std::pair<quint16, quint32>, 4> modifierKeys {{
        {X11Keys::controlMask, X11Keys::keysymControlL},
        {X11Keys::shiftMask, X11Keys::keysymShiftL},
        {X11Keys::mod1Mask, X11Keys::keysymAltL},
        {X11Keys::mod4Mask, X11Keys::keysymSuperL},
    }};
    QList<quint8> modifierKeycodes;
    for (const auto &[mask, modifierKeysym] : modifierKeys) {
        if (!(modifiers & mask))
            continue;
        if (const auto modifierKeycode = m_keyboard->keycode(modifierKeysym))
            modifierKeycodes.append(*modifierKeycode);
    }

    const auto fake = [&](quint8 type, quint8 detail) {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    const auto postKeys = [&] {
        for (const quint8 modifier : std::as_const(modifierKeycodes))
            fake(XCB_KEY_PRESS, modifier);
        fake(XCB_KEY_PRESS, *keycode);
        fake(XCB_KEY_RELEASE, *keycode);
        for (auto it = modifierKeycodes.crbegin(); it != modifierKeycodes.crend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
    };
    if (m_ownGrabs)
        m_ownGrabs->withoutGrabsOf(*keycode, modifiers, postKeys);
    else
        postKeys();
    xcb_flush(m_connection);
}

quint32 X11KeyPoster::activeWindow() const
{
    // The input focus rather than the window manager's _NET_ACTIVE_WINDOW, which follows it only later.
    const quint32 focus = focusWindow();
    quint32 window = focus;
    for (int depth = 0; window && depth < 16; ++depth) {
        auto cookie = xcb_get_property(m_connection, 0, window, m_wmStateAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
        auto state = xcbReply(xcb_get_property_reply(m_connection, cookie, nullptr));
        if (state && state->type != XCB_NONE)
            return window; // the top-level window that the window manager manages
        auto tree = xcbReply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree || !tree->parent || tree->parent == m_root) {
            // Without a window manager: the top-level window. With one, a top-level window it does not manage is
            // one of its own, where it parks the focus while no application has it (openbox does so when our
            // window goes, before it hands the focus on), or a popup: no application is active then.
            return hasWindowManager() ? 0 : window;
        }
        window = tree->parent;
    }
    return focus;
}

quint32 X11KeyPoster::focusWindow() const
{
    auto focus = xcbReply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // None and PointerRoot are no window.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == m_root)
        return 0;
    return focus->focus;
}

bool X11KeyPoster::hasWindowManager() const
{
    const auto check = windowProperty(m_connection, m_root, m_supportingWmCheckAtom);
    return check && *check && windowExists(*check);
}

bool X11KeyPoster::focusIsIn(quint32 window) const
{
    quint32 current = focusWindow();
    for (int depth = 0; current && depth < 16; ++depth) {
        if (current == window)
            return true;
        auto tree = xcbReply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, current), nullptr));
        if (!tree || tree->parent == m_root)
            return false;
        current = tree->parent;
    }
    return false;
}

bool X11KeyPoster::isOwnWindow(quint32 window) const
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *own : windows) {
        if (own->handle() && own->winId() == window)
            return true;
    }
    return false;
}

bool X11KeyPoster::windowExists(quint32 window) const
{
    auto cookie = xcb_get_window_attributes(m_connection, window);
    return bool(xcbReply(xcb_get_window_attributes_reply(m_connection, cookie, nullptr)));
}

std::pair<QString, QString> X11KeyPoster::windowClassOf(quint32 window) const
{
    // The focus may sit in a child of the top-level window that carries WM_CLASS.
    for (int depth = 0; window && window != m_root && depth < 16; ++depth) {
        auto cookie = xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        auto property = xcbReply(xcb_get_property_reply(m_connection, cookie, nullptr));
        if (property && property->type == XCB_ATOM_STRING && property->format == 8) {
            const QByteArray value = xcbPropertyBytes(property.get());
            const QList<QByteArray> names = value.split('\0');
            return {QString::fromLocal8Bit(names.value(0)), QString::fromLocal8Bit(names.value(1))};
        }
        auto tree = xcbReply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        window = tree ? tree->parent : 0;
    }
    return {};
}

bool X11KeyPoster::isPasteKeystroke(quint16 keyCode, quint64 flags) const
{
    return keyCode == VirtualKey::v && X11Keys::modifiersForEventFlags(flags) == X11Keys::controlMask;
}

bool X11KeyPoster::clipboardAnswered(const Pending &press, qint64 now)
{
    if (!press.clipboardQuestionsBefore || m_targetPasteKeystroke == PasteKeystroke::shiftInsertFromPrimarySelection)
        return true;
    // Our own windows read the clipboard without asking the X server.
    if (!m_pasteWindow || (m_pasteWindow & ~m_resourceIdMask) == m_resourceIdBase)
        return true;
    ClipboardAsking &application = m_clipboardAsking[m_pasteApplication];
    const auto learnThatItAsks = [&application](qint64 questionTime) {
        application.asks = true;
        application.slowestQuestionMs = std::max(application.slowestQuestionMs, questionTime);
        application.unansweredKey.reset();
    };
    // An application that asked for the targets after an earlier paste key and then read nothing asked too late for
    // that key, which it ignored: it asks, only slowly. A question later than any wait would not have been waited for.
    if (application.unansweredKey) {
        const auto late = m_clipboardQuestions->unreadTargetsQuestionFrom(m_pasteWindow);
        const qint64 lateBy = late.at - application.unansweredKey->requestedAt;
        if (late.count > application.unansweredKey->questionsBefore && lateBy <= clipboardAskerWaitMs)
            learnThatItAsks(lateBy);
    }
    // Qt answered the question on the pass of the event loop that brought it, before this one: the answer goes to
    // the X server ahead of the keys.
    const auto latest = m_clipboardQuestions->latestFrom(m_pasteWindow);
    if (latest.count > *press.clipboardQuestionsBefore) {
        learnThatItAsks(latest.at - press.requestedAt);
        return true;
    }
    // An application that has asked is given time to ask again; one that never has waits once.
    qint64 waitMs = 0;
    if (application.asks)
        waitMs = std::clamp(2 * application.slowestQuestionMs, clipboardQuestionWaitMs, clipboardAskerWaitMs);
    else if (!application.hasWaited)
        waitMs = clipboardQuestionWaitMs;
    if (now - press.requestedAt < waitMs)
        return false;
    // It did not ask in time: it is not kept waiting next time unless it turns out to have asked after all.
    application.asks = false;
    application.hasWaited = true;
    application.unansweredKey = UnansweredKey {m_clipboardQuestions->count(), press.requestedAt};
    return true;
}

std::optional<QString> X11KeyPoster::clipboardTextForPrimarySelection() const
{
    // Only content of our own: asking another owner would block until it answers.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return std::nullopt;
    const QMimeData *content = clipboard->mimeData(QClipboard::Clipboard);
    // Content without text offers an empty selection, so that an older selection is not pasted in its place.
    return content && content->hasText() ? content->text() : QString();
}

void X11KeyPoster::offerAsPrimarySelection(const QString &text)
{
    auto *content = new QMimeData;
    content->setText(text);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(content, QClipboard::Selection);
    // Qt claims the selection with the time of the last event it handled, which the X server refuses when another
    // application selected text after that time. Qt serves the selection from the same window as the clipboard,
    // which we own at this moment: claiming it for that window now completes the offer.
    const auto owner = [this](xcb_atom_t selection) -> quint32 {
        auto reply = xcbReply(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
        return reply ? reply->owner : XCB_NONE;
    };
    const quint32 clipboardOwner = clipboard->ownsClipboard() ? owner(m_clipboardAtom) : XCB_NONE;
    if (clipboardOwner != XCB_NONE && owner(XCB_ATOM_PRIMARY) != clipboardOwner)
        xcb_set_selection_owner(m_connection, clipboardOwner, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
}

bool X11KeyPoster::anyKeyDown() const
{
    auto keymap = xcbReply(xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (!keymap)
        return false;
    for (const quint8 byte : keymap->keys) {
        if (byte)
            return true;
    }
    return false;
}

void X11KeyPoster::releaseHeldModifiers()
{
    auto keymap = xcbReply(xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (!keymap)
        return;
    for (int keycode = 8; keycode < 256; ++keycode) {
        if ((keymap->keys[keycode / 8] & (1 << (keycode % 8))) && m_keyboard->isModifierKey(quint8(keycode)))
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, quint8(keycode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
}

void X11KeyPoster::activate(quint32 window)
{
    if (hasWindowManager()) {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_activeWindowAtom;
        message.data.data32[0] = 2; // the request comes on the user's behalf, like a task bar's
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = activeWindow();
        xcb_send_event(m_connection, 0, m_root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char *>(&message));
    } else {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(m_connection);
}

quint32 X11KeyPoster::pasteTargetWindow() const
{
    if (!m_connection)
        return 0;
    // A batch on its way goes to its target; presses asked for now join it.
    if (m_state != State::idle && m_target && !isOwnWindow(m_target))
        return m_target;
    const quint32 active = activeWindow();
    if (active && !isOwnWindow(active))
        return active;
    if (m_remembered && !isOwnWindow(m_remembered) && windowExists(m_remembered))
        return m_remembered;
    return 0;
}
