#include "HistoryTableModel.h"

#include "TextUtilities.h"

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

void HistoryTableModel::reset(int rowCount)
{
    beginResetModel();
    m_rowCount = rowCount;
    endResetModel();
}

void HistoryTableModel::removeRowRange(int first, int last, const std::function<void()> &takeOut)
{
    beginRemoveRows(QModelIndex(), first, last);
    if (takeOut)
        takeOut();
    m_rowCount -= last - first + 1;
    endRemoveRows();
}

void HistoryTableModel::insertRowRange(int first, int last, const std::function<void()> &putIn)
{
    beginInsertRows(QModelIndex(), first, last);
    if (putIn)
        putIn();
    m_rowCount += last - first + 1;
    endInsertRows();
}

void HistoryTableModel::rowsChanged(int first, int last)
{
    Q_EMIT dataChanged(index(first), index(last));
}
