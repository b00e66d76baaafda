#include "HistoryTableModel.h"

#include "HistoryRowAccessibleText.h"
#include "TextUtilities.h"

#include <algorithm>

namespace {

constexpr int quickPasteRowCount = 9;

// Each range of removed rows is reported on its own and costs the views a pass over the rows, so a removal of more
// runs than this (a search narrowing the list) reloads the list instead.
constexpr qsizetype maxRemovedRangeCount = 16;

// newRows == oldRows, compared in one pass without visiting each row's alternatives: a list of 100,000 rows is
// compared on every update that neither puts rows in nor takes them out.
bool sameRowList(const QList<HistoryTableRow> &newRows, const QList<HistoryTableRow> &oldRows)
{
    if (newRows.size() != oldRows.size())
        return false;
    for (qsizetype row = 0; row < newRows.size(); ++row) {
        const HistoryTableRow::Item *a = newRows.at(row).asItem();
        const HistoryTableRow::Item *b = oldRows.at(row).asItem();
        if (a && b) {
            if (a->itemIndex != b->itemIndex || !HistoryTableRow::sameID(a->id, b->id))
                return false;
        } else if (a || b || newRows.at(row).asSectionHeader()->title != oldRows.at(row).asSectionHeader()->title) {
            return false;
        }
    }
    return true;
}

} // namespace

HistoryTableModel::HistoryTableModel(QObject *parent, const HistoryPictureSizes *pictureSizes)
    : QAbstractListModel(parent), m_pictureSizes(pictureSizes)
{ }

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

namespace {

HistoryRowAccessibleText::RowFacts rowFacts(const ClipboardItem &item, std::optional<int> quickPasteNumber,
    const QHash<qint64, QString> &tagNames, bool showsLinkPreview, const HistoryPictureSizes *pictureSizes)
{
    HistoryRowAccessibleText::RowFacts facts;
    if (item.kind == ClipboardKind::image && item.extras().assetPath && pictureSizes) {
        if (const auto size = pictureSizes->knownSize(*item.extras().assetPath); size && size->isUsable())
            facts.picturePixels = size->pixels;
    }
    facts.quickPasteNumber = quickPasteNumber;
    facts.showsLinkPreview = showsLinkPreview;
    for (const qint64 tagID : item.extras().tags) {
        const auto name = tagNames.constFind(tagID);
        if (name != tagNames.constEnd())
            facts.tagNames.append(*name);
    }
    return facts;
}

} // namespace

QString HistoryTableModel::accessibleDescription(int row) const
{
    if (const ClipboardItem *item = itemAtRow(row))
        return HistoryRowAccessibleText::description(
            *item, rowFacts(*item, quickPasteNumber(row), m_tagNames, m_showsLinkPreview, m_pictureSizes));
    return QString();
}

QString HistoryTableModel::accessibleText(int row) const
{
    if (const ClipboardItem *item = itemAtRow(row))
        return HistoryRowAccessibleText::name(
            *item, rowFacts(*item, quickPasteNumber(row), m_tagNames, m_showsLinkPreview, m_pictureSizes));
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

quint32 HistoryTableModel::idHash(const QUuid &id)
{
    const size_t hash = qHash(id);
    return quint32(hash) ^ quint32(quint64(hash) >> 32);
}

std::optional<int> HistoryTableModel::indexedRowOf(const QUuid &id) const
{
    const int *row = m_rowOfItem.find(
        idHash(id), [&](int row) { return HistoryTableRow::sameID(m_rows.at(row).asItem()->id, id); });
    return row ? std::optional<int>(*row) : std::nullopt;
}

bool HistoryTableModel::hasRowIndex() const
{
    // An update asks for a few rows by id (the selection's, an item not where it was); each is a pass over the rows,
    // which costs less than indexing them all. More lookups (a large selection, a list the search narrowed) index
    // them.
    if (!m_rowOfItemIsCurrent && ++m_rowLookupsSinceChange > 8) {
        const auto hashOf = [this](int row) { return idHash(m_rows.at(row).asItem()->id); };
        m_rowOfItem.clear();
        m_rowOfItem.reserve(m_rows.size(), hashOf);
        // From the top down: the first row of an id keeps its entry, as a search from the top finds it.
        for (int row = 0; row < int(m_rows.size()); ++row) {
            const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem();
            if (itemRow && !indexedRowOf(itemRow->id))
                m_rowOfItem.insert(row, idHash(itemRow->id), hashOf);
        }
        m_rowOfItemIsCurrent = true;
    }
    return m_rowOfItemIsCurrent;
}

QList<int> HistoryTableModel::rowsOfItems(const QSet<QUuid> &ids) const
{
    QList<int> rows;
    if (ids.isEmpty())
        return rows;
    rows.reserve(ids.size());
    if (hasRowIndex()) {
        for (const QUuid &id : ids) {
            if (const std::optional<int> row = indexedRowOf(id))
                rows.append(*row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // One id, as a rule (the selection of an update): compared, not looked up in the set.
    const QUuid *only = ids.size() == 1 ? &*ids.cbegin() : nullptr;
    for (int row = 0; row < m_rows.size(); ++row) {
        const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem();
        if (itemRow && (only ? HistoryTableRow::sameID(itemRow->id, *only) : ids.contains(itemRow->id))) {
            rows.append(row);
            if (only)
                break;
        }
    }
    // The row of that id is asked for next, as a rule.
    if (only)
        m_lastLookup = LastLookup {*only, rows.isEmpty() ? -1 : rows.last(), m_rows.constData(), m_rows.size()};
    return rows;
}

std::optional<int> HistoryTableModel::rowOfItem(const QUuid &id) const
{
    if (hasRowIndex())
        return indexedRowOf(id);
    if (m_lastLookup && HistoryTableRow::sameID(m_lastLookup->id, id) && m_lastLookup->rows == m_rows.constData()
        && m_lastLookup->rowCount == m_rows.size())
        return m_lastLookup->row < 0 ? std::nullopt : std::optional<int>(m_lastLookup->row);
    for (int row = 0; row < m_rows.size(); ++row) {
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
        if (const ClipboardItem *item = itemAtRow(row))
            return TextUtilities::firstLine(item->displayTitle()).toString();
        return accessibleText(row);
    case Qt::AccessibleTextRole:
        return accessibleText(row);
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(row);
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
    const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows, qsizetype maxRangeCount)
{
    if (newRows.size() >= oldRows.size())
        return std::nullopt;
    QList<int> removed;
    qsizetype ranges = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < oldRows.size(); ++i) {
        if (j < newRows.size() && oldRows.at(i).hasSameIdentity(newRows.at(j))) {
            ++j;
            continue;
        }
        if (removed.isEmpty() || removed.constLast() != i - 1) {
            // A removal of too many runs is given up as soon as it is seen to be one (a search narrowing a long list).
            if (++ranges > maxRangeCount)
                return std::nullopt;
        }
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

std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> HistoryTableModel::replacedRowRanges(
    const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows, qsizetype longestRun)
{
    const qsizetype shorter = std::min(oldRows.size(), newRows.size());
    qsizetype prefix = 0;
    while (prefix < shorter && oldRows.at(prefix).hasSameIdentity(newRows.at(prefix)))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
        && oldRows.at(oldRows.size() - 1 - suffix).hasSameIdentity(newRows.at(newRows.size() - 1 - suffix)))
        ++suffix;
    const qsizetype removed = oldRows.size() - prefix - suffix;
    const qsizetype inserted = newRows.size() - prefix - suffix;
    if (removed < 1 || inserted < 1 || removed > longestRun || inserted > longestRun)
        return std::nullopt;
    return std::pair(
        std::pair(int(prefix), int(prefix + inserted - 1)), std::pair(int(prefix), int(prefix + removed - 1)));
}

void HistoryTableModel::forgetRowHeightsAtTableWidth()
{
    ++m_revision;
    m_rowHeights.forgetAtTableWidth();
}

HistoryTableModel::RowChange HistoryTableModel::rowChangeTo(const QList<HistoryTableRow> &newRows) const
{
    RowChange change;
    // The same rows as before, some of whose items may have changed (an edit, a picture or a link's card that came
    // later, a favourite that stays where it was).
    change.sameRows = sameRowList(newRows, m_rows);
    if (change.sameRows)
        return change;
    change.removed = removedRowIndexes(m_rows, newRows, maxRemovedRangeCount);
    if (!change.removed)
        change.inserted = insertedRowRange(m_rows, newRows);
    if (change.removed || change.inserted)
        return change;
    // A copy when the history is full: its row put in at the top, the oldest item's taken out at the bottom.
    if (const auto both = insertedAndRemovedRowRanges(m_rows, newRows)) {
        change.inserted = both->first;
        change.removed = QList<int>();
        for (int row = both->second.first; row <= both->second.second; ++row)
            change.removed->append(row);
    } else if (const auto moved = insertedAndRemovedRowRanges(newRows, m_rows)) {
        // The other way round: a short run taken out and one run further down put in (a favourite no longer).
        change.removed = QList<int>();
        for (int row = moved->first.first; row <= moved->first.second; ++row)
            change.removed->append(row);
        change.inserted = moved->second;
    } else if (const auto replaced = replacedRowRanges(m_rows, newRows)) {
        // A short run replaced by another in place (the item at the top copied again).
        change.removed = QList<int>();
        for (int row = replaced->second.first; row <= replaced->second.second; ++row)
            change.removed->append(row);
        change.inserted = replaced->first;
    }
    return change;
}

std::vector<int> HistoryTableModel::update(const RowChange &change, RowsUpdate update)
{
    ++m_revision;
    std::vector<int> rowsWithoutHeights = std::move(update.rowsWithoutHeights);
    const bool keepsHeights = !update.heights;
    m_showsQuickPasteNumbers = update.showsQuickPasteNumbers;
    m_tagNames = std::move(update.tagNames);
    m_showsLinkPreview = update.showsLinkPreview;
    if (change.sameRows) {
        m_rows = std::move(update.rows);
        m_items = std::move(update.items);
        if (!keepsHeights)
            m_rowHeights = std::move(*update.heights);
        else if (!update.changedItemIDs.isEmpty())
            forgetChangedRowHeights(update.changedItemIDs, rowsWithoutHeights);
        rowsDidChange();
        // The rows whose heights were not kept are those whose items changed (or that were never measured): each
        // run of them is reported changed.
        for (size_t i = 0; i < rowsWithoutHeights.size();) {
            size_t j = i;
            while (j + 1 < rowsWithoutHeights.size() && rowsWithoutHeights[j + 1] <= rowsWithoutHeights[j] + 1)
                ++j;
            rowsChanged(rowsWithoutHeights[i], rowsWithoutHeights[j]);
            i = j + 1;
        }
        return rowsWithoutHeights;
    }
    if (!change.putsInOrTakesOut()) {
        beginResetModel();
        m_rows = std::move(update.rows);
        m_items = std::move(update.items);
        m_rowHeights = keepsHeights ? HistoryRowHeightList(m_rows.size()) : std::move(*update.heights);
        m_rowCount = int(m_rows.size());
        m_rowOffsets.assign(std::vector<int>(size_t(m_rowCount), 0));
        rowsDidChange();
        endResetModel();
        return rowsWithoutHeights;
    }

    // The rows name their items by index: while the removed rows are reported, the rows left are the old ones and
    // read the old items, beside their own heights.
    const NumberedRows numbered = keepsHeights ? numberedRowsOfChange(update.rows, change) : NumberedRows();
    if (m_rowHeights.size() != m_rows.size())
        m_rowHeights.resize(m_rows.size());
    const QList<int> removed = change.removed.value_or(QList<int>());
    for (qsizetype end = removed.size() - 1; end >= 0;) {
        qsizetype start = end;
        while (start > 0 && removed.at(start - 1) == removed.at(start) - 1)
            --start;
        removeRowRange(removed.at(start), removed.at(end));
        end = start - 1;
    }
    // The rows left are the new ones by identity; their items, numbers and heights are the new ones from here on.
    const auto takeNewRows = [&] {
        m_rows = std::move(update.rows);
        m_items = std::move(update.items);
        if (!keepsHeights) {
            m_rowHeights = std::move(*update.heights);
        } else {
            // The rows left keep the heights they had; the rows put in have none yet.
            if (change.inserted)
                m_rowHeights.insert(change.inserted->first, change.inserted->second - change.inserted->first + 1);
            forgetMovedRowHeights(update.changedItemIDs, numbered, rowsWithoutHeights);
        }
        rowsDidChange();
    };
    if (change.inserted)
        insertRowRange(change.inserted->first, change.inserted->second, takeNewRows);
    else
        takeNewRows();
    // The first nine item rows carry the quick-paste numbers, which follow the item index.
    const QList<int> numberedRows = firstItemRows(quickPasteRowCount + (change.inserted ? 1 : 0));
    if (!numberedRows.isEmpty())
        rowsChanged(numberedRows.first(), numberedRows.last());
    return rowsWithoutHeights;
}

void HistoryTableModel::removeRowRange(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
    m_rows.remove(first, last - first + 1);
    m_rowHeights.remove(first, last - first + 1);
    rowsDidChange();
    if (last < m_rowOffsets.count())
        m_rowOffsets.remove(first, last - first + 1);
    m_rowCount -= last - first + 1;
    endRemoveRows();
}

void HistoryTableModel::insertRowRange(int first, int last, const std::function<void()> &putIn)
{
    beginInsertRows(QModelIndex(), first, last);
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

QList<int> HistoryTableModel::firstItemRows(int n) const
{
    QList<int> rows;
    if (n < 1)
        return rows;
    for (int row = 0; row < m_rows.size() && rows.size() < n; ++row) {
        if (m_rows.at(row).isItem())
            rows.append(row);
    }
    return rows;
}

void HistoryTableModel::forgetChangedRowHeights(const QSet<QUuid> &changedIDs, std::vector<int> &forgotten)
{
    const ChangedItemIDs changed(changedIDs);
    for (int row = 0; row < m_rows.size() && row < m_rowHeights.size(); ++row) {
        const HistoryTableRow::Item *itemRow = m_rows.at(row).asItem();
        if (!itemRow)
            continue;
        if (changed.contains(itemRow->id) || !m_rowHeights.isMeasured(row)) {
            m_rowHeights.set(row, HistoryRowHeight());
            forgotten.push_back(row);
        }
    }
}

HistoryTableModel::NumberedRows HistoryTableModel::numberedRowsOfChange(
    const QList<HistoryTableRow> &newRows, const RowChange &change) const
{
    // An item's index moves up by at most the item rows put in above it and down by at most those taken out, so the
    // rows that carry a number before or after the change are among these first rows.
    NumberedRows numbered;
    numbered.newIndexLimit = quickPasteRowCount;
    if (change.inserted) {
        for (int row = change.inserted->first; row <= change.inserted->second; ++row)
            numbered.newIndexLimit += newRows.at(row).isItem() ? 1 : 0;
    }
    int count = numbered.newIndexLimit;
    if (change.removed) {
        for (const int row : *change.removed)
            count += m_rows.at(row).isItem() ? 1 : 0;
    }
    QHash<QUuid, int> &indexes = numbered.indexesBefore;
    for (const HistoryTableRow &row : m_rows) {
        const HistoryTableRow::Item *itemRow = row.asItem();
        if (!itemRow)
            continue;
        if (itemRow->itemIndex >= count)
            break;
        indexes.insert(itemRow->id, itemRow->itemIndex);
    }
    return numbered;
}

void HistoryTableModel::forgetMovedRowHeights(
    const QSet<QUuid> &changedIDs, const NumberedRows &numbered, std::vector<int> &forgotten)
{
    const ChangedItemIDs changed(changedIDs);
    const bool anyChanged = !changedIDs.isEmpty();
    // A pass over every row of the list on each copy: the rows and heights are read in place.
    const int rowCount = int(qMin(m_rows.size(), m_rowHeights.size()));
    const HistoryTableRow *rows = m_rows.constData();
    for (int row = 0; row < rowCount; ++row) {
        const HistoryTableRow::Item *itemRow = rows[row].asItem();
        if (!itemRow)
            continue;
        bool forgets = !m_rowHeights.isMeasured(row);
        if (!forgets && itemRow->itemIndex < numbered.newIndexLimit) {
            // A row keeps its height through a change of its number only while it shows none before and after.
            const int before = numbered.indexesBefore.value(itemRow->id, -1);
            forgets = before != itemRow->itemIndex
                && (before < quickPasteRowCount || itemRow->itemIndex < quickPasteRowCount);
        }
        if (!forgets && anyChanged)
            forgets = changed.contains(itemRow->id);
        if (forgets) {
            m_rowHeights.set(row, HistoryRowHeight());
            forgotten.push_back(row);
        }
    }
}
