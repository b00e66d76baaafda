// Every window of the real program at twice the scale (QT_SCALE_FACTOR=2) on a screen of 1600 x 1000 pixels, which
// the program sees as 800 x 500, and on one of 1366 x 768, a small laptop's, which it sees as 683 x 384 (the suite runs
// on each; VARNISTO_X11_SCREEN sets the display's size): the welcome, the settings, the application chooser, the file
// dialog of Export, the history window, the preview, the new tag dialog and the item menu's Transform submenu each
// open whole on the screen's free area, title bar included; the submenu of 74 entries scrolls rather than running off
// the screen in columns. Pictures in light and dark, in English, German and Japanese, go to the screenshot folder,
// named after the screen.

#include "InterfaceLooks.h"
#include "Localization.h"
#include "PreferencesStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowPreferences.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "Xclip.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment atTwiceTheScale()
{
    QProcessEnvironment environment = environmentWithoutSessionBus();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    return environment;
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys}) == 0;
}

std::optional<QString> waitForWindow(const QString &title, int timeoutMs = 10000)
{
    std::optional<QString> window;
    waitUntil([&] { return (window = visibleWindowNamed(title)).has_value(); }, timeoutMs);
    return window;
}

// Numbers of a property as xprop prints them ("NAME(CARDINAL) = 1, 2, 3").
QList<int> cardinals(const QStringList &arguments)
{
    QList<int> numbers;
    const auto output = commandOutput(QStringLiteral("xprop"), arguments);
    if (!output || !output->contains(u'='))
        return numbers;
    for (const QString &part : output->section(u'=', 1).split(u',', Qt::SkipEmptyParts))
        numbers.append(part.trimmed().toInt());
    return numbers;
}

// The screen's free area, as the window manager announces it to every program.
QRect workArea()
{
    const QList<int> area = cardinals({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    return area.size() >= 4 ? QRect(area.at(0), area.at(1), area.at(2), area.at(3)) : QRect();
}

// The window's own rectangle on the screen (xdotool's position counts the frame twice).
QRect ownGeometry(const QString &window)
{
    const auto output = commandOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!output)
        return {};
    const auto value = [&](const QString &name) {
        const QRegularExpressionMatch match
            = QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)")).match(*output);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    return QRect(value(QStringLiteral("Absolute upper-left X")), value(QStringLiteral("Absolute upper-left Y")),
        value(QStringLiteral("Width")), value(QStringLiteral("Height")));
}

// The window with the window manager's frame around it (its title bar, its edges).
QRect framedGeometry(const QString &window)
{
    const QRect own = ownGeometry(window);
    const QList<int> extents = cardinals({QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (extents.size() < 4)
        return own;
    return own.adjusted(-extents.at(0), -extents.at(2), extents.at(1), extents.at(3));
}

// The display's whole screen, in its pixels (this program runs at the normal scale).
QRect screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// A picture's name for this screen: "scale2-1366x768-welcome-de.png".
QString pictureName(const QString &what, const QString &look)
{
    return QStringLiteral("scale2-%1x%2-%3-%4.png").arg(screen().width()).arg(screen().height()).arg(what, look);
}

// The window, framed, lies in the free area of the screen, once the window manager has framed it.
void expectOnTheScreen(const QString &window, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    const QRect area = workArea();
    ASSERT_EQ(area.size(), screen().size());
    QRect frame;
    EXPECT_TRUE(waitUntil(
        [&] {
            frame = framedGeometry(window);
            return area.contains(frame);
        },
        3000))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

// The windows of the program on the screen (menus among them) that reach past its edges.
QStringList windowsPastTheScreen(qint64 processId)
{
    QStringList past;
    for (const QString &window : visibleWindowsOf(processId)) {
        const QRect geometry = ownGeometry(window);
        if (!geometry.isEmpty() && !screen().contains(geometry))
            past.append(QStringLiteral("%1,%2 %3x%4")
                            .arg(geometry.x())
                            .arg(geometry.y())
                            .arg(geometry.width())
                            .arg(geometry.height()));
    }
    return past;
}

using Look = InterfaceLook;

// The welcome of a first start, the settings opened from it with Ctrl+, and the Privacy pane's application chooser.
void checkTheFirstStart(const Look &look)
{
    setCurrentInterfaceLanguage(look.language);
    AppPreferences preferences;
    preferences.hasCompletedOnboarding = false;
    preferences.soundEffectsEnabled = false;
    preferences.appearance = look.appearance;
    preferences.language = look.language;
    PreferencesStore(varnistoSettingsFile()).save(preferences);

    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"))
        .removeRecursively();
    RunningVarnisto varnisto(atTwiceTheScale());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
    const auto welcome = waitForWindow(QStringLiteral("Varnisto"));
    ASSERT_TRUE(welcome);
    expectOnTheScreen(*welcome, QStringLiteral("welcome"));
    saveScreenshot(framedGeometry(*welcome), pictureName(u"welcome"_qs, look.name));
    if (activeWindow() != welcome)
        xdotool({QStringLiteral("windowactivate"), *welcome});
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == welcome; }));

    ASSERT_TRUE(key(QStringLiteral("ctrl+comma")));
    const auto settings = waitForWindow(localized(QStringLiteral("General")));
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings; }));
    expectOnTheScreen(*settings, QStringLiteral("settings"));
    saveScreenshot(framedGeometry(*settings), pictureName(u"settings"_qs, look.name));

    // The Import pane from the sidebar, and the file dialog of its Export button: Qt's own, in the interface language.
    for (int n = 0; n < 7; ++n)
        ASSERT_TRUE(key(QStringLiteral("Down")));
    ASSERT_TRUE(waitForWindow(localized(QStringLiteral("Import"))));
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    const QString exportTitle = localized(QStringLiteral("Export History and Tags"));
    const auto exportDialog = waitForWindow(exportTitle);
    ASSERT_TRUE(exportDialog);
    expectOnTheScreen(*exportDialog, QStringLiteral("export dialog"));
    saveScreenshot(framedGeometry(*exportDialog), pictureName(u"export-dialog"_qs, look.name));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return !visibleWindowNamed(exportTitle); }));

    // Back in the sidebar, the Privacy pane above, and its add button past the two switches and the list.
    ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
    ASSERT_TRUE(key(QStringLiteral("Up")));
    ASSERT_TRUE(waitForWindow(localized(QStringLiteral("Privacy"))));
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    const auto chooser = waitForWindow(localized(QStringLiteral("Choose Applications")));
    ASSERT_TRUE(chooser);
    expectOnTheScreen(*chooser, QStringLiteral("application chooser"));
    saveScreenshot(framedGeometry(*chooser), pictureName(u"choose-applications"_qs, look.name));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// The history window with a copy in it, its preview, the item menu's Transform submenu and the new tag dialog.
void checkTheHistory(const Look &look, QWidget &receiver)
{
    setCurrentInterfaceLanguage(look.language);
    storeHistoryWindowPreferences(look.appearance, [&](AppPreferences &preferences) {
        preferences.language = look.language;
        preferences.historyWindowWidth.reset();
        preferences.historyWindowHeight.reset();
    });
    RunningVarnisto varnisto(atTwiceTheScale());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with")));
    ASSERT_TRUE(bringToFront(receiver));
    XclipCopy copy(QByteArrayLiteral("words to transform"));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item")));
    const QString title = localized(QStringLiteral("Clipboard History"));
    std::optional<QString> window;
    for (int attempt = 0; attempt < 3 && !window; ++attempt) {
        ASSERT_TRUE(key(QStringLiteral("ctrl+alt+v")));
        window = waitForWindow(title, 3000);
    }
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("history window has the focus")));
    expectOnTheScreen(*window, QStringLiteral("history"));

    // The preview of the copy.
    ASSERT_TRUE(key(QStringLiteral("space")));
    const auto preview = waitForWindow(localized(QStringLiteral("Text")));
    ASSERT_TRUE(preview);
    expectOnTheScreen(*preview, QStringLiteral("preview"));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return !visibleWindowNamed(localized(QStringLiteral("Text"))); }));

    // The item's menu from the keyboard, and its Transform submenu: every menu on the screen.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    const int shownBefore = int(visibleWindowsOf(varnisto.process().processId()).size());
    ASSERT_TRUE(key(QStringLiteral("shift+F10")));
    ASSERT_TRUE(
        waitUntil([&] { return int(visibleWindowsOf(varnisto.process().processId()).size()) == shownBefore + 1; }));
    const QStringList withMenu = visibleWindowsOf(varnisto.process().processId());
    for (int n = 0; n < 8; ++n)
        ASSERT_TRUE(key(QStringLiteral("Down")));
    ASSERT_TRUE(key(QStringLiteral("Right")));
    ASSERT_TRUE(
        waitUntil([&] { return int(visibleWindowsOf(varnisto.process().processId()).size()) == shownBefore + 2; }));
    QStringList past;
    EXPECT_TRUE(
        waitUntil([&] { return (past = windowsPastTheScreen(varnisto.process().processId())).isEmpty(); }, 2000))
        << past.join(u' ').toStdString();
    // One column of titles beside the item's menu, not columns over the whole screen with the last one cut off, once
    // the submenu has settled: on a busy machine its window may show before its last layout.
    for (const QString &submenu : visibleWindowsOf(varnisto.process().processId())) {
        if (!withMenu.contains(submenu)) {
            EXPECT_TRUE(waitUntil([&] { return ownGeometry(submenu).width() < screen().width() / 2; }))
                << "columns: " << ownGeometry(submenu).width() << " of " << screen().width();
        }
    }
    saveScreenshot(screen(), pictureName(u"transform-menu"_qs, look.name));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return int(visibleWindowsOf(varnisto.process().processId()).size()) == shownBefore; }));

    // The new tag dialog, from the Tags submenu, the last but one entry of the item's menu.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    ASSERT_TRUE(key(QStringLiteral("shift+F10")));
    ASSERT_TRUE(
        waitUntil([&] { return int(visibleWindowsOf(varnisto.process().processId()).size()) == shownBefore + 1; }));
    for (const QString &step : {u"Up"_qs, u"Up"_qs, u"Right"_qs, u"Return"_qs})
        ASSERT_TRUE(key(step));
    const auto tagDialog = waitForWindow(localized(QStringLiteral("New Tag")));
    ASSERT_TRUE(tagDialog);
    expectOnTheScreen(*tagDialog, QStringLiteral("new tag"));
    saveScreenshot(framedGeometry(*window).united(framedGeometry(*tagDialog)), pictureName(u"new-tag"_qs, look.name));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

} // namespace

TEST(WindowsAtScale, EveryWindowOpensWholeOnTheScreenAndLongMenusScroll)
{
    Receiver receiver;
    for (const Look &look : interfaceLooks) {
        SCOPED_TRACE(look.name.toStdString());
        checkTheFirstStart(look);
        checkTheHistory(look, receiver);
    }
    setCurrentInterfaceLanguage(u"en"_qs);
}
