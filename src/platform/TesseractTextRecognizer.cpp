#include "TesseractTextRecognizer.h"

#include "TextLineNetwork.h"
#include "TextLineRouting.h"
#include "TextReadingOrder.h"
#include "TextStructure.h"

#include "PlainFile.h"
#include "PlatformLogging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <QMutexLocker>
#include <QPainter>

#include <ZXing/ReadBarcode.h>
#include <tesseract/capi.h>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

// tesseract parallelises parts of its work with OpenMP: its LSTM runs a team of threads for the gates of every step of
// every line. Recognition is meant to take one core, and a team of one still costs a team's set-up, its memory and a
// wake-up call to the kernel at its end, thousands of times a picture (a twentieth of the recognition's time). The
// program therefore gives tesseract the few OpenMP entry points it calls (and only those: the link exports them, see
// CMakeLists.txt), run on the calling thread: a parallel region runs once, its sections one after another. The
// program itself uses no OpenMP.
namespace {
thread_local unsigned openMPNextSection = 0;
thread_local unsigned openMPSectionCount = 0;
} // namespace

extern "C" {
__attribute__((visibility("default"))) void GOMP_parallel(void (*body)(void *), void *data, unsigned, unsigned)
{
    body(data);
}

__attribute__((visibility("default"))) void GOMP_parallel_sections(
    void (*body)(void *), void *data, unsigned, unsigned count, unsigned)
{
    const unsigned outerNext = openMPNextSection;
    const unsigned outerCount = openMPSectionCount;
    openMPNextSection = 1;
    openMPSectionCount = count;
    body(data);
    openMPNextSection = outerNext;
    openMPSectionCount = outerCount;
}

// The number of the next section to run, from 1; 0 once all have run.
__attribute__((visibility("default"))) unsigned GOMP_sections_next()
{
    return openMPNextSection <= openMPSectionCount ? openMPNextSection++ : 0;
}

__attribute__((visibility("default"))) void GOMP_sections_end_nowait() { }

__attribute__((visibility("default"))) int omp_get_num_threads()
{
    return 1;
}

__attribute__((visibility("default"))) int omp_get_thread_num()
{
    return 0;
}
}

namespace {

// tesseract and the libraries it brings (leptonica, the image codecs, curl, archives) take longer to load and bind
// than the rest of the program before its first capture, and most starts never recognise anything. The engine is
// loaded on the first recognition, on the recogniser's worker, and reached through its C interface.
class TesseractLibrary
{
public:
    static const TesseractLibrary &instance()
    {
        static const TesseractLibrary library;
        return library;
    }

    bool loaded() const { return m_loaded; }

    // Where the program's own OpenMP entry points are not exported (above), tesseract reaches the OpenMP runtime
    // it comes with, some of it with a fixed thread count that the usual per-thread setting does not cap: no OpenMP
    // region may become active there either. The runtime's functions are looked up in tesseract's libraries.
    void limitOpenMPToOneThread() const
    {
        if (m_setMaxActiveLevels)
            m_setMaxActiveLevels(0);
        if (m_setThreadCount)
            m_setThreadCount(1);
    }

    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit5) initFromMemory = nullptr;
    decltype(&TessBaseAPISetVariable) setVariable = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetUTF8Text) utf8Text = nullptr;
    decltype(&TessBaseAPIGetTsvText) tsvText = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    decltype(&TessMonitorCreate) createMonitor = nullptr;
    decltype(&TessMonitorDelete) deleteMonitor = nullptr;
    decltype(&TessMonitorSetCancelFunc) setCancelFunction = nullptr;
    decltype(&TessMonitorSetCancelThis) setCancelArgument = nullptr;

    // The engine's version as it names it ("5.3.0"); empty when it does not say.
    QString version() const { return m_version ? QString::fromUtf8(m_version()) : QString(); }

    // Drops the resident pages of the engine's code (the libraries it brought) once it has been let go: the
    // libraries cannot be unloaded (the C++ runtime keeps a library with unique symbols, as tesseract's, for the
    // process's life), but a program that sleeps needs none of their code in memory, and the next picture faults it
    // in again from the page cache. Only executable mappings whose pages are all the file's own, unmodified, are
    // dropped.
    void releaseCode() const
    {
        QFile maps(QStringLiteral("/proc/self/smaps"));
        if (m_codeFiles.isEmpty() || !maps.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        // The code mapping whose page counts come next: none while both ends are 0.
        std::pair<quintptr, quintptr> range {0, 0};
        for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
            if (const auto mapping = codeMapping(line)) {
                range = m_codeFiles.contains(mapping->second) ? mapping->first : std::pair<quintptr, quintptr> {0, 0};
            } else if (range.second > range.first && line.startsWith("Anonymous:")) {
                if (line.mid(10).trimmed() == "0 kB")
                    madvise(reinterpret_cast<void *>(range.first), range.second - range.first, MADV_DONTNEED);
                range = {0, 0};
            }
        }
    }

private:
    // A line of /proc/self/maps or of /proc/self/smaps that starts a mapping of a file's executable code: its address
    // range and the file.
    static std::optional<std::pair<std::pair<quintptr, quintptr>, QByteArray>> codeMapping(const QByteArray &line)
    {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "r-xp" || !fields.at(5).startsWith('/'))
            return std::nullopt;
        const QList<QByteArray> bounds = fields.at(0).split('-');
        bool startRead = false;
        bool endRead = false;
        const quintptr start = bounds.size() == 2 ? quintptr(bounds.at(0).toULongLong(&startRead, 16)) : 0;
        const quintptr end = bounds.size() == 2 ? quintptr(bounds.at(1).toULongLong(&endRead, 16)) : 0;
        if (!startRead || !endRead || end <= start)
            return std::nullopt;
        return std::pair {std::pair {start, end}, fields.at(5)};
    }

    static QSet<QByteArray> mappedCodeFiles()
    {
        QSet<QByteArray> files;
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
            return files;
        for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
            if (const auto mapping = codeMapping(line))
                files.insert(mapping->second);
        }
        return files;
    }

    TesseractLibrary()
    {
        // Never unloaded: the engine's threads and static state stay with the process.
        const QSet<QByteArray> codeBefore = mappedCodeFiles();
        m_handle = dlopen(VARNISTO_TESSERACT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        m_codeFiles = mappedCodeFiles() - codeBefore;
        m_loaded = bind(create, "TessBaseAPICreate") && bind(destroy, "TessBaseAPIDelete")
            && bind(initFromMemory, "TessBaseAPIInit5") && bind(setVariable, "TessBaseAPISetVariable")
            && bind(setPageSegMode, "TessBaseAPISetPageSegMode") && bind(setImage, "TessBaseAPISetImage")
            && bind(setSourceResolution, "TessBaseAPISetSourceResolution") && bind(recognize, "TessBaseAPIRecognize")
            && bind(utf8Text, "TessBaseAPIGetUTF8Text") && bind(tsvText, "TessBaseAPIGetTsvText")
            && bind(clear, "TessBaseAPIClear") && bind(deleteText, "TessDeleteText")
            && bind(createMonitor, "TessMonitorCreate") && bind(deleteMonitor, "TessMonitorDelete")
            && bind(setCancelFunction, "TessMonitorSetCancelFunc")
            && bind(setCancelArgument, "TessMonitorSetCancelThis");
        bind(m_version, "TessVersion");
        bind(m_setMaxActiveLevels, "omp_set_max_active_levels");
        bind(m_setThreadCount, "omp_set_num_threads");
        // The image library under the engine (leptonica) writes a line to the error output for each request out of
        // range that the engine makes of it ("Error in boxClipToRectangle", on a spreadsheet's grid, for one): the
        // engine goes on unharmed, and nobody who reads the program's output or the session's log can act on them.
        // It says nothing; what fails is logged by the recogniser in its own words.
        constexpr int imageLibraryQuiet = 6; // L_SEVERITY_NONE
        int (*setMessageSeverity)(int) = nullptr;
        if (bind(setMessageSeverity, "setMsgSeverity"))
            setMessageSeverity(imageLibraryQuiet);
    }

    template<typename Function> bool bind(Function &function, const char *name)
    {
        function = reinterpret_cast<Function>(dlsym(m_handle, name));
        return function != nullptr;
    }

    void *m_handle = nullptr;
    bool m_loaded = false;
    decltype(&TessVersion) m_version = nullptr;
    // The libraries that loading the engine brought.
    QSet<QByteArray> m_codeFiles;
    void (*m_setMaxActiveLevels)(int) = nullptr;
    void (*m_setThreadCount)(int) = nullptr;
};

// An 8-bit grey image no larger than the pixel limit, transparent parts laid on white. One already so is given back
// as it is.
QImage preparedGreyImage(const QImage &image)
{
    QImage source = image;
    const qint64 pixels = qint64(source.width()) * source.height();
    if (pixels > TesseractTextRecognizer::maximumPixelCount) {
        const double factor = std::sqrt(double(TesseractTextRecognizer::maximumPixelCount) / double(pixels));
        const int width = qMax(1, int(source.width() * factor));
        const int height = qMax(1, int(source.height() * factor));
        source = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (source.hasAlphaChannel()) {
        QImage opaque(source.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, source);
        painter.end();
        source = std::move(opaque);
    }
    return source.convertToFormat(QImage::Format_Grayscale8);
}

// Whether a line read is text. The engine's own layout analysis also reads graphics (QR codes, icons, rules) as lines
// of brackets and dashes: of what it found, a line without any letter or digit is such noise. A line found here is
// text also when it holds nothing but signs, as a lone brace or sign of a line of code.
bool isText(const QString &line, bool foundByTheEngine)
{
    if (foundByTheEngine)
        return std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); });
    return std::any_of(line.begin(), line.end(), [](QChar c) { return !c.isSpace(); });
}

// Whether a line read alone is noise rather than text (TextLineRouting::isNoise()), by what was read and the ink of
// the line found.
bool isNoise(const TextStructure &structure, const QImage &grey, const QRect &line, const QString &text,
    float certainty, int usualHeight)
{
    const TextStructure::Ink ink = structure.inkOf(grey, line);
    const bool noise = TextLineRouting::isNoise(
        {text, certainty, ink.box.size(), ink.pixels, ink.pieces, ink.holes, ink.solid, usualHeight, ink.boxed});
    if (noise)
        qCDebug(lcPlatform) << "line" << line << "read as" << text << "left out as noise";
    return noise;
}

// A line the engine read, and how sure it was of the least certain of its words, from 0 to 1.
struct EngineLine
{
    TextReadingOrder::PlacedLine placed;
    float certainty = 1;
};

// The lines of the engine's tab-separated result, each with its box within the image read, which lies at `offset`: a
// row of level 4 starts a line, the rows of level 5 that follow are its words.
QList<EngineLine> linesOfTable(const QByteArray &table, QPoint offset)
{
    constexpr int lineLevel = 4;
    constexpr int wordLevel = 5;
    QList<EngineLine> lines;
    for (const QByteArray &row : table.split('\n')) {
        const QList<QByteArray> fields = row.split('\t');
        if (fields.size() < 12)
            continue;
        const int level = fields.at(0).toInt();
        if (level == lineLevel) {
            lines.append({{QRect(fields.at(6).toInt(), fields.at(7).toInt(), fields.at(8).toInt(), fields.at(9).toInt())
                                  .translated(offset),
                              QString()},
                1});
        } else if (level == wordLevel && !lines.isEmpty()) {
            const QString word = QString::fromUtf8(fields.at(11)).trimmed();
            if (word.isEmpty())
                continue;
            EngineLine &line = lines.last();
            if (!line.placed.text.isEmpty())
                line.placed.text += u' ';
            line.placed.text += word;
            line.certainty = qMin(line.certainty, float(qBound(0.0, fields.at(10).toDouble(), 100.0) / 100));
        }
    }
    return lines;
}

// How the engine's layout analysis reads a part: as scattered pieces of text. On the screenshots of real programs of
// tests/fixtures/text-corpus it finds more of their words than the single-block mode (91.9 against 91.4 in a hundred),
// which reads an editor's gutter with its lines but splits a table's columns and a list's rows.
tesseract::PageSegMode partSegmentation()
{
    return tesseract::PSM_SPARSE_TEXT;
}

// Reads pieces of a picture with the engine: each line it finds with its place in the picture.
class EngineReader
{
public:
    EngineReader(const TesseractLibrary &library, TessBaseAPI *api, ETEXT_DESC *monitor)
        : m_library(library), m_api(api), m_monitor(monitor)
    { }

    // The lines of `piece` (dark glyphs on a light background), which lies at `offset` in the picture, that are text
    // (isText()); nothing when the engine failed or was stopped.
    std::optional<QList<EngineLine>> read(
        const QImage &piece, tesseract::PageSegMode mode, QPoint offset, bool foundByTheEngine) const
    {
        m_library.setPageSegMode(m_api, mode);
        m_library.setImage(m_api, piece.constBits(), piece.width(), piece.height(), 1, int(piece.bytesPerLine()));
        // Screen content has no recorded resolution; this spares tesseract the guess.
        m_library.setSourceResolution(m_api, 96);
        const auto clear = qScopeGuard([this] { m_library.clear(m_api); });
        if (m_library.recognize(m_api, m_monitor) != 0)
            return std::nullopt;
        // The piece's words in one walk, each line's with its box: asking for the text line by line walks the
        // page's words from the start of the line's block for every line, which on a page full of text costs a tenth
        // of the recognition.
        const std::unique_ptr<char, decltype(m_library.deleteText)> table(
            m_library.tsvText(m_api, 0), m_library.deleteText);
        QList<EngineLine> lines = linesOfTable(table ? QByteArray(table.get()) : QByteArray(), offset);
        lines.removeIf([&](const EngineLine &line) { return !isText(line.placed.text, foundByTheEngine); });
        return lines;
    }

private:
    const TesseractLibrary &m_library;
    TessBaseAPI *m_api;
    ETEXT_DESC *m_monitor;
};

} // namespace

struct TesseractTextRecognizer::Engine
{
    ~Engine()
    {
        if (monitor)
            TesseractLibrary::instance().deleteMonitor(monitor);
        if (api)
            TesseractLibrary::instance().destroy(api);
    }
    TessBaseAPI *api = nullptr;
    // Asks, before each line, whether to go on (isStopping()).
    ETEXT_DESC *monitor = nullptr;
    // The model's network, run here for the lines found here; none when it is not one that TextLineNetwork runs.
    std::unique_ptr<TextLineNetwork> lineNetwork;
    bool started = false;
    std::optional<QString> startFailure;
};

namespace {

// Where the engine looks for its models: the folder TESSDATA_PREFIX names, when it exists, else its own.
QString modelFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty() && QFileInfo::exists(prefix))
        return prefix;
    return QStringLiteral(VARNISTO_TESSDATA_FOLDER);
}

// Which reader reads the lines on a plain background, and why; said once a run.
void noteLineReader(TextLineNetwork::Refusal refusal, const QString &modelPath)
{
    static std::atomic<bool> noted = false;
    if (noted.exchange(true))
        return;
    using Refusal = TextLineNetwork::Refusal;
    switch (refusal) {
    case Refusal::None:
        qCInfo(lcPlatform) << "Text lines are read by the model's network run here, from" << modelPath;
        break;
    case Refusal::OtherProcessor:
        qCInfo(lcPlatform) << "Text lines are read by the engine: the line network has no vector code for this "
                              "processor's architecture";
        break;
    case Refusal::NoVectorUnits:
        qCInfo(lcPlatform) << "Text lines are read by the engine: the line network needs AVX2 and FMA, which this "
                              "processor lacks";
        break;
    case Refusal::UnknownModel:
        qCInfo(lcPlatform) << "Text lines are read by the engine: the line network has not been checked against"
                           << modelPath;
        break;
    case Refusal::DamagedModel:
        qCWarning(lcPlatform) << "Text recognition is off:" << modelPath
                              << "is missing or does not read whole as a recognition model";
        break;
    }
}

// The models' verdicts, in the program's settings folder beside its settings.
QString defaultModelVerdictsFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/Varnisto/RecognitionModels.conf");
}

// What a model file is known by: the SHA-256 of its contents.
QByteArray modelFingerprint(const QByteArray &model)
{
    return QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex();
}

// How much of the processor's time the check of a model may take: loading a model and reading a small picture takes a
// fraction of a second. The check runs at the worker's idle priority, and a busy machine may give it little time: its
// time on the clock is limited only against a check that waits for something other than the processor.
constexpr std::chrono::seconds modelCheckTime = std::chrono::seconds(60);
constexpr std::chrono::minutes modelCheckClockTime = std::chrono::minutes(10);

// The largest model file that is read: the English models are a few to some tens of megabytes.
constexpr qint64 maximumModelSize = 256 * 1024 * 1024;
static_assert(maximumModelSize < std::numeric_limits<int>::max());
// The verdicts take a line of a hundred bytes or so for each model ever tried.
constexpr qint64 maximumVerdictsSize = 1024 * 1024;

// How the check of a model ends, besides 0 for a model the engine reads, and a crash of the engine.
namespace CheckExit {
constexpr int notLoaded = 1;
constexpr int noPicture = 2;
constexpr int unreadable = 3;
// A signal that another program sent, of a kind that the engine's own faults raise.
constexpr int endedFromOutside = 4;
} // namespace CheckExit

// The signals that end a program on a fault of its own: a crash or a failed assertion.
bool isFaultSignal(int signal)
{
    return signal == SIGSEGV || signal == SIGABRT || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

// In the check: a fault signal that the check raised itself (the kernel's, on a bad access or instruction, or its
// own abort()) ends it by that signal, as it would end without this handler; the same signal sent by another program
// ends it with CheckExit::endedFromOutside, which is no verdict on the model.
void endCheckOnFault(int signal, siginfo_t *info, void *)
{
    if (info && info->si_code <= 0 && info->si_pid != ::getpid())
        ::_exit(CheckExit::endedFromOutside);
    // The handler is gone (SA_RESETHAND): the signal, raised again, ends the process once this returns.
    ::raise(signal);
}

void tellFaultsFromOutside()
{
    struct sigaction action = {};
    action.sa_sigaction = endCheckOnFault;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        ::sigaction(signal, &action, nullptr);
}

// The time a process has spent on the processor, from /proc; nothing when it cannot be read.
std::optional<std::chrono::milliseconds> processorTime(qint64 processId)
{
    const auto stat = PlainFile::read(QStringLiteral("/proc/%1/stat").arg(processId), 4096);
    if (!stat)
        return std::nullopt;
    // After the command's name in parentheses: the state, then the user time as the 12th field and the system time.
    const QList<QByteArray> fields = stat->mid(stat->lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return std::nullopt;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return std::chrono::milliseconds(ticks * 1000 / ticksPerSecond);
}

// The engine's verdicts on models, in a small file of the form QSettings writes: under [verdicts], a line
// "<fingerprint>%20<engine version>=<verdict>" for each model tried, the key escaped as QSettings escapes it. A verdict
// holds for the engine of its version only. Verdicts of earlier runs that name no version (under [models]) are left
// in the file but apply to no engine, and their models are checked again.
namespace ModelVerdicts {

const QByteArray group = QByteArrayLiteral("[verdicts]");
const QByteArray readable = QByteArrayLiteral("readable");

// The verdict's words in the log, for each verdict that refuses the model.
std::optional<QString> refusal(const QByteArray &verdict)
{
    if (verdict == "not-loaded")
        return QStringLiteral("the engine, which did not load it");
    if (verdict == "no-picture")
        return QStringLiteral("the engine, which could not read a picture with it");
    if (verdict == "ended-abnormally")
        return QStringLiteral("the engine, which ended abnormally while it loaded the model or read a picture with it");
    return std::nullopt;
}

QByteArray key(const QByteArray &fingerprint, const QString &engineVersion)
{
    return fingerprint + "%20" + engineVersion.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("~"));
}

// The file's lines; none when there is no file. A file that is not a regular one of a sane size (a FIFO would keep
// the reading waiting) is neither read nor written: the failure says what it is.
Expected<QList<QByteArray>, QString> lines(const QString &path)
{
    const auto text = PlainFile::read(path, maximumVerdictsSize);
    if (!text) {
        if (text.error().refusal == PlainFile::Refusal::cannotOpen && text.error().error == ENOENT)
            return QList<QByteArray>();
        return Expected<QList<QByteArray>, QString>::failure(text.error().description());
    }
    QList<QByteArray> lines = text->split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QByteArray> find(const QList<QByteArray> &lines, const QByteArray &key)
{
    bool inGroup = false;
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inGroup = trimmed == group;
        else if (inGroup && trimmed.startsWith(QByteArray(key + '=')))
            return trimmed.mid(key.size() + 1).trimmed();
    }
    return std::nullopt;
}

// The lines with the verdict set, the rest as it was.
QList<QByteArray> with(QList<QByteArray> lines, const QByteArray &key, const QByteArray &verdict)
{
    const QByteArray entry = key + '=' + verdict;
    bool inGroup = false;
    qsizetype groupEnd = -1;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray trimmed = lines.at(index).trimmed();
        if (trimmed.startsWith('[')) {
            if (inGroup)
                break;
            inGroup = trimmed == group;
            if (inGroup)
                groupEnd = index + 1;
        } else if (inGroup && trimmed.startsWith(QByteArray(key + '='))) {
            lines[index] = entry;
            return lines;
        } else if (inGroup && !trimmed.isEmpty()) {
            groupEnd = index + 1;
        }
    }
    if (groupEnd >= 0) {
        lines.insert(groupEnd, entry);
        return lines;
    }
    if (!lines.isEmpty())
        lines.append(QByteArray());
    lines.append(group);
    lines.append(entry);
    return lines;
}

void store(const QString &path, const QByteArray &key, const QByteArray &verdict)
{
    // Read again: the file is written whole, and what it held stays.
    const auto before = lines(path);
    if (!before)
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(with(*before, key, verdict).join('\n') + '\n') < 0
        || !file.commit())
        qCWarning(lcPlatform).noquote() << "The verdict on a recognition model could not be kept in" << path << ":"
                                        << file.errorString();
}

} // namespace ModelVerdicts

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QObject *parent, LineReader lineReader,
    std::chrono::milliseconds engineIdleTime, QString modelCheckProgram, QString modelVerdictsFile)
    : TextRecognizer(parent)
    , m_lineReader(lineReader)
    , m_engine(std::make_unique<Engine>())
    , m_engineIdleTime(engineIdleTime)
    , m_modelCheckProgram(
          modelCheckProgram.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(modelCheckProgram))
    , m_modelVerdictsFile(modelVerdictsFile.isEmpty() ? defaultModelVerdictsFile() : std::move(modelVerdictsFile))
{
    m_releaseWorker.setMaxThreadCount(1);
    m_releaseWorker.setObjectName(QStringLiteral("RecognitionRelease"));
    m_releaseWorker.setThreadPriority(QThread::LowPriority);
    // What a recognition freed (its pictures, the engine's room for the page) goes back to the system once the
    // recogniser has had a moment's rest: the allocator keeps free memory at the top of the heap for the next
    // large list, and a picture's work leaves tens of megabytes there.
    m_trimTimer.setSingleShot(true);
    m_trimTimer.setInterval(trimDelay);
    connect(&m_trimTimer, &QTimer::timeout, this, [this] { m_releaseWorker.start([] { malloc_trim(0); }); });
    // The engine and its model take tens of megabytes; most pictures come one at a time, minutes apart.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { m_releaseWorker.start([this] { releaseIdleEngine(); }); });
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    stopPendingWork();
    m_trimTimer.stop();
    m_idleTimer.stop();
    m_releaseWorker.waitForDone();
}

void TesseractTextRecognizer::startEngine()
{
    Engine &engine = *m_engine;
    const TesseractLibrary &library = TesseractLibrary::instance();
    engine.started = true;
    if (library.loaded())
        engine.api = library.create();
    if (!engine.api) {
        engine.startFailure = QStringLiteral("the text recognition engine could not be loaded");
        return;
    }
    // The model is read and judged before the engine is given it: the engine asserts, and ends the process, on a
    // file that does not read whole (a disk error, an interrupted update). It then reads these judged bytes, not the
    // file again.
    const QString modelPath = QDir(modelFolder()).filePath(QStringLiteral("eng.traineddata"));
    const auto refuse = [&](const QString &check) {
        qCWarning(lcPlatform).noquote() << "Text recognition is off: the English model" << modelPath << "was refused by"
                                        << check;
        engine.startFailure = QStringLiteral("the English text recognition model could not be loaded");
    };
    // Read only when it is a regular file of a model's size, without waiting: a FIFO in its place would keep the
    // worker, and a quit, waiting for ever.
    const auto read = PlainFile::read(modelPath, maximumModelSize, [this] { return isStopping(); });
    if (!read)
        return refuse(QStringLiteral("the look for the file: ") + read.error().description());
    const QByteArray &model = *read;
    QString refusedPart;
    if (model.isEmpty())
        return refuse(QStringLiteral("the look for the file: it is empty"));
    if (TextLineNetwork::isCheckedModel(model)) {
        if (!TextLineNetwork::isWholeModel(model, &refusedPart))
            return refuse(QStringLiteral("the reading of the models the program knows, at ") + refusedPart);
    } else if (const auto refusal = engineRefusal(model, modelPath)) {
        return refuse(*refusal);
    }
    if (library.initFromMemory(engine.api, model.constData(), int(model.size()), "eng", tesseract::OEM_LSTM_ONLY,
            nullptr, 0, nullptr, nullptr, 0, false)
        != 0) {
        engine.startFailure = QStringLiteral("the English text recognition model could not be loaded");
        return;
    }
    library.setVariable(engine.api, "debug_file", "/dev/null");
    // Paragraphs are found from the layout rather than from the recognised text, a twentieth of a page's cost: the
    // lines are kept, not how they group.
    library.setVariable(engine.api, "paragraph_text_based", "0");
    engine.monitor = library.createMonitor();
    library.setCancelFunction(engine.monitor,
        [](void *recognizer, int) { return static_cast<const TesseractTextRecognizer *>(recognizer)->isStopping(); });
    library.setCancelArgument(engine.monitor, this);
    TextLineNetwork::Refusal refusal = TextLineNetwork::Refusal::None;
    engine.lineNetwork = TextLineNetwork::fromModel(model, &refusal);
    noteLineReader(refusal, modelPath);
}

std::optional<QString> TesseractTextRecognizer::engineRefusal(const QByteArray &model, const QString &path)
{
    const QByteArray fingerprint = modelFingerprint(model);
    // A verdict holds for the engine that gave it: another version may read what this one refused.
    const QString engineVersion = TesseractLibrary::instance().version();
    const QByteArray key = ModelVerdicts::key(fingerprint, engineVersion);
    // This run's verdict, where the file could not keep it.
    if (const auto refusal = m_verdictsOfThisRun.constFind(key); refusal != m_verdictsOfThisRun.cend())
        return *refusal ? std::optional(**refusal + QStringLiteral(", as a check with the engine found before"))
                        : std::nullopt;
    const auto verdicts = ModelVerdicts::lines(m_modelVerdictsFile);
    if (!verdicts) {
        qCWarning(lcPlatform).noquote() << "The verdicts on recognition models in" << m_modelVerdictsFile
                                        << "are neither read nor kept:" << verdicts.error();
    } else if (const auto known = ModelVerdicts::find(*verdicts, key); known && !engineVersion.isEmpty()) {
        if (*known == ModelVerdicts::readable) {
            qCInfo(lcPlatform).noquote() << "The English model" << path
                                         << "is read by the engine, as a check with the engine found before";
            return std::nullopt;
        }
        if (const auto refusal = ModelVerdicts::refusal(*known))
            return *refusal + QStringLiteral(", as a check with the engine found before");
    }

    // Another model than those the program knows: the engine, in a process of its own that may end on it, loads it
    // and reads a small picture with it.
    qCInfo(lcPlatform).noquote() << "The English model" << path
                                 << "is not one the program knows: it is tried with the engine in a process of its own";
    QProcess check;
    check.setProgram(m_modelCheckProgram);
    check.setArguments({QString::fromLatin1(modelCheckArgument), path});
    check.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto timeIsUp = [&] {
        const auto processor = processorTime(check.processId());
        return (processor && *processor > modelCheckTime)
            || std::chrono::milliseconds(sinceStart.elapsed()) > modelCheckClockTime;
    };
    check.start(QIODevice::ReadOnly);
    // Waited for in short steps, so that a quit does not wait for it.
    while (!check.waitForFinished(100)) {
        if (check.state() == QProcess::NotRunning)
            return QStringLiteral("no check: the program that checks it, %1, did not start").arg(m_modelCheckProgram);
        if (isStopping() || timeIsUp()) {
            check.kill();
            check.waitForFinished(5000);
            return isStopping() ? QStringLiteral("no check: the program is ending")
                                : QStringLiteral("no check: the engine took longer than %1 s of the processor's time "
                                                 "or %2 minutes")
                                      .arg(modelCheckTime.count())
                                      .arg(modelCheckClockTime.count());
        }
    }
    // Only a fault of the engine's own is a verdict on the model; a check ended from outside (the memory's guard, the
    // end of the session) is tried again at the next start.
    const bool crashed = check.exitStatus() == QProcess::CrashExit;
    if (crashed && !isFaultSignal(check.exitCode()))
        return QStringLiteral("no check: the check was ended from outside by signal %1").arg(check.exitCode());
    if (!crashed && check.exitCode() == CheckExit::endedFromOutside)
        return QStringLiteral("no check: the check was ended from outside by the signal of a fault");
    // The engine's verdict on the file as it was read here, by the engine that runs here: a file or an engine that
    // changed meanwhile is judged at the next start.
    const QList<QByteArray> said = check.readAllStandardOutput().split('\n');
    if (said.size() < 2 || said.at(0) != fingerprint || QString::fromUtf8(said.at(1)) != engineVersion)
        return QStringLiteral("no check: the file or the engine changed while it was checked, or could not be read");
    QByteArray verdict = ModelVerdicts::readable;
    if (crashed)
        verdict = QByteArrayLiteral("ended-abnormally");
    else if (check.exitCode() == CheckExit::notLoaded)
        verdict = QByteArrayLiteral("not-loaded");
    else if (check.exitCode() == CheckExit::noPicture)
        verdict = QByteArrayLiteral("no-picture");
    else if (check.exitCode() != 0)
        return QStringLiteral("no check: the check ended with %1").arg(check.exitCode());
    if (verdicts && !engineVersion.isEmpty())
        ModelVerdicts::store(m_modelVerdictsFile, key, verdict);
    m_verdictsOfThisRun.insert(key, ModelVerdicts::refusal(verdict));
    if (const auto refusal = ModelVerdicts::refusal(verdict))
        return refusal;
    qCInfo(lcPlatform).noquote() << "The English model" << path << "is read by the engine, as its check found";
    return std::nullopt;
}

int TesseractTextRecognizer::checkModel(const QString &path)
{
    tellFaultsFromOutside();
    const auto model = PlainFile::read(path, maximumModelSize);
    if (!model)
        return CheckExit::unreadable;
    const TesseractLibrary &library = TesseractLibrary::instance();
    std::printf("%s\n%s\n", modelFingerprint(*model).constData(), qUtf8Printable(library.version()));
    std::fflush(stdout);
    if (!library.loaded() || model->isEmpty())
        return CheckExit::unreadable;
    library.limitOpenMPToOneThread();
    TessBaseAPI *api = library.create();
    if (!api)
        return CheckExit::unreadable;
    const auto destroy = qScopeGuard([&] { library.destroy(api); });
    library.setVariable(api, "debug_file", "/dev/null");
    if (library.initFromMemory(api, model->constData(), int(model->size()), "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0,
            nullptr, nullptr, 0, false)
        != 0)
        return CheckExit::notLoaded;
    // Three dark bars and a gap on white: the network runs along all of it, whatever it makes of them.
    constexpr int width = 160;
    constexpr int height = 40;
    std::vector<unsigned char> picture(std::size_t(width) * height, 255);
    for (int y = 10; y < 30; ++y) {
        for (const int left : {20, 50, 110}) {
            for (int x = left; x < left + 12; ++x)
                picture[std::size_t(y) * width + x] = 20;
        }
    }
    library.setPageSegMode(api, tesseract::PSM_SINGLE_LINE);
    library.setImage(api, picture.data(), width, height, 1, width);
    library.setSourceResolution(api, 96);
    if (library.recognize(api, nullptr) != 0)
        return CheckExit::noPicture;
    library.deleteText(library.utf8Text(api));
    library.clear(api);
    return 0;
}

void TesseractTextRecognizer::releaseIdleEngine()
{
    {
        QMutexLocker locker(&m_engineMutex);
        if (!m_engine->started || !m_lastUse.isValid())
            return;
        // A picture that came meanwhile keeps the engine for another while (and a timer that fired a little early
        // is set again for the rest of it).
        const qint64 left = m_engineIdleTime.count() - m_lastUse.elapsed();
        if (left > 0) {
            QMetaObject::invokeMethod(
                this, [this, left] { m_idleTimer.start(std::chrono::milliseconds(left)); }, Qt::QueuedConnection);
            return;
        }
        m_engine = std::make_unique<Engine>();
    }
    malloc_trim(0);
    TesseractLibrary::instance().releaseCode();
    qCDebug(lcPlatform) << "The text recognition engine was let go after" << m_engineIdleTime.count()
                        << "ms without pictures";
}

bool TesseractTextRecognizer::hasLoadedEngine() const
{
    QMutexLocker locker(&m_engineMutex);
    return m_engine->started;
}

Expected<QImage, QString> TesseractTextRecognizer::preparedImage(const QImage &image)
{
    try {
        return preparedGreyImage(image);
    } catch (const std::exception &error) {
        return Expected<QImage, QString>::failure(QString::fromLocal8Bit(error.what()));
    }
}

Expected<QStringList, QString> TesseractTextRecognizer::recognizeTextLines(const QImage &image)
{
    using Lines = Expected<QStringList, QString>;

    // Only the parts with text-like structure go to the engine, each on its own: an image without any is not read
    // at all (the engine is not even loaded for it), and photos, gradients and grain around the text cost nothing.
    QImage grey;
    std::optional<TextStructure> structure;
    try {
        grey = preparedGreyImage(image);
        structure.emplace(grey, [this] { return isStopping(); });
    } catch (const std::exception &error) {
        return Lines::failure(QString::fromLocal8Bit(error.what()));
    }
    QStringList lines;
    if (!structure->hasText() || isStopping())
        return lines;

    QMutexLocker locker(&m_engineMutex);
    Engine &engine = *m_engine;
    const TesseractLibrary &library = TesseractLibrary::instance();
    library.limitOpenMPToOneThread();
    if (!engine.started)
        startEngine();
    // Whatever happens below, the engine is let go once no picture has come for a while, and what the recognition
    // freed goes back to the system soon after it.
    const auto scheduleRelease = qScopeGuard([this] {
        m_lastUse.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_trimTimer.start();
                m_idleTimer.start(m_engineIdleTime);
            },
            Qt::QueuedConnection);
    });
    if (engine.startFailure)
        return Lines::failure(*engine.startFailure);

    using TextLineRouting::Road;
    using TextReadingOrder::PlacedLine;
    const auto failure = [this] {
        return isStopping() ? Lines(QStringList())
                            : Lines::failure(QStringLiteral("the text in the image could not be recognised"));
    };
    try {
        structure->flattenTextless(grey);
        const EngineReader engineReader(library, engine.api, engine.monitor);
        TextLineNetwork *const network
            = m_lineReader == LineReader::NetworkWhereItRuns ? engine.lineNetwork.get() : nullptr;
        // The lines of every region, and the usual height of a line among them all.
        QList<std::pair<QRect, QList<QRect>>> regions;
        QList<QSize> sizes;
        for (const QRect &area : structure->regions()) {
            regions.append({area, structure->textLines(grey, area)});
            for (const QRect &line : regions.last().second)
                sizes.append(line.size());
        }
        const int usualHeight = TextLineRouting::usualHeight(TextLineRouting::heightsOfText(sizes));
        QList<PlacedLine> read;
        QList<QRect> found;
        for (const auto &[area, textLines] : regions) {
            const TextLineRouting::RegionPlan plan = TextLineRouting::plan(
                {area, textLines, [&](const QRect &line) { return structure->isPlain(grey, line); },
                    [&](const QRect &piece) { return structure->looksLikePicture(grey, piece); }},
                usualHeight, network != nullptr);
            for (const QRect &line : textLines) {
                if (!plan.pictures.contains(line))
                    found.append(line);
                else
                    qCDebug(lcPlatform) << "line" << line << "left unread as a picture";
            }
            for (const TextLineRouting::LineReading &line : plan.lines) {
                if (isStopping())
                    return failure();
                const bool lightText = structure->hasLightText(grey, line.line);
                if (line.road == Road::Network) {
                    // Scaled to the network's height with the blank space around it, a line cut close to its glyphs
                    // comes out large enough for every letter to be told apart; with its own height in blank space
                    // around it, the network misreads a few in a hundred words.
                    QImage lineImage = structure->lineImage(grey, line.place, qMax(2, line.place.height() * 3 / 10));
                    if (lightText)
                        lineImage.invertPixels();
                    float certainty = 0;
                    const QString text = network->readLine(lineImage, &certainty);
                    qCDebug(lcPlatform) << "line" << line.line << "by the network:" << text << certainty;
                    if (isText(text, false) && !isNoise(*structure, grey, line.line, text, certainty, usualHeight))
                        read.append({line.line, text});
                    continue;
                }
                // Blank space around the line: the engine scales each line to its network's height, blank space it
                // finds around the glyphs included, and its time grows with the scaled line's width. A line cut
                // close to its glyphs costs half as much again; beyond about its own height in blank space nothing
                // changes.
                const int padding = qMax(8, line.place.height() * 4 / 5);
                QImage piece = structure->lineImage(grey, line.place, padding);
                if (lightText)
                    piece.invertPixels();
                const bool block = line.road == Road::EngineBlock;
                const auto lines
                    = engineReader.read(piece, block ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_SINGLE_LINE,
                        line.place.topLeft() - QPoint(padding, padding), false);
                if (!lines)
                    return failure();
                for (EngineLine engineLine : *lines) {
                    PlacedLine &placed = engineLine.placed;
                    qCDebug(lcPlatform) << "line" << line.line
                                        << (block ? "by the engine as a block:" : "by the engine:") << placed.place
                                        << placed.text << engineLine.certainty;
                    if (!block && isNoise(*structure, grey, line.line, placed.text, engineLine.certainty, usualHeight))
                        continue;
                    if (!block)
                        placed.place = line.line;
                    read.append(std::move(placed));
                }
            }
            // Each part goes through the engine's own layout analysis, which finds its lines on any background and
            // reads them with the dictionary; what it reads from an icon or a bullet is left out.
            for (const TextLineRouting::PartReading &part : plan.parts) {
                if (isStopping())
                    return failure();
                const auto lines = engineReader.read(structure->areaImage(grey, part.box, part.leftOut),
                    partSegmentation(), (part.box & grey.rect()).topLeft(), true);
                if (!lines)
                    return failure();
                for (const EngineLine &line : *lines) {
                    qCDebug(lcPlatform) << "part" << part.box << "by the engine:" << line.placed.place
                                        << line.placed.text << line.certainty;
                    if (!isNoise(*structure, grey, line.placed.place & part.box, line.placed.text, line.certainty,
                            usualHeight))
                        read.append(line.placed);
                }
            }
        }
        qsizetype characters = 0;
        for (const PlacedLine &line : read)
            characters += line.text.size();
        // What the lines found here promise and was not read (a structure that joined lines into a block that went
        // unread) is read as the engine reads a whole picture, and the reading with more text kept.
        if (TextLineRouting::readsTooLittle(found, usualHeight, characters)) {
            const auto whole = engineReader.read(preparedGreyImage(image), tesseract::PSM_AUTO, {}, true);
            if (!whole)
                return failure();
            qsizetype wholeCharacters = 0;
            for (const EngineLine &line : *whole)
                wholeCharacters += line.placed.text.size();
            if (wholeCharacters > characters) {
                QStringList lines;
                for (const EngineLine &line : *whole)
                    lines.append(line.placed.text);
                return lines;
            }
        }
        return TextReadingOrder::inReadingOrder(std::move(read), usualHeight);
    } catch (const std::exception &error) {
        library.clear(engine.api);
        return Lines::failure(QString::fromLocal8Bit(error.what()));
    }
}

Expected<QStringList, QString> TesseractTextRecognizer::readQRCodes(const QImage &image)
{
    using Payloads = Expected<QStringList, QString>;
    try {
        const QImage grey = preparedGreyImage(image);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const ZXing::ImageView view(
            grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
        QStringList payloads;
        for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid())
                payloads.append(QString::fromStdString(result.text()));
        }
        return payloads;
    } catch (const std::exception &error) {
        return Payloads::failure(QString::fromLocal8Bit(error.what()));
    }
}
