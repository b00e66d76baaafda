// The real program with a history that takes long to open (tens of thousands of items in the older form, brought into
// the current one at start) or that was damaged: the history window says that the history is being opened and shows its
// items once it is open; a quit that is to clear the history ends at once and leaves the clear to the next start; a
// notice takes no keys from the window the user works in and stays above the history window.

#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"

#include "DesktopQueries.h"
#include "HistoryWindowSession.h"
#include "KeyboardTestSupport.h"
#include "ProgramFiles.h"
#include "RunningVarnisto.h"
#include "ScreenPictures.h"
#include "StoredHistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <iostream>

namespace {

// 20,000 items take 11 to 15 seconds to open on a slow machine, and not one on a fast one: twice as many keep the
// opening under way there while the test presses its keys.
constexpr int olderFormItems = 40000;

void savePreferences(const std::function<void(AppPreferences &)> &change = {})
{
    storeStartingPreferences([&](AppPreferences &preferences) {
        preferences.showMainWindowAtStartup = false;
        if (change)
            change(preferences);
    });
}

// The bytes of a history of many items in the older form, which every start rewrites whole: made once.
const QByteArray &olderFormHistory()
{
    static const QByteArray bytes = [] {
        QByteArray history;
        storeHistory(storedTextItems(olderFormItems));
        markHistoryAsOlderForm();
        readHistoryFile(history);
        return history;
    }();
    return bytes;
}

// The program started while the history is still being opened, with none of its items yet.
void startWhileTheHistoryOpens(RunningVarnisto &varnisto)
{
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("opening the history takes longer")));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
}

// The program started with the newest part of a long history, reading the rest in parts.
void startReadingInParts(RunningVarnisto &varnisto)
{
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("loading the history in parts")));
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with ")));
}

// The hot key brings up the history window (its title is in the interface language) with the keyboard focus: the
// window's id, once it has it.
std::optional<QString> showHistoryByHotKey(RunningVarnisto &varnisto)
{
    if (xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) != 0)
        return std::nullopt;
    std::optional<QString> historyWindow;
    if (!waitUntil([&] {
            historyWindow = activeWindow();
            return historyWindow && visibleWindowsOf(varnisto.process().processId()).contains(*historyWindow);
        }))
        return std::nullopt;
    return historyWindow;
}

// The hot key while the history is still being opened brings up the history window, which says so: its id, in
// `window`.
void showTheHistoryBeingOpened(RunningVarnisto &varnisto, std::optional<QString> &window)
{
    window = showHistoryByHotKey(varnisto);
    ASSERT_TRUE(window);
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history list says that the history is being opened")));
    ASSERT_FALSE(varnisto.log().contains(QStringLiteral("the history is open with")))
        << "the opening should still be under way";
}

// Saves what the window shows, once it has drawn it, under the name in the screenshots folder.
void saveWindowPicture(const QString &window, const QString &name)
{
    const std::optional<QRect> frame = windowGeometry(window);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(waitUntilDrawn(*frame));
    QDir().mkpath(QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY));
    const QString path = QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/') + name;
    QFile::remove(path);
    EXPECT_EQ(runProgram(QStringLiteral("import"), {QStringLiteral("-window"), window, path}), 0);
    EXPECT_GT(QFileInfo(path).size(), 0) << qPrintable(path);
}

// The windows in the order the window manager stacks them, the lowest first.
QStringList stackingOrder()
{
    const std::optional<QString> output = commandOutput(
        QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList windows;
    if (!output)
        return windows;
    const QString list = output->section(QLatin1Char('#'), 1);
    for (const QString &id : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        windows.append(QString::number(id.trimmed().toULongLong(nullptr, 16)));
    return windows;
}

// The notice is above the history window wherever they overlap.
bool noticeIsUncovered(const QString &notice, const QString &window)
{
    const std::optional<QRect> noticeFrame = windowGeometry(notice);
    const std::optional<QRect> windowFrame = windowGeometry(window);
    const QStringList order = stackingOrder();
    return noticeFrame && windowFrame
        && (!noticeFrame->intersects(*windowFrame) || order.indexOf(notice) > order.indexOf(window));
}

struct Look
{
    const char *language;
    AppAppearance appearance;
};

const Look looks[] = {{"en", AppAppearance::light}, {"en", AppAppearance::dark}, {"de", AppAppearance::light},
    {"ja", AppAppearance::dark}};

QString lookName(const Look &look)
{
    return QString::fromLatin1(look.language)
        + (look.appearance == AppAppearance::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

void savePreferencesIn(const Look &look)
{
    savePreferences([&](AppPreferences &preferences) {
        preferences.language = QString::fromLatin1(look.language);
        preferences.appearance = look.appearance;
    });
}

} // namespace

// The hot key while tens of thousands of items are being brought into the current form shows the window saying so, not
// the empty page; the items come into the open window once the history is open.
TEST(HistoryOpening, TheHotKeyWhileTheHistoryIsOpenedSaysSoAndTheItemsFollow)
{
    const QByteArray &history = olderFormHistory();
    bool waitedForTheItems = false;
    for (const Look &look : looks) {
        SCOPED_TRACE(qPrintable(lookName(look)));
        restoreHistory(history);
        savePreferencesIn(look);
        RunningVarnisto varnisto;
        ASSERT_NO_FATAL_FAILURE(startWhileTheHistoryOpens(varnisto));
        QElapsedTimer sinceStart;
        sinceStart.start();
        std::optional<QString> window;
        ASSERT_NO_FATAL_FAILURE(showTheHistoryBeingOpened(varnisto, window));
        saveWindowPicture(*window, QStringLiteral("history-opening-%1.png").arg(lookName(look)));
        if (!std::exchange(waitedForTheItems, true)) {
            // The window stays open; the items come into it once the history is open.
            // As many as the history window holds (5,000 by default).
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history is open with 5000 items"), 1, 120000));
            std::cout << "the history was open " << sinceStart.elapsed() << " ms after the start went on" << std::endl;
            EXPECT_TRUE(varnisto.waitForLog(
                QStringLiteral("the history list shows the history that was opened: 5000 items"), 1, 20000));
            EXPECT_TRUE(visibleWindowsOf(varnisto.process().processId()).contains(*window));
        }
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
        EXPECT_TRUE(varnisto.exitedWith(0));
    }
}

// A damaged history of tens of thousands of items is salvaged beside the program (its table lost its root page, so
// every row is read from the leaves); the user opens the history window meanwhile. The notice that comes when the
// salvage is done leaves the history window the keys and is not covered by it.
TEST(HistoryOpening, ANoticeThatComesWhileTheHistoryWindowIsOpenLeavesItTheKeys)
{
    restoreHistory(olderFormHistory());
    ASSERT_NO_FATAL_FAILURE(overwriteItemTableRoot([](qint64 pageSize) { return QByteArray(pageSize, '\x5a'); }));
    savePreferences();
    QLineEdit receiver;
    ASSERT_TRUE(showReceiver(receiver));

    RunningVarnisto varnisto;
    ASSERT_NO_FATAL_FAILURE(startWhileTheHistoryOpens(varnisto));
    std::optional<QString> window;
    ASSERT_NO_FATAL_FAILURE(showTheHistoryBeingOpened(varnisto, window));

    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history is open with 5000 items"), 1, 120000));
    std::optional<QString> notice;
    ASSERT_TRUE(waitUntil([&] { return (notice = visibleWindowNamed(QStringLiteral("Varnisto"))).has_value(); }));
    EXPECT_TRUE(varnisto.waitForLog(QStringLiteral("the history list shows the history that was opened: 5000 items")));
    EXPECT_TRUE(waitUntil([&] { return noticeIsUncovered(*notice, *window); }));
    EXPECT_EQ(activeWindow(), window) << "the notice took the focus";
    saveWindowPicture(*window, QStringLiteral("history-salvaged-window-en-light.png"));

    // Return pastes the newest item from the history window; the notice stays.
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(waitUntil([&] { return receiver.text().startsWith(QStringLiteral("stored item 39999 ")); }, 10000))
        << qPrintable(receiver.text());
    EXPECT_EQ(visibleWindowNamed(QStringLiteral("Varnisto")), notice);
    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
}

// "Delete All" from the history window while the history is being opened: the window says that the clear waits for
// the history, and once the history is open it is cleared, every stored item with it.
TEST(HistoryOpening, DeleteAllWhileTheHistoryIsOpenedIsSaidAndClearsItOnceOpen)
{
    restoreHistory(olderFormHistory());
    savePreferences([](AppPreferences &preferences) { preferences.warnOnClearHistory = false; });
    RunningVarnisto varnisto;
    ASSERT_NO_FATAL_FAILURE(startWhileTheHistoryOpens(varnisto));
    const std::optional<QString> window = showHistoryByHotKey(varnisto);
    ASSERT_TRUE(window);
    // The command palette, and its Delete All.
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k")}), 0);
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("command palette shown")));
    ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("Delete All")}), 0);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history is cleared once it is open")));
    ASSERT_FALSE(varnisto.log().contains(QStringLiteral("the history is open with")))
        << "the opening should still be under way";
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    saveWindowPicture(*window, QStringLiteral("history-opening-clear-waits-en-light.png"));

    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history is open with"), 1, 120000));
    EXPECT_TRUE(varnisto.log().contains(QStringLiteral("the history is open with 0 items")))
        << qPrintable(varnisto.log());
    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
    EXPECT_EQ(storedCount(), 0);
}

// A quit with "clear history on quit" while the history is being opened ends within a second; the clear is not lost:
// the next start clears the history as soon as it has opened it.
TEST(HistoryOpening, AQuitThatClearsWhileTheHistoryIsOpenedEndsAtOnceAndTheNextStartClears)
{
    restoreHistory(olderFormHistory());
    savePreferences([](AppPreferences &preferences) { preferences.clearHistoryOnQuit = true; });
    {
        RunningVarnisto varnisto;
        ASSERT_NO_FATAL_FAILURE(startWhileTheHistoryOpens(varnisto));
        ASSERT_FALSE(varnisto.log().contains(QStringLiteral("the history is open with")));
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished(10000));
        const qint64 quitMs = sinceQuit.elapsed();
        std::cout << "a quit that clears, during the opening, ended after " << quitMs << " ms" << std::endl;
        EXPECT_LT(quitMs, 1000);
        EXPECT_TRUE(varnisto.exitedWith(0));
        EXPECT_TRUE(varnisto.log().contains(QStringLiteral("the history is cleared when the next start has opened it")))
            << qPrintable(varnisto.log());
    }
    // The next start, which is not to clear on quitting, clears what the last one was asked to.
    savePreferences();
    {
        RunningVarnisto next;
        ASSERT_TRUE(next.waitForStarted());
        ASSERT_TRUE(next.waitForLog(QStringLiteral("the history is open with"), 1, 120000));
        EXPECT_TRUE(next.log().contains(QStringLiteral("the history is open with 0 items"))) << qPrintable(next.log());
        next.terminate();
        ASSERT_TRUE(next.waitForFinished());
    }
    EXPECT_EQ(storedCount(), 0);
    EXPECT_EQ(historyValue("PRAGMA user_version;"), SQLiteHistoryStore::schemaVersion);
    // Told once: the start after keeps what is copied from then on.
    EXPECT_FALSE(QFileInfo::exists(supportDirectory() + QStringLiteral("/ClearHistoryWhenOpened")));
}

// A damaged history: the user is told in a window of its own, which does not take the keys, and in the history
// window, which the hot key brings up with the keys (Return pastes from it) and which never covers the notice.
TEST(HistoryOpening, TheNoticeOfADamagedHistoryTakesNoKeysAndStaysAboveTheHistoryWindow)
{
    for (const Look &look : looks) {
        SCOPED_TRACE(qPrintable(lookName(look)));
        ASSERT_NO_FATAL_FAILURE(storeHistory(storedTextItems(300)));
        {
            // Pages 3 to 6, the indexes: every row can still be read.
            QFile file(historyPath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.seek(2 * 4096);
            file.write(QByteArray(4 * 4096, '\xa5'));
        }
        savePreferencesIn(look);

        // The application the user works in.
        QLineEdit receiver;
        ASSERT_TRUE(showReceiver(receiver));

        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForStarted());
        // A salvage this small is over within the moment the start waits for it, or soon after.
        ASSERT_TRUE(waitUntil(
            [&] {
                return varnisto.log().contains(QStringLiteral("started with 300 items"))
                    || varnisto.log().contains(QStringLiteral("the history is open with 300 items"));
            },
            20000))
            << qPrintable(varnisto.log());
        std::optional<QString> notice;
        ASSERT_TRUE(waitUntil([&] { return (notice = visibleWindowNamed(QStringLiteral("Varnisto"))).has_value(); }));
        saveWindowPicture(*notice, QStringLiteral("history-damaged-notice-%1.png").arg(lookName(look)));
        // It came without the focus: the receiver keeps it.
        EXPECT_TRUE(waitUntil([&] { return receiver.isActiveWindow(); }));

        const std::optional<QString> window = showHistoryByHotKey(varnisto);
        ASSERT_TRUE(window);
        ASSERT_NE(window, notice) << "the notice took the keys";
        EXPECT_EQ(visibleWindowNamed(QStringLiteral("Varnisto")), notice);
        // The history window (which stays on top) does not cover it, once it has shown.
        EXPECT_TRUE(waitUntil([&] { return noticeIsUncovered(*notice, *window); }))
            << qPrintable(stackingOrder().join(QLatin1Char(' ')));
        EXPECT_EQ(activeWindow(), window);
        saveWindowPicture(*window, QStringLiteral("history-damaged-window-%1.png").arg(lookName(look)));

        // Return is the history window's: it pastes the newest item, and the notice stays.
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        EXPECT_TRUE(waitUntil([&] { return receiver.text().startsWith(QStringLiteral("stored item 299 ")); }, 10000))
            << qPrintable(receiver.text());
        EXPECT_EQ(visibleWindowNamed(QStringLiteral("Varnisto")), notice);

        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
        EXPECT_TRUE(varnisto.exitedWith(0));
    }
}

// A history of 20,000 items with favourites spread through it is read in parts, and the window pins the favourites
// above the rest: the rows at the top of the history window, photographed while the later parts come, stay where they
// are until the history is whole.
TEST(HistoryOpening, TheTopRowsStayWhileTheLaterPartsOfALongHistoryCome)
{
    constexpr int count = 20000;
    QList<ClipboardItem> items = storedTextItems(count);
    for (int k = 500; k < count; k += 997)
        items[k].isFavorite = true;
    ASSERT_NO_FATAL_FAILURE(storeHistory(items));
    QByteArray history;
    ASSERT_NO_FATAL_FAILURE(readHistoryFile(history));
    for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString look = appearance == AppAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(qPrintable(look));
        restoreHistory(history);
        savePreferences([&](AppPreferences &preferences) {
            preferences.maxHistoryItems = count;
            preferences.appearance = appearance;
        });

        RunningVarnisto varnisto;
        ASSERT_NO_FATAL_FAILURE(startReadingInParts(varnisto));
        const std::optional<QString> window = showHistoryByHotKey(varnisto);
        ASSERT_TRUE(window);
        const std::optional<QRect> frame = windowGeometry(*window);
        ASSERT_TRUE(frame);
        // The rows, without the scroll bar (which shortens as the list grows) and without the list's focus ring at its
        // left edge, which comes when the window is activated, a moment after it shows on a busy display.
        const QRect rows(
            frame->x() + 6, frame->y() + frame->height() / 6, frame->width() - 46, frame->height() * 2 / 3);
        // A picture every few moments until the history is open; one taken as it opened is left out.
        QList<QImage> whileReading;
        do {
            const QImage picture = screenPicture(rows);
            if (!varnisto.log().contains(QStringLiteral("the history is open with")))
                whileReading.append(picture);
        } while (!varnisto.waitForLog(QStringLiteral("the history is open with"), 1, 20));
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history is open with 20000 items")));
        std::cout << whileReading.size() << " pictures of the rows were taken while the parts came" << std::endl;
        const QImage whole = stillScreenArea(rows);
        ASSERT_FALSE(whole.isNull());
        const QString pictures = QStringLiteral(VARNISTO_SCREENSHOT_DIRECTORY) + QLatin1Char('/');
        QDir().mkpath(pictures);
        if (!whileReading.isEmpty())
            whileReading.first().save(
                pictures + QStringLiteral("history-rows-while-read-in-parts-en-%1.png").arg(look));
        whole.save(pictures + QStringLiteral("history-rows-read-whole-en-%1.png").arg(look));
        for (qsizetype k = 0; k < whileReading.size(); ++k) {
            // A picture taken while the window was still being drawn for the first time shows no rows yet.
            if (whileReading.at(k).pixel(0, 0) == whileReading.at(k).pixel(rows.width() / 2, rows.height() / 2))
                continue;
            EXPECT_TRUE(whileReading.at(k) == whole) << "picture " << k << " of " << whileReading.size();
        }
        saveWindowPicture(*window, QStringLiteral("history-read-in-parts-en-%1.png").arg(look));
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished());
    }
}

// End and Return pressed at once while the older parts of a long history are still being read: End waits for them, and
// Return after it pastes the oldest item, not the last one read so far.
TEST(HistoryOpening, EndWhileALongHistoryIsReadGoesToItsOldestItem)
{
    constexpr int count = 20000;
    ASSERT_NO_FATAL_FAILURE(storeHistory(storedTextItems(count)));
    savePreferences([&](AppPreferences &preferences) { preferences.maxHistoryItems = count; });
    QLineEdit receiver;
    ASSERT_TRUE(showReceiver(receiver));

    RunningVarnisto varnisto;
    ASSERT_NO_FATAL_FAILURE(startReadingInParts(varnisto));
    ASSERT_TRUE(showHistoryByHotKey(varnisto));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(waitUntil([&] { return receiver.text().startsWith(QStringLiteral("stored item 0 ")); }, 30000))
        << qPrintable(receiver.text().left(40));
    // Whether the keys had to wait depends on how far the reading had come.
    std::cout << (varnisto.log().contains(QStringLiteral("keys wait for the rest of the history"))
            ? "the keys waited for the rest of the history"
            : "the history was read whole before the keys came")
              << std::endl;
    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished());
}
