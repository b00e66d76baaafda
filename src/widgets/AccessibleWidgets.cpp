#include "AccessibleWidgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <utility>

namespace {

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
    // Reached only when no more particular class was matched first: a plain widget, which says what it is through
    // its role property, or shown as a window.
    if (className != QLatin1String("QWidget"))
        return nullptr;
    if (const QVariant role = widget->property(AccessibleWidgets::roleProperty); role.isValid())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    if (!widget->isWindow())
        return nullptr;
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

void AccessibleWidgets::install()
{
    // Qt adds a factory once, however often it is installed.
    QAccessible::installFactory(accessibleWidget);
}
