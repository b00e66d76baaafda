#pragma once

#include "ClipboardItem.h"
#include "HistoryDelegate.h"
#include "HistoryKeyEvent.h"
#include "HistoryListSelection.h"

#include <QList>
#include <QScopedValueRollback>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class HistoryTableView;

// The history list as its selection's operations reach it: the rows and the table's selected rows, the table, the
// scrolling and the delegate that hears of each accepted change.
class HistorySelectionControllerList : public HistoryListSelectionRows
{
public:
    virtual HistoryTableView &table() const = 0;
    virtual bool hasItems() const = 0;
    // The rows of the items, ascending.
    virtual QList<int> rowsOfItems(const QSet<QUuid> &ids) const = 0;
    // The item of an item row; nothing for a header or a row out of range.
    virtual const ClipboardItem *itemAtRow(int row) const = 0;
    // The first and the last item row; -1 when there is none.
    virtual int firstItemRow() const = 0;
    virtual int lastItemRow() const = 0;
    virtual void scrollRowIntoView(int row) = 0;
    // Scrolls the row into view once the list has laid out its rows.
    virtual void scheduleScrollRowIntoView(int row) = 0;
    // Nothing while the list has none.
    virtual HistoryDelegate *delegate() const = 0;

protected:
    ~HistorySelectionControllerList() = default;
};

// The one owner of the history list's selection: the operations that change it from the keyboard, the mouse and
// the model, and its bookkeeping (HistoryListSelection). The table's selected rows follow it, and so does the model
// through the delegate; the table's notification of a change the controller makes itself is recognised by a guard
// held while it is made (OwnChange), and only the others are taken as the user's.
class HistorySelectionController final
{
public:
    // The modifiers that decide what a click does.
    static constexpr Qt::KeyboardModifiers clickModifiers
        = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

    explicit HistorySelectionController(HistorySelectionControllerList &list) : m_list(list), m_selection(list) { }

    // The bookkeeping besides the selected rows: the anchor, the lead, the order of selection, keyboard
    // multiple-selection mode and each row's look.
    const HistoryListSelection &selection() const { return m_selection; }
    HistoryListSelection &selection() { return m_selection; }

    // Held while the list changes the table's selection itself: the table's notifications are then not the user's.
    class OwnChange
    {
    public:
        explicit OwnChange(HistorySelectionController &controller) : m_rollback(controller.m_isSyncingSelection, true)
        { }

    private:
        QScopedValueRollback<bool> m_rollback;
    };
    // From now on no notification of the table is taken as the user's (the list is going away).
    void ignoreTableChanges() { m_isSyncingSelection = true; }

    // Up or Down to the nearest item row, collapsing any multiple selection; false when there is no such row.
    bool moveSelection(HistorySelectionDirection direction);
    // Shift+Up or Shift+Down: the range from the anchor to the next item row in that direction.
    void extendSelection(HistorySelectionDirection direction);
    // Right and Left: add or remove the focused row, entering keyboard multiple-selection mode.
    void applyKeyboardMultipleSelectionCommand(HistoryKeyboardMultipleSelectionCommand command);
    // Up and Down in keyboard multiple-selection mode: move the focused row without changing the selection.
    void moveKeyboardSelectionFocus(HistorySelectionDirection direction);
    // A mouse press on the row before the view's own handling: true when it set the selection itself.
    bool handleMouseDownSelection(int row, Qt::KeyboardModifiers modifiers);
    // Selects exactly the row, ending keyboard multiple-selection mode.
    void selectSingleRow(int row);
    void leaveKeyboardMultipleSelectionMode();
    // The model's selection, pushed into the list; falls back to the first item when it names no row. The model's
    // order of selection, when it names exactly the selected items, is the one the rows number.
    void selectItems(const std::optional<QUuid> &selectedItemID, const QSet<QUuid> &selectedItemIDs,
        const std::function<void(const ClipboardItem &)> &fallbackSelection, const QList<QUuid> &selectionOrder = {});
    // The table's selection changed; the clicked row when a mouse press changed it.
    void handleTableSelectionChange(std::optional<int> clickedRow);
    // The focused row in keyboard multiple-selection mode: the lead, else the selected row, else the first item row.
    std::optional<int> keyboardFocusRow() const;
    // Redraws the visible rows whose selection look differs from what they show.
    void updateRowsWhoseSelectionLookChanged();

private:
    bool isSelectableRow(int row) const;
    // The rows of the items in this order, when it names each of the (ascending) rows once; else nothing.
    std::optional<QList<int>> orderRows(const QList<QUuid> &order, const QList<int> &rows) const;
    // Selects exactly these rows as the list's own change, which its selection handling then ignores.
    void selectTableRows(const QList<int> &rows);
    // The row the keyboard operations start from.
    int currentRowForMoving() const;
    int currentRowForExtending() const;
    std::optional<int> nearestItemRow(int row, HistorySelectionDirection direction) const;
    void playSelectionSound(int code);
    void syncSelectionFromTable(std::optional<int> leadRow);

    HistorySelectionControllerList &m_list;
    HistoryListSelection m_selection;
    bool m_isSyncingSelection = false;
};
