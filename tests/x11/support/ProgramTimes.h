#pragma once

// What a running program spends its time on, from the kernel's scheduler statistics (/proc/PID/task/TID/schedstat):
// for a time limit that tells a program that takes long from a machine too busy to run it.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>

class ProgramTimes
{
public:
    // Notes the times of the program's threads so far; later samples count from here.
    explicit ProgramTimes(qint64 pid) : m_pid(pid) { m_start = read(); }

    // Notes the times of the program's threads now. A thread that has ended keeps its last sample: call this often
    // while the program runs, as a wait's condition does.
    void sample()
    {
        const QHash<QString, Thread> now = read();
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            m_latest.insert(it.key(), it.value());
    }

    // Milliseconds since the start, summed over the threads: on a processor, and ready to run while every processor
    // was busy with other work.
    qint64 runningMs() const { return sum(&Thread::runningNs); }
    qint64 waitingForAProcessorMs() const { return sum(&Thread::waitingNs); }

private:
    struct Thread
    {
        qint64 runningNs = 0;
        qint64 waitingNs = 0;
    };

    QHash<QString, Thread> read() const
    {
        QHash<QString, Thread> threads;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
        const QStringList ids = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &id : ids) {
            QFile file(tasks + QLatin1Char('/') + id + QStringLiteral("/schedstat"));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> fields = file.readAll().simplified().split(' ');
            if (fields.size() >= 2)
                threads.insert(id, Thread {fields[0].toLongLong(), fields[1].toLongLong()});
        }
        return threads;
    }

    qint64 sum(qint64 Thread::*field) const
    {
        qint64 ns = 0;
        for (auto it = m_latest.cbegin(); it != m_latest.cend(); ++it)
            ns += std::max<qint64>(0, it.value().*field - m_start.value(it.key()).*field);
        return ns / 1000000;
    }

    qint64 m_pid;
    QHash<QString, Thread> m_start;
    QHash<QString, Thread> m_latest;
};
