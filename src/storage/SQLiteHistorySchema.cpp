// The store's schema: setting it up, and bringing an older history into its current form.

#include "SQLiteHistoryStore.h"

#include "SQLiteHistoryStoreParts.h"

using namespace SQLiteHistoryRows;
using namespace SQLiteHistoryParts;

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
