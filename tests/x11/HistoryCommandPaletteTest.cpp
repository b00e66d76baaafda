// The command palette of the real program's history window on this display: its shortcut opens the actions for
// the selected item, "Transform..." opens the picker of every transform, and the one chosen there changes the
// stored item; a click elsewhere in the window closes the palette without reaching what was clicked. Pictures of
// the actions and the transform picker, light and dark, go to the screenshot folder.

#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowPreferences.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "RunningVarnisto.h"
#include "Xclip.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

const QString title = QStringLiteral("Clipboard History");

QString latestStoredText()
{
    SQLiteHistoryStore store(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2"));
    const auto items = store.loadRecentItems(10);
    return items && !items->isEmpty() ? QString(items->first().text.value_or(QString())) : QString();
}

bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys}) == 0;
}

bool type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}) == 0;
}

// Ctrl+K, the palette's default shortcut, opens the actions; the program says how many it lists.
bool openActions(RunningVarnisto &varnisto)
{
    const int shown = int(varnisto.log().count(QStringLiteral("command palette shown with")));
    return key(QStringLiteral("ctrl+k"))
        && varnisto.waitForLog(QStringLiteral("command palette shown with"), shown + 1);
}

// The program, started over the preferences stored before, with one copy captured; its history window opened from
// the receiver over it, showing the palette's actions.
struct PaletteSession
{
    void start(const QByteArray &copied, const QString &started = QStringLiteral("started with"))
    {
        ASSERT_TRUE(varnisto.waitForLog(started));
        owner.emplace(copied);
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item")));
        window = openHistoryWindow(varnisto, receiver);
        ASSERT_TRUE(window);
        ASSERT_TRUE(openActions(varnisto));
    }
    // "Transform..." opens the picker with every transform in place of the actions; pictured under the name.
    void showTheTransforms(const QString &picture)
    {
        ASSERT_TRUE(type(QStringLiteral("Transform")));
        ASSERT_TRUE(key(QStringLiteral("Return")));
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("command palette shown with 74 commands")));
        saveScreenshot(*window, picture);
    }

    Receiver receiver;
    RunningVarnisto varnisto;
    std::optional<XclipCopy> owner;
    std::optional<QString> window;
};

} // namespace

TEST(HistoryCommandPalette, TransformsTheSelectedTextAndClosesOnAClickOutside)
{
    storeHistoryWindowPreferences(AppAppearance::light);
    PaletteSession session;
    ASSERT_NO_FATAL_FAILURE(
        session.start(QByteArrayLiteral("make this louder"), QStringLiteral("started with 0 items")));
    RunningVarnisto &varnisto = session.varnisto;
    const QString window = *session.window;
    EXPECT_TRUE(varnisto.log().contains(QStringLiteral("command palette shown with 13 commands")));
    saveScreenshot(window, QStringLiteral("history-palette-actions-light.png"));

    ASSERT_NO_FATAL_FAILURE(session.showTheTransforms(QStringLiteral("history-palette-transforms-light.png")));
    EXPECT_EQ(varnisto.log().count(QStringLiteral("command palette closed")), 1);
    ASSERT_TRUE(type(QStringLiteral("upper")));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([] { return latestStoredText() == u"MAKE THIS LOUDER"; }, 5000))
        << latestStoredText().toStdString();
    EXPECT_TRUE(varnisto.waitForLog(QStringLiteral("command palette closed"), 2));
    EXPECT_TRUE(visibleWindowNamed(title));

    // A click on the list below the palette closes it and reaches nothing else: the window stays, and Escape
    // then hides it, as it does with no palette open.
    ASSERT_TRUE(openActions(varnisto));
    const QRect frame = windowGeometry(window).value_or(QRect());
    ASSERT_FALSE(frame.isEmpty());
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(frame.center().x()),
                  QString::number(frame.bottom() - 40), QStringLiteral("click"), QStringLiteral("1")}),
        0);
    EXPECT_TRUE(varnisto.waitForLog(QStringLiteral("command palette closed"), 3));
    EXPECT_TRUE(visibleWindowNamed(title));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return !visibleWindowNamed(title); }));

    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
}

TEST(HistoryCommandPalette, LooksRightInTheDarkToo)
{
    storeHistoryWindowPreferences(AppAppearance::dark);
    PaletteSession session;
    ASSERT_NO_FATAL_FAILURE(session.start(QByteArrayLiteral("quiet words in the dark")));
    saveScreenshot(*session.window, QStringLiteral("history-palette-actions-dark.png"));
    ASSERT_NO_FATAL_FAILURE(session.showTheTransforms(QStringLiteral("history-palette-transforms-dark.png")));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(session.varnisto.waitForLog(QStringLiteral("command palette closed"), 2));
    session.varnisto.terminate();
    ASSERT_TRUE(session.varnisto.waitForFinished());
}

namespace {

// The share of a window's pixels that are black: a window the program has not painted yet shows black here.
std::optional<double> blackShare(const QString &window, const QString &path)
{
    QFile::remove(path);
    if (runProgram(QStringLiteral("import"), {QStringLiteral("-window"), window, path}) != 0)
        return std::nullopt;
    const QImage image(path);
    if (image.isNull())
        return std::nullopt;
    qint64 black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            black += (image.pixel(x, y) & 0xffffff) == 0 ? 1 : 0;
    }
    return double(black) / double(qint64(image.width()) * image.height());
}

// The share of pixels in which two pictures of one size differ.
double differingShare(const QImage &one, const QImage &other)
{
    if (one.size() != other.size() || one.isNull())
        return 0;
    qint64 differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QColor a = one.pixelColor(x, y);
            const QColor b = other.pixelColor(x, y);
            differing += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue())})
                    > 8
                ? 1
                : 0;
        }
    }
    return double(differing) / double(qint64(one.width()) * one.height());
}

} // namespace

// "Delete All" chosen in the palette asks first, in a question that is painted as soon as it shows; Cancel keeps
// every item. Pictures of the question, light and dark, go to the screenshot folder.
TEST(HistoryCommandPalette, TheDeleteAllQuestionIsPaintedAsSoonAsItShows)
{
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString suffix = appearance == AppAppearance::light ? u"light"_qs : u"dark"_qs;
        SCOPED_TRACE(suffix.toStdString());
        storeHistoryWindowPreferences(appearance, [](AppPreferences &p) { p.warnOnClearHistory = true; });
        PaletteSession session;
        ASSERT_NO_FATAL_FAILURE(session.start(QByteArray("asked about before it goes ") + suffix.toUtf8()));
        RunningVarnisto &varnisto = session.varnisto;
        ASSERT_TRUE(type(QStringLiteral("Delete All")));
        ASSERT_TRUE(key(QStringLiteral("Return")));
        std::optional<QString> question;
        ASSERT_TRUE(waitUntil([&] { return (question = visibleWindowNamed(QStringLiteral("Varnisto"))).has_value(); }));
        // Painted within a moment of showing, not seconds later.
        const QString path = freshScreenshotPath(u"history-palette-delete-all-question-"_qs + suffix + u".png"_qs);
        std::optional<double> black;
        EXPECT_TRUE(waitUntil([&] { return (black = blackShare(*question, path)) && *black < 0.2; }, 1500))
            << "black share " << black.value_or(-1);
        EXPECT_TRUE(visibleWindowNamed(title));
        const std::optional<QRect> area = windowGeometry(*question);
        ASSERT_TRUE(area);

        ASSERT_TRUE(key(QStringLiteral("Escape"))); // Cancel
        EXPECT_TRUE(waitUntil([&] { return !visibleWindowNamed(QStringLiteral("Varnisto")); }));
        // A window that was not painted shows what lies beneath it (or black): the question is not that.
        const QString beneath = QDir::temp().filePath(u"history-palette-beneath-the-question.png"_qs);
        ASSERT_EQ(
            runProgram(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                    QStringLiteral("%1x%2+%3+%4").arg(area->width()).arg(area->height()).arg(area->x()).arg(area->y()),
                    beneath}),
            0);
        const double differing = differingShare(QImage(path), QImage(beneath));
        std::cout << suffix.toStdString() << ": the question differs from what lies beneath it in " << differing * 100
                  << "% of its pixels" << std::endl;
        EXPECT_GT(differing, 0.05);
        EXPECT_FALSE(latestStoredText().isEmpty());
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
    }
}
