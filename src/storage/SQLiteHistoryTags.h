#pragma once

#include "HistoryStore.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

class SQLiteHistoryConnection;
class SQLiteHistoryItemRows;

// The store's tags: reading, making, changing and deleting them, and rewriting the items that carry them. Every
// operation runs on the connection it is given, under its lock.
class SQLiteHistoryTags
{
public:
    template<typename T> using Result = HistoryStore::Result<T>;

    SQLiteHistoryTags(SQLiteHistoryConnection &connection, SQLiteHistoryItemRows &items)
        : m_connection(connection), m_items(items)
    { }
    Q_DISABLE_COPY_MOVE(SQLiteHistoryTags)

    Result<QList<Tag>> loadTags();
    // Counted by the database from the stored payloads, none of them decoded here.
    Result<QHash<qint64, qint64>> tagItemCounts();
    Result<Tag> ensureTag(const QString &name, const QString &color);
    // One transaction for all of them.
    Result<QList<Tag>> ensureTags(const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written);
    Result<Tag> updateTag(const Tag &tag);
    Result<void> deleteTag(qint64 id);

    // The stored tags' names by id, as the items' search texts name them.
    static Result<QHash<qint64, QString>> namesByID(SQLiteHistoryConnection &connection);

private:
    static Result<QList<Tag>> loadFrom(SQLiteHistoryConnection &connection);
    Result<std::optional<Tag>> findTag(const QString &name);
    Result<void> rewriteItemsCarryingTag(qint64 tagID, bool removeTag);

    SQLiteHistoryConnection &m_connection;
    SQLiteHistoryItemRows &m_items;
};
