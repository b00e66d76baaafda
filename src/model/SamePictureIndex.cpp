#include "SamePictureIndex.h"

#include "PlainFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <sys/stat.h>

namespace {

// A picture's header (its pixel size) lies within its first bytes.
constexpr qint64 headerBytes = 64 * 1024;

// The file's bytes, or its first `limit` of them; nothing when it is no plain file within the size limit or cannot
// be read. Opened without blocking, so that a FIFO or device never holds the caller.
std::optional<QByteArray> readPictureFile(const QString &path, qint64 limit = -1)
{
    const PlainFile::Result bytes = limit < 0 ? PlainFile::read(path, SamePictureIndex::largestPictureFile)
                                              : PlainFile::readStart(path, SamePictureIndex::largestPictureFile, limit);
    if (!bytes)
        return std::nullopt;
    return *bytes;
}

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QSize pixelSizeOfBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.size();
}

// The digest of what the picture shows: its size and its pixels in one format, whatever the file's encoding.
QByteArray pixelDigestOfBytes(const QByteArray &bytes)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint32 size[2] = {image.width(), image.height()};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(size), sizeof size));
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes));
    return hash.result();
}

} // namespace

void SamePictureIndex::add(const QUuid &id, const QString &path)
{
    m_entries.append(Entry {id, path, path == m_lastPath ? m_lastFacts : Facts {}});
}

void SamePictureIndex::rename(const QUuid &from, const QUuid &to)
{
    for (Entry &entry : m_entries) {
        if (entry.id == from)
            entry.id = to;
    }
}

void SamePictureIndex::remove(const QUuid &id)
{
    m_entries.removeIf([&id](const Entry &entry) { return entry.id == id; });
}

qint64 SamePictureIndex::fileSizeOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

const QByteArray &SamePictureIndex::byteDigestOf(Entry &entry)
{
    if (!entry.facts.byteDigest) {
        const auto bytes = readPictureFile(entry.path);
        entry.facts.byteDigest = bytes ? digestOf(*bytes) : QByteArray();
    }
    return *entry.facts.byteDigest;
}

QSize SamePictureIndex::pixelSizeOf(Entry &entry)
{
    if (!entry.facts.pixelSize) {
        const auto header = readPictureFile(entry.path, headerBytes);
        entry.facts.pixelSize = header ? pixelSizeOfBytes(*header) : QSize();
    }
    return *entry.facts.pixelSize;
}

const QByteArray &SamePictureIndex::pixelDigestOf(Entry &entry)
{
    if (!entry.facts.pixelDigest) {
        const auto bytes = readPictureFile(entry.path);
        entry.facts.pixelDigest = bytes ? pixelDigestOfBytes(*bytes) : QByteArray();
    }
    return *entry.facts.pixelDigest;
}

std::optional<QUuid> SamePictureIndex::find(const QString &path)
{
    m_lastPath.clear();
    const auto bytes = readPictureFile(path);
    if (!bytes)
        return std::nullopt;
    m_lastPath = path;
    m_lastFacts = Facts {bytes->size(), digestOf(*bytes), std::nullopt, std::nullopt};
    // The same bytes first: a file copied from one history to another.
    for (Entry &entry : m_entries) {
        if (!entry.facts.fileSize)
            entry.facts.fileSize = fileSizeOf(entry.path);
        if (*entry.facts.fileSize == bytes->size() && byteDigestOf(entry) == *m_lastFacts.byteDigest)
            return entry.id;
    }
    // Else the same pixels, decoded only for pictures of the same size.
    const QSize size = pixelSizeOfBytes(*bytes);
    m_lastFacts.pixelSize = size;
    if (!size.isValid())
        return std::nullopt;
    for (Entry &entry : m_entries) {
        if (pixelSizeOf(entry) != size)
            continue;
        if (!m_lastFacts.pixelDigest) {
            m_lastFacts.pixelDigest = pixelDigestOfBytes(*bytes);
            if (m_lastFacts.pixelDigest->isEmpty())
                return std::nullopt;
        }
        if (pixelDigestOf(entry) == *m_lastFacts.pixelDigest)
            return entry.id;
    }
    return std::nullopt;
}
