#include "TestApplication.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>

int main(int argc, char **argv)
{
    // A text recogniser that meets a recognition model the program does not know starts its program again to try the
    // model (TesseractTextRecognizer::modelCheckArgument): a test program cannot, and says so at once, rather than
    // run its tests again; recognition is then off for that run.
    if (argc == 3 && std::strcmp(argv[1], "--check-recognition-model") == 0)
        return 3;
    QApplication app(argc, argv);
    prepareTestApplication();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
