#include "ProgramFigures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <unistd.h>

namespace ProgramFigures {

namespace {

// utime and stime of a /proc stat line, in seconds; the fields after the command name (which may hold spaces)
// start with the state, field 3.
std::optional<double> statSeconds(const QString &path, QString *name = nullptr)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    if (name)
        *name = QString::fromUtf8(text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1));
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

std::optional<qint64> fieldKiB(const QString &path, const char *field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        bool ok = false;
        const qint64 value = line.mid(prefix.size()).trimmed().split(' ').first().toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> processorSeconds(qint64 pid)
{
    // The scheduler's own account of each thread (nanoseconds on a processor, the first field of schedstat) is
    // finer than the clock ticks of stat, which a capture of a few milliseconds would not move. The program's
    // threads live as long as it does (its workers are kept), so the sum over those running covers a copy.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return std::nullopt;
    double scheduled = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            scheduled += double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return scheduled;
}

QList<std::pair<QString, double>> processorSecondsByThread(qint64 pid)
{
    QMap<QString, double> byName;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The name from stat, the time from schedstat (stat counts in clock ticks of 10 ms).
        QString name;
        const auto ticks = statSeconds(tasks.filePath(task) + QStringLiteral("/stat"), &name);
        const auto nanoseconds = threadProcessorNanoseconds(pid, task.toLongLong());
        if (ticks && nanoseconds)
            byName[name] += double(*nanoseconds) / 1e9;
    }
    QList<std::pair<QString, double>> list;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

std::optional<ThreadSchedule> threadSchedule(qint64 pid, qint64 tid)
{
    QFile file(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return ThreadSchedule {fields.at(0).toLongLong(), fields.at(1).toLongLong()};
}

std::optional<qint64> siblingProcess(const QByteArray &name)
{
    const QDir processes(QStringLiteral("/proc"));
    for (const QString &entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The command name stands in parentheses (it may hold spaces); the parent's id is the second field after.
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (text.mid(open + 1, close - open - 1) == name && fields.value(1).toLongLong() == qint64(getppid()))
            return pid;
    }
    return std::nullopt;
}

std::optional<qint64> threadProcessorNanoseconds(qint64 pid, qint64 tid)
{
    // Read without Qt: the watch calls this from a thread of its own, thousands of times a second.
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return std::nullopt;
    long long nanoseconds = 0;
    const bool read = std::fscanf(file, "%lld", &nanoseconds) == 1;
    std::fclose(file);
    return read ? std::optional<qint64>(nanoseconds) : std::nullopt;
}

struct ThreadWatch::Private
{
    std::atomic<bool> stopped {false};
    Figures figures;
    std::thread thread;
};

ThreadWatch::ThreadWatch(qint64 pid, qint64 tid) : d(std::make_unique<Private>())
{
    d->thread = std::thread([this, pid, tid] {
        using Clock = std::chrono::steady_clock;
        auto lastRun = threadProcessorNanoseconds(pid, tid);
        auto lastAt = Clock::now();
        const qint64 firstRun = lastRun.value_or(0);
        qint64 stretch = 0;
        qint64 longest = 0;
        while (lastRun && !d->stopped.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(250));
            const auto run = threadProcessorNanoseconds(pid, tid);
            const auto at = Clock::now();
            if (!run)
                break;
            const qint64 wall = std::chrono::duration_cast<std::chrono::nanoseconds>(at - lastAt).count();
            const qint64 ran = *run - *lastRun;
            stretch = ran * 5 >= wall * 4 ? stretch + ran : 0;
            longest = std::max(longest, stretch);
            d->figures.processorMs = double(*run - firstRun) / 1e6;
            lastRun = run;
            lastAt = at;
        }
        d->figures.longestStretchMs = double(longest) / 1e6;
    });
}

ThreadWatch::~ThreadWatch()
{
    stop();
}

ThreadWatch::Figures ThreadWatch::stop()
{
    d->stopped = true;
    if (d->thread.joinable())
        d->thread.join();
    return d->figures;
}

std::optional<qint64> statusKiB(qint64 pid, const char *field)
{
    return fieldKiB(QStringLiteral("/proc/%1/status").arg(pid), field);
}

std::optional<qint64> rollupKiB(qint64 pid, const char *field)
{
    return fieldKiB(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), field);
}

bool resetPeak(qint64 pid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

std::optional<double> waitUntilQuiet(qint64 pid, int quietMs, int timeoutMs, const std::function<void()> &sample)
{
    // Less than this in the last `quietMs` is quiet.
    constexpr double quietSeconds = 0.010;
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    std::deque<std::pair<qint64, double>> readings; // (ms, processor seconds)
    while (!deadline.hasExpired()) {
        const auto now = processorSeconds(pid);
        if (!now)
            return std::nullopt;
        if (sample)
            sample();
        readings.emplace_back(clock.elapsed(), *now);
        while (readings.size() > 1 && readings.back().first - readings[1].first >= quietMs)
            readings.pop_front();
        if (readings.back().first - readings.front().first >= quietMs
            && readings.back().second - readings.front().second < quietSeconds)
            return *now;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(20);
    }
    return std::nullopt;
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

// The figure a `1 / parts` of the way up the sorted figures.
double partWayUp(QList<double> values, qsizetype parts)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / parts);
}

} // namespace

double median(QList<double> values)
{
    return partWayUp(std::move(values), 2);
}

double lowerQuartile(QList<double> values)
{
    return partWayUp(std::move(values), 4);
}

double maximum(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

XclipOwner::XclipOwner(const QString &file, const QString &target)
{
    // -quiet keeps xclip in the foreground, so that this process is the owner and ends with it.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            target, QStringLiteral("-i"), file});
    m_process.waitForStarted();
}

void XclipOwner::waitUntilReplaced(int timeoutMs)
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(timeoutMs);
}

XclipOwner::~XclipOwner()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString writeFile(const QString &name, const QByteArray &data)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/')
        + QStringLiteral("varnisto-bench-%1-").arg(QCoreApplication::applicationPid()) + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return {};
    return path;
}

} // namespace ProgramFigures
