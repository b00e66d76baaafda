#pragma once

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QThread>

#include <functional>

// Runs the event loop until the condition holds or the time is up; answers whether it holds.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Waits until the condition holds or the time is up, handling no event meanwhile: for what another thread or program
// does while this thread must not yet take what it hands back. Answers whether it holds.
inline bool waitWithoutEvents(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for the whole time and answers whether the condition held at every look: for a check that
// something does not happen within that time. Each caller says what the time waits out; on a slow machine the
// check sees less of what follows, but it never fails for being slow.
inline bool holdsFor(const std::function<bool()> &condition, int durationMs)
{
    QDeadlineTimer deadline(durationMs);
    do {
        if (!condition())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
    return condition();
}

// Takes pictures, with the event loop running between them, until what they show has settled: the same picture
// for `stillMs` on end. When `changedFrom` is given, a picture the same as it does not count as settled: the
// change it waits for has not been drawn yet. Answers the settled picture; a null one at the deadline.
inline QImage stillPicture(
    const std::function<QImage()> &shoot, const QImage &changedFrom = {}, int stillMs = 100, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    QImage last = shoot();
    QElapsedTimer still;
    still.start();
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
        QImage next = shoot();
        if (next != last) {
            last = std::move(next);
            still.restart();
        } else if (still.elapsed() >= stillMs && (changedFrom.isNull() || last != changedFrom)) {
            return last;
        }
    }
    return {};
}

// Collects the warnings written while it lives (the exact failure lines that go to the log).
class WarningLog
{
public:
    WarningLog()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

// The image in the file format, as a program puts it on the clipboard or a file holds it.
inline QByteArray encodedImage(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
