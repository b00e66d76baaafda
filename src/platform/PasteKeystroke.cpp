#include "PasteKeystroke.h"

#include <QSet>

namespace {

// Windows that paste only the primary selection from the keyboard: terminals, and gvim, whose insert mode takes
// Ctrl+V as "insert the next key as it is" and has no key for the clipboard.
const QSet<QString> &primarySelectionWindows()
{
    static const QSet<QString> names {
        QStringLiteral("gvim"),
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("lxterm"),
        QStringLiteral("koi8rxterm"),
        QStringLiteral("rxvt"),
        QStringLiteral("urxvt"),
        QStringLiteral("urxvt-256color"),
        QStringLiteral("rxvt-unicode"),
        QStringLiteral("eterm"),
    };
    return names;
}

// Terminals that paste the clipboard with Ctrl+Shift+V, besides every name that contains "terminal".
const QSet<QString> &clipboardTerminals()
{
    static const QSet<QString> names {
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("konsole"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("yakuake"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("sakura"),
        QStringLiteral("terminology"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("contour"),
        QStringLiteral("termite"),
        QStringLiteral("cool-retro-term"),
    };
    return names;
}

// Windows whose Shift+Insert pastes the clipboard and whose Ctrl+V does something else: Emacs, where Ctrl+V scrolls
// (scroll-up-command) and Shift+Insert is yank, which reads the clipboard. Its builds name their windows after the
// program they run as: emacs, emacs-gtk, emacs-lucid, emacs-nox, emacs-29.1.
bool isShiftInsertWindow(const QString &name)
{
    static const QString emacs = QStringLiteral("emacs");
    return name == emacs || (name.startsWith(emacs) && name.at(emacs.size()) == QLatin1Char('-'));
}

} // namespace

PasteKeystroke pasteKeystrokeForWindowClass(const QString &instanceName, const QString &className)
{
    const QString names[] = {instanceName.toLower(), className.toLower()};
    for (const QString &name : names) {
        if (primarySelectionWindows().contains(name))
            return PasteKeystroke::shiftInsertFromPrimarySelection;
        if (isShiftInsertWindow(name))
            return PasteKeystroke::shiftInsert;
    }
    for (const QString &name : names) {
        // gnome-terminal-server, xfce4-terminal, mate-terminal, lxterminal, qterminal, deepin-terminal, ...
        if (clipboardTerminals().contains(name) || name.contains(QLatin1String("terminal")))
            return PasteKeystroke::controlShiftV;
    }
    return PasteKeystroke::controlV;
}
