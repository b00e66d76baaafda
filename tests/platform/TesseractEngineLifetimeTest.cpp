#include "TesseractTextRecognizer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QImage pageOfText()
{
    QImage image(900, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(40, 70, QStringLiteral("The engine goes after a while"));
    painter.drawText(40, 130, QStringLiteral("and comes back for the next picture"));
    return image;
}

} // namespace

// The engine and its model take tens of megabytes: they go once no picture has come for the idle time, and the next
// picture brings them back with the same result. A picture within the idle time keeps them.
TEST(TesseractEngineLifetime, TheEngineGoesAfterTheIdleTimeAndComesBackForTheNextPicture)
{
    TesseractTextRecognizer recognizer(nullptr, TesseractTextRecognizer::LineReader::NetworkWhereItRuns, 600ms);
    const QImage page = pageOfText();
    const auto first = recognizer.recognize(page, TextRecognizer::Text);
    ASSERT_TRUE(first) << qPrintable(first.error());
    ASSERT_TRUE(recognizer.hasLoadedEngine());
    const std::optional<QString> text = first->text();
    ASSERT_TRUE(text && text->contains(QStringLiteral("comes back"))) << qPrintable(text.value_or(QString()));

    // Pictures that come more often than the idle time keep the engine.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(300);
        ASSERT_TRUE(recognizer.recognize(page, TextRecognizer::Text));
        EXPECT_TRUE(recognizer.hasLoadedEngine());
    }

    EXPECT_TRUE(QTest::qWaitFor([&] { return !recognizer.hasLoadedEngine(); }, 10000));
    const auto again = recognizer.recognize(page, TextRecognizer::Text);
    ASSERT_TRUE(again) << qPrintable(again.error());
    EXPECT_TRUE(recognizer.hasLoadedEngine());
    EXPECT_EQ(again->text(), text);
}
