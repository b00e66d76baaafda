// What text recognition leaves behind in the real program's memory, read from /proc/<pid>/status: the program's
// resident size (VmRSS, settled) idle before any picture, after each of three text-dense 1080p screenshots (two
// pages of 55 lines in two faces and the desktop screenshot) once it is quiet again, and after the recogniser's idle
// time (TesseractTextRecognizer::defaultEngineIdleTime, 60 s) without pictures. The goal: at most 15 MiB above the
// idle figure once the pictures are done with. Set VARNISTO_BENCH_PROGRAM to measure another build.
//
// - Memory/AfterRecognition: before_MiB, after_1_MiB .. after_3_MiB, after_idle_MiB (each settled) and
//   above_before_MiB (after_idle less before), split into the program's own memory (above_before_anon_MiB) and the
//   pages of mapped files (above_before_file_MiB); the peak while the pictures were read (peak_MiB); engine_let_go
//   when the program said it let the engine go (a build that does not say so is given 75 s).

#include "ProgramFigures.h"
#include "RunningProgram.h"
#include "ScreenshotFixture.h"
#include "StoredHistory.h"
#include "TextPageFixture.h"

#include <QBuffer>
#include <QImage>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

using namespace ProgramFigures;

namespace {

const QString recognitionFinished = QStringLiteral("recognition finished");

double mebibytes(qint64 kibibytes)
{
    return double(kibibytes) / 1024.0;
}

QByteArray png(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

void memoryAfterRecognition(benchmark::State &state)
{
    const QList<QImage> pictures = {TextPageFixture::image(TextPageFixture::fullPageLineCount),
        TextPageFixture::image(TextPageFixture::fullPageLineCount, QStringLiteral("Noto Sans")),
        ScreenshotFixture::image()};
    QList<QString> files;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        files.append(writeFile(QStringLiteral("picture%1.png").arg(i), png(pictures.at(i))));

    for (auto _ : state) {
        StoredHistory::prepareFolders();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral("varnisto.app.info=true\nvarnisto.services.debug=true\nvarnisto.platform.debug=true"));
        RunningProgram program(programUnderTest(), environment);
        if (!program.waitForStarted() || !program.waitForHistory(0, 60000)) {
            std::cerr << "Varnisto's output:\n" << program.log().toStdString() << std::endl;
            state.SkipWithError("the program did not start");
            return;
        }
        const qint64 pid = program.processId();
        pause(1500);
        waitUntilQuiet(pid);
        const auto before = program.settledResidentKiB();
        const auto beforeAnonymous = statusKiB(pid, "RssAnon");
        const auto beforeFile = statusKiB(pid, "RssFile");
        if (!before) {
            state.SkipWithError("the program did not settle after its start");
            return;
        }
        resetPeak(pid);
        QList<qint64> after;
        std::unique_ptr<XclipOwner> owner;
        for (qsizetype i = 0; i < files.size(); ++i) {
            auto next = std::make_unique<XclipOwner>(files.at(i), QStringLiteral("image/png"));
            if (owner)
                owner->waitUntilReplaced();
            owner = std::move(next);
            if (!program.waitForLog(recognitionFinished, int(i + 1), 120000)) {
                std::cerr << "Varnisto's output:\n" << program.log().toStdString() << std::endl;
                state.SkipWithError("a picture was not recognised");
                return;
            }
            waitUntilQuiet(pid, 3000);
            const auto resident = program.settledResidentKiB();
            if (!resident) {
                state.SkipWithError("the program did not settle after a picture");
                return;
            }
            after.append(*resident);
        }
        const auto peak = statusKiB(pid, "VmHWM");
        // The recogniser's idle time and a little more (a build that says when it lets the engine go, a little
        // more after that).
        program.waitForLog(QStringLiteral("engine was let go"), 1, 75000);
        pause(1000);
        const auto idle = program.settledResidentKiB();
        const auto idleAnonymous = statusKiB(pid, "RssAnon");
        const auto idleFile = statusKiB(pid, "RssFile");
        if (!idle || !peak || !beforeAnonymous || !beforeFile || !idleAnonymous || !idleFile) {
            state.SkipWithError("the program did not settle after its idle time");
            return;
        }
        state.SetIterationTime(1.0);
        state.counters["before_MiB"] = mebibytes(*before);
        for (qsizetype i = 0; i < after.size(); ++i)
            state.counters[QStringLiteral("after_%1_MiB").arg(i + 1).toStdString()] = mebibytes(after.at(i));
        state.counters["after_idle_MiB"] = mebibytes(*idle);
        state.counters["above_before_MiB"] = mebibytes(*idle - *before);
        state.counters["peak_MiB"] = mebibytes(*peak);
        // Of the resident size above the idle figure, the program's own memory and the pages of files it maps (the
        // engine's libraries, loaded at the first picture, stay).
        state.counters["above_before_anon_MiB"] = mebibytes(*idleAnonymous - *beforeAnonymous);
        state.counters["above_before_file_MiB"] = mebibytes(*idleFile - *beforeFile);
        if (program.log().contains(QStringLiteral("engine was let go")))
            state.counters["engine_let_go"] = 1;
        program.terminate();
    }
}

} // namespace

BENCHMARK(memoryAfterRecognition)
    ->Name("Memory/AfterRecognition")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
