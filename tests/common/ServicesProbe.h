#pragma once

#include "FilePreviewCache.h"
#include "GlobalShortcutService.h"
#include "LinkPreviewFetcher.h"
#include "PasteboardMonitor.h"
#include "UpdateService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMutexLocker>
#include <QThread>

#include <chrono>
#include <optional>

// What tests and benchmarks read of the services' inner state, which the program itself never asks for: whether
// work is still running or waiting, how much, and what the services hold.
class ServicesProbe
{
public:
    // Whether a timer of the monitor is running: a tick, a re-read, the end of a copy-and-merge hold or a retry of a
    // write is due. Never the case while nothing happens.
    static bool hasTimedStep(const PasteboardMonitor &monitor)
    {
        return monitor.m_stepTimer.isActive() || monitor.m_writeRetryTimer.isActive();
    }
    // Writes waiting for the database to be free: captures, merges and recognised texts.
    static qsizetype waitingWriteCount(const PasteboardMonitor &monitor)
    {
        return qsizetype(monitor.m_waitingWrites.size());
    }
    // Whether a write that found the database busy is being tried again on the worker.
    static bool isRetryingWrite(const PasteboardMonitor &monitor)
    {
        return monitor.m_databaseBusy && monitor.m_writeInFlight;
    }
    // Whether recognitions are queued or running on the worker.
    static bool isRecognizing(const PasteboardMonitor &monitor) { return monitor.m_recognitionsInFlight > 0; }
    // Whether a step of the capture road is running on the capture worker.
    static bool isCapturing(const PasteboardMonitor &monitor) { return monitor.m_stepInFlight; }
    // Whether nothing runs on the capture worker now; what its last step handed back may still wait for the window's
    // thread to take it.
    static bool isWorkerIdle(const PasteboardMonitor &monitor)
    {
        return monitor.m_captureWorker.activeThreadCount() == 0;
    }

    static int hotKeyCount(const GlobalShortcutService &service) { return int(service.m_hotKeys.size()); }

    // Thumbnails being rendered or waiting for the worker.
    static int pendingRenderingCount(const FilePreviewCache &cache)
    {
        QMutexLocker locker(&cache.m_pendingLock);
        return int(cache.m_pendingKeys.size()) + cache.m_pendingThumbnails;
    }
    // How many thumbnail renderings were started since the cache was made.
    static int startedRenderingCount(const FilePreviewCache &cache)
    {
        QMutexLocker locker(&cache.m_pendingLock);
        return cache.m_startedRenderings;
    }

    static bool automaticChecksEnabled(const AppcastUpdateService &service) { return service.m_automaticChecksEnabled; }
    // When the next automatic check is due; nothing while none waits.
    static std::optional<QDateTime> nextAutomaticCheckTime(const AppcastUpdateService &service)
    {
        return service.m_nextAutomaticCheck.isPending() ? service.m_nextAutomaticCheckTime : std::nullopt;
    }
    // When the last check ended, as kept in the settings.
    static std::optional<QDateTime> lastCheckTime(const AppcastUpdateService &service)
    {
        return service.m_lastCheckTime;
    }

    static std::chrono::milliseconds requestDeadline(const LinkPreviewFetcher &fetcher)
    {
        return fetcher.m_requestDeadline;
    }
};

// Takes the results of the capture worker, as the GUI thread takes them, until no step of the capture road runs any
// more: the change that a tick found is then stored. Only the monitor's own queued calls are taken, in order; what
// they tell the delegate is queued in turn and reaches it from the event loop, as it does after any step.
inline bool waitForCapture(PasteboardMonitor &monitor, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (ServicesProbe::isCapturing(monitor)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents(&monitor, QEvent::MetaCall);
        if (ServicesProbe::isCapturing(monitor))
            QThread::usleep(200); // the worker's turn
    }
    return true;
}

// One tick of the monitor, waited for to its end.
inline bool tickAndWait(PasteboardMonitor &monitor)
{
    monitor.checkPasteboard();
    return waitForCapture(monitor);
}
