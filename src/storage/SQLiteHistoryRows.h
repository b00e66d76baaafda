#pragma once

#include "ClipboardItem.h"
#include "Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// How the history's tables are laid out, and how a row of `clips` keeps its item: the store writes and reads rows
// through these, and the salvage of a damaged file reads them back the same way.
namespace SQLiteHistoryRows {

// The tables and indexes, created when missing; the empty entry stands for the contentKey column of older tables,
// added when missing.
constexpr std::size_t schemaStatementCount = 8;
extern const std::array<const char *, schemaStatementCount> schemaStatements;

// The copy time is kept in the payload in whole seconds and in the copiedAt column with its fraction: the item
// read back takes the column's, where it agrees with the payload's second.
void restoreCopyTime(QDateTime &copiedAt, double columnSeconds);

// A payload's JSON object; an empty one, with `fault` saying why, where the bytes are none.
QJsonObject parseObject(const QByteArray &bytes, QString &fault);

// The payload of an item's row: its JSON without the search text (kept in the row's own column), and without its
// text where the search text holds it.
QByteArray encodePayload(const ClipboardItem &item);
// The payload of an item whose search text, kept apart, starts with its text of `textLength` UTF-16 code units: the
// item's own text and search text (whole or not) are not looked at.
QByteArray encodePayloadOfStartingText(const ClipboardItem &item, qsizetype textLength);

// The row's search text, read only for a payload that needs it.
using SearchTextColumn = std::function<std::optional<HeldText>()>;

// The item of a row, from a payload of either form.
Expected<ClipboardItem, QString> decodePayload(const QByteArray &bytes, const SearchTextColumn &searchTextColumn);
// An item as stored: its payload, with the copy time of the column.
Expected<ClipboardItem, QString> decodeRow(
    const QByteArray &payload, const SearchTextColumn &searchTextColumn, double copiedAt);

} // namespace SQLiteHistoryRows
