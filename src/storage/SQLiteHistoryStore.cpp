#include "SQLiteHistoryStore.h"

#include "SQLiteHistoryInternals.h"
#include "SQLiteHistoryItemRows.h"
#include "SQLiteHistorySchema.h"
#include "SQLiteHistoryStatement.h"
#include "SQLiteHistoryTags.h"

#include "SQLiteHistoryRows.h"
#include "SQLiteHistorySalvage.h"
#include "StorageLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace SQLiteHistoryRows;
using namespace SQLiteHistoryInternals;

HistoryStoreError SQLiteHistoryStore::sqliteFailure(HistoryStoreError::Value value) const
{
    const char *message = m_db ? sqlite3_errmsg(m_db) : nullptr;
    return HistoryStoreError(value, message ? QString::fromUtf8(message) : QStringLiteral("Unknown SQLite error"),
        m_db ? sqlite3_extended_errcode(m_db) : 0);
}

// --- Construction -------------------------------------------------------------------------------------------

namespace {

// A file that SQLite finds damaged, or that does not open as a database at all (its header is gone): it is put aside
// and what can be read from it is salvaged.
bool needsSalvage(const HistoryStoreError &error)
{
    if (error.isDatabaseDamaged())
        return true;
    return error.isSQLiteFailure() && (error.resultCode() & 0xff) == SQLITE_NOTADB;
}

} // namespace

SQLiteHistoryStore::SQLiteHistoryStore(
    const QString &directory, MigrationProgress migrationProgress, WriteGate mayWrite, Opening opening)
    : m_databasePath(QDir(directory).filePath(QStringLiteral("History.sqlite")))
    , m_mayWrite(std::move(mayWrite))
    , m_items(std::make_unique<SQLiteHistoryItemRows>(connection()))
    , m_tags(std::make_unique<SQLiteHistoryTags>(connection(), *m_items))
    , m_schema(std::make_unique<SQLiteHistorySchema>(connection(), *m_items, *m_tags, m_databasePath,
          std::move(migrationProgress), [this](const HistoryStoreNotice &notice) { m_notice = notice; }))
{
    if (opening == Opening::atConstruction)
        prepare();
}

bool SQLiteHistoryStore::isPrepared() const
{
    return m_preparation.load() == Preparation::done;
}

void SQLiteHistoryStore::prepare()
{
    Locker locker(&m_lock);
    if (m_preparation.load() != Preparation::pending)
        return;
    m_preparingThread = QThread::currentThreadId();
    m_preparation = Preparation::running;
    // A salvage that was cut short (the program was killed during it) left its unfinished file, which only the copy
    // that may write the history removes; the damaged file is still in place and is salvaged again.
    if (canWrite() && (!m_mayWrite || m_mayWrite())) {
        const QString recovering = SQLiteHistorySalvage::recoveringFilePath(m_databasePath);
        QFile::remove(recovering);
        QFile::remove(recovering + QStringLiteral("-journal"));
    }
    // Failures here are not reported: they show as the failures of the operations that follow. Damage is mended
    // once the set-up has stopped, not in the middle of it.
    ++m_operationDepth;
    Result<void> prepared = open();
    if (prepared && !m_readOnly)
        prepared = m_schema->setUp();
    --m_operationDepth;
    // A preparation that was stopped is not taken up again by a later opening of the file in this run.
    m_prepareSchemaOnOpen = !preparationStopped();
    if (!prepared && !preparationStopped() && needsSalvage(prepared.error()))
        recoverDamagedDatabase([this] { return preparationStopped(); });
    if (preparationStopped())
        qCInfo(lcStorage) << "opening the history was stopped; the next start takes it up again";
    m_preparingThread = nullptr;
    m_preparation = Preparation::done;
}

void SQLiteHistoryStore::stopPreparing()
{
    m_stopPreparing = true;
    // Also a statement that runs long without steps of its own to stop at: the checkpoint that copies a rewritten
    // history from the log back into the file.
    if (m_preparation.load() == Preparation::running)
        interruptRunningStatement();
}

bool SQLiteHistoryStore::preparationStopped() const
{
    return m_stopPreparing.load() && m_preparation.load() == Preparation::running;
}

void SQLiteHistoryStore::interruptWhenStopped(sqlite3 *db)
{
    // Called back every thousand steps of the statement that runs: a stop ends it with SQLITE_INTERRUPT, and the
    // transaction it belongs to is rolled back.
    sqlite3_progress_handler(
        db, 1000, [](void *store) { return static_cast<SQLiteHistoryStore *>(store)->preparationStopped() ? 1 : 0; },
        this);
}

SQLiteHistoryStore::~SQLiteHistoryStore()
{
    // Closing the last connection copies the log back into the file, which takes long after a large write; a store
    // that was stopped or interrupted (the program is going) leaves that to the next opening.
    if (m_interrupted.load() || m_stopPreparing.load())
        SQLiteHistorySalvage::closeWithoutCheckpoint(m_db);
    else
        sqlite3_close(m_db);
}

void SQLiteHistoryStore::setHandle(sqlite3 *db)
{
    const std::lock_guard handle(m_handleLock);
    m_db = db;
    if (db)
        ++m_handleNumber;
}

void SQLiteHistoryStore::closeHandle()
{
    sqlite3 *db = m_db;
    setHandle(nullptr);
    sqlite3_close(db);
}

void SQLiteHistoryStore::interrupt()
{
    m_interrupted = true;
    interruptRunningStatement();
    interruptCheck();
}

void SQLiteHistoryStore::interruptRunningStatement()
{
    // The statement that runs now ends at its next step (a write is rolled back), and so does a checkpoint that
    // copies the log back into the file.
    const std::lock_guard handle(m_handleLock);
    if (m_db)
        sqlite3_interrupt(m_db);
}

Result<void> SQLiteHistoryStore::open()
{
    if (m_db) {
        if (!m_journalModeSettled)
            useWriteAheadLog(false);
        return {};
    }
    adoptFinishedRecovery();
    if (QFileInfo::exists(m_databasePath) && !canWrite())
        return openReadOnly();
    if (m_mayWrite && !m_mayWrite()) {
        if (QFileInfo::exists(m_databasePath))
            return openReadOnly();
        return Result<void>::failure(HistoryStoreError(
            HistoryStoreError::readOnly, QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath())));
    }
    const QByteArray path = QFile::encodeName(m_databasePath);
    sqlite3 *opened = nullptr;
    const int rc = sqlite3_open(path.constData(), &opened);
    setHandle(opened);
    if (rc != SQLITE_OK) {
        // Close the failed handle, so that the next operation tries again (the folder may exist by then).
        closeHandle();
        return Result<void>::failure(HistoryStoreError::openFailed);
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMilliseconds);
    interruptWhenStopped(m_db);
    // Nothing is written before the tables are known to be ours. A file that cannot be read now (damaged,
    // foreign, locked) is opened afresh by the next operation.
    if (auto own = checkOwnTables(); !own) {
        closeHandle();
        return own;
    }
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        // SQLite fell back to reading only: a file that this process may not write to.
        closeHandle();
        return openReadOnly();
    }
    m_readOnly = false;
    m_journalModeSettled = false;
    useWriteAheadLog(true);
    if (m_prepareSchemaOnOpen)
        (void)m_schema->setUp();
    return {};
}

Result<void> SQLiteHistoryStore::checkOwnTables()
{
    auto tables = prepare("SELECT lower(name) FROM sqlite_master WHERE type IN ('table', 'view') "
                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\';");
    if (!tables)
        return Result<void>::failure(tables.error());
    QSet<QString> names;
    auto read = tables->forEachRow([&] { names.insert(tables->text(0).value_or(QString())); });
    if (!read)
        return read;
    if (names.isEmpty())
        return {}; // a new file
    const auto hasColumns = [this](const char *table, const auto &columns) -> Result<bool> {
        auto statement = prepare("SELECT lower(name) FROM pragma_table_info(?);");
        if (!statement)
            return Result<bool>::failure(statement.error());
        if (auto bound = statement->bindText(1, QString::fromLatin1(table)); !bound)
            return Result<bool>::failure(bound.error());
        QSet<QString> present;
        auto read = statement->forEachRow([&] { present.insert(statement->text(0).value_or(QString())); });
        if (!read)
            return Result<bool>::failure(read.error());
        for (const char *column : columns) {
            if (!present.contains(QString::fromLatin1(column).toLower()))
                return false;
        }
        return true;
    };
    bool own = names.contains(QStringLiteral("clips"));
    if (own) {
        auto clips = hasColumns("clips", ownClipsColumns);
        if (!clips)
            return Result<void>::failure(clips.error());
        own = *clips;
    }
    if (own && names.contains(QStringLiteral("tags"))) {
        auto tags = hasColumns("tags", ownTagsColumns);
        if (!tags)
            return Result<void>::failure(tags.error());
        own = *tags;
    }
    if (!own)
        return Result<void>::failure(HistoryStoreError(HistoryStoreError::foreignDatabase, m_databasePath));
    return {};
}

void SQLiteHistoryStore::useWriteAheadLog(bool wait)
{
    // The mode cannot change inside a transaction; the next operation tries again.
    if (!sqlite3_get_autocommit(m_db))
        return;
    // Changing the mode needs the file to itself. Later attempts do not wait: while a reader holds the file in
    // the old mode, every write fails after its own wait anyway.
    if (!wait)
        sqlite3_busy_timeout(m_db, 0);
    std::optional<QString> mode;
    if (auto statement = prepare("PRAGMA journal_mode = WAL;")) {
        if (auto row = statement->next(); row && *row)
            mode = statement->text(0);
    }
    if (!wait)
        sqlite3_busy_timeout(m_db, busyTimeoutMilliseconds);
    if (!mode)
        return; // held by another connection, or not possible just now: tried again later
    // The answer is the mode in effect: the log, or the old mode where the log cannot be had (a file system
    // without the shared memory it needs). Either way there is nothing more to try.
    m_journalModeSettled = true;
    if (mode->compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        // A commit is then synced to the disk at the next checkpoint, not at once: the file stays consistent
        // after a crash of the program or a power loss, and only the commits just before a power loss can be
        // lost. In exchange a capture does not wait for the disk on the GUI thread.
        (void)exec("PRAGMA synchronous = NORMAL;");
    }
}

Result<SQLiteHistoryStatement> SQLiteHistoryStore::prepare(const char *sql)
{
    // A preparation that was asked to stop runs no further statement of its own (its transaction is rolled back
    // through exec()); a long one that runs already is interrupted by SQLite.
    if (preparationStopped() || m_interrupted.load())
        return Result<SQLiteHistoryStatement>::failure(SQLiteHistoryInternals::interruptedFailure());
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Result<SQLiteHistoryStatement>::failure(sqliteFailure(HistoryStoreError::prepareFailed));
    }
    return SQLiteHistoryStatement(statement, *this);
}

Result<void> SQLiteHistoryStore::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Result<void>::failure(sqliteFailure(HistoryStoreError::stepFailed));
    return {};
}

Result<void> SQLiteHistoryStore::execute(const char *sql, const QString &text)
{
    if (auto opened = open(); !opened)
        return opened;
    auto statement = prepare(sql);
    if (!statement)
        return Result<void>::failure(statement.error());
    if (auto bound = statement->bindText(1, text); !bound)
        return bound;
    return statement->run();
}

Result<void> SQLiteHistoryStore::inTransaction(const std::function<Result<void>()> &body, bool keepOnFailure)
{
    if (auto opened = open(); !opened)
        return opened;
    if (!sqlite3_get_autocommit(m_db))
        return body(); // already inside a transaction of the calling operation
    // IMMEDIATE takes the write lock at once (waiting for it like any write), so that a transaction that reads
    // before it writes cannot fail halfway because another connection wrote meanwhile.
    if (auto begun = exec("BEGIN IMMEDIATE TRANSACTION;"); !begun)
        return begun;
    const Result<void> outcome = body();
    if (outcome || keepOnFailure) {
        if (auto committed = exec("COMMIT;"); !committed) {
            (void)exec("ROLLBACK;");
            return outcome ? committed : outcome;
        }
        return outcome;
    }
    (void)exec("ROLLBACK;");
    return outcome;
}

template<typename Operation>
auto SQLiteHistoryStore::guarded(Access access, Operation operation) -> decltype(operation())
{
    using R = decltype(operation());
    const GiveWay giveWay(*this);
    // Nobody waits while the history is being opened: the operation is refused as busy, and may be tried again.
    if (m_preparation.load() != Preparation::done && m_preparingThread.load() != QThread::currentThreadId())
        return R::failure(HistoryStoreError(
            HistoryStoreError::opening, QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath())));
    Locker locker(&m_lock);
    if (access == Access::writes) {
        if (auto writable = checkWritable(); !writable)
            return R::failure(writable.error());
    }
    const bool outermost = m_operationDepth == 0;
    ++m_operationDepth;
    R result = operation();
    --m_operationDepth;
    if (outermost && !result && needsSalvage(result.error())
        && recoverDamagedDatabase([this] { return preparationStopped(); })) {
        ++m_ownWrites; // the history is the salvaged one now
        ++m_operationDepth;
        result = operation();
        --m_operationDepth;
    }
    // Counted whether or not it succeeded: a failed write may have been kept in part.
    if (access == Access::writes)
        ++m_ownWrites;
    return result;
}

HistoryWriteMark SQLiteHistoryStore::writeMark()
{
    if (!isPrepared())
        return {m_ownWrites.load(), 0};
    const GiveWay giveWay(*this);
    Locker locker(&m_lock);
    HistoryWriteMark mark {m_ownWrites.load(), 0};
    if (!handle())
        return mark;
    if (auto statement = prepare("PRAGMA data_version;")) {
        if (auto row = statement->next(); row && *row)
            mark.otherWrites = statement->int64(0);
    }
    return mark;
}

std::optional<HistoryStoreNotice> SQLiteHistoryStore::takeNotice()
{
    if (!isPrepared())
        return std::nullopt;
    const GiveWay giveWay(*this);
    Locker locker(&m_lock);
    return std::exchange(m_notice, std::nullopt);
}

bool SQLiteHistoryStore::canWrite() const
{
    // Asked with the effective rights, as the writes would be made; the file only when there is one.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_databasePath).absolutePath());
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const QByteArray file = QFile::encodeName(m_databasePath);
    return ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadRecentItems(qint64 limit, Texts texts)
{
    return guarded(Access::reads, [&] { return m_items->loadRecentItems(limit, texts); });
}

Result<HistoryPart> SQLiteHistoryStore::loadRecentItemsPart(
    const std::optional<HistoryPartPosition> &after, qint64 limit, Texts texts)
{
    return guarded(Access::reads, [&] { return m_items->loadRecentItemsPart(after, limit, texts); });
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadRecentItemOrder(qint64 limit, OrderKeys keys)
{
    return guarded(Access::reads, [&] { return m_items->loadRecentItemOrder(limit, keys); });
}

Result<QList<Tag>> SQLiteHistoryStore::loadTags()
{
    return guarded(Access::reads, [&] { return m_tags->loadTags(); });
}

Result<ClipboardItem> SQLiteHistoryStore::insertOrMerge(const ClipboardItem &item, bool copySequenceModeEnabled)
{
    return guarded(Access::writes, [&] { return m_items->insertOrMerge(item, copySequenceModeEnabled); });
}

Result<ClipboardItem> SQLiteHistoryStore::insertOrMergeText(
    const ClipboardItem &item, const WholeCapturedText &whole, bool copySequenceModeEnabled)
{
    return guarded(Access::writes, [&] { return m_items->insertOrMergeText(item, whole, copySequenceModeEnabled); });
}

Result<void> SQLiteHistoryStore::upsert(const ClipboardItem &item)
{
    return guarded(Access::writes, [&] { return m_items->upsert(item); });
}

Result<void> SQLiteHistoryStore::upsertItems(const QList<ClipboardItem> &items)
{
    return guarded(Access::writes, [&] { return m_items->upsertItems(items); });
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::importItems(const QList<ImportedItem> &items)
{
    return guarded(Access::writes, [&] { return m_items->importItems(items); });
}

Result<std::optional<ClipboardItem>> SQLiteHistoryStore::touchItem(
    const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount)
{
    if (!copiedAt && !incrementCopyCount)
        return std::optional<ClipboardItem>();
    return guarded(Access::writes, [&] { return m_items->touchItem(id, copiedAt, incrementCopyCount); });
}

Result<void> SQLiteHistoryStore::deleteItem(const QUuid &id)
{
    return guarded(Access::writes, [&] { return m_items->deleteItem(id); });
}

Result<HistoryRemoval> SQLiteHistoryStore::clearHistory(bool keepFavorites)
{
    return guarded(Access::writes, [&] { return m_items->clearHistory(keepFavorites); });
}

Result<HistoryRemoval> SQLiteHistoryStore::pruneItems(const RetentionPolicy &policy)
{
    return guarded(Access::writes, [&] { return m_items->pruneItems(policy); });
}

Result<Tag> SQLiteHistoryStore::ensureTag(const QString &name, const QString &color)
{
    return guarded(Access::writes, [&] { return m_tags->ensureTag(name, color); });
}

Result<QList<Tag>> SQLiteHistoryStore::ensureTags(
    const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written)
{
    return guarded(Access::writes, [&] { return m_tags->ensureTags(tags, written); });
}

Result<Tag> SQLiteHistoryStore::updateTag(const Tag &tag)
{
    return guarded(Access::writes, [&] { return m_tags->updateTag(tag); });
}

Result<void> SQLiteHistoryStore::deleteTag(qint64 id)
{
    return guarded(Access::writes, [&] { return m_tags->deleteTag(id); });
}

Result<QList<QUuid>> SQLiteHistoryStore::loadItemIDs()
{
    return guarded(Access::reads, [&] { return m_items->loadItemIDs(); });
}

Result<QHash<qint64, qint64>> SQLiteHistoryStore::tagItemCounts()
{
    return guarded(Access::reads, [&] { return m_tags->tagItemCounts(); });
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadItems(const QList<QUuid> &ids)
{
    return guarded(Access::reads, [&] { return m_items->loadItems(ids); });
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadItemsOfKind(ClipboardKind kind)
{
    return guarded(Access::reads, [&] { return m_items->loadItemsOfKind(kind); });
}
