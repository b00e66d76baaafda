// The real program's history window with 5,000 and with 100,000 stored items: Down pressed on its list through
// XTest, as a keyboard presses it, timed from the key to the window's picture changing on the display (a strip down
// the list, read by a client of its own, where the selection's highlight moves), and Up likewise to go back. Each
// press waits for the program to be quiet first. Counters: the medians of Down and of Up, the slowest Down, and the
// lower quartile of Down beside its median (this machine now and then charges a press many times its work for
// memory it touches after a rest).
// Then a word typed into the search field: from its last key to the narrowed list painted, less the search's
// specified wait of half a second (the list is read lower down, below where the field's suggestions open), and the
// field emptied again with Backspaces; likewise two letters that most of the stored texts hold, and three words in an
// order that few of them hold.
// VARNISTO_BENCH_PROGRAM runs another build's program for figures side by side.

#include "ProgramFigures.h"
#include "RunningProgram.h"
#include "StoredHistory.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRect>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

using namespace ProgramFigures;

namespace {

const QString windowTitle = QStringLiteral("Clipboard History");

// A narrow strip of the screen across the list's rows, read through a connection of its own, and the keys pressed
// through the same connection.
class ListStrip
{
public:
    ListStrip() : m_display(XOpenDisplay(nullptr)) { }
    ~ListStrip()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ListStrip(const ListStrip &) = delete;
    ListStrip &operator=(const ListStrip &) = delete;

    bool isOpen() const { return m_display; }
    void setArea(const QRect &area) { m_area = area; }

    QByteArray picture() const
    {
        XImage *image = XGetImage(m_display, DefaultRootWindow(m_display), m_area.left(), m_area.top(),
            unsigned(m_area.width()), unsigned(m_area.height()), AllPlanes, ZPixmap);
        if (!image)
            return {};
        QByteArray bytes(image->data, image->bytes_per_line * image->height);
        XDestroyImage(image);
        return bytes;
    }

    void type(const char *text)
    {
        for (const char *c = text; *c; ++c) {
            const KeyCode code = XKeysymToKeycode(m_display, KeySym(*c));
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        }
        XFlush(m_display);
    }

    void press(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display *m_display;
    QRect m_area;
};

// Presses the key and answers the milliseconds until the strip differs from what it showed before; nothing when it
// did not change within five seconds.
std::optional<double> keyToPaint(ListStrip &strip, KeySym key)
{
    const QByteArray before = strip.picture();
    QElapsedTimer elapsed;
    elapsed.start();
    strip.press(key);
    while (elapsed.elapsed() < 5000) {
        if (strip.picture() != before)
            return double(elapsed.nsecsElapsed()) / 1e6;
        QThread::usleep(100);
    }
    return std::nullopt;
}

// Types the text into the search field eleven times, each time emptied again with Backspaces: the milliseconds
// from its last key to the narrowed list painted, less the search's specified wait of half a second. Nothing when
// the list did not change within five seconds.
std::optional<QList<double>> searchTimes(const RunningProgram &program, ListStrip &strip, const char *text)
{
    const qsizetype length = qsizetype(std::strlen(text));
    constexpr double searchWaitMs = 500;
    QList<double> times;
    for (int round = 0; round < 11; ++round) {
        waitUntilQuiet(program.processId(), 300);
        const QByteArray before = strip.picture();
        QElapsedTimer elapsed;
        strip.type(text);
        elapsed.start();
        std::optional<double> painted;
        while (elapsed.elapsed() < 5000) {
            if (strip.picture() != before) {
                painted = double(elapsed.nsecsElapsed()) / 1e6;
                break;
            }
            QThread::usleep(100);
        }
        if (!painted)
            return std::nullopt;
        times.append(*painted - searchWaitMs);
        waitUntilQuiet(program.processId(), 300);
        for (qsizetype n = 0; n < length; ++n)
            strip.press(XK_BackSpace);
    }
    return times;
}

void downKeyToPaintedList(benchmark::State &state)
{
    const qsizetype itemCount = state.range(0);
    StoredHistory::prepareFolders(itemCount);
    if (const auto error = StoredHistory::storeOrdinaryItems(itemCount)) {
        state.SkipWithError(error->toStdString().c_str());
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("varnisto.app.info=true"));
    RunningProgram program(programUnderTest(), environment);
    if (!program.waitForStarted() || !program.waitForHistory(itemCount, 300000)) {
        std::cerr << "Varnisto's output:\n" << program.log().toStdString() << std::endl;
        state.SkipWithError("the program did not start");
        return;
    }
    waitUntilQuiet(program.processId(), 500);
    ListStrip strip;
    if (!strip.isOpen() || !program.openHistoryWindow(windowTitle)) {
        state.SkipWithError("the history window did not open");
        return;
    }
    const auto window = visibleWindowNamed(windowTitle);
    const auto geometry = window ? windowGeometry(*window) : std::nullopt;
    if (!geometry) {
        state.SkipWithError("the history window has no place");
        return;
    }
    // Down the list's left part, below the search field and the toolbar: the selection's highlight and the rows'
    // first letters.
    strip.setArea(QRect(geometry->left() + 24, geometry->top() + 90, 16, qMax(geometry->height() - 120, 60)));
    waitUntilQuiet(program.processId(), 300);

    QList<double> downs, ups;
    for (auto _ : state) {
        waitUntilQuiet(program.processId(), 200);
        const auto down = keyToPaint(strip, XK_Down);
        waitUntilQuiet(program.processId(), 200);
        const auto up = keyToPaint(strip, XK_Up);
        if (!down || !up) {
            std::cerr << "Varnisto's output:\n" << program.log().toStdString() << std::endl;
            state.SkipWithError("the list did not change on the key");
            return;
        }
        downs.append(*down);
        ups.append(*up);
        state.SetIterationTime(*down / 1000.0);
    }
    state.counters["down_ms"] = median(downs);
    state.counters["down_q1_ms"] = lowerQuartile(downs);
    state.counters["down_max_ms"] = maximum(downs);
    state.counters["up_ms"] = median(ups);

    // The searches: a word that about six in ten of the stored texts hold, two letters that nearly nine in ten hold
    // (the list keeps most of the history), and words in an order that about one in five hundred holds.
    strip.setArea(
        QRect(geometry->left() + geometry->width() / 2, geometry->top() + 170, 16, qMax(geometry->height() - 200, 60)));
    const struct
    {
        const char *text;
        std::string counter;
    } searches[] = {{"eiusmod", "search_after_wait"}, {"an", "common_search_after_wait"},
        {"fox jumps over", "rare_search_after_wait"}};
    for (const auto &search : searches) {
        const std::optional<QList<double>> times = searchTimes(program, strip, search.text);
        if (!times) {
            state.SkipWithError("the list did not change on the search");
            return;
        }
        state.counters[search.counter + "_ms"] = median(*times);
        state.counters[search.counter + "_q1_ms"] = lowerQuartile(*times);
        state.counters[search.counter + "_max_ms"] = maximum(*times);
    }
    program.terminate();
}

} // namespace

BENCHMARK(downKeyToPaintedList)
    ->Name("List/DownKeyToPaintedList")
    ->Arg(StoredHistory::ordinaryItemCount)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
