#include "Coding.h"
#include "ManualClock.h"
#include "MemoryPasteboard.h"
#include "PasteboardMonitor.h"
#include "SQLiteHistoryStore.h"
#include "ServicesProbe.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

// The capture road: from a change on the pasteboard to the delegate's call, for a 1 KB text, a
// 1 MB text and a 1920x1080 screenshot, with 5,000 items in the history, with copy-and-merge and the copy
// sequence off and on; the same for a 1 KB text when the change itself brings the tick; and the cost of a tick
// that finds nothing new. Recognition runs on its worker and is not part of the figures (the recogniser here
// answers at once). Last, the GUI thread's share of capturing a 20 MB text.

namespace {

constexpr int storedItemCount = 5000;

enum Content { kilobyteText, megabyteText, screenshot, repeatedText, screenshotBmp };
enum Mode { plain, copyAndMerge, copySequence, copyAndMergeAndSequence };

QString textOfSize(qsizetype size, int seed)
{
    QString text;
    text.reserve(size + 100);
    int line = 0;
    while (text.size() < size)
        text += QStringLiteral("Copy %1, line %2: a paragraph with some ordinary words in it.\n").arg(seed).arg(++line);
    text.truncate(size);
    return text;
}

QImage screenshotImage()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    painter.fillRect(0, 0, 1920, 32, QColor(48, 48, 56));
    painter.fillRect(260, 120, 1400, 820, Qt::white);
    painter.fillRect(1500, 160, 120, 120, QColor(200, 60, 40));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 30; ++line) {
        painter.drawText(300, 170 + line * 25,
            QStringLiteral("Line %1 of a document shown on the screen, with numbers 12.50 and 3,400.").arg(line));
    }
    painter.end();
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class SignalledDelegate final : public PasteboardMonitorDelegate
{
public:
    void pasteboardMonitorDidCapture(const ClipboardItem &, const QList<ClipboardItem> &) override { ++captures; }
    void pasteboardMonitorDidPrune(const HistoryRemoval &) override { }
    void pasteboardMonitorDidUpdate(const ClipboardItem &) override { }
    int captures = 0;
};

// A history of 5,000 mixed items copied over the last 30 days, and a monitor on it.
struct Fixture
{
    explicit Fixture(Mode mode)
    {
        QList<ClipboardItem> items;
        const QDateTime now = clock.now();
        for (int i = 0; i < storedItemCount; ++i) {
            ClipboardItem item;
            item.id = QUuid::createUuid();
            item.kind = i % 10 == 0 ? ClipboardKind::link : ClipboardKind::text;
            item.text = i % 10 == 0 ? QStringLiteral("https://example.com/articles/%1").arg(i)
                                    : QStringLiteral("Stored note %1 with a few words").arg(i);
            item.mutableExtras().sourceAppName = QStringLiteral("Application %1").arg(i % 7);
            item.copiedAt = now.addSecs(-qint64(storedItemCount - i) * 500);
            item.firstCopiedAt = item.copiedAt;
            item.copyCount = 1;
            items.append(item.refreshingSearchText({}));
        }
        if (!store.upsertItems(items))
            qFatal("could not fill the history");
        AppPreferences preferences;
        preferences.copyAndMergeEnabled = mode == copyAndMerge || mode == copyAndMergeAndSequence;
        preferences.copySequenceModeEnabled = mode == copySequence || mode == copyAndMergeAndSequence;
        monitor.updatePreferences(preferences);
        monitor.setDelegate(&delegate);
    }

    QTemporaryDir directory;
    SQLiteHistoryStore store {directory.path()};
    MemoryPasteboard pasteboard;
    MemoryWorkspace workspace;
    MemoryTextRecognizer recognizer;
    ManualClock clock;
    SignalledDelegate delegate;
    PasteboardMonitor monitor {store, pasteboard, workspace, recognizer, directory.path(), clock};
};

PasteboardContent contentFor(Content content, int iteration, const QByteArray &image)
{
    PasteboardContent result;
    switch (content) {
    case kilobyteText:
        result.setString(PasteboardType::plainText(), textOfSize(1024, iteration));
        break;
    case megabyteText:
        result.setString(PasteboardType::plainText(), textOfSize(1024 * 1024, iteration));
        break;
    case screenshot:
        result.setData(PasteboardType::png(), image);
        break;
    case screenshotBmp:
        result.setData(QStringLiteral("image/bmp"), image);
        break;
    case repeatedText:
        result.setString(PasteboardType::plainText(), textOfSize(1024, iteration));
        break;
    }
    return result;
}

void BM_CaptureToDelegate(benchmark::State &state)
{
    const auto content = Content(state.range(0));
    const auto mode = Mode(state.range(1));
    Fixture fixture(mode);
    QByteArray image;
    if (content == screenshot)
        image = encoded(screenshotImage(), "PNG");
    else if (content == screenshotBmp)
        image = encoded(screenshotImage(), "BMP");
    const bool merging = mode == copyAndMerge || mode == copyAndMergeAndSequence;
    fixture.workspace.setFrontApplication(
        RunningApplication {QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), QString(), 0, QString()});

    int iteration = 0;
    for (auto _ : state) {
        const PasteboardContent next = contentFor(content, iteration++, image);
        fixture.clock.advance(2000);
        if (content == repeatedText) {
            // The first copy, not measured: held by copy-and-merge, else stored.
            const int before = fixture.delegate.captures;
            fixture.pasteboard.setContent(next);
            tickAndWait(fixture.monitor);
            while (!merging && fixture.delegate.captures == before)
                QCoreApplication::processEvents();
            fixture.clock.advance(200);
        }
        const int before = fixture.delegate.captures;

        const auto started = std::chrono::steady_clock::now();
        fixture.pasteboard.setContent(next);
        fixture.monitor.checkPasteboard();
        double held = 0;
        if (merging && content != repeatedText) {
            // The half-second hold is waiting, not work: once the copy is read and held, the clock jumps over it and
            // the next tick stores.
            waitForCapture(fixture.monitor);
            const auto holding = std::chrono::steady_clock::now();
            fixture.clock.advance(PasteboardMonitor::copyAndMergeHoldIntervalMs);
            held = std::chrono::duration<double>(std::chrono::steady_clock::now() - holding).count();
            fixture.monitor.checkPasteboard();
        }
        while (fixture.delegate.captures == before)
            QCoreApplication::processEvents();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(seconds - held);

        // The recognition of a screenshot finishes on the worker before the next copy.
        while (ServicesProbe::isRecognizing(fixture.monitor))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    state.counters["stored_items"] = double(fixture.store.loadItemIDs()->size());
}

// The same for a 1 KB text as the running program sees it: the monitor watches the pasteboard, and the change
// itself brings the tick (one turn of the event loop) instead of a direct call.
void BM_WatchedChangeToDelegate(benchmark::State &state)
{
    Fixture fixture(plain);
    fixture.monitor.start(fixture.monitor.preferences());
    int iteration = 0;
    for (auto _ : state) {
        const PasteboardContent next = contentFor(kilobyteText, iteration++, QByteArray());
        fixture.clock.advance(2000);
        const int before = fixture.delegate.captures;
        const auto started = std::chrono::steady_clock::now();
        fixture.pasteboard.setContent(next);
        while (fixture.delegate.captures == before)
            QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    // Nothing is left running once the copies are stored.
    state.counters["timers_left"] = ServicesProbe::hasTimedStep(fixture.monitor) ? 1 : 0;
}

void BM_IdleTick(benchmark::State &state)
{
    const auto mode = Mode(state.range(0));
    Fixture fixture(mode);
    for (auto _ : state)
        fixture.monitor.checkPasteboard();
}

// The GUI thread's share of capturing a 20 MB text, from the change to the delegate's call: the time spent in
// the tick and in every turn of the event loop on the way (the longest single one is what the user feels as a
// stall); the capture itself runs on the capture worker.
void BM_GuiThreadPerLargeTextCapture(benchmark::State &state)
{
    Fixture fixture(plain);
    int iteration = 0;
    double longest = 0;
    for (auto _ : state) {
        const PasteboardContent next = [&] {
            PasteboardContent content;
            content.setString(PasteboardType::plainText(), textOfSize(20 * 1024 * 1024, iteration++));
            return content;
        }();
        fixture.clock.advance(2000);
        const int before = fixture.delegate.captures;
        fixture.pasteboard.setContent(next);
        double busy = 0;
        auto timed = [&](auto &&step) {
            const auto started = std::chrono::steady_clock::now();
            step();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            busy += seconds;
            longest = std::max(longest, seconds);
        };
        timed([&] { fixture.monitor.checkPasteboard(); });
        while (fixture.delegate.captures == before) {
            timed([] { QCoreApplication::processEvents(); });
            if (ServicesProbe::isCapturing(fixture.monitor))
                QThread::usleep(200); // the worker's time is not the GUI thread's
        }
        state.SetIterationTime(busy);
    }
    state.counters["longest_gui_step_ms"] = longest * 1000;
}

void captureArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"content", "mode"});
    for (const Mode mode : {plain, copyAndMerge, copySequence, copyAndMergeAndSequence}) {
        benchmark->Args({kilobyteText, mode});
        benchmark->Args({megabyteText, mode});
        benchmark->Args({screenshot, mode});
    }
    // A screenshot offered only as BMP, which is encoded as PNG during the capture.
    benchmark->Args({screenshotBmp, plain});
    // The same 1 KB text copied twice in a row: merged into the newest item with copy-and-merge, else merged with
    // its stored copy by the store.
    benchmark->Args({repeatedText, plain});
    benchmark->Args({repeatedText, copyAndMerge});
}

} // namespace

// content: 0 = 1 KB text, 1 = 1 MB text, 2 = 1920x1080 screenshot as PNG, 3 = a repeated 1 KB text, 4 = the
// screenshot as BMP; mode: 0 = plain, 1 = copy-and-merge, 2 = copy sequence, 3 = copy-and-merge and copy sequence.
BENCHMARK(BM_CaptureToDelegate)
    ->Apply(captureArguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_WatchedChangeToDelegate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_GuiThreadPerLargeTextCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdleTick)->ArgName("mode")->Arg(plain)->Arg(copyAndMerge)->Unit(benchmark::kMicrosecond);
