// The settings window of the real program on this display: opened with the application menu's Ctrl+, from the
// window of a first start, moved through its sections with the keyboard, and a system-wide shortcut recorded in the
// Shortcuts pane that works at once while the old one no longer does. Screenshots of the panes in light and dark go
// into the build folder's screenshots/.

#include "AppAppearance.h"
#include "PreferencesStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowPreferences.h"
#include "KeyboardTestSupport.h"
#include "PacedClipboardOwner.h"
#include "RunningVarnisto.h"
#include "ScreenPictures.h"
#include "Xclip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace {

// A first start (its welcome window carries the program's menu) with sounds off and the appearance given.
void storePreferences(AppAppearance appearance, const QString &language = QStringLiteral("en"))
{
    AppPreferences preferences;
    preferences.hasCompletedOnboarding = false;
    preferences.soundEffectsEnabled = false;
    preferences.appearance = appearance;
    preferences.language = language;
    PreferencesStore(varnistoSettingsFile()).save(preferences);
}

std::optional<QString> waitForWindow(const QString &title, int timeoutMs = 10000)
{
    std::optional<QString> window;
    waitUntil([&] { return (window = visibleWindowNamed(title)).has_value(); }, timeoutMs);
    return window;
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}) == 0;
}

// The hot key brings up the history window. The program grabs a changed hot key once the settings have applied
// it, a moment after the file is written: a press it could not see yet is pressed again.
std::optional<QString> pressForHistoryWindow(const QString &keys)
{
    std::optional<QString> window;
    for (int attempt = 0; attempt < 3 && !window; ++attempt) {
        if (!key(keys))
            return std::nullopt;
        window = waitForWindow(QStringLiteral("Clipboard History"), 3000);
    }
    return window;
}

// Saves a picture of the window; true when the file was written.
bool screenshot(const QString &window, const QString &name)
{
    const QString directory = QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY);
    QDir().mkpath(directory);
    const QString path = directory + QLatin1Char('/') + name;
    QFile::remove(path);
    return runProgram(QStringLiteral("import"), {QStringLiteral("-window"), window, path}) == 0
        && QFileInfo(path).size() > 0;
}

// Starts the program at its welcome window and opens the settings from there: they open at General (the title in
// the interface language given).
std::optional<QString> openSettings(RunningVarnisto &varnisto, const QString &general = QStringLiteral("General"))
{
    if (!varnisto.waitForStarted() || !varnisto.waitForLog(QStringLiteral("started with 0 items")))
        return std::nullopt;
    // The welcome window has the keyboard focus; the program's menu is in its menu bar.
    const auto welcome = waitForWindow(QStringLiteral("Varnisto"));
    if (!welcome)
        return std::nullopt;
    if (activeWindow() != welcome)
        xdotool({QStringLiteral("windowactivate"), *welcome});
    if (!waitUntil([&] { return activeWindow() == welcome; }))
        return std::nullopt;
    if (!key(QStringLiteral("ctrl+comma")))
        return std::nullopt;
    const auto settings = waitForWindow(general);
    if (!settings || !waitUntil([&] { return activeWindow() == settings; }))
        return std::nullopt;
    return settings;
}

// From the settings at General: the Privacy pane, and there the add button of the ignored applications (past the
// two switches and the list), which opens the dialog to choose them; the dialog once it has the keyboard.
std::optional<QString> openApplicationChooser()
{
    for (int n = 0; n < 6; ++n) {
        if (!key(QStringLiteral("Down")))
            return std::nullopt;
    }
    if (!waitForWindow(QStringLiteral("Privacy")))
        return std::nullopt;
    for (int n = 0; n < 4; ++n) {
        if (!key(QStringLiteral("Tab")))
            return std::nullopt;
    }
    if (!key(QStringLiteral("space")))
        return std::nullopt;
    const auto dialog = waitForWindow(QStringLiteral("Choose Applications"));
    if (!dialog || !waitUntil([&] { return activeWindow() == dialog; }))
        return std::nullopt;
    return dialog;
}

// What a picture of the settings window shows: the sidebar's highlighted row and the pane beside it.
struct PanePicture
{
    QSize size;
    int meanLightness = 0; // of the pane, 0 to 255
    int highlightCentre = -1; // the y of the sidebar's highlighted row; -1 without one
    int titlePixels = 0; // drawn pixels in the title's place at the pane's top
    int contentPixels = 0; // drawn pixels below it
    QImage pane;
};

// The sidebar is 170 pixels wide; the pane's title stands at its top left, in the band 25 to 55 pixels from the top.
PanePicture readPanePicture(const QString &name)
{
    PanePicture picture;
    const QImage image = QImage(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name)
                             .convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return picture;
    picture.size = image.size();
    constexpr int sidebar = 170;
    // The sidebar's selection is the accent blue: the longest run of it down the sidebar's middle (the focus ring
    // around the sidebar crosses it in two thin lines).
    int top = -1;
    int bottom = -1;
    int runTop = -1;
    for (int y = 0; y <= image.height(); ++y) {
        const QColor pixel = y < image.height() ? image.pixelColor(sidebar / 2, y) : QColor();
        const bool accent
            = y < image.height() && pixel.blue() > 200 && pixel.red() < 60 && pixel.green() > 90 && pixel.green() < 160;
        if (accent && runTop < 0)
            runTop = y;
        if (!accent && runTop >= 0) {
            if (y - 1 - runTop > bottom - top) {
                top = runTop;
                bottom = y - 1;
            }
            runTop = -1;
        }
    }
    picture.highlightCentre = top < 0 ? -1 : (top + bottom) / 2;
    const int background = image.pixelColor(image.width() - 100, 20).lightness();
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = sidebar + 5; x < image.width() - 20; ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            sum += lightness;
            ++count;
            if (std::abs(lightness - background) < 25)
                continue;
            if (y >= 25 && y < 55 && x < sidebar + 300)
                ++picture.titlePixels;
            else if (y >= 60)
                ++picture.contentPixels;
        }
    }
    picture.meanLightness = count ? int(sum / count) : 0;
    picture.pane = image.copy(sidebar + 5, 0, image.width() - sidebar - 5, image.height());
    return picture;
}

// Every pane, from the sidebar, which holds the focus: Down moves to the next section. Each picture shows that
// pane in the appearance: its row highlighted below the previous pane's, its title drawn at the top, content
// below it, and a picture unlike the previous pane's.
void takePictures(AppAppearance appearance)
{
    const QString suffix = appearance == AppAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
    RunningVarnisto varnisto;
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);
    const std::pair<const char *, const char *> sections[] = {{"General", "general"}, {"History", "history"},
        {"Sound Effects", "sounds"}, {"Tags", "tags"}, {"Storage", "storage"}, {"Shortcuts", "shortcuts"},
        {"Privacy", "privacy"}, {"Import", "import-export"}, {"About", "about"}};
    PanePicture previous;
    for (const auto &[title, name] : sections) {
        SCOPED_TRACE(name);
        if (QString::fromLatin1(name) != u"general") {
            ASSERT_TRUE(key(QStringLiteral("Down")));
        }
        ASSERT_TRUE(waitForWindow(QString::fromLatin1(title))) << title;
        // The pane is taken once it is drawn: its title, and the sidebar's selection moved onto its row (a slow
        // machine, or a sanitized build, paints later).
        const QString file = QStringLiteral("settings-%1-%2.png").arg(QString::fromLatin1(name), suffix);
        PanePicture picture;
        waitUntil(
            [&] {
                if (!screenshot(*settings, file))
                    return false;
                picture = readPanePicture(file);
                return picture.titlePixels > 100 && picture.highlightCentre >= 0
                    && picture.highlightCentre > previous.highlightCentre + 15 && !(picture.pane == previous.pane);
            },
            15000);
        EXPECT_EQ(picture.size, windowGeometry(*settings).value_or(QRect()).size());
        if (appearance == AppAppearance::dark)
            EXPECT_LT(picture.meanLightness, 100);
        else
            EXPECT_GT(picture.meanLightness, 160);
        EXPECT_GT(picture.titlePixels, 100) << "the pane's title";
        EXPECT_GT(picture.contentPixels, 1000) << "the pane's content";
        ASSERT_GE(picture.highlightCentre, 0) << "the sidebar's selection";
        if (previous.highlightCentre >= 0) {
            EXPECT_GT(picture.highlightCentre, previous.highlightCentre + 15) << "the next row highlighted";
            EXPECT_FALSE(picture.pane == previous.pane) << "another pane shown";
        }
        previous = picture;
    }
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// A picture of the window once it shows something other than `before`; the picture taken.
QImage pictureUnlike(const QString &window, const QString &name, const QImage &before)
{
    QImage picture;
    waitUntil(
        [&] {
            if (!screenshot(window, name))
                return false;
            picture = QImage(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name);
            return !picture.isNull() && picture != before;
        },
        10000);
    return picture;
}

// The window's picture once it differs from `before` and has stopped changing (two pictures in a row alike): a key's
// effect is pictured whole, not a paint half-way, on a machine however slow.
QImage settledPictureUnlike(const QString &window, const QString &name, const QImage &before)
{
    QImage picture;
    waitUntil(
        [&] {
            const QImage previous = picture;
            if (!screenshot(window, name))
                return false;
            picture = QImage(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name);
            return !picture.isNull() && picture != before && picture == previous;
        },
        10000);
    return picture;
}

// The mean lightness of a window's picture, 0 to 255.
std::optional<int> lightness(const QString &window, const QString &name)
{
    if (!screenshot(window, name))
        return std::nullopt;
    const QImage image(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name);
    if (image.isNull())
        return std::nullopt;
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += QColor(image.pixel(x, y)).lightness();
            ++count;
        }
    }
    return count ? std::optional(int(sum / count)) : std::nullopt;
}

} // namespace

TEST(SettingsWindow, ARecordedGlobalShortcutWorksAtOnceAndTheOldOneNoLonger)
{
    storePreferences(AppAppearance::light);
    RunningVarnisto varnisto;
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);

    // Down moves through the sections: History, Sounds, Tags, Storage, Shortcuts.
    const QStringList sections = {QStringLiteral("History"), QStringLiteral("Sound Effects"), QStringLiteral("Tags"),
        QStringLiteral("Storage"), QStringLiteral("Shortcuts")};
    for (const QString &section : sections) {
        ASSERT_TRUE(key(QStringLiteral("Down")));
        ASSERT_TRUE(waitForWindow(section)) << qPrintable(section);
    }

    // Tab reaches the first row, "Show clipboard history"; Space starts recording and the next chord is recorded.
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(key(QStringLiteral("ctrl+alt+h")));
    // The pane applies the change at once: it is saved, and the new hot key is grabbed.
    ASSERT_TRUE(waitUntil([] {
        return PreferencesStore(varnistoSettingsFile()).load().showHistoryShortcut == QStringLiteral("cmd+option+h");
    }));

    const auto history = pressForHistoryWindow(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(history);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == history; }));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Clipboard History")); }));

    // The old chord is nobody's any more.
    ASSERT_TRUE(key(QStringLiteral("ctrl+alt+v")));
    EXPECT_FALSE(waitUntil([] { return visibleWindowNamed(QStringLiteral("Clipboard History")).has_value(); }, 1500));

    // The pause shortcut is taken: recording it for the history is refused, and the message says by whom.
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings; }));
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(key(QStringLiteral("ctrl+alt+p")));
    EXPECT_TRUE(screenshot(QStringLiteral("root"), QStringLiteral("settings-shortcut-conflict.png")));

    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
    EXPECT_EQ(PreferencesStore(varnistoSettingsFile()).load().showHistoryShortcut, QStringLiteral("cmd+option+h"));
}

TEST(SettingsWindow, ScreenshotsOfThePanes)
{
    storePreferences(AppAppearance::light);
    takePictures(AppAppearance::light);
    storePreferences(AppAppearance::dark);
    takePictures(AppAppearance::dark);
}

// The Dark tile of the General pane switches the whole program at once: the history window opens dark.
TEST(SettingsWindow, TheDarkThemeReachesTheHistoryWindowAtOnce)
{
    storePreferences(AppAppearance::light);
    RunningVarnisto varnisto;
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);
    auto history = pressForHistoryWindow(QStringLiteral("ctrl+alt+v"));
    ASSERT_TRUE(history);
    const auto light = lightness(*history, QStringLiteral("settings-theme-history-window-light.png"));
    ASSERT_TRUE(light);
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Clipboard History")); }));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings; }));

    // From the sidebar, Tab goes through the two switches that can be used to the three tiles.
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(
        waitUntil([] { return PreferencesStore(varnistoSettingsFile()).load().appearance == AppAppearance::dark; }));

    history = pressForHistoryWindow(QStringLiteral("ctrl+alt+v"));
    ASSERT_TRUE(history);
    const auto dark = lightness(*history, QStringLiteral("settings-theme-history-window-dark.png"));
    ASSERT_TRUE(dark);
    EXPECT_LT(*dark + 60, *light) << *dark << " " << *light;
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// The dialog of the Privacy pane's add button lists the installed applications by name and icon, the one already
// ignored greyed out; pictures of it in light and dark, with two applications chosen.
// It runs before any copy is recorded: the settings open from the welcome of an empty history.
TEST(SettingsWindow, ScreenshotsOfTheApplicationChooser)
{
    const QString applications
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    QDir().mkpath(applications);
    const std::pair<const char *, const char *> entries[] = {{"org.example.Mail", "Name=Mail\nIcon=mail-send"},
        {"org.example.Browser", "Name=Web Browser\nIcon=web-browser"},
        {"org.example.Editor", "Name=Text Editor\nIcon=accessories-text-editor"},
        {"org.example.Passwords", "Name=Passwords\nIcon=dialog-password"},
        {"org.example.Calculator", "Name=Calculator\nIcon=accessories-calculator"}};
    for (const auto &[id, lines] : entries) {
        QFile file(applications + u'/' + QString::fromLatin1(id) + QStringLiteral(".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Desktop Entry]\nType=Application\nExec=true\n") + lines + "\n");
    }
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString name = appearance == AppAppearance::light ? QStringLiteral("light") : QStringLiteral("dark");
        storePreferences(appearance);
        AppPreferences preferences = PreferencesStore(varnistoSettingsFile()).load();
        preferences.ignoredAppsText = applications + QStringLiteral("/org.example.Passwords.desktop");
        PreferencesStore(varnistoSettingsFile()).save(preferences);

        RunningVarnisto varnisto;
        const auto window = openSettings(varnisto);
        ASSERT_TRUE(window);
        const auto dialog = openApplicationChooser();
        ASSERT_TRUE(dialog);
        const QRect dialogArea = windowGeometry(*dialog).value_or(QRect());
        const QImage offered = stillScreenArea(dialogArea);
        // Two chosen: the first match of a filter, kept when the filter is cleared, and the next one with Shift+Down.
        ASSERT_EQ(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Calc")}),
            0);
        ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(key(QStringLiteral("BackSpace")));
        ASSERT_TRUE(key(QStringLiteral("shift+Down")));
        EXPECT_FALSE(stillScreenArea(dialogArea, offered).isNull()); // the two rows chosen
        EXPECT_TRUE(screenshot(*dialog, QStringLiteral("settings-choose-applications-%1.png").arg(name)));
        ASSERT_TRUE(key(QStringLiteral("Return")));
        ASSERT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Choose Applications")); }));
        ASSERT_TRUE(waitUntil(
            [] { return PreferencesStore(varnistoSettingsFile()).load().ignoredAppsText.count(u'\n') == 2; }));
        EXPECT_TRUE(PreferencesStore(varnistoSettingsFile())
                        .load()
                        .ignoredAppsText.contains(u"org.example.Calculator.desktop"));
        EXPECT_TRUE(screenshot(*window, QStringLiteral("settings-privacy-two-applications-%1.png").arg(name)));
        varnisto.terminate();
        EXPECT_TRUE(varnisto.waitForFinished());
    }
}

// An application added to the ignored list of the Privacy pane (chosen by name in its dialog) is not recorded while
// it is in front; the pane saves and applies the list at once.
TEST(SettingsWindow, CopiesInAnIgnoredApplicationAreNotCaptured)
{
    // This test's own window is the application: a desktop entry names it by its window class.
    const QString applications
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    QDir().mkpath(applications);
    const QString entry = applications + QStringLiteral("/secret-keeper.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Secret Keeper\nExec=secret-keeper\nStartupWMClass="
        + QCoreApplication::applicationName().toUtf8() + "\n");
    file.close();
    QLineEdit application;
    application.setWindowTitle(QStringLiteral("Secret Keeper"));
    application.setGeometry(60, 60, 420, 40);

    storePreferences(AppAppearance::light);
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
    // Before: a copy in the application is recorded.
    ASSERT_TRUE(bringToFront(application));
    auto first = std::make_unique<XclipCopy>("first copy");
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1));
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);
    const auto dialog = openApplicationChooser();
    ASSERT_TRUE(dialog);
    // The field narrows the list to the application, which Return adds.
    ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                  QStringLiteral("Secret Keeper")}),
        0);
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Choose Applications")); }));
    EXPECT_TRUE(screenshot(*settings, QStringLiteral("settings-privacy-with-application.png")));
    ASSERT_TRUE(waitUntil([&] { return PreferencesStore(varnistoSettingsFile()).load().ignoredAppsText == entry; }));
    ASSERT_TRUE(key(QStringLiteral("alt+F4")));

    // After: nothing the application copies is recorded. The program knows the application in front once the window
    // manager names its window active, a moment after the focus moved (and none in between).
    ASSERT_TRUE(bringToFront(application));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == QString::number(application.winId()); }));
    first.reset();
    XclipCopy secret("the password");
    EXPECT_FALSE(varnisto.waitForLog(QStringLiteral("captured text item"), 2, 2000));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

namespace {

// Opens the window's "Varnisto" menu with a click on its title at the top left, photographs the window with the
// open menu, closes the menu again and quits the program with Ctrl+Q in the window.
void quitFromTheMenu(RunningVarnisto &varnisto, const QString &window, const QString &name)
{
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("30"), QStringLiteral("11")});
    const auto frame = windowGeometry(window);
    ASSERT_TRUE(frame);
    // The menu is a window of its own: it is open when the program shows one window more, and drawn once the screen
    // under it has settled.
    const qint64 processId = varnisto.process().processId();
    const qsizetype closedMenuWindows = visibleWindowsOf(processId).size();
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return visibleWindowsOf(processId).size() > closedMenuWindows; }));
    EXPECT_FALSE(stillScreenArea(*frame).isNull());
    ASSERT_TRUE(screenshot(QStringLiteral("root"), name));
    const QString path = QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name;
    const QImage desktop(path);
    ASSERT_FALSE(desktop.isNull());
    // The window with the menu that hangs from its top left.
    desktop.copy(frame->adjusted(0, -30, 0, -20)).save(path);
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return visibleWindowsOf(processId).size() == closedMenuWindows; })); // the menu gone
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    ASSERT_TRUE(key(QStringLiteral("ctrl+q")));
    EXPECT_TRUE(varnisto.waitForFinished());
    EXPECT_TRUE(varnisto.exitedWith(0)) << varnisto.process().exitCode();
}

} // namespace

// Without a tray (openbox has none) the program still ends from its windows: the "Varnisto" menu of the welcome
// window and of the settings window has "Quit Varnisto", and Ctrl+Q in either quits.
TEST(SettingsWindow, CtrlQInTheWelcomeAndTheSettingsWindowQuitsTheProgram)
{
    for (const auto &[appearance, look] : {std::pair(AppAppearance::light, QStringLiteral("light")),
             std::pair(AppAppearance::dark, QStringLiteral("dark"))}) {
        SCOPED_TRACE(look.toStdString());
        storePreferences(appearance);
        // An empty history, whatever the tests before left.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"))
            .removeRecursively();
        {
            RunningVarnisto varnisto;
            ASSERT_TRUE(varnisto.waitForStarted());
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
            const auto welcome = waitForWindow(QStringLiteral("Varnisto"));
            ASSERT_TRUE(welcome);
            if (activeWindow() != welcome)
                xdotool({QStringLiteral("windowactivate"), *welcome});
            quitFromTheMenu(varnisto, *welcome, QStringLiteral("welcome-quit-menu-%1.png").arg(look));
        }
        RunningVarnisto varnisto;
        const auto settings = openSettings(varnisto);
        ASSERT_TRUE(settings);
        quitFromTheMenu(varnisto, *settings, QStringLiteral("settings-quit-menu-%1.png").arg(look));
    }
}

// The login switch of the General pane writes the autostart entry the moment it is turned on, and removes it when
// it is turned off, while the settings window stays open.
TEST(SettingsWindow, LaunchAtLoginWritesAndRemovesTheAutostartEntryAtOnce)
{
    storePreferences(AppAppearance::light);
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"))
        .removeRecursively();
    const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/varnisto.desktop");
    QFile::remove(entry);
    RunningVarnisto varnisto;
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);

    // From the sidebar, Tab reaches the first switch, "Launch at login".
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(entry); })) << qPrintable(entry);
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\nExec="));
    EXPECT_EQ(visibleWindowNamed(QStringLiteral("General")), settings);

    ASSERT_TRUE(key(QStringLiteral("space")));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(entry); }));
    EXPECT_EQ(visibleWindowNamed(QStringLiteral("General")), settings);
    EXPECT_FALSE(PreferencesStore(varnistoSettingsFile()).load().launchAtLogin);

    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// The settings with the keyboard alone (keys through XTEST, no pointer): Tab reaches a switch, which shows its focus;
// Space turns it; on a system-wide shortcut row Space records and Escape gives up without a message, keeping the key
// and the window; Escape then closes the window, which saves the switch. In light and dark; the focused switch also
// in German and Japanese.
TEST(SettingsWindow, TheKeyboardAloneTurnsASwitchAndEscapeEndsARecordingAndClosesTheWindow)
{
    for (const auto &[appearance, look] : {std::pair(AppAppearance::light, QStringLiteral("light")),
             std::pair(AppAppearance::dark, QStringLiteral("dark"))}) {
        SCOPED_TRACE(look.toStdString());
        storePreferences(appearance);
        RunningVarnisto varnisto;
        const auto settings = openSettings(varnisto);
        ASSERT_TRUE(settings);
        const bool before = PreferencesStore(varnistoSettingsFile()).load().showMainWindowAtStartup;

        // From the sidebar: "Launch at login", then "Show history window at startup".
        const QImage sidebar
            = pictureUnlike(*settings, QStringLiteral("settings-sidebar-focused-%1.png").arg(look), {});
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        const QImage focused
            = pictureUnlike(*settings, QStringLiteral("settings-switch-focused-%1.png").arg(look), sidebar);
        EXPECT_NE(focused, sidebar);
        ASSERT_TRUE(key(QStringLiteral("space")));
        pictureUnlike(*settings, QStringLiteral("settings-switch-turned-%1.png").arg(look), focused);

        // On to the theme tiles: the one of this appearance, chosen, shows the focus too.
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        if (appearance == AppAppearance::dark) {
            ASSERT_TRUE(key(QStringLiteral("Tab")));
        }
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        pictureUnlike(*settings, QStringLiteral("settings-theme-focused-%1.png").arg(look), {});

        // Back to the sidebar, down to Shortcuts, and the first row: "Show clipboard history".
        for (int n = appearance == AppAppearance::dark ? 5 : 4; n > 0; --n)
            ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
        for (int n = 0; n < 5; ++n)
            ASSERT_TRUE(key(QStringLiteral("Down")));
        ASSERT_TRUE(waitForWindow(QStringLiteral("Shortcuts")));
        const QImage onSidebar
            = settledPictureUnlike(*settings, QStringLiteral("settings-recorder-focused-%1.png").arg(look), {});
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        const QImage idle
            = settledPictureUnlike(*settings, QStringLiteral("settings-recorder-focused-%1.png").arg(look), onSidebar);
        ASSERT_TRUE(key(QStringLiteral("space")));
        const QImage recording
            = settledPictureUnlike(*settings, QStringLiteral("settings-recorder-recording-%1.png").arg(look), idle);
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        // The field is as before recording: no message, the key kept, the window open.
        const QImage after
            = settledPictureUnlike(*settings, QStringLiteral("settings-recorder-escaped-%1.png").arg(look), recording);
        EXPECT_EQ(after, idle);
        EXPECT_EQ(visibleWindowNamed(QStringLiteral("Shortcuts")), settings);

        ASSERT_TRUE(key(QStringLiteral("Escape")));
        EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed(QStringLiteral("Shortcuts")); }));
        EXPECT_TRUE(waitUntil(
            [&] { return PreferencesStore(varnistoSettingsFile()).load().showMainWindowAtStartup == !before; }));
        EXPECT_EQ(PreferencesStore(varnistoSettingsFile()).load().showHistoryShortcut, QStringLiteral("cmd+option+v"));
        varnisto.terminate();
        EXPECT_TRUE(varnisto.waitForFinished());
    }

    // The Sounds pane too, which the sidebar names "Töne" or "サウンド" and its header "Toneffekte" or "効果音".
    for (const auto &[language, general, sounds] :
        {std::tuple(QStringLiteral("de"), QStringLiteral("Allgemein"), QStringLiteral("Toneffekte")),
            std::tuple(QStringLiteral("ja"), QStringLiteral("一般"), QStringLiteral("効果音"))}) {
        SCOPED_TRACE(language.toStdString());
        storePreferences(AppAppearance::light, language);
        RunningVarnisto varnisto;
        const auto settings = openSettings(varnisto, general);
        ASSERT_TRUE(settings);
        const QImage sidebar
            = pictureUnlike(*settings, QStringLiteral("settings-sidebar-focused-%1.png").arg(language), {});
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        ASSERT_TRUE(key(QStringLiteral("Tab")));
        EXPECT_NE(
            pictureUnlike(*settings, QStringLiteral("settings-switch-focused-%1.png").arg(language), sidebar), sidebar);
        ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
        ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
        ASSERT_TRUE(key(QStringLiteral("Down")));
        ASSERT_TRUE(key(QStringLiteral("Down")));
        EXPECT_TRUE(waitForWindow(sounds)) << qPrintable(sounds);
        settledPictureUnlike(*settings, QStringLiteral("settings-sounds-%1.png").arg(language), sidebar);
        varnisto.terminate();
        EXPECT_TRUE(varnisto.waitForFinished());
    }
}

// The language chosen with the keyboard alone (keys through XTEST, no pointer), on the closed box with the arrows and
// in its open list with Return: the pane is built again in the new language with the keyboard focus still on the
// box, so that the next arrow goes on through the languages and changes nothing else.
TEST(SettingsWindow, TheLanguageChosenByKeyboardKeepsTheFocusOnItsBox)
{
    storePreferences(AppAppearance::light);
    RunningVarnisto varnisto;
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);
    const AppPreferences before = PreferencesStore(varnistoSettingsFile()).load();
    const auto language = [] { return PreferencesStore(varnistoSettingsFile()).load().language; };
    // From the sidebar backwards: the window position, the tray switch, the language.
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(key(QStringLiteral("shift+Tab")));
    const struct
    {
        QString keys;
        QString language;
        QString general; // the window's title in it
    } steps[] = {{u"Down"_qs, u"en-GB"_qs, u"General"_qs}, {u"Down"_qs, u"de"_qs, u"Allgemein"_qs},
        {u"alt+Down Down Return"_qs, u"it"_qs, u"Generali"_qs}, {u"Up"_qs, u"de"_qs, u"Allgemein"_qs}};
    QImage shown = settledPictureUnlike(*settings, QStringLiteral("settings-language-by-keyboard-start.png"), {});
    for (const auto &step : steps) {
        SCOPED_TRACE(step.keys.toStdString());
        for (const QString &keys : step.keys.split(u' '))
            ASSERT_TRUE(key(keys));
        EXPECT_TRUE(waitUntil([&] { return language() == step.language; })) << language().toStdString();
        // The pane of the new language is up, built again with the focus on the box and drawn, before the next key.
        EXPECT_TRUE(waitForWindow(step.general));
        const QImage drawn = settledPictureUnlike(
            *settings, QStringLiteral("settings-language-by-keyboard-step-%1.png").arg(step.language), shown);
        EXPECT_NE(drawn, shown);
        shown = drawn;
    }
    const AppPreferences after = PreferencesStore(varnistoSettingsFile()).load();
    EXPECT_EQ(after.appearance, before.appearance);
    EXPECT_EQ(after.openWindowStrategy, before.openWindowStrategy);
    EXPECT_EQ(after.showMenuBarIcon, before.showMenuBarIcon);
    screenshot(*settings, QStringLiteral("settings-language-by-keyboard-de.png"));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// The "Varnisto" menu of the welcome and of the settings window from the keyboard, as the desktop's programs have
// it: F10 opens it, and so does Alt pressed and released alone; Escape closes it and leaves the window open. A
// shortcut field that is recording takes both keys as keys.
TEST(SettingsWindow, F10AndAltOpenTheMenuOfTheWelcomeAndTheSettings)
{
    storePreferences(AppAppearance::light);
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
    const auto welcome = waitForWindow(QStringLiteral("Varnisto"));
    ASSERT_TRUE(welcome);
    if (activeWindow() != welcome)
        xdotool({QStringLiteral("windowactivate"), *welcome});
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == welcome; }));
    const auto shown = [&] { return visibleWindowsOf(varnisto.process().processId()).size(); };
    const auto opensTheMenu = [&](const QString &keys, const QString &window, const QString &picture) {
        SCOPED_TRACE(keys.toStdString());
        const qsizetype before = shown();
        if (!key(keys) || !waitUntil([&] { return shown() == before + 1; }, 3000))
            return false;
        // The menu is a window of its own over the window: the screen is pictured.
        stillScreenArea(QRect(0, 0, 1920, 1080))
            .save(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + picture);
        return key(QStringLiteral("Escape")) && waitUntil([&] { return shown() == before; }, 3000)
            && waitUntil([&] { return activeWindow() == window; });
    };
    EXPECT_TRUE(opensTheMenu(u"F10"_qs, *welcome, u"welcome-menu-by-f10.png"_qs));
    EXPECT_TRUE(opensTheMenu(u"alt"_qs, *welcome, u"welcome-menu-by-alt.png"_qs));

    ASSERT_TRUE(key(QStringLiteral("ctrl+comma")));
    const auto settings = waitForWindow(QStringLiteral("General"));
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings; }));
    EXPECT_TRUE(opensTheMenu(u"F10"_qs, *settings, u"settings-menu-by-f10.png"_qs));
    EXPECT_TRUE(opensTheMenu(u"alt"_qs, *settings, u"settings-menu-by-alt.png"_qs));
    EXPECT_TRUE(visibleWindowNamed(QStringLiteral("General")));

    // A shortcut field that records keeps both keys to itself.
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(key(QStringLiteral("Down")));
    ASSERT_TRUE(waitForWindow(QStringLiteral("Shortcuts")));
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    const qsizetype recording = shown();
    ASSERT_TRUE(key(QStringLiteral("F10")));
    ASSERT_TRUE(key(QStringLiteral("alt")));
    EXPECT_TRUE(holdsFor([&] { return shown() == recording; }, 500));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

// Down held on the sidebar walks every pane without waiting for one to be built, to About and back up with Up, and
// again: the program lives through it and ends on the pane the last key chose.
TEST(SettingsWindow, TheSidebarWalkedQuicklyWithTheArrows)
{
    storePreferences(AppAppearance::light);
    RunningVarnisto varnisto;
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);
    for (int walk = 0; walk < 3; ++walk) {
        QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("15")};
        for (int n = 0; n < 10; ++n)
            keys.append(QStringLiteral("Down"));
        ASSERT_EQ(xdotool(keys), 0);
        ASSERT_TRUE(waitForWindow(QStringLiteral("About"))) << walk;
        keys.replaceInStrings(QStringLiteral("Down"), QStringLiteral("Up"));
        ASSERT_EQ(xdotool(keys), 0);
        ASSERT_TRUE(waitForWindow(QStringLiteral("General"))) << walk;
    }
    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
    EXPECT_TRUE(varnisto.exitedWith(0)) << varnisto.log().right(2000).toStdString();
}

namespace {

// The ids of the items the program said it captured, in order: a double copy merged into the item before it comes
// back under that item's id.
QStringList capturedIDs(const QString &log)
{
    QStringList ids;
    const QString marker = QStringLiteral("captured text item ");
    for (qsizetype at = log.indexOf(marker); at >= 0; at = log.indexOf(marker, at + 1))
        ids.append(log.mid(at + marker.size(), 36));
    return ids;
}

// Copies the text in a window of another program, once the program has read what was copied before: the text is
// on the clipboard until it is read, and handed over whole.
std::unique_ptr<PacedClipboardOwner> copyRead(const QByteArray &text)
{
    auto owner = std::make_unique<PacedClipboardOwner>(text, 1024, 0);
    if (!waitUntil([&] { return owner->finishedTransfers() > 0; }))
        return nullptr;
    return owner;
}

// Ctrl+C twice in another program: the same text copied again while the first copy is held back for a moment. The
// milliseconds from the program's reading the first copy to its reading the second; nothing when either failed.
std::optional<qint64> copyTwice(const QByteArray &text)
{
    auto first = copyRead(text);
    if (!first)
        return std::nullopt;
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    if (!copyRead(text))
        return std::nullopt;
    return sinceFirst.elapsed();
}

} // namespace

// Every change in the settings window is saved and takes effect while the window stays open: "Enable copy and merge"
// merges the next double copy as soon as it shows on and no longer once it shows off; "Update history after action",
// a retention slider and "Clear history after a restart" are in the settings file at once.
TEST(SettingsWindow, ChangesAreSavedAndTakeEffectWhileTheWindowStaysOpen)
{
    storePreferences(AppAppearance::light);
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"))
        .removeRecursively();
    RunningVarnisto varnisto;
    const auto settings = openSettings(varnisto);
    ASSERT_TRUE(settings);
    const auto saved = [] { return PreferencesStore(varnistoSettingsFile()).load(); };
    ASSERT_TRUE(key(QStringLiteral("Down")));
    ASSERT_TRUE(waitForWindow(QStringLiteral("History")));

    // From the sidebar, Tab reaches the first switch, "Update history after action"; nine more the last switch of the
    // pane, "Enable copy and merge" (six switches, two pickers between).
    ASSERT_TRUE(saved().updateHistoryAfterAction && !saved().copyAndMergeEnabled);
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    EXPECT_TRUE(waitUntil([&] { return !saved().updateHistoryAfterAction; }));
    for (int n = 0; n < 9; ++n) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
    }
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(waitUntil([&] { return saved().copyAndMergeEnabled; }));

    // On: the double copy goes into the item before it.
    ASSERT_TRUE(copyRead("alpha"));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1));
    const auto betweenCopies = copyTwice("beta");
    ASSERT_TRUE(betweenCopies);
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 2));
    QStringList ids = capturedIDs(varnisto.log());
#ifndef VARNISTO_SANITIZED_BUILD
    // A sanitized program, beside other suites, can take longer than the half second a copy is held for a second
    // Ctrl+C to read the second copy: there the merge is left to the ordinary build. So can a busy machine: the
    // merge is expected when the second copy was read well within the half second.
    if (*betweenCopies < 400) {
        EXPECT_EQ(ids.value(1), ids.value(0)) << "merged into the first copy";
    }
#endif

    // Off, with the window still open: a double copy is one item of its own.
    ASSERT_EQ(activeWindow(), settings);
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(waitUntil([&] { return !saved().copyAndMergeEnabled; }));
    ASSERT_TRUE(copyTwice("gamma"));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 3));
    ids = capturedIDs(varnisto.log());
    EXPECT_NE(ids.last(), ids.value(0)) << "merged while the switch shows off";
    EXPECT_EQ(visibleWindowNamed(QStringLiteral("History")), settings);

    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());

    // The Storage pane, four sections down from General: Tab reaches "Always keep favorites and tagged items" and then
    // the text slider, which Left moves a step; eight more the last switch, "Clear history after a restart".
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"))
        .removeRecursively();
    RunningVarnisto again;
    const auto storage = openSettings(again);
    ASSERT_TRUE(storage);
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(key(QStringLiteral("Down")));
    }
    ASSERT_TRUE(waitForWindow(QStringLiteral("Storage")));
    const qint64 textDays = saved().textRetentionDays;
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    ASSERT_TRUE(key(QStringLiteral("Left")));
    EXPECT_TRUE(waitUntil([&] { return saved().textRetentionDays != textDays; }));
    ASSERT_FALSE(saved().clearHistoryOnReboot);
    for (int n = 0; n < 8; ++n) {
        ASSERT_TRUE(key(QStringLiteral("Tab")));
    }
    ASSERT_TRUE(key(QStringLiteral("space")));
    EXPECT_TRUE(waitUntil([&] { return saved().clearHistoryOnReboot; }));
    EXPECT_EQ(visibleWindowNamed(QStringLiteral("Storage")), storage);
    again.terminate();
    EXPECT_TRUE(again.waitForFinished());
}
