#pragma once

#include "HistoryStore.h"
#include "SQLiteHistoryConnection.h"

#include <QRecursiveMutex>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
class SQLiteHistoryItemRows;
class SQLiteHistorySchema;
class SQLiteHistoryTags;

// The history store on one SQLite database, "History.sqlite" in the directory it is given. Construction (or
// prepare(), when the store is made to wait for it) opens the file and brings its schema and rows up to date; it
// never fails: while the database cannot be opened, every operation fails with a HistoryStoreError (and opening is
// tried again by the next one).
//
// The database runs in write-ahead-log mode, so that another program reading the file (a backup, the sqlite3
// shell, a second copy of Varnisto) never blocks a write. A lock that another connection holds is waited for
// at most `busyTimeoutMilliseconds`; after that the operation fails with an error whose isDatabaseBusy() is
// true, and may be tried again later.
//
// A file whose tables are not the history's (a `clips` or `tags` table without the columns this store
// writes, or only tables of other names) is left exactly as it is: it is never migrated or written, and
// every operation fails with HistoryStoreError::foreignDatabase.
//
// A history in a folder that cannot be written to (or a file that cannot) is opened for reading only: it is
// shown, nothing is ever written to it (no schema set-up, no migration, no pruning), and every write fails with
// HistoryStoreError::readOnly, until the folder can be written to again.
//
// A damaged file (SQLite finds its pages inconsistent) is never written to again: the first operation that meets
// the damage, or the check of the whole file once the program is idle (checkWholeHistory()), keeps it aside as
// "History.sqlite.damaged-<UTC time>", which nothing removes, builds a new "History.sqlite" from every row that can
// still be read from it, and goes on there. Both are told once through takeNotice().
//
// The store is the connection: it opens the file, runs statements and transactions, and runs each HistoryStore
// operation under its lock with the read-only and damage handling around; opening for reading only and salvaging a
// damaged file are in SQLiteHistoryRecovery.cpp. The work on the rows lies with its parts, each given the
// connection: the schema and its migrations (SQLiteHistorySchema), the item rows (SQLiteHistoryItemRows) and the
// tags (SQLiteHistoryTags).
class SQLiteHistoryStore final : public HistoryStore, private SQLiteHistoryConnection
{
public:
    // Version 2 keeps each text once in its row: the search text in its column (the payload refers to it for the
    // item's text), and a long content key as its digest.
    static constexpr int schemaVersion = 2;
    // A content key longer than this (in UTF-16 units) is kept in the row as the SHA-256 digest of the kind and the
    // key, so that the key index holds digests rather than whole texts.
    static constexpr qsizetype longestContentKeyKeptAsText = 64;
    // Captures write on the GUI thread: a wait for another program's lock must stay short enough not to be
    // felt, and long enough to ride out the commit of another writer, which takes a few milliseconds.
    static constexpr int busyTimeoutMilliseconds = 200;
    // The colour given to tags that the migration makes from older payloads.
    static inline const QString legacyTagColor = QStringLiteral("#3B85ED");

    // Told the number of rows rewritten so far, after each row, while the history is brought into the current form.
    using MigrationProgress = std::function<void(qint64 rewritten)>;

    // Asked before the history is opened for writing; false keeps it read-only for now (another copy of the
    // program holds the history's lock).
    using WriteGate = std::function<bool()>;

    // When the history is opened and brought into its current form: by the constructor, or by prepare() (until
    // then every other operation fails at once with HistoryStoreError::opening).
    enum class Opening { atConstruction, onRequest };

    explicit SQLiteHistoryStore(const QString &directory, MigrationProgress migrationProgress = {},
        WriteGate mayWrite = {}, Opening opening = Opening::atConstruction);
    ~SQLiteHistoryStore() override;
    Q_DISABLE_COPY_MOVE(SQLiteHistoryStore)

    const QString &databasePath() const { return m_databasePath; }

    Result<QList<ClipboardItem>> loadRecentItems(qint64 limit, Texts texts = Texts::whole) override;
    // Seeks the part's start through the index of the copy times.
    Result<HistoryPart> loadRecentItemsPart(
        const std::optional<HistoryPartPosition> &after, qint64 limit, Texts texts = Texts::whole) override;
    // The copy time and favourite mark from their columns; the rest, when asked for, from the payload, which is not
    // decoded.
    Result<QList<ClipboardItem>> loadRecentItemOrder(qint64 limit, OrderKeys keys) override;
    Result<QList<Tag>> loadTags() override;
    Result<ClipboardItem> insertOrMerge(const ClipboardItem &item, bool copySequenceModeEnabled) override;
    // A new text is written from its UTF-8 as it is.
    Result<ClipboardItem> insertOrMergeText(
        const ClipboardItem &item, const WholeCapturedText &whole, bool copySequenceModeEnabled) override;
    Result<void> upsert(const ClipboardItem &item) override;
    Result<void> upsertItems(const QList<ClipboardItem> &items) override;
    // Found through the index of the content keys, in one transaction.
    Result<QList<ClipboardItem>> importItems(const QList<ImportedItem> &items) override;
    Result<std::optional<ClipboardItem>> touchItem(
        const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount) override;
    Result<void> deleteItem(const QUuid &id) override;
    Result<HistoryRemoval> clearHistory(bool keepFavorites) override;
    Result<HistoryRemoval> pruneItems(const RetentionPolicy &policy) override;
    Result<Tag> ensureTag(const QString &name, const QString &color) override;
    // One transaction for all of them.
    Result<QList<Tag>> ensureTags(
        const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written = {}) override;
    Result<Tag> updateTag(const Tag &tag) override;
    Result<void> deleteTag(qint64 id) override;
    Result<QList<QUuid>> loadItemIDs() override;
    // Counted by the database from the stored payloads, none of them decoded here.
    Result<QHash<qint64, qint64>> tagItemCounts() override;
    Result<QList<ClipboardItem>> loadItems(const QList<QUuid> &ids) override;
    // Found through the index of the kinds.
    Result<QList<ClipboardItem>> loadItemsOfKind(ClipboardKind kind) override;
    // Its own writes counted as they are made, and the others' from the file's data_version.
    HistoryWriteMark writeMark() override;
    std::optional<HistoryStoreNotice> takeNotice() override;
    bool isPrepared() const override;
    void prepare() override;
    void stopPreparing() override;
    void interrupt() override;
    // Reads the file through a read-only connection of its own (PRAGMA integrity_check), which takes no lock from
    // the store's: the operations of other threads go on meanwhile, and the first of them interrupts it.
    WholeCheck checkWholeHistory() override;
    void stopChecking() override;

private:
    enum class Access { reads, writes };
    // Runs one public operation under the lock. A write is refused while the history can only be read. When the
    // outermost operation meets a damaged file, the file is recovered and the operation runs once more on the new
    // one.
    template<typename Operation> auto guarded(Access access, Operation operation) -> decltype(operation());
    // Whether this process may write in the history's folder and to the file (when there is one).
    bool canWrite() const;
    // Opens an existing history that cannot be written to, for reading only.
    Result<void> openReadOnly();
    // Fails with HistoryStoreError::readOnly while the history can only be read; a folder that has become writable
    // meanwhile is opened afresh for writing.
    Result<void> checkWritable();
    // Keeps the damaged file aside and goes on with a new file made of what can be read from it. Once per store;
    // true when the store then works on the new file. Until the new file is complete the store stays on the damaged
    // one, which is where it stays when `stopped` answers true on the way.
    bool recoverDamagedDatabase(const std::function<bool()> &stopped);
    // A recovery cut short after its new file was complete: that file becomes the history.
    void adoptFinishedRecovery();

    // Whether a preparation under way has been asked to stop (then every statement it runs is interrupted).
    bool preparationStopped() const;
    // Has the statements of the connection interrupted once a preparation is asked to stop.
    void interruptWhenStopped(sqlite3 *db);

    // SQLiteHistoryConnection, as the parts are given it
    SQLiteHistoryConnection &connection() { return *this; }
    Result<void> open() override;
    Result<SQLiteHistoryStatement> prepare(const char *sql) override;
    Result<void> exec(const char *sql) override;
    Result<void> execute(const char *sql, const QString &text) override;
    Result<void> inTransaction(const std::function<Result<void>()> &body, bool keepOnFailure) override;
    sqlite3 *handle() const override { return m_db; }
    quint64 handleNumber() const override { return m_handleNumber; }
    QRecursiveMutex &lock() override { return m_lock; }
    HistoryStoreError sqliteFailure(HistoryStoreError::Value value) const override;
    bool isInterrupted() const override { return m_interrupted.load(); }

    // Whether the open file holds the history's tables, or none at all (a new file). Reads only.
    Result<void> checkOwnTables();
    // Switches the file to the write-ahead log; a file that another connection holds is switched at a later
    // operation. `wait` allows the busy wait.
    void useWriteAheadLog(bool wait);

    // The check of the whole file, and the operations it gives way to.
    enum class Damage { none, found, unknown };
    // Whether the file's pages hold together, read through the check's own connection; unknown when the check was
    // cut short or could not read the file just now.
    Damage findDamage();
    // Whether a check under way is to end: another operation is running or waiting, or the program is going.
    bool checkMustStop() const;
    void interruptCheck();
    // Held by each operation for as long as it runs: a check on another thread gives way to it.
    class GiveWay
    {
    public:
        explicit GiveWay(SQLiteHistoryStore &store);
        ~GiveWay();
        Q_DISABLE_COPY_MOVE(GiveWay)

    private:
        SQLiteHistoryStore &m_store;
        const bool m_counted;
    };
    std::atomic<bool> m_stopChecking {false};
    std::atomic<Qt::HANDLE> m_checkingThread {nullptr}; // the thread that runs the check, while it runs
    std::atomic<int> m_operationsOfOthers {0}; // operations of other threads than the check's, running or waiting
    std::atomic<bool> m_checkGaveWay {false};
    sqlite3 *m_checkHandle = nullptr; // the check's connection while it reads, under m_handleLock
    quint64 m_salvages = 0; // damaged files put aside, under m_lock

    enum class Preparation { pending, running, done };
    std::atomic<Preparation> m_preparation {Preparation::pending};
    std::atomic<Qt::HANDLE> m_preparingThread {nullptr}; // the thread that runs the preparation, while it runs
    std::atomic<bool> m_stopPreparing {false};
    std::atomic<bool> m_interrupted {false};
    // The handle changes under this lock (on the thread of the operation), so that interrupt() may reach it from
    // another thread.
    std::mutex m_handleLock;
    void setHandle(sqlite3 *db);
    void closeHandle();
    void interruptRunningStatement();

    const QString m_databasePath;
    const WriteGate m_mayWrite;
    QRecursiveMutex m_lock;
    sqlite3 *m_db = nullptr;
    quint64 m_handleNumber = 0;
    bool m_prepareSchemaOnOpen = false;
    bool m_journalModeSettled = false; // in write-ahead-log mode, or it cannot be had for this file
    bool m_readOnly = false; // opened for reading only: the history cannot be written to
    bool m_toldReadOnly = false;
    bool m_recoveryTried = false;
    int m_operationDepth = 0; // public operations running, the outermost first
    std::atomic<quint64> m_ownWrites {0}; // the writes made, salvages included
    std::optional<HistoryStoreNotice> m_notice;
    // The parts, each on this connection.
    const std::unique_ptr<SQLiteHistoryItemRows> m_items;
    const std::unique_ptr<SQLiteHistoryTags> m_tags;
    const std::unique_ptr<SQLiteHistorySchema> m_schema;
};
