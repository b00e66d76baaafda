#pragma once

#include "AppWindows.h"
#include "ApplicationMenuBar.h"
#include "FloatingHistoryWindow.h"

#include <functional>
#include <memory>

// Builds the real Qt windows (the history window, the settings window and the onboarding window), and has the settings
// and onboarding windows make their application menus (the "Varnisto" menu with its commands) with `applicationMenu`.
// `canPostKeys` tells the onboarding whether this display takes synthetic key input; the history window places itself
// with what the desktop tells of its windows.
class QtWindowFactory final : public AppWindowFactory
{
public:
    explicit QtWindowFactory(ApplicationMenuMaker applicationMenu = {}, std::function<bool()> canPostKeys = {},
        HistoryWindowDesktop desktop = {})
        : m_applicationMenu(std::move(applicationMenu))
        , m_canPostKeys(std::move(canPostKeys))
        , m_desktop(std::move(desktop))
    { }

    std::unique_ptr<HistoryWindow> createHistoryWindow(AppModel &model, AppCoordinator &coordinator) override;
    std::unique_ptr<SettingsWindow> createSettingsWindow(AppModel &model, AppCoordinator &coordinator) override;
    std::unique_ptr<OnboardingWindow> createOnboardingWindow(AppModel &model, AppCoordinator &coordinator) override;

private:
    ApplicationMenuMaker m_applicationMenu;
    std::function<bool()> m_canPostKeys;
    HistoryWindowDesktop m_desktop;
};
