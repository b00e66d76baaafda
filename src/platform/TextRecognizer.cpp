#include "TextRecognizer.h"

#include "TextUtilities.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The worker's reading of a picture's file waits for every other reading and writing of the disk (the idle class),
// as its work on the processor does. The values are written out: the kernel's header for them is not C++.
void takeIdleInputOutputPriority()
{
    constexpr int ofThread = 1; // IOPRIO_WHO_PROCESS, which with the id 0 is the calling thread
    constexpr int idleClass = 3; // IOPRIO_CLASS_IDLE
    constexpr int classShift = 13; // IOPRIO_CLASS_SHIFT
    syscall(SYS_ioprio_set, ofThread, 0, idleClass << classShift);
}

} // namespace

std::optional<QString> ImageRecognition::joined(const QStringList &pieces)
{
    QStringList kept;
    for (const QString &piece : pieces) {
        QString trimmed = TextUtilities::trimmedWhitespaceAndNewlines(piece);
        if (!trimmed.isEmpty())
            kept.append(std::move(trimmed));
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(u'\n');
}

TextRecognizer::TextRecognizer(QObject *parent) : QObject(parent)
{
    // One worker, kept alive: requests run one after another on the same thread and the same engine.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    // Recognition is background work: it takes only the time the rest of the system leaves (SCHED_IDLE).
    m_worker.setThreadPriority(QThread::IdlePriority);
}

TextRecognizer::~TextRecognizer()
{
    stopPendingWork();
}

void TextRecognizer::stopPendingWork()
{
    *m_stopping = true;
    m_worker.clear();
    m_worker.waitForDone();
}

bool TextRecognizer::stopForQuit(std::chrono::milliseconds patience)
{
    *m_stopping = true;
    m_worker.clear();
    return m_worker.waitForDone(int(patience.count()));
}

namespace {
std::atomic<bool> workLeftRunning = false;
} // namespace

void TextRecognizer::leaveRunningUntilExit(std::unique_ptr<TextRecognizer> recognizer)
{
    qWarning().noquote() << "Varnisto ends without waiting for the image content recognition, which has not stopped";
    workLeftRunning = true;
    // Never destroyed: its worker may still use it.
    (void)recognizer.release();
}

bool TextRecognizer::isWorkLeftRunning()
{
    return workLeftRunning;
}

TextRecognizer::Result TextRecognizer::recognize(const QImage &image, Parts parts)
{
    ImageRecognition recognition;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return recognition;
    auto fail = [](const QString &description) {
        qWarning().noquote() << QStringLiteral("Varnisto image content recognition failed: ") + description;
        return Result::failure(description);
    };
    if (!(parts & (Text | QRCodes)))
        return recognition;
    const auto prepared = preparedImage(image);
    if (!prepared)
        return fail(prepared.error());
    if (parts.testFlag(Text)) {
        auto lines = recognizeTextLines(*prepared);
        if (!lines)
            return fail(lines.error());
        recognition.textLines = std::move(lines).value();
    }
    // A recognition cut short by a quit has no result to give; the codes are not looked for either.
    if (isStopping())
        return recognition;
    if (parts.testFlag(QRCodes)) {
        auto payloads = readQRCodes(*prepared);
        if (!payloads)
            return fail(payloads.error());
        recognition.qrPayloads = std::move(payloads).value();
    }
    return recognition;
}

void TextRecognizer::recognizeAsync(const QImage &image, Parts parts, QObject *context, Callback callback)
{
    runAsync([this, image, parts] { return recognize(image, parts); }, context, std::move(callback));
}

void TextRecognizer::recognizeAsync(const QString &imageFilePath, Parts parts, QObject *context, Callback callback)
{
    runAsync(
        [this, imageFilePath, parts]() -> Result {
            QImageReader reader(imageFilePath);
            reader.setAutoTransform(true);
            // A null image (no image after all) gives the empty result.
            return recognize(reader.read(), parts);
        },
        context, std::move(callback));
}

void TextRecognizer::runAsync(std::function<Result()> work, QObject *context, Callback callback)
{
    Q_ASSERT(context);
    // The watcher lives on the caller's thread and dies with the context, which silences the callback.
    auto *watcher = new QFutureWatcher<Result>(context);
    connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, stopping = m_stopping, callback = std::move(callback)] {
            // A recognition that a quit cut short has no result to give.
            if (!*stopping)
                callback(watcher->result());
            watcher->deleteLater();
        });
    watcher->setFuture(QtConcurrent::run(&m_worker, [work = std::move(work)] {
        takeIdleInputOutputPriority();
        return work();
    }));
}

void MemoryTextRecognizer::setResult(const ImageRecognition &result)
{
    QMutexLocker locker(&m_mutex);
    m_result = result;
}

void MemoryTextRecognizer::setFailure(std::optional<QString> description)
{
    QMutexLocker locker(&m_mutex);
    m_failure = std::move(description);
}

int MemoryTextRecognizer::textRequestCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_textRequestCount;
}

int MemoryTextRecognizer::qrRequestCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_qrRequestCount;
}

Expected<QStringList, QString> MemoryTextRecognizer::recognizeTextLines(const QImage &)
{
    QMutexLocker locker(&m_mutex);
    ++m_textRequestCount;
    if (m_failure)
        return Expected<QStringList, QString>::failure(*m_failure);
    return m_result.textLines;
}

Expected<QStringList, QString> MemoryTextRecognizer::readQRCodes(const QImage &)
{
    QMutexLocker locker(&m_mutex);
    ++m_qrRequestCount;
    if (m_failure)
        return Expected<QStringList, QString>::failure(*m_failure);
    return m_result.qrPayloads;
}
