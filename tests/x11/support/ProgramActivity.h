#pragma once

// Waiting on what a program does in the background at idle priority (text recognition, the check of a model): on a
// busy machine that work may wait a long while for the processor, and a fixed time would take the wait for a hang. A
// program that hangs sleeps; one that waits for the processor is runnable.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>

#include <unistd.h>

namespace ProgramActivity {

// The processor time of the process and its threads in clock ticks, and whether any of its threads runs, waits for
// the processor or for the disk; nothing when it is gone.
struct Sample
{
    qint64 ticks = 0;
    bool working = false;
};

inline QList<QByteArray> statFields(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    // After the command's name in parentheses: the state first, the user and system times as the 12th and 13th.
    return stat.mid(stat.lastIndexOf(')') + 1).simplified().split(' ');
}

inline void addProcess(qint64 pid, Sample &sample)
{
    const QList<QByteArray> process = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
    if (process.size() < 13)
        return;
    sample.ticks += process.at(11).toLongLong() + process.at(12).toLongLong();
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QList<QByteArray> fields = statFields(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!fields.isEmpty() && (fields.first() == "R" || fields.first() == "D"))
            sample.working = true;
    }
}

// The process and the processes it started (the check of a model, say).
inline Sample sample(qint64 pid)
{
    Sample sample;
    addProcess(pid, sample);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 other = entry.toLongLong(&isProcess);
        if (!isProcess || other == pid)
            continue;
        const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(other));
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            addProcess(other, sample);
    }
    return sample;
}

} // namespace ProgramActivity

// Runs the event loop until the condition holds, as long as the program `pid` works on it: fails once the program and
// the processes it started have neither used the processor nor waited for it for `idleMs` (a program that waits for
// something that never comes), however busy the machine is. `processorMs`, when given, receives the processor time they
// used meanwhile, as far as it was seen.
inline bool waitWhileProgramWorks(
    qint64 pid, const std::function<bool()> &condition, int idleMs = 15000, qint64 *processorMs = nullptr)
{
    QElapsedTimer sinceWork;
    sinceWork.start();
    const qint64 ticksAtStart = ProgramActivity::sample(pid).ticks;
    qint64 ticks = ticksAtStart;
    QElapsedTimer sinceLook;
    sinceLook.start();
    const auto done = [&](bool met) {
        if (processorMs)
            *processorMs = (ticks - ticksAtStart) * 1000 / ::sysconf(_SC_CLK_TCK);
        return met;
    };
    while (!condition()) {
        if (sinceLook.elapsed() >= 50) {
            const ProgramActivity::Sample now = ProgramActivity::sample(pid);
            if (now.working || now.ticks > ticks)
                sinceWork.restart();
            ticks = qMax(ticks, now.ticks);
            sinceLook.restart();
        }
        if (sinceWork.elapsed() > idleMs)
            return done(false);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done(true);
}
