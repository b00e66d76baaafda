#include "TextLineRouting.h"

#include <gtest/gtest.h>

#include <algorithm>

using TextLineRouting::LineReading;
using TextLineRouting::PartReading;
using TextLineRouting::RegionPlan;
using TextLineRouting::Road;

namespace {

std::string describe(const QRect &rect)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

std::string describe(const RegionPlan &plan)
{
    std::string text;
    for (const LineReading &line : plan.lines)
        text += "line " + describe(line.line) + " read at " + describe(line.place) + " by "
            + std::to_string(int(line.road)) + "\n";
    for (const PartReading &part : plan.parts) {
        text += "part " + describe(part.box) + " without";
        for (const QRect &line : part.leftOut)
            text += " " + describe(line);
        text += "\n";
    }
    for (const QRect &picture : plan.pictures)
        text += "picture " + describe(picture) + "\n";
    return text;
}

} // namespace

TEST(TextLineRouting, TheUsualHeightIsTheLowerMedianSoThatATallBlockAmongFewLinesIsNoLine)
{
    const struct
    {
        QList<int> heights;
        int usual;
    } cases[] = {
        {{}, 0},
        {{14}, 14},
        // A menu line and the band of an editor's frame: the line's height, not the frame's.
        {{15, 268}, 15},
        {{268, 15}, 15},
        {{12, 14, 13, 40, 13}, 13},
        {{10, 12, 14, 200}, 12},
    };
    for (const auto &row : cases)
        EXPECT_EQ(TextLineRouting::usualHeight(row.heights), row.usual)
            << ::testing::PrintToString(row.heights.toVector());
}

TEST(TextLineRouting, TheUsualHeightIsTakenFromLinesOfTextsShape)
{
    // A few lines of text beside the many small pieces of a program's logo: the lines' heights and that of a piece as
    // tall as they are.
    const QList<QSize> beside
        = {QSize(88, 11), QSize(108, 11), QSize(147, 15), QSize(129, 15), QSize(8, 8), QSize(11, 6), QSize(3, 10),
            QSize(3, 7), QSize(9, 7), QSize(7, 9), QSize(14, 15), QSize(1, 6), QSize(5, 1), QSize(12, 3)};
    EXPECT_EQ(TextLineRouting::heightsOfText(beside), (QList<int> {11, 11, 15, 15, 15}));
    EXPECT_EQ(TextLineRouting::usualHeight(TextLineRouting::heightsOfText(beside)), 15);
    // An editor's lines of large bold text with their tall line numbers, beside a menu and a status bar: the numbers
    // count.
    const QList<QSize> numbered = {QSize(286, 15), QSize(16, 21), QSize(294, 21), QSize(16, 21), QSize(472, 28),
        QSize(16, 21), QSize(429, 28), QSize(308, 15)};
    EXPECT_EQ(TextLineRouting::usualHeight(TextLineRouting::heightsOfText(numbered)), 21);
    // Without any line of text's shape (a column of figures), every height but those of specks.
    const QList<QSize> figures = {QSize(8, 11), QSize(9, 11), QSize(3, 3), QSize(16, 11)};
    EXPECT_EQ(TextLineRouting::heightsOfText(figures), (QList<int> {11, 11, 11}));
}

TEST(TextLineRouting, EachLineGoesToTheReaderItsBackgroundAndShapeCallFor)
{
    // One region, 600x300; what is plain and what is a picture is given per case.
    const QRect area(0, 0, 600, 300);
    const QRect line(20, 20, 300, 16);
    const QRect band(20, 60, 300, 40);
    const QRect sign(400, 24, 12, 4);
    const QRect square(360, 120, 120, 120);
    const struct
    {
        const char *name;
        QList<QRect> lines;
        QList<QRect> plain;
        QList<QRect> pictures;
        bool networkRuns;
        RegionPlan plan;
    } cases[] = {
        {"a line on a plain background is read by the network", {line}, {line}, {}, true,
            {{{line, line, Road::Network}}, {}, {}}},
        {"where the network does not run, by the engine alone", {line}, {line}, {}, false,
            {{{line, line, Road::EngineLine}}, {}, {}}},
        {"lines that touch are read as one block", {band}, {band}, {}, true,
            {{{band, band, Road::EngineBlock}}, {}, {}}},
        // Stretched to the usual height about its middle: 16 rows, 6 above and 6 below.
        {"a sign standing alone is read at the height of a line", {sign}, {sign}, {}, true,
            {{{sign, QRect(400, 18, 12, 16), Road::Network}}, {}, {}}},
        {"a line that is not plain goes to the engine with the blank space around it", {line}, {}, {}, true,
            {{}, {{QRect(8, 8, 324, 40), {}}}, {}}},
        // Not plain, as wide as it is tall, taller than a few lines: only its content tells.
        {"a block that looks like a picture is not read", {square}, {}, {square}, true, {{}, {}, {square}}},
        {"a block that does not look like a picture is read by the engine", {square}, {}, {}, true,
            {{}, {{QRect(309, 69, 222, 222), {}}}, {}}},
    };
    for (const auto &row : cases) {
        const TextLineRouting::Region region {area, row.lines,
            [&](const QRect &piece) { return row.plain.contains(piece); },
            [&](const QRect &piece) { return row.pictures.contains(piece); }};
        const RegionPlan plan = TextLineRouting::plan(region, 16, row.networkRuns);
        EXPECT_EQ(plan, row.plan) << row.name << "\n" << describe(plan);
    }
}

TEST(TextLineRouting, AStretchedLineTakesNoOtherLinesPlaceAndADroppedOneErasesNothing)
{
    const QRect area(0, 0, 800, 400);
    // A short line just below another: stretched to the usual height, it stops where the line above ends, and reaches
    // down only to the line below it.
    const QRect above(10, 10, 200, 14);
    const QRect dash(20, 27, 30, 2);
    const QRect below(10, 34, 200, 14);
    // A line that is not plain beside a picture and a line read alone: the part lays the line read alone flat, never
    // the picture.
    const QRect framed(300, 200, 200, 16);
    const QRect picture(300, 230, 150, 150);
    const QRect alone(300, 186, 100, 10);
    const TextLineRouting::Region region {area, {above, dash, below, alone, framed, picture},
        [&](const QRect &line) { return line != framed && line != picture; },
        [&](const QRect &piece) { return piece == picture; }};
    const RegionPlan plan = TextLineRouting::plan(region, 20, true);
    const RegionPlan expected {{{above, above, Road::Network}, {dash, QRect(20, 24, 30, 10), Road::Network},
                                   {below, below, Road::Network}, {alone, alone, Road::Network}},
        {{QRect(288, 188, 224, 40), {alone}}}, {picture}};
    EXPECT_EQ(plan, expected) << describe(plan);
}

TEST(TextLineRouting, PartsJoinCloseNeighboursUpToTheTallestPartAndLayFlatWhatOthersRead)
{
    // Twenty lines that are not plain, 30 pixels apart, each with blank space about it that reaches its neighbours':
    // they join into parts no taller than the engine is given at once. A line read alone beside them is laid flat in
    // the part it reaches into.
    const QRect area(0, 0, 1000, 1200);
    QList<QRect> lines;
    for (int i = 0; i < 20; ++i)
        lines.append(QRect(10, 10 + 30 * i, 400, 16));
    const QRect plainBeside(420, 100, 200, 16);
    lines.append(plainBeside);
    const TextLineRouting::Region region {area, lines, [&](const QRect &line) { return line == plainBeside; }, {}};
    const RegionPlan plan = TextLineRouting::plan(region, 16, true);
    EXPECT_EQ(plan.lines, (QList<LineReading> {{plainBeside, plainBeside, Road::Network}}));
    ASSERT_EQ(plan.parts.size(), 2) << describe(plan);
    for (const QRect &line : lines.mid(0, 20)) {
        EXPECT_EQ(std::count_if(plan.parts.cbegin(), plan.parts.cend(),
                      [&](const PartReading &part) { return part.box.contains(line); }),
            1)
            << describe(line) << "\n"
            << describe(plan);
    }
    for (const PartReading &part : plan.parts)
        EXPECT_LE(part.box.height(), TextLineRouting::maximumPartHeight) << describe(plan);
    EXPECT_EQ(plan.parts.at(0).leftOut, QList<QRect> {plainBeside});
    EXPECT_EQ(plan.parts.at(1).leftOut, QList<QRect>());
}

TEST(TextLineRouting, ATextCursorCutFromItsLineIsNotReadAndLaidFlatInThePartAroundIt)
{
    // An editor's current line, highlighted and so not plain, with the cursor cut off before its first letter; a
    // figure one and a letter l standing alone, thin but no taller than a line, are read.
    const QRect area(0, 0, 600, 200);
    const QRect cursor(20, 40, 1, 18);
    const QRect current(21, 43, 300, 14);
    const QRect one(20, 100, 2, 11);
    const QRect letter(30, 98, 1, 13);
    const TextLineRouting::Region region {
        area, {cursor, current, one, letter}, [](const QRect &) { return false; }, {}};
    const RegionPlan plan = TextLineRouting::plan(region, 14, true);
    EXPECT_TRUE(plan.lines.isEmpty()) << describe(plan);
    ASSERT_EQ(plan.parts.size(), 2) << describe(plan);
    EXPECT_EQ(plan.parts.at(0).leftOut, QList<QRect> {cursor}) << describe(plan);
    EXPECT_TRUE(plan.parts.at(0).box.contains(current)) << describe(plan);
    EXPECT_TRUE(plan.parts.at(1).box.contains(one) && plan.parts.at(1).box.contains(letter)) << describe(plan);

    const struct
    {
        QSize size;
        int usualHeight;
        bool cursor;
    } bars[] = {
        {QSize(1, 18), 14, true},
        {QSize(2, 34), 28, true},
        {QSize(1, 16), 14, false},
        {QSize(3, 18), 14, false},
        {QSize(1, 18), 0, false},
    };
    for (const auto &bar : bars)
        EXPECT_EQ(TextLineRouting::isCursorBar(bar.size, bar.usualHeight), bar.cursor)
            << bar.size.width() << "x" << bar.size.height() << " among lines " << bar.usualHeight << " tall";
}

TEST(TextLineRouting, APictureIsReadAgainWholeOnlyWhenFarLessWasReadThanItsLinesPromise)
{
    const QList<QRect> window = {QRect(0, 0, 709, 385)};
    const QList<QRect> lines = {QRect(10, 10, 400, 16), QRect(10, 40, 380, 16), QRect(10, 70, 300, 16)};
    const struct
    {
        const char *name;
        QList<QRect> found;
        int usualHeight;
        qsizetype read;
        bool again;
    } cases[] = {
        {"a window taken for one block read nothing", window, 385, 0, true},
        {"nor a few characters of it", {QRect(0, 0, 709, 385), QRect(10, 10, 60, 14)}, 14, 12, true},
        {"lines read about whole", lines, 16, 120, false},
        {"half of them read", lines, 16, 70, false},
        {"a tenth of them read", lines, 16, 12, true},
        {"a few signs promise too little to weigh", {QRect(10, 10, 30, 16)}, 16, 0, false},
        {"nothing found", {}, 0, 0, false},
    };
    for (const auto &row : cases)
        EXPECT_EQ(TextLineRouting::readsTooLittle(row.found, row.usualHeight, row.read), row.again) << row.name;
}

TEST(TextLineRouting, ALineReadFromAnIconABulletOrASliverOfAFrameIsNoise)
{
    using TextLineRouting::ReadLine;
    // What was read, how sure the reader was, the box, its ink (pixels, pieces, holes, each row and column crossing
    // one run of it at most), the usual height of a line and whether the ink is outlined as a box is.
    const struct
    {
        const char *name;
        ReadLine line;
        bool noise;
    } cases[] = {
        {"an equals sign", {QStringLiteral("="), 0.99f, QSize(8, 5), 16, 2, 0, false, 11}, false},
        {"a brace", {QStringLiteral("}"), 0.9f, QSize(7, 16), 30, 1, 0, false, 11}, false},
        {"a button's label", {QStringLiteral("OK"), 0.97f, QSize(17, 11), 60, 2, 1, false, 11}, false},
        {"a figure", {QStringLiteral("1"), 0.99f, QSize(5, 11), 24, 1, 0, true, 11}, false},
        {"a column's letter", {QStringLiteral("H"), 1.0f, QSize(8, 9), 44, 1, 0, false, 11}, false},
        {"a figure the reader was unsure of", {QStringLiteral("o"), 0.36f, QSize(7, 13), 30, 1, 1, false, 11}, false},
        {"a word of two small letters", {QStringLiteral("on"), 0.9f, QSize(12, 6), 30, 2, 1, false, 11}, false},
        {"a close button's cross", {QStringLiteral("x"), 0.98f, QSize(8, 8), 28, 1, 0, false, 11}, false},
        {"a large title of two letters", {QStringLiteral("Go"), 0.95f, QSize(40, 30), 400, 2, 1, false, 11}, false},
        {"a dash of a dashed rule", {QStringLiteral("1"), 0.76f, QSize(1, 5), 5, 1, 0, true, 11}, true},
        {"a frame's edge", {QStringLiteral("Ll"), 0.3f, QSize(16, 1), 16, 1, 0, true, 11}, true},
        {"a bullet", {QStringLiteral("be"), 0.22f, QSize(4, 4), 12, 1, 0, true, 11}, true},
        {"a drop-down arrow", {QStringLiteral("w"), 0.96f, QSize(12, 6), 40, 1, 0, true, 11}, true},
        {"a filled square icon", {QStringLiteral("a"), 0.9f, QSize(16, 16), 256, 1, 0, true, 11}, true},
        {"signs the reader was unsure of", {QStringLiteral("~="), 0.48f, QSize(14, 8), 30, 3, 0, false, 11}, true},
        {"letters from three rows", {QStringLiteral("n"), 0.26f, QSize(8, 3), 12, 1, 0, false, 11}, true},
        {"a tool bar's icon", {QStringLiteral("fe"), 0.32f, QSize(23, 20), 200, 3, 1, false, 11}, true},
        {"a check box", {QStringLiteral("o"), 0.82f, QSize(14, 15), 52, 1, 1, false, 13, true}, true},
        {"a ticked check box", {QStringLiteral("v"), 0.93f, QSize(14, 15), 70, 2, 1, false, 13, true}, true},
        {"a capital O, round", {QStringLiteral("O"), 0.99f, QSize(11, 13), 40, 1, 1, false, 13, false}, false},
        {"a word in a box", {QStringLiteral("Cancel"), 0.95f, QSize(50, 20), 200, 7, 3, false, 13, true}, false},
    };
    for (const auto &row : cases)
        EXPECT_EQ(TextLineRouting::isNoise(row.line), row.noise) << row.name;
}
