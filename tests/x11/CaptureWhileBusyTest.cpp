// The real program and the capture road while it is busy with a large copy: a quit ends it at once, and copies
// made meanwhile are kept.

#include "PreferencesStore.h"
#include "SQLiteHistoryStore.h"

#include "PacedClipboardOwner.h"
#include "RunningVarnisto.h"
#include "Xclip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

QString supportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Varnisto2");
}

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
        AppPreferences preferences;
        preferences.hasCompletedOnboarding = true;
        preferences.soundEffectsEnabled = false;
        const QString settingsFile = QSettings(
            QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Varnisto"), QStringLiteral("Varnisto"))
                                         .fileName();
        PreferencesStore(settingsFile).save(preferences);
    }
};

} // namespace

// Lets the event loop run (the owners here answer from it) until the time has passed.
void letTimePass(const QElapsedTimer &since, qint64 ms)
{
    waitUntil([&] { return since.elapsed() >= ms; }, int(ms + 1000));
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
        if (stored.startsWith(QStringLiteral("Line 0 ")))
            EXPECT_EQ(stored.size(), text.size());
    }
    varnisto.terminate();
    EXPECT_TRUE(varnisto.waitForFinished());
}

namespace {

// A history of many items whose table has lost its root page: every row still lies on its leaves, and the salvage
// that reads them takes a few seconds. Answers the damaged file's bytes.
QByteArray makeDamagedHistory(int items)
{
    const QString path = QDir(supportDirectory()).filePath(QStringLiteral("History.sqlite"));
    {
        QDir().mkpath(supportDirectory());
        SQLiteHistoryStore store(supportDirectory());
        QList<ClipboardItem> written;
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
        for (int i = 0; i < items; ++i) {
            ClipboardItem item;
            item.id = QUuid::createUuid();
            item.kind = ClipboardKind::text;
            item.text = QStringLiteral("stored item %1 ").arg(i).repeated(24);
            item.copiedAt = item.firstCopiedAt = start.addSecs(i);
            item.byteSize = item.text->toUtf8().size();
            item.copyCount = 1;
            written.append(item.refreshingSearchText({}));
        }
        EXPECT_TRUE(store.upsertItems(written).hasValue());
    }
    qint64 pageSize = 0;
    qint64 root = 0;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT (SELECT page_size FROM pragma_page_size()), rootpage FROM sqlite_schema WHERE name = 'clips';", -1,
        &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        pageSize = sqlite3_column_int64(statement, 0);
        root = sqlite3_column_int64(statement, 1);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_GT(root, 1);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray noise(pageSize, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &byte : noise)
        byte = char(random.bounded(256));
    file.seek((root - 1) * pageSize);
    file.write(noise);
    file.close();
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

qsizetype storedCount()
{
    SQLiteHistoryStore store(supportDirectory());
    return store.loadItemIDs().valueOr({}).size();
}

QStringList filesOfTheSalvage()
{
    QStringList files = QDir(supportDirectory()).entryList(QDir::Files);
    files.removeIf([](const QString &name) { return !name.contains(QLatin1String(".recover")); });
    return files;
}

} // namespace

// A damaged history is salvaged beside the running program: a copy made meanwhile is kept once the salvage is done,
// and a quit in the middle of it ends at once, leaving the damaged file for the next start, which salvages every row.
TEST_F(CaptureWhileBusyTest, ADamagedHistoryIsSalvagedWhileCopiesGoOnAndAQuitDuringItLeavesNothingBehind)
{
    constexpr int items = 40000;
    const QByteArray damaged = makeDamagedHistory(items);
    const QString path = QDir(supportDirectory()).filePath(QStringLiteral("History.sqlite"));
    {
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForStarted());
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("opening the history takes longer")));
        // Two copies, the first replaced after 0.6 s by the second, both while the salvage runs.
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        auto first = std::make_unique<XclipCopy>(QByteArray("copied while the history was salvaged"));
        letTimePass(sinceFirst, 600);
        XclipCopy second(QByteArray("and another copy made meanwhile"));
        first.reset();
        EXPECT_FALSE(varnisto.log().contains(QStringLiteral("the history is open with")))
            << "the salvage should still be running";
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("the history is open with"), 1, 120000));
        QStringList texts;
        ASSERT_TRUE(waitUntil(
            [&] {
                texts = storedTexts();
                return texts.contains(QStringLiteral("copied while the history was salvaged"))
                    && texts.contains(QStringLiteral("and another copy made meanwhile"));
            },
            20000))
            << texts.size() << " items stored";
        EXPECT_EQ(texts.indexOf(QStringLiteral("and another copy made meanwhile")), 0) << "in the order they were made";
        EXPECT_EQ(texts.indexOf(QStringLiteral("copied while the history was salvaged")), 1);
        EXPECT_EQ(storedCount(), items + 2);
        varnisto.terminate();
        EXPECT_TRUE(varnisto.waitForFinished());
    }

    // The damaged file again, and a quit while it is being salvaged.
    QDir(supportDirectory()).removeRecursively();
    QDir().mkpath(supportDirectory());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    {
        RunningVarnisto varnisto;
        ASSERT_TRUE(varnisto.waitForStarted());
        ASSERT_TRUE(varnisto.waitForLog(QStringLiteral("opening the history takes longer")));
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        varnisto.terminate();
        ASSERT_TRUE(varnisto.waitForFinished(3000)) << "still running " << sinceQuit.elapsed() << " ms after the quit";
        EXPECT_TRUE(varnisto.exitedWith(0));
        EXPECT_LT(sinceQuit.elapsed(), 1500);
    }
    EXPECT_TRUE(filesOfTheSalvage().isEmpty()) << qPrintable(filesOfTheSalvage().join(QLatin1Char(' ')));
    EXPECT_EQ(storedCount(), items) << "the next opening salvages every row";
}
