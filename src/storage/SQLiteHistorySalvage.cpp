#include "SQLiteHistorySalvage.h"

#include "Coding.h"
#include "LegacyClipboardItem.h"
#include "SQLiteHistoryRows.h"
#include "SQLiteHistoryStatement.h"
#include "SQLiteLeafScanner.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include <utility>

using namespace SQLiteHistoryRows;

namespace {

bool execOn(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Reads every row of a table that can still be read, in row-id order, stepping over the pages that cannot be
// read. The statement selects the row id first and takes the first row id to look for as its parameter 1
// ("... WHERE rowid >= ?1 ORDER BY rowid"). A damaged page costs the rows on it: after a seek that fails, the walk
// seeks the next row id that lies on a leaf of the file (`rowIDs`, in order), so the first readable row after the
// damage is found by a seek of its own. (A seek past a row id first visits that row id's leaf: "rowid > 129" fails
// where row 129's leaf is damaged, "rowid >= 130" does not.) Without such a list, it steps one row id at a time up
// to the highest one that SQLite still tells.
void readEveryReadableRow(sqlite3 *db, const char *sql, qint64 highestRowID, const QList<qint64> &rowIDs,
    const std::function<bool()> &stopped, const std::function<void(const SQLiteHistoryStatement &)> &onRow)
{
    auto statement = SQLiteHistoryStatement::prepare(db, sql);
    if (!statement)
        return;
    qint64 next = std::numeric_limits<qint64>::min();
    while (!stopped()) {
        statement->reset();
        statement->bindInt64(1, next);
        bool ended = false; // the walk reached the end of the table without a failure
        bool read = false;
        bool last = false;
        for (;;) {
            const Result<bool> row = statement->next();
            ended = row && !*row;
            if (!row || !*row)
                break;
            const qint64 rowID = statement->int64(0);
            last = rowID == std::numeric_limits<qint64>::max();
            // A damaged tree may hand out row ids out of order: the walk only ever moves on.
            next = qMax(next, last ? rowID : rowID + 1);
            read = true;
            onRow(*statement);
        }
        if (ended || last)
            break;
        // A walk that failed on its way from one leaf to the next seeks the next row id afresh; a seek that failed
        // itself, the next one after it.
        if (read)
            continue;
        if (!rowIDs.isEmpty()) {
            const auto after = std::upper_bound(rowIDs.cbegin(), rowIDs.cend(), next);
            if (after == rowIDs.cend())
                break;
            next = *after;
        } else if (next >= highestRowID) {
            break;
        } else {
            next = next < 1 ? 1 : next + 1;
        }
    }
}

// A row of `clips` as the schema above defines it, recognised in a leaf whose table is not known (its tree's pages
// are damaged): eight values (seven in a history from before the content key, whose column was then added last),
// the id a UUID, the kind one of ours, the copy time a number, the payload a blob. The full-text index's tables hold
// rows of two or three values, the schema's of five, so none of them is taken for an item.
struct SalvagedClip
{
    QByteArray id;
    QByteArray kind;
    double copiedAt = 0;
    qint64 favorite = 0;
    std::optional<QByteArray> sourceApp;
    QByteArray searchText;
    QByteArray contentKey;
    bool contentKeyIsDigest = false;
    QByteArray payload;
};

std::optional<SalvagedClip> salvagedClip(const SQLiteLeafScanner::Row &row)
{
    using Type = SQLiteLeafScanner::Value::Type;
    const auto &v = row.values;
    if (v.size() != 7 && v.size() != 8)
        return std::nullopt;
    const auto isText = [&v](int i) { return v.at(i).type == Type::text; };
    const auto isTextOrNull = [&v](int i) { return v.at(i).type == Type::text || v.at(i).type == Type::null; };
    // The all-zero id is an id like any other (an imported archive may carry it).
    if (!isText(0) || !Coding::uuidFromString(QString::fromLatin1(v.at(0).bytes)))
        return std::nullopt;
    if (!isText(1) || !ClipboardKind::fromRawValue(QString::fromUtf8(v.at(1).bytes)))
        return std::nullopt;
    // A whole number in a REAL column is written as an integer.
    if (v.at(2).type != Type::real && v.at(2).type != Type::integer)
        return std::nullopt;
    if (v.at(3).type != Type::integer || !isTextOrNull(4) || !isText(5))
        return std::nullopt;
    // The payload is the item's JSON object (whether it decodes is asked later); the key is a text, or the digest
    // that stands for a long one.
    const auto isPayload = [&v](int i) { return v.at(i).type == Type::blob && v.at(i).bytes.startsWith('{'); };
    const auto isKey = [&v, &isTextOrNull](int i) { return isTextOrNull(i) || v.at(i).type == Type::blob; };
    int payload = -1;
    int contentKey = -1;
    if (v.size() == 7 && isPayload(6)) {
        payload = 6;
    } else if (v.size() == 8 && isKey(6) && isPayload(7)) {
        contentKey = 6;
        payload = 7;
    } else if (v.size() == 8 && isPayload(6) && isKey(7)) {
        payload = 6;
        contentKey = 7;
    } else {
        return std::nullopt;
    }
    SalvagedClip clip;
    clip.id = v.at(0).bytes;
    clip.kind = v.at(1).bytes;
    clip.copiedAt = v.at(2).type == Type::real ? v.at(2).real : double(v.at(2).integer);
    clip.favorite = v.at(3).integer;
    if (isText(4))
        clip.sourceApp = v.at(4).bytes;
    clip.searchText = v.at(5).bytes;
    if (contentKey >= 0) {
        clip.contentKey = v.at(contentKey).bytes;
        clip.contentKeyIsDigest = v.at(contentKey).type == Type::blob;
    }
    clip.payload = v.at(payload).bytes;
    return clip;
}

// The item that the history shows for a row once it is opened: the payload decoded as the loads decode it, or one of
// the older form whose tag names the opening turns into tags (it is shown from then on). Nothing for a payload that
// does not decode: such a row would only lie in the new file unseen.
std::optional<ClipboardItem> shownItem(const QByteArray &payload, const SearchTextColumn &searchText)
{
    if (auto item = decodePayload(payload, searchText))
        return *std::move(item);
    QString fault;
    const QJsonObject object = parseObject(payload, fault);
    if (!fault.isEmpty())
        return std::nullopt;
    const auto legacy = LegacyClipboardItem::fromJson(object);
    if (!legacy || legacy->tags.isEmpty())
        return std::nullopt;
    ClipboardItem item;
    item.id = legacy->id;
    return item;
}

// A row of `tags`: the id is the row id (so the record holds NULL for it), then the name and the colour.
struct SalvagedTag
{
    QByteArray name;
    QByteArray color;
};

std::optional<SalvagedTag> salvagedTag(const SQLiteLeafScanner::Row &row)
{
    using Type = SQLiteLeafScanner::Value::Type;
    const auto &v = row.values;
    if (v.size() != 3 || row.rowID <= 0 || v.at(0).type != Type::null || v.at(1).type != Type::text
        || v.at(2).type != Type::text)
        return std::nullopt;
    return SalvagedTag {v.at(1).bytes, v.at(2).bytes};
}

// The highest row id of a table that the damaged file still tells, by its own b-tree or by any index on it. The
// table is one of the schema's, a constant of this file: SQLite binds values, not the names of tables or indexes, so
// its name and those of its indexes are written into the statements' text (an index's name quoted as an identifier).
qint64 highestRowID(sqlite3 *db, const char *table)
{
    qint64 highest = 0;
    const QByteArray direct = QByteArray("SELECT max(rowid) FROM ") + table + ';';
    QList<QByteArray> queries = {direct};
    if (auto list = SQLiteHistoryStatement::prepare(db, "SELECT name FROM pragma_index_list(?1);")) {
        (void)list->bindTextOfUtf8(1, QByteArray(table));
        while (list->next().valueOr(false)) {
            // The index's name as the damaged file holds it.
            if (const auto name = list->utf8(0))
                queries.append(QByteArray("SELECT rowid FROM ") + table + " INDEXED BY \""
                    + QByteArray(*name).replace('"', "\"\"") + "\";");
        }
    }
    for (const QByteArray &sql : queries) {
        if (auto statement = SQLiteHistoryStatement::prepare(db, sql.constData())) {
            while (statement->next().valueOr(false))
                highest = qMax(highest, statement->int64(0));
        }
    }
    return highest;
}

bool tableHasColumn(sqlite3 *db, const char *table, const char *column)
{
    auto statement = SQLiteHistoryStatement::prepare(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2;");
    if (!statement)
        return false;
    (void)statement->bindTextOfUtf8(1, QByteArray(table));
    (void)statement->bindTextOfUtf8(2, QByteArray(column));
    return statement->next().valueOr(false);
}

// The number of items copied; nothing when the new file takes no rows.
std::optional<qint64> copyReadableRows(
    const QString &databasePath, sqlite3 *damaged, sqlite3 *fresh, const std::function<bool()> &stopped)
{
    // First through SQLite, which reads every row that its b-trees still lead to; then straight from the file's
    // table leaves, which finds the rows below a damaged interior page, a damaged schema page or a damaged header.
    // A row that SQLite read is taken as SQLite read it. Only rows whose item the history shows are copied, each item
    // once (as a load shows it once), so that the number told is the number of items the new history shows.
    qint64 highestTagID = 0;
    QHash<QUuid, QByteArray> rowOfItem; // the id column of the row copied for each item
    // The item a row shows, when it shows one that no other copied row shows; nothing otherwise.
    const auto newItem = [&](const QByteArray &rowID, const QByteArray &payload,
                             const SearchTextColumn &searchText) -> std::optional<QUuid> {
        const auto item = shownItem(payload, searchText);
        if (!item)
            return std::nullopt;
        // A tag id that an item carries is never handed out again, even when the tag itself was lost.
        for (const qint64 tag : item->extras().tags)
            highestTagID = qMax(highestTagID, tag);
        const auto copied = rowOfItem.constFind(item->id);
        if (copied != rowOfItem.cend() && *copied != rowID)
            return std::nullopt;
        return item->id;
    };

    SQLiteLeafScanner scanner(databasePath, stopped);

    // The new file's statements. The same item found on two leaves (a page that a damaged free list no longer names):
    // the later row id, which the later write gave it, is kept, by the replacing one.
    auto insertTag
        = SQLiteHistoryStatement::prepare(fresh, "INSERT OR IGNORE INTO tags (id, name, color) VALUES (?, ?, ?);");
    auto insertItem = SQLiteHistoryStatement::prepare(fresh,
        "INSERT OR IGNORE INTO clips (id, kind, copiedAt, favorite, sourceApp, searchText, contentKey, payload) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
    auto replaceItem = SQLiteHistoryStatement::prepare(fresh,
        "INSERT OR REPLACE INTO clips (id, kind, copiedAt, favorite, sourceApp, searchText, contentKey, payload) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
    if (!insertTag || !insertItem || !replaceItem)
        return std::nullopt;
    // Whether the write added or replaced a row.
    const auto wrote = [](SQLiteHistoryStatement &statement) { return statement.run() && statement.changes() > 0; };

    // Tags keep their ids, which the items' payloads name.
    QSet<qint64> tagsRead;
    readEveryReadableRow(damaged, "SELECT id, name, color FROM tags WHERE id >= ?1 ORDER BY id;",
        highestRowID(damaged, "tags"), scanner.rowIDs(QStringLiteral("tags")), stopped,
        [&](const SQLiteHistoryStatement &row) {
            const qint64 id = row.int64(0);
            tagsRead.insert(id);
            highestTagID = qMax(highestTagID, id);
            insertTag->reset();
            for (int column = 0; column < 3; ++column)
                insertTag->bindColumn(column + 1, row, column);
            (void)insertTag->run();
        });

    // Two texts of the statement, the one or the other by the columns of the damaged file: nothing is spliced in.
    const char *const select = tableHasColumn(damaged, "clips", "contentKey")
        ? "SELECT rowid, id, kind, copiedAt, favorite, sourceApp, searchText, coalesce(contentKey, ''), payload "
          "FROM clips WHERE rowid >= ?1 ORDER BY rowid;"
        : "SELECT rowid, id, kind, copiedAt, favorite, sourceApp, searchText, '', payload "
          "FROM clips WHERE rowid >= ?1 ORDER BY rowid;";
    QSet<qint64> rowsRead;
    QSet<QByteArray> idsRead;
    readEveryReadableRow(damaged, select, highestRowID(damaged, "clips"), scanner.rowIDs(QStringLiteral("clips")),
        stopped, [&](const SQLiteHistoryStatement &row) {
            rowsRead.insert(row.int64(0));
            const std::optional<QByteArray> rowID = row.utf8(1);
            if (!rowID)
                return;
            idsRead.insert(*rowID);
            const std::optional<QByteArray> payload = row.blob(8);
            if (!payload)
                return;
            const auto item = newItem(*rowID, *payload, [&row] { return row.heldText(6); });
            if (!item)
                return;
            insertItem->reset();
            for (int column = 1; column <= 8; ++column)
                insertItem->bindColumn(column, row, column);
            if (wrote(*insertItem))
                rowOfItem.insert(*item, *rowID);
        });

    QHash<QByteArray, std::pair<qint64, QUuid>> scannedRowOfID; // the row id and the item of each copied id
    scanner.forEachRow([&](const SQLiteLeafScanner::Row &row) {
        if (stopped())
            return false;
        if (row.table.isEmpty() || row.table == QLatin1String("tags")) {
            if (const auto tag = salvagedTag(row); tag && !tagsRead.contains(row.rowID)) {
                insertTag->reset();
                insertTag->bindInt64(1, row.rowID);
                (void)insertTag->bindTextOfUtf8(2, tag->name);
                (void)insertTag->bindTextOfUtf8(3, tag->color);
                if (wrote(*insertTag))
                    highestTagID = qMax(highestTagID, row.rowID);
                return true;
            }
        }
        if (!row.table.isEmpty() && row.table != QLatin1String("clips"))
            return true;
        const auto clip = salvagedClip(row);
        if (!clip || rowsRead.contains(row.rowID) || idsRead.contains(clip->id))
            return true;
        const auto earlier = scannedRowOfID.constFind(clip->id);
        if (earlier != scannedRowOfID.cend() && earlier->first >= row.rowID)
            return true;
        const auto item = newItem(clip->id, clip->payload,
            [&clip]() -> std::optional<HeldText> { return HeldText::fromUtf8(QByteArrayView(clip->searchText)); });
        if (!item)
            return true;
        SQLiteHistoryStatement &statement = earlier == scannedRowOfID.cend() ? *insertItem : *replaceItem;
        statement.reset();
        (void)statement.bindTextOfUtf8(1, clip->id);
        (void)statement.bindTextOfUtf8(2, clip->kind);
        statement.bindDouble(3, clip->copiedAt);
        statement.bindInt64(4, clip->favorite);
        if (clip->sourceApp)
            (void)statement.bindTextOfUtf8(5, *clip->sourceApp);
        (void)statement.bindTextOfUtf8(6, clip->searchText);
        (void)statement.bindKey(7, {clip->contentKey, clip->contentKeyIsDigest});
        statement.bindBlob(8, clip->payload);
        if (!wrote(statement))
            return true;
        // The row it replaces showed an item of its own, which goes with it.
        if (earlier != scannedRowOfID.cend() && earlier->second != *item)
            rowOfItem.remove(earlier->second);
        rowOfItem.insert(*item, clip->id);
        scannedRowOfID.insert(clip->id, {row.rowID, *item});
        return true;
    });

    auto readSequence
        = SQLiteHistoryStatement::prepare(damaged, "SELECT seq FROM sqlite_sequence WHERE name = 'tags';");
    if (readSequence && readSequence->next().valueOr(false))
        highestTagID = qMax(highestTagID, readSequence->int64(0));
    if (highestTagID > 0 && execOn(fresh, "DELETE FROM sqlite_sequence WHERE name = 'tags';")) {
        if (auto writeSequence
            = SQLiteHistoryStatement::prepare(fresh, "INSERT INTO sqlite_sequence (name, seq) VALUES ('tags', ?1);")) {
            writeSequence->bindInt64(1, highestTagID);
            (void)writeSequence->run();
        }
    }

    // The schema version, as SQLite reads it or as the header still holds it; where neither can, the new file starts
    // at none, and the migrations (which are safe to run again) bring the rows into the current form.
    std::optional<qint64> userVersion;
    if (auto version = SQLiteHistoryStatement::prepare(damaged, "PRAGMA user_version;");
        version && version->next().valueOr(false))
        userVersion = version->int64(0);
    if (!userVersion)
        userVersion = scanner.userVersion();
    if (userVersion) {
        // A pragma takes no bound value: the number is written into its text.
        const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(*userVersion) + ";";
        execOn(fresh, sql.constData());
    }
    return rowOfItem.size();
}

} // namespace

namespace SQLiteHistorySalvage {

QString recoveringFilePath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".recovering");
}

QString recoveredFilePath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".recovered");
}

QString damagedFilePath(const QString &databasePath)
{
    const QString base = databasePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base;
    for (int n = 1; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-wal")); ++n)
        path = base + QLatin1Char('-') + QString::number(n);
    return path;
}

void closeWithoutCheckpoint(sqlite3 *db)
{
    if (!db)
        return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

std::optional<qint64> buildRecoveredFile(const QString &databasePath, const std::function<bool()> &stopped)
{
    const QString recovering = recoveringFilePath(databasePath);
    const QString recovered = recoveredFilePath(databasePath);
    QFile::remove(recovering);
    QFile::remove(recovering + QStringLiteral("-journal"));
    QFile::remove(recovered);

    sqlite3 *damaged = nullptr;
    sqlite3 *fresh = nullptr;
    const auto finish = [&] {
        closeWithoutCheckpoint(damaged);
        sqlite3_close(fresh);
        damaged = fresh = nullptr;
    };
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &damaged, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK
        || sqlite3_open(QFile::encodeName(recovering).constData(), &fresh) != SQLITE_OK) {
        finish();
        QFile::remove(recovering);
        return std::nullopt;
    }
    // Called back every thousand steps of a statement: a stop ends it with SQLITE_INTERRUPT.
    const auto interrupted = [](void *asked) { return (*static_cast<const std::function<bool()> *>(asked))() ? 1 : 0; };
    auto asked = stopped;
    sqlite3_progress_handler(damaged, 1000, interrupted, &asked);
    sqlite3_progress_handler(fresh, 1000, interrupted, &asked);
    bool built = true;
    for (const char *sql : schemaStatements)
        built = built && (!sql || execOn(fresh, sql));
    built = built && execOn(fresh, "BEGIN IMMEDIATE TRANSACTION;");
    const std::optional<qint64> copied
        = built ? copyReadableRows(databasePath, damaged, fresh, stopped) : std::optional<qint64>();
    built = built && copied;
    // A salvage that was stopped leaves nothing behind: its unfinished file goes (closing it rolls its transaction
    // back), and the damaged file stays where it is, for the next start to salvage.
    built = built && !stopped() && execOn(fresh, "COMMIT;");
    finish();
    if (!built || !QFile::rename(recovering, recovered)) {
        QFile::remove(recovering);
        QFile::remove(recovering + QStringLiteral("-journal"));
        return std::nullopt;
    }
    return *copied;
}

} // namespace SQLiteHistorySalvage
