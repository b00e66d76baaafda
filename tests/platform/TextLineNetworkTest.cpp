#include "TextLineNetwork.h"

#include "EnglishModelFiles.h"
#include "TextLineKernels.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace {

// The English model, as Debian installs it or where TESSDATA_PREFIX points. Where its package is installed (as
// scripts/install-deps installs it) and the model is missing, that is a fault: the test fails rather than skips.
#define REQUIRE_ENGLISH_MODEL(model)                                                                                   \
    if ((model).isEmpty()) {                                                                                           \
        if (EnglishModelFiles::modelPackageInstalled())                                                                \
            FAIL() << "tesseract-ocr-eng is installed, but its model is not in "                                       \
                   << qPrintable(EnglishModelFiles::folder());                                                         \
        GTEST_SKIP() << "no English model installed";                                                                  \
    }

// The network of the model; none only where the processor cannot run it (then the test skips).
#define REQUIRE_NETWORK(network, model)                                                                                \
    TextLineNetwork::Refusal refusal = TextLineNetwork::Refusal::None;                                                 \
    const auto network = TextLineNetwork::fromModel(model, &refusal);                                                  \
    if (!network) {                                                                                                    \
        ASSERT_TRUE(                                                                                                   \
            refusal == TextLineNetwork::Refusal::NoVectorUnits || refusal == TextLineNetwork::Refusal::OtherProcessor) \
            << "the installed model is refused: " << int(refusal);                                                     \
        GTEST_SKIP() << "this processor lacks the vector instructions the network runs on";                            \
    }

// One line of dark text on white, a few pixels of white around its glyphs; with `fullHinting`, its glyphs fitted to the
// pixels as a desktop's full hinting fits them.
QImage lineImage(const QString &text, const QString &family, int pixelSize, bool fullHinting = false)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    if (fullHinting)
        font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 6, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(4, 3 + metrics.ascent(), text);
    return image;
}

} // namespace

TEST(TextLineNetwork, ReadsALineAsDrawnAndNothingFromBlankOrTinyImages)
{
    const QByteArray model = EnglishModelFiles::model();
    REQUIRE_ENGLISH_MODEL(model);
    REQUIRE_NETWORK(network, model);

    const QString text = QStringLiteral("Invoice 2024-117 went to anna@example.org at 09:30, paid in full.");
    for (const auto &[family, size] : {std::pair {QStringLiteral("DejaVu Sans"), 14},
             std::pair {QStringLiteral("Noto Sans"), 12}, std::pair {QStringLiteral("DejaVu Sans Mono"), 13}})
        EXPECT_EQ(network->readLine(lineImage(text, family, size)), text) << qPrintable(family) << " " << size;

    QImage blank(600, 30, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    EXPECT_EQ(network->readLine(blank), QString());
    for (const QSize size : {QSize(1, 1), QSize(2, 40), QSize(400, 1)}) {
        QImage tiny(size, QImage::Format_Grayscale8);
        tiny.fill(Qt::black);
        EXPECT_EQ(network->readLine(tiny), QString()) << size.width() << "x" << size.height();
    }
    EXPECT_EQ(network->readLine(QImage()), QString());
}

TEST(TextLineNetwork, KeepsTheNarrowSpacesOfSmallScreenTextAndAddsNoneToMonospacedCode)
{
    const QByteArray model = EnglishModelFiles::model();
    REQUIRE_ENGLISH_MODEL(model);
    REQUIRE_NETWORK(network, model);

    // A status bar's or a list's small text leaves a space of three or four pixels between words, which the network
    // alone reads as none ("Ln1, Col1", "2.0kB"); a monospaced face sets narrow signs as far apart from their
    // neighbours, and they stay together.
    const struct
    {
        const char *family;
        int pixelSize;
        const char *text;
        bool fullHinting = false;
    } lines[] = {
        {"Noto Sans", 11, "Page 1 of 1"},
        {"Noto Sans", 12, "Ln 1, Col 1"},
        {"Noto Sans", 12, "12.8 GB complete"},
        {"DejaVu Sans", 12, "2.0 kB Plain Text Tab Width: 8"},
        {"DejaVu Sans", 13, "Ln 1, Col 1"},
        {"DejaVu Sans", 15, "Ln 1, Col 1"},
        {"DejaVu Sans Mono", 13, "-rw-r--r-- 1 root root 18342 Mar 12"},
        {"Nimbus Mono PS", 13, "net = Decimal(0)"},
        {"Nimbus Mono PS", 13, "amount = line_total(line[1])"},
        {"Nimbus Mono PS", 15, "net = Decimal(0)"},
        {"Noto Sans", 13, "2.0 kB", true},
        {"DejaVu Sans", 13, "2.0 kB", true},
        {"Noto Sans", 12, "96 kB Spreadsheet", true},
        {"DejaVu Sans", 12, "640 kB Image", true},
        {"DejaVu Sans Mono", 13, "the 3rd try at 1920x1080 px"},
    };
    for (const auto &line : lines) {
        const QString text = QString::fromUtf8(line.text);
        EXPECT_EQ(
            network->readLine(lineImage(text, QString::fromUtf8(line.family), line.pixelSize, line.fullHinting)), text)
            << line.family << " " << line.pixelSize;
    }
}

TEST(TextLineNetwork, RefusesWhatIsNoModelItRunsAndSurvivesGarbledOnes)
{
    const QByteArray model = EnglishModelFiles::model();
    REQUIRE_ENGLISH_MODEL(model);
    EXPECT_TRUE(TextLineNetwork::isWholeModel(model));
    EXPECT_TRUE(TextLineNetwork::isCheckedModel(model));

    QByteArray unknownLayer = model;
    // A layer's kind, by its name, that neither this nor the engine knows.
    const qsizetype lstm = unknownLayer.indexOf(QByteArray("\x04\0\0\0LSTM", 8));
    ASSERT_GT(lstm, 0);
    unknownLayer[lstm + 6] = 'X';
    // What the engine asserts on, and ends the process with, rather than refusing.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } damaged[] = {
        {"empty", {}},
        {"text", QByteArrayLiteral("not a model at all")},
        {"the first half", model.left(model.size() / 2)},
        {"its last kilobyte cut off", model.chopped(1024)},
        {"a layer of another kind", unknownLayer},
        {"64 random bytes at the network's start", EnglishModelFiles::withRandomNetworkStart(model)},
        {"the network's counts set to 0x7fffffff", EnglishModelFiles::withCountsOverwritten(model)},
    };
    for (const auto &row : damaged) {
        EXPECT_FALSE(TextLineNetwork::isWholeModel(row.bytes)) << row.name;
        TextLineNetwork::Refusal refusal = TextLineNetwork::Refusal::None;
        EXPECT_EQ(TextLineNetwork::fromModel(row.bytes, &refusal), nullptr) << row.name;
        // Which of them are damaged is the engine's to judge, in a process of its own, but for the models the
        // network knows.
        EXPECT_EQ(refusal,
            TextLineNetwork::isCheckedModel(row.bytes) ? TextLineNetwork::Refusal::DamagedModel
                                                       : TextLineNetwork::Refusal::UnknownModel)
            << row.name;
    }

    // A model the network knows, with a part it does not read refused by name: its word list in another format, and
    // the same with one weight changed, which the network does not know (the engine reads both).
    const QByteArray otherWordList = EnglishModelFiles::withWordListOfAnotherFormat(model);
    const QByteArray otherWordListAndWeight = EnglishModelFiles::withOneNetworkByteChanged(otherWordList);
    ASSERT_TRUE(TextLineNetwork::isCheckedModel(otherWordList));
    ASSERT_FALSE(TextLineNetwork::isCheckedModel(otherWordListAndWeight));
    for (const QByteArray &other : {otherWordList, otherWordListAndWeight}) {
        QString refusedPart;
        EXPECT_FALSE(TextLineNetwork::isWholeModel(other, &refusedPart));
        EXPECT_EQ(refusedPart, QStringLiteral("the dictionary's word list"));
    }
    TextLineNetwork::Refusal refusal = TextLineNetwork::Refusal::None;
    EXPECT_EQ(TextLineNetwork::fromModel(otherWordList, &refusal), nullptr);
    EXPECT_EQ(refusal, TextLineNetwork::Refusal::DamagedModel);
    EXPECT_EQ(TextLineNetwork::fromModel(otherWordListAndWeight, &refusal), nullptr);
    EXPECT_EQ(refusal, TextLineNetwork::Refusal::UnknownModel);

    // Models that read whole but are not the one the network was checked against go to the engine: one that
    // differs by one weight, and one with its network in floating point (as the "best" models are).
    const QByteArray floatingPoint = EnglishModelFiles::withFloatNetwork(model);
    ASSERT_FALSE(floatingPoint.isEmpty());
    for (const QByteArray &other : {EnglishModelFiles::withOneNetworkByteChanged(model), floatingPoint}) {
        EXPECT_TRUE(TextLineNetwork::isWholeModel(other));
        TextLineNetwork::Refusal refusal = TextLineNetwork::Refusal::None;
        EXPECT_EQ(TextLineNetwork::fromModel(other, &refusal), nullptr);
        if (TextLineKernels::available() != TextLineKernels::Level::None) {
            EXPECT_EQ(refusal, TextLineNetwork::Refusal::UnknownModel);
        }
    }

    // Sizes and counts overwritten all through the file: read whole or not, never read beyond the file; within
    // the network, never run.
    const auto network = EnglishModelFiles::networkPart(model);
    ASSERT_TRUE(network);
    for (qsizetype at = 4; at < model.size(); at += 9973) {
        QByteArray garbled = model;
        for (qsizetype i = at; i < std::min(model.size(), at + 8); ++i)
            garbled[i] = char(0x7f);
        (void)TextLineNetwork::isWholeModel(garbled);
        const auto lineNetwork = TextLineNetwork::fromModel(garbled);
        if (at >= network->first && at < network->first + network->second) {
            EXPECT_EQ(lineNetwork, nullptr) << at;
        }
    }
}

// The kernels are built where the target processor is x86-64 (src/platform/CMakeLists.txt).
#if defined(__x86_64__)
// Most desktops run the AVX2 sums, while a processor with AVX-512 VNNI (as this one may be) runs the other: both
// give the same sums for the same weights and input, over the whole range of both and for rows of every length the
// network has.
TEST(TextLineKernels, AvxTwoAndVnniSumsAgree)
{
    using namespace TextLineKernels;
    if (available() == Level::None)
        GTEST_SKIP() << "this processor has no AVX2";
    QRandomGenerator random(74);
    for (const int inputs : {9, 36, 144, 289, 1000}) {
        const int stride = (inputs + 31) / 32 * 32;
        const int paddedRows = 48;
        std::vector<int8_t> weights(std::size_t(paddedRows) * stride, 0);
        std::vector<int8_t> input(stride, 0);
        for (int r = 0; r < paddedRows; ++r) {
            for (int i = 0; i < inputs; ++i)
                weights[std::size_t(r) * stride + i] = int8_t(int(random.bounded(255)) - 127);
        }
        // The extremes first, then anything within them.
        for (int i = 0; i < inputs; ++i)
            input[i] = int8_t(i < 4 ? (i % 2 ? 127 : -127) : int(random.bounded(255)) - 127);
        std::vector<int32_t> expected(paddedRows, 0);
        for (int r = 0; r < paddedRows; ++r) {
            for (int i = 0; i < stride; ++i)
                expected[r] += int32_t(weights[std::size_t(r) * stride + i]) * input[i];
        }
        Rows rows;
        rows.weights = weights.data();
        rows.stride = stride;
        rows.paddedRows = paddedRows;
        std::vector<int32_t> avx2(paddedRows, 0);
        sumRowsAvx2(rows, input.data(), avx2.data());
        EXPECT_EQ(avx2, expected) << inputs << " inputs";
        if (available() != Level::Vnni)
            continue;
        // The layout TextLineNetwork makes for the VNNI sums.
        std::vector<int8_t> interleaved(weights.size(), 0);
        std::vector<int32_t> shiftedSums(paddedRows, 0);
        interleave(rows, interleaved.data(), shiftedSums.data());
        rows.interleaved = interleaved.data();
        rows.shiftedSums = shiftedSums.data();
        std::vector<int32_t> vnni(paddedRows, 0);
        sumRowsVnni(rows, input.data(), vnni.data());
        EXPECT_EQ(vnni, avx2) << inputs << " inputs";
    }
    if (available() != Level::Vnni)
        std::cout << "The AVX2 sums agree; this processor has no AVX-512 VNNI for the other half." << std::endl;
}
#endif
