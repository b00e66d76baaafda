#pragma once

// What a running program costs, read from outside through /proc/<pid>: the processor time of all its threads, its
// resident memory (now and the peak since the last reset) and its proportional set size; and copies made through
// the X11 clipboard by xclip, as another application makes them.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ProgramFigures {

// The time every running thread of the process spent on a processor, in seconds (the scheduler's account, to the
// nanosecond); nothing when the process is gone.
std::optional<double> processorSeconds(qint64 pid);
// The processor seconds of the process's threads that run now, summed by thread name, for whoever looks into a
// figure.
QList<std::pair<QString, double>> processorSecondsByThread(qint64 pid);
// The processor time of one thread of the process (its id, `tid`; the main thread's is the process's), in
// nanoseconds, from the scheduler's account; nothing when it is gone.
std::optional<qint64> threadProcessorNanoseconds(qint64 pid, qint64 tid);

// The scheduler's account of one thread of a process: the nanoseconds it ran, and those it waited, ready to run, for a
// processor (another thread or process had it); nothing when it is gone.
struct ThreadSchedule
{
    qint64 ranNs = 0;
    qint64 waitedNs = 0;
};
std::optional<ThreadSchedule> threadSchedule(qint64 pid, qint64 tid);
// The process of this name that the display's script started beside this one (the X server, "Xvfb"; the window
// manager), or nothing.
std::optional<qint64> siblingProcess(const QByteArray &name);

// Watches one thread of a process on a thread of its own, from its construction until stop(), reading its
// processor time every quarter of a millisecond: how long it ran in all, and the longest stretch in which it ran
// without a break (a reading in which it ran for less than 80% of the time since the one before ends a stretch).
// The window's thread of the program, watched this way, shows how long the longest piece of work it was handed
// kept it from answering the user.
class ThreadWatch
{
public:
    ThreadWatch(qint64 pid, qint64 tid);
    ~ThreadWatch();
    ThreadWatch(const ThreadWatch &) = delete;
    ThreadWatch &operator=(const ThreadWatch &) = delete;

    struct Figures
    {
        double processorMs = 0;
        double longestStretchMs = 0;
    };
    Figures stop();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A field of /proc/<pid>/status ("VmRSS", "VmHWM") or of /proc/<pid>/smaps_rollup ("Pss", "Pss_Anon"), in KiB.
std::optional<qint64> statusKiB(qint64 pid, const char *field);
std::optional<qint64> rollupKiB(qint64 pid, const char *field);
// Sets the peak resident size (VmHWM) back to the present one.
bool resetPeak(qint64 pid);

// Waits, running the event loop, until the process has taken less than 10 ms of processor time in the last
// `quietMs`; answers its processor seconds then (nothing when it is gone or the time is up). `sample` is
// called at every reading.
std::optional<double> waitUntilQuiet(
    qint64 pid, int quietMs = 1000, int timeoutMs = 120000, const std::function<void()> &sample = {});

// Runs the event loop for this long.
void pause(int ms);

// The middle of a set of figures, its lower quartile and its largest; 0 for none.
//
// This machine now and then charges a thread many times the processor time of the same work: a fixed loop that
// touches a few thousand pages after a second's rest takes 1 ms in most rounds and 150-270 ms in others. A copy
// measured in such a round is charged for it, whichever history the program holds; the lower quartile of a set of
// copies shows the copy's own work when up to three in four of them were charged so.
double median(QList<double> values);
double lowerQuartile(QList<double> values);
double maximum(const QList<double> &values);

// An xclip that owns the clipboard with the content of a file under a target, until another client takes it or
// this goes.
class XclipOwner
{
public:
    XclipOwner(const QString &file, const QString &target);
    ~XclipOwner();
    XclipOwner(const XclipOwner &) = delete;
    XclipOwner &operator=(const XclipOwner &) = delete;

    // Waits until xclip has ended, as it does once another program takes the clipboard from it.
    void waitUntilReplaced(int timeoutMs = 5000);

private:
    QProcess m_process;
};

// Writes `data` into a file of the run's temporary folder and answers its path.
QString writeFile(const QString &name, const QByteArray &data);

} // namespace ProgramFigures
