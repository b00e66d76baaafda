#pragma once

#include "AppCoordinator.h"
#include "HistoryArchiveCommands.h"
#include "HistoryCheck.h"
#include "LinkPreviewRequests.h"
#include "PasteCommands.h"

#include <QUuid>

#include <optional>

// What the tests look into that the windows never see: the windows the coordinator made, where paste-next stands,
// the running link-preview fetches; and the steps that only the coordinator takes itself (a reload of the history,
// a reset of paste-next), for tests that take them at a moment of their own.
class AppCoordinatorProbe
{
public:
    explicit AppCoordinatorProbe(AppCoordinator &coordinator) : m_coordinator(coordinator) { }

    SettingsWindow *settingsWindow() const { return m_coordinator.m_settingsWindow.get(); }
    OnboardingWindow *onboardingWindow() const { return m_coordinator.m_onboardingWindow.get(); }

    const std::optional<QUuid> &pasteNextItemID() const { return m_coordinator.m_pasteCommands->m_pasteNextItemID; }
    void resetPasteNextItem() { m_coordinator.resetPasteNextItem(); }

    void loadHistory() { m_coordinator.loadHistory(); }
    // A history of a few items is loaded in parts of this size.
    void setHistoryPartSizes(qint64 first, qint64 later)
    {
        m_coordinator.m_firstHistoryPartSize = first;
        m_coordinator.m_historyPartSize = later;
    }
    int runningLinkPreviewFetchCount() const { return m_coordinator.m_linkPreviews->runningFetchCount(); }
    // As if an archive export or import ran.
    void setHistoryArchiveOperationRunning(bool running) { m_coordinator.m_archive->m_running = running; }
    // The check of the whole history, which waits for an idle spell.
    HistoryCheck &historyCheck() { return *m_coordinator.m_historyCheck; }

private:
    AppCoordinator &m_coordinator;
};
