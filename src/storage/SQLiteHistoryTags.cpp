// The store's tags: reading, making, changing and deleting them, and the items that carry them.

#include "SQLiteHistoryTags.h"

#include "SQLiteHistoryInternals.h"
#include "SQLiteHistoryItemRows.h"
#include "SQLiteHistoryStatement.h"

#include "SQLiteHistoryRows.h"

#include <QHash>
#include <QMutexLocker>

using namespace SQLiteHistoryRows;
using namespace SQLiteHistoryInternals;

Result<QHash<qint64, QString>> SQLiteHistoryTags::namesByID(SQLiteHistoryConnection &connection)
{
    auto tags = loadFrom(connection);
    if (!tags)
        return Result<QHash<qint64, QString>>::failure(tags.error());
    QHash<qint64, QString> names;
    for (const Tag &tag : *tags)
        names.insert(tag.id, tag.name);
    return names;
}

Result<QList<Tag>> SQLiteHistoryTags::loadTags()
{
    return loadFrom(m_connection);
}

Result<QList<Tag>> SQLiteHistoryTags::loadFrom(SQLiteHistoryConnection &connection)
{
    using R = Result<QList<Tag>>;
    Locker locker(&connection.lock());
    if (auto opened = connection.open(); !opened)
        return R::failure(opened.error());
    auto statement = connection.prepare("SELECT id, name, color FROM tags ORDER BY name COLLATE NOCASE ASC;");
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

Result<QHash<qint64, qint64>> SQLiteHistoryTags::tagItemCounts()
{
    using R = Result<QHash<qint64, qint64>>;
    Locker locker(&m_connection.lock());
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    // Rows whose payload says it has no tags are passed over in the database; of the others only the tag list is
    // read, without decoding the whole item. A payload without a readable list counts for nothing.
    auto statement
        = m_connection.prepare("SELECT payload FROM clips WHERE instr(payload, CAST('\"tags\":[]' AS BLOB)) = 0;");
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

Result<std::optional<Tag>> SQLiteHistoryTags::findTag(const QString &name)
{
    using R = Result<std::optional<Tag>>;
    if (auto opened = m_connection.open(); !opened)
        return R::failure(opened.error());
    auto statement = m_connection.prepare("SELECT id, name, color FROM tags WHERE name = ? COLLATE NOCASE LIMIT 1;");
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

Result<Tag> SQLiteHistoryTags::ensureTag(const QString &name, const QString &color)
{
    using R = Result<Tag>;
    Locker locker(&m_connection.lock());
    auto found = findTag(name);
    if (!found)
        return R::failure(found.error());
    if (*found)
        return **found;
    auto statement = m_connection.prepare("INSERT INTO tags (name, color) VALUES (?, ?);");
    if (!statement)
        return R::failure(statement.error());
    if (auto bound = statement->bindText(1, name); !bound)
        return R::failure(bound.error());
    if (auto bound = statement->bindText(2, color); !bound)
        return R::failure(bound.error());
    if (auto done = statement->run(); !done)
        return R::failure(done.error());
    return Tag {sqlite3_last_insert_rowid(m_connection.handle()), name, color};
}

Result<QList<Tag>> SQLiteHistoryTags::ensureTags(
    const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written)
{
    using R = Result<QList<Tag>>;
    Locker locker(&m_connection.lock());
    QList<Tag> ensured;
    if (tags.isEmpty())
        return ensured;
    ensured.reserve(tags.size());
    // One transaction: one sync of the disk for them all instead of one for each.
    auto done = m_connection.inTransaction(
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

Result<void> SQLiteHistoryTags::rewriteItemsCarryingTag(qint64 tagID, bool removeTag)
{
    auto rewritten = m_items.storedItemsWithFreshSearchText([tagID, removeTag](ClipboardItem &item) {
        if (!item.extras().tags.contains(tagID))
            return false;
        if (removeTag)
            item.mutableExtras().tags.removeAll(tagID);
        return true;
    });
    if (!rewritten)
        return Result<void>::failure(rewritten.error());
    return m_items.writeItems(*rewritten);
}

Result<Tag> SQLiteHistoryTags::updateTag(const Tag &tag)
{
    using R = Result<Tag>;
    Locker locker(&m_connection.lock());
    auto done = m_connection.inTransaction(
        [&]() -> Result<void> {
            auto current = m_connection.prepare("SELECT name FROM tags WHERE id = ?;");
            if (!current)
                return Result<void>::failure(current.error());
            current->bindInt64(1, tag.id);
            auto row = current->next();
            if (!row)
                return Result<void>::failure(row.error());
            const std::optional<QString> storedName = *row ? current->text(0) : std::nullopt;

            auto statement = m_connection.prepare("UPDATE tags SET name = ?, color = ? WHERE id = ?;");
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

Result<void> SQLiteHistoryTags::deleteTag(qint64 id)
{
    Locker locker(&m_connection.lock());
    return m_connection.inTransaction(
        [&]() -> Result<void> {
            auto statement = m_connection.prepare("DELETE FROM tags WHERE id = ?;");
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
