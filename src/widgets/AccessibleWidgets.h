#pragma once

// What Qt's own accessibility leaves unsaid, mended for every window of the program: a top-level window that is a
// plain widget is announced as a window (a dialog when it is one) named by its title, rather than as a bare filler;
// a non-editable combo box is named by its label (its accessible name, else the label whose buddy it is), its current
// entry being its value, where Qt names it by that entry. Installed once, after the application object is made and
// before the first window is shown; installing again does nothing. A plain widget that is a control of its own sets
// its role (a QAccessible::Role) in the property named by roleProperty, before it is first asked about.
namespace AccessibleWidgets {

constexpr const char *roleProperty = "accessibleRole";

void install();

} // namespace AccessibleWidgets
