#pragma once

#include "HistoryStore.h"

#include <QString>

#include <functional>

class SQLiteHistoryConnection;
class SQLiteHistoryItemRows;
class SQLiteHistoryTags;

// The store's schema: setting it up, and bringing an older history into its current form, on the connection it is
// given.
class SQLiteHistorySchema
{
public:
    template<typename T> using Result = HistoryStore::Result<T>;
    // Told the number of rows rewritten so far, after each row, while the history is brought into the current form.
    using MigrationProgress = std::function<void(qint64 rewritten)>;
    // Told what the user is to hear of (the disk lacks the room a migration needs).
    using Notify = std::function<void(const HistoryStoreNotice &notice)>;

    SQLiteHistorySchema(SQLiteHistoryConnection &connection, SQLiteHistoryItemRows &items, SQLiteHistoryTags &tags,
        QString databasePath, MigrationProgress migrationProgress, Notify notify)
        : m_connection(connection)
        , m_items(items)
        , m_tags(tags)
        , m_databasePath(std::move(databasePath))
        , m_migrationProgress(std::move(migrationProgress))
        , m_notify(std::move(notify))
    { }
    Q_DISABLE_COPY_MOVE(SQLiteHistorySchema)

    // Makes the tables that are missing and migrates what an older history holds.
    Result<void> setUp();

    // The schema version the file is in.
    static Result<qint64> userVersion(SQLiteHistoryConnection &connection);

private:
    Result<bool> columnExists(const QString &column, const QString &table);
    Result<void> setUserVersion(int version);
    Result<void> migrateLegacyTags();
    Result<void> backfillContentKeys();
    Result<void> migrateToVersion1();
    Result<void> migrateToVersion2();
    // Rich text stored without its shown text in its search text gets its search text built again, in one
    // transaction.
    Result<void> rebuildSearchTextOfMarkup();
    // Whether the disk that holds the history has this many bytes free (true where it cannot be told).
    bool hasRoomFor(qint64 bytes) const;
    // The bytes that the history's file and its log take now.
    qint64 fileBytes() const;
    // Gives the free pages back to the file system when they are most of the file, where the disk has room for
    // the copy that compacting writes.
    void compactWhenMostlyFree();

    SQLiteHistoryConnection &m_connection;
    SQLiteHistoryItemRows &m_items;
    SQLiteHistoryTags &m_tags;
    const QString m_databasePath;
    const MigrationProgress m_migrationProgress;
    const Notify m_notify;
};
