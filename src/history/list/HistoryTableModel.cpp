#include "HistoryTableModel.h"

#include "TextUtilities.h"

#include <algorithm>

namespace {

constexpr int quickPasteRowCount = 9;

} // namespace

HistoryTableModel::HistoryTableModel(QObject *parent) : QAbstractListModel(parent) { }

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

QModelIndex HistoryTableModel::index(int row, int column, const QModelIndex &parent) const
{
    // Asked for every row on each layout: bounded here without the general check's virtual calls.
    if (parent.isValid() || column != 0 || row < 0 || row >= m_rowCount)
        return QModelIndex();
    return createIndex(row, column);
}

const ClipboardItem *HistoryTableModel::itemAtRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem();
    return itemRow ? m_items.at(itemRow->itemIndex, itemRow->id) : nullptr;
}

std::optional<int> HistoryTableModel::quickPasteNumber(int row) const
{
    if (!m_showsQuickPasteNumbers || row < 0 || row >= m_rows.size())
        return std::nullopt;
    const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem();
    if (!itemRow || itemRow->itemIndex >= quickPasteRowCount)
        return std::nullopt;
    return itemRow->itemIndex + 1;
}

QString HistoryTableModel::accessibleText(int row) const
{
    if (const ClipboardItem *item = itemAtRow(row))
        return TextUtilities::firstLine(item->displayTitle()).toString();
    if (row >= 0 && row < m_rows.size())
        if (const auto *header = m_rows.at(row).asSectionHeader())
            return header->title;
    return QString();
}

void HistoryTableModel::rowsDidChange()
{
    // The index by id is built again once the rows are asked for by id more than a few times.
    m_rowOfItemIsCurrent = false;
    m_rowLookupsSinceChange = 0;
    m_lastLookup.reset();
    m_firstItemRow = -1;
    m_lastItemRow = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).isItem()) {
            m_firstItemRow = row;
            break;
        }
    }
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (m_rows.at(row).isItem()) {
            m_lastItemRow = row;
            break;
        }
    }
}

const QHash<QUuid, int> *HistoryTableModel::rowIndex() const
{
    // An update asks for a few rows by id (the selection's, an item not where it was); each is a pass over the rows,
    // which costs less than indexing them all. More lookups (a large selection, a list the search narrowed) index
    // them.
    if (!m_rowOfItemIsCurrent && ++m_rowLookupsSinceChange > 8) {
        m_rowOfItem.clear();
        m_rowOfItem.reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row) {
            if (const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem())
                m_rowOfItem.insert(itemRow->id, row);
        }
        m_rowOfItemIsCurrent = true;
    }
    return m_rowOfItemIsCurrent ? &m_rowOfItem : nullptr;
}

QList<int> HistoryTableModel::rowsOfItems(const QSet<QUuid> &ids) const
{
    QList<int> rows;
    if (ids.isEmpty())
        return rows;
    rows.reserve(ids.size());
    if (const QHash<QUuid, int> *index = rowIndex()) {
        for (const QUuid &id : ids) {
            const auto found = index->constFind(id);
            if (found != index->constEnd())
                rows.append(*found);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // One id, as a rule (the selection of an update): compared, not looked up in the set.
    const QUuid *only = ids.size() == 1 ? &*ids.cbegin() : nullptr;
    for (int row = 0; row < m_rows.size(); ++row) {
        const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem();
        if (itemRow && (only ? HistoryTableRow::sameID(itemRow->id, *only) : ids.contains(itemRow->id)))
            rows.append(row);
    }
    // The row of that id is asked for next, as a rule.
    if (only)
        m_lastLookup = LastLookup {*only, rows.isEmpty() ? -1 : rows.last(), m_rows.constData(), m_rows.size()};
    return rows;
}

std::optional<int> HistoryTableModel::rowOfItem(const QUuid &id) const
{
    if (const QHash<QUuid, int> *index = rowIndex()) {
        const auto found = index->constFind(id);
        return found == index->constEnd() ? std::nullopt : std::optional<int>(*found);
    }
    if (m_lastLookup && HistoryTableRow::sameID(m_lastLookup->id, id) && m_lastLookup->rows == m_rows.constData()
        && m_lastLookup->rowCount == m_rows.size())
        return m_lastLookup->row < 0 ? std::nullopt : std::optional<int>(m_lastLookup->row);
    // The last row of the id, as the index has it.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem();
            itemRow && HistoryTableRow::sameID(itemRow->id, id))
            return row;
    }
    return std::nullopt;
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int row = index.row();
    const HistoryTableRow &tableRow = m_rows.at(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return accessibleText(row);
    case RowKindRole:
        return int(tableRow.isItem() ? RowKind::item : RowKind::sectionHeader);
    case ItemIDRole:
        if (const HistoryTableRow::Item *itemRow = tableRow.asItem())
            return QVariant::fromValue(itemRow->id);
        return QVariant();
    case SectionTitleRole:
        if (const HistoryTableRow::SectionHeader *header = tableRow.asSectionHeader())
            return header->title;
        return QVariant();
    case QuickPasteNumberRole:
        if (const std::optional<int> number = quickPasteNumber(row))
            return *number;
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags HistoryTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return isSelectableRow(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

QHash<int, QByteArray> HistoryTableModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(RowKindRole, "rowKind");
    names.insert(ItemIDRole, "itemID");
    names.insert(SectionTitleRole, "sectionTitle");
    names.insert(QuickPasteNumberRole, "quickPasteNumber");
    return names;
}

std::optional<QList<int>> HistoryTableModel::removedRowIndexes(
    const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows)
{
    if (newRows.size() >= oldRows.size())
        return std::nullopt;
    QList<int> removed;
    qsizetype j = 0;
    for (qsizetype i = 0; i < oldRows.size(); ++i) {
        if (j < newRows.size() && oldRows.at(i).hasSameIdentity(newRows.at(j)))
            ++j;
        else
            removed.append(int(i));
    }
    if (j == newRows.size() && oldRows.size() - removed.size() == newRows.size() && !removed.isEmpty())
        return removed;
    return std::nullopt;
}

std::optional<std::pair<int, int>> HistoryTableModel::insertedRowRange(
    const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows)
{
    const qsizetype added = newRows.size() - oldRows.size();
    if (added <= 0)
        return std::nullopt;
    qsizetype first = 0;
    while (first < oldRows.size() && oldRows.at(first).hasSameIdentity(newRows.at(first)))
        ++first;
    for (qsizetype row = first; row < oldRows.size(); ++row) {
        if (!oldRows.at(row).hasSameIdentity(newRows.at(row + added)))
            return std::nullopt;
    }
    return std::pair<int, int>(int(first), int(first + added - 1));
}

std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> HistoryTableModel::insertedAndRemovedRowRanges(
    const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows)
{
    const auto same
        = [&](qsizetype oldRow, qsizetype newRow) { return oldRows.at(oldRow).hasSameIdentity(newRows.at(newRow)); };
    qsizetype prefix = 0;
    while (prefix < oldRows.size() && prefix < newRows.size() && same(prefix, prefix))
        ++prefix;
    if (prefix == oldRows.size() || prefix == newRows.size())
        return std::nullopt;
    // The run put in ends where the old rows go on; it is short (a copy and its day's header, as a rule).
    constexpr qsizetype longestInsertedRun = 64;
    qsizetype added = 1;
    while (added <= longestInsertedRun && prefix + added < newRows.size() && !same(prefix, prefix + added))
        ++added;
    if (added > longestInsertedRun || prefix + added == newRows.size())
        return std::nullopt;
    qsizetype oldRow = prefix;
    qsizetype newRow = prefix + added;
    while (oldRow < oldRows.size() && newRow < newRows.size() && same(oldRow, newRow)) {
        ++oldRow;
        ++newRow;
    }
    // The run taken out: from there to the old row the new rows go on with, or to the end.
    qsizetype removedEnd = oldRow;
    if (newRow < newRows.size()) {
        while (removedEnd < oldRows.size() && !same(removedEnd, newRow))
            ++removedEnd;
    } else {
        removedEnd = oldRows.size();
    }
    if (removedEnd == oldRow || oldRows.size() - removedEnd != newRows.size() - newRow)
        return std::nullopt;
    for (qsizetype i = removedEnd, j = newRow; i < oldRows.size(); ++i, ++j) {
        if (!same(i, j))
            return std::nullopt;
    }
    return std::pair(std::pair(int(prefix), int(prefix + added - 1)), std::pair(int(oldRow), int(removedEnd - 1)));
}

void HistoryTableModel::forgetRowHeightsAtTableWidth()
{
    for (HistoryRowHeight &height : m_rowHeights)
        height.atTableWidth = -1;
}

void HistoryTableModel::reset(int rowCount)
{
    beginResetModel();
    m_rowCount = rowCount;
    m_rowOffsets.assign(std::vector<int>(size_t(rowCount), 0));
    endResetModel();
}

void HistoryTableModel::removeRowRange(int first, int last, const std::function<void()> &takeOut)
{
    beginRemoveRows(QModelIndex(), first, last);
    if (takeOut)
        takeOut();
    if (last < m_rowOffsets.count())
        m_rowOffsets.remove(first, last - first + 1);
    m_rowCount -= last - first + 1;
    endRemoveRows();
}

void HistoryTableModel::insertRowRange(int first, int last, const std::function<void()> &putIn)
{
    beginInsertRows(QModelIndex(), first, last);
    if (putIn)
        putIn();
    if (first <= m_rowOffsets.count())
        m_rowOffsets.insert(first, last - first + 1, 0);
    m_rowCount += last - first + 1;
    endInsertRows();
}

void HistoryTableModel::rowsChanged(int first, int last)
{
    Q_EMIT dataChanged(index(first), index(last));
}
