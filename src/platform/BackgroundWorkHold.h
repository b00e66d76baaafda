#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

// A moment the user watches on the window's thread (the history window opening, painting its first picture, or
// closing), during which background work that keeps the X server and the processors busy (reading a large copy)
// waits at its next step: the server and the processors serve the window first. The window's thread begins a hold
// and lets it go; a hold also ends by itself after its limit, so that whoever waits on the background work (an
// owner sending a copy in parts) is never kept waiting long, whatever becomes of the window.
class BackgroundWorkHold final
{
public:
    using Duration = std::chrono::steady_clock::duration;

    // On the window's thread: background work waits from now until letGo, at most `limit`.
    void begin(std::chrono::milliseconds limit);
    // On the window's thread: what the hold was for has reached the X server; background work goes on `after`
    // from now (the time the server takes to show it), or when the hold's limit comes first.
    void letGo(std::chrono::milliseconds after);

    // How many holds were begun, and whether the latest has been let go (for tests).
    quint64 holdsBegun() const { return m_holdsBegun.load(); }
    bool isLetGo() const { return m_letGo.load(); }

    // On a background thread between two steps of its work: waits while the work is held. `sleep(duration)` sleeps
    // for up to that long and answers false when the thread is asked to stop meanwhile. Answers how long it waited
    // (zero when the work was not held), or nothing when it was asked to stop.
    std::optional<Duration> waitWhileHeld(const std::function<bool(std::chrono::milliseconds)> &sleep);
    // How many steps of background work have waited for a hold (for tests).
    quint64 waits() const { return m_waits.load(); }

private:
    static qint64 now();

    std::atomic<qint64> m_heldUntil {0}; // steady-clock nanoseconds
    std::atomic<quint64> m_holdsBegun {0};
    std::atomic<bool> m_letGo {true};
    std::atomic<quint64> m_waits {0};
};
