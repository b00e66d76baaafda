// From the paste request to the text in the target window: our window has the focus, the paste gives it back to the
// text field the user was in, posts Ctrl+V, and the field reads the clipboard. And from the paste request to the
// Ctrl+V in the window of another application that does not ask about the clipboard when it changes hands, which a
// paste waits for: the first paste waits for the question, the later ones know better. And from the paste request
// to the text pasted by another application that asks the clipboard's new owner for its targets at once, late, only
// the first time or never, first and later.

#include "PasteService.h"
#include "x11/X11KeyPoster.h"

#include "ClipboardWatchingWindow.h"
#include "KeyboardTestSupport.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void pasteIntoTheWindowThatWasActive(benchmark::State &state)
{
    QLineEdit receiver;
    receiver.setGeometry(100, 100, 400, 40);
    QWidget ourWindow;
    ourWindow.setGeometry(600, 100, 300, 300);
    QClipboardTestPasteboard pasteboard;
    X11KeyPoster poster;
    EventLoopScheduler scheduler;
    PasteService service(pasteboard, poster, scheduler);
    if (!poster.isTrusted()) {
        state.SkipWithError("the display has no XTEST");
        return;
    }

    int round = 0;
    for (auto _ : state) {
        receiver.clear();
        if (!bringToFront(receiver)) {
            state.SkipWithError("the receiving window did not take the focus");
            return;
        }
        poster.rememberTargetWindow();
        if (!bringToFront(ourWindow)) {
            state.SkipWithError("our window did not take the focus");
            return;
        }
        ClipboardItem item;
        item.kind = ClipboardKind::text;
        item.text = QStringLiteral("Pasted text %1").arg(++round);

        QEventLoop loop;
        QObject::connect(&receiver, &QLineEdit::textChanged, &loop, [&] {
            if (receiver.text() == *item.text)
                loop.quit();
        });
        QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
        QElapsedTimer clock;
        clock.start();
        if (!service.paste(item, PasteVariant::standard)) {
            state.SkipWithError("the paste failed");
            return;
        }
        if (loop.exec() != 0) {
            state.SkipWithError("the text did not arrive");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

// Makes another client's window the active one, asking the window manager again while it has not done so.
bool activate(const QByteArray &window)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::fromUtf8(window)});
        const bool active = waitUntil(
            [&] {
                QProcess query;
                query.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
                query.waitForFinished();
                return query.readAllStandardOutput().trimmed() == window;
            },
            500);
        if (active)
            return true;
    }
    return false;
}

// xev, another client, reports every key that reaches its window on its output.
void pasteIntoAnotherApplication(benchmark::State &state)
{
    QWidget ourWindow;
    ourWindow.setGeometry(600, 100, 300, 300);
    QClipboardTestPasteboard pasteboard;
    X11KeyPoster poster;
    EventLoopScheduler scheduler;
    PasteService service(pasteboard, poster, scheduler);
    if (!poster.isTrusted()) {
        state.SkipWithError("the display has no XTEST");
        return;
    }
    QProcess xev;
    xev.start(QStringLiteral("xev"),
        {QStringLiteral("-event"), QStringLiteral("keyboard"), QStringLiteral("-name"),
            QStringLiteral("Paste Receiver")});
    QByteArray window;
    waitUntil([&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^Paste Receiver$")});
        search.waitForFinished();
        window = search.readAllStandardOutput().trimmed();
        return !window.isEmpty();
    });
    if (window.isEmpty()) {
        state.SkipWithError("xev did not show its window");
        return;
    }

    int round = 0;
    for (auto _ : state) {
        if (!activate(window)) {
            state.SkipWithError("xev's window did not become active");
            return;
        }
        poster.rememberTargetWindow();
        // Qt may hear of the focus before the window manager is done with it: the window manager is asked too.
        if (!bringToFront(ourWindow) || !activate(QByteArray::number(ourWindow.winId()))) {
            state.SkipWithError("our window did not take the focus");
            return;
        }
        ClipboardItem item;
        item.kind = ClipboardKind::text;
        item.text = QStringLiteral("Pasted text %1").arg(++round);
        QByteArray reported = xev.readAllStandardOutput();
        QElapsedTimer clock;
        clock.start();
        if (!service.paste(item, PasteVariant::standard)) {
            state.SkipWithError("the paste failed");
            return;
        }
        // The release of V, the last key but the modifier's.
        if (!waitUntil(
                [&] {
                    reported += xev.readAllStandardOutput();
                    const qsizetype release = reported.indexOf("KeyRelease");
                    return release >= 0 && reported.indexOf("(keysym 0x76, v)", release) >= 0;
                },
                5000)) {
            state.SkipWithError(("the keys did not arrive in round " + std::to_string(round)).c_str());
            return;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        // The first paste is the one that waits for the question.
        if (round == 1)
            state.counters["first_paste_ms"] = seconds * 1000;
    }
    xev.kill();
    xev.waitForFinished();
}

// The counters: the first paste, the later ones (mean and slowest), and the pastes that the application took no notice
// of because the key came before it had asked.
void pasteIntoAnApplicationThatAsks(benchmark::State &state, ClipboardWatchingWindow::Asking asking)
{
    QClipboardTestPasteboard pasteboard;
    X11KeyPoster poster;
    EventLoopScheduler scheduler;
    PasteService service(pasteboard, poster, scheduler);
    if (!poster.isTrusted()) {
        state.SkipWithError("the display has no XTEST");
        return;
    }
    ClipboardWatchingWindow target(asking);
    if (!activate(QByteArray::number(target.window()))) {
        state.SkipWithError("the application's window did not become active");
        return;
    }

    int round = 0;
    double firstMs = 0;
    double laterTotalMs = 0;
    double laterSlowestMs = 0;
    for (auto _ : state) {
        ClipboardItem item;
        item.kind = ClipboardKind::text;
        item.text = QStringLiteral("Pasted text %1 ").arg(++round);
        const QByteArray expected = target.pasted() + item.text->toUtf8();
        const int ignoredBefore = target.ignoredPasteKeys();
        QElapsedTimer clock;
        clock.start();
        if (!service.paste(item, PasteVariant::standard)) {
            state.SkipWithError("the paste failed");
            return;
        }
        if (!waitUntil([&] { return target.pasted() == expected || target.ignoredPasteKeys() > ignoredBefore; })) {
            state.SkipWithError(("the keys did not arrive in round " + std::to_string(round)).c_str());
            return;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        if (round == 1) {
            firstMs = ms;
        } else {
            laterTotalMs += ms;
            laterSlowestMs = std::max(laterSlowestMs, ms);
        }
        // One that asks late does so after a key that came too early: the next paste comes once it has.
        waitUntil([&] { return target.canPaste(); });
    }
    state.counters["first_paste_ms"] = firstMs;
    state.counters["later_paste_ms"] = round > 1 ? laterTotalMs / (round - 1) : 0;
    state.counters["slowest_later_paste_ms"] = laterSlowestMs;
    state.counters["lost_pastes"] = target.ignoredPasteKeys();
}

void tenPastes(benchmark::internal::Benchmark *run)
{
    run->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}

} // namespace

BENCHMARK(pasteIntoTheWindowThatWasActive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(pasteIntoAnotherApplication)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(pasteIntoAnApplicationThatAsks, atOnce, ClipboardWatchingWindow::Asking::atOnce)->Apply(tenPastes);
BENCHMARK_CAPTURE(pasteIntoAnApplicationThatAsks, late, ClipboardWatchingWindow::Asking::late)->Apply(tenPastes);
BENCHMARK_CAPTURE(pasteIntoAnApplicationThatAsks, onlyFirst, ClipboardWatchingWindow::Asking::onlyFirst)
    ->Apply(tenPastes);
BENCHMARK_CAPTURE(pasteIntoAnApplicationThatAsks, never, ClipboardWatchingWindow::Asking::never)->Apply(tenPastes);
