#pragma once

#include <QAccessibleInterface>
#include <QModelIndex>
#include <QPointer>

class QAbstractItemView;

// What Qt's own accessibility leaves unsaid, mended for every window of the program: a top-level window that is a
// plain widget is announced as a window (a dialog when it is one) named by its title, rather than as a bare filler;
// a non-editable combo box is named by its label (its accessible name, else the label whose buddy it is), its current
// entry being its value, where Qt names it by that entry. Installed once, after the application object is made and
// before the first window is shown; installing again does nothing. A plain widget that is a control of its own sets
// its role (a QAccessible::Role) in the property named by roleProperty, before it is first asked about. A list view's
// row says it has the focus only while the list has the keyboard and the row is its current one, where Qt's own says so
// of the current row of every list, hidden or not.
//
// A button may set its role the same way, where Qt's own (a check box for every checkable button) says otherwise
// than it looks: QAccessible::RadioButton for one choice of several, checked while it is the chosen one;
// QAccessible::Button (or PushButton) for a checkable button that stays pressed while it is on, a toggle button, whose
// name does not change with its state. Either is named by its accessible name, else its text, and is pressed by the
// press and toggle actions.
namespace AccessibleWidgets {

constexpr const char *roleProperty = "accessibleRole";

// A widget whose own content tells a screen reader where its focus is, whatever widget has the keys (a live web page,
// whose document says it is focused), sets this property to true. A plain widget above it that takes the keys for it
// (a window's root that handles the arrows) then does not say it is focused while the widget shows, so that a screen
// reader meets one focused object, the named one.
constexpr const char *focusToldWithinProperty = "accessibleFocusToldWithin";

void install();

} // namespace AccessibleWidgets

// One row of an item view as assistive technology reads it, for a view that lists its rows itself: a child of the
// view's interface with no children of its own, where the row shows. What it says (name, role, state) is the
// subclass's.
class AccessibleViewRow : public QAccessibleInterface
{
public:
    AccessibleViewRow(QAbstractItemView *view, int row);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;

    int row() const { return m_row; }

protected:
    QAbstractItemView *view() const;
    // The row's index in column 0 under the view's root; valid while the row is.
    QModelIndex index() const;

private:
    QPointer<QAbstractItemView> m_view;
    int m_row;
};
