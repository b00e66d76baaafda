#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AlertPresenter;
class AppCoordinator;
class AppModel;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The system tray icon with its menu, and the program's "Varnisto" menu that the settings and onboarding windows
// carry in their menu bars, each window a menu of its own: the history and capture commands, then the program's own
// "Check for Updates...", "Settings..." (Ctrl+,) and "Quit Varnisto" (Ctrl+Q), whose key equivalents work in those
// windows. The menus are filled afresh whenever the items, the pause state, the selection, the preferences or the
// interface language change. Their commands go to the coordinator.
//
// Without a tray on the desktop the icon is not seen; the hot keys still work, and the windows' menu quits.
class StatusItemController final : public QObject
{
    Q_OBJECT

public:
    StatusItemController(AppModel &model, AppCoordinator &coordinator, QObject *parent = nullptr);
    ~StatusItemController() override;

    // Creates, updates or removes the tray icon as showMenuBarIcon says. From the first call on, the refreshes keep
    // the tray icon too.
    void updateStatusItem();
    // An application menu for the window's menu bar, owned by the window and filled from now on, for as long as it
    // lives.
    QMenu *makeApplicationMenu(QWidget &window);
    // Fills the application menus whose content changed.
    void updateMainMenuItem();
    // updateStatusItem (once the tray icon has come), then updateMainMenuItem.
    void refreshMenus();
    // Rebuilds the menus, once per turn of the event loop, after each change of what they show: the application
    // menus from the start, whose key equivalents the windows take; the tray's once it has come.
    void observeModel();

    void fillStatusMenu(QMenu &menu);
    void fillApplicationMenu(QMenu &menu);

    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    QMenu *statusMenu() const { return m_statusMenu.get(); }

    // --- The menus' commands -----------------------------------------------------------------------------------------

    // These three run on a later turn of the event loop, once the menu has closed.
    void showHistory();
    void toggleHistory();
    void aboutVarnisto();
    // These run at once.
    void togglePaused();
    void clearHistory();
    void openSettings();
    void checkForUpdates();
    void quit();

private:
    void scheduleRefresh();
    QAction *addAction(QMenu &menu, const QString &title, void (StatusItemController::*command)());

    AppModel &m_model;
    AppCoordinator &m_coordinator;
    bool m_statusItemStarted = false;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QMenu> m_statusMenu;
    // What the icon shows now (paused, dark): drawn again only when that changes, not at every capture.
    std::optional<std::pair<bool, bool>> m_iconLook;
    // What the menus show now: filled again only when that changes, not at every capture.
    struct MenuLook
    {
        bool paused = false;
        bool dark = false;
        bool hasItems = false;
        QString showHistoryShortcut;
        QString pauseShortcut;
        QString language;
        QUuid localizationRevision;

        bool operator==(const MenuLook &) const = default;
    };
    MenuLook menuLook() const;
    std::optional<MenuLook> m_statusMenuLook;
    // The windows' application menus, each with what it shows now.
    struct ApplicationMenu
    {
        QPointer<QMenu> menu;
        MenuLook look;
    };
    std::vector<ApplicationMenu> m_applicationMenus;
    bool m_refreshScheduled = false;
};
