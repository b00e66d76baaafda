#pragma once

#include "CoordinatorTestSupport.h"

#include "SettingsWindowController.h"

// A coordinator whose settings window is the real one, and no other window.
class SettingsWindowHarness
{
public:
    class Factory final : public AppWindowFactory
    {
    public:
        std::unique_ptr<HistoryWindow> createHistoryWindow(AppModel &, AppCoordinator &) override { return {}; }
        std::unique_ptr<SettingsWindow> createSettingsWindow(AppModel &model, AppCoordinator &coordinator) override
        {
            return std::make_unique<SettingsWindowController>(model, coordinator);
        }
        std::unique_ptr<OnboardingWindow> createOnboardingWindow(AppModel &, AppCoordinator &) override { return {}; }
    };

    SettingsWindowHarness() : coordinator(h.dependencies(h.store, h.supportDirectory, factory)) { }

    SettingsWindowController &open(SettingsSection section)
    {
        coordinator.openSettings(section);
        return *dynamic_cast<SettingsWindowController *>(AppCoordinatorProbe(coordinator).settingsWindow());
    }

    CoordinatorHarness h;
    Factory factory;
    AppCoordinator coordinator;
};
