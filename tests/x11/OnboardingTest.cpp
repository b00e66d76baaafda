// A first start of the real program as a new user meets it: the onboarding window, walked through with its
// buttons, and with the keyboard alone, into the history window; the next start goes straight to the tray. The steps
// are photographed in the light and the dark look, in English, German and Japanese, with the default font of the
// run (scripts/with-font gives each of the usual ones), into the screenshot folder, to be looked at.

#include "PreferencesStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowPreferences.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString onboardingTitle = QStringLiteral("Varnisto");
const QString historyTitle = QStringLiteral("Clipboard History");
const QStringList stepNames
    = {QStringLiteral("intro"), QStringLiteral("history-shortcut"), QStringLiteral("select-and-paste"),
        QStringLiteral("pasting"), QStringLiteral("organize"), QStringLiteral("finish")};

// The window's content as the display shows it now.
QImage capture(const QString &window)
{
    // A file of this run's own: the suites of the other fonts photograph their windows at the same time.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("varnisto-onboarding-capture-XXXXXX.png")));
    if (!file.open())
        return {};
    file.close();
    if (runProgram(QStringLiteral("import"), {QStringLiteral("-window"), window, file.fileName()}) != 0)
        return {};
    return QImage(file.fileName());
}

// The window's content once it differs from `previous` and has stopped changing (the progress capsules move for a
// moment after each step).
QImage settledCapture(const QString &window, const QImage &previous = {})
{
    QImage last;
    QImage settled;
    waitUntil(
        [&] {
            const QImage now = capture(window);
            if (!now.isNull() && now == last && now != previous) {
                settled = now;
                return true;
            }
            last = now;
            QThread::msleep(150);
            return false;
        },
        10000);
    return settled;
}

// A click at a point of the window, in its own coordinates.
void clickAt(const QString &window, int x, int y)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y)});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // The pointer leaves the button, so that no hover look is in the next picture.
    xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("350"), QStringLiteral("12")});
}

// The footer's buttons: Back at the left, the primary button at the right, both centred 32 points above the bottom.
void clickPrimary(const QString &window)
{
    clickAt(window, 700 - 15 - 40, 490 - 32);
}
void clickBack(const QString &window)
{
    clickAt(window, 15 + 40, 490 - 32);
}

QSize windowSize(const QString &window)
{
    const auto shell = commandOutput(
        QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QSize size;
    for (const QString &line : shell.value_or(QString()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith(QStringLiteral("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// Walks from the first step to the last with Continue, one settled picture per step, saved under the look's name.
QList<QImage> photographSteps(const QString &window, const QString &look)
{
    QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    QList<QImage> pictures;
    for (qsizetype index = 0; index < stepNames.size(); ++index) {
        const QImage picture = settledCapture(window, pictures.isEmpty() ? QImage() : pictures.last());
        if (picture.isNull())
            return pictures;
        picture.save(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY "/onboarding-%1-%2-%3.png")
                         .arg(look)
                         .arg(index + 1)
                         .arg(stepNames.at(index)));
        pictures.append(picture);
        if (index + 1 < stepNames.size())
            clickPrimary(window);
    }
    return pictures;
}

// A key as the user presses it, through the XTEST extension, to the window that has the focus; no pointer event.
void press(const QString &key)
{
    xdotool({QStringLiteral("key"), key});
}

// The look's name in the screenshots' names.
QString lookName(AppAppearance appearance)
{
    return appearance == AppAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The area of the primary button in the footer, and a little around it, where its focus frame shows.
QImage primaryButtonArea(const QImage &window)
{
    return window.copy(QRect(700 - 15 - 160, 490 - 64, 160 + 15, 64));
}

void saveScreenshot(const QImage &picture, const QString &name)
{
    QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    picture.save(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY "/") + name);
}

// The default font of this run, for the screenshots' names: "noto-sans".
QString fontName()
{
    return QFontInfo(QApplication::font()).family().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// A first start in the appearance, and in the language when one is given.
void storeFirstStartPreferences(AppAppearance appearance, const std::optional<QString> &language = std::nullopt)
{
    AppPreferences preferences;
    preferences.appearance = appearance;
    if (language)
        preferences.language = *language;
    PreferencesStore(varnistoSettingsFile()).save(preferences);
}

// The program started, and its welcome come with the keys: the welcome's id, in `window`.
void startWithTheWelcome(RunningVarnisto &varnisto, std::optional<QString> &window)
{
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return (window = visibleWindowNamed(onboardingTitle)).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
}

// The welcome walked to its end: the history came, the welcome went, and onboarding is done.
void expectTheHistoryInsteadOfTheWelcome()
{
    EXPECT_TRUE(waitUntil([&] { return visibleWindowNamed(historyTitle).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return !visibleWindowNamed(onboardingTitle).has_value(); }));
    EXPECT_TRUE(PreferencesStore(varnistoSettingsFile()).load().hasCompletedOnboarding);
}

} // namespace

TEST(Onboarding, AFirstStartWalksIntoTheHistoryAndTheNextStartGoesToTheTray)
{
    ASSERT_FALSE(QFile::exists(varnistoSettingsFile())); // an empty configuration
    {
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForStarted());
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
        std::optional<QString> window;
        ASSERT_TRUE(waitUntil([&] { return (window = visibleWindowNamed(onboardingTitle)).has_value(); }));
        EXPECT_EQ(windowSize(*window), QSize(700, 490));
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == window; }));

        const QList<QImage> steps = photographSteps(*window, QStringLiteral("light"));
        ASSERT_EQ(steps.size(), stepNames.size());
        for (qsizetype index = 1; index < steps.size(); ++index)
            EXPECT_NE(steps.at(index), steps.at(index - 1)) << index;
        // A light look: the corner of the window is bright.
        EXPECT_GT(qGray(steps.first().pixel(4, 4)), 160);

        // Back returns to the step before, drawn as it was.
        clickBack(*window);
        EXPECT_EQ(settledCapture(*window, steps.last()), steps.at(4));
        clickPrimary(*window);
        EXPECT_EQ(settledCapture(*window, steps.at(4)), steps.last());

        // Open History: the onboarding goes, the history comes.
        clickPrimary(*window);
        expectTheHistoryInsteadOfTheWelcome();

        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
        EXPECT_TRUE(varnisto.exitedWith(0));
    }

    // The second start shows no window at all: the program waits in the tray.
    RunningVarnisto again;
    ASSERT_TRUE(again.waitForStarted());
    ASSERT_TRUE(again.waitForLog(QStringLiteral("started with 0 items")));
    EXPECT_FALSE(
        waitUntil([&] { return visibleWindowNamed(onboardingTitle) || visibleWindowNamed(historyTitle); }, 1500));
    again.terminate();
    ASSERT_TRUE(again.waitForFinished());
    EXPECT_TRUE(again.exitedWith(0));
}

// In the dark look, and closed by hand: onboarding is still to do at the next start.
TEST(Onboarding, ClosedByHandItComesBackAtTheNextStart)
{
    storeFirstStartPreferences(AppAppearance::dark);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForStarted());
        std::optional<QString> window;
        ASSERT_TRUE(waitUntil([&] { return (window = visibleWindowNamed(onboardingTitle)).has_value(); }));
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == window; }));
        if (start == 0) {
            const QList<QImage> steps = photographSteps(*window, QStringLiteral("dark"));
            ASSERT_EQ(steps.size(), stepNames.size());
            EXPECT_LT(qGray(steps.first().pixel(4, 4)), 100);
        }

        // The window manager's close (Alt+F4 in openbox) closes it; the program stays, in the tray. The key goes to
        // the window that has the focus, which a busy display may not have given it yet.
        if (activeWindow() != window)
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *window});
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
        xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        EXPECT_TRUE(waitUntil([&] { return !visibleWindowNamed(onboardingTitle).has_value(); }));
        EXPECT_FALSE(visibleWindowNamed(historyTitle));
        EXPECT_EQ(varnisto.process().state(), QProcess::Running);
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
        EXPECT_FALSE(PreferencesStore(varnistoSettingsFile()).load().hasCompletedOnboarding);
    }
}

// Without a mouse, in the light and the dark look: Tab shows the focus moving between the language picker and
// Continue, which draws its focus frame; Return goes on, Right and Left walk, and Return on the last step opens the
// history. Keys go through XTEST, and the pointer is never moved.
TEST(Onboarding, TheKeyboardAloneWalksItIntoTheHistory)
{
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString look = lookName(appearance);
        SCOPED_TRACE(look.toStdString());
        storeFirstStartPreferences(appearance);

        RunningVarnisto varnisto;
        std::optional<QString> window;
        ASSERT_NO_FATAL_FAILURE(startWithTheWelcome(varnisto, window));
        const QImage intro = settledCapture(*window);
        ASSERT_FALSE(intro.isNull());

        // Tab to the picker and back to Continue: the button shows the focus only when it has it.
        press(QStringLiteral("Tab"));
        const QImage onPicker = settledCapture(*window, intro);
        ASSERT_FALSE(onPicker.isNull());
        // Down and Up choose the language there, and each change keeps the keys in the picker: the welcome comes
        // back to English the way it went, drawn as it was.
        const auto storedLanguage = [] { return PreferencesStore(varnistoSettingsFile()).load().language; };
        QImage shown = onPicker;
        for (const auto &[keys, language] : {std::pair {u"Down"_qs, u"en-GB"_qs}, std::pair {u"Down"_qs, u"de"_qs},
                 std::pair {u"Up"_qs, u"en-GB"_qs}, std::pair {u"Up"_qs, u"en"_qs}}) {
            press(keys);
            EXPECT_TRUE(waitUntil([&] { return storedLanguage() == language; })) << language.toStdString();
            shown = settledCapture(*window, shown);
        }
        EXPECT_EQ(shown, onPicker);
        press(QStringLiteral("Tab"));
        const QImage onContinue = settledCapture(*window, onPicker);
        ASSERT_FALSE(onContinue.isNull());
        EXPECT_NE(primaryButtonArea(onPicker), primaryButtonArea(onContinue));
        saveScreenshot(onPicker, QStringLiteral("onboarding-keyboard-%1-picker-focus.png").arg(look));
        saveScreenshot(onContinue, QStringLiteral("onboarding-keyboard-%1-continue-focus.png").arg(look));
        saveScreenshot(primaryButtonArea(onContinue), QStringLiteral("onboarding-keyboard-%1-continue.png").arg(look));

        // Return goes on; Right and Left walk.
        press(QStringLiteral("Return"));
        const QImage second = settledCapture(*window, onContinue);
        ASSERT_FALSE(second.isNull());
        press(QStringLiteral("Right"));
        const QImage third = settledCapture(*window, second);
        ASSERT_FALSE(third.isNull());
        press(QStringLiteral("Left"));
        EXPECT_EQ(settledCapture(*window, third), second);

        // Return through the other steps to the last, and there into the history.
        QImage previous = second;
        for (int step = 2; step < stepNames.size(); ++step) {
            SCOPED_TRACE(step);
            press(QStringLiteral("Return"));
            previous = settledCapture(*window, previous);
            ASSERT_FALSE(previous.isNull());
        }
        EXPECT_FALSE(PreferencesStore(varnistoSettingsFile()).load().hasCompletedOnboarding);
        press(QStringLiteral("Return"));
        expectTheHistoryInsteadOfTheWelcome();

        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
        EXPECT_TRUE(varnisto.exitedWith(0));
    }
}

// Every step in English, German and Japanese, light and dark, walked with Return, photographed as
// "onboarding-font-<font>-<language>-<look>-<n>-<step>.png" to be looked at for clipped or crowded texts.
TEST(Onboarding, TheWelcomeIsPhotographedInEachLanguageAndLook)
{
    if (const QString font = qEnvironmentVariable("VARNISTO_TEST_FONT"); !font.isEmpty()) {
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), font);
    }
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ja")}) {
        for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
            const QString name = fontName() + u'-' + language + u'-' + lookName(appearance);
            SCOPED_TRACE(name.toStdString());
            storeFirstStartPreferences(appearance, language);

            RunningVarnisto varnisto;
            std::optional<QString> window;
            ASSERT_NO_FATAL_FAILURE(startWithTheWelcome(varnisto, window));
            QImage previous;
            for (qsizetype index = 0; index < stepNames.size(); ++index) {
                const QImage picture = settledCapture(*window, previous);
                ASSERT_FALSE(picture.isNull()) << index;
                saveScreenshot(picture,
                    QStringLiteral("onboarding-font-%1-%2-%3.png").arg(name).arg(index + 1).arg(stepNames.at(index)));
                previous = picture;
                if (index + 1 < stepNames.size())
                    press(QStringLiteral("Return"));
            }
            varnisto.terminate();
            ASSERT_TRUE(varnisto.waitForFinished());
        }
    }
}
