#include "HistoryTableView.h"

#include "BandedScrollBar.h"
#include "HistoryRowOffsets.h"
#include "HistoryTableModel.h"

#include "KeyboardCodes.h"
#include "TextUtilities.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr quint64 modifierMask
    = KeyEventFlag::shift | KeyEventFlag::control | KeyEventFlag::option | KeyEventFlag::command;
// Chords with Ctrl or Super are commands, never typing.
constexpr quint64 commandModifiers = KeyEventFlag::command | KeyEventFlag::control;

} // namespace

HistoryTableView::HistoryTableView(QWidget *parent) : QListView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setUniformItemSizes(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setAutoScroll(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The list's bar is as tall as the window, and painted with it each time the window opens.
    setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, this));
    verticalScrollBar()->setSingleStep(12);
}

QList<int> HistoryTableView::rowsInVisibleRect() const
{
    QList<int> rows;
    const QRect visible = viewport()->rect();
    const HistoryRowOffsets *offsets = laidOutOffsets();
    if (!offsets || visible.isEmpty() || offsets->count() == 0)
        return rows;
    const int top = verticalOffset() + visible.top();
    if (top >= offsets->total())
        return rows;
    const int last = qMin(offsets->rowAt(verticalOffset() + visible.bottom()), model()->rowCount() - 1);
    for (int row = offsets->rowAt(top); row <= last; ++row)
        rows.append(row);
    return rows;
}

QRect HistoryTableView::rectOfRow(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return QRect();
    return contentRectOfRow(row);
}

const HistoryRowOffsets *HistoryTableView::laidOutOffsets() const
{
    if (!m_tableModel)
        return nullptr;
    // As the list view does before it answers where a row is: a layout asked for is done first.
    const_cast<HistoryTableView *>(this)->executeDelayedItemsLayout();
    return &m_tableModel->rowOffsets();
}

QRect HistoryTableView::contentRectOfRow(int row) const
{
    const HistoryRowOffsets *offsets = laidOutOffsets();
    if (!offsets || row < 0 || row >= offsets->count())
        return QRect();
    return QRect(0, offsets->top(row), viewport()->width(), offsets->height(row));
}

int HistoryTableView::rowAtContentY(int y) const
{
    const HistoryRowOffsets *offsets = laidOutOffsets();
    if (!offsets || y < 0 || y >= offsets->total())
        return -1;
    const int row = offsets->rowAt(y);
    return model() && row < model()->rowCount() ? row : -1;
}

int HistoryTableView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect HistoryTableView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.column() != 0)
        return QRect();
    return contentRectOfRow(index.row()).translated(0, -verticalOffset());
}

QModelIndex HistoryTableView::indexAt(const QPoint &point) const
{
    if (!model() || point.x() < 0 || point.x() >= viewport()->width())
        return QModelIndex();
    const int row = rowAtContentY(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : model()->index(row, 0);
}

void HistoryTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = index.isValid() ? contentRectOfRow(index.row()) : QRect();
    if (rect.isEmpty())
        return;
    QScrollBar &scrollBar = *verticalScrollBar();
    const int visibleHeight = viewport()->height();
    const int top = scrollBar.value();
    int value = top;
    switch (hint) {
    case EnsureVisible:
        if (rect.top() < top || rect.height() > visibleHeight)
            value = rect.top();
        else if (rect.bottom() + 1 > top + visibleHeight)
            value = rect.bottom() + 1 - visibleHeight;
        break;
    case PositionAtTop:
        value = rect.top();
        break;
    case PositionAtBottom:
        value = rect.bottom() + 1 - visibleHeight;
        break;
    case PositionAtCenter:
        value = rect.top() + (rect.height() - visibleHeight) / 2;
        break;
    }
    scrollBar.setValue(value);
}

void HistoryTableView::updateGeometries()
{
    const HistoryRowOffsets *offsets = m_tableModel ? &m_tableModel->rowOffsets() : nullptr;
    const int visibleHeight = viewport()->height();
    QScrollBar &scrollBar = *verticalScrollBar();
    scrollBar.setPageStep(qMax(visibleHeight, 1));
    scrollBar.setRange(
        0, offsets && model() && model()->rowCount() > 0 ? qMax(offsets->total() - visibleHeight, 0) : 0);
    horizontalScrollBar()->setRange(0, 0);
    // The list view's own would lay every row out to find the size of its content.
    QAbstractItemView::updateGeometries();
}

void HistoryTableView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
}

void HistoryTableView::paintEvent(QPaintEvent *event)
{
    const HistoryRowOffsets *offsets = laidOutOffsets();
    if (!offsets || !model() || !itemDelegate())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const QModelIndex hover = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
    const bool focused = hasFocus() || viewport()->hasFocus();
    const QStyle::State state = option.state;
    const int offset = verticalOffset();
    const QRect area = event->rect();
    const int count = qMin(offsets->count(), model()->rowCount());
    if (count == 0 || area.top() + offset >= offsets->total())
        return;
    const int last = qMin(offsets->rowAt(area.bottom() + offset), count - 1);
    for (int row = offsets->rowAt(area.top() + offset); row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0);
        option.rect = QRect(0, offsets->top(row) - offset, viewport()->width(), offsets->height(row));
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == hover)
            option.state |= QStyle::State_MouseOver;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, option, index);
    }
}

void HistoryTableView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || !model())
        return;
    // The rows the rectangle spans, as one range: a Shift range of 100,000 rows is one range, not as many indexes.
    const QRect normalized = rect.normalized();
    const HistoryRowOffsets *offsets = laidOutOffsets();
    const int count = offsets ? qMin(offsets->count(), model()->rowCount()) : 0;
    const int top = normalized.top() + verticalOffset();
    const int bottom = normalized.bottom() + verticalOffset();
    QItemSelection selection;
    if (count > 0 && bottom >= 0 && top < offsets->total()) {
        const int first = offsets->rowAt(qMax(top, 0));
        const int last = qMin(offsets->rowAt(bottom), count - 1);
        selection.select(model()->index(first, 0), model()->index(last, 0));
    }
    selectionModel()->select(selection, command);
}

void HistoryTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The list view's own would name the row by its place in a layout this view does not make.
    QAbstractItemView::currentChanged(current, previous);
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#endif
}

void HistoryTableView::setModel(QAbstractItemModel *newModel)
{
    m_tableModel = qobject_cast<HistoryTableModel *>(newModel);
    QListView::setModel(newModel);
    selectionDidChange();
    if (!newModel)
        return;
    // The selection model shifts or drops its ranges with the rows; the kept list is read again afterwards.
    connect(newModel, &QAbstractItemModel::rowsRemoved, this, [this] { selectionDidChange(); });
    connect(newModel, &QAbstractItemModel::modelReset, this, [this] { selectionDidChange(); });
    connect(newModel, &QAbstractItemModel::layoutChanged, this, [this] { selectionDidChange(); });
}

const QList<int> &HistoryTableView::selectedRows() const
{
    if (m_selectedRowsAreCurrent)
        return m_selectedRows;
    m_selectedRows.clear();
    m_selectedRowsAreCurrent = true;
    if (!selectionModel() || !model())
        return m_selectedRows;
    // From the ranges, not from one index per selected row: a selection of 100,000 rows is a handful of ranges.
    QList<std::pair<int, int>> ranges;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        ranges.append({range.top(), range.bottom()});
    std::sort(ranges.begin(), ranges.end());
    const auto *tableModel = qobject_cast<const HistoryTableModel *>(model());
    int next = 0; // ranges may overlap: each row once
    for (const auto &[top, bottom] : std::as_const(ranges)) {
        for (int row = qMax(top, next); row <= bottom; ++row) {
            const bool selectable = tableModel ? tableModel->isSelectableRow(row)
                                               : bool(model()->flags(model()->index(row, 0)) & Qt::ItemIsSelectable);
            if (selectable)
                m_selectedRows.append(row);
        }
        next = qMax(next, bottom + 1);
    }
    return m_selectedRows;
}

bool HistoryTableView::isRowSelected(int row) const
{
    const QList<int> &rows = selectedRows();
    return std::binary_search(rows.cbegin(), rows.cend(), row);
}

void HistoryTableView::selectRows(const QList<int> &rows)
{
    if (!selectionModel() || !model())
        return;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QItemSelection selection;
    // One range per run of consecutive rows, not one per row.
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        while (j + 1 < sorted.size() && sorted.at(j + 1) == sorted.at(j) + 1)
            ++j;
        selection.select(model()->index(sorted.at(i), 0), model()->index(sorted.at(j), 0));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void HistoryTableView::setCurrentRow(int row)
{
    if (!selectionModel() || !model() || row < 0 || row >= model()->rowCount())
        return;
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

void HistoryTableView::takeFocus()
{
    if (focusPolicy() != Qt::NoFocus && !hasFocus())
        setFocus(Qt::OtherFocusReason);
}

HistoryTableKeyRoute HistoryTableView::routeKey(const HistoryKeyEvent &event, bool isKeyboardMultipleSelectionMode)
{
    const quint64 modifiers = event.flags & modifierMask;
    if (modifiers == KeyEventFlag::shift && event.keyCode == VirtualKey::down)
        return HistoryTableKeyRoute::extendSelectionDown;
    if (modifiers == KeyEventFlag::shift && event.keyCode == VirtualKey::up)
        return HistoryTableKeyRoute::extendSelectionUp;
    if (modifiers == 0) {
        if (event.keyCode == VirtualKey::right)
            return HistoryTableKeyRoute::addCurrent;
        if (event.keyCode == VirtualKey::left)
            return HistoryTableKeyRoute::removeCurrent;
        if (isKeyboardMultipleSelectionMode && event.keyCode == VirtualKey::down)
            return HistoryTableKeyRoute::moveFocusDown;
        if (isKeyboardMultipleSelectionMode && event.keyCode == VirtualKey::up)
            return HistoryTableKeyRoute::moveFocusUp;
    }
    return startsSearch(event) ? HistoryTableKeyRoute::search : HistoryTableKeyRoute::list;
}

bool HistoryTableView::startsSearch(const HistoryKeyEvent &event)
{
    if ((event.modifiers() & commandModifiers) != 0 || event.characters.isEmpty())
        return false;
    // Never a control character (Escape, Return, Tab and Backspace type them) or a function key. Format characters
    // are typing inside an emoji sequence (the zero-width joiner of a family), not alone (a zero-width space).
    bool typesSomething = false;
    for (const char32_t c : event.characters.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control || (c >= 0xF700 && c <= 0xF8FF))
            return false;
        typesSomething = typesSomething || QChar::category(c) != QChar::Other_Format;
    }
    return typesSomething;
}

bool HistoryTableView::handleKeyDown(const HistoryKeyEvent &event)
{
    switch (routeKey(event, isKeyboardMultipleSelectionMode())) {
    case HistoryTableKeyRoute::extendSelectionUp:
        if (onExtendSelectionKeyDown)
            onExtendSelectionKeyDown(HistorySelectionDirection::up);
        return true;
    case HistoryTableKeyRoute::extendSelectionDown:
        if (onExtendSelectionKeyDown)
            onExtendSelectionKeyDown(HistorySelectionDirection::down);
        return true;
    case HistoryTableKeyRoute::addCurrent:
        if (onKeyboardMultipleSelectionKeyDown)
            onKeyboardMultipleSelectionKeyDown(HistoryKeyboardMultipleSelectionCommand::addCurrent);
        return true;
    case HistoryTableKeyRoute::removeCurrent:
        if (onKeyboardMultipleSelectionKeyDown)
            onKeyboardMultipleSelectionKeyDown(HistoryKeyboardMultipleSelectionCommand::removeCurrent);
        return true;
    case HistoryTableKeyRoute::moveFocusUp:
        if (onKeyboardMultipleSelectionMoveKeyDown)
            onKeyboardMultipleSelectionMoveKeyDown(HistorySelectionDirection::up);
        return true;
    case HistoryTableKeyRoute::moveFocusDown:
        if (onKeyboardMultipleSelectionMoveKeyDown)
            onKeyboardMultipleSelectionMoveKeyDown(HistorySelectionDirection::down);
        return true;
    case HistoryTableKeyRoute::search:
        if (onSearchKeyDown)
            onSearchKeyDown(event);
        return true;
    case HistoryTableKeyRoute::list:
        return false;
    }
    return false;
}

void HistoryTableView::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyDown(HistoryKeyEvent::fromQKeyEvent(*event))) {
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // The list scrolls by none of its own keys, as auto-scrolling (which would also follow drags) is off: a row the
    // keys moved to is brought into view by the owner.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current != before && onKeyMove)
        onKeyMove(current.row());
}

int HistoryTableView::pageTarget(int row, bool down) const
{
    // As the list view pages: the current row's rectangle moved by a screenful less twice its height, to the row
    // there, kept within the rows.
    const QRect rect = contentRectOfRow(row);
    const HistoryRowOffsets *offsets = laidOutOffsets();
    if (rect.isEmpty() || !offsets)
        return row;
    const int step = qMax(viewport()->height() - 2 * rect.height(), rect.height());
    const int y = (down ? rect.top() + step : rect.top() - step) + rect.height() / 2;
    return offsets->rowAt(qBound(0, y, qMax(offsets->total() - 1, 0)));
}

QModelIndex HistoryTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const auto *tableModel = m_tableModel;
    if (!tableModel)
        return QModelIndex();
    const int count = tableModel->rowCount();
    if (count == 0)
        return QModelIndex();
    const QModelIndex currentIndex = this->currentIndex();
    const int current = currentIndex.isValid() ? currentIndex.row() : -1;
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious:
    case MoveLeft:
        row = current < 0 ? 0 : qMax(current - 1, 0);
        break;
    case MoveDown:
    case MoveNext:
    case MoveRight:
        row = current < 0 ? 0 : qMin(current + 1, count - 1);
        break;
    case MovePageUp:
        row = current < 0 ? 0 : pageTarget(current, false);
        break;
    case MovePageDown:
        row = current < 0 ? 0 : pageTarget(current, true);
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    }
    row = qBound(0, row, count - 1);
    if (tableModel->isSelectableRow(row))
        return tableModel->index(row);
    // A header: on to the next item row the same way (Home goes down from the top, End up from the bottom), else the
    // nearest one the other way (Page Up onto the first header stops at the first item).
    const bool upwards
        = action == MoveUp || action == MovePageUp || action == MovePrevious || action == MoveLeft || action == MoveEnd;
    for (const int step : {upwards ? -1 : 1, upwards ? 1 : -1}) {
        for (int next = row + step; next >= 0 && next < count; next += step) {
            if (tableModel->isSelectableRow(next))
                return tableModel->index(next);
        }
    }
    return currentIndex;
}

void HistoryTableView::mousePressEvent(QMouseEvent *event)
{
    if (m_inOwnDoubleClickHandling) {
        // The view's double-click handling presses again when the first press was not its own.
        QListView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        // A right click opens the context menu, which chooses its rows itself; no other button selects.
        event->accept();
        return;
    }
    mouseDown(event, 1);
}

void HistoryTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    mouseDown(event, 2);
}

void HistoryTableView::mouseDown(QMouseEvent *event, int clickCount)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    lastMouseDownRow = row;
    const QPointer<HistoryTableView> self(this);
    // A header is never selectable, also not by a click: a press on it leaves the selection as it is, with or
    // without modifiers, instead of reaching the view's own handling (which would clear it or select a range).
    const bool isHeader = index.isValid() && !(index.flags() & Qt::ItemIsSelectable);
    if ((onMouseDownSelection && onMouseDownSelection(row, modifiers)) || isHeader) {
        if (!self)
            return;
        // The selection is set, or stays: the view neither changes it nor starts a drag selection.
        m_pressHandledByOwner = true;
        takeFocus();
        event->accept();
    } else {
        if (!self)
            return;
        m_pressHandledByOwner = false;
        if (clickCount == 2) {
            m_inOwnDoubleClickHandling = true;
            QListView::mouseDoubleClickEvent(event);
            m_inOwnDoubleClickHandling = false;
        } else {
            QListView::mousePressEvent(event);
        }
    }
    if (self && onItemClick)
        onItemClick(row, modifiers, clickCount);
}

void HistoryTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressHandledByOwner && (event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void HistoryTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (m_pressHandledByOwner) {
        m_pressHandledByOwner = false;
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

QRegion HistoryTableView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QList<int> visible = rowsInVisibleRect();
    if (visible.isEmpty() || !model())
        return region;
    for (const QItemSelectionRange &range : selection) {
        for (int row = qMax(range.top(), visible.first()); row <= qMin(range.bottom(), visible.last()); ++row)
            region += visualRect(model()->index(row, 0));
    }
    return region;
}

void HistoryTableView::keyboardSearch(const QString &)
{
    // Typed text belongs to the search field, never to a jump within the list.
}

void HistoryTableView::reset()
{
    QListView::reset();
    scheduleDelayedItemsLayout();
    m_selectedRow = -1;
    selectionDidChange();
}

void HistoryTableView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    if (m_selectedRow >= start && m_selectedRow <= end)
        m_selectedRow = -1;
    else if (m_selectedRow > end)
        m_selectedRow -= end - start + 1;
    selectionDidChange();
    // Not the list view's own, which drops its layout of every row.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    scheduleDelayedItemsLayout();
}

void HistoryTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The selection model moves its ranges down with the rows, without telling: the kept rows are read again.
    if (m_selectedRow >= start)
        m_selectedRow += end - start + 1;
    selectionDidChange();
    QAbstractItemView::rowsInserted(parent, start, end);
    scheduleDelayedItemsLayout();
}

void HistoryTableView::doItemsLayout()
{
    if (onLayout)
        onLayout();
    // The offsets are the layout: the list view's own, which would ask every row's size, is left out.
    QAbstractItemView::doItemsLayout();
}

void HistoryTableView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    const int width = viewport()->width();
    if (std::abs(width - m_lastWidth) > 0) {
        m_lastWidth = width;
        if (model() && model()->rowCount() > 0 && onWidthChange)
            onWidthChange();
        // Rows take the new width: their heights are asked again.
        scheduleDelayedItemsLayout();
    }
}

void HistoryTableView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    contextualMenuRow = index.isValid() ? index.row() : -1;
    // The menu runs an event loop of its own, in which an entry's command, or anything else, may take the list away,
    // and the menu with it: both are watched, not owned by this frame.
    const QPointer<HistoryTableView> self(this);
    const QPointer<QMenu> menu = new QMenu(this);
    if (onPrepareContextMenu)
        onPrepareContextMenu(*menu);
    if (menu && !menu->isEmpty())
        menu->exec(event->globalPos());
    delete menu.data();
    if (self)
        contextualMenuRow.reset();
}

void HistoryTableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    selectionDidChange();
    // The list view's own would name the rows by their places in a layout this view does not make, after listing
    // every selected index.
    QAbstractItemView::selectionChanged(selected, deselected);
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        for (const auto &[ranges, type] :
            {std::pair(&selected, QAccessible::SelectionAdd), std::pair(&deselected, QAccessible::SelectionRemove)}) {
            if (ranges->isEmpty())
                continue;
            QAccessibleEvent event(this, type);
            event.setChild(ranges->first().top());
            QAccessible::updateAccessibility(&event);
        }
    }
#endif
    if (!selected.isEmpty() && isRowSelected(selected.last().bottom())) {
        m_selectedRow = selected.last().bottom();
    } else if (!isRowSelected(m_selectedRow)) {
        const QList<int> &rows = selectedRows();
        m_selectedRow = rows.isEmpty() ? -1 : rows.last();
    }
}
