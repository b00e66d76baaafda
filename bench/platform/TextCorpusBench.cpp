#include "EnglishModelFiles.h"
#include "TesseractTextRecognizer.h"
#include "TextCorpus.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <iostream>

namespace {

double childrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of `tesseract picture.png - -l eng` with one OpenMP thread, as a user runs it (its start and
// the model's loading included); nothing where the command is not installed.
std::optional<double> commandCpuSeconds(const QString &path)
{
    const QString command = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (command.isEmpty())
        return std::nullopt;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const double before = childrenCpuSeconds();
    process.start(command, {path, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return std::nullopt;
    return childrenCpuSeconds() - before;
}

// The screenshots of real programs (tests/fixtures/text-corpus) read by the program and by the engine reading each
// whole picture (as `tesseract picture.png - -l eng` does), both on one thread: for each picture the share of its
// visible words that each found and the processor time each took; then the totals and the program's time over the
// engine's. Where the tesseract command is installed, also its time for each picture as a user runs it, with its start
// and the model's loading. The program's goal: no fewer words, at most half the engine's time.
void BM_ReadTheCorpusOfRealScreenshots(benchmark::State &state)
{
    // The engine's own OpenMP runtime, where it reaches it, gets one thread (the program's entry points run its
    // parallel work on the calling thread anyway).
    qputenv("OMP_THREAD_LIMIT", "1");
    const QList<TextCorpus::Picture> pictures = TextCorpus::pictures();
    TextCorpus::WholePictureEngine engine(EnglishModelFiles::folder());
    if (pictures.isEmpty() || !engine.started()) {
        state.SkipWithError("no corpus or no English model");
        return;
    }
    TesseractTextRecognizer recognizer;
    // The engines are loaded before the first picture is measured.
    (void)recognizer.recognize(QImage(pictures.first().path), TextRecognizer::Text);

    qsizetype words = 0;
    qsizetype foundByProgram = 0;
    qsizetype foundByEngine = 0;
    double programCpu = 0;
    double engineCpu = 0;
    std::optional<double> commandCpu = 0.0;
    for (auto _ : state) {
        words = foundByProgram = foundByEngine = 0;
        programCpu = engineCpu = 0;
        commandCpu = 0.0;
        std::cout
            << "picture                      words   program recall, cpu s   engine recall, cpu s  command cpu s\n";
        for (const TextCorpus::Picture &picture : pictures) {
            const QImage image(picture.path);
            const double started = TextCorpus::threadCpuSeconds();
            const auto byProgram = recognizer.recognize(image, TextRecognizer::Text);
            const double programSeconds = TextCorpus::threadCpuSeconds() - started;
            const auto byEngine = engine.read(picture.path);
            if (!byProgram.hasValue() || !byEngine) {
                state.SkipWithError("a picture could not be read");
                return;
            }
            const qsizetype program = TextCorpus::foundWords(picture.truth, byProgram->text().value_or(QString()));
            const qsizetype whole = TextCorpus::foundWords(picture.truth, byEngine->first);
            const auto percent = [&](qsizetype found) {
                return QString::number(100.0 * double(found) / double(qMax<qsizetype>(1, picture.truth.size())), 'f', 1)
                    .rightJustified(7);
            };
            std::cout << qPrintable(picture.name.leftJustified(28))
                      << qPrintable(QString::number(picture.truth.size()).rightJustified(6))
                      << qPrintable(percent(program)) << " %"
                      << qPrintable(QString::number(programSeconds, 'f', 3).rightJustified(9))
                      << qPrintable(percent(whole)) << " %"
                      << qPrintable(QString::number(byEngine->second, 'f', 3).rightJustified(9));
            const auto command = commandCpuSeconds(picture.path);
            if (command)
                std::cout << qPrintable(QString::number(*command, 'f', 3).rightJustified(15));
            std::cout << '\n';
            commandCpu = command && commandCpu ? std::optional(*commandCpu + *command) : std::nullopt;
            words += picture.truth.size();
            foundByProgram += program;
            foundByEngine += whole;
            programCpu += programSeconds;
            engineCpu += byEngine->second;
        }
        std::cout << "all " << words << " words: the program found " << foundByProgram << " in " << programCpu
                  << " s, the engine " << foundByEngine << " in " << engineCpu << " s; the program's time is "
                  << programCpu / engineCpu << " of the engine's" << std::endl;
        if (commandCpu)
            std::cout << "the tesseract command took " << *commandCpu << " s; the program's time is "
                      << programCpu / *commandCpu << " of the command's" << std::endl;
    }
    state.counters["pictures"] = double(pictures.size());
    state.counters["words"] = double(words);
    state.counters["program_recall"] = double(foundByProgram) / double(words);
    state.counters["engine_recall"] = double(foundByEngine) / double(words);
    state.counters["program_cpu_s"] = programCpu;
    state.counters["engine_cpu_s"] = engineCpu;
    state.counters["cpu_ratio"] = programCpu / engineCpu;
    if (commandCpu) {
        state.counters["command_cpu_s"] = *commandCpu;
        state.counters["command_cpu_ratio"] = programCpu / *commandCpu;
    }
}
BENCHMARK(BM_ReadTheCorpusOfRealScreenshots)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
