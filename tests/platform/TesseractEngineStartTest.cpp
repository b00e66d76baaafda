#include "TesseractTextRecognizer.h"

#include <QFile>
#include <QImage>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// What the process writes to its error output while `work` runs.
template<typename Work> QByteArray errorOutputOf(Work work)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "no capture file";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    QFile written(capture.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

} // namespace

TEST(TesseractEngineStart, TheEnginesImageLibraryWritesNothingToTheErrorOutput)
{
    // Spreadsheets' grids make the engine ask its image library for boxes outside a picture, which the library
    // reports as errors of its own on the error output, a line each: where a user started the program from a
    // terminal, or in the session's log, they read as the program's faults.
    TesseractTextRecognizer recognizer;
    const QByteArray written = errorOutputOf([&] {
        for (const char *name : {"calc-budget.png", "calc-rota.png", "desktop-browser-office.png"}) {
            const QImage picture(QStringLiteral(VARNISTO_TEXT_CORPUS_FOLDER "/") + QString::fromLatin1(name));
            ASSERT_FALSE(picture.isNull()) << name;
            EXPECT_TRUE(recognizer.recognize(picture, TextRecognizer::Text).hasValue()) << name;
        }
    });
    EXPECT_FALSE(written.contains("Error in")) << written.left(400).constData();
}
