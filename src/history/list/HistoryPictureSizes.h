#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

// The sizes of the pictures the history rows show (an image item's file, a file item's image), so that laying out
// and painting the list reads no file: the first time a path is asked for, its size is read from the file's header
// on a worker thread and kept for the life of the object; until then the row is laid out without it, and
// `measured` names the paths whose sizes have come. GUI thread only, apart from the worker.
class HistoryPictureSizes final : public QObject
{
    Q_OBJECT

public:
    struct Size
    {
        QSize pixels; // empty when the file has no usable picture
        QSizeF points; // the pixels at the density the file states; one a point where it states none

        bool isUsable() const { return pixels.width() > 0 && pixels.height() > 0; }
        bool operator==(const Size &) const = default;
    };
    // Reads a file's picture size (on the worker).
    using Reader = std::function<Size(const QString &path)>;

    explicit HistoryPictureSizes(Reader reader = readHeader);
    ~HistoryPictureSizes() override;

    // The size of the picture at the path, when it has been read; otherwise nothing, and it is read on the worker.
    std::optional<Size> size(const QString &path);
    // The size when it has been read, without asking for it.
    std::optional<Size> knownSize(const QString &path) const;

    // The pixel size from the file's header (the image is not decoded) and the density the file states.
    static Size readHeader(const QString &path);

    // Waits until the worker has read everything asked for and hands the sizes over (tests, benchmarks).
    void finishPending();
    // Forgets every size (benchmarks of a cold start).
    void clear();

Q_SIGNALS:
    // The sizes of these paths are known now.
    void measured(const QList<QString> &paths);

private:
    void deliver();

    const Reader m_reader;
    QHash<QString, Size> m_sizes;
    QSet<QString> m_pending;
    QThreadPool m_workers;
    QMutex m_deliveredLock;
    QHash<QString, Size> m_delivered; // under m_deliveredLock
    bool m_deliveryPosted = false; // under m_deliveredLock
};
