#pragma once

#include "HistoryStore.h"
#include "Scheduler.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

// The check of the whole stored history for damage that nothing has read yet (a start reads only the newest items),
// run on a thread of its own once the history is open and the program has been idle for a while. The store salvages
// what it finds; then `salvaged` is called, on this thread. Whatever the user does meanwhile goes first: the store
// ends the check for any other operation, and it runs again after the next idle spell. Once the whole history has
// been read, or salvaged, it is done for this run. Main thread only.
class HistoryCheck final : public QObject
{
    Q_OBJECT

public:
    // The program is taken for idle once nothing was copied for this long.
    static constexpr int idleDelayMs = 30'000;

    // The idle spells are waited for on the scheduler.
    HistoryCheck(HistoryStore &store, Scheduler &scheduler, std::function<void()> salvaged, QObject *parent = nullptr);
    // Stops a check under way, as stop() does.
    ~HistoryCheck() override;
    Q_DISABLE_COPY_MOVE(HistoryCheck)

    // The history is open: the check runs once the program has been idle for the delay.
    void begin();
    // Something was copied: the idle spell starts again.
    void noteActivity();
    // Ends a check under way (its thread stops within moments, and is waited for); none runs after it.
    void stop();

    bool isRunning() const { return m_thread != nullptr; }
    // What the last check that ended came to.
    std::optional<HistoryStore::WholeCheck> lastOutcome() const { return m_lastOutcome; }

private:
    // Waits for the next idle spell, and then runs.
    void runWhenIdle();
    void run();
    // The thread of the check under way has ended: its outcome is taken up.
    void ended();
    void collect();

    HistoryStore &m_store;
    Scheduler &m_scheduler;
    const std::function<void()> m_salvaged;
    ScheduledCall m_idle;
    std::unique_ptr<QThread> m_thread;
    HistoryStore::WholeCheck m_outcome = HistoryStore::WholeCheck::cutShort; // written by the thread
    std::optional<HistoryStore::WholeCheck> m_lastOutcome;
    bool m_begun = false;
    bool m_finished = false; // read whole or salvaged, or stopped: nothing more to do
};
