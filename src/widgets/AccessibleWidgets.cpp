#include "AccessibleWidgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Whether the keyboard's input goes to the widget: it has the focus and no popup (a menu, a list opened from a box)
// outside it takes the keys meanwhile. A menu opened from the menu bar leaves the focus where it was, and Qt's own
// interfaces let that control say it is focused beside the menu's highlighted entry.
bool takesTheKeys(const QWidget &widget)
{
    if (!widget.hasFocus())
        return false;
    const QWidget *popup = QApplication::activePopupWidget();
    return !popup || popup == widget.window();
}

// A plain widget inside a window. Qt's own interface says it is focused whenever the widget has the focus, also where
// a screen reader already meets another focused object for it: a widget that hands its focus on to another, as a
// scroll area's viewport hands it to its scroll area (a text's filler inside the text), whose interface says it is
// focused whenever the one it hands to is; and a widget that takes the keys for a content that tells its focus itself
// (focusToldWithinProperty), shown inside it. Only the other one says so then.
class PlainWidgetAccessible final : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (state.focused && (widget()->focusProxy() || showsContentTellingItsFocus()))
            state.focused = false;
        return state;
    }

private:
    bool showsContentTellingItsFocus() const
    {
        const QList<QWidget *> inside = widget()->findChildren<QWidget *>();
        return std::any_of(inside.begin(), inside.end(), [this](const QWidget *child) {
            return child->property(AccessibleWidgets::focusToldWithinProperty).toBool() && child->isVisibleTo(widget())
                && widget()->isVisible();
        });
    }
};

// One entry of a menu bar: a menu item named by its text, which opens its menu. It says it is focused only while the
// menu bar has the keyboard and it is the bar's highlighted entry with its menu closed: once the menu is open, its
// highlighted entry is the focused one.
class MenuBarEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuBarEntryAccessible(QMenuBar *menuBar, QAction *action) : m_menuBar(menuBar), m_action(action) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    bool isValid() const override { return m_menuBar && m_action && m_menuBar->actions().contains(m_action); }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_menuBar ? m_menuBar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_menuBar.data()); }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && isValid() && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu())
                                                           : nullptr;
    }
    int childCount() const override { return isValid() && m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && isValid() && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override
    {
        return isValid() && m_action->menu() && m_action->menu()->isVisible() ? child(0) : nullptr;
    }
    QString text(QAccessible::Text type) const override
    {
        if (!isValid() || type != QAccessible::Name)
            return QString();
        return QString(m_action->text()).remove(QLatin1Char('&'));
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect geometry = m_menuBar->actionGeometry(m_action);
        return QRect(m_menuBar->mapToGlobal(geometry.topLeft()), geometry.size());
    }
    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (!m_menuBar->isVisible() || !m_action->isVisible())
            state.invisible = true;
        if (!m_action->isEnabled())
            state.disabled = true;
        state.focusable = true;
        const bool highlighted = m_menuBar->activeAction() == m_action;
        const bool open = m_action->menu() && m_action->menu()->isVisible();
        state.hasPopup = m_action->menu() != nullptr;
        state.expandable = state.hasPopup;
        state.expanded = open;
        state.hotTracked = highlighted;
        state.focused = highlighted && !open && m_menuBar->hasFocus();
        return state;
    }

    // Opens (or closes) its menu, as a click does.
    QStringList actionNames() const override
    {
        return isValid() && m_action->isEnabled() ? QStringList {showMenuAction(), pressAction()} : QStringList();
    }
    void doAction(const QString &actionName) override
    {
        if (!isValid() || !m_action->isEnabled() || (actionName != showMenuAction() && actionName != pressAction()))
            return;
        if (!m_action->menu())
            m_action->trigger();
        else if (m_action->menu()->isVisible())
            m_action->menu()->hide();
        else
            m_menuBar->setActiveAction(m_action);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenuBar> m_menuBar;
    QPointer<QAction> m_action;
};

// A menu bar as the menu bar of its entries, each child kept under one id for as long as its action lives (the
// interface goes with the action).
class MenuBarAccessible final : public QAccessibleWidget
{
public:
    explicit MenuBarAccessible(QMenuBar *menuBar) : QAccessibleWidget(menuBar, QAccessible::MenuBar) { }
    ~MenuBarAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_children)) {
            if (QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    QMenuBar *menuBar() const { return static_cast<QMenuBar *>(object()); }

    int childCount() const override { return int(menuBar()->actions().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> actions = menuBar()->actions();
        if (index < 0 || index >= actions.size())
            return nullptr;
        QAction *action = actions.at(index);
        if (const auto found = m_children.constFind(action); found != m_children.constEnd()) {
            QAccessibleInterface *kept = QAccessible::accessibleInterface(*found);
            if (kept && kept->object() == action)
                return kept;
        }
        auto *made = new MenuBarEntryAccessible(menuBar(), action);
        m_children.insert(action, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !dynamic_cast<const MenuBarEntryAccessible *>(child))
            return -1;
        return int(menuBar()->actions().indexOf(static_cast<QAction *>(child->object())));
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAction *action = menuBar()->actionAt(menuBar()->mapFromGlobal(QPoint(x, y)));
        return action ? child(int(menuBar()->actions().indexOf(action))) : nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The bar itself is never where the keys are: its highlighted entry or that entry's menu is.
        state.focused = false;
        return state;
    }

private:
    mutable QHash<QAction *, QAccessible::Id> m_children;
};

// A combo box as Qt presents it, but named by its label: the list of entries is its one child, the current entry its
// value, and it opens and closes that list.
class LabelledComboBox final : public QAccessibleWidget
{
public:
    explicit LabelledComboBox(QComboBox *comboBox) : QAccessibleWidget(comboBox, QAccessible::ComboBox) { }

    QComboBox *comboBox() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // The accessible name, else the label that names it.
            const QString named = QAccessibleWidget::text(QAccessible::Name);
            return named.isEmpty() ? comboBox()->currentText() : named;
        }
        case QAccessible::Value:
            return comboBox()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return 1; }

    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(comboBox()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == comboBox()->view() ? 0 : -1;
    }

    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = comboBox()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != QAccessibleActionInterface::showMenuAction()
            && actionName != QAccessibleActionInterface::pressAction())
            return;
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// A button with the role it chose: a radio button, or a toggle button that is pressed while it is checked.
class RoledButton final : public QAccessibleWidget
{
public:
    RoledButton(QAbstractButton *button, QAccessible::Role role) : QAccessibleWidget(button, role) { }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        const QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            return QString(button()->text()).remove(QLatin1Char('&'));
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
            if (role() != QAccessible::RadioButton)
                state.pressed = button()->isChecked() || button()->isDown();
        } else {
            state.pressed = button()->isDown();
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names {QAccessibleActionInterface::pressAction()};
        if (button()->isCheckable() && role() != QAccessible::RadioButton)
            names.append(QAccessibleActionInterface::toggleAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (!button()->isEnabled())
            return;
        if (actionName == QAccessibleActionInterface::pressAction()
            || actionName == QAccessibleActionInterface::toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// One row of a list view: named by its accessible text (else its text), described by its accessible description,
// selected while it is, and focused only while the list has the keyboard and the row is its current one. (Qt's own
// row says it has the focus whenever it is current: the selected row of a hidden window, or of a list beside the
// control that has the keys, would claim the focus too.)
class ListRowAccessible final : public AccessibleViewRow, public QAccessibleActionInterface
{
public:
    ListRowAccessible(QListView *view, int row) : AccessibleViewRow(view, row) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QString text(QAccessible::Text type) const override
    {
        if (!isValid())
            return QString();
        switch (type) {
        case QAccessible::Name: {
            const QString named = index().data(Qt::AccessibleTextRole).toString();
            return named.isEmpty() ? index().data(Qt::DisplayRole).toString() : named;
        }
        case QAccessible::Description:
            return index().data(Qt::AccessibleDescriptionRole).toString();
        default:
            return QString();
        }
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QModelIndex item = index();
        if (!view()->isVisible() || listView()->isRowHidden(row())
            || !view()->viewport()->rect().intersects(view()->visualRect(item)))
            state.invisible = true;
        if (item.flags().testFlag(Qt::ItemIsSelectable) && view()->selectionMode() != QAbstractItemView::NoSelection) {
            state.selectable = true;
            state.focusable = view()->focusPolicy() != Qt::NoFocus;
            state.multiSelectable = view()->selectionMode() == QAbstractItemView::MultiSelection;
            state.extSelectable = view()->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        if (QItemSelectionModel *selection = view()->selectionModel()) {
            state.selected = selection->isSelected(item);
            state.focused = takesTheKeys(*view()) && selection->currentIndex() == item;
        }
        if (const QVariant check = item.data(Qt::CheckStateRole); check.isValid()) {
            state.checkable = true;
            state.checked = check.toInt() == Qt::Checked;
            state.checkStateMixed = check.toInt() == Qt::PartiallyChecked;
        }
        if (!item.flags().testFlag(Qt::ItemIsEnabled))
            state.disabled = true;
        return state;
    }

    // Selected as a click selects it.
    QStringList actionNames() const override
    {
        return isValid() && index().flags().testFlag(Qt::ItemIsSelectable) ? QStringList {pressAction()}
                                                                           : QStringList();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && isValid() && index().flags().testFlag(Qt::ItemIsSelectable))
            view()->setCurrentIndex(index());
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QListView *listView() const { return static_cast<QListView *>(view()); }
};

// A list view as a list of its rows, each child kept under one id until the rows change (come, go or move). The
// row events the views send name a row by its place among the children, which is its row.
class ListAccessible final : public QAccessibleWidget
{
public:
    explicit ListAccessible(QListView *view) : QAccessibleWidget(view, QAccessible::List) { }
    ~ListAccessible() override
    {
        unwatchModel();
        forgetChildren();
    }

    QListView *view() const { return static_cast<QListView *>(object()); }

    int childCount() const override
    {
        watchModel();
        return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = m_children.constFind(index); found != m_children.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *made = new ListRowAccessible(view(), index);
        m_children.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const ListRowAccessible *>(child);
        if (!row)
            return -1;
        const auto found = m_children.constFind(row->row());
        return found != m_children.constEnd() && QAccessible::accessibleInterface(*found) == child ? row->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return takesTheKeys(*view()) && current.isValid() ? child(current.row()) : nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = takesTheKeys(*view());
        state.multiSelectable = view()->selectionMode() == QAbstractItemView::MultiSelection;
        state.extSelectable = view()->selectionMode() == QAbstractItemView::ExtendedSelection;
        return state;
    }

private:
    // The model the children are of: another model (or none before) starts them afresh.
    void watchModel() const
    {
        QAbstractItemModel *model = view()->model();
        if (model == m_model)
            return;
        unwatchModel();
        forgetChildren();
        m_model = model;
        if (!model)
            return;
        const auto forget = [this] { forgetChildren(); };
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::modelReset, view(), forget),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, view(), forget),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, view(), forget),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, view(), forget),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, view(), forget),
        };
    }
    void unwatchModel() const
    {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        m_connections.clear();
    }
    void forgetChildren() const
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    mutable QPointer<QAbstractItemModel> m_model;
    mutable QList<QMetaObject::Connection> m_connections;
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface *accessibleWidget(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Asked first for the object's own class: a button that chose its role has it whatever its class.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (const QVariant role = button->property(AccessibleWidgets::roleProperty); role.isValid())
            return new RoledButton(button, QAccessible::Role(role.toInt()));
        return nullptr;
    }
    if (className == QLatin1String("QComboBox")) {
        auto *comboBox = static_cast<QComboBox *>(widget);
        return comboBox->isEditable() ? nullptr : new LabelledComboBox(comboBox);
    }
    // Every list view that no more particular class answered for.
    if (className == QLatin1String("QListView"))
        return new ListAccessible(static_cast<QListView *>(widget));
    if (className == QLatin1String("QMenuBar"))
        return new MenuBarAccessible(static_cast<QMenuBar *>(widget));
    // Reached only when no more particular class was matched first: a plain widget, which says what it is through
    // its role property, or shown as a window.
    if (className != QLatin1String("QWidget"))
        return nullptr;
    if (const QVariant role = widget->property(AccessibleWidgets::roleProperty); role.isValid())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    if (!widget->isWindow())
        return new PlainWidgetAccessible(widget);
    switch (widget->windowType()) {
    case Qt::Window:
        return new QAccessibleWidget(widget, QAccessible::Window);
    case Qt::Dialog:
    case Qt::Sheet:
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    case Qt::ToolTip:
        return new QAccessibleWidget(widget, QAccessible::ToolTip);
    default:
        return nullptr;
    }
}

} // namespace

AccessibleViewRow::AccessibleViewRow(QAbstractItemView *view, int row) : m_view(view), m_row(row) { }

bool AccessibleViewRow::isValid() const
{
    return m_view && m_view->model() && m_row < m_view->model()->rowCount(m_view->rootIndex());
}

QWindow *AccessibleViewRow::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessibleViewRow::parent() const
{
    return QAccessible::queryAccessibleInterface(m_view.data());
}

QRect AccessibleViewRow::rect() const
{
    if (!isValid())
        return QRect();
    return m_view->visualRect(index()).translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
}

QAbstractItemView *AccessibleViewRow::view() const
{
    return m_view;
}

QModelIndex AccessibleViewRow::index() const
{
    return m_view->model()->index(m_row, 0, m_view->rootIndex());
}

void AccessibleWidgets::install()
{
    // Qt adds a factory once, however often it is installed.
    QAccessible::installFactory(accessibleWidget);
}
