#include "SamePictureIndex.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A picture's header (its pixel size) lies within its first bytes.
constexpr qint64 headerBytes = 64 * 1024;

// The file's bytes, up to `limit` of them; nothing when it is no plain file within the size limit or cannot be read.
// Opened without blocking, so that a FIFO or device never holds the caller.
std::optional<QByteArray> readPictureFile(const QString &path, qint64 limit = SamePictureIndex::largestPictureFile)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > SamePictureIndex::largestPictureFile) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.read(std::min<qint64>(limit, status.st_size));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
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
    m_entries.append(Entry {id, path, {}, {}, {}, {}});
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

QByteArray SamePictureIndex::byteDigestOf(Entry &entry)
{
    if (!entry.byteDigest) {
        const auto bytes = readPictureFile(entry.path);
        entry.byteDigest = bytes ? digestOf(*bytes) : QByteArray();
    }
    return *entry.byteDigest;
}

QSize SamePictureIndex::pixelSizeOf(Entry &entry)
{
    if (!entry.pixelSize) {
        const auto header = readPictureFile(entry.path, headerBytes);
        entry.pixelSize = header ? pixelSizeOfBytes(*header) : QSize();
    }
    return *entry.pixelSize;
}

QByteArray SamePictureIndex::pixelDigestOf(Entry &entry)
{
    if (!entry.pixelDigest) {
        const auto bytes = readPictureFile(entry.path);
        entry.pixelDigest = bytes ? pixelDigestOfBytes(*bytes) : QByteArray();
    }
    return *entry.pixelDigest;
}

std::optional<QUuid> SamePictureIndex::find(const QString &path)
{
    const auto bytes = readPictureFile(path);
    if (!bytes)
        return std::nullopt;
    // The same bytes first: a file copied from one history to another.
    const QByteArray bytesDigest = digestOf(*bytes);
    for (Entry &entry : m_entries) {
        if (!entry.fileSize)
            entry.fileSize = fileSizeOf(entry.path);
        if (*entry.fileSize == bytes->size() && byteDigestOf(entry) == bytesDigest)
            return entry.id;
    }
    // Else the same pixels, decoded only for pictures of the same size.
    const QSize size = pixelSizeOfBytes(*bytes);
    if (!size.isValid())
        return std::nullopt;
    QByteArray pixels;
    for (Entry &entry : m_entries) {
        if (pixelSizeOf(entry) != size)
            continue;
        if (pixels.isNull()) {
            pixels = pixelDigestOfBytes(*bytes);
            if (pixels.isEmpty())
                return std::nullopt;
        }
        if (pixelDigestOf(entry) == pixels)
            return entry.id;
    }
    return std::nullopt;
}
