#pragma once

// What Qt's own accessibility leaves unsaid, mended for every window of the program: a top-level window that is a
// plain widget is announced as a window (a dialog when it is one) named by its title, rather than as a bare filler;
// a non-editable combo box is named by its label (its accessible name, else the label whose buddy it is), its current
// entry being its value, where Qt names it by that entry. Installed once, after the application object is made and
// before the first window is shown; installing again does nothing. A plain widget that is a control of its own sets
// its role (a QAccessible::Role) in the property named by roleProperty, before it is first asked about.
//
// A button may set its role the same way, where Qt's own (a check box for every checkable button) says otherwise
// than it looks: QAccessible::RadioButton for one choice of several, checked while it is the chosen one;
// QAccessible::Button (or PushButton) for a checkable button that stays pressed while it is on, a toggle button, whose
// name does not change with its state. Either is named by its accessible name, else its text, and is pressed by the
// press and toggle actions.
namespace AccessibleWidgets {

constexpr const char *roleProperty = "accessibleRole";

void install();

} // namespace AccessibleWidgets
