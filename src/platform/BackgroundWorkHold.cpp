#include "BackgroundWorkHold.h"

#include <algorithm>
#include <utility>

namespace {

// A waiting thread looks again this often whether the hold was let go early.
constexpr std::chrono::milliseconds lookAgain {2};

} // namespace

qint64 BackgroundWorkHold::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BackgroundWorkHold::begin(std::chrono::milliseconds limit)
{
    m_letGo = false;
    ++m_holdsBegun;
    m_heldUntil = now() + std::chrono::nanoseconds(limit).count();
}

void BackgroundWorkHold::letGo(std::chrono::milliseconds after)
{
    const qint64 until = now() + std::chrono::nanoseconds(after).count();
    qint64 held = m_heldUntil.load();
    while (until < held && !m_heldUntil.compare_exchange_weak(held, until)) { }
    m_letGo = true;
}

std::optional<BackgroundWorkHold::Duration> BackgroundWorkHold::waitWhileHeld(
    const std::function<bool(std::chrono::milliseconds)> &sleep)
{
    const auto start = std::chrono::steady_clock::now();
    bool counted = false;
    for (qint64 remaining = m_heldUntil.load() - now(); remaining > 0; remaining = m_heldUntil.load() - now()) {
        if (!std::exchange(counted, true))
            ++m_waits;
        const auto step
            = std::min(lookAgain, std::chrono::ceil<std::chrono::milliseconds>(std::chrono::nanoseconds(remaining)));
        if (!sleep(step))
            return std::nullopt;
    }
    return counted ? std::chrono::steady_clock::now() - start : Duration::zero();
}
