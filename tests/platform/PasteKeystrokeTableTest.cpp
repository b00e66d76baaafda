#include "PasteKeystroke.h"

#include <gtest/gtest.h>

// The window classes (WM_CLASS instance and class) that terminal emulators and other programs set.
TEST(PasteKeystrokeTable, TheWindowClassChoosesThePasteKeys)
{
    struct Case
    {
        const char *instance;
        const char *className;
        PasteKeystroke expected;
    };
    const Case cases[] = {
        // xterm and the rxvt family paste only the primary selection from the keyboard.
        {"xterm", "XTerm", PasteKeystroke::shiftInsertFromPrimarySelection},
        {"uxterm", "UXTerm", PasteKeystroke::shiftInsertFromPrimarySelection},
        {"urxvt", "URxvt", PasteKeystroke::shiftInsertFromPrimarySelection},
        {"rxvt", "Rxvt", PasteKeystroke::shiftInsertFromPrimarySelection},
        {"custom-name", "XTerm", PasteKeystroke::shiftInsertFromPrimarySelection}, // xterm -name custom-name
        // gvim too: in its insert mode Ctrl+V inserts the next key as it is.
        {"gvim", "Gvim", PasteKeystroke::shiftInsertFromPrimarySelection},
        // Emacs scrolls on Ctrl+V; its Shift+Insert yanks the clipboard (the GTK, Lucid and no-toolkit builds alike).
        {"emacs", "Emacs", PasteKeystroke::shiftInsert},
        {"emacs-gtk", "Emacs", PasteKeystroke::shiftInsert}, // emacs --name emacs-gtk
        // Each build of Emacs is also known by the program it runs as, Debian's emacs-gtk for one.
        {"emacs-gtk", "Emacs-gtk", PasteKeystroke::shiftInsert},
        {"emacs-lucid", "Emacs-lucid", PasteKeystroke::shiftInsert},
        {"emacs-nox", "Emacs-nox", PasteKeystroke::shiftInsert},
        {"emacs-29.1", "Emacs-29.1", PasteKeystroke::shiftInsert},
        {"custom-name", "Emacs-gtk", PasteKeystroke::shiftInsert}, // emacs-gtk --name custom-name
        // Terminals with a clipboard paste key.
        {"gnome-terminal-server", "Gnome-terminal", PasteKeystroke::controlShiftV},
        {"konsole", "konsole", PasteKeystroke::controlShiftV},
        {"xfce4-terminal", "Xfce4-terminal", PasteKeystroke::controlShiftV},
        {"Alacritty", "Alacritty", PasteKeystroke::controlShiftV},
        {"kitty", "kitty", PasteKeystroke::controlShiftV},
        {"tilix", "Tilix", PasteKeystroke::controlShiftV},
        {"terminator", "Terminator", PasteKeystroke::controlShiftV},
        {"st-256color", "st-256color", PasteKeystroke::controlShiftV},
        // Every other window keeps Ctrl+V, also one whose name merely contains a terminal's.
        {"gedit", "Gedit", PasteKeystroke::controlV},
        {"Navigator", "firefox-esr", PasteKeystroke::controlV},
        {"xtermcontrol-gui", "Xtermcontrol-gui", PasteKeystroke::controlV},
        {"emacspeak-server", "Emacspeak-server", PasteKeystroke::controlV}, // only begins like Emacs
        {"", "", PasteKeystroke::controlV},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.className);
        EXPECT_EQ(
            pasteKeystrokeForWindowClass(QString::fromUtf8(testCase.instance), QString::fromUtf8(testCase.className)),
            testCase.expected);
    }
}
