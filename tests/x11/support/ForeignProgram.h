#pragma once

// A program of another toolkit that a suite starts to paste into, with its first visible window; killed with the
// suite's object.

#include "DesktopQueries.h"
#include "KeyboardTestSupport.h"
#include "TestSupport.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class ForeignProgram
{
public:
    ForeignProgram() = default;
    ForeignProgram(const ForeignProgram &) = delete;
    ForeignProgram &operator=(const ForeignProgram &) = delete;
    ~ForeignProgram() { stop(); }

    // Started, and its window in front.
    bool activate()
    {
        return m_window && !m_window->isEmpty()
            && xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *m_window}) == 0;
    }

protected:
    // Waits for the first visible window that xdotool finds with these search arguments: the program may be running
    // before the window manager has mapped its window.
    void findWindow(const QStringList &search, int timeoutMs = 5000)
    {
        waitUntil(
            [&] {
                m_window = commandOutput(QStringLiteral("xdotool"),
                    QStringList {QStringLiteral("search"), QStringLiteral("--onlyvisible")} + search);
                return m_window && !m_window->isEmpty();
            },
            timeoutMs);
        if (m_window)
            m_window = m_window->section(QLatin1Char('\n'), 0, 0);
    }
    void findWindowOfProcess(int timeoutMs = 10000)
    {
        findWindow({QStringLiteral("--pid"), QString::number(m_process.processId())}, timeoutMs);
    }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    QProcess m_process;
    std::optional<QString> m_window;
};
