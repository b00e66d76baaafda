#pragma once

#include "FilePreviewCache.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <optional>

// Small copies of the pictures the program captured, made from the image the capture decoded anyway and kept in
// memory until the history list has shown them (the last few only), so that a new picture is shown without decoding
// its file again: a 1080p screenshot's PNG takes some 30 ms of processor time to decode, its small copy well under
// one to make, and some 280 KB to keep. A copy belongs to the file as it was written: one that changed since is
// decoded from the file. The capture makes the copy (copyOf), the coordinator keeps it with the captured item, and
// the history rows find it. Safe to use from any thread.
class CapturedPictures
{
public:
    // A copy is at most this many pixels high and wide: twice the rows' highest picture, and room for a wide one.
    static constexpr int maximumHeight = 200;
    static constexpr int maximumWidth = 2048;

    struct Picture
    {
        QImage image; // the small copy
        QSize fullSize; // the size of the picture in the file
    };

    // A small copy of the picture of a file, with the file's signature when it was made.
    struct Copy
    {
        QString path;
        FilePreviewCache::SourceSignature signature;
        Picture picture;
    };

    explicit CapturedPictures(qsizetype capacityKilobytes = 4 * 1024);

    // The small copy of the image, which is the picture of the file at the path as it is now; nothing when the
    // file cannot be examined or the image is null. Reads the file's signature and scales: made where the picture
    // was decoded.
    static std::optional<Copy> copyOf(const QString &path, const QImage &image);
    // Keeps the copy, reading no file.
    void keep(Copy copy);
    // Keeps a small copy of the image, which is the picture of the file at the path as it is now.
    void keep(const QString &path, const QImage &image);
    // The small copy of the file's picture, when one is kept for the file as it is now.
    std::optional<Picture> find(const QString &path) const;
    // The copy is of no more use: the picture was made from it.
    void forget(const QString &path);

private:
    struct Entry
    {
        FilePreviewCache::SourceSignature signature;
        Picture picture;
    };

    mutable QMutex m_lock;
    QCache<QString, Entry> m_entries; // cost in kilobytes
};
