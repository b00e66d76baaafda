// The real program and the capture road while it is busy with a large copy: a quit ends it at once, and copies
// made meanwhile are kept.

#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"

#include "PacedClipboardOwner.h"
#include "ProgramFiles.h"
#include "ProgramTimes.h"
#include "RunningVarnisto.h"
#include "StoredHistory.h"
#include "Xclip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <iostream>
#include <optional>

namespace {

QStringList storedTexts()
{
    SQLiteHistoryStore store(supportDirectory());
    QStringList texts;
    if (const auto items = store.loadRecentItems(0)) {
        for (const ClipboardItem &item : *items)
            texts.append(item.text.value_or(QString()));
    }
    return texts;
}

QByteArray largeText(qsizetype size)
{
    QByteArray text;
    text.reserve(size);
    for (int line = 0; text.size() < size; ++line)
        text += "Line " + QByteArray::number(line) + " of a large copy that arrives in parts.\n";
    text.truncate(size);
    return text;
}

class CaptureWhileBusyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(supportDirectory()).removeRecursively();
        storeStartingPreferences();
    }
};

} // namespace

// Lets the event loop run (the owners here answer from it) until the time has passed.
void letTimePass(const QElapsedTimer &since, qint64 ms)
{
    waitUntil([&] { return since.elapsed() >= ms; }, int(ms + 1000));
}

// Ends the program as a desktop session does and waits for its end, noting meanwhile how its threads spend the time.
// Answers the milliseconds it took; nothing when it still runs after the time.
std::optional<qint64> quit(RunningVarnisto &varnisto, ProgramTimes &times, int timeoutMs)
{
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    varnisto.terminate();
    const bool ended = waitUntil(
        [&] {
            times.sample();
            return varnisto.process().state() == QProcess::NotRunning;
        },
        timeoutMs);
    const qint64 quitMs = sinceQuit.elapsed();
    if (!ended || !varnisto.waitForFinished())
        return std::nullopt;
    return quitMs;
}

TEST_F(CaptureWhileBusyTest, AQuitDuringALargeCopyEndsAtOnceAndKeepsNothingHalfRead)
{
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));

    // 20 MiB in parts of 64 KiB, one every 10 ms once the one before was taken: some four seconds.
    const QByteArray text = largeText(20 * 1024 * 1024);
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    PacedClipboardOwner owner(text, 64 * 1024, 10);
    ASSERT_TRUE(waitUntil([&] { return owner.bytesSent() > 0; }, 5000));
    letTimePass(sinceCopy, 1500);
    ASSERT_TRUE(owner.isTransferring());
    ASSERT_LT(owner.bytesSent(), text.size());

    QElapsedTimer sinceQuit;
    sinceQuit.start();
    varnisto.terminate();
    ASSERT_TRUE(varnisto.waitForFinished(3000)) << "still running " << sinceQuit.elapsed() << " ms after the quit";
    EXPECT_TRUE(varnisto.exitedWith(0));
    // The transfer was ended for the owner, which is free for the next program that pastes.
    EXPECT_TRUE(waitUntil([&] { return !owner.isTransferring(); }, 2000));
    EXPECT_EQ(owner.abandonedTransfers() + owner.finishedTransfers(), owner.startedTransfers());
    for (const QString &stored : storedTexts())
        EXPECT_FALSE(stored.startsWith(QStringLiteral("Line 0 ")) && stored.size() != text.size())
            << "a part of the large copy was stored: " << stored.size() << " characters";
}

// A quit at any moment of a large copy that arrives in parts ends the program within a second: while the parts
// arrive, while the item is made of them, and while it is stored. The large text is kept whole or not at all, and the
// history opens afterwards. (A first run times the whole capture, so that the quits fall into each of its steps.)
TEST_F(CaptureWhileBusyTest, AQuitAtAnyMomentOfALargeCopyEndsWithinASecond)
{
    for (const qsizetype size : {qsizetype(20) * 1024 * 1024, qsizetype(60) * 1024 * 1024}) {
        const QByteArray text = largeText(size);
        qint64 captureMs = -1;
        for (const int quitAfterTransferMs : {-2, -1, 0, 100, 200, 350, 500, 700, 1000}) {
            SCOPED_TRACE(quitAfterTransferMs);
            QDir(supportDirectory()).removeRecursively();
            RunningVarnisto varnisto;
            ASSERT_TRUE(varnisto.waitForStarted());
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));
            PacedClipboardOwner owner(text, 256 * 1024, 0);
            QElapsedTimer sinceTransfer;
            if (quitAfterTransferMs == -1) {
                // In the middle of the transfer.
                ASSERT_TRUE(waitUntil([&] { return owner.bytesSent() > size / 2; }, 20000));
            } else {
                ASSERT_TRUE(waitUntil([&] { return owner.finishedTransfers() > 0; }, 20000));
                sinceTransfer.start();
                if (quitAfterTransferMs == -2) {
                    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("captured text item"), 1, 30000));
                    captureMs = sinceTransfer.elapsed();
                    std::cout << size / 1024 / 1024 << " MiB: item made and stored " << captureMs
                              << " ms after the transfer" << std::endl;
                } else {
                    letTimePass(sinceTransfer, quitAfterTransferMs);
                }
            }
            const bool captured = varnisto.log().contains(QStringLiteral("captured text item"));
            ProgramTimes times(varnisto.process().processId());
            const std::optional<qint64> quitMs = quit(varnisto, times, 20000);
            ASSERT_TRUE(quitMs) << "still running 20000 ms after the quit";
            std::cout << size / 1024 / 1024 << " MiB, quit " << quitAfterTransferMs << " ms after the transfer"
                      << (captured ? " (captured)" : "") << ": ended after " << *quitMs << " ms, running "
                      << times.runningMs() << " ms, waiting for a processor " << times.waitingForAProcessorMs() << " ms"
                      << std::endl;
            EXPECT_TRUE(varnisto.exitedWith(0));
            // Within a second of its own: the time its threads waited for a processor that other programs held
            // does not count against it.
            EXPECT_LT(*quitMs - times.waitingForAProcessorMs(), 1000);
            const QStringList texts = storedTexts();
            for (const QString &stored : texts)
                EXPECT_FALSE(stored.startsWith(QStringLiteral("Line 0 ")) && stored.size() != text.size())
                    << "a part of the large copy was stored: " << stored.size() << " characters";
            EXPECT_EQ(storedCount(), texts.size()) << "the history opens";
        }
    }
}

TEST_F(CaptureWhileBusyTest, CopiesMadeWhileALargeCopyIsReadAndStoredAreKept)
{
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("started with 0 items")));

    // A 60 MiB text, handed over as fast as the reader takes it; 1.5 s later a plain copy, replaced 1.2 s after.
    const QByteArray text = largeText(60 * 1024 * 1024);
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    auto large = std::make_unique<PacedClipboardOwner>(text, 256 * 1024, 0);
    letTimePass(sinceCopy, 1500);
    auto first = std::make_unique<XclipCopy>(QByteArray("a plain copy made during the large one"));
    letTimePass(sinceCopy, 2700);
    XclipCopy second(QByteArray("the copy that replaced it"));

    const QStringList plain
        = {QStringLiteral("the copy that replaced it"), QStringLiteral("a plain copy made during the large one")};
    QStringList texts;
    const bool bothKept = waitUntil(
        [&] {
            if (!varnisto.log().contains(QStringLiteral("captured")))
                return false;
            texts = storedTexts();
            return texts.contains(plain.at(0)) && texts.contains(plain.at(1));
        },
        60000);
    ASSERT_TRUE(bothKept) << texts.size() << " items stored";
    // In the order they were made; the large copy, when it was read to its end before the next one came, before
    // them, whole.
    texts.removeIf([](const QString &stored) { return stored.startsWith(QStringLiteral("Line 0 ")); });
    EXPECT_EQ(texts, plain);
    for (const QString &stored : storedTexts()) {
        if (stored.startsWith(QStringLiteral("Line 0 "))) {
            EXPECT_EQ(stored.size(), text.size());
        }
    }
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

namespace {

// What makes a history take long to open: a salvage (its table has lost its root page, so every row is read from
// the leaves), or the migration of a history written in the older form (every row is rewritten).
enum class LongOpening { salvage, migration };

const char *nameOf(LongOpening how)
{
    return how == LongOpening::salvage ? "salvage" : "migration";
}

// A history of many items that takes a few seconds to open, the way said. Answers the file's bytes.
QByteArray makeHistoryThatTakesLongToOpen(LongOpening how, int items)
{
    storeHistory(storedTextItems(items));
    if (how == LongOpening::migration) {
        markHistoryAsOlderForm();
    } else {
        overwriteItemTableRoot([](qint64 pageSize) {
            QByteArray noise(pageSize, Qt::Uninitialized);
            QRandomGenerator random(7);
            for (char &byte : noise)
                byte = char(random.bounded(256));
            return noise;
        });
    }
    EXPECT_FALSE(QFileInfo::exists(historyPath() + QStringLiteral("-wal")));
    QByteArray bytes;
    readHistoryFile(bytes);
    return bytes;
}

// What an opening that did not finish could leave behind: the salvage's unfinished file and its journal, a hot
// journal of the history itself.
QStringList leftOvers()
{
    QStringList files = QDir(supportDirectory()).entryList(QDir::Files);
    files.removeIf([](const QString &name) {
        return !name.contains(QLatin1String(".recover")) && !name.endsWith(QLatin1String("-journal"));
    });
    return files;
}

// Starts the program and waits until it has the history open, however long the opening takes.
bool waitUntilTheHistoryIsOpen(RunningVarnisto &varnisto)
{
    return varnisto.waitForStarted() && varnisto.waitForLog(QStringLiteral("started with"))
        && waitUntil(
            [&] {
                return !varnisto.log().contains(QStringLiteral("opening the history takes longer"))
                    || varnisto.log().contains(QStringLiteral("the history is open with"));
            },
            120000);
}

class LongOpeningTest : public CaptureWhileBusyTest, public ::testing::WithParamInterface<LongOpening>
{
};

} // namespace

// A history that takes long to open is salvaged, or brought into the current form, beside the running program: copies
// made meanwhile are kept once it is open, in the order they were made.
TEST_P(LongOpeningTest, CopiesMadeWhileTheHistoryIsOpenedAreKept)
{
    // The copies are 0.6 s apart, so that they are not merged into one: the opening must last longer than that on a
    // fast machine too, and a salvage goes quicker than a migration of as many rows.
    const int items = GetParam() == LongOpening::salvage ? 100000 : 40000;
    makeHistoryThatTakesLongToOpen(GetParam(), items);
    RunningVarnisto varnisto;
    ASSERT_TRUE(varnisto.waitForStarted());
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("opening the history takes longer")));
    // Two copies, the first replaced after 0.6 s by the second, both while the history is being opened.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    auto first = std::make_unique<XclipCopy>(QByteArray("copied while the history was opened"));
    letTimePass(sinceFirst, 600);
    XclipCopy second(QByteArray("and another copy made meanwhile"));
    first.reset();
    EXPECT_FALSE(varnisto.log().contains(QStringLiteral("the history is open with")))
        << "the opening should still be under way";
    ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history is open with"), 1, 120000));
    QStringList texts;
    ASSERT_TRUE(waitUntil(
        [&] {
            texts = storedTexts();
            return texts.contains(QStringLiteral("copied while the history was opened"))
                && texts.contains(QStringLiteral("and another copy made meanwhile"));
        },
        20000))
        << texts.size() << " items stored";
    EXPECT_EQ(texts.indexOf(QStringLiteral("and another copy made meanwhile")), 0) << "in the order they were made";
    EXPECT_EQ(texts.indexOf(QStringLiteral("copied while the history was opened")), 1);
    EXPECT_EQ(storedCount(), items + 2);
    EXPECT_EQ(historyValue("PRAGMA user_version;"), SQLiteHistoryStore::schemaVersion);
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
    EXPECT_TRUE(leftOvers().isEmpty()) << qPrintable(leftOvers().join(QLatin1Char(' ')));
}

// A quit at any moment of a long opening ends the program within a second. It leaves nothing unfinished beside the
// history: the salvage either done or its damaged file as it was, the migration either done or the older form as
// it was, with the copy made meanwhile kept in it. The next start opens the history with every item.
TEST_P(LongOpeningTest, AQuitAtAnyMomentOfTheOpeningEndsAtOnceAndLeavesAHistoryTheNextStartOpens)
{
    constexpr int items = 40000;
    const LongOpening how = GetParam();
    const QByteArray original = makeHistoryThatTakesLongToOpen(how, items);
    int stoppedMidway = 0;
    // The quits come at several moments after the copy, which is read within moments.
    for (const int quitAfterMs : {150, 400, 1000, 2500}) {
        SCOPED_TRACE(quitAfterMs);
        restoreHistory(original);
        {
            RunningVarnisto varnisto;
            ASSERT_TRUE(varnisto.waitForStarted());
            ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("opening the history takes longer")));
            QElapsedTimer sinceOpening;
            sinceOpening.start();
            XclipCopy copy(QByteArray("copied before the quit"));
            letTimePass(sinceOpening, quitAfterMs);
            const bool finishedOpening = varnisto.log().contains(QStringLiteral("the history is open with"));
            stoppedMidway += finishedOpening ? 0 : 1;
            ProgramTimes times(varnisto.process().processId());
            const std::optional<qint64> quitMs = quit(varnisto, times, 5000);
            ASSERT_TRUE(quitMs) << "still running 5000 ms after the quit";
            std::cout << nameOf(how) << ", quit " << quitAfterMs << " ms into the opening"
                      << (finishedOpening ? " (after it finished)" : "") << ": ended after " << *quitMs
                      << " ms, running " << times.runningMs() << " ms, waiting for a processor "
                      << times.waitingForAProcessorMs() << " ms" << std::endl;
            EXPECT_TRUE(varnisto.exitedWith(0));
            // Within a second of its own: the time its threads waited for a processor that other programs held
            // does not count against it.
            EXPECT_LT(*quitMs - times.waitingForAProcessorMs(), 1000);
        }
        EXPECT_TRUE(leftOvers().isEmpty()) << qPrintable(leftOvers().join(QLatin1Char(' ')));
        const bool salvaged
            = !QDir(supportDirectory()).entryList({QStringLiteral("History.sqlite.damaged-*")}, QDir::Files).isEmpty();
        if (how == LongOpening::salvage && !salvaged) {
            QFile file(historyPath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll() == original) << "the damaged file stays as it was, for the next start";
        }
        const qint64 version = historyValue("PRAGMA user_version;");
        EXPECT_TRUE(version == 1 || version == SQLiteHistoryStore::schemaVersion) << version;

        {
            RunningVarnisto next;
            ASSERT_TRUE(waitUntilTheHistoryIsOpen(next));
            next.terminate();
            ASSERT_TRUE(next.waitForFinished());
        }
        EXPECT_TRUE(leftOvers().isEmpty()) << qPrintable(leftOvers().join(QLatin1Char(' ')));
        EXPECT_EQ(historyValue("PRAGMA user_version;"), SQLiteHistoryStore::schemaVersion);
        // The copy waited for the opening; a migration that was stopped leaves the older form, which takes it. (A
        // salvage that was stopped leaves nothing to take it: the damaged file is not written to.)
        const bool kept = storedTexts().contains(QStringLiteral("copied before the quit"));
        if ((how == LongOpening::migration && quitAfterMs >= 400) || salvaged) {
            EXPECT_TRUE(kept);
        }
        EXPECT_EQ(storedCount(), items + (kept ? 1 : 0));
    }
    EXPECT_GE(stoppedMidway, 2);
}

INSTANTIATE_TEST_SUITE_P(CaptureWhileBusyTest, LongOpeningTest,
    ::testing::Values(LongOpening::salvage, LongOpening::migration),
    [](const ::testing::TestParamInfo<LongOpening> &info) { return std::string(nameOf(info.param)); });
