#include "HistoryPictureSizes.h"

#include "ImageDensity.h"

#include <QImageReader>

#include <utility>

HistoryPictureSizes::HistoryPictureSizes(Reader reader) : m_reader(std::move(reader))
{
    m_workers.setObjectName(QStringLiteral("PictureSizes")); // the thread's name
    m_workers.setMaxThreadCount(1);
}

HistoryPictureSizes::~HistoryPictureSizes()
{
    m_workers.clear();
    m_workers.waitForDone();
}

HistoryPictureSizes::Size HistoryPictureSizes::readHeader(const QString &path)
{
    const QSize pixels = QImageReader(path).size();
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return {};
    return {pixels, imageSizeInPoints(pixels, path)};
}

std::optional<HistoryPictureSizes::Size> HistoryPictureSizes::knownSize(const QString &path) const
{
    const auto found = m_sizes.constFind(path);
    if (found == m_sizes.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<HistoryPictureSizes::Size> HistoryPictureSizes::size(const QString &path)
{
    if (std::optional<Size> known = knownSize(path))
        return known;
    if (m_pending.contains(path))
        return std::nullopt;
    m_pending.insert(path);
    m_workers.start([this, path] {
        const Size size = m_reader(path);
        QMutexLocker locker(&m_deliveredLock);
        m_delivered.insert(path, size);
        // One delivery hands over everything read by then.
        if (!std::exchange(m_deliveryPosted, true))
            QMetaObject::invokeMethod(
                this, [this] { deliver(); }, Qt::QueuedConnection);
    });
    return std::nullopt;
}

void HistoryPictureSizes::deliver()
{
    QHash<QString, Size> delivered;
    {
        QMutexLocker locker(&m_deliveredLock);
        delivered = std::exchange(m_delivered, {});
        m_deliveryPosted = false;
    }
    QList<QString> paths;
    for (auto each = delivered.constBegin(); each != delivered.constEnd(); ++each) {
        // Only what is still asked for: a clear in between forgets what was under way.
        if (!m_pending.remove(each.key()))
            continue;
        m_sizes.insert(each.key(), each.value());
        paths.append(each.key());
    }
    if (!paths.isEmpty())
        Q_EMIT measured(paths);
}

void HistoryPictureSizes::finishPending()
{
    m_workers.waitForDone();
    deliver();
}

void HistoryPictureSizes::clear()
{
    m_workers.waitForDone();
    {
        QMutexLocker locker(&m_deliveredLock);
        m_delivered.clear();
    }
    m_pending.clear();
    m_sizes.clear();
}
