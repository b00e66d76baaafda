#include "ApplicationMenuBar.h"

#include "MenuBarKeys.h"

#include <QMenu>
#include <QMenuBar>
#include <QWidget>

QMenuBar *ApplicationMenuBar::make(QWidget &window, const ApplicationMenuMaker &makeMenu)
{
    if (!makeMenu)
        return nullptr;
    QMenu *menu = makeMenu(window);
    if (!menu)
        return nullptr;
    auto *menuBar = new QMenuBar(&window);
    menuBar->addMenu(menu);
    MenuBarKeys::attach(*menuBar);
    return menuBar;
}
