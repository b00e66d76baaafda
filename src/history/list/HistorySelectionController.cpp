// The operations that change the history list's selection: the table's selected rows and the list's selection
// bookkeeping (the anchor, the lead, the order in which items were selected and keyboard multiple-selection mode).

#include "HistorySelectionController.h"

#include "HistoryTableView.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include <algorithm>

std::optional<int> HistorySelectionController::nearestItemRow(int row, HistorySelectionDirection direction) const
{
    const QList<HistoryTableRow> &rows = m_list.rows();
    if (direction == HistorySelectionDirection::up) {
        for (int candidate = qMin(row, int(rows.size())) - 1; candidate >= 0; --candidate) {
            if (rows.at(candidate).isItem())
                return candidate;
        }
    } else {
        for (int candidate = qMax(row + 1, 0); candidate < rows.size(); ++candidate) {
            if (rows.at(candidate).isItem())
                return candidate;
        }
    }
    return std::nullopt;
}

bool HistorySelectionController::isSelectableRow(int row) const
{
    const QList<HistoryTableRow> &rows = m_list.rows();
    return row >= 0 && row < rows.size() && rows.at(row).isItem();
}

int HistorySelectionController::currentRowForMoving() const
{
    const std::optional<int> lead = m_selection.leadRow();
    return lead ? *lead : m_list.table().selectedRow();
}

int HistorySelectionController::currentRowForExtending() const
{
    const int row = currentRowForMoving();
    if (row >= 0)
        return row;
    return m_list.firstItemRow() >= 0 ? m_list.firstItemRow() : 0;
}

std::optional<int> HistorySelectionController::keyboardFocusRow() const
{
    if (const std::optional<int> lead = m_selection.leadRow(); lead && isSelectableRow(*lead))
        return lead;
    if (isSelectableRow(m_list.table().selectedRow()))
        return m_list.table().selectedRow();
    if (m_list.firstItemRow() >= 0)
        return m_list.firstItemRow();
    return std::nullopt;
}

void HistorySelectionController::selectSingleRow(int row)
{
    m_selection.setKeyboardMultipleSelectionMode(false);
    selectTableRows({row});
    m_selection.setAnchorAndLead(row, row);
    m_selection.setSelectionOrder(m_selection.computeSelectionOrderRows({row}, row));
    syncSelectionFromTable(row);
    m_list.scrollRowIntoView(row);
}

void HistorySelectionController::selectTableRows(const QList<int> &rows)
{
    // The table's notification of this change is the list's own, not the user's: recognised while it is made.
    const QScopedValueRollback syncing(m_isSyncingSelection, true);
    m_list.table().selectRows(rows);
}

bool HistorySelectionController::moveSelection(HistorySelectionDirection direction)
{
    if (!m_list.hasItems())
        return false;
    const int current = currentRowForMoving();
    std::optional<int> target;
    if (direction == HistorySelectionDirection::up) {
        if (current < 0)
            target = m_list.lastItemRow() >= 0 ? std::optional<int>(m_list.lastItemRow()) : std::nullopt;
        else if (current == 0)
            return false;
        else
            target = nearestItemRow(current, direction);
    } else {
        target = current < 0 ? (m_list.firstItemRow() >= 0 ? std::optional<int>(m_list.firstItemRow()) : std::nullopt)
                             : nearestItemRow(current, direction);
    }
    if (!target || !isSelectableRow(*target))
        return false;
    m_list.table().takeFocus();
    selectSingleRow(*target);
    return true;
}

void HistorySelectionController::extendSelection(HistorySelectionDirection direction)
{
    if (!m_list.hasItems())
        return;
    m_list.table().takeFocus();
    const bool wasKeyboardMultipleSelectionMode = m_selection.isKeyboardMultipleSelectionMode();
    m_selection.setKeyboardMultipleSelectionMode(false);
    const int current = currentRowForExtending();
    const int anchor = m_selection.anchorRow().value_or(current);
    std::optional<int> lead;
    if (direction == HistorySelectionDirection::up)
        lead = current == 0 ? std::nullopt : nearestItemRow(current, direction);
    else
        lead = nearestItemRow(current, direction);
    if (!lead) {
        if (wasKeyboardMultipleSelectionMode)
            updateRowsWhoseSelectionLookChanged();
        return;
    }

    QList<int> rows;
    for (int row = qMin(anchor, *lead); row <= qMax(anchor, *lead); ++row) {
        if (isSelectableRow(row))
            rows.append(row);
    }
    selectTableRows(rows);
    m_selection.setAnchorAndLead(anchor, lead);
    syncSelectionFromTable(lead);
    m_list.scrollRowIntoView(*lead);
}

void HistorySelectionController::applyKeyboardMultipleSelectionCommand(HistoryKeyboardMultipleSelectionCommand command)
{
    if (!m_list.hasItems())
        return;
    m_list.table().takeFocus();
    const std::optional<int> current = keyboardFocusRow();
    if (!current || !isSelectableRow(*current))
        return;
    const int row = *current;
    const bool wasOn = m_selection.isKeyboardMultipleSelectionMode();
    m_selection.setKeyboardMultipleSelectionMode(true);

    QList<int> selected = m_list.table().selectedRows();
    const auto position = std::lower_bound(selected.begin(), selected.end(), row);
    const bool isSelected = position != selected.end() && *position == row;
    int sound = 2;
    if (command == HistoryKeyboardMultipleSelectionCommand::addCurrent) {
        if (!isSelected) {
            selected.insert(position, row);
            sound = 0;
        } else {
            sound = wasOn ? 2 : 0;
        }
    } else if (isSelected) {
        const qsizetype before = selected.size();
        selected.erase(position);
        sound = wasOn ? 1 : (before < 2 ? 2 : 1);
    }

    if (!selected.isEmpty()) {
        m_selection.setAnchorAndLead(row, row);
        selectTableRows(selected);
        syncSelectionFromTable(row);
        m_list.scrollRowIntoView(row);
    } else {
        selectSingleRow(row);
    }
    playSelectionSound(sound);
}

void HistorySelectionController::playSelectionSound(int code)
{
    if (!m_list.delegate() || code == 2)
        return;
    m_list.delegate()->historyPlaySound(code == 0 ? SoundEffect::selectionAdd : SoundEffect::selectionRemove);
}

void HistorySelectionController::moveKeyboardSelectionFocus(HistorySelectionDirection direction)
{
    if (!m_selection.isKeyboardMultipleSelectionMode() || !m_list.hasItems())
        return;
    m_list.table().takeFocus();
    const std::optional<int> current = keyboardFocusRow();
    if (!current)
        return;
    if (direction == HistorySelectionDirection::up && *current < 1)
        return;
    const std::optional<int> target = nearestItemRow(*current, direction);
    if (!target)
        return;
    m_selection.setAnchorAndLead(target, target);
    syncSelectionFromTable(target);
    m_list.scrollRowIntoView(*target);
}

bool HistorySelectionController::handleMouseDownSelection(int row, Qt::KeyboardModifiers modifiers)
{
    if (m_selection.isKeyboardMultipleSelectionMode()) {
        m_selection.setKeyboardMultipleSelectionMode(false);
        // The focused row's fill goes also when the click then changes nothing.
        updateRowsWhoseSelectionLookChanged();
    }
    if (!isSelectableRow(row))
        return false;
    const Qt::KeyboardModifiers held = modifiers & clickModifiers;
    const QList<int> selected = m_list.table().selectedRows();
    QList<int> chosen;
    QList<int> order;
    if (held == Qt::ControlModifier) {
        chosen = selected;
        const auto position = std::lower_bound(chosen.begin(), chosen.end(), row);
        if (position != chosen.end() && *position == row)
            chosen.erase(position);
        else
            chosen.insert(position, row);
    } else if (held == Qt::ShiftModifier) {
        const std::optional<int> anchorRow = m_selection.anchorRow();
        const int anchor = anchorRow ? *anchorRow : (selected.isEmpty() ? row : selected.first());
        for (int candidate = qMin(row, anchor); candidate <= qMax(row, anchor); ++candidate) {
            if (isSelectableRow(candidate))
                chosen.append(candidate);
        }
        order = chosen;
        if (row < anchor)
            std::reverse(order.begin(), order.end());
    } else if (held == Qt::NoModifier) {
        if (std::binary_search(selected.cbegin(), selected.cend(), row))
            return false;
        chosen = {row};
    } else {
        return false;
    }
    if (chosen == selected)
        return false;
    if (held == Qt::ShiftModifier)
        m_selection.setSelectionOrder(m_selection.rangeSelectionOrderRows(order));
    // Not as our own change: the table's notification reaches handleTableSelectionChange like a user's.
    m_list.table().selectRows(chosen);
    return true;
}

void HistorySelectionController::leaveKeyboardMultipleSelectionMode()
{
    if (!m_selection.isKeyboardMultipleSelectionMode())
        return;
    m_selection.setKeyboardMultipleSelectionMode(false);
    updateRowsWhoseSelectionLookChanged();
    updateRowsWhoseSelectionLookChanged();
}

void HistorySelectionController::updateRowsWhoseSelectionLookChanged()
{
    // Every visible row whose look changed is drawn again, and no other.
    HistoryTableView &table = m_list.table();
    for (const int row : m_selection.rowsShowingAnotherLook(table.rowsInVisibleRect()))
        table.viewport()->update(table.visualRect(table.model()->index(row, 0)));
}

std::optional<QList<int>> HistorySelectionController::orderRows(const QList<QUuid> &order, const QList<int> &rows) const
{
    if (order.size() != rows.size())
        return std::nullopt;
    QList<int> ordered;
    ordered.reserve(order.size());
    for (const QUuid &id : order) {
        const std::optional<int> row = m_list.rowOfItem(id);
        if (!row || !std::binary_search(rows.cbegin(), rows.cend(), *row))
            return std::nullopt;
        ordered.append(*row);
    }
    QList<int> sorted = ordered;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.cbegin(), sorted.cend()) != sorted.cend())
        return std::nullopt;
    return ordered;
}

void HistorySelectionController::selectItems(const std::optional<QUuid> &selectedItemID,
    const QSet<QUuid> &selectedItemIDs, const std::function<void(const ClipboardItem &)> &fallbackSelection,
    const QList<QUuid> &selectionOrder)
{
    if (m_isSyncingSelection)
        return;
    QSet<QUuid> wanted = selectedItemIDs;
    if (wanted.isEmpty() && selectedItemID)
        wanted.insert(*selectedItemID);
    const QList<int> rows = m_list.rowsOfItems(wanted);

    if (rows.isEmpty() && !!m_list.hasItems()) {
        // The owner makes the first item its selection, which comes back here.
        if (const ClipboardItem *first = m_list.itemAtRow(m_list.firstItemRow()); first && fallbackSelection)
            fallbackSelection(*first);
    } else if (rows.isEmpty()) {
        m_selection.clear();
        selectTableRows({});
    } else {
        std::optional<int> lead = selectedItemID ? m_list.rowOfItem(*selectedItemID) : std::nullopt;
        if (!lead)
            lead = rows.first();
        // What selected these items in an order (a split, in the order of its lines) has it numbered so.
        const std::optional<QList<int>> givenOrder = orderRows(selectionOrder, rows);
        if (m_list.table().selectedRows() != rows) {
            selectTableRows(rows);
            m_selection.setAnchorAndLead(lead, lead);
            m_selection.setSelectionOrder(givenOrder ? *givenOrder : m_selection.computeSelectionOrderRows(rows, lead));
            m_list.scheduleScrollRowIntoView(*lead);
        } else {
            if (givenOrder && m_selection.selectionOrderRows() != *givenOrder)
                m_selection.setSelectionOrder(*givenOrder);
            // An unchanged selection keeps the scroll position, also on the first item: the list scrolls to the
            // top only for a new first item (see update()).
            if (*lead == m_list.firstItemRow() || m_selection.leadRow() != lead)
                m_selection.setAnchorAndLead(lead, lead);
        }
        // The list's own arrow keys go on from the lead, also after a reload took its current row.
        if (const std::optional<int> leadRow = m_selection.leadRow())
            m_list.table().setCurrentRow(*leadRow);
    }
    updateRowsWhoseSelectionLookChanged();
    updateRowsWhoseSelectionLookChanged();
}

void HistorySelectionController::handleTableSelectionChange(std::optional<int> clickedRow)
{
    if (m_isSyncingSelection)
        return;
    m_selection.setKeyboardMultipleSelectionMode(false);
    const QList<int> &selected = m_list.table().selectedRows();
    std::optional<int> lead;
    std::optional<int> anchor;
    const int current = m_list.table().currentIndex().isValid() ? m_list.table().currentIndex().row() : -1;
    if (clickedRow && m_list.table().isRowSelected(*clickedRow)) {
        lead = clickedRow;
    } else if (!clickedRow && selected.size() > 1 && (current == selected.first() || current == selected.last())) {
        // The list's own Shift with Page Down, Home or End: the range runs from where it started to the row the
        // keys moved to, which is its moving end.
        lead = current;
        anchor = current == selected.last() ? selected.first() : selected.last();
    } else if (!selected.isEmpty()) {
        lead = selected.first();
    }
    m_selection.setAnchorAndLead(anchor ? anchor : lead, lead);
    syncSelectionFromTable(lead);
}

void HistorySelectionController::syncSelectionFromTable(std::optional<int> leadRow)
{
    updateRowsWhoseSelectionLookChanged();
    m_selection.setSelectionOrder(m_selection.computeSelectionOrderRows(m_list.table().selectedRows(), leadRow));
    updateRowsWhoseSelectionLookChanged();
    // The arrow keys of the list's own handling go on from the lead.
    if (leadRow)
        m_list.table().setCurrentRow(*leadRow);

    // Every row of the order is selected now.
    std::optional<QUuid> primary;
    if (leadRow && m_list.itemAtRow(*leadRow))
        primary = m_list.itemAtRow(*leadRow)->id;
    else if (!m_selection.selectionOrderIDs().isEmpty())
        primary = m_selection.selectionOrderIDs().first();
    if (m_list.delegate())
        m_list.delegate()->historySelectionDidChange(m_selection.selectionOrderIDs(), primary);
}
