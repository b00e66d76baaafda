#include "PlainFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlainFile {

namespace {

// Closes the descriptor it holds.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

Result fail(Refusal refusal, int error = 0)
{
    return Result::failure(Failure {refusal, error});
}

} // namespace

QString Failure::description() const
{
    switch (refusal) {
    case Refusal::cannotOpen:
        return QStringLiteral("it could not be opened: ") + qt_error_string(error);
    case Refusal::isFolder:
        return QStringLiteral("it is a folder");
    case Refusal::notRegular:
        return QStringLiteral("it is not a regular file");
    case Refusal::tooLarge:
        return QStringLiteral("it is too large");
    case Refusal::cannotRead:
        return QStringLiteral("it could not be read: ") + qt_error_string(error);
    case Refusal::stopped:
        return QStringLiteral("its reading was stopped");
    }
    return {};
}

// Reads the first `wanted` bytes (all of them when it is negative) of a regular file of at most `maximumSize` bytes.
Result readPart(int folder, const QString &path, qint64 maximumSize, qint64 wanted, const std::function<bool()> &stop)
{
    // Opened without waiting: the open of a FIFO returns at once, and the look at what was opened refuses it.
    const Descriptor fd(::openat(folder, QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(Refusal::cannotOpen, errno);
    struct stat status;
    if (::fstat(fd.get(), &status) != 0)
        return fail(Refusal::cannotOpen, errno);
    if (S_ISDIR(status.st_mode))
        return fail(Refusal::isFolder);
    if (!S_ISREG(status.st_mode))
        return fail(Refusal::notRegular);
    if (status.st_size > maximumSize)
        return fail(Refusal::tooLarge);
    QByteArray data;
    const qint64 size = wanted < 0 ? qint64(status.st_size) : std::min<qint64>(wanted, status.st_size);
    data.reserve(qsizetype(size));
    // A file that grows while it is read is read up to the limit and refused beyond it.
    constexpr qsizetype part = 1024 * 1024;
    QByteArray chunk(part, Qt::Uninitialized);
    while (true) {
        if (stop && stop())
            return fail(Refusal::stopped);
        const ssize_t count = ::read(fd.get(), chunk.data(), size_t(chunk.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(Refusal::cannotRead, errno);
        }
        if (count == 0)
            break;
        if (wanted >= 0 && data.size() + count >= wanted) {
            data.append(chunk.constData(), qsizetype(wanted - data.size()));
            break;
        }
        if (data.size() + count > maximumSize)
            return fail(Refusal::tooLarge);
        data.append(chunk.constData(), count);
    }
    return data;
}

Result read(int folder, const QString &path, qint64 maximumSize, const std::function<bool()> &stop)
{
    return readPart(folder, path, maximumSize, -1, stop);
}

Result read(const QString &path, qint64 maximumSize, const std::function<bool()> &stop)
{
    return read(AT_FDCWD, path, maximumSize, stop);
}

Result readStart(const QString &path, qint64 maximumSize, qint64 wanted)
{
    return readPart(AT_FDCWD, path, maximumSize, wanted, {});
}

} // namespace PlainFile
