// The store's item rows: writing, reading, merging, touching and removing them.

#include "SQLiteHistoryItemRows.h"

#include "CompactHolding.h"
#include "MergedCopy.h"
#include "SQLiteHistoryInternals.h"
#include "SQLiteHistorySchema.h"
#include "SQLiteHistoryStatement.h"
#include "SQLiteHistoryTags.h"

#include <QVarLengthArray>

#include "Coding.h"
#include "SQLiteHistoryRows.h"

#include <QMutexLocker>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <utility>

using namespace SQLiteHistoryRows;
using namespace SQLiteHistoryInternals;

Result<void> SQLiteHistoryItemRows::writeItems(const QList<ClipboardItem> &items)
{
    if (items.isEmpty())
        return {};
    // An item that holds only the start of its text would overwrite the whole with that start.
    for (const ClipboardItem &item : items) {
        if (item.isTextBounded())
            return Result<void>::failure(HistoryStoreError::bindFailed);
    }
    auto statement = prepareRowWrite();
    if (!statement)
        return Result<void>::failure(statement.error());
    for (const ClipboardItem &item : items) {
        if (auto written = writeRow(*statement, item, storedKey(item.kind, item.contentKey())); !written)
            return written;
    }
    return {};
}

Result<void> SQLiteHistoryItemRows::writeItem(const ClipboardItem &item, const StoredKey &key)
{
    if (item.isTextBounded())
        return Result<void>::failure(HistoryStoreError::bindFailed);
    if (auto opened = m_connection.open(); !opened)
        return opened;
    auto statement = prepareRowWrite();
    if (!statement)
        return Result<void>::failure(statement.error());
    return writeRow(*statement, item, key);
}

Result<void> SQLiteHistoryItemRows::writeRow(
    SQLiteHistoryStatement &statement, const ClipboardItem &item, const StoredKey &key)
{
    const QByteArray payload = encodePayload(item);
    statement.reset();
    if (auto bound = bindRow(statement, item, payload); !bound)
        return bound;
    if (auto bound = statement.bindText(6, item.searchText); !bound)
        return bound;
    if (auto bound = statement.bindKey(7, key); !bound)
        return bound;
    if (auto done = statement.run(); !done)
        return done;
    noteWritten(item);
    return {};
}

Result<SQLiteHistoryStatement> SQLiteHistoryItemRows::prepareRowWrite()
{
    return m_connection.prepare("INSERT OR REPLACE INTO clips (id, kind, copiedAt, favorite, sourceApp, searchText, "
                                "contentKey, payload)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?);");
}

Result<void> SQLiteHistoryItemRows::bindRow(
    SQLiteHistoryStatement &statement, const ClipboardItem &item, const QByteArray &payload)
{
    // Everything but the search text and the key.
    if (auto bound = statement.bindText(1, Coding::uuidString(item.id)); !bound)
        return bound;
    if (auto bound = statement.bindText(2, item.kind.rawValue()); !bound)
        return bound;
    statement.bindDouble(3, secondsSince1970(item.copiedAt));
    statement.bindInt64(4, item.isFavorite ? 1 : 0);
    if (auto bound = statement.bindOptionalText(5, item.extras().sourceAppName); !bound)
        return bound;
    statement.bindBlob(8, payload);
    return {};
}

void SQLiteHistoryItemRows::noteWritten(const ClipboardItem &item)
{
    auto &mark = m_pruneMarks[static_cast<ClipboardKind::Value>(item.kind)];
    if (!mark || !isExpirable(item))
        return;
    const double copiedAt = secondsSince1970(item.copiedAt);
    if (copiedAt < *mark)
        mark = copiedAt;
}

Result<void> SQLiteHistoryItemRows::upsert(const ClipboardItem &item)
{
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return opened;
    return writeItems({item});
}

Result<void> SQLiteHistoryItemRows::upsertItems(const QList<ClipboardItem> &items)
{
    Locker locker(&m_connection.lock());
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return upsert(items.first());
    return m_connection.inTransaction([&] { return writeItems(items); }, true);
}

Result<QList<ClipboardItem>> SQLiteHistoryItemRows::importItems(const QList<HistoryStore::ImportedItem> &items)
{
    using R = Result<QList<ClipboardItem>>;
    Locker locker(&m_connection.lock());
    QList<ClipboardItem> written;
    if (items.isEmpty())
        return written;
    for (const HistoryStore::ImportedItem &imported : items) {
        if (imported.item.isTextBounded())
            return R::failure(HistoryStoreError::bindFailed);
    }
    std::optional<QHash<qint64, QString>> names; // read at the first merge
    auto done = m_connection.inTransaction(
        [&]() -> Result<void> {
            // Each statement is prepared once for all the items.
            LatestItemLookup lookup;
            std::optional<SQLiteHistoryStatement> byID;
            auto write = prepareRowWrite();
            if (!write)
                return Result<void>::failure(write.error());
            for (const HistoryStore::ImportedItem &imported : items) {
                ClipboardItem item = imported.item;
                const QString contentKey = item.contentKey();
                const StoredKey key = storedKey(item.kind, contentKey);
                // The row of the item's id, when there is one: a damaged row counts as other content.
                auto own = loadItem(item.id, &byID);
                if (!own && own.error().value() != HistoryStoreError::decodingFailed)
                    return Result<void>::failure(own.error());
                const bool idTaken = !own || own->has_value();
                std::optional<ClipboardItem> stored;
                if (item.kind == ClipboardKind::image) {
                    // A picture's key is made of what is said about it (its source, its tags), not of the picture:
                    // only the item found to show the same image is the same.
                    if (imported.samePictureAs) {
                        auto same = loadItem(*imported.samePictureAs, &byID);
                        if (!same && same.error().value() != HistoryStoreError::decodingFailed)
                            return Result<void>::failure(same.error());
                        if (same && *same && (**same).kind == ClipboardKind::image)
                            stored = std::move(*same);
                    }
                } else if (own && *own && (**own).kind == item.kind && (**own).contentKey() == contentKey) {
                    stored = std::move(*own);
                } else {
                    auto found = findLatestItem(
                        item.kind, key, [&contentKey] { return contentKey; }, &lookup);
                    if (!found)
                        return Result<void>::failure(found.error());
                    stored = std::move(*found);
                }
                if (!stored) {
                    // Another content under an id the history has already is another item: both are kept.
                    if (idTaken)
                        item.id = QUuid::createUuid();
                    if (auto row = writeRow(*write, item, key); !row)
                        return row;
                    written.append(item);
                    continue;
                }
                if (!names) {
                    auto read = SQLiteHistoryTags::namesByID(m_connection);
                    if (!read)
                        return Result<void>::failure(read.error());
                    names = std::move(*read);
                }
                ClipboardItem merged = MergedCopy::merged(*stored, item, MergedCopy::Origin::imported);
                merged = merged.refreshingSearchText(tagNamesOf(merged.extras().tags, *names));
                if (auto row = writeRow(*write, merged, storedKey(merged.kind, merged.contentKey())); !row)
                    return row;
                written.append(merged);
            }
            return {};
        },
        true);
    if (!done)
        return R::failure(done.error());
    return written;
}

Result<QList<ClipboardItem>> SQLiteHistoryItemRows::storedItemsWithFreshSearchText(
    const std::function<bool(ClipboardItem &)> &select)
{
    using R = Result<QList<ClipboardItem>>;
    auto names = SQLiteHistoryTags::namesByID(m_connection);
    if (!names)
        return R::failure(names.error());
    auto query = m_connection.prepare("SELECT payload, copiedAt, searchText FROM clips;");
    if (!query)
        return R::failure(query.error());
    QList<ClipboardItem> selected;
    auto read = query->forEachRow([&] {
        const auto payload = query->blob(0);
        if (!payload)
            return;
        auto item = decodeRow(
            *payload, [&] { return query->heldText(2); }, query->real(1));
        if (!item || !select(*item))
            return;
        selected.append(item->refreshingSearchText(tagNamesOf(item->extras().tags, *names)));
    });
    if (!read)
        return R::failure(read.error());
    return selected;
}

// --- Reading ------------------------------------------------------------------------------------------------

Result<QList<ClipboardItem>> SQLiteHistoryItemRows::loadRecentItems(qint64 limit, HistoryStore::Texts texts)
{
    using R = Result<QList<ClipboardItem>>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    if (limit <= 0)
        limit = HistoryStore::defaultRecentItemLimit;
    auto statement = m_connection.prepare(
        "SELECT payload, copiedAt, searchText FROM clips ORDER BY copiedAt DESC, id DESC LIMIT ?;");
    if (!statement)
        return R::failure(statement.error());
    statement->bindInt64(1, limit);
    QList<ClipboardItem> items;
    QSet<QUuid> seen;
    // The items are held compactly as they are read (their names shared, and their texts cut where asked). Were each
    // item to hold its own names and whole text until the model shares or cuts them, the blocks freed then would
    // leave holes all through a long history's heap, which every later allocation would search.
    CompactHolding holding;
    auto read = statement->forEachRow([&] {
        const auto payload = statement->blob(0);
        if (!payload)
            return;
        auto item = decodeRow(
            *payload, [&] { return statement->heldText(2); }, statement->real(1));
        if (!item || seen.contains(item->id))
            return;
        seen.insert(item->id);
        if (texts == HistoryStore::Texts::heldForMemory)
            holding.hold(*item);
        else
            holding.shareNames(*item);
        items.append(std::move(item).value());
    });
    if (!read)
        return R::failure(read.error());
    // A history is read whole once in a while (at start, after an import); the connection keeps none of the pages it
    // read.
    sqlite3_db_release_memory(m_connection.handle());
    return CompactHolding::listWithRoomAhead(std::move(items));
}

Result<HistoryPart> SQLiteHistoryItemRows::loadRecentItemsPart(
    const std::optional<HistoryPartPosition> &after, qint64 limit, HistoryStore::Texts texts)
{
    using R = Result<HistoryPart>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    if (limit <= 0)
        limit = HistoryStore::defaultRecentItemLimit;
    // The id orders the rows of one copy time, so that a part ends where the next begins.
    auto statement = m_connection.prepare(after
            ? "SELECT payload, copiedAt, searchText, id FROM clips WHERE copiedAt <= ?1 AND (copiedAt < ?1 OR id < ?2) "
              "ORDER BY copiedAt DESC, id DESC LIMIT ?3;"
            : "SELECT payload, copiedAt, searchText, id FROM clips ORDER BY copiedAt DESC, id DESC LIMIT ?3;");
    if (!statement)
        return R::failure(statement.error());
    if (after) {
        statement->bindDouble(1, after->copiedAt);
        if (auto bound = statement->bindText(2, after->id); !bound)
            return R::failure(bound.error());
    }
    statement->bindInt64(3, limit);
    HistoryPart part;
    HistoryPartPosition last;
    qint64 rows = 0;
    CompactHolding holding;
    auto read = statement->forEachRow([&] {
        ++rows;
        last.copiedAt = statement->real(1);
        last.id = statement->text(3).value_or(QString());
        const auto payload = statement->blob(0);
        if (!payload)
            return;
        auto item = decodeRow(
            *payload, [&] { return statement->heldText(2); }, statement->real(1));
        if (!item)
            return;
        if (texts == HistoryStore::Texts::heldForMemory)
            holding.hold(*item);
        else
            holding.shareNames(*item);
        part.items.append(std::move(item).value());
    });
    if (!read)
        return R::failure(read.error());
    // As for a history read whole: the connection keeps none of the pages it read, and the list has room for captures.
    sqlite3_db_release_memory(m_connection.handle());
    part.items = CompactHolding::listWithRoomAhead(std::move(part.items));
    if (rows == limit) {
        last.rowsRead = (after ? after->rowsRead : 0) + rows;
        part.next = std::move(last);
    }
    return part;
}

Result<QList<ClipboardItem>> SQLiteHistoryItemRows::loadRecentItemOrder(qint64 limit, HistoryStore::OrderKeys keys)
{
    using R = Result<QList<ClipboardItem>>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    if (limit <= 0)
        limit = HistoryStore::defaultRecentItemLimit;
    // The copy time and the favourite mark have columns of their own; the rest is read from the payload only when
    // asked for (one parse of it a row, which the database keeps for the row's other members). A payload that is no
    // JSON is a row that cannot be read: it is left out, as every read leaves it out, rather than failing the read of
    // every other row. The member names are those ClipboardItem::toJson writes.
    const bool whole = keys == HistoryStore::OrderKeys::whole;
    const auto read = [&](bool favorites) -> R {
        // The favourites through their own index, the others through that of the copy times.
        QByteArray sql = "SELECT id, copiedAt, favorite";
        if (whole)
            sql += ", json_extract(CAST(payload AS TEXT), '$.firstCopiedAt'), "
                   "json_extract(CAST(payload AS TEXT), '$.copyCount'), "
                   "json_extract(CAST(payload AS TEXT), '$.byteSize'), "
                   "json_extract(CAST(payload AS TEXT), '$.copySequenceID'), "
                   "json_extract(CAST(payload AS TEXT), '$.copySequenceOrder')";
        sql += favorites ? " FROM clips WHERE favorite <> 0" : " FROM clips WHERE favorite = 0";
        if (whole)
            sql += " AND json_valid(CAST(payload AS TEXT))";
        sql += favorites ? " ORDER BY copiedAt DESC, id DESC;" : " ORDER BY copiedAt DESC, id DESC LIMIT ?;";
        auto statement = m_connection.prepare(sql.constData());
        if (!statement)
            return R::failure(statement.error());
        if (!favorites)
            statement->bindInt64(1, limit);
        QList<ClipboardItem> items;
        auto rows = statement->forEachRow([&] {
            // The ids are the table's key: no row repeats one.
            const auto id = Coding::uuidFromString(statement->text(0).value_or(QString()));
            if (!id)
                return;
            ClipboardItem item;
            item.id = *id;
            item.copiedAt = QDateTime::fromMSecsSinceEpoch(qRound64(statement->real(1) * 1000.0), Qt::UTC);
            item.isFavorite = statement->int64(2) != 0;
            item.firstCopiedAt = item.copiedAt;
            if (whole) {
                if (auto first = Coding::dateFromIso8601(statement->text(3).value_or(QString())))
                    item.firstCopiedAt = *first;
                item.copyCount = statement->int64(4);
                item.byteSize = statement->int64(5);
                if (!statement->isNull(6)) {
                    if (auto sequence = Coding::dateFromIso8601(statement->text(6).value_or(QString())))
                        item.mutableExtras().copySequenceID = *sequence;
                }
                if (!statement->isNull(7))
                    item.mutableExtras().copySequenceOrder = statement->int64(7);
            }
            items.append(std::move(item));
        });
        if (!rows)
            return R::failure(rows.error());
        return items;
    };
    auto favorites = read(true);
    if (!favorites || keys == HistoryStore::OrderKeys::favorites)
        return favorites;
    auto others = read(false);
    if (!others)
        return others;
    // Newest first, as the rows were read.
    QList<ClipboardItem> items;
    items.reserve(favorites->size() + others->size());
    std::merge(std::make_move_iterator(others->begin()), std::make_move_iterator(others->end()),
        std::make_move_iterator(favorites->begin()), std::make_move_iterator(favorites->end()),
        std::back_inserter(items), [](const ClipboardItem &a, const ClipboardItem &b) {
            return a.copiedAt != b.copiedAt ? a.copiedAt > b.copiedAt
                                            : Coding::uuidString(a.id) > Coding::uuidString(b.id);
        });
    return items;
}

Result<QList<QUuid>> SQLiteHistoryItemRows::loadItemIDs()
{
    using R = Result<QList<QUuid>>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    auto statement = m_connection.prepare("SELECT id FROM clips ORDER BY copiedAt DESC;");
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

Result<QList<ClipboardItem>> SQLiteHistoryItemRows::loadItems(const QList<QUuid> &ids)
{
    using R = Result<QList<ClipboardItem>>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    QList<ClipboardItem> items;
    if (ids.isEmpty())
        return items;
    auto statement = m_connection.prepare("SELECT payload, copiedAt, searchText FROM clips WHERE id = ? LIMIT 1;");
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
                *payload, [&] { return statement->heldText(2); }, statement->real(1)))
            items.append(std::move(item).value());
    }
    return items;
}

Result<QList<ClipboardItem>> SQLiteHistoryItemRows::loadItemsOfKind(ClipboardKind kind)
{
    using R = Result<QList<ClipboardItem>>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    auto statement = m_connection.prepare("SELECT payload, copiedAt, searchText FROM clips WHERE kind = ?;");
    if (!statement)
        return R::failure(statement.error());
    if (auto bound = statement->bindText(1, kind.rawValue()); !bound)
        return R::failure(bound.error());
    QList<ClipboardItem> items;
    auto read = statement->forEachRow([&] {
        const auto payload = statement->blob(0);
        if (!payload)
            return;
        if (auto item = decodeRow(
                *payload, [&] { return statement->heldText(2); }, statement->real(1)))
            items.append(std::move(item).value());
    });
    if (!read)
        return R::failure(read.error());
    return items;
}

Result<std::optional<ClipboardItem>> SQLiteHistoryItemRows::findLatestItem(
    ClipboardKind kind, const QString &contentKey)
{
    return findLatestItem(kind, storedKey(kind, contentKey), [&contentKey] { return contentKey; });
}

Result<std::optional<ClipboardItem>> SQLiteHistoryItemRows::findLatestItem(
    ClipboardKind kind, const StoredKey &key, const std::function<QString()> &contentKey, LatestItemLookup *lookup)
{
    using R = Result<std::optional<ClipboardItem>>;
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    // Until the history is in the current form, a long key may still stand in a row as its text.
    bool eitherForm = false;
    if (key.isDigest && m_digestKeysOnHandle != m_connection.handleNumber()) {
        auto version = SQLiteHistorySchema::userVersion(m_connection);
        if (!version)
            return R::failure(version.error());
        eitherForm = *version < 2;
        // A version read inside a transaction may yet be rolled back.
        if (!eitherForm && sqlite3_get_autocommit(m_connection.handle()))
            m_digestKeysOnHandle = m_connection.handleNumber();
    }
    LatestItemLookup own;
    LatestItemLookup &kept = lookup ? *lookup : own;
    if (kept.statement && kept.eitherForm == eitherForm) {
        kept.statement->reset();
    } else {
        kept.statement.reset();
        auto prepared = m_connection.prepare(eitherForm
                ? "SELECT payload, copiedAt, searchText FROM clips WHERE kind = ?1 AND (contentKey = ?2 "
                  "OR contentKey = ?3) "
                  "ORDER BY copiedAt DESC LIMIT 1;"
                : "SELECT payload, copiedAt, searchText FROM clips WHERE kind = ?1 AND contentKey = ?2 "
                  "ORDER BY copiedAt DESC LIMIT 1;");
        if (!prepared)
            return R::failure(prepared.error());
        kept.statement.emplace(std::move(prepared).value());
        kept.eitherForm = eitherForm;
    }
    SQLiteHistoryStatement *statement = &*kept.statement;
    // A statement kept for the next lookup ends its read here, before anything is written.
    const auto ended = qScopeGuard([statement] { statement->reset(); });
    if (auto bound = statement->bindText(1, kind.rawValue()); !bound)
        return R::failure(bound.error());
    if (auto bound = statement->bindKey(2, key); !bound)
        return R::failure(bound.error());
    if (eitherForm) {
        if (auto bound = statement->bindText(3, contentKey()); !bound)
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
        *payload, [&] { return statement->heldText(2); }, statement->real(1));
    if (!item)
        return std::optional<ClipboardItem>();
    return std::optional<ClipboardItem>(std::move(item).value());
}

Result<std::optional<ClipboardItem>> SQLiteHistoryItemRows::loadItem(
    const QUuid &id, std::optional<SQLiteHistoryStatement> *kept)
{
    using R = Result<std::optional<ClipboardItem>>;
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    std::optional<SQLiteHistoryStatement> own;
    std::optional<SQLiteHistoryStatement> &statement = kept ? *kept : own;
    if (statement) {
        statement->reset();
    } else {
        auto prepared = m_connection.prepare("SELECT payload, copiedAt, searchText FROM clips WHERE id = ? LIMIT 1;");
        if (!prepared)
            return R::failure(prepared.error());
        statement.emplace(std::move(prepared).value());
    }
    // A statement kept for the next lookup ends its read here, before anything is written.
    const auto ended = qScopeGuard([&statement] { statement->reset(); });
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
        *payload, [&] { return statement->heldText(2); }, statement->real(1));
    if (!item)
        return R::failure(HistoryStoreError(HistoryStoreError::decodingFailed, item.error()));
    return std::optional<ClipboardItem>(std::move(item).value());
}

// --- Captures and edits -------------------------------------------------------------------------------------

Result<ClipboardItem> SQLiteHistoryItemRows::insertOrMerge(const ClipboardItem &item, bool copySequenceModeEnabled)
{
    using R = Result<ClipboardItem>;
    Locker locker(&m_connection.lock());
    // The key's digest (of a long key) is taken once, for the search and the write.
    const QString contentKey = item.contentKey();
    const StoredKey key = storedKey(item.kind, contentKey);
    auto existing = findLatestItem(item.kind, key, [&contentKey] { return contentKey; });
    if (!existing)
        return R::failure(existing.error());
    if (!*existing) {
        if (auto written = writeItem(item, key); !written)
            return R::failure(written.error());
        return item;
    }
    return mergeInto(**existing, item, copySequenceModeEnabled);
}

Result<ClipboardItem> SQLiteHistoryItemRows::insertOrMergeText(
    const ClipboardItem &item, const WholeCapturedText &whole, bool copySequenceModeEnabled)
{
    using R = Result<ClipboardItem>;
    Locker locker(&m_connection.lock());
    // The key is the search text (a plain text has no HTML), its digest taken of the UTF-8 as it is.
    const StoredKey key = storedKey(item.kind, whole.searchTextUtf8, whole.searchTextLength);
    auto existing = findLatestItem(item.kind, key, [&] { return QString::fromUtf8(whole.searchTextUtf8); });
    if (!existing)
        return R::failure(existing.error());
    if (*existing) {
        // A repeated copy: rare enough for a long text to be merged whole.
        auto merged = mergeInto(**existing, whole.wholeItem(item), copySequenceModeEnabled);
        if (!merged)
            return merged;
        return merged->boundedForMemory();
    }
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    auto statement = prepareRowWrite();
    if (!statement)
        return R::failure(statement.error());
    const QByteArray payload = encodePayloadOfStartingText(item, whole.textLength);
    if (auto bound = bindRow(*statement, item, payload); !bound)
        return R::failure(bound.error());
    if (auto bound = statement->bindUtf8(6, whole.searchTextUtf8); !bound)
        return R::failure(bound.error());
    if (auto bound = statement->bindKey(7, key); !bound)
        return R::failure(bound.error());
    if (auto done = statement->run(); !done)
        return R::failure(done.error());
    noteWritten(item);
    return item;
}

Result<ClipboardItem> SQLiteHistoryItemRows::mergeInto(
    const ClipboardItem &old, const ClipboardItem &item, bool copySequenceModeEnabled)
{
    using R = Result<ClipboardItem>;
    ClipboardItem merged = MergedCopy::merged(old, item, MergedCopy::Origin::repeatedCopy, copySequenceModeEnabled);
    auto names = SQLiteHistoryTags::namesByID(m_connection);
    if (!names)
        return R::failure(names.error());
    merged = merged.refreshingSearchText(tagNamesOf(merged.extras().tags, *names));

    if (auto written = upsert(merged); !written)
        return R::failure(written.error());
    return merged;
}

Result<std::optional<ClipboardItem>> SQLiteHistoryItemRows::touchItem(
    const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount)
{
    using R = Result<std::optional<ClipboardItem>>;
    if (!copiedAt && !incrementCopyCount)
        return std::optional<ClipboardItem>();
    Locker locker(&m_connection.lock());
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

Result<void> SQLiteHistoryItemRows::deleteItem(const QUuid &id)
{
    Locker locker(&m_connection.lock());
    return m_connection.execute("DELETE FROM clips WHERE id = ?;", Coding::uuidString(id));
}

Result<QList<SQLiteHistoryItemRows::RemovableItem>> SQLiteHistoryItemRows::removableItems(
    SQLiteHistoryStatement &query, const RetentionPolicy *policy, double *recheckFrom)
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
        const auto item = decodePayload(*payload, [&] { return query.heldText(3); });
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

Result<void> SQLiteHistoryItemRows::deleteItems(const QList<QUuid> &ids)
{
    if (ids.isEmpty())
        return {};
    if (auto opened = m_connection.open(); !opened)
        return opened;
    return m_connection.inTransaction(
        [&]() -> Result<void> {
            for (const QUuid &id : ids) {
                if (auto opened = m_connection.open(); !opened)
                    return opened;
                auto statement = m_connection.prepare("DELETE FROM clips WHERE id = ?;");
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

Result<HistoryRemoval> SQLiteHistoryItemRows::clearHistory(bool keepFavorites)
{
    using R = Result<HistoryRemoval>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    HistoryRemoval removal;
    if (keepFavorites) {
        auto query = m_connection.prepare("SELECT id, payload, copiedAt, searchText FROM clips;");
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
    auto query = m_connection.prepare("SELECT id, payload, searchText FROM clips;");
    if (!query)
        return R::failure(query.error());
    auto read = query->forEachRow([&] {
        const auto idText = query->text(0);
        if (const auto id = idText ? Coding::uuidFromString(*idText) : std::nullopt)
            removal.itemIDs.append(*id);
        if (const auto payload = query->blob(1)) {
            if (const auto item = decodePayload(*payload, [&] { return query->heldText(2); }))
                removal.assetPaths.append(assetPathsOf(*item));
        }
    });
    if (!read)
        return R::failure(read.error());
    if (auto cleared = m_connection.exec("DELETE FROM clips;"); !cleared)
        return R::failure(cleared.error());
    return removal;
}

Result<HistoryRemoval> SQLiteHistoryItemRows::pruneItems(const RetentionPolicy &policy)
{
    using R = Result<HistoryRemoval>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());

    HistoryRemoval removal;
    auto marks = m_pruneMarks;
    // The kinds are read in one transaction: a statement on its own takes the file's locks and gives them back.
    const bool ownsTransaction = sqlite3_get_autocommit(m_connection.handle()) != 0;
    if (ownsTransaction) {
        if (auto begun = m_connection.exec("BEGIN DEFERRED TRANSACTION;"); !begun)
            return R::failure(begun.error());
    }
    const auto read = [&]() -> Result<void> {
        // Each form of the query is compiled once for all the kinds: a prune runs at every capture, and compiling
        // costs more than reading the few rows that expired since the last one.
        std::optional<SQLiteHistoryStatement> sinceMark;
        std::optional<SQLiteHistoryStatement> everything;
        // The kinds mostly share one period, and a date in local time is costly to work out.
        QVarLengthArray<std::pair<int, std::optional<QDateTime>>, ClipboardKind::allCases.size()> cutoffs;
        for (const ClipboardKind::Value kind : ClipboardKind::allCases) {
            const int days = policy.retentionDays(kind);
            auto known = std::find_if(
                cutoffs.begin(), cutoffs.end(), [days](const auto &cutoff) { return cutoff.first == days; });
            if (known == cutoffs.end()) {
                cutoffs.append({days, policy.cutoff(kind)});
                known = cutoffs.end() - 1;
            }
            const std::optional<QDateTime> &cutoff = known->second;
            if (!cutoff)
                continue;
            const double before = secondsSince1970(*cutoff);
            const auto &mark = m_pruneMarks[kind];
            if (mark && before <= *mark)
                continue; // everything older was looked at already and is kept
            auto &query = mark ? sinceMark : everything;
            if (query) {
                query->reset();
            } else {
                // "+kind" keeps SQLite on the copy-time index, so only the rows that expired since the last prune are
                // read, not every row of the kind.
                auto prepared = mark ? m_connection.prepare("SELECT id, payload, copiedAt, searchText FROM clips "
                                                            "WHERE +kind = ? AND copiedAt >= ? AND copiedAt < ?;")
                                     : m_connection.prepare("SELECT id, payload, copiedAt, searchText FROM clips "
                                                            "WHERE +kind = ? AND copiedAt < ?;");
                if (!prepared)
                    return Result<void>::failure(prepared.error());
                query.emplace(std::move(prepared).value());
            }
            if (auto bound = query->bindText(1, ClipboardKind(kind).rawValue()); !bound)
                return Result<void>::failure(bound.error());
            if (mark) {
                query->bindDouble(2, *mark);
                query->bindDouble(3, before);
            } else {
                query->bindDouble(2, before);
            }
            double nextMark = before;
            auto removable = removableItems(*query, &policy, &nextMark);
            if (!removable)
                return Result<void>::failure(removable.error());
            for (const RemovableItem &item : *removable) {
                removal.itemIDs.append(item.id);
                removal.assetPaths.append(item.assetPaths);
            }
            marks[kind] = nextMark;
        }
        return {};
    }();
    // Only read, so ending it cannot lose anything; the deletions take the write lock on their own.
    if (ownsTransaction) {
        if (auto ended = m_connection.exec("COMMIT;"); !ended) {
            (void)m_connection.exec("ROLLBACK;");
            if (read)
                return R::failure(ended.error());
        }
    }
    if (!read)
        return R::failure(read.error());
    if (auto deleted = deleteItems(removal.itemIDs); !deleted)
        return R::failure(deleted.error());
    m_pruneMarks = marks;
    return removal;
}

// --- Tags ---------------------------------------------------------------------------------------------------
