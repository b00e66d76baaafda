#pragma once

// A window of another program that handles the clipboard as GNOME Terminal does, for the suites that paste into it.

#include "KeyboardTestSupport.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// Another client's window whose Paste is enabled only while it knows that the clipboard holds text: it watches the
// clipboard's owner, asks each new owner for the clipboard's targets, and enables Paste when the answer lists
// UTF8_STRING. Until then a paste key (Ctrl+V, with or without Shift) does nothing; afterwards it pastes the
// clipboard's UTF8_STRING. Its events are handled while the event loop runs.
//
// How it asks can be chosen, for the other kinds of applications a paste meets: one that asks late, one that asked
// once and then leaves Paste enabled, and one that never asks before a paste (most applications), whose paste key
// asks the owner for the targets and then reads the text, as Qt's clipboard does.
class ClipboardWatchingWindow
{
public:
    enum class Asking {
        atOnce, // as soon as it hears of the new owner (GNOME Terminal)
        late, // lateQuestionMs after it hears of the new owner (GNOME Terminal on a busy machine)
        onlyFirst, // the first owner it hears of; Paste stays enabled after that
        never, // Paste is always enabled
    };
    static constexpr int lateQuestionMs = 300;

    explicit ClipboardWatchingWindow(Asking asking = Asking::atOnce)
        : m_asking(asking), m_canPaste(asking == Asking::never), m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_utf8 = atom("UTF8_STRING");
        m_property = atom("VARNISTO_TEST_PASTE");
        m_keycodeV = keycode('v');

        m_window = xcb_generate_id(m_connection);
        const quint32 values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 100, 100, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const QByteArray wmClass("clipboard-watcher\0Clipboard-watcher\0", 36);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            quint32(wmClass.size()), wmClass.constData());
        const quint32 hints[9] = {1, 1}; // InputHint: the window takes the focus
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);

        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        m_xfixesEvent = xfixes && xfixes->present ? xfixes->first_event : 0;
        std::free(xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
        xcb_xfixes_select_selection_input(
            m_connection, m_window, m_clipboard, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);

        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { handleEvents(); });
        // Events that a reply call already took off the socket wake no notifier.
        m_sweep = std::make_unique<QTimer>();
        QObject::connect(m_sweep.get(), &QTimer::timeout, m_sweep.get(), [this] { handleEvents(); });
        m_sweep->start(5);
        m_lateQuestion = std::make_unique<QTimer>();
        m_lateQuestion->setSingleShot(true);
        QObject::connect(m_lateQuestion.get(), &QTimer::timeout, m_lateQuestion.get(), [this] { askForTargets(); });
    }
    ~ClipboardWatchingWindow()
    {
        m_notifier.reset();
        m_sweep.reset();
        m_lateQuestion.reset();
        xcb_disconnect(m_connection);
    }
    ClipboardWatchingWindow(const ClipboardWatchingWindow &) = delete;
    ClipboardWatchingWindow &operator=(const ClipboardWatchingWindow &) = delete;

    quint32 window() const { return m_window; }
    // What its pastes brought, one after another.
    QByteArray pasted() const { return m_pasted; }
    // Paste keys that came while Paste was not enabled.
    int ignoredPasteKeys() const { return m_ignoredPasteKeys; }
    // Paste is enabled: it knows that the clipboard holds text.
    bool canPaste() const { return m_canPaste; }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return result;
    }

    xcb_keycode_t keycode(xcb_keysym_t keysym) { return keycodeOf(m_connection, keysym); }

    QByteArray takeProperty()
    {
        auto *reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
        QByteArray value;
        if (reply) {
            value = QByteArray(
                static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
            std::free(reply);
        }
        return value;
    }

    void handleEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handle(event);
            std::free(event);
        }
    }

    void askForTargets(xcb_timestamp_t time = XCB_CURRENT_TIME)
    {
        ++m_targetsQuestions;
        xcb_convert_selection(m_connection, m_window, m_clipboard, m_targets, m_property, time);
        xcb_flush(m_connection);
    }

    void handle(const xcb_generic_event_t *event)
    {
        const quint8 type = event->response_type & 0x7f;
        if (m_xfixesEvent && type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            // A new owner: Paste waits for its targets.
            const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
            if (m_asking == Asking::never || (m_asking == Asking::onlyFirst && m_targetsQuestions > 0))
                return;
            m_canPaste = false;
            m_lateQuestion->stop();
            if (notify->owner == XCB_NONE)
                return;
            if (m_asking == Asking::late)
                m_lateQuestion->start(lateQuestionMs);
            else
                askForTargets(notify->timestamp);
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            if (notify->property == XCB_NONE)
                return;
            const QByteArray value = takeProperty();
            if (notify->target == m_targets) {
                const auto *atoms = reinterpret_cast<const xcb_atom_t *>(value.constData());
                bool hasText = false;
                for (qsizetype i = 0; i < value.size() / qsizetype(sizeof(xcb_atom_t)); ++i)
                    hasText = hasText || atoms[i] == m_utf8;
                if (m_pasteWaitsForTargets) {
                    m_pasteWaitsForTargets = false;
                    if (hasText)
                        readText(notify->time);
                } else {
                    m_canPaste = m_canPaste || hasText;
                }
            } else if (notify->target == m_utf8) {
                m_pasted += value;
            }
        } else if (type == XCB_KEY_PRESS) {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            if (press->detail != m_keycodeV || !(press->state & XCB_MOD_MASK_CONTROL))
                return;
            if (!m_canPaste) {
                ++m_ignoredPasteKeys;
                return;
            }
            if (m_asking == Asking::never) {
                m_pasteWaitsForTargets = true;
                askForTargets(press->time);
            } else {
                readText(press->time);
            }
        }
    }

    void readText(xcb_timestamp_t time)
    {
        xcb_convert_selection(m_connection, m_window, m_clipboard, m_utf8, m_property, time);
        xcb_flush(m_connection);
    }

    Asking m_asking;
    bool m_canPaste = false;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_property = 0;
    xcb_keycode_t m_keycodeV = 0;
    quint8 m_xfixesEvent = 0;
    int m_ignoredPasteKeys = 0;
    int m_targetsQuestions = 0;
    bool m_pasteWaitsForTargets = false;
    QByteArray m_pasted;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_sweep;
    std::unique_ptr<QTimer> m_lateQuestion;
};
