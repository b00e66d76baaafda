#pragma once

#include "ClipboardItem.h"
#include "HistoryItems.h"
#include "HistorySortOption.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <cstring>
#include <utility>
#include <variant>

// What a row of the history table stands for across updates: a header by its title, an item by its id. Old and
// new rows are compared by identity to find the rows that an update removed.
class HistoryTableRowIdentity
{
public:
    static HistoryTableRowIdentity sectionHeader(QString title) { return HistoryTableRowIdentity(std::move(title)); }
    static HistoryTableRowIdentity item(QUuid id) { return HistoryTableRowIdentity(id); }

    bool operator==(const HistoryTableRowIdentity &) const = default;

private:
    explicit HistoryTableRowIdentity(std::variant<QString, QUuid> value) : m_value(std::move(value)) { }
    std::variant<QString, QUuid> m_value;
};

// One row of the history table: a section header, or an item by its id and its index in the item list that the
// rows were built from (headers not counted). The row names its item and never holds a copy of it; the list the
// rows were built from has it at that index. The index gives the quick-paste number.
//
// A list keeps one row for each item of a long history, so a row is as small as an item row can be: the id and the
// index. A header, which is rare, keeps its title apart, shared by the copies of the row, and marks itself by an
// index below zero.
class HistoryTableRow
{
public:
    struct SectionHeader
    {
        QString title;
        bool operator==(const SectionHeader &) const = default;
    };
    struct Item
    {
        QUuid id;
        int itemIndex = 0;
        bool operator==(const Item &other) const { return itemIndex == other.itemIndex && sameID(id, other.id); }
    };
    // a == b in two comparisons, where QUuid's own compares the last eight bytes one at a time: the lists compare
    // every row's id on each update.
    static bool sameID(const QUuid &a, const QUuid &b)
    {
        static_assert(sizeof(QUuid) == 16);
        return std::memcmp(&a, &b, sizeof(QUuid)) == 0;
    }

    static HistoryTableRow sectionHeader(QString title);
    static HistoryTableRow item(const QUuid &id, int itemIndex) { return HistoryTableRow(Item {id, itemIndex}); }

    HistoryTableRow(const HistoryTableRow &other) : m_item(other.m_item)
    {
        if (isSectionHeader())
            retainHeader();
    }
    HistoryTableRow(HistoryTableRow &&other) noexcept : m_item(std::exchange(other.m_item, Item {})) { }
    HistoryTableRow &operator=(const HistoryTableRow &other)
    {
        HistoryTableRow copy(other);
        std::swap(m_item, copy.m_item);
        return *this;
    }
    HistoryTableRow &operator=(HistoryTableRow &&other) noexcept
    {
        std::swap(m_item, other.m_item);
        return *this;
    }
    // An item row holds nothing to let go of: a list of them is dropped in one quick pass.
    ~HistoryTableRow()
    {
        if (isSectionHeader())
            releaseHeader();
    }

    bool isSectionHeader() const { return m_item.itemIndex < 0; }
    bool isItem() const { return m_item.itemIndex >= 0; }
    // Nothing for the other case.
    const SectionHeader *asSectionHeader() const { return isSectionHeader() ? header() : nullptr; }
    const Item *asItem() const { return isItem() ? &m_item : nullptr; }

    HistoryTableRowIdentity identity() const;
    // identity() == other.identity(), compared in place.
    bool hasSameIdentity(const HistoryTableRow &other) const
    {
        if (isItem())
            return other.isItem() && sameID(other.m_item.id, m_item.id);
        return other.isSectionHeader() && (other.header() == header() || other.header()->title == header()->title);
    }

    // Headers are equal by title, item rows by item id and index; a header never equals an item row.
    bool operator==(const HistoryTableRow &other) const
    {
        if (isItem() || other.isItem())
            return m_item == other.m_item;
        return header()->title == other.header()->title;
    }

private:
    struct SharedHeader;
    explicit HistoryTableRow(Item item) : m_item(item) { }
    // A header's title lies apart, its address kept in the id's bytes.
    const SharedHeader *sharedHeader() const
    {
        const QUuid &id = m_item.id;
        return reinterpret_cast<const SharedHeader *>(
            quintptr(id.data1) | quintptr(id.data2) << 32 | quintptr(id.data3) << 48);
    }
    const SectionHeader *header() const;
    void retainHeader() const;
    void releaseHeader() const;

    Item m_item;
};
Q_DECLARE_TYPEINFO(HistoryTableRow, Q_RELOCATABLE_TYPE);

// The calendar that day sections follow: days begin at midnight in the time zone, and "today" is the given date.
struct HistoryCalendar
{
    QTimeZone timeZone;
    QDate today;

    // The system's time zone and today's date in it.
    static HistoryCalendar current();
};

// The date of an item by which it is put into a day section; none (a null pointer) puts it into none.
using HistorySectionDate = QDateTime ClipboardItem::*;

// The section date for the sort option: the last copy time in copy-sequence mode (whatever the sort) and for
// the last copy time, the first copy time for that option, and none (no day headers) for the others.
HistorySectionDate historySectionDate(HistorySortOption option, bool copySequenceModeEnabled);

// The rows of the history table for the visible items in display order: one item row per item in that order, with
// an optional "Favorites" header before the first favourite (when favourites are pinned) and a header at every
// change of day: "Today", "Yesterday" or the abbreviated month and day. Without a section date there are no day
// headers. Header texts are in the interface language; an invalid date counts as none.
QList<HistoryTableRow> buildTableRows(const HistoryItems &items, bool pinFavoritesToTop,
    const HistorySectionDate &sectionDate, const HistoryCalendar &calendar);
QList<HistoryTableRow> buildTableRows(const QList<ClipboardItem> &items, bool pinFavoritesToTop,
    const HistorySectionDate &sectionDate, const HistoryCalendar &calendar);

// The title of a day header for the date, e.g. "Jan 5" in English, "5. Jan." in German, "1月5日" in Japanese.
QString historyDayTitle(QDate date, const QString &languageCode);
