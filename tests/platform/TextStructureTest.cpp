#include "TextStructure.h"
#include "ScreenshotFixture.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

std::string describe(const QList<QRect> &rects)
{
    std::string text;
    for (const QRect &rect : rects)
        text += QStringLiteral(" (%1,%2 %3x%4)")
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height())
                    .toStdString();
    return text;
}

// The structure of a grey image, which it flattens, and the lines of all its regions.
struct Structure
{
    TextStructure structure;
    QList<QRect> lines;
};

Structure structureOf(QImage &grey)
{
    Structure found {TextStructure(grey), {}};
    found.structure.flattenTextless(grey);
    for (const QRect &region : found.structure.regions())
        found.lines += found.structure.textLines(grey, region);
    return found;
}

QList<QRect> linesOf(QImage &grey)
{
    return structureOf(grey).lines;
}

// A window of a GTK program, as a screenshot of it alone gives: a header bar with a title, a side bar with a list, a
// page with a few lines, and a 1-pixel border all around, in the last column and row of the picture.
QImage gtkWindow(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(246, 245, 244));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 46, QColor(235, 235, 235));
    painter.fillRect(0, 46, width, 1, QColor(205, 199, 194));
    painter.fillRect(1, 47, 210, height - 48, Qt::white);
    painter.fillRect(211, 47, 1, height - 48, QColor(205, 199, 194));
    painter.setPen(QColor(180, 175, 170));
    painter.drawRect(0, 0, width - 1, height - 1);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(46, 52, 54));
    painter.drawText(QRect(0, 0, width, 46), Qt::AlignCenter, QStringLiteral("Application Class"));
    const QStringList items = {QStringLiteral("Assistant"), QStringLiteral("Benchmark"), QStringLiteral("Builder"),
        QStringLiteral("Button Boxes"), QStringLiteral("Change Display"), QStringLiteral("Clipboard"),
        QStringLiteral("Color Chooser"), QStringLiteral("Combo Boxes"), QStringLiteral("Cursors")};
    for (qsizetype i = 0; i < items.size(); ++i)
        painter.drawText(28, 70 + int(i) * 25, items.at(i));
    painter.drawText(233, 80, QStringLiteral("Demonstrates a simple application."));
    painter.drawText(233, 105, QStringLiteral("This example uses GtkApplication and GtkBuilder."));
    return image;
}

} // namespace

TEST(TextStructure, AWindowBorderInTheLastColumnOrRowJoinsNoLines)
{
    // Whatever the window's size, a multiple of the tiles' side or not, its lines are found each on its own: the
    // border in a narrower last column or row of tiles is an edge like any other, not ink joining every row.
    for (const QSize size : {QSize(704, 400), QSize(710, 403), QSize(720, 416), QSize(730, 389), QSize(709, 385)}) {
        QImage grey = gtkWindow(size.width(), size.height()).convertToFormat(QImage::Format_Grayscale8);
        const QList<QRect> lines = linesOf(grey);
        EXPECT_GE(lines.size(), 12) << size.width() << "x" << size.height() << describe(lines);
        for (const QRect &line : lines)
            EXPECT_LE(line.height(), 20) << size.width() << "x" << size.height() << describe(lines);
    }
}

TEST(TextStructure, TheStrokesOfLargeBoldGlyphsKeepTheirInk)
{
    // Where a stroke fills most of a tile, the tile's background is that of the page around it: given to the engine,
    // every pixel of the glyphs is as dark as it was, with no square of background punched into it.
    for (const auto &[pixelSize, text] : {std::pair {24, QStringLiteral("NO PARKING BETWEEN 8 AND 18")},
             std::pair {32, QStringLiteral("NO PARKING BETWEEN 8 AND 18")},
             std::pair {40, QStringLiteral("EMERGENCY EXIT KEEP THIS DOOR CLEAR")}}) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixelSize);
        font.setBold(true);
        QImage image(QFontMetrics(font).horizontalAdvance(text) + 80, pixelSize * 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor(17, 17, 17));
        painter.drawText(40, pixelSize * 2, text);
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        const QImage original = grey.copy();
        TextStructure structure(grey);
        structure.flattenTextless(grey);
        const QImage area = structure.areaImage(grey, grey.rect(), {});
        qint64 ink = 0;
        qint64 lost = 0;
        QRect lostAt;
        for (int y = 0; y < grey.height(); ++y) {
            for (int x = 0; x < grey.width(); ++x) {
                if (original.constScanLine(y)[x] < 64) {
                    ++ink;
                    if (area.constScanLine(y)[x] > 160) {
                        ++lost;
                        lostAt |= QRect(x, y, 1, 1);
                    }
                }
            }
        }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(lost, 0) << pixelSize << " px: " << lost << " of " << ink << " pixels of ink came out light, in"
                           << describe({lostAt});
    }
}

TEST(TextStructure, AButtonsFillStaysTheBackgroundOfItsLightLabel)
{
    // Blue buttons with white labels on a white page, as a web page shows them, at every height within a tile: the
    // page reaches into the tiles of each button's edges, yet the button's fill stays the background of its label,
    // whose letters come out dark to its last one.
    for (int top = 16; top < 16 + TextStructure::tileSide; ++top) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        const QStringList labels
            = {QStringLiteral("Choose Starter"), QStringLiteral("Choose Team"), QStringLiteral("Choose Business")};
        QImage image(760, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        QList<QRect> buttons;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QRect button(40 + int(i) * 250, top, QFontMetrics(font).horizontalAdvance(labels.at(i)) + 28, 28);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(31, 111, 235));
            painter.drawRoundedRect(button, 4, 4);
            painter.setPen(Qt::white);
            painter.drawText(button, Qt::AlignCenter, labels.at(i));
            buttons.append(button);
        }
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        const QImage original = grey.copy();
        TextStructure structure(grey);
        structure.flattenTextless(grey);
        const QImage area = structure.areaImage(grey, grey.rect(), {});
        qint64 letters = 0;
        qint64 lightLetters = 0;
        for (const QRect &button : buttons) {
            for (int y = button.top() + 3; y <= button.bottom() - 3; ++y) {
                for (int x = button.left() + 3; x <= button.right() - 3; ++x) {
                    if (original.constScanLine(y)[x] > 230) {
                        ++letters;
                        lightLetters += area.constScanLine(y)[x] > 160 ? 1 : 0;
                    }
                }
            }
        }
        EXPECT_GT(letters, 0);
        EXPECT_EQ(lightLetters, 0) << "buttons at " << top << ": " << lightLetters << " of " << letters
                                   << " pixels of the labels came out light";
    }
}

TEST(TextStructure, TheInkOfALineIsCountedInPiecesAndHoles)
{
    // What tells an icon or a bullet from a glyph: the pieces of a line's ink, the holes they close and whether each
    // row and column crosses them once.
    const struct
    {
        const char *name;
        std::function<void(QPainter &)> paint;
        int pieces;
        int holes;
        bool solid;
    } shapes[] = {
        {"a drop-down arrow",
            [](QPainter &painter) {
                painter.drawPolygon(QPolygon({QPoint(40, 40), QPoint(52, 40), QPoint(46, 47)}));
            },
            1, 0, true},
        {"a bullet", [](QPainter &painter) { painter.drawEllipse(QPoint(44, 44), 3, 3); }, 1, 0, true},
        {"a letter H", [](QPainter &painter) { painter.drawText(40, 52, QStringLiteral("H")); }, 1, 0, false},
        {"a letter o", [](QPainter &painter) { painter.drawText(40, 52, QStringLiteral("o")); }, 1, 1, false},
        {"a word OK", [](QPainter &painter) { painter.drawText(40, 52, QStringLiteral("OK")); }, 2, 1, false},
    };
    for (const auto &shape : shapes) {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        painter.setBrush(QColor(30, 30, 30));
        shape.paint(painter);
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        TextStructure structure(grey);
        structure.flattenTextless(grey);
        const QList<QRect> lines = structure.textLines(grey, grey.rect());
        ASSERT_EQ(lines.size(), 1) << shape.name;
        const TextStructure::Ink ink = structure.inkOf(grey, lines.first());
        EXPECT_EQ(ink.box, lines.first()) << shape.name;
        EXPECT_EQ(ink.pieces, shape.pieces) << shape.name;
        EXPECT_EQ(ink.holes, shape.holes) << shape.name;
        EXPECT_EQ(ink.solid, shape.solid) << shape.name;
    }
}

TEST(TextStructure, TheFirstLetterBesideAWindowsSideBelongsToItsLine)
{
    // A window's side against a graded wallpaper, its text a few pixels inside: wherever the side falls within a
    // tile, the first letter is told from the window's background, not the wallpaper's, and starts the line.
    for (int side = 96; side < 96 + TextStructure::tileSide; ++side) {
        QImage image(900, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient wallpaper(0, 0, 0, 300);
        wallpaper.setColorAt(0, QColor(91, 134, 184));
        wallpaper.setColorAt(1, QColor(27, 40, 56));
        painter.fillRect(image.rect(), wallpaper);
        painter.fillRect(side, 20, 700, 260, Qt::white);
        painter.fillRect(side, 20, 1, 260, QColor(60, 60, 60));
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(side + 3, 60, QStringLiteral("Project review on Thursday"));
        painter.drawText(side + 3, 80, QStringLiteral("The second beta goes out"));
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        const auto [structure, lines] = structureOf(grey);
        // Each line of text starts at its first letter's first dark column.
        for (const int baseline : {60, 80}) {
            int firstInk = image.width();
            for (int y = baseline - 12; y < baseline + 3; ++y) {
                for (int x = side + 1; x < side + 20; ++x) {
                    if (qGray(image.pixel(x, y)) < 128)
                        firstInk = qMin(firstInk, x);
                }
            }
            const auto found = std::count_if(lines.cbegin(), lines.cend(), [&](const QRect &line) {
                return line.left() <= firstInk && line.left() > side && line.right() > side + 100
                    && line.top() > baseline - 20 && line.bottom() < baseline + 6;
            });
            EXPECT_EQ(found, 1) << "side at " << side << ", first ink at " << firstInk << describe(lines);
        }
        for (const QRect &line : lines) {
            if (line.top() > 40 && line.bottom() < 90) {
                EXPECT_TRUE(structure.isPlain(grey, line)) << "side at " << side << describe({line});
            }
        }
    }
}

TEST(TextStructure, AMenuAboveATallBlockIsALineOfItsOwn)
{
    // A window's menu, and below it, a few pixels further than a line's height, a block of lines that touch (a
    // dialog over the window's tool bar and page): the menu is no mark above the block, as the dots of a line of i
    // and j are above their line, and stays a line of its own.
    QImage image(520, 200, QImage::Format_RGB32);
    image.fill(QColor(239, 239, 239));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(10, 38, QStringLiteral("File Edit Options Search Help"));
    ScreenshotFixture::paintPhoto(painter, QRect(10, 54, 60, 100), 5);
    for (int i = 0; i < 6; ++i)
        painter.drawText(80, 66 + i * 17, QStringLiteral("A line of the block beside a picture"));
    painter.end();
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const QList<QRect> lines = linesOf(grey);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.first().bottom(), 40) << describe(lines);
}

TEST(TextStructure, AnEditorsLineNumbersArePlainLinesBesideTheirLinesInTheGutter)
{
    // An editor's gutter a little darker than its page, its numbers a few pixels from the text, wherever the border
    // falls within a tile: each number and each line of text is a line of its own, standing on a plain background, so
    // that the border between the two backgrounds crosses no line.
    for (int border = 24; border < 24 + TextStructure::tileSide; ++border) {
        QImage image(600, 140, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(0, 0, border, image.height(), QColor(237, 237, 237));
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(QColor(40, 40, 40));
        const QStringList lines = {QStringLiteral("Monday: freeze the translations"),
            QStringLiteral("Tuesday: send the beta"), QStringLiteral("Wednesday: collect the reports")};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int baseline = 30 + int(i) * 18;
            painter.drawText(border - 12, baseline, QString::number(i + 3));
            painter.drawText(border + 3, baseline, lines.at(i));
        }
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        TextStructure structure(grey);
        structure.flattenTextless(grey);
        QList<QRect> found;
        for (const QRect &region : structure.regions())
            found += structure.textLines(grey, region);
        ASSERT_EQ(found.size(), 2 * lines.size()) << "border at " << border << describe(found);
        for (const QRect &line : found) {
            EXPECT_TRUE(line.right() < border || line.left() >= border) << "border at " << border << describe({line});
            EXPECT_TRUE(structure.isPlain(grey, line)) << "border at " << border << describe({line});
        }
    }
}

TEST(TextStructure, ALineNumberInTheGutterIsALineOnItsOwnRows)
{
    // Numbers in a gutter beside lines with tall letters and descenders: each number is a line of its own rows, not
    // of its row's, which the reader would get with blank rows above and below the figures (reading "12" as "2").
    QImage image(600, 90, QImage::Format_RGB32);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    painter.fillRect(0, 0, 40, image.height(), QColor(45, 45, 45));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    painter.setFont(font);
    const QStringList lines = {QStringLiteral("jumpers, gloves and a rain jacket"),
        QStringLiteral("quiet evenings: playing cards"), QStringLiteral("Friday's backup of the photos")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int baseline = 24 + int(i) * 20;
        painter.setPen(QColor(140, 140, 140));
        painter.drawText(12, baseline, QString::number(i + 12));
        painter.setPen(QColor(220, 220, 220));
        painter.drawText(46, baseline, lines.at(i));
    }
    painter.end();
    const int figuresHeight = QFontMetrics(font).tightBoundingRect(QStringLiteral("1234")).height();
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const QList<QRect> found = linesOf(grey);
    QList<QRect> numbers;
    std::copy_if(
        found.cbegin(), found.cend(), std::back_inserter(numbers), [](const QRect &line) { return line.right() < 40; });
    ASSERT_EQ(numbers.size(), lines.size()) << describe(found);
    for (const QRect &number : numbers)
        EXPECT_LE(number.height(), figuresHeight + 1) << describe({number}) << " figures " << figuresHeight;
}

TEST(TextStructure, ALabelInsideAOnePixelFrameIsAPlainLineOfItsOwn)
{
    // A dialog's buttons (a 1-pixel frame with rounded corners around a gradient, one with an icon before its label), a
    // combo box (a divider before its arrow) and a row of tabs (the chosen one open to the page below), wherever they
    // fall within the tiles: the frames join no label to its neighbours, and each label stands on a plain background
    // of its own, its line no wider than its letters.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    for (int offset = 0; offset < TextStructure::tileSide; offset += 3) {
        QImage image(620, 150, QImage::Format_RGB32);
        image.fill(QColor(239, 239, 239));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        // Each label and the box it stands in.
        QList<std::pair<QRect, QRect>> labels;
        const auto label = [&](const QRect &box, int left, const QString &text) {
            const QRect ink(
                left, box.center().y() - metrics.ascent() / 2, metrics.horizontalAdvance(text), metrics.ascent());
            painter.setPen(QColor(20, 20, 20));
            painter.drawText(left, box.center().y() + metrics.ascent() / 2 - 1, text);
            labels.append({box, ink});
        };
        const auto frame = [&](const QRect &box, const QBrush &fill) {
            painter.setPen(QPen(QColor(105, 105, 105), 1));
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        };
        const int top = 20 + offset;
        QLinearGradient gradient(0, top, 0, top + 26);
        gradient.setColorAt(0, QColor(253, 253, 253));
        gradient.setColorAt(1, QColor(225, 225, 225));
        const QRect save(30 + offset, top, 80, 26);
        frame(save, gradient);
        painter.fillRect(save.left() + 12, save.top() + 5, 14, 16, QColor(150, 150, 150));
        painter.fillRect(save.left() + 15, save.top() + 6, 8, 6, Qt::white);
        label(save, save.left() + 29, QStringLiteral("Save"));
        const QRect discard(save.right() + 7, top, 140, 26);
        frame(discard, gradient);
        label(discard, discard.left() + 14, QStringLiteral("Discard changes"));
        const QRect cancel(discard.right() + 7, top, 80, 26);
        frame(cancel, gradient);
        label(cancel, cancel.left() + 14, QStringLiteral("Cancel"));
        const QRect combo(cancel.right() + 20, top, 180, 26);
        frame(combo, Qt::white);
        painter.fillRect(combo.right() - 20, combo.top(), 1, combo.height(), QColor(105, 105, 105));
        painter.setBrush(QColor(40, 40, 40));
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygon({QPoint(combo.right() - 14, combo.top() + 11),
            QPoint(combo.right() - 6, combo.top() + 11), QPoint(combo.right() - 10, combo.top() + 15)}));
        label(combo, combo.left() + 6, QStringLiteral("DejaVu Serif"));
        // The tabs, and the page's frame from the chosen tab's side on.
        const int tabs = top + 60;
        int tabLeft = 30 + offset;
        int chosenRight = 0;
        for (const QString &text : {QStringLiteral("Window"), QStringLiteral("Text"), QStringLiteral("Files")}) {
            const bool chosen = text == QLatin1String("Window");
            const QRect tab(tabLeft, chosen ? tabs : tabs + 2, metrics.horizontalAdvance(text) + 24, chosen ? 28 : 26);
            painter.setPen(Qt::NoPen);
            painter.setBrush(chosen ? QColor(252, 252, 252) : QColor(228, 228, 228));
            painter.drawRect(tab);
            painter.fillRect(tab.left(), tab.top(), tab.width(), 1, QColor(171, 171, 171));
            painter.fillRect(tab.left(), tab.top(), 1, chosen ? tab.height() : tab.height() - 1, QColor(171, 171, 171));
            painter.fillRect(
                tab.right(), tab.top(), 1, chosen ? tab.height() : tab.height() - 1, QColor(171, 171, 171));
            label(tab.adjusted(0, 0, 0, chosen ? -2 : 0), tab.left() + 12, text);
            chosenRight = chosen ? tab.right() : chosenRight;
            tabLeft = tab.right() + 1;
        }
        painter.fillRect(chosenRight, tabs + 27, 590 - chosenRight, 1, QColor(171, 171, 171));
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        const auto [structure, lines] = structureOf(grey);
        for (const auto &[box, ink] : labels) {
            const QRect inked = ink;
            const auto found = std::find_if(lines.cbegin(), lines.cend(),
                [&](const QRect &line) { return line.intersects(inked) && line.width() * 2 > inked.width(); });
            ASSERT_NE(found, lines.cend()) << "offset " << offset << describe({ink}) << describe(lines);
            EXPECT_TRUE(box.adjusted(1, 1, -1, -1).contains(*found))
                << "offset " << offset << describe({box, *found}) << describe(lines);
            EXPECT_LE(std::abs(found->left() - ink.left()), 2) << "offset " << offset << describe({ink, *found});
            EXPECT_LE(std::abs(found->right() - ink.right()), 3) << "offset " << offset << describe({ink, *found});
            EXPECT_TRUE(structure.isPlain(grey, *found)) << "offset " << offset << describe({*found});
        }
    }
}

TEST(TextStructure, ACheckBoxOrAnIconBeforeALabelIsAPieceOfItsOwn)
{
    // The rows of a list: a ticked check box far before a file's name, and a file's icon, taller than the name, a few
    // pixels before it. The name is a line of its own rows, without the box or the icon.
    QImage image(420, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(53, 132, 228));
    painter.drawRoundedRect(QRect(20, 17, 16, 16), 3, 3);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawPolyline(QPolygon({QPoint(24, 25), QPoint(27, 28), QPoint(32, 21)}));
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(62, 30, QStringLiteral("holiday-photos.zip 48.2 MB"));
    painter.fillRect(20, 50, 14, 18, QColor(120, 120, 120));
    painter.fillRect(22, 52, 10, 14, QColor(245, 245, 245));
    painter.drawText(42, 64, QStringLiteral("invoice.py"));
    painter.end();
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const QList<QRect> lines = linesOf(grey);
    for (const int labelLeft : {62, 42}) {
        const auto label = std::find_if(
            lines.cbegin(), lines.cend(), [&](const QRect &line) { return std::abs(line.left() - labelLeft) <= 2; });
        EXPECT_NE(label, lines.cend()) << "the label at " << labelLeft << describe(lines);
    }
}

TEST(TextStructure, IconsBeforeALabelComeOffButCapitalsBeforeSmallLettersDoNot)
{
    // Before a label, a tool bar's drop-down arrow and two icons, a button's icon of its own grey three pixels before
    // the label, or a ticked check box as tall as its label, are pieces of their own; a word of capitals and tall
    // letters before one of small letters, a bold capital before small letters and a prompt before a terminal's cursor
    // block stay with their line.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const struct
    {
        const char *name;
        std::function<int(QPainter &)> paint; // paints the row, gives the first column of the text after any icons
        bool apart; // whether the text is a line of its own, without what comes before it
    } rows[] = {
        {"a drop-down arrow and two icons before a font's name",
            [&](QPainter &painter) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(51, 51, 51));
                painter.drawPolygon(QPolygon({QPoint(20, 36), QPoint(32, 36), QPoint(26, 42)}));
                painter.setPen(QPen(QColor(60, 60, 60), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(QRect(50, 28, 20, 22));
                painter.drawRect(QRect(80, 28, 21, 22));
                painter.setPen(QColor(20, 20, 20));
                painter.drawText(128, 44, QStringLiteral("DejaVu Serif"));
                return 128;
            },
            true},
        {"a grey icon three pixels before a label",
            [&](QPainter &painter) {
                painter.fillRect(20, 30, 14, 16, QColor(150, 150, 150));
                painter.fillRect(23, 31, 8, 6, Qt::white);
                painter.setPen(QColor(20, 20, 20));
                painter.drawText(37, 43, QStringLiteral("Save"));
                return 37;
            },
            true},
        {"a ticked check box as tall as its label, filled, five pixels before it",
            [&](QPainter &painter) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(53, 132, 228));
                painter.drawRoundedRect(QRect(20, 32, 14, 14), 3, 3);
                painter.setPen(QPen(Qt::white, 2));
                painter.drawPolyline(QPolygon({QPoint(23, 39), QPoint(26, 42), QPoint(31, 35)}));
                painter.setPen(QColor(46, 52, 54));
                painter.drawText(39, 44, QStringLiteral("Verify after writing"));
                return 39;
            },
            true},
        {"a ticked check box as tall as its label, a grey frame around a white box",
            [&](QPainter &painter) {
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.fillRect(20, 31, 14, 14, QColor(180, 180, 180));
                painter.fillRect(21, 32, 12, 12, Qt::white);
                painter.setPen(QPen(QColor(30, 30, 30), 2));
                painter.drawPolyline(QPolygon({QPoint(23, 38), QPoint(26, 41), QPoint(31, 34)}));
                painter.setPen(QColor(20, 20, 20));
                painter.drawText(40, 42, QStringLiteral("Display right margin"));
                return 40;
            },
            true},
        {"a word with tall letters before one of small letters",
            [&](QPainter &painter) {
                painter.setPen(QColor(20, 20, 20));
                painter.drawText(20, 44, QStringLiteral("Last name"));
                return 20;
            },
            false},
        {"a bold capital before small letters",
            [&](QPainter &painter) {
                QFont bold = font;
                bold.setBold(true);
                painter.setFont(bold);
                painter.setPen(QColor(34, 34, 34));
                painter.drawText(20, 44, QStringLiteral("Due"));
                return 20;
            },
            false},
        {"a prompt before a cursor block",
            [&](QPainter &painter) {
                QFont mono(QStringLiteral("DejaVu Sans Mono"));
                mono.setPixelSize(15);
                painter.setFont(mono);
                painter.setPen(QColor(20, 20, 20));
                const QString prompt = QStringLiteral("anna@studio:~/notes$ ");
                painter.drawText(20, 44, prompt);
                painter.fillRect(20 + QFontMetrics(mono).horizontalAdvance(prompt), 26, 9, 19, QColor(20, 20, 20));
                return 20;
            },
            false},
    };
    for (const auto &row : rows) {
        QImage image(420, 70, QImage::Format_RGB32);
        image.fill(QColor(245, 245, 245));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        const int textLeft = row.paint(painter);
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        const QList<QRect> lines = linesOf(grey);
        const auto text = std::find_if(
            lines.cbegin(), lines.cend(), [&](const QRect &line) { return line.contains(textLeft + 3, 38); });
        ASSERT_NE(text, lines.cend()) << row.name << describe(lines);
        if (row.apart)
            EXPECT_LE(std::abs(text->left() - textLeft), 2) << row.name << describe(lines);
        else
            EXPECT_EQ(lines.size(), 1) << row.name << describe(lines);
    }
}

TEST(TextStructure, TheCheckBoxesOfRealDialogsComeOffTheirLabels)
{
    // FeatherPad's preferences (Qt's Fusion style: grey boxes 14 pixels square, one taller than their labels, six
    // pixels before them) and gedit's (GTK 3: blue boxes with a white tick, five pixels before them), ticked or not.
    // Each label is a line of its own, from its first letter.
    const struct
    {
        const char *picture;
        const char *label;
        QPoint box;
        int labelLeft;
    } rows[] = {
        {"qt-preferences", "Remember window size on closing (ticked)", {33, 110}, 53},
        {"qt-preferences", "Start with side-pane mode", {33, 203}, 53},
        {"qt-preferences", "Remember splitter position (ticked, indented)", {55, 233}, 75},
        {"qt-preferences", "Always show status bar (ticked)", {33, 443}, 53},
        {"qt-preferences", "Show cursor position on status bar (indented)", {55, 473}, 75},
        {"gedit-preferences", "Display line numbers (ticked)", {21, 103}, 42},
        {"gedit-preferences", "Display right margin at column:", {21, 138}, 42},
        {"gedit-preferences", "Enable text wrapping (ticked, indented)", {33, 267}, 54},
        {"gedit-preferences", "Highlight matching brackets (ticked, indented)", {33, 391}, 54},
    };
    for (const auto &row : rows) {
        QImage grey
            = QImage(QStringLiteral(VARNISTO_TEXT_CORPUS_FOLDER "/%1.png").arg(QString::fromLatin1(row.picture)))
                  .convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(grey.isNull()) << row.picture;
        const QList<QRect> lines = linesOf(grey);
        const auto label = std::find_if(lines.cbegin(), lines.cend(),
            [&](const QRect &line) { return line.contains(row.labelLeft + 4, row.box.y() + 7); });
        ASSERT_NE(label, lines.cend()) << row.picture << ": " << row.label << describe(lines);
        EXPECT_LE(std::abs(label->left() - row.labelLeft), 1) << row.picture << ": " << row.label << describe({*label});
    }
}

TEST(TextStructure, GlyphStrokesAndACursorBlockAreNoEdges)
{
    // Brackets and a dollar sign taller than a tile, and a terminal's cursor block beside the prompt: the line stands
    // on its plain background, read whole; a rule under it, as long as the line, is an edge.
    QImage image(700, 120, QImage::Format_RGB32);
    image.fill(QColor(28, 28, 28));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(19);
    painter.setFont(font);
    painter.setPen(QColor(224, 224, 224));
    const QString prompt = QStringLiteral("[09:41:07] anna@desk:~$ ");
    painter.drawText(4, 40, prompt);
    const QFontMetrics metrics(font);
    painter.fillRect(4 + metrics.horizontalAdvance(prompt), 40 - metrics.ascent(), metrics.horizontalAdvance(u'M'),
        metrics.height(), QColor(224, 224, 224));
    painter.fillRect(4, 90, 600, 1, QColor(224, 224, 224));
    painter.drawText(4, 88, QStringLiteral("[ruled] $HOME"));
    painter.end();
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    TextStructure structure(grey);
    structure.flattenTextless(grey);
    QList<QRect> lines;
    for (const QRect &region : structure.regions())
        lines += structure.textLines(grey, region);
    ASSERT_EQ(lines.size(), 2) << describe(lines);
    EXPECT_LE(lines.at(0).left(), 8) << describe(lines);
    EXPECT_GT(lines.at(0).right(), 4 + metrics.horizontalAdvance(prompt)) << describe(lines);
    EXPECT_TRUE(structure.isPlain(grey, lines.at(0))) << describe(lines);
    EXPECT_FALSE(structure.isPlain(grey, lines.at(1).adjusted(0, 0, 0, 3))) << describe(lines);
}

TEST(TextStructure, APictureIsToldFromABlockOfTextByItsContent)
{
    // What the lines cannot divide is read by the engine unless its content says it is a picture: a QR code (no blank
    // rows between lines of text) or a photo (most pixels far from the background of their place); a block of lines
    // joined by a frame beside them is text.
    const QRect block(40, 40, 240, 240);
    const struct
    {
        const char *name;
        std::function<void(QPainter &)> paint;
        bool picture;
    } cases[] = {
        {"a QR code",
            [&](QPainter &painter) {
                const ZXing::BitMatrix matrix
                    = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).encode("https://example.org/a", 240, 240);
                for (int y = 0; y < matrix.height(); ++y) {
                    for (int x = 0; x < matrix.width(); ++x) {
                        if (matrix.get(x, y))
                            painter.fillRect(block.x() + x, block.y() + y, 1, 1, Qt::black);
                    }
                }
            },
            true},
        {"a photo", [&](QPainter &painter) { ScreenshotFixture::paintPhoto(painter, block, 5); }, true},
        {"lines of text beside a frame",
            [&](QPainter &painter) {
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(14);
                painter.setFont(font);
                painter.setPen(Qt::black);
                for (int i = 0; i < 10; ++i)
                    painter.drawText(block.x() + 8, block.y() + 18 + i * 22, QStringLiteral("Line of text %1").arg(i));
                painter.fillRect(block.right(), block.top(), 1, block.height(), QColor(90, 90, 90));
            },
            false},
    };
    for (const auto &row : cases) {
        QImage image(320, 320, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        row.paint(painter);
        painter.end();
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        const TextStructure structure(grey);
        EXPECT_EQ(structure.looksLikePicture(grey, block), row.picture) << row.name;
    }
}
