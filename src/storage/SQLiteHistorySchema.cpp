// The store's schema: setting it up, and bringing an older history into its current form.

#include "SQLiteHistorySchema.h"

#include "SQLiteHistoryInternals.h"
#include "SQLiteHistoryItemRows.h"
#include "SQLiteHistoryStatement.h"
#include "SQLiteHistoryTags.h"

#include "LegacyClipboardItem.h"
#include "Localization.h"
#include "SQLiteHistoryRows.h"
#include "StorageLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>
#include <utility>

using namespace SQLiteHistoryRows;
using namespace SQLiteHistoryInternals;

Result<void> SQLiteHistorySchema::setUp()
{
    if (auto opened = m_connection.open(); !opened)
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
        if (auto done = m_connection.exec(sql); !done)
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

Result<bool> SQLiteHistorySchema::columnExists(const QString &column, const QString &table)
{
    const QByteArray sql = "PRAGMA table_info(" + table.toUtf8() + ");";
    auto statement = m_connection.prepare(sql.constData());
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

Result<qint64> SQLiteHistorySchema::userVersion(SQLiteHistoryConnection &connection)
{
    auto statement = connection.prepare("PRAGMA user_version;");
    if (!statement)
        return Result<qint64>::failure(statement.error());
    auto row = statement->next();
    if (!row)
        return Result<qint64>::failure(row.error());
    return *row ? statement->int64(0) : 0;
}

Result<void> SQLiteHistorySchema::setUserVersion(int version)
{
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version) + ";";
    return m_connection.exec(sql.constData());
}

Result<void> SQLiteHistorySchema::migrateLegacyTags()
{
    // Before the current format every row is looked at. In a database that is up to date, only a row that an
    // older version wrote since can hold tag names, and such a payload has a tag list that starts with a text;
    // reading just those keeps opening a large history quick.
    auto version = userVersion(m_connection);
    if (!version)
        return Result<void>::failure(version.error());
    auto statement = m_connection.prepare(*version < SQLiteHistoryStore::schemaVersion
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
            auto tag = m_tags.ensureTag(name, SQLiteHistoryStore::legacyTagColor);
            if (!tag)
                return Result<void>::failure(tag.error());
            tagIDs.append(tag->id);
            tagNames.append(tag->name);
        }
        ClipboardItem item = legacy->makeClipboardItem(tagIDs, tagNames);
        restoreCopyTime(item.copiedAt, statement->real(2));
        converted.append(item);
    }
    return m_items.upsertItems(converted);
}

Result<void> SQLiteHistorySchema::backfillContentKeys()
{
    auto statement = m_connection.prepare(
        "SELECT id, payload, searchText FROM clips WHERE contentKey IS NULL OR contentKey = '';");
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
    return m_connection.inTransaction(
        [&]() -> Result<void> {
            for (const auto &[id, key] : keys) {
                auto update = m_connection.prepare("UPDATE clips SET contentKey = ? WHERE id = ?;");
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

Result<void> SQLiteHistorySchema::migrateToVersion1()
{
    auto version = userVersion(m_connection);
    if (!version)
        return Result<void>::failure(version.error());
    if (*version >= 1)
        return {};
    // Items with HTML get their search text built again by the current rule.
    auto rebuilt = m_items.storedItemsWithFreshSearchText(
        [](ClipboardItem &item) { return item.extras().html && !item.extras().html->isEmpty(); });
    if (!rebuilt)
        return Result<void>::failure(rebuilt.error());
    if (auto written = m_items.upsertItems(*rebuilt); !written)
        return written;
    return setUserVersion(1);
}

Result<void> SQLiteHistorySchema::migrateToVersion2()
{
    auto version = userVersion(m_connection);
    if (!version)
        return Result<void>::failure(version.error());
    // Once every row is rewritten. After that, only a row that an older version wrote since can hold a long key as
    // its text; such keys are found in the key index, without reading the rows. (Payloads of the older form that
    // such a version wrote are read as they are.)
    const QByteArray longTextKeys = "SELECT rowid, contentKey FROM clips WHERE typeof(contentKey) = 'text' "
                                    "AND length(CAST(contentKey AS BLOB)) > "
        + QByteArray::number(SQLiteHistoryStore::longestContentKeyKeptAsText) + ";";
    auto rows = m_connection.prepare(
        *version < 2 ? "SELECT rowid, NULL FROM clips ORDER BY rowid;" : longTextKeys.constData());
    if (!rows)
        return Result<void>::failure(rows.error());
    QList<qint64> rowIDs;
    auto read = rows->forEachRow([&] {
        // A key of more bytes than the limit may still be short in UTF-16 units, and is then kept as its text.
        if (*version < 2 || rows->text(1).value_or(QString()).size() > SQLiteHistoryStore::longestContentKeyKeptAsText)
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
        m_notify(HistoryStoreNotice {HistoryStoreNotice::Kind::notEnoughSpace,
            localized(QStringLiteral("There is not enough free space on the disk to bring the history in %1$@ up to "
                                     "date: it needs %2$lld MB free. Varnisto goes on with the history as it is and "
                                     "tries again at its next start."),
                {QDir::toNativeSeparators(QFileInfo(m_databasePath).absolutePath()), neededMB})});
        return {};
    }

    // One transaction: a history is either wholly in the older form or wholly in the new one, whenever the
    // program stops. Each row is rewritten where it stands, from the item its payload holds: the item is the same,
    // only its form changes. A row that cannot be read is left as it is.
    auto rewritten = m_connection.inTransaction(
        [&]() -> Result<void> {
            qint64 done = 0;
            for (const qint64 rowID : rowIDs) {
                auto load = m_connection.prepare("SELECT payload, copiedAt, searchText FROM clips WHERE rowid = ?;");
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
                auto update = m_connection.prepare(
                    "UPDATE clips SET searchText = ?, contentKey = ?, payload = ? WHERE rowid = ?;");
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

Result<void> SQLiteHistorySchema::rebuildSearchTextOfMarkup()
{
    // Rich text without a plain string of its own was once stored with a search text that lacked what it shows.
    // Only rows with HTML or RTF and without a text in the payload (or with an empty one, whose place in the search
    // text is [n,0]) can be such rows; the others are not read. An older version may write such rows again, so
    // this runs at every opening; through the kind's index it reads the rich-text rows alone, so that it costs a
    // start nothing like a pass over every text (whose search text lies before the payload in the row).
    auto query
        = m_connection.prepare("SELECT rowid, payload, copiedAt, searchText FROM clips INDEXED BY idx_clips_kind "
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
    auto names = SQLiteHistoryTags::namesByID(m_connection);
    if (!names)
        return Result<void>::failure(names.error());
    // One transaction: every row is rebuilt, or none is, whenever the program stops.
    return m_connection.inTransaction(
        [&]() -> Result<void> {
            for (const auto &[rowID, item] : std::as_const(stale)) {
                const ClipboardItem rebuilt = item.refreshingSearchText(tagNamesOf(item.extras().tags, *names));
                auto update = m_connection.prepare(
                    "UPDATE clips SET searchText = ?, contentKey = ?, payload = ? WHERE rowid = ?;");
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

qint64 SQLiteHistorySchema::fileBytes() const
{
    return QFileInfo(m_databasePath).size() + QFileInfo(m_databasePath + QStringLiteral("-wal")).size();
}

bool SQLiteHistorySchema::hasRoomFor(qint64 bytes) const
{
    struct statvfs disk
    {
    };
    const QByteArray folder = QFile::encodeName(QFileInfo(m_databasePath).absolutePath());
    if (::statvfs(folder.constData(), &disk) != 0)
        return true; // nothing to go by: the write itself reports a full disk
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) >= bytes;
}

void SQLiteHistorySchema::compactWhenMostlyFree()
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
        auto pages = m_connection.prepare("SELECT page_count, freelist_count, page_size FROM pragma_page_count(), "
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
    if (m_connection.exec("VACUUM;"))
        (void)m_connection.exec("PRAGMA wal_checkpoint(TRUNCATE);");
}
