#pragma once

#include "HistoryStore.h"
#include "SQLiteHistoryStatement.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

class SQLiteHistoryConnection;
namespace SQLiteHistoryInternals {
struct StoredKey;
}

// The store's item rows: writing, reading, merging, touching and removing them. Every operation runs on the
// connection it is given, under its lock.
class SQLiteHistoryItemRows
{
public:
    template<typename T> using Result = HistoryStore::Result<T>;

    explicit SQLiteHistoryItemRows(SQLiteHistoryConnection &connection) : m_connection(connection) { }
    Q_DISABLE_COPY_MOVE(SQLiteHistoryItemRows)

    Result<QList<ClipboardItem>> loadRecentItems(qint64 limit, HistoryStore::Texts texts);
    Result<HistoryPart> loadRecentItemsPart(
        const std::optional<HistoryPartPosition> &after, qint64 limit, HistoryStore::Texts texts);
    Result<QList<ClipboardItem>> loadRecentItemOrder(qint64 limit, HistoryStore::OrderKeys keys);
    Result<QList<QUuid>> loadItemIDs();
    Result<QList<ClipboardItem>> loadItems(const QList<QUuid> &ids);
    Result<QList<ClipboardItem>> loadItemsOfKind(ClipboardKind kind);
    Result<ClipboardItem> insertOrMerge(const ClipboardItem &item, bool copySequenceModeEnabled);
    Result<ClipboardItem> insertOrMergeText(
        const ClipboardItem &item, const WholeCapturedText &whole, bool copySequenceModeEnabled);
    Result<void> upsert(const ClipboardItem &item);
    Result<void> upsertItems(const QList<ClipboardItem> &items);
    Result<QList<ClipboardItem>> importItems(const QList<HistoryStore::ImportedItem> &items);
    Result<std::optional<ClipboardItem>> touchItem(
        const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount);
    Result<void> deleteItem(const QUuid &id);
    Result<HistoryRemoval> clearHistory(bool keepFavorites);
    Result<HistoryRemoval> pruneItems(const RetentionPolicy &policy);

    // Writes the items as they are, each in its row (inside the caller's transaction, if any).
    Result<void> writeItems(const QList<ClipboardItem> &items);
    // Every readable stored item that the function selects (it may change the item), with its search text
    // rebuilt from the current tag names.
    Result<QList<ClipboardItem>> storedItemsWithFreshSearchText(const std::function<bool(ClipboardItem &)> &select);

private:
    struct RemovableItem
    {
        QUuid id;
        QStringList assetPaths;
    };

    // A lookup's statement, kept for the lookups that follow (an import looks up each of its items).
    struct LatestItemLookup
    {
        std::optional<SQLiteHistoryStatement> statement;
        bool eitherForm = false; // the statement finds a long key in either form
    };
    Result<std::optional<ClipboardItem>> findLatestItem(ClipboardKind kind, const QString &contentKey);
    // `contentKey` gives the key as text, asked for only while a history in an older form may hold it so.
    Result<std::optional<ClipboardItem>> findLatestItem(ClipboardKind kind,
        const SQLiteHistoryInternals::StoredKey &key, const std::function<QString()> &contentKey,
        LatestItemLookup *lookup = nullptr);
    // The capture merged into the stored item of the same content, and written.
    Result<ClipboardItem> mergeInto(const ClipboardItem &old, const ClipboardItem &item, bool copySequenceModeEnabled);
    Result<SQLiteHistoryStatement> prepareRowWrite();
    // Writes one item whose stored key the caller has already.
    Result<void> writeItem(const ClipboardItem &item, const SQLiteHistoryInternals::StoredKey &key);
    Result<void> writeRow(
        SQLiteHistoryStatement &statement, const ClipboardItem &item, const SQLiteHistoryInternals::StoredKey &key);
    // Binds every column of a row write but the search text (6) and the key (7).
    static Result<void> bindRow(
        SQLiteHistoryStatement &statement, const ClipboardItem &item, const QByteArray &payload);
    // `kept`, when given, holds the statement from one look-up to the next.
    Result<std::optional<ClipboardItem>> loadItem(
        const QUuid &id, std::optional<SQLiteHistoryStatement> *kept = nullptr);
    Result<QList<RemovableItem>> removableItems(
        SQLiteHistoryStatement &query, const RetentionPolicy *policy, double *recheckFrom);
    Result<void> deleteItems(const QList<QUuid> &ids);
    // Pruning walks forward from where the last prune of each kind stopped: every row of the kind copied
    // before its mark is one that pruning keeps (a favourite, a tagged item or a row that cannot be read),
    // unless a later write put an expirable item there, which moves the mark back.
    void noteWritten(const ClipboardItem &item);

    SQLiteHistoryConnection &m_connection;
    std::array<std::optional<double>, ClipboardKind::allCases.size()> m_pruneMarks;
    // The handle on which every long key was seen to be held as its digest: the history's form only moves
    // forward, so its version need not be read again at every capture until the file is opened afresh.
    quint64 m_digestKeysOnHandle = 0;
};
