#pragma once

#include "AppCoordinator.h"
#include "HistoryCheck.h"
#include "HistoryOpening.h"
#include "LinkPreviewRequests.h"
#include "PasteCommands.h"

#include <QUuid>

#include <optional>

// What the tests look into that the windows never see: the windows the coordinator made, where paste-next stands,
// the running link-preview fetches, the check of the whole history. It changes nothing of the coordinator.
class AppCoordinatorProbe
{
public:
    explicit AppCoordinatorProbe(AppCoordinator &coordinator) : m_coordinator(coordinator) { }

    SettingsWindow *settingsWindow() const { return m_coordinator.m_settingsWindow.get(); }
    OnboardingWindow *onboardingWindow() const { return m_coordinator.m_onboardingWindow.get(); }

    const std::optional<QUuid> &pasteNextItemID() const { return m_coordinator.m_pasteCommands->m_pasteNextItemID; }

    int runningLinkPreviewFetchCount() const { return m_coordinator.m_linkPreviews->runningFetchCount(); }
    // The check of the whole history, which waits for an idle spell.
    const HistoryCheck &historyCheck() const { return *m_coordinator.m_opening->m_check; }

private:
    AppCoordinator &m_coordinator;
};
