#define ZX_USE_UTF8
#include "PanelScreenshotFixture.h"
#include "ScreenshotFixture.h"
#include "TesseractTextRecognizer.h"
#include "TestSupport.h"
#include "TextPageFixture.h"
#include "TextStructure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A white image with the lines written in a plain sans-serif face, as a screenshot of a text would be.
QImage imageWithLines(const QStringList &lines, QSize size = {900, 300}, QColor background = Qt::white)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 60;
    for (const QString &line : lines) {
        painter.drawText(40, y, line);
        y += 56;
    }
    return image;
}

void drawQRCode(QImage &image, const std::string &payload, QPoint at, int side = 240)
{
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).encode(payload, side, side);
    QPainter painter(&image);
    painter.fillRect(QRect(at, QSize(matrix.width(), matrix.height())), Qt::white);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, y))
                painter.fillRect(at.x() + x, at.y() + y, 1, 1, Qt::black);
        }
    }
}

// Lines of text as a program paints them: a face, a size, with or without anti-aliasing, on a background graded
// from top to bottom (the same colour twice: flat).
struct PaintedLines
{
    QString family;
    int pixelSize;
    bool bold;
    bool antialiased;
    QColor top;
    QColor bottom;
    QColor ink;
    QStringList lines;
};

QImage paintedLines(const PaintedLines &text)
{
    QFont font(text.family);
    font.setPixelSize(text.pixelSize);
    font.setBold(text.bold);
    if (!text.antialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : text.lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    const int spacing = metrics.height() * 3 / 2;
    QImage image(width + 80, 40 + int(text.lines.size()) * spacing, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, text.top);
    gradient.setColorAt(1, text.bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::TextAntialiasing, text.antialiased);
    painter.setFont(font);
    painter.setPen(text.ink);
    for (qsizetype i = 0; i < text.lines.size(); ++i)
        painter.drawText(40, 20 + metrics.ascent() + int(i) * spacing, text.lines.at(i));
    return image;
}

// How many characters must be inserted, removed or replaced to turn one text into the other.
qsizetype characterErrors(const QString &read, const QString &expected)
{
    std::vector<qsizetype> previous(std::size_t(expected.size()) + 1);
    std::vector<qsizetype> current(previous.size());
    for (std::size_t j = 0; j < previous.size(); ++j)
        previous[j] = qsizetype(j);
    for (qsizetype i = 1; i <= read.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= expected.size(); ++j) {
            const qsizetype replaced = previous[std::size_t(j - 1)] + (read.at(i - 1) == expected.at(j - 1) ? 0 : 1);
            current[std::size_t(j)]
                = std::min({replaced, previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    return previous.back();
}

} // namespace

TEST(ImageRecognition, JoinedTrimsDropsEmptiesAndIsNothingWhenNothingIsLeft)
{
    const struct
    {
        QStringList pieces;
        std::optional<QString> joined;
    } cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral(" "), QStringLiteral("\n"), QString()}, std::nullopt},
        {{QStringLiteral("  one \n"), QString(), QStringLiteral("\ttwo")}, QStringLiteral("one\ntwo")},
        {{QStringLiteral("a b")}, QStringLiteral("a b")},
    };
    for (const auto &row : cases)
        EXPECT_EQ(ImageRecognition::joined(row.pieces), row.joined) << qPrintable(row.pieces.join(u'|'));
}

TEST(TesseractTextRecognizer, ReadsTheLinesAndTheQRCodeOfAnImage)
{
    TesseractTextRecognizer recognizer;
    const QStringList lines = {QStringLiteral("The quick brown fox jumps over"), QStringLiteral("the lazy dog 1234")};
    // A transparent background must read as white, not as black.
    for (const QColor background : {QColor(Qt::white), QColor(Qt::transparent)}) {
        QImage image = imageWithLines(lines, {1000, 420}, background);
        drawQRCode(image, "https://example.org/päth?q=1", {700, 160});
        const auto result = recognizer.recognize(image);
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error());
        EXPECT_EQ(result->text(), lines.join(u'\n')) << qPrintable(background.name(QColor::HexArgb));
        EXPECT_EQ(result->qrText(), QStringLiteral("https://example.org/päth?q=1"));
    }
}

TEST(TesseractTextRecognizer, AnEmptyPictureHasNeitherTextNorQRCode)
{
    TesseractTextRecognizer recognizer;
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const auto result = recognizer.recognize(image);
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result->text(), std::nullopt);
    EXPECT_EQ(result->qrText(), std::nullopt);
    // A null image is not a failure either.
    EXPECT_TRUE(recognizer.recognize(QImage()).hasValue());
}

TEST(TesseractTextRecognizer, ReadsEveryWordOfADesktopScreenshot)
{
    // Panel, title bar, buttons, a side bar with a selected row in white on blue, paragraphs, a photo inside the
    // document and a photo as wallpaper: every word of it is read.
    TesseractTextRecognizer recognizer;
    const auto result = recognizer.recognize(ScreenshotFixture::image(), TextRecognizer::Text);
    ASSERT_TRUE(result.hasValue()) << qPrintable(result.error());
    EXPECT_EQ(ScreenshotFixture::missingWords(result->text().value_or(QString())), QStringList());
    // Each piece is read once, also where the parts with text overlap (the title bar inside the window's frame).
    EXPECT_EQ(result->text().value_or(QString()).count(QStringLiteral("Document Viewer")), 1);
    // Nothing else is read as words: not the grain of the wallpaper beside the panel, for one.
    QStringList strangers;
    for (const QString &word : ScreenshotFixture::wordsOf(result->text().value_or(QString()))) {
        if (word.size() >= 3 && !ScreenshotFixture::words().contains(word))
            strangers.append(word);
    }
    EXPECT_EQ(strangers, QStringList());
}

TEST(TesseractTextRecognizer, ReadsAPageOfTextLineByLineInItsOrder)
{
    // Lines of prose close under one another over a gradient, as a document or a terminal shows them: each comes
    // out as one line of its own, every word of it, top to bottom, in a wide face and in a narrower one.
    constexpr int lineCount = 8;
    TesseractTextRecognizer recognizer;
    for (const QString &family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}) {
        const auto result = recognizer.recognize(TextPageFixture::image(lineCount, family), TextRecognizer::Text);
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error());
        const QStringList read = result->text().value_or(QString()).split(u'\n');
        const QStringList lines = TextPageFixture::lines(lineCount);
        ASSERT_EQ(read.size(), lines.size()) << qPrintable(family) << qPrintable(read.join(u'\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(ScreenshotFixture::wordsOf(read.at(i)), ScreenshotFixture::wordsOf(lines.at(i)))
                << qPrintable(family);
    }
}

TEST(TesseractTextRecognizer, FindsTheLinesOfPlainPagesThatAreHardToDivide)
{
    // Pages on one plain background are read line by line; the lines of these are hard to find, and each still
    // comes out whole, in its order.
    const struct
    {
        const char *name;
        QColor background;
        QColor ink;
        QString family;
        int pixelSize;
        int lineSpacing;
        QStringList left;
        QStringList right;
    } cases[] = {
        // Without taller letters, the dots of i and j stand apart from their line.
        {"dots", Qt::white, Qt::black, QStringLiteral("DejaVu Sans"), 20, 40,
            {QStringLiteral("six mice in a vine"), QStringLiteral("jumping across our rooms")}, {}},
        {"light on dark", QColor(24, 24, 28), QColor(220, 220, 220), QStringLiteral("DejaVu Sans Mono"), 16, 20,
            {QStringLiteral("build finished in 12 seconds"), QStringLiteral("all tests passed")}, {}},
        // Two columns under a heading across both: read row by row, each piece of a row a line of its own.
        {"two columns", Qt::white, QColor(40, 40, 40), QStringLiteral("Noto Sans"), 18, 28,
            {QStringLiteral("Contact details of the new supplier"), QStringLiteral("Name"), QStringLiteral("Address"),
                QStringLiteral("Telephone")},
            {QString(), QStringLiteral("Maria Rossi"), QStringLiteral("Via Roma 12, Milano"),
                QStringLiteral("555 0123")}},
    };
    TesseractTextRecognizer recognizer;
    for (const auto &row : cases) {
        QImage image(900, 260, QImage::Format_RGB32);
        image.fill(row.background);
        QPainter painter(&image);
        QFont font(row.family);
        font.setPixelSize(row.pixelSize);
        painter.setFont(font);
        painter.setPen(row.ink);
        QStringList expected;
        for (qsizetype i = 0; i < row.left.size(); ++i) {
            const int baseline = 50 + int(i) * row.lineSpacing;
            painter.drawText(40, baseline, row.left.at(i));
            expected.append(row.left.at(i));
            if (i < row.right.size() && !row.right.at(i).isEmpty()) {
                painter.drawText(260, baseline, row.right.at(i));
                expected.append(row.right.at(i));
            }
        }
        painter.end();
        const auto result = recognizer.recognize(image, TextRecognizer::Text);
        ASSERT_TRUE(result.hasValue()) << row.name;
        const QStringList read = result->text().value_or(QString()).split(u'\n');
        ASSERT_EQ(read.size(), expected.size()) << row.name << ": " << qPrintable(read.join(u'|'));
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(ScreenshotFixture::wordsOf(read.at(i)), ScreenshotFixture::wordsOf(expected.at(i)))
                << row.name << ": " << qPrintable(read.at(i));
    }
}

TEST(TesseractTextRecognizer, ReadsTextOfEitherPolarityWithOrWithoutAntiAliasingOnFlatAndGradedBackgrounds)
{
    // Without anti-aliasing a glyph is a single shade; on a gradient it outnumbers every shade of the background,
    // which must not pass for the line's background.
    const QStringList lines = {QStringLiteral("Invoice 2024-117 went to anna@example.org"),
        QStringLiteral("Meeting moved to Thursday at 09:30"), QStringLiteral("Total due 1,482.50 EUR by Friday")};
    const struct
    {
        const char *name;
        QColor top;
        QColor bottom;
        QColor ink;
    } backgrounds[] = {
        {"dark on light", QColor(250, 250, 250), QColor(250, 250, 250), QColor(20, 20, 20)},
        {"dark on a light gradient", QColor(250, 250, 250), QColor(210, 210, 210), QColor(20, 20, 20)},
        {"light on dark", QColor(30, 32, 36), QColor(30, 32, 36), QColor(235, 235, 235)},
        {"light on a dark gradient", QColor(20, 24, 30), QColor(70, 76, 86), QColor(235, 235, 235)},
    };
    // Whichever reads the lines, the network or the engine alone.
    TesseractTextRecognizer network;
    TesseractTextRecognizer engine(nullptr, TesseractTextRecognizer::LineReader::Engine);
    for (const auto &background : backgrounds) {
        for (const bool antialiased : {true, false}) {
            const QImage image = paintedLines({QStringLiteral("DejaVu Sans"), 16, true, antialiased, background.top,
                background.bottom, background.ink, lines});
            for (TesseractTextRecognizer *recognizer : {&network, &engine}) {
                const auto result = recognizer->recognize(image, TextRecognizer::Text);
                ASSERT_TRUE(result.hasValue()) << qPrintable(result.error());
                EXPECT_EQ(result->text().value_or(QString()).toStdString(), lines.join(u'\n').toStdString())
                    << background.name << (antialiased ? ", anti-aliased" : ", without anti-aliasing")
                    << (recognizer == &network ? ", the network" : ", the engine");
            }
        }
    }
}

TEST(TesseractTextRecognizer, TheLineNetworkReadsNoWorseThanTheEngine)
{
    // The lines on a plain background are read by the model's network without the engine's dictionary: over a
    // spread of faces, sizes, polarities and backgrounds, with addresses, codes and numbers among the words, it makes
    // no more character errors than the engine alone, give or take a few.
    const QColor white(255, 255, 255);
    const QColor paper(246, 244, 238);
    const QColor ink(25, 25, 30);
    const QColor terminal(28, 30, 36);
    const QColor light(225, 228, 232);
    const PaintedLines pictures[] = {
        {QStringLiteral("DejaVu Sans"), 13, false, true, white, white, ink,
            {QStringLiteral("Your order 48213-C ships on 3 March to Via Roma 12, 20121 Milano."),
                QStringLiteral("Questions? Write to support@shop.example.com or call +39 02 5550 1234.")}},
        {QStringLiteral("Noto Sans"), 15, false, true, paper, QColor(214, 220, 232), ink,
            {QStringLiteral("The quarterly figures rose by 7.4% against last year's 1,204,880 units."),
                QStringLiteral("See https://intranet.example.org/reports/2024-Q3 for the full tables.")}},
        {QStringLiteral("DejaVu Serif"), 18, false, true, white, white, QColor(60, 40, 30),
            {QStringLiteral("Meeting notes from Thursday, 14 November at 10:45"),
                QStringLiteral("Present: Maria Rossi, John Smith and Akira Tanaka")}},
        {QStringLiteral("DejaVu Sans Mono"), 14, false, false, terminal, terminal, light,
            {QStringLiteral("drwxr-xr-x 2 anna staff 4096 Jan 12 09:14 Documents"),
                QStringLiteral("-rw-r--r-- 1 anna staff 18342 Feb 3 17:02 budget-2024.ods")}},
        {QStringLiteral("Nimbus Sans"), 16, true, false, QColor(250, 250, 250), QColor(210, 210, 210), ink,
            {QStringLiteral("Flight LH 2417 departs from gate B22 at 18:35"),
                QStringLiteral("Booking code X7QK9P, seat 23A, 1 bag of 23 kg")}},
        {QStringLiteral("Noto Sans"), 12, false, true, QColor(36, 52, 74), QColor(60, 82, 110), light,
            {QStringLiteral("Server 10.0.12.7 answered in 38 ms; 0 packets lost"),
                QStringLiteral("Last backup: 2024-06-14 03:00 UTC, 12.8 GB")}},
        {QStringLiteral("Nimbus Roman"), 22, false, true, paper, paper, ink,
            {QStringLiteral("Invoice 2024-117 for 1,482.50 EUR is due on 30 June."),
                QStringLiteral("Pay to IBAN DE89 3704 0044 0532 0130 00, reference 77821.")}},
    };
    TesseractTextRecognizer network;
    TesseractTextRecognizer engine(nullptr, TesseractTextRecognizer::LineReader::Engine);
    qsizetype characters = 0;
    qsizetype networkErrors = 0;
    qsizetype engineErrors = 0;
    QString report;
    for (const PaintedLines &picture : pictures) {
        const QImage image = paintedLines(picture);
        const QString expected = picture.lines.join(u'\n');
        const auto byNetwork = network.recognize(image, TextRecognizer::Text);
        const auto byEngine = engine.recognize(image, TextRecognizer::Text);
        ASSERT_TRUE(byNetwork.hasValue() && byEngine.hasValue());
        const QString networkText = byNetwork->text().value_or(QString());
        const QString engineText = byEngine->text().value_or(QString());
        characters += expected.size();
        networkErrors += characterErrors(networkText, expected);
        engineErrors += characterErrors(engineText, expected);
        report += QStringLiteral("%1 %2: the network %3 (%4), the engine %5 (%6)\n")
                      .arg(picture.family)
                      .arg(picture.pixelSize)
                      .arg(characterErrors(networkText, expected))
                      .arg(networkText)
                      .arg(characterErrors(engineText, expected))
                      .arg(engineText);
    }
    EXPECT_LE(networkErrors, engineErrors + characters / 100) << characters << " characters\n" << qPrintable(report);
}

namespace {

// A terminal or an editor: lines of a monospaced face, `ink` on `background`, and a block cursor at the start of the
// line below the last, touching it.
QImage terminal(const QStringList &lines, QColor background, QColor ink, bool cursor)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    QImage image(760, 40 + (int(lines.size()) + 1) * metrics.height(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    int top = 20;
    for (const QString &line : lines) {
        painter.drawText(10, top + metrics.ascent(), line);
        top += metrics.height();
    }
    if (cursor) {
        painter.drawText(10, top + metrics.ascent(), QStringLiteral("$"));
        painter.fillRect(10 + metrics.horizontalAdvance(QStringLiteral("$ ")), top, metrics.horizontalAdvance(u'M'),
            metrics.height(), ink);
    }
    return image;
}

QString withoutSpaces(QString text)
{
    return text.remove(u' ');
}

} // namespace

TEST(TesseractTextRecognizer, FindsEveryLegibleLineOfAScreenshot)
{
    // A window's panel over a graded wallpaper with lines below the panel, a photo beside the text and a large label
    // on a title band: every line is found, whichever background it stands on.
    TesseractTextRecognizer recognizer;
    const auto panel = recognizer.recognize(PanelScreenshotFixture::image(), TextRecognizer::Text);
    ASSERT_TRUE(panel.hasValue());
    const QStringList read = ScreenshotFixture::wordsOf(panel->text().value_or(QString()));
    for (const QString &line : PanelScreenshotFixture::lines() + QStringList {PanelScreenshotFixture::label()}) {
        const QStringList words = ScreenshotFixture::wordsOf(line);
        const auto found
            = std::count_if(words.cbegin(), words.cend(), [&](const QString &word) { return read.contains(word); });
        EXPECT_GE(found * 10, words.size() * 8) << qPrintable(line);
    }

    // A terminal's last line touching the cursor block below it, and lines of code with nothing but a brace or a
    // sign: each line comes out, in its order.
    const struct
    {
        const char *name;
        QImage image;
        QStringList lines;
    } pictures[] = {
        {"ls -l above the cursor",
            terminal({QStringLiteral("total 12"), QStringLiteral("drwxr-xr-x 2 anna anna 4096 Mar 3 09:14 notes"),
                         QStringLiteral("-rw-r--r-- 1 anna anna 1834 Mar 3 17:02 todo.txt")},
                Qt::white, Qt::black, true),
            {QStringLiteral("total 12"), QStringLiteral("drwxr-xr-x 2 anna anna 4096 Mar 3 09:14 notes"),
                QStringLiteral("-rw-r--r-- 1 anna anna 1834 Mar 3 17:02 todo.txt")}},
        {"code",
            terminal({QStringLiteral("int main()"), QStringLiteral("{"), QStringLiteral("    return 0;"),
                         QStringLiteral("}"), QStringLiteral("width                 ="), QStringLiteral("    1280")},
                QColor(30, 30, 30), QColor(212, 212, 212), false),
            {QStringLiteral("int main()"), QStringLiteral("{"), QStringLiteral("return 0;"), QStringLiteral("}"),
                QStringLiteral("width"), QStringLiteral("="), QStringLiteral("1280")}},
    };
    for (const auto &picture : pictures) {
        const auto result = recognizer.recognize(picture.image, TextRecognizer::Text);
        ASSERT_TRUE(result.hasValue());
        // The cursor may be read as a letter after them.
        QStringList lines;
        for (const QString &line : result->textLines.mid(0, picture.lines.size()))
            lines.append(withoutSpaces(line));
        QStringList expected;
        for (const QString &line : picture.lines)
            expected.append(withoutSpaces(line));
        EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << picture.name;
    }
}

TEST(TesseractTextRecognizer, IconsBulletsAndADashedRuleBesideTextAreNotRead)
{
    // A window's pieces that stand alone as lines of their own: a drop-down arrow beside a label, bullets before
    // the items of a list, a dashed rule, a filled icon and a caret beside a brace. Only the text comes out, the
    // brace with it.
    QImage image(640, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(20, 30, QStringLiteral("Plain Text"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    painter.drawPolygon(QPolygon({QPoint(140, 20), QPoint(152, 20), QPoint(146, 27)}));
    painter.fillRect(300, 14, 16, 16, QColor(52, 101, 164));
    const QStringList items = {QStringLiteral("3 projects"), QStringLiteral("5 GB storage")};
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int baseline = 80 + int(i) * 24;
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(26, baseline - 5), 2, 2);
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(60, baseline, items.at(i));
    }
    for (int y = 20; y < 240; y += 10)
        painter.fillRect(600, y, 1, 5, QColor(120, 120, 120));
    painter.fillRect(20, 180, 1, 16, QColor(40, 40, 40));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(14);
    painter.setFont(mono);
    painter.drawText(60, 160, QStringLiteral("width = 1280"));
    painter.drawText(60, 194, QStringLiteral("}"));
    painter.end();

    TesseractTextRecognizer recognizer;
    const auto result = recognizer.recognize(image, TextRecognizer::Text);
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result->textLines.join(u'\n').toStdString(),
        QStringList({QStringLiteral("Plain Text"), QStringLiteral("3 projects"), QStringLiteral("5 GB storage"),
                        QStringLiteral("width = 1280"), QStringLiteral("}")})
            .join(u'\n')
            .toStdString());
}

TEST(TextStructure, AStopEndsTheLookForStructureAndLinesEarly)
{
    // A long document: a quit must not wait until all of it has been looked through.
    QImage grey = TextPageFixture::tallPage().convertToFormat(QImage::Format_Grayscale8);
    int asked = 0;
    const TextStructure cutShort(grey, [&] { return ++asked > 3; });
    EXPECT_TRUE(cutShort.stopped());
    EXPECT_FALSE(cutShort.hasText());
    EXPECT_EQ(asked, 4);

    bool stopping = false;
    TextStructure structure(grey, [&] { return stopping; });
    ASSERT_FALSE(structure.stopped());
    ASSERT_TRUE(structure.hasText());
    structure.flattenTextless(grey);
    EXPECT_EQ(structure.textLines(grey, grey.rect()).size(), TextPageFixture::tallPageLineCount);
    stopping = true;
    EXPECT_TRUE(structure.textLines(grey, grey.rect()).isEmpty());
}

TEST(TesseractTextRecognizer, PhotosAndGradientsWithoutTextHaveNoText)
{
    TesseractTextRecognizer recognizer;
    QImage photo(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&photo);
    ScreenshotFixture::paintPhoto(painter, photo.rect(), 3);
    painter.end();
    QImage gradient(1280, 720, QImage::Format_ARGB32);
    gradient.fill(Qt::transparent);
    painter.begin(&gradient);
    QLinearGradient fade(0, 0, 1280, 0);
    fade.setColorAt(0, Qt::black);
    fade.setColorAt(1, QColor(40, 90, 200, 128));
    painter.fillRect(gradient.rect(), fade);
    painter.end();
    for (const QImage &image : {photo, gradient}) {
        const auto result = recognizer.recognize(image, TextRecognizer::Text);
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result->text(), std::nullopt) << image.width();
    }
    // Nothing to read in them: the engine and its model were not even loaded. The first picture with text loads it.
    EXPECT_FALSE(recognizer.hasLoadedEngine());
    ASSERT_TRUE(recognizer.recognize(ScreenshotFixture::image(), TextRecognizer::Text).hasValue());
    EXPECT_TRUE(recognizer.hasLoadedEngine());
}

TEST(TesseractTextRecognizer, QRCodesAloneLeaveTheTextUnread)
{
    TesseractTextRecognizer recognizer;
    QImage image = imageWithLines({QStringLiteral("Some words beside the code")}, {900, 400});
    drawQRCode(image, "first", {40, 120}, 200);
    drawQRCode(image, "second", {500, 120}, 200);
    const auto result = recognizer.recognize(image, TextRecognizer::QRCodes);
    ASSERT_TRUE(result.hasValue());
    EXPECT_TRUE(result->textLines.isEmpty());
    QStringList payloads = result->qrPayloads;
    payloads.sort();
    EXPECT_EQ(payloads, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(TextRecognizer, AsynchronousResultsArriveOnTheCallersThreadInOrder)
{
    TesseractTextRecognizer recognizer;
    QObject context;
    QStringList texts;
    bool onGuiThread = true;
    for (const QString &word : {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")}) {
        recognizer.recognizeAsync(imageWithLines({word}, {400, 100}), TextRecognizer::Text, &context,
            [&](const TextRecognizer::Result &result) {
                onGuiThread = onGuiThread && QThread::currentThread() == context.thread();
                texts.append(result.hasValue() ? result->text().value_or(QString()) : QString());
            });
    }
    ASSERT_TRUE(waitUntil([&] { return texts.size() == 3; }, 30000));
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(texts, (QStringList {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")}));
}

namespace {

// Notes the scheduling policy of the thread that reads the text.
class PolicyRecordingRecognizer final : public TextRecognizer
{
public:
    ~PolicyRecordingRecognizer() override { stopPendingWork(); }
    std::atomic<int> policy = -1;
    std::atomic<long> inputOutputPriority = -1;

protected:
    Expected<QStringList, QString> recognizeTextLines(const QImage &) override
    {
        policy = sched_getscheduler(0);
        inputOutputPriority = syscall(SYS_ioprio_get, 1 /* IOPRIO_WHO_PROCESS: this thread */, 0);
        return QStringList();
    }
    Expected<QStringList, QString> readQRCodes(const QImage &) override { return QStringList(); }
};

} // namespace

TEST(TextRecognizer, TheWorkerRecognisesAtIdlePriorityForTheProcessorAndTheDisk)
{
    PolicyRecordingRecognizer recognizer;
    QObject context;
    bool done = false;
    recognizer.recognizeAsync(imageWithLines({QStringLiteral("x")}), TextRecognizer::Text, &context,
        [&](const TextRecognizer::Result &) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(recognizer.policy.load(), SCHED_IDLE);
    // The class (IOPRIO_PRIO_CLASS) is idle (IOPRIO_CLASS_IDLE).
    EXPECT_EQ(recognizer.inputOutputPriority.load() >> 13, 3);
}

namespace {

// Reads text until it is told that the recogniser is going, however long that takes.
class EndlessRecognizer final : public TextRecognizer
{
public:
    explicit EndlessRecognizer(std::atomic<int> &started) : m_started(started) { }
    ~EndlessRecognizer() override { stopPendingWork(); }

protected:
    Expected<QStringList, QString> recognizeTextLines(const QImage &) override
    {
        ++m_started;
        while (!isStopping())
            QThread::msleep(1);
        return QStringList {QStringLiteral("cut short")};
    }
    Expected<QStringList, QString> readQRCodes(const QImage &) override { return QStringList(); }

private:
    std::atomic<int> &m_started;
};

} // namespace

TEST(TextRecognizer, AQuitStopsTheRunningRecognitionAndDropsTheWaitingOnes)
{
    QObject context;
    std::atomic<int> started = 0;
    int called = 0;
    auto recognizer = std::make_unique<EndlessRecognizer>(started);
    for (int i = 0; i < 3; ++i) {
        recognizer->recognizeAsync(imageWithLines({QStringLiteral("x")}), TextRecognizer::Text, &context,
            [&](const TextRecognizer::Result &) { ++called; });
    }
    ASSERT_TRUE(waitUntil([&] { return started.load() == 1; }));
    // Going returns although the running recognition would not end by itself; the two waiting ones never start,
    // and nothing is called back, though the context is still there.
    recognizer.reset();
    EXPECT_EQ(started.load(), 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(called, 0);
}

namespace {

// Reads text without a look at the stop until it is let go, as an engine step that cannot be cut short (or a worker
// that a busy machine gives no processor time) does.
class HeldRecognizer final : public TextRecognizer
{
public:
    ~HeldRecognizer() override { stopPendingWork(); }
    std::atomic<bool> started = false;
    std::atomic<bool> letGo = false;

protected:
    Expected<QStringList, QString> recognizeTextLines(const QImage &) override
    {
        started = true;
        while (!letGo)
            QThread::msleep(1);
        return QStringList {QStringLiteral("late")};
    }
    Expected<QStringList, QString> readQRCodes(const QImage &) override { return QStringList(); }
};

} // namespace

// At the program's end the running recognition is waited for no longer than the patience given, and nothing is called
// back; once it has ended the recogniser goes as usual.
TEST(TextRecognizer, TheQuitWaitsForARecognitionThatDoesNotStopNoLongerThanItsPatience)
{
    QObject context;
    bool called = false;
    auto recognizer = std::make_unique<HeldRecognizer>();
    recognizer->recognizeAsync(imageWithLines({QStringLiteral("x")}), TextRecognizer::Text, &context,
        [&](const TextRecognizer::Result &) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return recognizer->started.load(); }));
    // Let go after a long while at the latest, so that a quit that waits for it fails rather than hangs.
    std::thread letGoLate([&] {
        for (int waited = 0; waited < 20000 && !recognizer->letGo; waited += 10)
            QThread::msleep(10);
        recognizer->letGo = true;
    });
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    EXPECT_FALSE(recognizer->stopForQuit(std::chrono::milliseconds(200)));
    EXPECT_GE(sinceQuit.elapsed(), 150);
    recognizer->letGo = true;
    letGoLate.join();
    EXPECT_TRUE(recognizer->stopForQuit(std::chrono::seconds(20)));
    recognizer.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(TextRecognizer, NoCallbackAfterItsContextIsGone)
{
    MemoryTextRecognizer recognizer;
    recognizer.setResult({{QStringLiteral("text")}, {}});
    auto *context = new QObject;
    bool called = false;
    recognizer.recognizeAsync(imageWithLines({QStringLiteral("x")}), TextRecognizer::Text, context,
        [&](const TextRecognizer::Result &) { called = true; });
    delete context;
    // A second request behind the first shows when the worker has passed it.
    QObject later;
    bool laterCalled = false;
    recognizer.recognizeAsync(imageWithLines({QStringLiteral("y")}), TextRecognizer::Text, &later,
        [&](const TextRecognizer::Result &) { laterCalled = true; });
    ASSERT_TRUE(waitUntil([&] { return laterCalled; }));
    EXPECT_FALSE(called);
}

TEST(TextRecognizer, AFailureIsLoggedOnceWithItsDescriptionAndReturned)
{
    MemoryTextRecognizer recognizer;
    recognizer.setFailure(QStringLiteral("no engine"));
    WarningLog log;
    const auto result = recognizer.recognize(imageWithLines({QStringLiteral("x")}));
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), QStringLiteral("no engine"));
    EXPECT_EQ(
        WarningLog::lines(), QStringList {QStringLiteral("Varnisto image content recognition failed: no engine")});
}

extern "C" {
void GOMP_parallel(void (*body)(void *), void *data, unsigned threads, unsigned flags);
void GOMP_parallel_sections(void (*body)(void *), void *data, unsigned threads, unsigned count, unsigned flags);
unsigned GOMP_sections_next();
void GOMP_sections_end_nowait();
int omp_get_num_threads();
int omp_get_thread_num();
}

namespace {

struct SectionsRun
{
    QList<int> order;
    QList<QThread *> threads;
};

// Sections numbered from 11, as a region inside the second section of runSections.
void runInnerSections(void *data)
{
    auto &run = *static_cast<SectionsRun *>(data);
    for (unsigned section = GOMP_sections_next(); section != 0; section = GOMP_sections_next())
        run.order.append(10 + int(section));
    GOMP_sections_end_nowait();
}

void runSections(void *data)
{
    auto &run = *static_cast<SectionsRun *>(data);
    run.threads.append(QThread::currentThread());
    for (unsigned section = GOMP_sections_next(); section != 0; section = GOMP_sections_next()) {
        run.order.append(int(section));
        if (section == 2)
            GOMP_parallel_sections(runInnerSections, data, 4, 2, 0);
    }
    GOMP_sections_end_nowait();
}

void runRegion(void *data)
{
    auto &run = *static_cast<SectionsRun *>(data);
    run.threads.append(QThread::currentThread());
    run.order << omp_get_num_threads() << omp_get_thread_num();
}

} // namespace

TEST(TesseractTextRecognizer, TesseractsParallelWorkRunsOnTheCallingThreadOneSectionAfterAnother)
{
    // tesseract binds its OpenMP calls in the global scope: there the program's own entry points are found, not those
    // of the OpenMP runtime that tesseract's library, loaded on its own, brings.
    TesseractTextRecognizer recognizer;
    ASSERT_TRUE(recognizer.recognize(imageWithLines({QStringLiteral("Alpha")}), TextRecognizer::Text).hasValue());
    ASSERT_TRUE(recognizer.hasLoadedEngine());
    for (const char *name : {"GOMP_parallel", "GOMP_parallel_sections", "GOMP_sections_next",
             "GOMP_sections_end_nowait", "omp_get_num_threads", "omp_get_thread_num"}) {
        void *entry = dlsym(RTLD_DEFAULT, name);
        Dl_info info {};
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_NE(dladdr(entry, &info), 0) << name;
        EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath(),
            QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
            << name;
    }

    // A region runs its body once, on this thread, as the only thread of its team; its sections run in order, and
    // a region inside a section counts its own.
    SectionsRun sections;
    GOMP_parallel_sections(runSections, &sections, 4, 3, 0);
    EXPECT_EQ(sections.order, (QList<int> {1, 2, 11, 12, 3}));
    SectionsRun region;
    GOMP_parallel(runRegion, &region, 4, 0);
    EXPECT_EQ(region.order, (QList<int> {1, 0}));
    EXPECT_EQ(
        sections.threads + region.threads, (QList<QThread *> {QThread::currentThread(), QThread::currentThread()}));
}

TEST(TesseractTextRecognizer, ASlidesLargeTitleOnAPlainPageIsReadWhole)
{
    // A presentation's slide copied as a picture: a large black title above a line of body text on white. The stems
    // of the title's letters are longer than two tiles, yet no edge: the title is one line, read whole.
    TesseractTextRecognizer recognizer;
    for (const int titleSize : {44, 52}) {
        QImage image(952, 461, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(titleSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 30, image.width(), 90), Qt::AlignCenter, QStringLiteral("Click to add Title"));
        font.setPixelSize(28);
        painter.setFont(font);
        painter.drawText(60, 200, QStringLiteral("Click to add Text"));
        painter.end();
        const auto result = recognizer.recognize(image, TextRecognizer::Text);
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error());
        EXPECT_EQ(result->text().value_or(QString()).toStdString(), "Click to add Title\nClick to add Text")
            << titleSize << " px";
    }
}

TEST(TesseractTextRecognizer, AWindowsSideAFewPixelsBeforeItsLinesIsNoFirstLetter)
{
    // A terminal or an editor on a graded wallpaper, its lines starting four pixels inside the window's dark side:
    // wherever the side falls within a tile, the blank space given to the reader around each line is the window's own
    // background, not the side and the wallpaper beyond it, which read as a stray "J", "l" or "[" before the line.
    TesseractTextRecognizer recognizer;
    const QStringList lines = {QStringLiteral("anna@studio:~/notes$ cat agenda.txt"),
        QStringLiteral("Agenda for the planning meeting on Tuesday"), QStringLiteral("Backup checked at 09:27:47")};
    for (const int side : {98, 101, 106, 109}) {
        QImage image(820, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient wallpaper(0, 0, 0, image.height());
        wallpaper.setColorAt(0, QColor(58, 97, 134));
        wallpaper.setColorAt(1, QColor(96, 60, 100));
        painter.fillRect(image.rect(), wallpaper);
        painter.fillRect(side, 20, 660, 160, Qt::white);
        painter.fillRect(side, 20, 3, 160, QColor(85, 85, 85));
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(side + 6, 50 + int(i) * 19, lines.at(i));
        painter.end();
        const auto result = recognizer.recognize(image, TextRecognizer::Text);
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error());
        const QStringList read = result->text().value_or(QString()).split(u'\n');
        for (const QString &line : lines) {
            EXPECT_TRUE(read.contains(line)) << "side at " << side << ": " << qPrintable(line) << " in\n"
                                             << qPrintable(read.join(u'\n'));
        }
    }
}

TEST(TesseractTextRecognizer, TheLabelsOfCheckBoxesAreReadAlone)
{
    // Check boxes, ticked or not, as tall as their labels: a Qt dialog's (FeatherPad's preferences) and a GTK dialog's
    // filled box with a white tick. Each label is read alone, whole; the boxes are read as nothing.
    TesseractTextRecognizer recognizer;
    const auto dialog = recognizer.recognize(
        QImage(QStringLiteral(VARNISTO_TEXT_CORPUS_FOLDER "/qt-preferences.png")), TextRecognizer::Text);
    ASSERT_TRUE(dialog.hasValue()) << qPrintable(dialog.error());
    const QStringList dialogLines = dialog->text().value_or(QString()).split(u'\n');
    for (const QString &label : {QStringLiteral("Remember window size on closing"),
             QStringLiteral("Start with side-pane mode"), QStringLiteral("Remember splitter position"),
             QStringLiteral("Do not show toolbar"), QStringLiteral("Always show status bar")}) {
        EXPECT_TRUE(dialogLines.contains(label)) << qPrintable(label) << " in\n" << qPrintable(dialogLines.join(u'\n'));
    }

    QImage image(360, 90, QImage::Format_RGB32);
    image.fill(QColor(246, 245, 244));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    const QStringList labels = {QStringLiteral("Verify after writing"), QStringLiteral("Eject the disc when done")};
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const int top = 20 + int(i) * 30;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(53, 132, 228));
        painter.drawRoundedRect(QRect(20, top, 14, 14), 3, 3);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPolyline(QPolygon({QPoint(23, top + 7), QPoint(26, top + 10), QPoint(31, top + 3)}));
        painter.setPen(QColor(46, 52, 54));
        painter.drawText(39, top + 12, labels.at(i));
    }
    painter.end();
    const auto gtk = recognizer.recognize(image, TextRecognizer::Text);
    ASSERT_TRUE(gtk.hasValue()) << qPrintable(gtk.error());
    EXPECT_EQ(gtk->text().value_or(QString()).toStdString(), labels.join(u'\n').toStdString());
}

TEST(TesseractTextRecognizer, AnEditorsTextCursorBeforeAFirstLetterIsNoLetter)
{
    // An editor's page with the current line highlighted and the text cursor, a thin bar as tall as the line, just
    // before its first letter: the line is read without a stray first letter, whichever line it is; the letters l and
    // I and a bar that begin other lines are kept.
    const QStringList lines
        = {QStringLiteral("Attendees: Mira, Jonas and Petra"), QStringLiteral("evening walk to the old harbour"),
            QStringLiteral("old archives are in the cellar"), QStringLiteral("lamps for the hall"),
            QStringLiteral("I will bring the keys"), QStringLiteral("| name | size |")};
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(15);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height() + 1;
    TesseractTextRecognizer recognizer;
    for (qsizetype current = 0; current < 3; ++current) {
        QImage image(520, 40 + int(lines.size()) * lineHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        const int textLeft = 13;
        const int currentTop = 20 + int(current) * lineHeight;
        painter.fillRect(0, currentTop, image.width(), lineHeight, QColor(238, 238, 236));
        painter.fillRect(textLeft, currentTop, 1, lineHeight, Qt::black);
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(textLeft, 20 + int(i) * lineHeight + metrics.ascent(), lines.at(i));
        painter.end();
        const auto result = recognizer.recognize(image, TextRecognizer::Text);
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error());
        EXPECT_EQ(result->text().value_or(QString()).toStdString(), lines.join(u'\n').toStdString())
            << "the cursor on line " << current + 1;
    }
}
