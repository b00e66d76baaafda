// What a copy costs the real program, seen from outside the way a user pays for it. The program runs on this
// display with its own XDG folders; xclip copies as another application does; the figures come from
// /proc/<pid>: the processor time of all the program's threads from the copy until it has been quiet for a second,
// its resident memory at the peak (VmHWM, reset before each copy) and once quiet, and its proportional set size.
//
// - Copy/TextPage: 1080p pictures full of text (8 lines of about twenty words, and 55 lines that fill the picture,
//   over a gradient): the processor time from the copy until the recognised text is stored and the program has been
//   quiet for a second, and the share of the picture's words found in the stored item's text (word_recall) and in
//   its search text, which the search reads (search_word_recall); the lowest of the copies.
// - Copy/PanelScreenshot: a window-like 1080p screenshot (a light panel with a title band and a large label over a
//   graded wallpaper, 50 lines of text up to 160 characters, the last three below the panel on the wallpaper, a
//   fractal photo beside the text): the same figures as Copy/TextPage.
// - Quit/DuringRecognition: how long the program takes to end on SIGTERM while it recognises the 55-line picture
//   (the quit comes a quarter second after the item is stored), and a long document of 520 lines, 1500x11600 (the
//   quit comes a second after the item is stored).
// - Copy/*: a 1080p screenshot (text over a gradient, a photo-like patch; recognised and searchable), a 1080p photo
//   without text, texts of 1 KB, 1 MB and 50 MiB, each into a history that starts empty. Memory is given above
//   the program's own idle figure before the first copy; stored_ms runs from starting xclip to the program's word
//   that the item is stored. window_thread_ms is what the window's thread spent on the copy, window_longest_ms its
//   longest stretch of work without a break meanwhile (read every quarter millisecond; a thread that another
//   process takes the processor from shows shorter stretches): how long the copy could keep the window from
//   answering a key.
// - Capture/1KB: a 1 KB text copied into an empty history and into one of 100,000 items by two programs running
//   side by side, each in its own home, both taking every copy at the same moment (full_extra_cpu_ms is the middle
//   of the differences, copy by copy); also the window thread's share of the first copy after each start.
// - Window/HotKey: the time from the hot key to the history window's first paint, and from Escape until it is gone,
//   when idle and while a copy of 20 or 60 MB is being read. A paint is seen on the screen itself: rows of the
//   window's place that change from the desktop under it. Where an opening's time goes, from the scheduler's
//   account: how long the window's thread ran and how long it waited, ready, for a processor meanwhile, and how long
//   the X server (which carries the copy's transfer too) ran; and how long the program's reader of the copy rested
//   for the window (from its log), in one opening and closing. Window/HotKeyAtItems: the idle opening with an empty
//   history and with one of 100,000 items.
//
// The items' share of idle memory at 5,000 items is Memory/5000OrdinaryItems in MemoryBench. Set
// VARNISTO_BENCH_PROGRAM to measure another build.

#include "DesktopQueries.h"
#include "PanelScreenshotFixture.h"
#include "ProgramFigures.h"
#include "RunningProgram.h"
#include "SQLiteHistoryStore.h"
#include "ScreenshotFixture.h"
#include "StoredHistory.h"
#include "TextPageFixture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <memory>

using namespace ProgramFigures;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
const QString capturedText = QStringLiteral("captured text item");
const QString capturedImage = QStringLiteral("captured image item");
const QString recognitionFinished = QStringLiteral("recognition finished");

double mebibytes(qint64 kibibytes)
{
    return double(kibibytes) / 1024.0;
}

// The program, started on the history in its folders, with its idle figures once it has settled.
struct Program
{
    std::unique_ptr<RunningProgram> running;
    qint64 idleResident = 0;
    qint64 idleProportional = 0;
    const char *failure = nullptr;

    qint64 pid() const { return running->processId(); }
};

std::unique_ptr<Program> start(qsizetype itemCount)
{
    auto program = std::make_unique<Program>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
        QStringLiteral("varnisto.app.info=true\nvarnisto.services.debug=true\nvarnisto.platform.debug=true"));
    program->running = std::make_unique<RunningProgram>(programUnderTest(), environment);
    if (!program->running->waitForStarted() || !program->running->waitForHistory(itemCount, 300000)) {
        std::cerr << "Varnisto's output:\n" << program->running->log().toStdString() << std::endl;
        program->failure = "the program did not start";
        return program;
    }
    pause(1500);
    const auto quiet = waitUntilQuiet(program->pid());
    const auto resident = program->running->settledResidentKiB();
    const auto proportional = rollupKiB(program->pid(), "Pss");
    if (!quiet || !resident || !proportional) {
        program->failure = "the program did not settle after its start";
        return program;
    }
    program->idleResident = *resident;
    program->idleProportional = *proportional;
    return program;
}

// One copy from its start until the program is quiet again.
struct CopyFigures
{
    double processorSeconds = 0;
    double storedMs = 0;
    qint64 peakResident = 0;
    qint64 settledResident = 0;
    qint64 settledProportional = 0;
    double windowThreadMs = 0; // processor time of the window's thread
    double windowLongestMs = 0; // its longest stretch of work without a break
};

struct Copier
{
    std::unique_ptr<XclipOwner> owner;

    // Offers `file` on the clipboard in place of the last copy. The last owner ends by itself once the new one holds
    // the clipboard; ending it sooner would leave the clipboard without an owner for a moment, which the program
    // answers by offering its newest item again, a second change within the one copy.
    void offer(const QString &file, const QString &target)
    {
        auto next = std::make_unique<XclipOwner>(file, target);
        if (owner)
            owner->waitUntilReplaced();
        owner = std::move(next);
    }
    const char *failure = nullptr; // why the last copy gave no figures

    // Copies the file under the target and waits until the program has stored it (and recognised it, when asked)
    // and been quiet for a second; nothing when it did not happen.
    std::optional<CopyFigures> copy(Program &program, const QString &file, const QString &target,
        const QString &capturedLine, bool recognised, bool byThread = false)
    {
        const qint64 pid = program.pid();
        const qsizetype captured = program.running->log().count(capturedLine);
        const qsizetype recognisedBefore = program.running->log().count(recognitionFinished);
        const auto threadsBefore = processorSecondsByThread(pid);
        resetPeak(pid);
        ThreadWatch windowThread(pid, pid);
        const auto before = processorSeconds(pid);
        QElapsedTimer elapsed;
        elapsed.start();
        offer(file, target);
        if (!before || !program.running->waitForLog(capturedLine, int(captured + 1), 120000)) {
            failure = "the copy was not stored";
            return std::nullopt;
        }
        CopyFigures figures;
        figures.storedMs = double(elapsed.nsecsElapsed()) / 1e6;
        if (recognised && !program.running->waitForLog(recognitionFinished, int(recognisedBefore + 1), 120000)) {
            failure = "the copy was not recognised";
            return std::nullopt;
        }
        const auto after = waitUntilQuiet(pid);
        const auto peak = statusKiB(pid, "VmHWM");
        const auto resident = statusKiB(pid, "VmRSS");
        const auto proportional = rollupKiB(pid, "Pss");
        if (!after || !peak || !resident || !proportional) {
            failure = "the program did not become quiet after the copy";
            return std::nullopt;
        }
        const ThreadWatch::Figures window = windowThread.stop();
        figures.windowThreadMs = window.processorMs;
        figures.windowLongestMs = window.longestStretchMs;
        figures.processorSeconds = *after - *before;
        figures.peakResident = *peak;
        figures.settledResident = *resident;
        figures.settledProportional = *proportional;
        if (byThread) {
            // Where the time went, by thread name.
            for (const auto &[name, seconds] : processorSecondsByThread(pid)) {
                double earlier = 0;
                for (const auto &[oldName, oldSeconds] : threadsBefore) {
                    if (oldName == name)
                        earlier = oldSeconds;
                }
                if (seconds - earlier > 0.005)
                    std::cerr << "  " << name.toStdString() << ": " << (seconds - earlier) << " s" << std::endl;
            }
        }
        return figures;
    }
    // Copies the file under the target once for all the programs, which run side by side on this display and each
    // take it into their own history, and waits until each has stored it and all have been quiet for a second.
    // Every program's figures cover the same stretch of time, so that a slower spell of the machine falls on all
    // of them alike.
    std::optional<QList<CopyFigures>> copyToEach(
        const QList<Program *> &programs, const QString &file, const QString &target, const QString &capturedLine)
    {
        QList<RunningProgram *> running;
        QList<qsizetype> counts;
        QList<double> before;
        std::vector<std::unique_ptr<ThreadWatch>> windowThreads;
        for (Program *program : programs) {
            const auto seconds = processorSeconds(program->pid());
            if (!seconds) {
                failure = "a program ended before the copy";
                return std::nullopt;
            }
            running.append(program->running.get());
            counts.append(program->running->log().count(capturedLine) + 1);
            windowThreads.push_back(std::make_unique<ThreadWatch>(program->pid(), program->pid()));
            before.append(*seconds);
        }
        QElapsedTimer elapsed;
        elapsed.start();
        offer(file, target);
        const QList<std::optional<double>> stored
            = RunningProgram::waitForLogs(running, capturedLine, counts, elapsed, 120000);
        if (std::any_of(stored.cbegin(), stored.cend(), [](const auto &ms) { return !ms; })) {
            failure = "the copy was not stored";
            return std::nullopt;
        }
        for (Program *program : programs) {
            if (!waitUntilQuiet(program->pid())) {
                failure = "a program did not become quiet after the copy";
                return std::nullopt;
            }
        }
        QList<CopyFigures> figures;
        for (qsizetype i = 0; i < programs.size(); ++i) {
            const auto after = processorSeconds(programs.at(i)->pid());
            if (!after) {
                failure = "a program ended after the copy";
                return std::nullopt;
            }
            CopyFigures copy;
            copy.storedMs = *stored.at(i);
            copy.processorSeconds = *after - before.at(i);
            copy.windowThreadMs = windowThreads.at(std::size_t(i))->stop().processorMs;
            figures.append(copy);
        }
        return figures;
    }
};

QByteArray png(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Copies of `image` as PNG files, each differing from the others in one pixel of its top left corner: a new picture
// for the program every time, with the same content.
std::function<QByteArray(int)> pngCopies(const QImage &image)
{
    return [image](int number) {
        QImage copy = image;
        copy.setPixel(0, 0, qRgb(number, 0, 0));
        return png(copy);
    };
}

QImage photo()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    ScreenshotFixture::paintPhoto(painter, image.rect(), 23);
    painter.end();
    return image;
}

// A text of ordinary words of `size` bytes, different for every `number`.
QByteArray wordsText(qint64 size, int number)
{
    QByteArray text = QByteArray("Copy ") + QByteArray::number(number) + ": ";
    static const QByteArray words[] = {"clipboard ", "history ", "ordinary ", "words ", "copied ", "from ", "a ",
        "document ", "line\n", "and ", "kept "};
    QRandomGenerator random {quint32(number)};
    text.reserve(size + 16);
    while (text.size() < size)
        text += words[random.bounded(int(std::size(words)))];
    text.truncate(size);
    return text;
}

void reportCopies(benchmark::State &state, const Program &program, const QList<CopyFigures> &copies, qint64 size)
{
    QList<double> processor, stored, peak, settled, settledProportional, windowThread, windowLongest;
    for (const CopyFigures &figures : copies) {
        windowThread.append(figures.windowThreadMs);
        windowLongest.append(figures.windowLongestMs);
        processor.append(figures.processorSeconds);
        stored.append(figures.storedMs);
        peak.append(mebibytes(figures.peakResident - program.idleResident));
        settled.append(mebibytes(figures.settledResident - program.idleResident));
        settledProportional.append(mebibytes(figures.settledProportional - program.idleProportional));
    }
    state.counters["cpu_s"] = median(processor);
    state.counters["cpu_s_max"] = maximum(processor);
    state.counters["stored_ms"] = median(stored);
    state.counters["window_thread_ms"] = median(windowThread);
    state.counters["window_longest_ms"] = maximum(windowLongest);
    state.counters["idle_RSS_MiB"] = mebibytes(program.idleResident);
    state.counters["peak_above_idle_MiB"] = maximum(peak);
    state.counters["settled_above_idle_MiB"] = settled.last();
    state.counters["settled_PSS_above_idle_MiB"] = settledProportional.last();
    if (size > 0) {
        state.counters["peak_per_size"] = maximum(peak) / (double(size) / double(mebibyte));
        state.counters["settled_per_size"] = settled.last() / (double(size) / double(mebibyte));
    }
}

// Copies made by `content(number)` under the target, one per iteration, into a fresh program on an empty history.
// `afterCopy`, when given, runs once the program is quiet after each copy, and answers why the benchmark cannot go
// on, if it cannot.
void measureCopies(benchmark::State &state, const std::function<QByteArray(int)> &content, const QString &target,
    const QString &capturedLine, bool recognised, qint64 size, bool windowOpen = false,
    const std::function<const char *()> &afterCopy = {})
{
    StoredHistory::prepareFolders();
    auto program = start(0);
    if (program->failure) {
        state.SkipWithError(program->failure);
        return;
    }
    if (windowOpen) {
        if (!program->running->openHistoryWindow(QStringLiteral("Clipboard History"), 60000)) {
            state.SkipWithError("the history window did not open");
            return;
        }
        waitUntilQuiet(program->pid());
    }
    Copier copier;
    QList<CopyFigures> copies;
    int number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = writeFile(QStringLiteral("copy"), content(++number));
        state.ResumeTiming();
        const auto figures = copier.copy(*program, file, target, capturedLine, recognised, true);
        QFile::remove(file);
        if (!figures) {
            std::cerr << "Varnisto's output:\n" << program->running->log().toStdString() << std::endl;
            state.SkipWithError(copier.failure);
            return;
        }
        state.SetIterationTime(figures->processorSeconds);
        copies.append(*figures);
        if (const char *failure = afterCopy ? afterCopy() : nullptr) {
            state.SkipWithError(failure);
            return;
        }
    }
    reportCopies(state, *program, copies, size);
    program->running->terminate();
}

// With the history window open when `state.range(0)` is 1: its list shows the new picture as it comes.
void copyScreenshot(benchmark::State &state)
{
    const QImage screenshot = ScreenshotFixture::image();
    measureCopies(
        state, pngCopies(screenshot), QStringLiteral("image/png"), capturedImage, true, 0, state.range(0) == 1);
}

// The recognised text and the search text of the newest item in the program's store.
std::optional<std::pair<QString, QString>> newestItemTexts()
{
    SQLiteHistoryStore store(StoredHistory::supportDirectory());
    const auto items = store.loadRecentItems(1);
    if (!items || items->isEmpty())
        return std::nullopt;
    const ClipboardItem &item = items->first();
    return std::pair {item.text ? item.text->toString() : QString(), item.searchText.toString()};
}

void copyTextPage(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    const QImage page = TextPageFixture::image(lineCount);
    QList<double> recalls, searchRecalls;
    const auto readBack = [&]() -> const char * {
        const auto texts = newestItemTexts();
        if (!texts)
            return "the copied picture is not in the store";
        recalls.append(TextPageFixture::wordRecall(lineCount, texts->first));
        searchRecalls.append(TextPageFixture::wordRecall(lineCount, texts->second, Qt::CaseInsensitive));
        return nullptr;
    };
    measureCopies(state, pngCopies(page), QStringLiteral("image/png"), capturedImage, true, 0, false, readBack);
    if (recalls.isEmpty())
        return;
    state.counters["words"] = double(TextPageFixture::wordCount(lineCount));
    state.counters["word_recall"] = *std::min_element(recalls.cbegin(), recalls.cend());
    state.counters["search_word_recall"] = *std::min_element(searchRecalls.cbegin(), searchRecalls.cend());
}

void copyPanelScreenshot(benchmark::State &state)
{
    QList<double> recalls, searchRecalls;
    const auto readBack = [&]() -> const char * {
        const auto texts = newestItemTexts();
        if (!texts)
            return "the copied picture is not in the store";
        recalls.append(PanelScreenshotFixture::wordRecall(texts->first));
        searchRecalls.append(PanelScreenshotFixture::wordRecall(texts->second, Qt::CaseInsensitive));
        return nullptr;
    };
    measureCopies(state, pngCopies(PanelScreenshotFixture::image()), QStringLiteral("image/png"), capturedImage, true,
        0, false, readBack);
    if (recalls.isEmpty())
        return;
    state.counters["words"] = double(PanelScreenshotFixture::words().size());
    state.counters["word_recall"] = *std::min_element(recalls.cbegin(), recalls.cend());
    state.counters["search_word_recall"] = *std::min_element(searchRecalls.cbegin(), searchRecalls.cend());
}

// The page of `state.range(0)` lines: the full 1080p page, or the long document.
void quitDuringRecognition(benchmark::State &state)
{
    const bool tall = state.range(0) == TextPageFixture::tallPageLineCount;
    const QByteArray page
        = png(tall ? TextPageFixture::tallPage() : TextPageFixture::image(TextPageFixture::fullPageLineCount));
    QList<double> quits;
    for (auto _ : state) {
        StoredHistory::prepareFolders();
        auto program = start(0);
        if (program->failure) {
            state.SkipWithError(program->failure);
            return;
        }
        Copier copier;
        const QString file = writeFile(QStringLiteral("copy"), page);
        copier.offer(file, QStringLiteral("image/png"));
        if (!program->running->waitForLog(capturedImage, 1, 120000)) {
            state.SkipWithError("the copy was not stored");
            return;
        }
        pause(tall ? 1000 : 250);
        QElapsedTimer elapsed;
        elapsed.start();
        if (!program->running->terminate()) {
            state.SkipWithError("the program did not end");
            return;
        }
        const double quitMs = double(elapsed.nsecsElapsed()) / 1e6;
        QFile::remove(file);
        if (program->running->log().contains(recognitionFinished)) {
            state.SkipWithError("the recognition ended before the quit");
            return;
        }
        quits.append(quitMs);
        state.SetIterationTime(quitMs / 1000.0);
    }
    state.counters["quit_ms"] = median(quits);
    state.counters["quit_max_ms"] = maximum(quits);
}

void copyPhoto(benchmark::State &state)
{
    const QImage picture = photo();
    measureCopies(state, pngCopies(picture), QStringLiteral("image/png"), capturedImage, true, 0);
}

void copyText(benchmark::State &state)
{
    const qint64 size = state.range(0);
    measureCopies(
        state, [size](int number) { return wordsText(size, number); }, QStringLiteral("UTF8_STRING"), capturedText,
        false, size);
}

// Points this process's folders, and those of the programs it starts from now on, at a home of their own under
// `root`.
void useHome(const QString &root)
{
    const std::pair<const char *, const char *> folders[] = {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto &[variable, folder] : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(folder);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// 1 KB texts into an empty history and into one of 100,000 items: two programs side by side on this display, each
// with its own home, both taking every copy, so that both histories are measured under the same load. With
// `state.range(0)` 1 the full history's window is open, its list taking each copy as it comes (one window only can
// be open on a display: the empty history's stays hidden, and its hot key is left to the full one).
void captureAtHistorySize(benchmark::State &state)
{
    const bool windowOpen = state.range(0) == 1;
    const char *variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    QList<QByteArray> ownHome;
    for (const char *variable : variables)
        ownHome.append(qgetenv(variable));
    const auto backHome = qScopeGuard([&] {
        for (std::size_t i = 0; i < std::size(variables); ++i)
            qputenv(variables[i], ownHome.at(qsizetype(i)));
    });
    const QString root = QFileInfo(QFile::decodeName(ownHome.first())).path();
    const auto startIn = [&](const QString &home, qsizetype items) -> std::unique_ptr<Program> {
        useHome(root + QLatin1Char('/') + home);
        // Both histories may hold 100,000 items and more.
        StoredHistory::prepareFolders(200000, !windowOpen || items > 0);
        if (items > 0 && StoredHistory::storeOrdinaryItems(items)) {
            auto program = std::make_unique<Program>();
            program->failure = "could not fill the history";
            return program;
        }
        return start(items);
    };
    for (auto _ : state) {
        const auto empty = startIn(QStringLiteral("empty"), 0);
        const auto full = startIn(QStringLiteral("full"), 100000);
        for (const char *failure : {empty->failure, full->failure}) {
            if (failure) {
                state.SkipWithError(failure);
                return;
            }
        }
        if (windowOpen) {
            if (!full->running->openHistoryWindow(QStringLiteral("Clipboard History"), 60000)) {
                state.SkipWithError("the history window did not open");
                return;
            }
            waitUntilQuiet(full->pid());
        }
        // Each waited for its start alone; the empty one has been idle meanwhile.
        waitUntilQuiet(empty->pid());
        QList<double> emptyStored, emptyProcessor, emptyWindow, fullStored, fullProcessor, fullWindow;
        Copier copier;
        for (int number = 1; number <= 25; ++number) {
            const QString file = writeFile(QStringLiteral("copy"), wordsText(1024, number));
            const auto figures
                = copier.copyToEach({empty.get(), full.get()}, file, QStringLiteral("UTF8_STRING"), capturedText);
            QFile::remove(file);
            if (!figures) {
                std::cerr << "Varnisto's output, empty history:\n"
                          << empty->running->log().toStdString() << "\nVarnisto's output, full history:\n"
                          << full->running->log().toStdString() << std::endl;
                state.SkipWithError(copier.failure);
                return;
            }
            emptyStored.append(figures->at(0).storedMs);
            emptyProcessor.append(figures->at(0).processorSeconds);
            emptyWindow.append(figures->at(0).windowThreadMs);
            fullStored.append(figures->at(1).storedMs);
            fullProcessor.append(figures->at(1).processorSeconds);
            fullWindow.append(figures->at(1).windowThreadMs);
        }
        empty->running->terminate();
        full->running->terminate();
        state.SetIterationTime(median(fullStored) / 1000.0);
        state.counters["empty_stored_ms"] = median(emptyStored);
        state.counters["full_stored_ms"] = median(fullStored);
        state.counters["stored_ratio"] = median(fullStored) / median(emptyStored);
        state.counters["empty_cpu_ms"] = median(emptyProcessor) * 1000.0;
        state.counters["full_cpu_ms"] = median(fullProcessor) * 1000.0;
        state.counters["cpu_ratio"] = median(fullProcessor) / qMax(median(emptyProcessor), 1e-3);
        // The same without the copies that the machine charged for more than their work (ProgramFigures::median).
        state.counters["empty_cpu_q1_ms"] = lowerQuartile(emptyProcessor) * 1000.0;
        state.counters["full_cpu_q1_ms"] = lowerQuartile(fullProcessor) * 1000.0;
        state.counters["cpu_ratio_q1"] = lowerQuartile(fullProcessor) / qMax(lowerQuartile(emptyProcessor), 1e-6);
        // What the full history costs more than the empty one for the same copy, made at the same moment: a slower
        // spell of the machine charges both programs alike and drops out of the difference.
        QList<double> extra;
        for (qsizetype i = 0; i < fullProcessor.size(); ++i)
            extra.append(fullProcessor.at(i) - emptyProcessor.at(i));
        state.counters["full_extra_cpu_ms"] = median(extra) * 1000.0;
        // The window's thread's share of the processor time.
        state.counters["empty_window_thread_ms"] = median(emptyWindow);
        state.counters["full_window_thread_ms"] = median(fullWindow);
        state.counters["empty_window_thread_q1_ms"] = lowerQuartile(emptyWindow);
        state.counters["full_window_thread_q1_ms"] = lowerQuartile(fullWindow);
        // The first copy after the start, which finds what the history's later copies reuse not yet worked out.
        state.counters["empty_first_window_thread_ms"] = emptyWindow.first();
        state.counters["full_first_window_thread_ms"] = fullWindow.first();
    }
}

// The screen in the window's place, seen by a client of its own: a few rows across it.
class Screen
{
public:
    Screen() : m_display(XOpenDisplay(nullptr)) { }
    ~Screen()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display; }

    void setArea(const QRect &area) { m_area = area; }

    QList<QList<unsigned long>> rows() const
    {
        QList<QList<unsigned long>> rows;
        const Window root = DefaultRootWindow(m_display);
        for (const double at : {0.3, 0.5, 0.7}) {
            const int y = m_area.top() + int(m_area.height() * at);
            XImage *image
                = XGetImage(m_display, root, m_area.left(), y, unsigned(m_area.width()), 1, AllPlanes, ZPixmap);
            QList<unsigned long> row;
            if (image) {
                for (int x = 0; x < m_area.width(); x += 4)
                    row.append(XGetPixel(image, x, 0));
                XDestroyImage(image);
            }
            rows.append(row);
        }
        return rows;
    }

    // The share of the pixels of `rows` that differ from `other`.
    static double changed(const QList<QList<unsigned long>> &rows, const QList<QList<unsigned long>> &other)
    {
        qsizetype total = 0, different = 0;
        for (qsizetype r = 0; r < rows.size() && r < other.size(); ++r) {
            for (qsizetype i = 0; i < rows.at(r).size() && i < other.at(r).size(); ++i) {
                ++total;
                different += rows.at(r).at(i) != other.at(r).at(i);
            }
        }
        return total ? double(different) / double(total) : 0;
    }

    void press(std::initializer_list<KeySym> keys)
    {
        for (const KeySym key : keys)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, *key), False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display *m_display;
    QRect m_area;
};

// Waits until the screen in the window's place has changed from `from` (painted) or come back to it (gone);
// answers the milliseconds since `elapsed` started, or nothing when the time is up.
std::optional<double> waitForScreen(const Screen &screen, const QList<QList<unsigned long>> &desktop, bool painted,
    const QElapsedTimer &elapsed, int timeoutMs = 10000)
{
    while (elapsed.elapsed() < timeoutMs) {
        const double share = Screen::changed(screen.rows(), desktop);
        if (painted ? share > 0.5 : share < 0.05)
            return double(elapsed.nsecsElapsed()) / 1e6;
        QThread::usleep(500);
    }
    return std::nullopt;
}

// The hot key into a history of `itemCount` items; with a `size`, each idle opening is followed by one while a copy
// of that many bytes is being read.
void measureHotKey(benchmark::State &state, qint64 size, qsizetype itemCount)
{
    StoredHistory::prepareFolders(itemCount);
    if (itemCount > 0) {
        if (const auto error = StoredHistory::storeOrdinaryItems(itemCount)) {
            state.SkipWithError(error->toStdString().c_str());
            return;
        }
    }
    auto program = start(itemCount);
    if (program->failure) {
        state.SkipWithError(program->failure);
        return;
    }
    Screen screen;
    if (!screen.isOpen()) {
        state.SkipWithError("no display");
        return;
    }
    const QString title = QStringLiteral("Clipboard History");
    // The window's place: it opens where it was the first time.
    const auto desktopEverywhere = [] { return QRect(0, 0, 1920, 1080); };
    screen.setArea(desktopEverywhere());
    if (!program->running->openHistoryWindow(title, 60000)) {
        state.SkipWithError("the history window did not open");
        return;
    }
    const auto window = visibleWindowNamed(title);
    const auto geometry = window ? windowGeometry(*window) : std::nullopt;
    if (!geometry) {
        state.SkipWithError("the history window has no place");
        return;
    }
    screen.setArea(geometry->adjusted(8, 40, -8, -8));
    screen.press({XK_Escape});
    pause(1000);
    const auto desktop = screen.rows();

    // One opening and closing; the copy of `size` bytes is started first when asked.
    Copier copier;
    int number = 0;
    // The scheduler's account of the window's thread and of the X server, from the hot key to the paint.
    struct Opening
    {
        double windowRanMs = 0;
        double windowWaitedMs = 0;
        double serverRanMs = 0;
    };
    const std::optional<qint64> server = siblingProcess("Xvfb");
    const auto accounts = [&] {
        return std::pair {
            threadSchedule(program->pid(), program->pid()), server ? threadSchedule(*server, *server) : std::nullopt};
    };
    QList<Opening> idleOpenings, busyOpenings;
    // How long the program's reader of the copy rested for the window in one opening and closing, from its log.
    QList<double> busyRests;
    const auto restedMs = [&](qsizetype from) {
        static const QRegularExpression rested(QStringLiteral("rested ([0-9.]+) ms for the window"));
        double total = 0;
        for (const auto &match : rested.globalMatch(program->running->log().mid(from)))
            total += match.captured(1).toDouble();
        return total;
    };
    const auto openAndClose = [&](bool duringCopy, double &openMs, double &closeMs, bool &stillReading) -> bool {
        waitUntilQuiet(program->pid(), 500);
        const qsizetype captured = program->running->log().count(capturedText);
        const qsizetype logBefore = program->running->log().size();
        std::optional<QString> file;
        if (duringCopy) {
            file = writeFile(QStringLiteral("large"), wordsText(size, ++number));
            copier.offer(*file, QStringLiteral("UTF8_STRING"));
            // The program is told of the copy and starts reading it.
            pause(150);
        }
        const auto before = accounts();
        QElapsedTimer elapsed;
        elapsed.start();
        screen.press({XK_Control_L, XK_Alt_L, XK_v});
        const auto opened = waitForScreen(screen, desktop, true, elapsed);
        const auto after = accounts();
        Opening opening;
        if (before.first && after.first) {
            opening.windowRanMs = double(after.first->ranNs - before.first->ranNs) / 1e6;
            opening.windowWaitedMs = double(after.first->waitedNs - before.first->waitedNs) / 1e6;
        }
        if (before.second && after.second)
            opening.serverRanMs = double(after.second->ranNs - before.second->ranNs) / 1e6;
        (duringCopy ? busyOpenings : idleOpenings).append(opening);
        stillReading = duringCopy && program->running->log().count(capturedText) == captured;
        if (!opened)
            return false;
        openMs = *opened;
        // Escape goes to the window once it has the focus.
        QElapsedTimer focus;
        focus.start();
        while (activeWindow() != window && focus.elapsed() < 10000)
            QThread::msleep(5);
        elapsed.restart();
        screen.press({XK_Escape});
        const auto closed = waitForScreen(screen, desktop, false, elapsed);
        if (!closed)
            return false;
        closeMs = *closed;
        if (duringCopy) {
            program->running->waitForLog(capturedText, int(captured + 1), 120000);
            QFile::remove(*file);
            busyRests.append(restedMs(logBefore));
        }
        return true;
    };
    QList<double> idleOpen, idleClose, busyOpen, busyClose;
    int reading = 0;
    for (auto _ : state) {
        double openMs = 0, closeMs = 0;
        bool stillReading = false;
        if (!openAndClose(false, openMs, closeMs, stillReading)) {
            state.SkipWithError("the window did not open or close when idle");
            return;
        }
        idleOpen.append(openMs);
        idleClose.append(closeMs);
        if (size == 0) {
            state.SetIterationTime(openMs / 1000.0);
            continue;
        }
        if (!openAndClose(true, openMs, closeMs, stillReading)) {
            state.SkipWithError("the window did not open or close during the copy");
            return;
        }
        busyOpen.append(openMs);
        busyClose.append(closeMs);
        reading += stillReading;
        state.SetIterationTime(openMs / 1000.0);
    }
    state.counters["idle_open_ms"] = median(idleOpen);
    state.counters["idle_close_ms"] = median(idleClose);
    if (size == 0) {
        program->running->terminate();
        return;
    }
    state.counters["busy_open_ms"] = median(busyOpen);
    state.counters["busy_open_max_ms"] = maximum(busyOpen);
    state.counters["open_over_idle_ms"] = median(busyOpen) - median(idleOpen);
    state.counters["busy_close_ms"] = median(busyClose);
    state.counters["busy_close_max_ms"] = maximum(busyClose);
    const auto medianOf = [](const QList<Opening> &openings, double Opening::*field) {
        QList<double> values;
        for (const Opening &opening : openings)
            values.append(opening.*field);
        return median(values);
    };
    state.counters["idle_window_ran_ms"] = medianOf(idleOpenings, &Opening::windowRanMs);
    state.counters["busy_window_ran_ms"] = medianOf(busyOpenings, &Opening::windowRanMs);
    state.counters["idle_window_waited_ms"] = medianOf(idleOpenings, &Opening::windowWaitedMs);
    state.counters["busy_window_waited_ms"] = medianOf(busyOpenings, &Opening::windowWaitedMs);
    state.counters["idle_xserver_ran_ms"] = medianOf(idleOpenings, &Opening::serverRanMs);
    state.counters["busy_xserver_ran_ms"] = medianOf(busyOpenings, &Opening::serverRanMs);
    state.counters["busy_reader_rested_ms"] = median(busyRests);
    // How many of the openings came while the copy was still being read (the rest came after it was stored).
    state.counters["opened_while_reading"] = reading;
    program->running->terminate();
}

void hotKeyDuringCopy(benchmark::State &state)
{
    measureHotKey(state, state.range(0) * 1000 * 1000, 0);
}

// The hot key with the window's list as long as a history of 100,000 items makes it, beside an empty one: the
// Escape before each opening saves the window's frame, which must not cost the next opening a sort of the list.
void hotKeyAtHistorySize(benchmark::State &state)
{
    measureHotKey(state, 0, state.range(0));
}

} // namespace

BENCHMARK(copyScreenshot)
    ->Name("Copy/Screenshot1080p")
    ->ArgName("window_open")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(copyTextPage)
    ->Name("Copy/TextPage")
    ->ArgName("lines")
    ->Arg(8)
    ->Arg(TextPageFixture::fullPageLineCount)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(copyPanelScreenshot)
    ->Name("Copy/PanelScreenshot")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(quitDuringRecognition)
    ->Name("Quit/DuringRecognition")
    ->ArgName("lines")
    ->Arg(TextPageFixture::fullPageLineCount)
    ->Arg(TextPageFixture::tallPageLineCount)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(copyPhoto)->Name("Copy/Photo1080p")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(copyText)
    ->Name("Copy/Text")
    ->Arg(1024)
    ->Arg(1000 * 1000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(copyText)
    ->Name("Copy/Text")
    ->Arg(50 * mebibyte)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(captureAtHistorySize)
    ->Name("Capture/1KBAt100000ItemsAgainstEmpty")
    ->ArgName("window_open")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(hotKeyDuringCopy)
    ->Name("Window/HotKeyDuringCopyMB")
    ->Arg(20)
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(hotKeyAtHistorySize)
    ->Name("Window/HotKeyAtItems")
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
