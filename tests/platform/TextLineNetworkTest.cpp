#include "TextLineNetwork.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The English model as Debian installs it, or where TESSDATA_PREFIX points.
QByteArray englishModel()
{
    const QString folder = qEnvironmentVariableIsSet("TESSDATA_PREFIX")
        ? qEnvironmentVariable("TESSDATA_PREFIX")
        : QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    QFile file(folder + QStringLiteral("/eng.traineddata"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One line of dark text on white, a few pixels of white around its glyphs.
QImage lineImage(const QString &text, const QString &family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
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
    const QByteArray model = englishModel();
    if (model.isEmpty())
        GTEST_SKIP() << "no English model installed";
    const auto network = TextLineNetwork::fromModel(model);
    if (!network)
        GTEST_SKIP() << "this processor lacks the vector instructions the network runs on";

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

TEST(TextLineNetwork, RefusesWhatIsNoModelItRunsAndSurvivesGarbledOnes)
{
    const QByteArray model = englishModel();
    if (model.isEmpty())
        GTEST_SKIP() << "no English model installed";
    if (!TextLineNetwork::fromModel(model))
        GTEST_SKIP() << "this processor lacks the vector instructions the network runs on";

    QByteArray unknownLayer = model;
    // A layer's kind, by its name, that this does not run.
    const qsizetype lstm = unknownLayer.indexOf(QByteArray("\x04\0\0\0LSTM", 8));
    ASSERT_GT(lstm, 0);
    unknownLayer[lstm + 6] = 'X';
    const struct
    {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        {"empty", {}},
        {"text", QByteArrayLiteral("not a model at all")},
        {"the first half", model.left(model.size() / 2)},
        {"a layer of another kind", unknownLayer},
    };
    for (const auto &row : refused)
        EXPECT_EQ(TextLineNetwork::fromModel(row.bytes), nullptr) << row.name;

    // Sizes and counts overwritten all through the network: refused, or read and run, never read beyond the file.
    const QImage line = lineImage(QStringLiteral("garbled"), QStringLiteral("DejaVu Sans"), 14);
    for (qsizetype at = 200; at < 400'000; at += 9973) {
        QByteArray garbled = model;
        for (qsizetype i = at; i < at + 8; ++i)
            garbled[i] = char(0x7f);
        if (const auto network = TextLineNetwork::fromModel(garbled))
            (void)network->readLine(line);
    }
}
