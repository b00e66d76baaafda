#include "PlainFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Only a regular file within the limit is read, through a link too; a FIFO (no writer ever comes), a folder, a device
// and a file over the limit are refused without waiting and without being read.
TEST(PlainFile, ReadsOnlyARegularFileWithinTheLimitAndNeverWaits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    {
        QFile file(dir.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("0123456789"), 10);
    }
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("plain")), dir.filePath(QStringLiteral("link"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder")));

    using PlainFile::Refusal;
    const struct
    {
        const char *name;
        qint64 limit;
        std::optional<Refusal> refusal;
    } cases[] = {
        {"plain", 10, std::nullopt},
        {"link", 10, std::nullopt},
        {"plain", 9, Refusal::tooLarge},
        {"fifo", 10, Refusal::notRegular},
        {"folder", 10, Refusal::isFolder},
        {"/dev/zero", 10, Refusal::notRegular},
        {"missing", 10, Refusal::cannotOpen},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromUtf8(row.name));
        const PlainFile::Result read = PlainFile::read(path, row.limit);
        ASSERT_EQ(read.hasValue(), !row.refusal);
        if (row.refusal) {
            EXPECT_EQ(read.error().refusal, *row.refusal);
            EXPECT_FALSE(read.error().description().isEmpty());
        } else {
            EXPECT_EQ(*read, QByteArray("0123456789"));
        }
    }
    EXPECT_EQ(PlainFile::read(dir.filePath(QStringLiteral("missing")), 10).error().error, ENOENT);

    // Relative to an open folder, as an archive's files are read.
    const int fd = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PlainFile::read(fd, QStringLiteral("plain"), 10).valueOr({}), QByteArray("0123456789"));
    EXPECT_EQ(PlainFile::read(fd, QStringLiteral("fifo"), 10).error().refusal, Refusal::notRegular);
    ::close(fd);

    // A stop asked for ends the reading.
    EXPECT_EQ(PlainFile::read(dir.filePath(QStringLiteral("plain")), 10, [] { return true; }).error().refusal,
        Refusal::stopped);
}
