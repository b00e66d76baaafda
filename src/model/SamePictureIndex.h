#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

// Finds, among pictures the history holds, the one that shows the same image as a picture file: a picture's key is made
// of what is said about it, so pictures are told apart by their files. Two files show the same image when their bytes
// are the same, or when both decode to the same pixels (one image saved by two programs). What is learnt of a file is
// kept for the next look-up (its digests, never its pixels); a file is read only when it is a plain file of a sane
// size, opened without blocking.
class SamePictureIndex
{
public:
    // No picture file larger than this is read.
    static constexpr qint64 largestPictureFile = qint64(512) << 20;

    // A picture of the history, known by its item's id.
    void add(const QUuid &id, const QString &path);
    // The picture known by `from` is known by `to` from now on.
    void rename(const QUuid &from, const QUuid &to);
    void remove(const QUuid &id);
    // The first picture added that shows the same image as the file; nothing when none does or the file cannot be read.
    std::optional<QUuid> find(const QString &path);

private:
    // What is learnt of a file, each when first needed.
    struct Facts
    {
        std::optional<qint64> fileSize; // -1: cannot be read
        std::optional<QByteArray> byteDigest; // empty: cannot be read
        std::optional<QSize> pixelSize; // invalid: no picture
        std::optional<QByteArray> pixelDigest; // empty: does not decode
    };
    struct Entry
    {
        QUuid id;
        QString path;
        Facts facts;
    };
    static qint64 fileSizeOf(const QString &path);
    static const QByteArray &byteDigestOf(Entry &entry);
    static QSize pixelSizeOf(Entry &entry);
    static const QByteArray &pixelDigestOf(Entry &entry);

    // What the last look-up learnt of its file, which serves again when that file is added (an imported picture).
    QString m_lastPath;
    Facts m_lastFacts;
    QList<Entry> m_entries;
};
