#include "AccessibleWidgets.h"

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

QAccessibleInterface *accessibleWidget(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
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
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(accessibleWidget);
}
