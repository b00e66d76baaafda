#include "BackgroundThread.h"

#include "PlatformLogging.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A thread at nice 10 weighs about a tenth of one at 0: the window's thread gets a processor as soon as it wants one.
constexpr int backgroundNice = 10;

} // namespace

void BackgroundThread::giveWayToTheWindowThread()
{
    thread_local bool lowered = false;
    if (std::exchange(lowered, true))
        return;
    // On Linux a nice value set for a thread id concerns that thread alone.
    if (setpriority(PRIO_PROCESS, id_t(gettid()), backgroundNice) != 0)
        qCDebug(lcPlatform) << "could not lower the priority of a background thread:" << std::strerror(errno);
}
