#include "SQLiteHistoryRows.h"

#include "Coding.h"
#include "SharedText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// The payload of a row holds the item's JSON without its search text, which the row's searchText column holds, and
// without its text where the search text holds that too (it does, right after the title, unless the item's search
// text is stale): the text's place in the search text stands in for it. So a text is stored once. Rows of the older
// form carry both in the payload and lack the marker; they are read as they are.
const QLatin1StringView searchTextInRowMember("searchTextInRow");
const QLatin1StringView textInSearchTextMember("textInSearchText");

// Where the item's text lies in its search text, by the rule that builds the search text; nothing when it is not
// there.
std::optional<qsizetype> textPositionInSearchText(const ClipboardItem &item)
{
    if (!item.text)
        return std::nullopt;
    const qsizetype position = item.extras().title ? item.extras().title->size() + 1 : 0;
    if (!item.searchText.holdsAt(position, *item.text))
        return std::nullopt;
    return position;
}

} // namespace

namespace SQLiteHistoryRows {

QJsonObject parseObject(const QByteArray &bytes, QString &fault)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        fault = error.errorString();
        return {};
    }
    if (!document.isObject()) {
        fault = QStringLiteral("the payload is not a JSON object");
        return {};
    }
    return document.object();
}

const std::array<const char *, schemaStatementCount> schemaStatements = {
    "CREATE TABLE IF NOT EXISTS clips (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    kind TEXT NOT NULL,\n"
    "    copiedAt REAL NOT NULL,\n"
    "    favorite INTEGER NOT NULL,\n"
    "    sourceApp TEXT,\n"
    "    searchText TEXT NOT NULL,\n"
    "    contentKey TEXT NOT NULL,\n"
    "    payload BLOB NOT NULL\n"
    ");",
    nullptr, // the contentKey column of older databases, added when missing
    "CREATE INDEX IF NOT EXISTS idx_clips_copiedAt ON clips(copiedAt DESC);",
    "CREATE INDEX IF NOT EXISTS idx_clips_kind ON clips(kind);",
    "CREATE INDEX IF NOT EXISTS idx_clips_contentKey ON clips(kind, contentKey);",
    // The favourites alone, newest first: the list holds every one of them, whatever its age, and finds them here
    // without reading the other rows.
    "CREATE INDEX IF NOT EXISTS idx_clips_favorite ON clips(copiedAt DESC) WHERE favorite <> 0;",
    // The tag table comes before the full-text table: a library without FTS5 must not leave the database
    // without its tags.
    "CREATE TABLE IF NOT EXISTS tags (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    name TEXT NOT NULL UNIQUE COLLATE NOCASE,\n"
    "    color TEXT NOT NULL\n"
    ");",
    "CREATE VIRTUAL TABLE IF NOT EXISTS clips_fts USING fts5(id UNINDEXED, searchText);",
};

// The copy time is kept twice: in the payload in whole seconds, and in the copiedAt column with its fraction.
// Items read back take the column's time, so that items copied within one second keep their order. A column
// that disagrees with the payload's second (a row written by another version) is not trusted.
void restoreCopyTime(QDateTime &copiedAt, double columnSeconds)
{
    const QDateTime column = QDateTime::fromMSecsSinceEpoch(qRound64(columnSeconds * 1000.0), Qt::UTC);
    if (column.isValid() && Coding::wholeSeconds(column) == copiedAt)
        copiedAt = column;
}

namespace {

// The payload of `rest` (the item without its search text, and without its text when `textPlace` says where the
// search text holds it).
QByteArray payloadOf(const ClipboardItem &rest, std::optional<std::pair<qsizetype, qsizetype>> textPlace)
{
    QJsonObject object = rest.toJson();
    object.remove(QLatin1StringView("searchText"));
    object.insert(searchTextInRowMember, true);
    if (textPlace)
        object.insert(textInSearchTextMember, QJsonArray {textPlace->first, textPlace->second});
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray encodePayload(const ClipboardItem &item)
{
    ClipboardItem rest = item;
    rest.searchText.clear();
    const auto textPosition = textPositionInSearchText(item);
    if (textPosition)
        rest.text.reset();
    return payloadOf(rest, textPosition ? std::optional(std::pair(*textPosition, item.text->size())) : std::nullopt);
}

QByteArray encodePayloadOfStartingText(const ClipboardItem &item, qsizetype textLength)
{
    ClipboardItem rest = item;
    rest.searchText.clear();
    rest.text.reset();
    rest.mutableExtras().textBound.reset();
    return payloadOf(rest, std::pair(qsizetype(0), textLength));
}

// The item of a row, from a payload of either form.
Expected<ClipboardItem, QString> decodePayload(const QByteArray &bytes, const SearchTextColumn &searchTextColumn)
{
    using R = Expected<ClipboardItem, QString>;
    QString fault;
    const QJsonObject object = parseObject(bytes, fault);
    if (!fault.isEmpty())
        return R::failure(fault);
    if (object.value(searchTextInRowMember) != QJsonValue(true))
        return ClipboardItem::fromJson(object);
    auto searchText = searchTextColumn();
    if (!searchText)
        return R::failure(QStringLiteral("the row has no search text"));
    // The search text is given as it is held, not as a QString first: a long one is never held in UTF-16 on the way.
    auto item = ClipboardItem::fromJson(object, QString());
    if (!item)
        return item;
    item->searchText = *std::move(searchText);
    item->shareTextWithSearchText();
    if (item->text)
        return item;
    const QJsonValue place = object.value(textInSearchTextMember);
    if (place.isUndefined())
        return item;
    const QJsonArray range = place.toArray();
    const qint64 position = range.size() == 2 && range.at(0).isDouble() ? range.at(0).toInteger(-1) : -1;
    const qint64 length = range.size() == 2 && range.at(1).isDouble() ? range.at(1).toInteger(-1) : -1;
    if (position < 0 || length < 0 || position + length > item->searchText.size())
        return R::failure(QStringLiteral("member \"textInSearchText\" does not lie in the search text"));
    item->text = item->searchText.sharedPart(position, length);
    return item;
}

// An item as stored: its payload, with the copy time of the column.
Expected<ClipboardItem, QString> decodeRow(
    const QByteArray &payload, const SearchTextColumn &searchTextColumn, double copiedAt)
{
    auto item = decodePayload(payload, searchTextColumn);
    if (item)
        restoreCopyTime(item->copiedAt, copiedAt);
    return item;
}
} // namespace SQLiteHistoryRows
