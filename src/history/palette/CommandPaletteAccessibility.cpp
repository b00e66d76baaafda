#include "CommandPaletteAccessibility.h"

#include "AccessibleWidgets.h"
#include "CommandPalette.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace {

bool isDivider(const QModelIndex &index)
{
    return index.data(CommandPaletteListView::RowKindRole).toInt() == int(CommandPaletteRow::Kind::divider);
}

// The rows of the view that are items: every row but the dividers, in order.
QList<int> itemRows(const QAbstractItemView &view)
{
    QList<int> rows;
    const QAbstractItemModel *model = view.model();
    if (!model)
        return rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!isDivider(model->index(row, 0)))
            rows.append(row);
    }
    return rows;
}

// One section title or command of the list.
class RowAccessible final : public AccessibleViewRow
{
public:
    using AccessibleViewRow::AccessibleViewRow;

    QString text(QAccessible::Text type) const override
    {
        if (!isValid())
            return QString();
        switch (type) {
        case QAccessible::Name:
            return index().data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
            return index().data(Qt::ToolTipRole).toString();
        default:
            return QString();
        }
    }
    QAccessible::Role role() const override { return isCommand() ? QAccessible::ListItem : QAccessible::Heading; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        if (!view()->isVisible() || !view()->viewport()->rect().intersects(view()->visualRect(index())))
            state.invisible = true;
        if (isCommand()) {
            state.selectable = true;
            if (view()->selectionModel() && view()->selectionModel()->isSelected(index()))
                state.selected = true;
        } else {
            state.readOnly = true;
        }
        return state;
    }

private:
    bool isCommand() const { return index().flags().testFlag(Qt::ItemIsSelectable); }
};

// The list: its children are the rows that are items. The rows are listed once, and each child is kept under one
// id, until the model changes: its rows come or go, or a row's data (its kind, its title) changes.
class ListAccessible final : public QAccessibleWidget
{
public:
    explicit ListAccessible(CommandPaletteListView *view) : QAccessibleWidget(view, QAccessible::List), m_view(view)
    {
        watchModel();
    }
    ~ListAccessible() override
    {
        unwatchModel();
        forgetChildren();
    }

    int childCount() const override { return int(rows().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<int> &items = rows();
        if (index < 0 || index >= items.size())
            return nullptr;
        const int row = items.at(index);
        if (const auto found = m_children.constFind(row); found != m_children.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *made = new RowAccessible(m_view, row);
        m_children.insert(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const RowAccessible *>(child);
        if (!row)
            return -1;
        const auto found = m_children.constFind(row->row());
        if (found == m_children.constEnd() || QAccessible::accessibleInterface(*found) != child)
            return -1;
        return childIndex(row->row());
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint point = m_view->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = m_view->indexAt(point);
        return index.isValid() ? child(childIndex(index.row())) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = m_view->currentIndex();
        return current.isValid() ? child(childIndex(current.row())) : nullptr;
    }

private:
    // The rows that are items, listed when first asked for after a change. The list may have been asked for before
    // the view was given its model, or the view given another since.
    const QList<int> &rows() const
    {
        if (m_view->model() != m_model) {
            auto *self = const_cast<ListAccessible *>(this);
            self->unwatchModel();
            self->forgetChildren();
            self->watchModel();
        }
        if (!m_rows)
            m_rows = itemRows(*m_view);
        return *m_rows;
    }
    void watchModel()
    {
        m_model = m_view->model();
        if (!m_model)
            return;
        const auto forget = [this] { forgetChildren(); };
        m_connections = {
            QObject::connect(m_model, &QAbstractItemModel::modelReset, m_view, forget),
            QObject::connect(m_model, &QAbstractItemModel::rowsInserted, m_view, forget),
            QObject::connect(m_model, &QAbstractItemModel::rowsRemoved, m_view, forget),
            QObject::connect(m_model, &QAbstractItemModel::rowsMoved, m_view, forget),
            QObject::connect(m_model, &QAbstractItemModel::layoutChanged, m_view, forget),
            QObject::connect(m_model, &QAbstractItemModel::dataChanged, m_view, forget),
        };
    }
    void unwatchModel()
    {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        m_connections.clear();
    }
    int childIndex(int row) const
    {
        const QList<int> &items = rows();
        const auto found = std::lower_bound(items.begin(), items.end(), row);
        return found != items.end() && *found == row ? int(found - items.begin()) : -1;
    }
    void forgetChildren()
    {
        m_rows.reset();
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    CommandPaletteListView *m_view;
    QPointer<QAbstractItemModel> m_model;
    mutable std::optional<QList<int>> m_rows;
    mutable QHash<int, QAccessible::Id> m_children;
    QList<QMetaObject::Connection> m_connections;
};

QAccessibleInterface *paletteFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(CommandPaletteListView::staticMetaObject.className()))
        return new ListAccessible(static_cast<CommandPaletteListView *>(object));
    if (className == QLatin1String(CommandPalette::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

void CommandPaletteAccessibility::install()
{
    // Qt adds a factory once, however often it is installed.
    QAccessible::installFactory(paletteFactory);
}

int CommandPaletteAccessibility::childIndexOfRow(const CommandPaletteListView &view, int row)
{
    const QAbstractItemModel *model = view.model();
    if (!model || row < 0 || row >= model->rowCount() || isDivider(model->index(row, 0)))
        return -1;
    int index = 0;
    for (int above = 0; above < row; ++above) {
        if (!isDivider(model->index(above, 0)))
            ++index;
    }
    return index;
}
