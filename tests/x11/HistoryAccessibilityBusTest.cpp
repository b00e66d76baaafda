// The windows of the real program as a screen reader meets them on the desktop's accessibility bus (AT-SPI): the test
// starts a session bus and the accessibility bus of its own (at-spi2-core's launcher and registry), runs the program on
// them, opens its windows with their keys and asks the registry for the program's windows.

#include "PreferencesStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "LoopbackPages.h"
#include "RunningVarnisto.h"
#include "Xclip.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

const QString launcherProgram = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// An object on the accessibility bus: the connection name of its application and its path.
struct AccessibleRef
{
    QString service;
    QString path;
};

QList<AccessibleRef> readRefs(const QDBusArgument &argument)
{
    QList<AccessibleRef> refs;
    argument.beginArray();
    while (!argument.atEnd()) {
        AccessibleRef ref;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> ref.service >> path;
        argument.endStructure();
        ref.path = path.path();
        refs.append(ref);
    }
    argument.endArray();
    return refs;
}

QDBusMessage call(QDBusConnection &bus, const AccessibleRef &ref, const QString &interface, const QString &method,
    const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

QList<AccessibleRef> children(QDBusConnection &bus, const AccessibleRef &ref)
{
    const QDBusMessage reply
        = call(bus, ref, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return readRefs(reply.arguments().first().value<QDBusArgument>());
}

QString roleName(QDBusConnection &bus, const AccessibleRef &ref)
{
    const QDBusMessage reply
        = call(bus, ref, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

// The role as its number on the bus (what a screen reader goes by).
constexpr uint unknownRole = 67;

uint role(QDBusConnection &bus, const AccessibleRef &ref)
{
    const QDBusMessage reply = call(bus, ref, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toUInt()
        : 0;
}

QString name(QDBusConnection &bus, const AccessibleRef &ref)
{
    const QDBusMessage reply = call(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// The states of an object, as the bit numbers of AT-SPI's state set.
constexpr int checkedState = 4;
constexpr int focusedState = 12;
constexpr int pressedState = 20;
constexpr int selectedState = 23;

bool hasState(QDBusConnection &bus, const AccessibleRef &ref, int state)
{
    const QDBusMessage reply = call(bus, ref, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QList<uint> words;
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    argument >> words;
    return state / 32 < words.size() && (words.at(state / 32) >> (state % 32)) & 1u;
}

// The names of the object's actions.
QStringList actions(QDBusConnection &bus, const AccessibleRef &ref)
{
    QStringList names;
    for (int index = 0; index < 10; ++index) {
        const QDBusMessage reply
            = call(bus, ref, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetName"), {index});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
            || reply.arguments().first().toString().isEmpty())
            break;
        names.append(reply.arguments().first().toString());
    }
    return names;
}

// The role's name and the object's name, as a screen reader says them.
QString described(QDBusConnection &bus, const AccessibleRef &ref)
{
    return roleName(bus, ref) + u": "_qs + name(bus, ref);
}

// The objects under the roots (themselves included, to a depth) that `picked` picks, level by level.
QList<AccessibleRef> findWhere(QDBusConnection &bus, const QList<AccessibleRef> &roots,
    const std::function<bool(const AccessibleRef &)> &picked, int depth = 14)
{
    QList<AccessibleRef> found;
    QList<AccessibleRef> level = roots;
    for (int d = 0; d < depth && !level.isEmpty(); ++d) {
        QList<AccessibleRef> next;
        for (const AccessibleRef &node : std::as_const(level)) {
            if (picked(node))
                found.append(node);
            next.append(children(bus, node));
        }
        level = next;
    }
    return found;
}

// The objects under the roots (themselves included, to a depth) of the role, and of the name when one is given.
QList<AccessibleRef> find(QDBusConnection &bus, const QList<AccessibleRef> &roots, const QString &role,
    const std::optional<QString> &wantedName, int depth = 14)
{
    return findWhere(
        bus, roots,
        [&](const AccessibleRef &node) {
            return roleName(bus, node) == role && (!wantedName || name(bus, node) == *wantedName);
        },
        depth);
}

// What the objects under the roots that say they are focused read as, role and name.
QStringList focusedObjects(QDBusConnection &bus, const QList<AccessibleRef> &roots)
{
    QStringList focused;
    for (const AccessibleRef &node :
        findWhere(bus, roots, [&](const AccessibleRef &node) { return hasState(bus, node, focusedState); }))
        focused.append(described(bus, node));
    return focused;
}

// The accessibility bus of a session bus: the launcher's address, once it has started it.
std::optional<QString> accessibilityBusAddress(QDBusConnection &session)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), u"GetAddress"_qs);
    const QDBusReply<QString> reply = session.call(message, QDBus::Block, 5000);
    if (!reply.isValid() || reply.value().isEmpty())
        return std::nullopt;
    return reply.value();
}

// The program on a session bus of the test's own with the accessibility bus beside it, talking to that bus as with a
// screen reader running; the test's connection to the bus asks the registry. The program starts with the preferences
// as `prepare` leaves them (onboarding completed and no sounds, unless it says otherwise).
class AccessibilityBusRun
{
public:
    explicit AccessibilityBusRun(const std::function<void(AppPreferences &)> &prepare = {})
    {
        PreferencesStore store(QSettings(
            QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Varnisto"), QStringLiteral("Varnisto"))
                                   .fileName());
        AppPreferences preferences = store.load();
        preferences.hasCompletedOnboarding = true;
        preferences.soundEffectsEnabled = false;
        if (prepare)
            prepare(preferences);
        store.save(preferences);
        if (!m_sessionBus.isRunning())
            return;
        QProcessEnvironment environment = m_sessionBus.environment();
        m_launcher.setProcessEnvironment(environment);
        m_launcher.start(launcherProgram, {QStringLiteral("--launch-immediately")});
        if (!m_launcher.waitForStarted(5000))
            return;
        QDBusConnection session = QDBusConnection::connectToBus(
            environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("test-session"));
        std::optional<QString> address;
        if (!session.isConnected()
            || !waitUntil([&] { return (address = accessibilityBusAddress(session)).has_value(); }, 10000))
            return;
        m_bus = QDBusConnection::connectToBus(*address, QStringLiteral("test-a11y"));
        if (!m_bus->isConnected())
            return;
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_varnisto.emplace(environment);
        m_isReady = m_varnisto->waitForLog(QStringLiteral("started with"));
    }
    ~AccessibilityBusRun()
    {
        m_copy.reset();
        m_varnisto.reset();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("test-a11y"));
        QDBusConnection::disconnectFromBus(QStringLiteral("test-session"));
        m_launcher.terminate();
        if (!m_launcher.waitForFinished(5000)) {
            m_launcher.kill();
            m_launcher.waitForFinished(5000);
        }
    }
    AccessibilityBusRun(const AccessibilityBusRun &) = delete;
    AccessibilityBusRun &operator=(const AccessibilityBusRun &) = delete;

    bool isReady() const { return m_isReady; }
    QDBusConnection &bus() { return *m_bus; }
    RunningVarnisto &varnisto() { return *m_varnisto; }
    QLineEdit &receiver() { return m_receiver; }
    // The user works in the receiver, a line of text, and copies a line there, which the program captures; the copy
    // is kept on the clipboard for the run.
    void copyInTheReceiver(const QByteArray &text = QByteArrayLiteral("read me aloud"))
    {
        ASSERT_TRUE(showReceiver(m_receiver));
        m_copy.emplace(text);
        ASSERT_TRUE(m_varnisto->waitForLog(QStringLiteral("captured")));
    }
    // The history window opened by its hot key from the receiver, after a copy there.
    void openHistoryWindowAfterACopy(const QByteArray &text = QByteArrayLiteral("read me aloud"))
    {
        ASSERT_NO_FATAL_FAILURE(copyInTheReceiver(text));
        ASSERT_TRUE(openHistoryWindow(*m_varnisto, m_receiver));
    }
    // The windows of the applications on the bus, the program's among them.
    QList<AccessibleRef> windows()
    {
        QList<AccessibleRef> all;
        for (const AccessibleRef &application : children(*m_bus, registry))
            all.append(children(*m_bus, application));
        return all;
    }

    static inline const AccessibleRef registry {
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};

private:
    PrivateSessionBus m_sessionBus;
    QProcess m_launcher;
    std::optional<QDBusConnection> m_bus;
    std::optional<RunningVarnisto> m_varnisto;
    bool m_isReady = false;
    QLineEdit m_receiver;
    std::optional<XclipCopy> m_copy;
};

} // namespace

class HistoryAccessibilityBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(launcherProgram).isExecutable())
            GTEST_SKIP() << "at-spi2-core is not installed";
    }
};

TEST_F(HistoryAccessibilityBus, TheHistoryWindowIsAnnouncedAsAWindowByItsTitle)
{
    AccessibilityBusRun run;
    ASSERT_TRUE(run.isReady());
    QDBusConnection &bus = run.bus();
    ASSERT_NO_FATAL_FAILURE(run.openHistoryWindowAfterACopy());

    // The registry's applications, their windows; the history window among them, by its title.
    std::optional<AccessibleRef> historyWindow;
    QStringList seen;
    std::optional<QString> historyRole;
    waitUntil(
        [&] {
            seen.clear();
            for (const AccessibleRef &window : run.windows()) {
                const QString windowName = name(bus, window);
                const QString windowRole = roleName(bus, window);
                seen.append(windowRole + u": "_qs + windowName);
                if (windowName == historyWindowTitle()) {
                    historyRole = windowRole;
                    historyWindow = window;
                }
            }
            return historyRole.has_value();
        },
        10000);
    ASSERT_TRUE(historyRole) << seen.join(u"; "_qs).toStdString();
    EXPECT_TRUE(*historyRole == u"frame"_qs || *historyRole == u"dialog"_qs) << historyRole->toStdString();

    // Down the window to its list: the row reads as it shows.
    const QList<AccessibleRef> lists = find(bus, {*historyWindow}, u"list"_qs, u"History"_qs);
    ASSERT_EQ(lists.size(), 1);
    QStringList rows;
    for (const AccessibleRef &row : children(bus, lists.first()))
        rows.append(described(bus, row));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.last().startsWith(u"list item: Text, read me aloud, from "_qs))
        << rows.join(u"; "_qs).toStdString();
    EXPECT_TRUE(rows.last().endsWith(u", Ctrl+1"_qs)) << rows.last().toStdString();

    // Nothing in the window is of a role a screen reader cannot tell (the corner that resizes it included).
    QStringList unknown;
    for (const AccessibleRef &node :
        findWhere(bus, {*historyWindow}, [&](const AccessibleRef &node) { return role(bus, node) == unknownRole; }))
        unknown.append(roleName(bus, node) + u" \""_qs + name(bus, node) + u"\""_qs);
    EXPECT_TRUE(unknown.isEmpty()) << "of an unknown role: " << unknown.join(u", "_qs).toStdString();
}

// The search's suggestions, a chip, the pin and the command palette as a screen reader meets them on the bus, in
// English and German: the suggestions are a list of named entries, a chip reads as its text, the pin is a button
// with one name that is pressed while the window is pinned and can be toggled in both states, and the palette's
// list is named; walking the palette leaves no warning of a child that could not be made.
TEST_F(HistoryAccessibilityBus, SuggestionsChipsThePinAndThePaletteAreNamedAndTellTheirState)
{
    const struct
    {
        const char *language;
        QString window;
        QString typed;
        QString suggestions;
        QString firstSuggestion;
        QString pin;
        QString palette;
        QString paletteList;
    } cases[] = {
        {"en", u"Clipboard History"_qs, u"ima"_qs, u"Search suggestions"_qs, u"Image"_qs, u"Always display"_qs,
            u"Search for actions"_qs, u"Results"_qs},
        {"de", u"Verlauf der Zwischenablage"_qs, u"bil"_qs, u"Suchvorschläge"_qs, u"Bild"_qs, u"Immer anzeigen"_qs,
            u"Aktionen suchen"_qs, u"Ergebnisse"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        AccessibilityBusRun run(
            [&](AppPreferences &preferences) { preferences.language = QString::fromLatin1(c.language); });
        ASSERT_TRUE(run.isReady());
        QDBusConnection &bus = run.bus();
        ASSERT_NO_FATAL_FAILURE(run.copyInTheReceiver());
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
        std::optional<QString> window;
        ASSERT_TRUE(waitUntil([&] { return (window = visibleWindowNamed(c.window)).has_value(); }, 5000));
        ASSERT_TRUE(run.varnisto().waitForLog(QStringLiteral("history window has the focus")));

        // Typing shows the suggestions: a list of named entries, the first one selected.
        ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), c.typed}), 0);
        QList<AccessibleRef> lists;
        ASSERT_TRUE(waitUntil(
            [&] { return !(lists = find(bus, run.windows(), u"list"_qs, c.suggestions, 2)).isEmpty(); }, 5000));
        QStringList entries;
        for (const AccessibleRef &entry : children(bus, lists.first())) {
            entries.append(described(bus, entry) + (hasState(bus, entry, selectedState) ? u" *"_qs : QString()));
        }
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.first(), u"list item: "_qs + c.firstSuggestion + u" *"_qs)
            << entries.join(u"; "_qs).toStdString();

        // Accepted, it is a chip in the search field that reads as its text.
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        QList<AccessibleRef> historyWindow;
        ASSERT_TRUE(waitUntil(
            [&] {
                return !(historyWindow = find(bus, run.windows(), u"frame"_qs, c.window, 1)).isEmpty()
                    || !(historyWindow = find(bus, run.windows(), u"dialog"_qs, c.window, 1)).isEmpty();
            },
            5000));
        EXPECT_TRUE(
            waitUntil([&] { return !find(bus, historyWindow, u"label"_qs, c.firstSuggestion).isEmpty(); }, 5000));

        // The pin: one name, and pressed while pinned; pressing it turns both over (the window may stay pinned from
        // an earlier run). It offers to be toggled in both states.
        const QList<AccessibleRef> pins = find(bus, historyWindow, u"push button"_qs, c.pin);
        ASSERT_EQ(pins.size(), 1);
        const bool wasPinned = hasState(bus, pins.first(), pressedState);
        EXPECT_EQ(hasState(bus, pins.first(), checkedState), wasPinned);
        EXPECT_TRUE(actions(bus, pins.first()).contains(u"Toggle"_qs));
        const QDBusMessage pressed
            = call(bus, pins.first(), QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
        EXPECT_EQ(pressed.type(), QDBusMessage::ReplyMessage) << pressed.errorMessage().toStdString();
        EXPECT_TRUE(waitUntil([&] { return hasState(bus, pins.first(), pressedState) != wasPinned; }, 3000));
        EXPECT_EQ(hasState(bus, pins.first(), checkedState), !wasPinned);
        EXPECT_TRUE(actions(bus, pins.first()).contains(u"Toggle"_qs));
        EXPECT_EQ(name(bus, pins.first()), c.pin);

        // The palette: named without trailing dots or space, its list named, walked as the rows change.
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k")}), 0);
        QList<AccessibleRef> paletteLists;
        ASSERT_TRUE(waitUntil(
            [&] { return !(paletteLists = find(bus, historyWindow, u"list"_qs, c.paletteList)).isEmpty(); }, 5000));
        EXPECT_FALSE(find(bus, historyWindow, u"dialog"_qs, c.palette).isEmpty());
        for (const QString &keys : {u"Down"_qs, u"Down"_qs, u"Up"_qs, u"p"_qs, u"BackSpace"_qs, u"Down"_qs}) {
            ASSERT_EQ(xdotool({QStringLiteral("key"), keys}), 0);
            // Every row is named, once the list has taken the key.
            QStringList names;
            EXPECT_TRUE(waitUntil(
                [&] {
                    names.clear();
                    paletteLists = find(bus, historyWindow, u"list"_qs, c.paletteList);
                    for (const AccessibleRef &row :
                        paletteLists.isEmpty() ? QList<AccessibleRef>() : children(bus, paletteLists.first()))
                        names.append(name(bus, row));
                    return !names.isEmpty() && !names.contains(QString());
                },
                3000))
                << keys.toStdString() << ": " << names.join(u", "_qs).toStdString();
        }
        EXPECT_FALSE(run.varnisto().log().contains(u"Cannot create accessible child interface"_qs))
            << run.varnisto().log().toStdString();
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    }
}

// A first start: the welcome's menu bar holds the program's menu; once the welcome was closed, the settings window
// opened from the history window holds it too. There Tab takes the keys from the sections to a switch, and only that
// control says it has the focus: neither the current section nor the selected row of the hidden history window.
TEST_F(HistoryAccessibilityBus, TheSettingsWindowHasItsMenuAfterTheWelcomeAndOnlyTheFocusedControlSaysSo)
{
    AccessibilityBusRun run([](AppPreferences &preferences) { preferences.hasCompletedOnboarding = false; });
    ASSERT_TRUE(run.isReady());
    QDBusConnection &bus = run.bus();
    const QString welcomeTitle = u"Varnisto"_qs;
    std::optional<QString> welcome;
    ASSERT_TRUE(waitUntil([&] { return (welcome = visibleWindowNamed(welcomeTitle)).has_value(); }));
    // The program's menu under a window's menu bar.
    const auto menuOf = [&](const QString &window) {
        return find(bus, find(bus, run.windows(), u"frame"_qs, window, 1), u"menu item"_qs, u"Varnisto"_qs, 3);
    };
    EXPECT_TRUE(waitUntil([&] { return !menuOf(welcomeTitle).isEmpty(); }, 5000));

    // Closed by the window manager's key, the welcome goes; the history window opens Settings with Ctrl+,.
    ASSERT_EQ(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *welcome}), 0);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == welcome; }));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}), 0);
    ASSERT_TRUE(waitUntil([&] { return !visibleWindowNamed(welcomeTitle).has_value(); }));
    ASSERT_NO_FATAL_FAILURE(run.copyInTheReceiver());
    ASSERT_TRUE(openHistoryWindow(run.varnisto(), run.receiver()));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}), 0);
    const QString settingsTitle = u"General"_qs;
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = visibleWindowNamed(settingsTitle)).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings; }));
    EXPECT_TRUE(waitUntil([&] { return !menuOf(settingsTitle).isEmpty(); }, 5000));

    // Tab from the sections to the first control of the pane.
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}), 0);
    QStringList focused;
    EXPECT_TRUE(waitUntil(
        [&] {
            focused.clear();
            for (const AccessibleRef &node : findWhere(
                     bus, run.windows(), [&](const AccessibleRef &node) { return hasState(bus, node, focusedState); }))
                focused.append(described(bus, node));
            return focused.size() == 1 && !focused.first().startsWith(u"list"_qs);
        },
        5000))
        << focused.join(u"; "_qs).toStdString();
}

// A text's preview, opened with Space and for editing with Ctrl+E: one object says it is focused, the text, by its
// name; not the filler inside it that shows the lines as well.
TEST_F(HistoryAccessibilityBus, TheTextPreviewAndItsEditorHaveOneNamedFocus)
{
    AccessibilityBusRun run;
    ASSERT_TRUE(run.isReady());
    QDBusConnection &bus = run.bus();
    ASSERT_NO_FATAL_FAILURE(run.openHistoryWindowAfterACopy());

    for (const QString &keys : {u"space"_qs, u"ctrl+e"_qs}) {
        SCOPED_TRACE(keys.toStdString());
        ASSERT_EQ(xdotool({QStringLiteral("key"), keys}), 0);
        std::optional<QString> preview;
        ASSERT_TRUE(waitUntil(
            [&] { return (preview = visibleWindowNamed(u"Text"_qs)).has_value() && activeWindow() == preview; }));
        QStringList focused;
        EXPECT_TRUE(waitUntil(
            [&] {
                focused = focusedObjects(bus, run.windows());
                return focused.size() == 1 && focused.first() == u"text: Text"_qs;
            },
            5000))
            << focused.join(u"; "_qs).toStdString();
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        ASSERT_TRUE(waitUntil([&] { return !visibleWindowNamed(u"Text"_qs).has_value(); }));
    }
}

// The settings' menu opened with F10, from the sections and from a switch: its highlighted entry is the one focused
// object; not the menu bar's entry, nor the control that had the keys (the sections with their current row, or the
// switch), which has them again once Escape closes the menu.
TEST_F(HistoryAccessibilityBus, TheMenuOpenedWithF10IsTheOneFocusInTheSettings)
{
    AccessibilityBusRun run;
    ASSERT_TRUE(run.isReady());
    QDBusConnection &bus = run.bus();
    ASSERT_NO_FATAL_FAILURE(run.openHistoryWindowAfterACopy());
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}), 0);
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil(
        [&] { return (settings = visibleWindowNamed(u"General"_qs)).has_value() && activeWindow() == settings; }));

    const struct
    {
        QString keysBefore; // from the sections, where the window opens
        QString hadTheKeys; // what the focused objects read as, the first one of them
    } cases[] = {{QString(), u"list: Settings sections"_qs}, {u"Tab"_qs, u"check box: Launch at login"_qs}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keysBefore.toStdString());
        if (!c.keysBefore.isEmpty()) {
            ASSERT_EQ(xdotool({QStringLiteral("key"), c.keysBefore}), 0);
        }
        QStringList focused;
        const auto controlHasTheKeys = [&] {
            focused = focusedObjects(bus, run.windows());
            return !focused.isEmpty() && focused.first() == c.hadTheKeys;
        };
        ASSERT_TRUE(waitUntil(controlHasTheKeys, 5000)) << focused.join(u"; "_qs).toStdString();

        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("F10")}), 0);
        EXPECT_TRUE(waitUntil(
            [&] {
                focused = focusedObjects(bus, run.windows());
                return focused.size() == 1 && focused.first().startsWith(u"menu item: "_qs)
                    && focused.first() != u"menu item: Varnisto"_qs;
            },
            5000))
            << focused.join(u"; "_qs).toStdString();

        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        EXPECT_TRUE(waitUntil(controlHasTheKeys, 5000)) << focused.join(u"; "_qs).toStdString();
    }
}

// A link's preview showing its live page: one object says it is focused, the page's document, named by the page's
// title, or by its address where the page has none; not also the preview's filler that takes the preview's keys. The
// page's text is there to be read.
TEST_F(HistoryAccessibilityBus, TheLinksLivePageIsTheOneNamedFocusOfItsPreview)
{
    // A small page, titled on its path "/titled".
    LoopbackPages pages([](const QString &path) -> QByteArray {
        return QByteArrayLiteral("<!doctype html><html><head>")
            + (path == u"/titled"_qs ? QByteArrayLiteral("<title>Loopback page</title>") : QByteArray())
            + QByteArrayLiteral("</head><body><h1>Served here</h1><p>A page on 127.0.0.1.</p></body></html>");
    });
    const QString untitled = pages.url(u"/untitled"_qs).toString();
    for (const auto &[path, documentName] :
        {std::pair(u"/titled"_qs, u"Loopback page"_qs), std::pair(u"/untitled"_qs, untitled)}) {
        SCOPED_TRACE(path.toStdString());
        AccessibilityBusRun run;
        ASSERT_TRUE(run.isReady());
        QDBusConnection &bus = run.bus();
        ASSERT_NO_FATAL_FAILURE(run.openHistoryWindowAfterACopy(pages.url(path).toString().toUtf8()));
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("space")}), 0);
        std::optional<QString> preview;
        ASSERT_TRUE(waitUntil([&] {
            return (preview = visibleWindowNamed(QRegularExpression::escape(pages.url(path).toString()))).has_value()
                && activeWindow() == preview;
        }));
        QStringList focused;
        EXPECT_TRUE(waitUntil(
            [&] {
                focused = focusedObjects(bus, run.windows());
                return focused == QStringList {u"web document: "_qs + documentName};
            },
            15000))
            << focused.join(u"; "_qs).toStdString();
        EXPECT_FALSE(find(bus, run.windows(), u"heading"_qs, u"Served here"_qs).isEmpty());
    }
}
