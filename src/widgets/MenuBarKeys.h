#pragma once

class QMenuBar;

// The keyboard's ways into a window's menu bar, as the desktop's programs have them: F10 opens the first menu, and
// Alt pressed and released alone (no other key or click in between) does the same (Qt's own Alt navigation of menu
// bars, where a style has it, loses the key to the focused control on this platform).
namespace MenuBarKeys {

// Watches the menu bar's window for the keys; for as long as the menu bar lives.
void attach(QMenuBar &menuBar);

} // namespace MenuBarKeys
