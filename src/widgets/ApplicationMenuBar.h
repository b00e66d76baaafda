#pragma once

#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

// Makes the program's "Varnisto" menu for a window: a menu of the window's own, with actions of its own, owned by the
// window, which the maker keeps filled. No two windows share one: Qt keeps one accessible object for an action, made
// for the first menu bar that shows it, and a shared menu is missing from the other windows' menu bars on the
// accessibility bus.
using ApplicationMenuMaker = std::function<QMenu *(QWidget &window)>;

namespace ApplicationMenuBar {

// A menu bar for the window holding the application menu the maker makes for it, opened by F10 and by Alt pressed
// alone; none without a maker. The caller places it.
QMenuBar *make(QWidget &window, const ApplicationMenuMaker &makeMenu);

} // namespace ApplicationMenuBar
