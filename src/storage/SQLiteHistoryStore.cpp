#include "SQLiteHistoryStore.h"

#include "Coding.h"
#include "LegacyClipboardItem.h"
#include "Localization.h"
#include "SQLiteHistoryRows.h"
#include "SQLiteHistorySalvage.h"
#include "SharedText.h"
#include "StorageLogging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QSet>
#include <QStringEncoder>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

template<typename T> using Result = HistoryStore::Result<T>;

using namespace SQLiteHistoryRows;

namespace {

using Locker = QMutexLocker<QRecursiveMutex>;

double secondsSince1970(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// The columns by which a database is known as a history: those of the first schema. The content key is not
// among them, since older histories lack it and the schema set-up adds it.
const char *const ownClipsColumns[] = {"id", "kind", "copiedAt", "favorite", "sourceApp", "searchText", "payload"};
const char *const ownTagsColumns[] = {"id", "name", "color"};

// The content key as the row keeps it: a short key as its text, a longer one as the SHA-256 digest of the kind and
// the key, bound as a blob. SQLite never takes a blob for equal to a text, so the two forms cannot meet.
struct StoredKey
{
    QByteArray bytes;
    bool isDigest = false;
};

StoredKey storedKey(ClipboardKind kind, const QString &key)
{
    if (key.size() <= SQLiteHistoryStore::longestContentKeyKeptAsText)
        return {key.toUtf8(), false};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kind.rawValue().toUtf8());
    hash.addData(QByteArrayView("\n"));
    // The UTF-8 of the key, a part at a time: a long text is not copied whole for it. The encoder carries a
    // surrogate pair that a part boundary splits over to the next part.
    QStringEncoder encoder(QStringEncoder::Utf8);
    constexpr qsizetype partLength = 64 * 1024;
    for (qsizetype at = 0; at < key.size(); at += partLength) {
        const QByteArray part = encoder.encode(QStringView(key).sliced(at, qMin(partLength, key.size() - at)));
        hash.addData(part);
    }
    return {hash.result(), true};
}

QStringList assetPathsOf(const ClipboardItem &item)
{
    QStringList paths;
    auto add = [&paths](const std::optional<QString> &path) {
        if (path && !path->isEmpty())
            paths.append(*path);
    };
    add(item.assetPath);
    if (item.linkPreviewDetails) {
        add(item.linkPreviewDetails->imagePath);
        add(item.linkPreviewDetails->faviconPath);
    }
    return paths;
}

bool isExpirable(const ClipboardItem &item)
{
    return !item.isFavorite && item.tags.isEmpty();
}

QStringList tagNamesOf(const QList<qint64> &ids, const QHash<qint64, QString> &names)
{
    QStringList result;
    for (const qint64 id : ids) {
        const auto it = names.constFind(id);
        if (it != names.constEnd())
            result.append(*it);
    }
    return result;
}

} // namespace

// --- Statements ---------------------------------------------------------------------------------------------

namespace {

// An operation that was interrupted, or not begun because the store was interrupted.
HistoryStoreError interruptedFailure()
{
    return HistoryStoreError(
        HistoryStoreError::stepFailed, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), SQLITE_INTERRUPT);
}

} // namespace

// One prepared statement, finalized when it goes out of scope, whatever path the operation takes.
class SQLiteHistoryStore::Statement
{
public:
    Statement(sqlite3_stmt *statement, SQLiteHistoryStore *store) : m_statement(statement), m_store(store) { }
    Statement(Statement &&other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr))
        , m_store(other.m_store)
        , m_boundTexts(std::move(other.m_boundTexts))
    { }
    Statement &operator=(Statement &&) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }

    Result<void> bindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLite copies what it is given unless the bytes stay as long as the binding; a long text (the search text
        // of a very large item) is not held twice for it.
        constexpr qsizetype keptAbove = 1024 * 1024;
        const bool keep = utf8.size() > keptAbove;
        if (keep)
            m_boundTexts.append(utf8);
        if (sqlite3_bind_text(
                m_statement, index, utf8.constData(), int(utf8.size()), keep ? SQLITE_STATIC : SQLITE_TRANSIENT)
            != SQLITE_OK)
            return Result<void>::failure(HistoryStoreError::bindFailed);
        return {};
    }
    Result<void> bindOptionalText(int index, const std::optional<QString> &text)
    {
        if (!text) {
            sqlite3_bind_null(m_statement, index);
            return {};
        }
        return bindText(index, *text);
    }
    Result<void> bindKey(int index, const StoredKey &key)
    {
        const int rc = key.isDigest
            ? sqlite3_bind_blob(m_statement, index, key.bytes.constData(), int(key.bytes.size()), SQLITE_TRANSIENT)
            : sqlite3_bind_text(m_statement, index, key.bytes.constData(), int(key.bytes.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            return Result<void>::failure(HistoryStoreError::bindFailed);
        return {};
    }
    void bindInt64(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void bindDouble(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    void bindBlob(int index, const QByteArray &bytes)
    {
        sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }

    // One step of a read: true for a row, false when the rows are done. Anything else is a failure, never a
    // short result.
    Result<bool> next()
    {
        if (m_store->m_interrupted.load())
            return Result<bool>::failure(interruptedFailure());
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        return Result<bool>::failure(m_store->sqliteFailure(HistoryStoreError::stepFailed));
    }
    // Steps through every row, calling the function on each. Fails as next() does: never a short result.
    Result<void> forEachRow(const std::function<void()> &onRow)
    {
        while (true) {
            auto row = next();
            if (!row)
                return Result<void>::failure(row.error());
            if (!*row)
                return {};
            onRow();
        }
    }
    // The one step of a write, which must finish it.
    Result<void> run()
    {
        if (m_store->m_interrupted.load())
            return Result<void>::failure(interruptedFailure());
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            return Result<void>::failure(m_store->sqliteFailure(HistoryStoreError::stepFailed));
        return {};
    }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_boundTexts.clear();
    }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::optional<QString> text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!bytes)
            return std::nullopt;
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }
    // The bytes of a blob column, or nothing for NULL (and for an empty blob, which SQLite reports alike).
    std::optional<QByteArray> blob(int column) const
    {
        const void *bytes = sqlite3_column_blob(m_statement, column);
        if (!bytes)
            return std::nullopt;
        return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(m_statement, column));
    }
    qint64 int64(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }

private:
    sqlite3_stmt *m_statement;
    SQLiteHistoryStore *m_store;
    QList<QByteArray> m_boundTexts; // the long texts bound without a copy, until the statement is reset or goes
};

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
    return (error.value() == HistoryStoreError::prepareFailed || error.value() == HistoryStoreError::stepFailed)
        && (error.resultCode() & 0xff) == SQLITE_NOTADB;
}

} // namespace

SQLiteHistoryStore::SQLiteHistoryStore(
    const QString &directory, MigrationProgress migrationProgress, WriteGate mayWrite, Opening opening)
    : m_databasePath(QDir(directory).filePath(QStringLiteral("History.sqlite")))
    , m_migrationProgress(std::move(migrationProgress))
    , m_mayWrite(std::move(mayWrite))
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
        prepared = prepareSchema();
    --m_operationDepth;
    // A preparation that was stopped is not taken up again by a later opening of the file in this run.
    m_prepareSchemaOnOpen = !preparationStopped();
    if (!prepared && !preparationStopped() && needsSalvage(prepared.error()))
        recoverDamagedDatabase();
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
        (void)prepareSchema();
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

Result<SQLiteHistoryStore::Statement> SQLiteHistoryStore::prepare(const char *sql)
{
    // A preparation that was asked to stop runs no further statement of its own (its transaction is rolled back
    // through exec()); a long one that runs already is interrupted by SQLite.
    if (preparationStopped() || m_interrupted.load())
        return Result<Statement>::failure(interruptedFailure());
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Result<Statement>::failure(sqliteFailure(HistoryStoreError::prepareFailed));
    }
    return Statement(statement, this);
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

// --- Schema and migrations ----------------------------------------------------------------------------------

Result<void> SQLiteHistoryStore::prepareSchema()
{
    if (auto opened = open(); !opened)
        return opened;
    for (const char *sql : schemaStatements) {
        if (!sql) {
            auto exists = columnExists(QStringLiteral("contentKey"), QStringLiteral("clips"));
            if (!exists)
                return Result<void>::failure(exists.error());
            if (*exists)
                continue;
            sql = "ALTER TABLE clips ADD COLUMN contentKey TEXT;";
        }
        if (auto done = exec(sql); !done)
            return done;
    }
    if (auto done = migrateLegacyTags(); !done)
        return done;
    if (auto done = backfillContentKeys(); !done)
        return done;
    if (auto done = migrateToVersion1(); !done)
        return done;
    if (auto done = migrateToVersion2(); !done)
        return done;
    if (auto done = rebuildSearchTextOfMarkup(); !done)
        return done;
    compactWhenMostlyFree();
    return {};
}

qint64 SQLiteHistoryStore::fileBytes() const
{
    return QFileInfo(m_databasePath).size() + QFileInfo(m_databasePath + QStringLiteral("-wal")).size();
}

bool SQLiteHistoryStore::hasRoomFor(qint64 bytes) const
{
    struct statvfs disk
    {
    };
    const QByteArray folder = QFile::encodeName(QFileInfo(m_databasePath).absolutePath());
    if (::statvfs(folder.constData(), &disk) != 0)
        return true; // nothing to go by: the write itself reports a full disk
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) >= bytes;
}

void SQLiteHistoryStore::compactWhenMostlyFree()
{
    // Smaller files are not worth a start's time; a file is compacted once most of it is free, which a rewrite of
    // every row leaves behind (also when the program was ended while it compacted the last time).
    constexpr qint64 smallestFileCompacted = 4 * 1024 * 1024;
    if (fileBytes() < smallestFileCompacted)
        return;
    qint64 pageCount = 0;
    qint64 freePages = 0;
    qint64 pageSize = 0;
    {
        // Finalised before the file is rewritten.
        auto pages = prepare("SELECT page_count, freelist_count, page_size FROM pragma_page_count(), "
                             "pragma_freelist_count(), pragma_page_size();");
        if (!pages)
            return;
        auto row = pages->next();
        if (!row || !*row)
            return;
        pageCount = pages->int64(0);
        freePages = pages->int64(1);
        pageSize = pages->int64(2);
    }
    if (freePages * 2 <= pageCount)
        return;
    // Compacting copies the pages in use into a temporary file and writes them back through the log.
    const qint64 inUse = (pageCount - freePages) * pageSize;
    if (!hasRoomFor(2 * inUse)) {
        qCWarning(lcStorage).noquote() << "the history is not compacted: the disk lacks" << 2 * inUse << "bytes";
        return;
    }
    // A failure (another program reading the file just now) leaves the pages for later writes to reuse. The
    // compacted pages are in the log until it is written back into the file, which only then shrinks.
    if (exec("VACUUM;"))
        (void)exec("PRAGMA wal_checkpoint(TRUNCATE);");
}

Result<bool> SQLiteHistoryStore::columnExists(const QString &column, const QString &table)
{
    const QByteArray sql = "PRAGMA table_info(" + table.toUtf8() + ");";
    auto statement = prepare(sql.constData());
    if (!statement)
        return Result<bool>::failure(statement.error());
    while (true) {
        auto row = statement->next();
        if (!row)
            return Result<bool>::failure(row.error());
        if (!*row)
            return false;
        if (const auto name = statement->text(1); name && *name == column)
            return true;
    }
}

Result<qint64> SQLiteHistoryStore::userVersion()
{
    auto statement = prepare("PRAGMA user_version;");
    if (!statement)
        return Result<qint64>::failure(statement.error());
    auto row = statement->next();
    if (!row)
        return Result<qint64>::failure(row.error());
    return *row ? statement->int64(0) : 0;
}

Result<void> SQLiteHistoryStore::setUserVersion(int version)
{
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version) + ";";
    return exec(sql.constData());
}

Result<void> SQLiteHistoryStore::migrateLegacyTags()
{
    // Before the current format every row is looked at. In a database that is up to date, only a row that an
    // older version wrote since can hold tag names, and such a payload has a tag list that starts with a text;
    // reading just those keeps opening a large history quick.
    auto version = userVersion();
    if (!version)
        return Result<void>::failure(version.error());
    auto statement = prepare(*version < schemaVersion
            ? "SELECT id, payload, copiedAt FROM clips;"
            : "SELECT id, payload, copiedAt FROM clips WHERE instr(payload, CAST('\"tags\":[\"' AS BLOB)) > 0;");
    if (!statement)
        return Result<void>::failure(statement.error());
    QList<ClipboardItem> converted;
    while (true) {
        auto row = statement->next();
        if (!row)
            return Result<void>::failure(row.error());
        if (!*row)
            break;
        const auto payload = statement->blob(1);
        if (!payload)
            continue;
        QString fault;
        const QJsonObject object = parseObject(*payload, fault);
        if (!fault.isEmpty())
            continue;
        const auto legacy = LegacyClipboardItem::fromJson(object);
        if (!legacy || legacy->tags.isEmpty())
            continue;
        QList<qint64> tagIDs;
        QStringList tagNames;
        for (const QString &name : legacy->tags) {
            auto tag = ensureTag(name, legacyTagColor);
            if (!tag)
                return Result<void>::failure(tag.error());
            tagIDs.append(tag->id);
            tagNames.append(tag->name);
        }
        ClipboardItem item = legacy->makeClipboardItem(tagIDs, tagNames);
        restoreCopyTime(item.copiedAt, statement->real(2));
        converted.append(item);
    }
    return upsertItems(converted);
}

Result<void> SQLiteHistoryStore::backfillContentKeys()
{
    auto statement = prepare("SELECT id, payload, searchText FROM clips WHERE contentKey IS NULL OR contentKey = '';");
    if (!statement)
        return Result<void>::failure(statement.error());
    QList<std::pair<QString, StoredKey>> keys;
    auto read = statement->forEachRow([&] {
        const auto id = statement->text(0);
        const auto payload = statement->blob(1);
        if (!id || !payload)
            return;
        const auto item = decodePayload(*payload, [&] { return statement->text(2); });
        if (item)
            keys.append({*id, storedKey(item->kind, item->contentKey())});
    });
    if (!read)
        return Result<void>::failure(read.error());
    if (keys.isEmpty())
        return {};
    // One transaction for speed; a failure keeps the rows updated before it, as separate writes would.
    return inTransaction(
        [&]() -> Result<void> {
            for (const auto &[id, key] : keys) {
                auto update = prepare("UPDATE clips SET contentKey = ? WHERE id = ?;");
                if (!update)
                    return Result<void>::failure(update.error());
                if (auto bound = update->bindKey(1, key); !bound)
                    return bound;
                if (auto bound = update->bindText(2, id); !bound)
                    return bound;
                if (auto done = update->run(); !done)
                    return done;
            }
            return {};
        },
        true);
}

Result<void> SQLiteHistoryStore::migrateToVersion1()
{
    auto version = userVersion();
    if (!version)
        return Result<void>::failure(version.error());
    if (*version >= 1)
        return {};
    // Items with HTML get their search text built again by the current rule.
    auto rebuilt
        = storedItemsWithFreshSearchText([](ClipboardItem &item) { return item.html && !item.html->isEmpty(); });
    if (!rebuilt)
        return Result<void>::failure(rebuilt.error());
    if (auto written = upsertItems(*rebuilt); !written)
        return written;
    return setUserVersion(1);
}

Result<void> SQLiteHistoryStore::migrateToVersion2()
{
    auto version = userVersion();
    if (!version)
        return Result<void>::failure(version.error());
    // Once every row is rewritten. After that, only a row that an older version wrote since can hold a long key as
    // its text; such keys are found in the key index, without reading the rows. (Payloads of the older form that
    // such a version wrote are read as they are.)
    const QByteArray longTextKeys = "SELECT rowid, contentKey FROM clips WHERE typeof(contentKey) = 'text' "
                                    "AND length(CAST(contentKey AS BLOB)) > "
        + QByteArray::number(longestContentKeyKeptAsText) + ";";
    auto rows = prepare(*version < 2 ? "SELECT rowid, NULL FROM clips ORDER BY rowid;" : longTextKeys.constData());
    if (!rows)
        return Result<void>::failure(rows.error());
    QList<qint64> rowIDs;
    auto read = rows->forEachRow([&] {
        // A key of more bytes than the limit may still be short in UTF-16 units, and is then kept as its text.
        if (*version < 2 || rows->text(1).value_or(QString()).size() > longestContentKeyKeptAsText)
            rowIDs.append(rows->int64(0));
    });
    if (!read)
        return Result<void>::failure(read.error());
    if (rowIDs.isEmpty() && *version >= 2)
        return {};
    // The rewrite keeps the older rows until it commits and logs the new ones beside them: at its peak the history
    // takes about twice its size. Without that room nothing is changed; the rows are read as they are.
    if (*version < 2 && !hasRoomFor(2 * fileBytes())) {
        const qint64 neededMB = (2 * fileBytes() + 1024 * 1024 - 1) / (1024 * 1024);
        qCWarning(lcStorage).noquote() << "the history is left in its older form: the disk lacks" << 2 * fileBytes()
                                       << "bytes";
        m_notice = HistoryStoreNotice {HistoryStoreNotice::Kind::notEnoughSpace,
            localized(QStringLiteral("There is not enough free space on the disk to bring the history in %1$@ up to "
                                     "date: it needs %2$lld MB free. Varnisto goes on with the history as it is and "
                                     "tries again at its next start."),
                {QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath()), neededMB})};
        return {};
    }

    // One transaction: a history is either wholly in the older form or wholly in the new one, whenever the
    // program stops. Each row is rewritten where it stands, from the item its payload holds: the item is the same,
    // only its form changes. A row that cannot be read is left as it is.
    auto rewritten = inTransaction(
        [&]() -> Result<void> {
            qint64 done = 0;
            for (const qint64 rowID : rowIDs) {
                auto load = prepare("SELECT payload, copiedAt, searchText FROM clips WHERE rowid = ?;");
                if (!load)
                    return Result<void>::failure(load.error());
                load->bindInt64(1, rowID);
                auto row = load->next();
                if (!row)
                    return Result<void>::failure(row.error());
                const auto payload = *row ? load->blob(0) : std::nullopt;
                if (!payload)
                    continue;
                const auto item = decodeRow(
                    *payload, [&] { return load->text(2); }, load->real(1));
                if (!item)
                    continue;
                auto update = prepare("UPDATE clips SET searchText = ?, contentKey = ?, payload = ? WHERE rowid = ?;");
                if (!update)
                    return Result<void>::failure(update.error());
                if (auto bound = update->bindText(1, item->searchText); !bound)
                    return bound;
                if (auto bound = update->bindKey(2, storedKey(item->kind, item->contentKey())); !bound)
                    return bound;
                update->bindBlob(3, encodePayload(*item));
                update->bindInt64(4, rowID);
                if (auto updated = update->run(); !updated)
                    return updated;
                if (m_migrationProgress)
                    m_migrationProgress(++done);
            }
            return *version < 2 ? setUserVersion(2) : Result<void>();
        },
        false);
    // The rewritten history takes a fraction of the pages it took: compactWhenMostlyFree gives them back.
    return rewritten;
}

Result<void> SQLiteHistoryStore::rebuildSearchTextOfMarkup()
{
    // Rich text without a plain string of its own was once stored with a search text that lacked what it shows.
    // Only rows with HTML or RTF and without a text in the payload (or with an empty one, whose place in the search
    // text is [n,0]) can be such rows; the others are not read. An older version may write such rows again, so
    // this runs at every opening; through the kind's index it reads the rich-text rows alone, so that it costs a
    // start nothing like a pass over every text (whose search text lies before the payload in the row).
    auto query = prepare("SELECT rowid, payload, copiedAt, searchText FROM clips INDEXED BY idx_clips_kind "
                         "WHERE kind = 'richText' AND (instr(payload, CAST('\"html\":\"' AS BLOB)) > 0 "
                         "OR instr(payload, CAST('\"rtfData\":\"' AS BLOB)) > 0) "
                         "AND (instr(payload, CAST('\"text\":\"' AS BLOB)) = 0 "
                         "OR instr(payload, CAST('\"text\":\"\"' AS BLOB)) > 0) "
                         "AND (instr(payload, CAST('\"textInSearchText\":[' AS BLOB)) = 0 "
                         "OR instr(payload, CAST(',0]' AS BLOB)) > 0) ORDER BY rowid;");
    if (!query)
        return Result<void>::failure(query.error());
    QList<std::pair<qint64, ClipboardItem>> stale;
    auto read = query->forEachRow([&] {
        const auto payload = query->blob(1);
        if (!payload)
            return;
        auto item = decodeRow(
            *payload, [&] { return query->text(3); }, query->real(2));
        if (!item || (item->text && !item->text->isEmpty()) || item->kind == ClipboardKind::image
            || item->kind == ClipboardKind::file)
            return;
        if (const auto shown = item->visibleText(); shown && !item->searchText.contains(*shown))
            stale.append({query->int64(0), *std::move(item)});
    });
    if (!read)
        return Result<void>::failure(read.error());
    if (stale.isEmpty())
        return {};
    auto names = tagNamesByID();
    if (!names)
        return Result<void>::failure(names.error());
    // One transaction: every row is rebuilt, or none is, whenever the program stops.
    return inTransaction(
        [&]() -> Result<void> {
            for (const auto &[rowID, item] : std::as_const(stale)) {
                const ClipboardItem rebuilt = item.refreshingSearchText(tagNamesOf(item.tags, *names));
                auto update = prepare("UPDATE clips SET searchText = ?, contentKey = ?, payload = ? WHERE rowid = ?;");
                if (!update)
                    return Result<void>::failure(update.error());
                if (auto bound = update->bindText(1, rebuilt.searchText); !bound)
                    return bound;
                if (auto bound = update->bindKey(2, storedKey(rebuilt.kind, rebuilt.contentKey())); !bound)
                    return bound;
                update->bindBlob(3, encodePayload(rebuilt));
                update->bindInt64(4, rowID);
                if (auto updated = update->run(); !updated)
                    return updated;
            }
            return {};
        },
        false);
}

Result<QHash<qint64, QString>> SQLiteHistoryStore::tagNamesByID()
{
    auto tags = loadTags();
    if (!tags)
        return Result<QHash<qint64, QString>>::failure(tags.error());
    QHash<qint64, QString> names;
    for (const Tag &tag : *tags)
        names.insert(tag.id, tag.name);
    return names;
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::storedItemsWithFreshSearchText(
    const std::function<bool(ClipboardItem &)> &select)
{
    using R = Result<QList<ClipboardItem>>;
    auto names = tagNamesByID();
    if (!names)
        return R::failure(names.error());
    auto query = prepare("SELECT payload, copiedAt, searchText FROM clips;");
    if (!query)
        return R::failure(query.error());
    QList<ClipboardItem> selected;
    auto read = query->forEachRow([&] {
        const auto payload = query->blob(0);
        if (!payload)
            return;
        auto item = decodeRow(
            *payload, [&] { return query->text(2); }, query->real(1));
        if (!item || !select(*item))
            return;
        selected.append(item->refreshingSearchText(tagNamesOf(item->tags, *names)));
    });
    if (!read)
        return R::failure(read.error());
    return selected;
}

// --- Writing ------------------------------------------------------------------------------------------------

Result<void> SQLiteHistoryStore::writeItems(const QList<ClipboardItem> &items)
{
    if (items.isEmpty())
        return {};
    auto statement = prepare("INSERT OR REPLACE INTO clips (id, kind, copiedAt, favorite, sourceApp, searchText, "
                             "contentKey, payload)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?);");
    if (!statement)
        return Result<void>::failure(statement.error());
    for (const ClipboardItem &item : items) {
        const QByteArray payload = encodePayload(item);
        statement->reset();
        if (auto bound = statement->bindText(1, Coding::uuidString(item.id)); !bound)
            return bound;
        if (auto bound = statement->bindText(2, item.kind.rawValue()); !bound)
            return bound;
        statement->bindDouble(3, secondsSince1970(item.copiedAt));
        statement->bindInt64(4, item.isFavorite ? 1 : 0);
        if (auto bound = statement->bindOptionalText(5, item.sourceAppName); !bound)
            return bound;
        if (auto bound = statement->bindText(6, item.searchText); !bound)
            return bound;
        if (auto bound = statement->bindKey(7, storedKey(item.kind, item.contentKey())); !bound)
            return bound;
        statement->bindBlob(8, payload);
        if (auto done = statement->run(); !done)
            return done;
        noteWritten(item);
    }
    return {};
}

void SQLiteHistoryStore::noteWritten(const ClipboardItem &item)
{
    auto &mark = m_pruneMarks[static_cast<ClipboardKind::Value>(item.kind)];
    if (!mark || !isExpirable(item))
        return;
    const double copiedAt = secondsSince1970(item.copiedAt);
    if (copiedAt < *mark)
        mark = copiedAt;
}

Result<void> SQLiteHistoryStore::upsertOnce(const ClipboardItem &item)
{
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return opened;
    return writeItems({item});
}

Result<void> SQLiteHistoryStore::upsertItemsOnce(const QList<ClipboardItem> &items)
{
    Locker locker(&m_lock);
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return upsert(items.first());
    return inTransaction([&] { return writeItems(items); }, true);
}

// --- Reading ------------------------------------------------------------------------------------------------

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadRecentItemsOnce(qint64 limit)
{
    using R = Result<QList<ClipboardItem>>;
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    if (limit <= 0)
        limit = defaultRecentItemLimit;
    auto statement = prepare("SELECT payload, copiedAt, searchText FROM clips ORDER BY copiedAt DESC LIMIT ?;");
    if (!statement)
        return R::failure(statement.error());
    statement->bindInt64(1, limit);
    QList<ClipboardItem> items;
    QSet<QUuid> seen;
    auto read = statement->forEachRow([&] {
        const auto payload = statement->blob(0);
        if (!payload)
            return;
        auto item = decodeRow(
            *payload, [&] { return statement->text(2); }, statement->real(1));
        if (!item || seen.contains(item->id))
            return;
        seen.insert(item->id);
        items.append(std::move(item).value());
    });
    if (!read)
        return R::failure(read.error());
    // A history is read whole once in a while (at start, after an import); the list keeps no room to grow and the
    // connection none of the pages it read.
    items.squeeze();
    sqlite3_db_release_memory(m_db);
    return items;
}

Result<QList<Tag>> SQLiteHistoryStore::loadTagsOnce()
{
    using R = Result<QList<Tag>>;
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    auto statement = prepare("SELECT id, name, color FROM tags ORDER BY name COLLATE NOCASE ASC;");
    if (!statement)
        return R::failure(statement.error());
    QList<Tag> tags;
    auto read = statement->forEachRow([&] {
        const auto name = statement->text(1);
        const auto color = statement->text(2);
        if (name && color)
            tags.append(Tag {statement->int64(0), *name, *color});
    });
    if (!read)
        return R::failure(read.error());
    return tags;
}

Result<QList<QUuid>> SQLiteHistoryStore::loadItemIDsOnce()
{
    using R = Result<QList<QUuid>>;
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    auto statement = prepare("SELECT id FROM clips ORDER BY copiedAt DESC;");
    if (!statement)
        return R::failure(statement.error());
    QList<QUuid> ids;
    auto read = statement->forEachRow([&] {
        if (const auto text = statement->text(0)) {
            if (const auto id = Coding::uuidFromString(*text))
                ids.append(*id);
        }
    });
    if (!read)
        return R::failure(read.error());
    return ids;
}

Result<QHash<qint64, qint64>> SQLiteHistoryStore::tagItemCountsOnce()
{
    using R = Result<QHash<qint64, qint64>>;
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    // Rows whose payload says it has no tags are passed over in the database; of the others only the tag list is
    // read, without decoding the whole item. A payload without a readable list counts for nothing.
    auto statement = prepare("SELECT payload FROM clips WHERE instr(payload, CAST('\"tags\":[]' AS BLOB)) = 0;");
    if (!statement)
        return R::failure(statement.error());
    QHash<qint64, qint64> counts;
    static const QByteArray key = QByteArrayLiteral("\"tags\":[");
    auto read = statement->forEachRow([&] {
        const QByteArray payload = statement->blob(0).value_or(QByteArray());
        const qsizetype start = payload.indexOf(key);
        if (start < 0)
            return;
        const qsizetype end = payload.indexOf(']', start + key.size());
        if (end < 0)
            return;
        const QByteArray list = payload.mid(start + key.size(), end - start - key.size());
        for (const QByteArray &part : list.split(',')) {
            bool ok = false;
            const qint64 tag = part.trimmed().toLongLong(&ok);
            if (ok)
                ++counts[tag];
        }
    });
    if (!read)
        return R::failure(read.error());
    return counts;
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadItemsOnce(const QList<QUuid> &ids)
{
    using R = Result<QList<ClipboardItem>>;
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    QList<ClipboardItem> items;
    if (ids.isEmpty())
        return items;
    auto statement = prepare("SELECT payload, copiedAt, searchText FROM clips WHERE id = ? LIMIT 1;");
    if (!statement)
        return R::failure(statement.error());
    for (const QUuid &id : ids) {
        statement->reset();
        if (auto bound = statement->bindText(1, Coding::uuidString(id)); !bound)
            return R::failure(bound.error());
        auto row = statement->next();
        if (!row)
            return R::failure(row.error());
        if (!*row)
            continue;
        const auto payload = statement->blob(0);
        if (!payload)
            continue;
        if (auto item = decodeRow(
                *payload, [&] { return statement->text(2); }, statement->real(1)))
            items.append(std::move(item).value());
    }
    return items;
}

Result<std::optional<ClipboardItem>> SQLiteHistoryStore::findLatestItem(ClipboardKind kind, const QString &contentKey)
{
    using R = Result<std::optional<ClipboardItem>>;
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    // Until the history is in the current form, a long key may still stand in a row as its text.
    auto version = userVersion();
    if (!version)
        return R::failure(version.error());
    const StoredKey key = storedKey(kind, contentKey);
    const bool eitherForm = key.isDigest && *version < 2;
    auto statement
        = prepare(eitherForm ? "SELECT payload, copiedAt, searchText FROM clips WHERE kind = ?1 AND (contentKey = ?2 "
                               "OR contentKey = ?3) "
                               "ORDER BY copiedAt DESC LIMIT 1;"
                             : "SELECT payload, copiedAt, searchText FROM clips WHERE kind = ?1 AND contentKey = ?2 "
                               "ORDER BY copiedAt DESC LIMIT 1;");
    if (!statement)
        return R::failure(statement.error());
    if (auto bound = statement->bindText(1, kind.rawValue()); !bound)
        return R::failure(bound.error());
    if (auto bound = statement->bindKey(2, key); !bound)
        return R::failure(bound.error());
    if (eitherForm) {
        if (auto bound = statement->bindText(3, contentKey); !bound)
            return R::failure(bound.error());
    }
    auto row = statement->next();
    if (!row)
        return R::failure(row.error());
    if (!*row)
        return std::optional<ClipboardItem>();
    const auto payload = statement->blob(0);
    if (!payload)
        return std::optional<ClipboardItem>();
    // A damaged row is no match: it must not stand in the way of every later copy of the same content.
    auto item = decodeRow(
        *payload, [&] { return statement->text(2); }, statement->real(1));
    if (!item)
        return std::optional<ClipboardItem>();
    return std::optional<ClipboardItem>(std::move(item).value());
}

Result<std::optional<ClipboardItem>> SQLiteHistoryStore::loadItem(const QUuid &id)
{
    using R = Result<std::optional<ClipboardItem>>;
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    auto statement = prepare("SELECT payload, copiedAt, searchText FROM clips WHERE id = ? LIMIT 1;");
    if (!statement)
        return R::failure(statement.error());
    if (auto bound = statement->bindText(1, Coding::uuidString(id)); !bound)
        return R::failure(bound.error());
    auto row = statement->next();
    if (!row)
        return R::failure(row.error());
    if (!*row)
        return std::optional<ClipboardItem>();
    const auto payload = statement->blob(0);
    if (!payload)
        return std::optional<ClipboardItem>();
    auto item = decodeRow(
        *payload, [&] { return statement->text(2); }, statement->real(1));
    if (!item)
        return R::failure(HistoryStoreError(HistoryStoreError::decodingFailed, item.error()));
    return std::optional<ClipboardItem>(std::move(item).value());
}

// --- Captures and edits -------------------------------------------------------------------------------------

Result<ClipboardItem> SQLiteHistoryStore::insertOrMergeOnce(const ClipboardItem &item, bool copySequenceModeEnabled)
{
    using R = Result<ClipboardItem>;
    Locker locker(&m_lock);
    auto existing = findLatestItem(item.kind, item.contentKey());
    if (!existing)
        return R::failure(existing.error());
    if (!*existing) {
        if (auto written = upsert(item); !written)
            return R::failure(written.error());
        return item;
    }

    const ClipboardItem &old = **existing;
    ClipboardItem merged = old;
    // A repeated copy comes without the user's title; the title stays unless the capture brings its own.
    merged.title = item.title ? item.title : old.title;
    merged.text = item.text;
    merged.rtfData = item.rtfData;
    merged.html = item.html;
    merged.assetPath = item.assetPath;
    merged.filePaths = item.filePaths;
    merged.sourceAppName = item.sourceAppName;
    merged.sourceBundleIdentifier = item.sourceBundleIdentifier;
    merged.copiedAt = item.copiedAt;
    merged.byteSize = item.byteSize;
    if (item.qrCodeText)
        merged.qrCodeText = item.qrCodeText;
    if (item.linkPreviewDetails)
        merged.linkPreviewDetails = item.linkPreviewDetails;
    if (copySequenceModeEnabled) {
        merged.copySequenceID = item.copySequenceID;
        merged.copySequenceOrder = item.copySequenceOrder;
    }
    merged.copyCount = old.copyCount + 1;

    auto names = tagNamesByID();
    if (!names)
        return R::failure(names.error());
    merged = merged.refreshingSearchText(tagNamesOf(merged.tags, *names));

    if (auto written = upsert(merged); !written)
        return R::failure(written.error());
    return merged;
}

Result<std::optional<ClipboardItem>> SQLiteHistoryStore::touchItemOnce(
    const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount)
{
    using R = Result<std::optional<ClipboardItem>>;
    if (!copiedAt && !incrementCopyCount)
        return std::optional<ClipboardItem>();
    Locker locker(&m_lock);
    auto loaded = loadItem(id);
    if (!loaded)
        return loaded;
    if (!*loaded)
        return std::optional<ClipboardItem>();
    ClipboardItem item = **loaded;
    if (copiedAt)
        item.copiedAt = *copiedAt;
    if (incrementCopyCount)
        item.copyCount += 1;
    if (auto written = upsert(item); !written)
        return R::failure(written.error());
    return std::optional<ClipboardItem>(item);
}

// --- Removing -----------------------------------------------------------------------------------------------

Result<void> SQLiteHistoryStore::deleteItemOnce(const QUuid &id)
{
    Locker locker(&m_lock);
    return execute("DELETE FROM clips WHERE id = ?;", Coding::uuidString(id));
}

Result<QList<SQLiteHistoryStore::RemovableItem>> SQLiteHistoryStore::removableItems(
    Statement &query, const RetentionPolicy *policy, double *recheckFrom)
{
    using R = Result<QList<RemovableItem>>;
    QList<RemovableItem> removable;
    while (true) {
        auto row = query.next();
        if (!row)
            return R::failure(row.error());
        if (!*row)
            break;
        // A row that cannot be read is never removable: the user may still get it back.
        const auto idText = query.text(0);
        if (!idText)
            continue;
        const auto id = Coding::uuidFromString(*idText);
        if (!id)
            continue;
        const auto payload = query.blob(1);
        if (!payload)
            continue;
        const auto item = decodePayload(*payload, [&] { return query.text(3); });
        if (!item || !isExpirable(*item))
            continue;
        if (policy && policy->keptItemID == *id) {
            // Spared this time, not for good: the next prune looks at it again.
            *recheckFrom = qMin(*recheckFrom, query.real(2));
            continue;
        }
        removable.append({*id, assetPathsOf(*item)});
    }
    return removable;
}

Result<void> SQLiteHistoryStore::deleteItems(const QList<QUuid> &ids)
{
    if (ids.isEmpty())
        return {};
    if (auto opened = open(); !opened)
        return opened;
    return inTransaction(
        [&]() -> Result<void> {
            for (const QUuid &id : ids) {
                if (auto opened = open(); !opened)
                    return opened;
                auto statement = prepare("DELETE FROM clips WHERE id = ?;");
                if (!statement)
                    return Result<void>::failure(statement.error());
                if (auto bound = statement->bindText(1, Coding::uuidString(id)); !bound)
                    return bound;
                if (auto done = statement->run(); !done)
                    return done;
            }
            return {};
        },
        false);
}

Result<HistoryRemoval> SQLiteHistoryStore::clearHistoryOnce(bool keepFavorites)
{
    using R = Result<HistoryRemoval>;
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    HistoryRemoval removal;
    if (keepFavorites) {
        auto query = prepare("SELECT id, payload, copiedAt, searchText FROM clips;");
        if (!query)
            return R::failure(query.error());
        auto removable = removableItems(*query, nullptr, nullptr);
        if (!removable)
            return R::failure(removable.error());
        for (const RemovableItem &item : *removable) {
            removal.itemIDs.append(item.id);
            removal.assetPaths.append(item.assetPaths);
        }
        if (auto deleted = deleteItems(removal.itemIDs); !deleted)
            return R::failure(deleted.error());
        return removal;
    }

    // Every row goes, whatever it holds; what could be read of them is reported.
    auto query = prepare("SELECT id, payload, searchText FROM clips;");
    if (!query)
        return R::failure(query.error());
    auto read = query->forEachRow([&] {
        const auto idText = query->text(0);
        if (const auto id = idText ? Coding::uuidFromString(*idText) : std::nullopt)
            removal.itemIDs.append(*id);
        if (const auto payload = query->blob(1)) {
            if (const auto item = decodePayload(*payload, [&] { return query->text(2); }))
                removal.assetPaths.append(assetPathsOf(*item));
        }
    });
    if (!read)
        return R::failure(read.error());
    if (auto cleared = exec("DELETE FROM clips;"); !cleared)
        return R::failure(cleared.error());
    return removal;
}

Result<HistoryRemoval> SQLiteHistoryStore::pruneItemsOnce(const RetentionPolicy &policy)
{
    using R = Result<HistoryRemoval>;
    Locker locker(&m_lock);
    if (auto opened = open(); !opened)
        return R::failure(opened.error());

    HistoryRemoval removal;
    auto marks = m_pruneMarks;
    for (const ClipboardKind::Value kind : ClipboardKind::allCases) {
        const auto cutoff = policy.cutoff(kind);
        if (!cutoff)
            continue;
        const double before = secondsSince1970(*cutoff);
        const auto &mark = m_pruneMarks[kind];
        if (mark && before <= *mark)
            continue; // everything older was looked at already and is kept
        // "+kind" keeps SQLite on the copy-time index, so only the rows that expired since the last prune are
        // read, not every row of the kind.
        auto query = mark ? prepare("SELECT id, payload, copiedAt, searchText FROM clips "
                                    "WHERE +kind = ? AND copiedAt >= ? AND copiedAt < ?;")
                          : prepare("SELECT id, payload, copiedAt, searchText FROM clips "
                                    "WHERE +kind = ? AND copiedAt < ?;");
        if (!query)
            return R::failure(query.error());
        if (auto bound = query->bindText(1, ClipboardKind(kind).rawValue()); !bound)
            return R::failure(bound.error());
        if (mark) {
            query->bindDouble(2, *mark);
            query->bindDouble(3, before);
        } else {
            query->bindDouble(2, before);
        }
        double nextMark = before;
        auto removable = removableItems(*query, &policy, &nextMark);
        if (!removable)
            return R::failure(removable.error());
        for (const RemovableItem &item : *removable) {
            removal.itemIDs.append(item.id);
            removal.assetPaths.append(item.assetPaths);
        }
        marks[kind] = nextMark;
    }
    if (auto deleted = deleteItems(removal.itemIDs); !deleted)
        return R::failure(deleted.error());
    m_pruneMarks = marks;
    return removal;
}

// --- Tags ---------------------------------------------------------------------------------------------------

Result<std::optional<Tag>> SQLiteHistoryStore::findTag(const QString &name)
{
    using R = Result<std::optional<Tag>>;
    if (auto opened = open(); !opened)
        return R::failure(opened.error());
    auto statement = prepare("SELECT id, name, color FROM tags WHERE name = ? COLLATE NOCASE LIMIT 1;");
    if (!statement)
        return R::failure(statement.error());
    if (auto bound = statement->bindText(1, name); !bound)
        return R::failure(bound.error());
    auto row = statement->next();
    if (!row)
        return R::failure(row.error());
    if (!*row)
        return std::optional<Tag>();
    const auto storedName = statement->text(1);
    const auto color = statement->text(2);
    if (!storedName || !color)
        return std::optional<Tag>();
    return std::optional<Tag>(Tag {statement->int64(0), *storedName, *color});
}

Result<Tag> SQLiteHistoryStore::ensureTagOnce(const QString &name, const QString &color)
{
    using R = Result<Tag>;
    Locker locker(&m_lock);
    auto found = findTag(name);
    if (!found)
        return R::failure(found.error());
    if (*found)
        return **found;
    auto statement = prepare("INSERT INTO tags (name, color) VALUES (?, ?);");
    if (!statement)
        return R::failure(statement.error());
    if (auto bound = statement->bindText(1, name); !bound)
        return R::failure(bound.error());
    if (auto bound = statement->bindText(2, color); !bound)
        return R::failure(bound.error());
    if (auto done = statement->run(); !done)
        return R::failure(done.error());
    return Tag {sqlite3_last_insert_rowid(m_db), name, color};
}

Result<QList<Tag>> SQLiteHistoryStore::ensureTagsOnce(
    const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written)
{
    using R = Result<QList<Tag>>;
    Locker locker(&m_lock);
    QList<Tag> ensured;
    if (tags.isEmpty())
        return ensured;
    ensured.reserve(tags.size());
    // One transaction: one sync of the disk for them all instead of one for each.
    auto done = inTransaction(
        [&]() -> Result<void> {
            for (const TagRequest &request : tags) {
                auto tag = ensureTag(request.name, request.color);
                if (!tag)
                    return Result<void>::failure(tag.error());
                ensured.append(*tag);
                if (written)
                    written(ensured.size());
            }
            return {};
        },
        true);
    if (!done)
        return R::failure(done.error());
    return ensured;
}

Result<void> SQLiteHistoryStore::rewriteItemsCarryingTag(qint64 tagID, bool removeTag)
{
    auto rewritten = storedItemsWithFreshSearchText([tagID, removeTag](ClipboardItem &item) {
        if (!item.tags.contains(tagID))
            return false;
        if (removeTag)
            item.tags.removeAll(tagID);
        return true;
    });
    if (!rewritten)
        return Result<void>::failure(rewritten.error());
    return writeItems(*rewritten);
}

Result<Tag> SQLiteHistoryStore::updateTagOnce(const Tag &tag)
{
    using R = Result<Tag>;
    Locker locker(&m_lock);
    auto done = inTransaction(
        [&]() -> Result<void> {
            auto current = prepare("SELECT name FROM tags WHERE id = ?;");
            if (!current)
                return Result<void>::failure(current.error());
            current->bindInt64(1, tag.id);
            auto row = current->next();
            if (!row)
                return Result<void>::failure(row.error());
            const std::optional<QString> storedName = *row ? current->text(0) : std::nullopt;

            auto statement = prepare("UPDATE tags SET name = ?, color = ? WHERE id = ?;");
            if (!statement)
                return Result<void>::failure(statement.error());
            if (auto bound = statement->bindText(1, tag.name); !bound)
                return bound;
            if (auto bound = statement->bindText(2, tag.color); !bound)
                return bound;
            statement->bindInt64(3, tag.id);
            if (auto updated = statement->run(); !updated)
                return updated;
            // A new name changes the search text of every item that carries the tag, in memory or not.
            if (*row && storedName != tag.name)
                return rewriteItemsCarryingTag(tag.id, false);
            return {};
        },
        false);
    if (!done)
        return R::failure(done.error());
    return tag;
}

Result<void> SQLiteHistoryStore::deleteTagOnce(qint64 id)
{
    Locker locker(&m_lock);
    return inTransaction(
        [&]() -> Result<void> {
            auto statement = prepare("DELETE FROM tags WHERE id = ?;");
            if (!statement)
                return Result<void>::failure(statement.error());
            statement->bindInt64(1, id);
            if (auto deleted = statement->run(); !deleted)
                return deleted;
            return rewriteItemsCarryingTag(id, true);
        },
        false);
}

// --- Reading only, and damage -----------------------------------------------------------------------------------

template<typename Operation>
auto SQLiteHistoryStore::guarded(Access access, Operation operation) -> decltype(operation())
{
    using R = decltype(operation());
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
    if (outermost && !result && needsSalvage(result.error()) && recoverDamagedDatabase()) {
        ++m_operationDepth;
        result = operation();
        --m_operationDepth;
    }
    return result;
}

std::optional<HistoryStoreNotice> SQLiteHistoryStore::takeNotice()
{
    if (!isPrepared())
        return std::nullopt;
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

Result<void> SQLiteHistoryStore::openReadOnly()
{
    // A database in write-ahead-log mode is read through the index of its log, which SQLite cannot create in a
    // folder that cannot be written to. Where a copy that did not end cleanly left the log and its index behind,
    // they are read as they are; otherwise the file is read alone, as one that nothing changes meanwhile (no other
    // copy of the program can write where this one cannot, and the lock file keeps the others away).
    const QByteArray path = QFile::encodeName(m_databasePath);
    const QByteArray immutable = QUrl::fromLocalFile(m_databasePath).toEncoded() + "?immutable=1";
    Result<void> outcome = Result<void>::failure(HistoryStoreError::openFailed);
    for (const bool asImmutable : {false, true}) {
        const int flags = SQLITE_OPEN_READONLY | (asImmutable ? SQLITE_OPEN_URI : 0);
        sqlite3 *opened = nullptr;
        const int rc = sqlite3_open_v2((asImmutable ? immutable : path).constData(), &opened, flags, nullptr);
        setHandle(opened);
        if (rc != SQLITE_OK) {
            closeHandle();
            continue;
        }
        sqlite3_busy_timeout(m_db, busyTimeoutMilliseconds);
        interruptWhenStopped(m_db);
        outcome = checkOwnTables();
        if (outcome)
            break;
        closeHandle();
        if (outcome.error().value() == HistoryStoreError::foreignDatabase)
            return outcome;
    }
    if (!outcome)
        return outcome;
    m_readOnly = true;
    m_journalModeSettled = true;
    if (!std::exchange(m_toldReadOnly, true)) {
        m_notice = HistoryStoreNotice {HistoryStoreNotice::Kind::readOnly,
            HistoryStoreError(
                HistoryStoreError::readOnly, QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath()))
                .description()};
    }
    return {};
}

Result<void> SQLiteHistoryStore::checkWritable()
{
    if (!m_db)
        (void)open(); // a failure is the operation's own to report
    if (!m_readOnly)
        return {};
    if (canWrite()) {
        closeHandle();
        m_readOnly = false;
        if (auto opened = open(); !opened)
            return opened;
        if (!m_readOnly)
            return {};
    }
    return Result<void>::failure(HistoryStoreError(
        HistoryStoreError::readOnly, QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath())));
}

void SQLiteHistoryStore::adoptFinishedRecovery()
{
    const QString recovered = SQLiteHistorySalvage::recoveredFilePath(m_databasePath);
    if (!QFileInfo::exists(m_databasePath) && QFileInfo::exists(recovered))
        QFile::rename(recovered, m_databasePath);
}

bool SQLiteHistoryStore::recoverDamagedDatabase()
{
    // Only a copy of the program that may write the history salvages it (another copy may hold its lock); it is
    // tried again once this one may.
    if (m_readOnly || !canWrite() || (m_mayWrite && !m_mayWrite()))
        return false;
    if (std::exchange(m_recoveryTried, true))
        return false;
    sqlite3 *damaged = m_db;
    setHandle(nullptr);
    SQLiteHistorySalvage::closeWithoutCheckpoint(damaged);
    m_journalModeSettled = false;

    const auto copied
        = SQLiteHistorySalvage::buildRecoveredFile(m_databasePath, [this] { return preparationStopped(); });
    if (!copied)
        return false;

    // The damaged file goes aside with its log, so that it can still be opened as it was; nothing removes it.
    const QString kept = SQLiteHistorySalvage::damagedFilePath(m_databasePath);
    if (!QFile::rename(m_databasePath, kept)) {
        QFile::remove(SQLiteHistorySalvage::recoveredFilePath(m_databasePath));
        return false;
    }
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString companion = m_databasePath + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, kept + QLatin1String(suffix));
    }
    adoptFinishedRecovery();
    m_notice = HistoryStoreNotice {HistoryStoreNotice::Kind::recoveredFromDamage,
        localized(QStringLiteral("The history file %1$@ is damaged. Varnisto kept it as %2$@ and goes on with the "
                                 "%3$lld items that could still be read from it."),
            {QDir::toNativeSeparators(m_databasePath), QDir::toNativeSeparators(kept), *copied})};
    const bool schemaOnOpen = std::exchange(m_prepareSchemaOnOpen, true);
    const bool opened = open().hasValue();
    m_prepareSchemaOnOpen = schemaOnOpen;
    return opened;
}

// --- Operations ---------------------------------------------------------------------------------------------

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadRecentItems(qint64 limit)
{
    return guarded(Access::reads, [&] { return loadRecentItemsOnce(limit); });
}

Result<QList<Tag>> SQLiteHistoryStore::loadTags()
{
    return guarded(Access::reads, [&] { return loadTagsOnce(); });
}

Result<ClipboardItem> SQLiteHistoryStore::insertOrMerge(const ClipboardItem &item, bool copySequenceModeEnabled)
{
    return guarded(Access::writes, [&] { return insertOrMergeOnce(item, copySequenceModeEnabled); });
}

Result<void> SQLiteHistoryStore::upsert(const ClipboardItem &item)
{
    return guarded(Access::writes, [&] { return upsertOnce(item); });
}

Result<void> SQLiteHistoryStore::upsertItems(const QList<ClipboardItem> &items)
{
    return guarded(Access::writes, [&] { return upsertItemsOnce(items); });
}

Result<std::optional<ClipboardItem>> SQLiteHistoryStore::touchItem(
    const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount)
{
    if (!copiedAt && !incrementCopyCount)
        return std::optional<ClipboardItem>();
    return guarded(Access::writes, [&] { return touchItemOnce(id, copiedAt, incrementCopyCount); });
}

Result<void> SQLiteHistoryStore::deleteItem(const QUuid &id)
{
    return guarded(Access::writes, [&] { return deleteItemOnce(id); });
}

Result<HistoryRemoval> SQLiteHistoryStore::clearHistory(bool keepFavorites)
{
    return guarded(Access::writes, [&] { return clearHistoryOnce(keepFavorites); });
}

Result<HistoryRemoval> SQLiteHistoryStore::pruneItems(const RetentionPolicy &policy)
{
    return guarded(Access::writes, [&] { return pruneItemsOnce(policy); });
}

Result<Tag> SQLiteHistoryStore::ensureTag(const QString &name, const QString &color)
{
    return guarded(Access::writes, [&] { return ensureTagOnce(name, color); });
}

Result<QList<Tag>> SQLiteHistoryStore::ensureTags(
    const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written)
{
    return guarded(Access::writes, [&] { return ensureTagsOnce(tags, written); });
}

Result<Tag> SQLiteHistoryStore::updateTag(const Tag &tag)
{
    return guarded(Access::writes, [&] { return updateTagOnce(tag); });
}

Result<void> SQLiteHistoryStore::deleteTag(qint64 id)
{
    return guarded(Access::writes, [&] { return deleteTagOnce(id); });
}

Result<QList<QUuid>> SQLiteHistoryStore::loadItemIDs()
{
    return guarded(Access::reads, [&] { return loadItemIDsOnce(); });
}

Result<QHash<qint64, qint64>> SQLiteHistoryStore::tagItemCounts()
{
    return guarded(Access::reads, [&] { return tagItemCountsOnce(); });
}

Result<QList<ClipboardItem>> SQLiteHistoryStore::loadItems(const QList<QUuid> &ids)
{
    return guarded(Access::reads, [&] { return loadItemsOnce(ids); });
}
