#include "TextCorpus.h"
#include "EnglishModelFiles.h"
#include "TesseractTextRecognizer.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

// Screenshots of real programs (GTK windows with header bars and sidebars at widths that are no multiple of 16, Qt
// dialogs, terminals, office programs, web pages, editors, large bold text, whole desktops): picture by picture, the
// program finds at least as many of the visible words as the engine reading the whole picture, less five in a
// hundred, and over all of them at least as many. With VARNISTO_CORPUS_MISSED set, the words each reader missed in
// each picture are printed as well, with VARNISTO_CORPUS_TEXT the program's text, and VARNISTO_CORPUS_ONLY (a regular
// expression) reads only the pictures whose names it matches.
TEST(TextCorpus, TheProgramFindsAsManyWordsAsTheEngineReadingTheWholePicture)
{
    const QList<TextCorpus::Picture> pictures = TextCorpus::pictures();
    ASSERT_GE(pictures.size(), 30) << qPrintable(TextCorpus::folder());
    TextCorpus::WholePictureEngine engine(EnglishModelFiles::folder());
    ASSERT_TRUE(engine.started()) << qPrintable(EnglishModelFiles::folder());
    TesseractTextRecognizer recognizer;
    const bool printMissed = qEnvironmentVariableIsSet("VARNISTO_CORPUS_MISSED");
    const bool printText = qEnvironmentVariableIsSet("VARNISTO_CORPUS_TEXT");
    const QRegularExpression only(qEnvironmentVariable("VARNISTO_CORPUS_ONLY"));

    qsizetype words = 0;
    qsizetype foundByProgram = 0;
    qsizetype foundByEngine = 0;
    std::cout << "picture                      words  program  engine\n";
    for (const TextCorpus::Picture &picture : pictures) {
        if (!only.match(picture.name).hasMatch())
            continue;
        SCOPED_TRACE(qPrintable(picture.name));
        ASSERT_FALSE(picture.truth.isEmpty());
        const QImage image(picture.path);
        ASSERT_FALSE(image.isNull());
        const auto byProgram = recognizer.recognize(image, TextRecognizer::Text);
        ASSERT_TRUE(byProgram.hasValue()) << qPrintable(byProgram.error());
        const auto byEngine = engine.read(picture.path);
        ASSERT_TRUE(byEngine);
        const qsizetype program = TextCorpus::foundWords(picture.truth, byProgram->text().value_or(QString()));
        const qsizetype whole = TextCorpus::foundWords(picture.truth, byEngine->first);
        const double programRecall = 100.0 * double(program) / double(picture.truth.size());
        const double engineRecall = 100.0 * double(whole) / double(picture.truth.size());
        std::cout << qPrintable(picture.name.leftJustified(28))
                  << QString::number(picture.truth.size()).rightJustified(6).toStdString()
                  << QString::number(programRecall, 'f', 1).rightJustified(8).toStdString() << " %"
                  << QString::number(engineRecall, 'f', 1).rightJustified(7).toStdString() << " %" << std::endl;
        if (printMissed) {
            std::cout << "    missed by the program: "
                      << qPrintable(
                             TextCorpus::missedWords(picture.truth, byProgram->text().value_or(QString())).join(u' '))
                      << "\n    missed by the engine:  "
                      << qPrintable(TextCorpus::missedWords(picture.truth, byEngine->first).join(u' ')) << std::endl;
        }
        if (printText)
            std::cout << qPrintable(byProgram->text().value_or(QString())) << "\n----" << std::endl;
        EXPECT_GE(programRecall, engineRecall - 5.0) << "the program read:\n"
                                                     << qPrintable(byProgram->text().value_or(QString()));
        words += picture.truth.size();
        foundByProgram += program;
        foundByEngine += whole;
    }
    std::cout << "all " << words << " words: the program found " << foundByProgram << ", the engine " << foundByEngine
              << std::endl;
    EXPECT_GE(foundByProgram, foundByEngine);
}
