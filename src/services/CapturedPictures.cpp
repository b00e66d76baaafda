#include "CapturedPictures.h"

CapturedPictures::CapturedPictures(qsizetype capacityKilobytes) : m_entries(capacityKilobytes) { }

std::optional<CapturedPictures::Copy> CapturedPictures::copyOf(const QString &path, const QImage &image)
{
    const std::optional<FilePreviewCache::SourceSignature> signature = FilePreviewCache::sourceSignature(path);
    if (!signature || image.isNull())
        return std::nullopt;
    QImage small = image;
    if (image.width() > maximumWidth || image.height() > maximumHeight)
        small = image.scaled(QSize(maximumWidth, maximumHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return Copy {path, *signature, {small, image.size()}};
}

void CapturedPictures::keep(Copy copy)
{
    const qsizetype cost = qMax<qsizetype>(1, copy.picture.image.sizeInBytes() / 1024);
    QMutexLocker locker(&m_lock);
    m_entries.insert(copy.path, new Entry {copy.signature, std::move(copy.picture)}, cost);
}

void CapturedPictures::keep(const QString &path, const QImage &image)
{
    if (std::optional<Copy> copy = copyOf(path, image))
        keep(std::move(*copy));
}

std::optional<CapturedPictures::Picture> CapturedPictures::find(const QString &path) const
{
    {
        QMutexLocker locker(&m_lock);
        if (!m_entries.contains(path))
            return std::nullopt;
    }
    const std::optional<FilePreviewCache::SourceSignature> signature = FilePreviewCache::sourceSignature(path);
    QMutexLocker locker(&m_lock);
    const Entry *entry = m_entries.object(path);
    if (!entry || !signature || !(entry->signature == *signature))
        return std::nullopt;
    return entry->picture;
}

void CapturedPictures::forget(const QString &path)
{
    QMutexLocker locker(&m_lock);
    m_entries.remove(path);
}
