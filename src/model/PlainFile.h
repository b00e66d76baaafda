#pragma once

#include "Expected.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Reading a file whole that the program did not write this run (an archive's records, a model, a file of the
// program's own that anybody may have replaced): only a regular file of a sane size is read, and nothing waits on
// the way. A FIFO put in its place would block the opening until another program writes into it, a device or a
// huge file would flood the memory; both are refused without being read.
namespace PlainFile {

enum class Refusal {
    // The file could not be opened (`error` says why; ENOENT when it is not there).
    cannotOpen,
    isFolder,
    // A FIFO, a socket or a device.
    notRegular,
    tooLarge,
    // The reading failed part way (`error` says why).
    cannotRead,
    // The caller's stop was asked for while the file was read.
    stopped,
};

struct Failure
{
    Refusal refusal;
    // The system's error number, for cannotOpen and cannotRead.
    int error = 0;

    // In English, for the log: what stands at the path, or why it could not be read.
    QString description() const;
};

using Result = Expected<QByteArray, Failure>;

// Reads `path` (relative to the open folder `folder`, or to the working folder when it is AT_FDCWD) whole when it is
// a regular file of at most `maximumSize` bytes; links are followed. `stop`, when given, is asked between the parts
// of a large file.
Result read(int folder, const QString &path, qint64 maximumSize, const std::function<bool()> &stop = {});
Result read(const QString &path, qint64 maximumSize, const std::function<bool()> &stop = {});
// The first `wanted` bytes of such a file (a picture's header), or all of it when it is shorter.
Result readStart(const QString &path, qint64 maximumSize, qint64 wanted);

} // namespace PlainFile
