#include "CoordinatorTestSupport.h"

#include <QLocale>

#include <sqlite3.h>

// A history of 20,000 items with a leaf in the middle of its copy-time index overwritten: the start reads the newest
// items and meets no damage. Once the program is idle the whole file is checked, the damage salvaged, the salvaged
// history shown and the user told; a quit meanwhile ends the check.

namespace {

constexpr int itemCount = 20'000;

// The damaged history in the folder, built once and copied.
void placeDamagedHistory(const QString &support)
{
    static QTemporaryDir built;
    static const QString source = [] {
        SQLiteHistoryStore store(built.path());
        QList<ClipboardItem> items;
        for (int i = 1; i <= itemCount; ++i)
            items.append(testItem(i, QStringLiteral("item %1 with a few words ").arg(i).repeated(1 + i % 9)));
        EXPECT_TRUE(store.upsertItems(items).hasValue());
        return built.filePath(QStringLiteral("History.sqlite"));
    }();
    const QString path = support + QStringLiteral("/History.sqlite");
    ASSERT_TRUE(QFile::copy(source, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                  "SELECT pageno, (SELECT page_size FROM pragma_page_size()) FROM dbstat "
                  "WHERE name = 'idx_clips_copiedAt' AND pagetype = 'leaf' ORDER BY path",
                  -1, &statement, nullptr),
        SQLITE_OK);
    QList<std::pair<qint64, qint64>> leaves;
    while (sqlite3_step(statement) == SQLITE_ROW)
        leaves.append({sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1)});
    sqlite3_finalize(statement);
    sqlite3_close(db);
    ASSERT_GT(leaves.size(), 20);
    const auto [leaf, pageSize] = leaves.at(leaves.size() / 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek((leaf - 1) * pageSize);
    file.write(QByteArray(pageSize, '\xa5'));
}

QStringList filesBeside(const QString &support)
{
    return QDir(support).entryList({QStringLiteral("History.sqlite.*")}, QDir::Files);
}

} // namespace

// The program started on the damaged history, in a folder of its own.
class CoordinatorHistoryCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(support);
        ASSERT_NO_FATAL_FAILURE(placeDamagedHistory(support));
        store.emplace(support);
        coordinator = std::make_unique<AppCoordinator>(h.dependencies(*store, support, h.factory));
        probe.emplace(*coordinator);
        h.storeOnboardedPreferences();
        coordinator->start();
    }

    QTemporaryDir root;
    const QString support = root.path() + QStringLiteral("/Varnisto2");
    CoordinatorHarness h;
    std::optional<SQLiteHistoryStore> store;
    std::unique_ptr<AppCoordinator> coordinator;
    std::optional<AppCoordinatorProbe> probe;
};

TEST_F(CoordinatorHistoryCheck, DamageThatTheStartDidNotReadIsSalvagedOnceIdleShownAndTold)
{
    // Idle from here on: each idle spell ends with the scheduler's time moved on.
    const auto idleSpell = [&] { h.scheduler.advance(std::chrono::milliseconds(HistoryCheck::idleDelayMs)); };

    // The older parts of the history come after the start.
    ASSERT_TRUE(waitUntil([&] { return !coordinator->isReadingHistory(); }));
    EXPECT_EQ(h.model.items().size(), HistoryStore::defaultRecentItemLimit);
    EXPECT_FALSE(h.model.lastError()) << "the start meets no damage";
    ASSERT_TRUE(waitUntil(
        [&] {
            idleSpell();
            return probe->historyCheck().lastOutcome() == HistoryStore::WholeCheck::salvaged;
        },
        60000));
    EXPECT_FALSE(probe->historyCheck().isRunning());
    ASSERT_TRUE(h.model.lastError());
    EXPECT_TRUE(h.model.lastError()->startsWith(QStringLiteral("The history file ")))
        << qPrintable(*h.model.lastError());
    EXPECT_TRUE(
        h.model.lastError()->contains(QStringLiteral(" %1 items ").arg(QLocale(QLocale::English).toString(itemCount))))
        << qPrintable(*h.model.lastError());
    EXPECT_TRUE(filesBeside(support).contains(
        QFileInfo(h.model.lastError()->section(QStringLiteral(" kept it as "), 1).section(QLatin1Char(' '), 0, 0))
            .fileName()))
        << "the damaged file is kept aside";
    // The history shown is the salvaged one, which takes copies.
    ASSERT_TRUE(waitUntil([&] { return !coordinator->isReadingHistory(); }));
    EXPECT_EQ(h.model.items().size(), HistoryStore::defaultRecentItemLimit);
    EXPECT_EQ(h.model.items().first().id, testId(itemCount));
    EXPECT_TRUE(store->upsert(testItem(itemCount + 1)).hasValue());
    EXPECT_EQ(store->loadRecentItems(100000).valueOr({}).size(), itemCount + 1);
}

// The quit comes while the check, having found the damage, builds the salvaged file: the check ends, and its thread
// with it; nothing of the salvage is left, the damaged file stays where it is for the next start, and no check runs
// again.
TEST_F(CoordinatorHistoryCheck, AQuitDuringTheCheckEndsIt)
{
    ASSERT_TRUE(waitUntil(
        [&] {
            // Idle from here on: each idle spell ends with the scheduler's time moved on.
            h.scheduler.advance(std::chrono::milliseconds(HistoryCheck::idleDelayMs));
            return QFile::exists(support + QStringLiteral("/History.sqlite.recovering"));
        },
        60000));
    ASSERT_TRUE(probe->historyCheck().isRunning());

    coordinator->prepareForTermination();
    EXPECT_FALSE(probe->historyCheck().isRunning());
    EXPECT_EQ(probe->historyCheck().lastOutcome(), HistoryStore::WholeCheck::cutShort);
    EXPECT_TRUE(filesBeside(support).isEmpty()) << qPrintable(filesBeside(support).join(QLatin1Char(' ')));
    EXPECT_FALSE(h.model.lastError());
    // Idle spells after the quit start nothing.
    for (int spell = 0; spell < 3; ++spell) {
        h.scheduler.advance(std::chrono::milliseconds(HistoryCheck::idleDelayMs));
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(probe->historyCheck().isRunning());
}
