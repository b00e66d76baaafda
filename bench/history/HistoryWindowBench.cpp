// How quickly the history window comes up on the hot key with 5,000 items (and, opened at the mouse, with
// 100,000), and how quickly a capture that arrives while it is open shows in its list, at both sizes. The whole
// program runs (its application delegate on a temporary history of stored items, the desktop in memory): each
// iteration shows the window as the hot key does and waits until it is visible with the keyboard focus, then hides
// it (untimed). Opening positions: at the mouse pointer, at the text caret, and at the caret when the accessibility
// peer never answers (the window then waits out its 200 ms budget and opens in the middle of the front window). A
// capture is timed from the coordinator taking it in to the list rebuilt and painted; and the hot key after five
// captures while the window was hidden, which the list takes as it opens. A link's page preview that comes after its
// copy is timed the same way, from the model taking it in. An arrow key (Down, then Up, by turns) is timed from the key
// press handed to the window's focus widget, through the selection written to the model and everything queued on its
// way, to the list painted.

#include "AppDelegate.h"
#include "AppDelegateProbe.h"
#include "FloatingHistoryWindow.h"
#include "History.h"
#include "HistoryContentViewController.h"
#include "HistoryTableView.h"
#include "SyntheticHistory.h"
#include "WindowProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int defaultItemCount = 5000;

class SilentAlerts final : public AlertPresenter
{
public:
    void inform(Style, const QString &, const QString &) override { }
    bool confirm(const QString &, const QString &, const QString &, const QString &) override { return false; }
};

enum class Opening { mouse, caret, silentCaret };

// The program with a stored history of that many items, launched.
struct Program
{
    explicit Program(Opening opening, int itemCount = defaultItemCount)
    {
        const QString support = folder.path() + QStringLiteral("/Varnisto2");
        QDir().mkpath(support);
        {
            SQLiteHistoryStore store(support);
            QList<ClipboardItem> items = historyOf(itemCount);
            (void)store.upsertItems(items);
        }
        const QString settings = folder.path() + QStringLiteral("/Varnisto.conf");
        AppPreferences preferences;
        preferences.hasCompletedOnboarding = true;
        preferences.soundEffectsEnabled = false;
        preferences.maxHistoryItems = itemCount;
        preferences.openWindowStrategy
            = opening == Opening::mouse ? QStringLiteral("mouseCursor") : QStringLiteral("inputCursor");
        PreferencesStore(settings).save(preferences);

        PlatformServices platform = PlatformServices::inMemory();
        auto caret = std::make_unique<MemoryCaretLocator>();
        caret->trusted = opening != Opening::mouse;
        caret->caret = QRect(200, 150, 2, 16);
        if (opening == Opening::silentCaret)
            caret->answerDelayMs = 60'000; // never within the budget
        platform.caretLocator = std::move(caret);
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Locations {support, settings}, std::move(platform), std::make_unique<SilentAlerts>());
        delegate->applicationDidFinishLaunching();
        QCoreApplication::processEvents();
        // A long history is opened and loaded in parts after the start: the benchmarks time the whole of it.
        AppCoordinator &coordinator = AppDelegateProbe::coordinator(*delegate);
        const QDeadlineTimer loaded(60'000);
        while ((coordinator.isPreparingHistory() || coordinator.isReadingHistory()) && !loaded.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    FloatingHistoryWindow &window()
    {
        AppDelegateProbe::coordinator(*delegate).showHistoryWindow(false, false);
        AppDelegateProbe::coordinator(*delegate).toggleHistoryWindow();
        return *dynamic_cast<FloatingHistoryWindow *>(AppDelegateProbe::coordinator(*delegate).historyWindow());
    }

    QTemporaryDir folder;
    std::unique_ptr<AppDelegate> delegate;
};

// The hot key's show, until the window is there with the keyboard focus; false when that never came.
bool showUntilFocused(Program &program, FloatingHistoryWindow &window)
{
    AppDelegateProbe::coordinator(*program.delegate).toggleHistoryWindow();
    const QDeadlineTimer deadline(5000);
    while (!window.isVisible() || QGuiApplication::focusWindow() != WindowProbe::panel(window).windowHandle()) {
        if (deadline.hasExpired()) {
            qWarning() << "visible" << window.isVisible() << "focus window" << QGuiApplication::focusWindow();
            return false;
        }
        QCoreApplication::processEvents();
    }
    return true;
}

void BM_HotKeyToFocusedWindow(benchmark::State &state)
{
    const Opening opening = Opening(state.range(0));
    const int itemCount = int(state.range(1));
    Program program(opening, itemCount);
    FloatingHistoryWindow &window = program.window();
    if (int(AppDelegateProbe::model(*program.delegate).items().size()) != itemCount) {
        state.SkipWithError("the history did not load");
        return;
    }
    for (auto _ : state) {
        if (!showUntilFocused(program, window)) {
            state.SkipWithError("the window did not take the focus");
            break;
        }
        state.PauseTiming();
        AppDelegateProbe::coordinator(*program.delegate).toggleHistoryWindow();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(opening == Opening::mouse ? "mouse" : opening == Opening::caret ? "caret" : "silent caret peer");
    state.counters["items"] = itemCount;
}

// The hot key after five captures while the window was hidden: the list takes them as the window opens.
void BM_HotKeyAfterCapturesWhileHidden(benchmark::State &state)
{
    const int itemCount = int(state.range(0));
    Program program(Opening::mouse, itemCount);
    FloatingHistoryWindow &window = program.window();
    if (!showUntilFocused(program, window)) {
        state.SkipWithError("the window did not take the focus");
        return;
    }
    AppDelegateProbe::coordinator(*program.delegate).toggleHistoryWindow();
    QCoreApplication::processEvents();
    QWidget *viewport = WindowProbe::contentViewController(window).list().tableView().viewport();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int capture = 0; capture < 5; ++capture) {
            ClipboardItem item;
            item.id = QUuid::createUuid();
            item.kind = ClipboardKind::text;
            item.text = QStringLiteral("captured while hidden %1").arg(++n);
            item.copiedAt = item.firstCopiedAt = QDateTime::currentDateTimeUtc();
            AppDelegateProbe::coordinator(*program.delegate).pasteboardMonitorDidCapture(item, {});
            for (int turn = 0; turn < 4; ++turn)
                QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        if (!showUntilFocused(program, window)) {
            state.SkipWithError("the window did not take the focus");
            break;
        }
        viewport->repaint();
        state.PauseTiming();
        AppDelegateProbe::coordinator(*program.delegate).toggleHistoryWindow();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(WindowProbe::contentViewController(window).list().tableRows().size());
}

void BM_CaptureWhileOpenToPaintedList(benchmark::State &state)
{
    Program program(Opening::mouse, int(state.range(0)));
    FloatingHistoryWindow &window = program.window();
    if (!showUntilFocused(program, window)) {
        state.SkipWithError("the window did not take the focus");
        return;
    }
    HistoryContentViewController &controller = WindowProbe::contentViewController(window);
    QWidget *viewport = controller.list().tableView().viewport();
    int n = 0;
    double captureMs = 0;
    double rebuildMs = 0;
    double paintMs = 0;
    for (auto _ : state) {
        ClipboardItem item;
        item.id = QUuid::createUuid();
        item.kind = ClipboardKind::text;
        item.text = QStringLiteral("captured while open %1").arg(++n);
        item.copiedAt = item.firstCopiedAt = QDateTime::currentDateTimeUtc();
        const int reloads = WindowProbe::reloadCount(controller);
        QElapsedTimer phase;
        phase.start();
        AppDelegateProbe::coordinator(*program.delegate).pasteboardMonitorDidCapture(item, {});
        captureMs += phase.nsecsElapsed() / 1e6;
        phase.restart();
        while (WindowProbe::reloadCount(controller) == reloads)
            QCoreApplication::processEvents();
        rebuildMs += phase.nsecsElapsed() / 1e6;
        phase.restart();
        viewport->repaint();
        paintMs += phase.nsecsElapsed() / 1e6;
    }
    // Where the time goes: the coordinator taking the capture in, the list rebuilt, the rows painted.
    const double iterations = double(state.iterations());
    state.counters["capture_ms"] = captureMs / iterations;
    state.counters["rebuild_ms"] = rebuildMs / iterations;
    state.counters["paint_ms"] = paintMs / iterations;
    state.counters["rows"] = double(controller.list().tableRows().size());
}

// A link copied while the window is open (not timed), and then its page's preview, as the link-preview requests hand
// it to the model: timed from the model taking it in (with the slots that wakes at once, paste-next keeping the order
// it walks among them, since the copy reset it) to the list rebuilt and painted.
void BM_LinkPreviewWhileOpenToPaintedList(benchmark::State &state)
{
    Program program(Opening::mouse, int(state.range(0)));
    FloatingHistoryWindow &window = program.window();
    if (!showUntilFocused(program, window)) {
        state.SkipWithError("the window did not take the focus");
        return;
    }
    AppModel &model = AppDelegateProbe::model(*program.delegate);
    HistoryContentViewController &controller = WindowProbe::contentViewController(window);
    QWidget *viewport = controller.list().tableView().viewport();
    const auto untilReloaded = [&](int reloads) {
        while (WindowProbe::reloadCount(controller) == reloads)
            QCoreApplication::processEvents();
    };
    int n = 0;
    double updateMs = 0;
    double rebuildMs = 0;
    double paintMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClipboardItem link;
        link.id = QUuid::createUuid();
        link.kind = ClipboardKind::link;
        link.text = QStringLiteral("https://example.org/page/%1").arg(++n);
        link.copiedAt = link.firstCopiedAt = QDateTime::currentDateTimeUtc();
        link = link.refreshingSearchText({});
        int reloads = WindowProbe::reloadCount(controller);
        AppDelegateProbe::coordinator(*program.delegate).pasteboardMonitorDidCapture(link, {});
        untilReloaded(reloads);
        viewport->repaint();
        link.mutableExtras().linkPreviewDetails = LinkPreviewDetails {*link.text, QStringLiteral("Page %1").arg(n),
            QStringLiteral("What the page is about"), std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc()};
        link = link.refreshingSearchText({});
        state.ResumeTiming();
        reloads = WindowProbe::reloadCount(controller);
        QElapsedTimer phase;
        phase.start();
        model.applyItemUpdates({link});
        updateMs += phase.nsecsElapsed() / 1e6;
        phase.restart();
        untilReloaded(reloads);
        rebuildMs += phase.nsecsElapsed() / 1e6;
        phase.restart();
        viewport->repaint();
        paintMs += phase.nsecsElapsed() / 1e6;
    }
    const double iterations = double(state.iterations());
    state.counters["update_ms"] = updateMs / iterations;
    state.counters["rebuild_ms"] = rebuildMs / iterations;
    state.counters["paint_ms"] = paintMs / iterations;
}

void BM_ArrowKeyToPaintedList(benchmark::State &state)
{
    const int itemCount = int(state.range(0));
    Program program(Opening::mouse, itemCount);
    FloatingHistoryWindow &window = program.window();
    if (!showUntilFocused(program, window)) {
        state.SkipWithError("the window did not take the focus");
        return;
    }
    History &list = WindowProbe::contentViewController(window).list();
    const QDeadlineTimer loaded(60'000);
    while (list.tableRows().size() <= itemCount && !loaded.hasExpired())
        QCoreApplication::processEvents();
    if (list.tableRows().size() <= itemCount) {
        state.SkipWithError("the list did not show the whole history");
        return;
    }
    QWidget *viewport = list.tableView().viewport();
    bool down = true;
    for (auto _ : state) {
        const std::optional<int> before = list.selectionLeadRow();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &WindowProbe::panel(window);
        const Qt::Key key = down ? Qt::Key_Down : Qt::Key_Up;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        const QDeadlineTimer moved(5000);
        while (list.selectionLeadRow() == before && !moved.hasExpired())
            QCoreApplication::processEvents();
        if (list.selectionLeadRow() == before) {
            state.SkipWithError("the key did not move the selection");
            break;
        }
        // What the key queued: the model's selection, the toolbar, the preview.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        viewport->repaint();
        down = !down;
    }
    state.counters["rows"] = double(list.tableRows().size());
}

} // namespace

BENCHMARK(BM_HotKeyToFocusedWindow)
    ->Args({int(Opening::mouse), defaultItemCount})
    ->Args({int(Opening::caret), defaultItemCount})
    ->Args({int(Opening::silentCaret), defaultItemCount})
    ->Args({int(Opening::mouse), 100'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_HotKeyAfterCapturesWhileHidden)
    ->Arg(defaultItemCount)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_CaptureWhileOpenToPaintedList)
    ->Arg(defaultItemCount)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK(BM_LinkPreviewWhileOpenToPaintedList)
    ->Arg(defaultItemCount)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK(BM_ArrowKeyToPaintedList)->Arg(defaultItemCount)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(50);
