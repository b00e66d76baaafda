#include "HistoryStoreTestSupport.h"
#include "SQLiteHistoryStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

// Damage where a start does not read: a history of 20,000 items, of which a start reads the newest 5,000 through the
// copy-time index and looks up the rest by content, with a leaf in the middle of one of its indexes overwritten, or a
// leaf of its table overwritten with another (its rows are read as rows, though they are out of place). The store
// runs on such a file without meeting the damage; the check of the whole file, run beside it, finds it.

namespace {

constexpr int itemCount = 20'000;

struct History
{
    QTemporaryDir folder;
    QString path;
    qint64 pageSize = 0;
};

const History &sharedHistory()
{
    static History *history = [] {
        auto *h = new History;
        h->path = h->folder.filePath(QStringLiteral("History.sqlite"));
        SQLiteHistoryStore store(h->folder.path());
        QList<ClipboardItem> items;
        for (int i = 0; i < itemCount; ++i)
            items.append(makeTextItem(
                QStringLiteral("item %1 with a few words ").arg(i).repeated(1 + i % 9), testNow().addSecs(i)));
        EXPECT_TRUE(store.upsertItems(items).hasValue());
        h->pageSize = RawDatabase(h->path).value(QStringLiteral("PRAGMA page_size")).toLongLong();
        return h;
    }();
    return *history;
}

// How a copy of the shared history is damaged: the middle leaf of the tree named overwritten with bytes that are no
// page, or with a copy of a leaf further on (a page that reads as a page, with rows that belong elsewhere).
struct Damage
{
    QString tree; // none: intact
    bool withAnotherLeaf = false;
};

// A copy of the shared history, damaged as asked; the number of items whose rows the damage took.
qsizetype placeDamagedCopy(const QTemporaryDir &folder, const Damage &damage)
{
    const QString path = folder.filePath(QStringLiteral("History.sqlite"));
    EXPECT_TRUE(QFile::copy(sharedHistory().path, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (damage.tree.isEmpty())
        return 0;
    QList<QVariantList> leaves;
    {
        RawDatabase raw(path);
        leaves = raw.rows(
            QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path"),
            {damage.tree});
        EXPECT_GT(leaves.size(), 20);
    }
    const qint64 pageSize = sharedHistory().pageSize;
    const qint64 leaf = leaves.value(leaves.size() / 2).value(0).toLongLong();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes(pageSize, '\xa5');
    if (damage.withAnotherLeaf) {
        file.seek((leaves.value(leaves.size() / 2 + 7).value(0).toLongLong() - 1) * pageSize);
        bytes = file.read(pageSize);
    }
    file.seek((leaf - 1) * pageSize);
    file.write(bytes);
    return damage.tree == QLatin1String("clips") ? leaves.value(leaves.size() / 2).value(1).toLongLong() : 0;
}

QString damagedCopy(const QTemporaryDir &folder, const QString &index)
{
    placeDamagedCopy(folder, {index});
    return folder.filePath(QStringLiteral("History.sqlite"));
}

// What SQLite's integrity check says of the file: "ok" when its pages hold together.
QString integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    QString answer = QStringLiteral("unreadable");
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        answer = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
}

QStringList filesIn(const QTemporaryDir &folder, const QString &pattern)
{
    return QDir(folder.path()).entryList({pattern}, QDir::Files);
}

HistoryStore::WholeCheck checkOnAnotherThread(SQLiteHistoryStore &store)
{
    HistoryStore::WholeCheck outcome = HistoryStore::WholeCheck::checked;
    std::thread check([&] { outcome = store.checkWholeHistory(); });
    check.join();
    return outcome;
}

} // namespace

// The store starts on the damaged file, shows the newest items and stores copies without a word; the check finds the
// damage, salvages every item (the copy too) into a file that holds together, and tells it once. An intact history
// is read whole and left alone.
TEST(WholeHistoryCheckTest, DamageWhereTheStartDoesNotReadIsFoundSalvagedAndTold)
{
    const Damage cases[] = {{QStringLiteral("clips"), true}, {QStringLiteral("idx_clips_copiedAt")},
        {QStringLiteral("idx_clips_kind")}, {}};
    for (const Damage &damage : cases) {
        SCOPED_TRACE(qPrintable(damage.tree.isEmpty() ? QStringLiteral("intact") : damage.tree));
        const bool intact = damage.tree.isEmpty();
        QTemporaryDir folder;
        const qsizetype lost = placeDamagedCopy(folder, damage);
        const QString path = folder.filePath(QStringLiteral("History.sqlite"));
        SQLiteHistoryStore store(folder.path(), {}, {}, SQLiteHistoryStore::Opening::onRequest);
        store.prepare();
        const auto loaded = store.loadRecentItems(HistoryStore::defaultRecentItemLimit);
        ASSERT_TRUE(loaded.hasValue()) << qPrintable(loaded.error().description());
        EXPECT_EQ(loaded->size(), HistoryStore::defaultRecentItemLimit);
        const ClipboardItem copy = makeTextItem(QStringLiteral("copied after the start"), testNow().addDays(1));
        ASSERT_TRUE(store.insertOrMerge(copy, false).hasValue());
        EXPECT_FALSE(store.takeNotice().has_value());
        EXPECT_EQ(integrityOf(path) == QLatin1String("ok"), intact);

        const auto outcome = checkOnAnotherThread(store);
        if (intact) {
            EXPECT_EQ(outcome, HistoryStore::WholeCheck::checked);
            EXPECT_FALSE(store.takeNotice().has_value());
            EXPECT_TRUE(filesIn(folder, QStringLiteral("*.damaged-*")).isEmpty());
            continue;
        }
        ASSERT_EQ(outcome, HistoryStore::WholeCheck::salvaged);
        const auto notice = store.takeNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->kind, HistoryStoreNotice::Kind::recoveredFromDamage);
        EXPECT_TRUE(notice->message.contains(
            QStringLiteral(" %1 items ").arg(QLocale(QLocale::English).toString(itemCount + 1 - lost))))
            << qPrintable(notice->message);
        EXPECT_FALSE(store.takeNotice().has_value()) << "told once";
        EXPECT_FALSE(filesIn(folder, QStringLiteral("History.sqlite.damaged-*")).isEmpty());
        EXPECT_EQ(integrityOf(path), QStringLiteral("ok"));
        const auto all = store.loadRecentItems(100000);
        ASSERT_TRUE(all.hasValue());
        EXPECT_EQ(all->size(), itemCount + 1 - lost);
        EXPECT_EQ(all->first().id, copy.id);
        EXPECT_EQ(checkOnAnotherThread(store), HistoryStore::WholeCheck::checked);
    }
}

// A history brought from the older form (its rows rewritten, its file compacted) holds together: the check reads it
// whole and leaves it alone.
TEST(WholeHistoryCheckTest, AHistoryBroughtFromTheOlderFormIsLeftAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("History.sqlite"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STORAGE_FIXTURES "/history-v1/History.sqlite"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SQLiteHistoryStore store(folder.path());
    ASSERT_FALSE(store.loadRecentItems(100000).valueOr({}).isEmpty());
    EXPECT_EQ(
        RawDatabase(path).value(QStringLiteral("PRAGMA user_version")).toLongLong(), SQLiteHistoryStore::schemaVersion);
    EXPECT_EQ(checkOnAnotherThread(store), HistoryStore::WholeCheck::checked);
    EXPECT_FALSE(store.takeNotice().has_value());
    EXPECT_TRUE(filesIn(folder, QStringLiteral("History.sqlite.*")).isEmpty());
}

// The check gives way to every other operation: one that runs while the check begins, or one that comes while the
// salvage is being built (a copy), ends it with nothing changed, and the next check salvages, the copy with the rest.
// A stop ends it the same way, and no check runs after it.
TEST(WholeHistoryCheckTest, TheCheckGivesWayToOtherOperationsAndEndsWhenStopped)
{
    {
        SCOPED_TRACE("an operation under way");
        QTemporaryDir folder;
        damagedCopy(folder, QStringLiteral("idx_clips_copiedAt"));
        SQLiteHistoryStore store(folder.path());
        std::optional<HistoryStore::WholeCheck> outcome;
        const auto tags = store.ensureTags({{QStringLiteral("Work"), QStringLiteral("#112233")}},
            [&](qint64) { outcome = checkOnAnotherThread(store); });
        ASSERT_TRUE(tags.hasValue());
        EXPECT_EQ(outcome, HistoryStore::WholeCheck::cutShort);
        EXPECT_TRUE(filesIn(folder, QStringLiteral("History.sqlite.*")).isEmpty());
        EXPECT_EQ(checkOnAnotherThread(store), HistoryStore::WholeCheck::salvaged);
    }

    enum class Interruption { copy, stop };
    for (const Interruption interruption : {Interruption::copy, Interruption::stop}) {
        SCOPED_TRACE(interruption == Interruption::copy ? "a copy" : "a stop");
        QTemporaryDir folder;
        const QString path = damagedCopy(folder, QStringLiteral("idx_clips_copiedAt"));
        SQLiteHistoryStore store(folder.path());
        HistoryStore::WholeCheck outcome = HistoryStore::WholeCheck::checked;
        std::thread check([&] { outcome = store.checkWholeHistory(); });
        // The check has found the damage and builds the salvaged file.
        const bool building = waitUntil([&] { return QFile::exists(path + QStringLiteral(".recovering")); }, 30000);
        const ClipboardItem copy = makeTextItem(QStringLiteral("copied during the check"), testNow().addDays(1));
        if (interruption == Interruption::copy)
            EXPECT_TRUE(store.insertOrMerge(copy, false).hasValue());
        else
            store.stopChecking();
        check.join();
        ASSERT_TRUE(building);
        EXPECT_EQ(outcome, HistoryStore::WholeCheck::cutShort);
        EXPECT_TRUE(filesIn(folder, QStringLiteral("History.sqlite.*")).isEmpty()) << "nothing left behind";
        EXPECT_FALSE(store.takeNotice().has_value());
        EXPECT_NE(integrityOf(path), QStringLiteral("ok"));

        if (interruption == Interruption::stop) {
            EXPECT_EQ(checkOnAnotherThread(store), HistoryStore::WholeCheck::cutShort);
            EXPECT_TRUE(filesIn(folder, QStringLiteral("History.sqlite.*")).isEmpty());
            continue;
        }
        EXPECT_EQ(checkOnAnotherThread(store), HistoryStore::WholeCheck::salvaged);
        EXPECT_TRUE(store.takeNotice().has_value());
        const auto all = store.loadRecentItems(100000);
        ASSERT_TRUE(all.hasValue());
        EXPECT_EQ(all->size(), itemCount + 1);
        EXPECT_EQ(all->first().id, copy.id);
    }
}
