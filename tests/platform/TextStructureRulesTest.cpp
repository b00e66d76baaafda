#include "TextStructureRules.h"

#include <gtest/gtest.h>

using namespace TextStructureRules;

TEST(TextStructureRules, ATileLooksLikeTextOnAMostlyFlatBackgroundWithSomeInk)
{
    const struct
    {
        const char *name;
        int background;
        int ink;
        bool textLike;
    } cases[] = {
        {"a letter on a page", 200, 40, true},
        {"a large bold stroke over most of it, two fifths of page", 103, 150, true},
        {"less than two fifths of one level (a photo)", 101, 150, false},
        {"a blank page", 256, 0, false},
        {"three stray pixels of ink (grain)", 253, 3, false},
        {"four pixels of ink (a dot)", 252, 4, true},
    };
    for (const auto &tile : cases)
        EXPECT_EQ(looksTextLike(tile.background, tileSide * tileSide, tile.ink), tile.textLike) << tile.name;
    EXPECT_TRUE(isRival(8, 256)) << "a 32nd of the tile is a rival";
    EXPECT_FALSE(isRival(7, 256));
}

TEST(TextStructureRules, ATileFilledByStrokesTakesTheBackgroundItsFourNeighboursAgreeOn)
{
    const struct
    {
        const char *name;
        int own;
        std::array<int, 4> around;
        std::optional<int> background;
    } cases[] = {
        {"the top of a bold A on a white page", 20, {250, 255, 245, 252}, 245},
        {"neighbours within the spread of one another", 30, {240, 252, 250, 246}, 240},
        {"neighbours that disagree (a panel's side)", 20, {255, 255, 200, 255}, std::nullopt},
        {"neighbours near the tile's own level", 230, {250, 255, 250, 252}, std::nullopt},
    };
    for (const auto &tile : cases)
        EXPECT_EQ(backgroundAround(tile.own, tile.around), tile.background) << tile.name;
}

TEST(TextStructureRules, ATileSplitsWhereItsLinesTurnFromOneBackgroundToTheOther)
{
    // Each line of a tile 16 across: 'b' on the first background, 'a' on the second, 'g' a glyph across it (pixels of
    // both), '-' the edge between them (near neither).
    const auto lines = [](const char *pattern) {
        std::vector<SplitLine> split;
        for (const char *c = pattern; *c; ++c) {
            switch (*c) {
            case 'b':
                split.push_back({16, 0});
                break;
            case 'a':
                split.push_back({0, 16});
                break;
            case 'g':
                split.push_back({8, 8});
                break;
            default:
                split.push_back({0, 0});
            }
        }
        return split;
    };
    using Split = std::optional<std::pair<int, int>>;
    const struct
    {
        const char *name;
        const char *pattern;
        bool gentle;
        Split split;
    } cases[] = {
        {"a window's side against the wallpaper", "bbbbb-aaaaaaaaaa", false, std::pair {4, 6}},
        {"a glyph beside the side", "bbbb-aaggaaaaaaa", false, std::pair {3, 5}},
        {"a wide edge between two far levels", "bb------aaaaaaaa", false, std::pair {1, 8}},
        {"a gutter's sharp border, gently darker", "bbbbbbbbaaaaaaaa", true, std::pair {7, 8}},
        {"a gentle gradient over the whole tile", "bbbb--------aaaa", true, std::nullopt},
        {"the first background again after the second", "bbbbaaaabbbbaaaa", false, std::nullopt},
        {"only one background", "bbbbbbbbbbbbbbbb", false, std::nullopt},
        {"a glyph on every line", "gggggggggggggggg", false, std::nullopt},
    };
    for (const auto &tile : cases)
        EXPECT_EQ(splitBetween(lines(tile.pattern), tileSide, tile.gentle), tile.split) << tile.name;
    EXPECT_EQ(splitNearness(200, 230), 10) << "a third of a gentle difference";
    EXPECT_EQ(splitNearness(40, 230), inkContrast);
}

TEST(TextStructureRules, ARunOfInkLongerThanAStrokeIsAnEdgeUnlessItIsALargeLettersStem)
{
    const struct
    {
        const char *name;
        int length;
        int thickness;
        int contrast;
        bool edge;
    } cases[] = {
        {"a glyph's stem", 10, 1, 200, false},
        {"a bracket as long as a stroke", longestStroke, 1, 200, false},
        {"a window's side, one pixel thick", 49, 1, 200, true},
        {"a rule two pixels thick, a pixel longer than a stroke", longestStroke + 1, 2, 255, true},
        {"the stem of a slide title's l, 44 px, black on white", 34, 4, 254, false},
        {"the stem of a 60 px heading's T, light on dark", 46, 6, 180, false},
        {"a scroll bar's grey thumb", 36, 7, 97, true},
        {"a window's frame, five pixels of a shade", 48, 5, 126, true},
        {"a thick black bar far longer than its thickness", 60, 4, 255, true},
        {"longer than any letter's stem", longestStem + 1, 16, 255, true},
        {"the side of a highlighted row's fill, thicker than a third of its length", 40, 14, 200, true},
    };
    for (const auto &run : cases)
        EXPECT_EQ(isEdgeRun(run.length, run.thickness, run.contrast), run.edge) << run.name;
}

TEST(TextStructureRules, AFrameSideIsThinAndMeetsAnEdgeOfItsColourInACorner)
{
    const struct
    {
        const char *name;
        int length;
        int thick;
        bool tooThick;
    } thickness[] = {
        {"a button's side, one pixel all along", 20, 0, false},
        {"a side with a rounded corner's thicker ends", 20, 4, false},
        {"a glyph's stem, thick all along", 20, 16, true},
        {"a quarter and one too thick", 24, 6, true},
    };
    for (const auto &side : thickness)
        EXPECT_EQ(tooThickForFrameSide(side.length, side.thick), side.tooThick) << side.name;

    const struct
    {
        const char *name;
        int aside;
        int back;
        int on;
        Meeting meeting;
    } meetings[] = {
        {"the frame's top going on to one side", 0, 0, 40, Meeting::Corner},
        {"a rounded corner, the top a pixel aside", 1, 2, 40, Meeting::Corner},
        {"a divider's rule going on to both sides", 0, 30, 30, Meeting::Rule},
        {"a rule some pixels aside, crossing the side's line", 4, 20, 20, Meeting::Rule},
    };
    for (const auto &end : meetings)
        EXPECT_EQ(meetingAt(end.aside, end.back, end.on), end.meeting) << end.name;

    const struct
    {
        Meeting before;
        Meeting after;
        bool side;
    } ends[] = {
        {Meeting::Corner, Meeting::None, true},
        {Meeting::None, Meeting::Corner, true},
        {Meeting::Rule, Meeting::Rule, true},
        {Meeting::Rule, Meeting::None, false},
        {Meeting::None, Meeting::None, false},
    };
    for (const auto &end : ends)
        EXPECT_EQ(isFrameSide(end.before, end.after), end.side) << int(end.before) << " " << int(end.after);
}

TEST(TextStructureRules, TheBackgroundStepsWhereThePixelsAcrossABorderDiffer)
{
    const struct
    {
        const char *name;
        int level;
        int next;
        std::vector<int> differences;
        bool steps;
    } cases[] = {
        {"tiles of one level", 250, 246, {}, false},
        {"a button's gradient going on across the border", 230, 214, {1, 2, 1, 0, 2}, false},
        {"a highlighted row's side", 255, 200, {55, 54, 55, 56}, true},
        {"a step seen by most pairs, a glyph's few aside", 255, 200, {1, 55, 54, 2, 55}, true},
        {"too few pairs to tell (glyphs all along)", 255, 200, {1}, true},
    };
    for (const auto &border : cases)
        EXPECT_EQ(backgroundSteps(border.level, border.next, border.differences), border.steps) << border.name;
    EXPECT_TRUE(isNarrowPiece({40, 14})) << "a few signs";
    EXPECT_FALSE(isNarrowPiece({42, 14})) << "a word";
}

TEST(TextStructureRules, MarksAndTheStrokesOfASignJoinTheirBand)
{
    const struct
    {
        const char *name;
        int above;
        int body;
        int gap;
        int lineHeight;
        int usualBand;
        bool joins;
    } cases[] = {
        {"the dots over a line of i and j", 2, 11, 2, 0, 11, true},
        {"accents over capitals", 3, 14, 1, 14, 14, true},
        {"the bars of an equals sign", 2, 2, 3, 0, 14, true},
        {"the bars too far apart", 2, 2, 7, 0, 14, false},
        {"a line above the next", 14, 14, 6, 14, 14, false},
        {"a menu above a block of lines that touch", 5, 60, 4, 14, 14, false},
        {"marks too far above", 2, 11, 3, 0, 11, false},
    };
    for (const auto &bands : cases)
        EXPECT_EQ(joinsBandBelow(bands.above, bands.body, bands.gap, bands.lineHeight, bands.usualBand), bands.joins)
            << bands.name;
}

TEST(TextStructureRules, AGapDividesALineWhereItIsWiderThanASpaceOfTheLinesHeight)
{
    const struct
    {
        int bandHeight;
        int lineHeight;
        int widest;
    } cases[] = {
        {14, 0, 21},
        {14, 14, 21},
        {60, 14, 21},
        {4, 0, narrowestDividingGap},
        {30, 0, 45},
    };
    for (const auto &band : cases)
        EXPECT_EQ(widestSpace(band.bandHeight, band.lineHeight), band.widest)
            << band.bandHeight << " " << band.lineHeight;
    EXPECT_EQ(upperMedian({}), 0);
    EXPECT_EQ(upperMedian({14, 40}), 40);
    EXPECT_EQ(upperMedian({14, 60, 15}), 15);
}

TEST(TextStructureRules, LeadingIconsAreToldFromCapitalsByShapeAndGap)
{
    // The rest of the line: rows 4 to 17 (14 tall).
    const struct
    {
        const char *name;
        InkRun run;
        bool iconShape;
    } shapes[] = {
        {"a file's icon, taller than the label", {0, 15, 2, 19, 200}, true},
        {"a square mark as tall as the label, open at its sides", {0, 13, 4, 17, 52}, false},
        {"a check box a seventh taller", {0, 16, 2, 18, 64}, true},
        {"a ticked check box as tall as the label", {0, 13, 3, 16, 70, 14, 14, 14, 14}, true},
        {"a filled check box with rounded corners, a pixel shorter", {0, 12, 5, 17, 150, 11, 11, 11, 11}, true},
        {"a check box half as tall as the label", {0, 6, 8, 14, 28, 7, 7, 7, 7}, false},
        {"a capital D as tall as the label", {0, 9, 4, 17, 70, 14, 8, 8, 8}, false},
        {"a capital H as tall as the label", {0, 9, 4, 17, 70, 14, 14, 2, 2}, false},
        {"a drop-down arrow", {0, 8, 9, 13, 30}, true},
        {"a thin dash, wider than an arrow", {0, 12, 10, 11, 26}, false},
        {"a wide bar", {0, 40, 2, 19, 700}, false},
        {"a capital as tall as the rest", {0, 9, 4, 17, 60}, false},
    };
    for (const auto &shape : shapes)
        EXPECT_EQ(hasIconShape(shape.run, 4, 17), shape.iconShape) << shape.name;

    const struct
    {
        int height;
        int gap;
        IconGap kind;
    } gaps[] = {
        {18, 6, IconGap::Apart},
        {18, 5, IconGap::ByColour},
        {9, 4, IconGap::Apart},
        {9, 2, IconGap::ByColour},
        {9, 1, IconGap::Joined},
    };
    for (const auto &gap : gaps)
        EXPECT_EQ(iconGap(gap.height, gap.gap), gap.kind) << gap.height << " " << gap.gap;
    EXPECT_TRUE(ofOtherColours(200, 120)) << "a coloured icon beside black letters";
    EXPECT_FALSE(ofOtherColours(200, 180)) << "a capital beside small letters";

    const struct
    {
        const char *name;
        InkRun first;
        int gap;
        bool farApart;
    } apart[] = {
        {"an icon far before a small label", {0, 31, 0, 31, 500}, 21, true},
        {"an icon a word's space before it", {0, 31, 0, 31, 500}, 20, false},
        {"a long rule far before it", {0, 80, 0, 10, 500}, 40, false},
    };
    for (const auto &first : apart)
        EXPECT_EQ(standsFarApart(first.first, first.gap, 14), first.farApart) << first.name;
}

TEST(TextStructureRules, ATextCursorBeforeTheFirstLetterIsAThinBarPastTheLinesInkTouchingIt)
{
    // The rest of the line: rows 4 to 17, its descenders included. A bar: its columns, its rows, its rows with ink.
    const struct
    {
        const char *name;
        InkRun bar;
        int gap;
        bool cursor;
    } bars[] = {
        {"a cursor touching the first letter", {0, 0, 1, 18, 18}, 0, true},
        {"a cursor a column from it", {0, 0, 1, 18, 18}, 1, true},
        {"a cursor two pixels wide", {0, 1, 2, 19, 18}, 0, true},
        {"a first l, standing on the baseline", {0, 0, 3, 14, 12}, 0, false},
        {"a first l on a line without descenders", {0, 0, 3, 17, 15}, 0, false},
        {"a bar with a space of its own", {0, 0, 2, 19, 18}, 3, false},
        {"a bar three pixels wide", {0, 2, 1, 18, 18}, 0, false},
        {"a dashed rule", {0, 0, 1, 18, 9}, 0, false},
    };
    for (const auto &bar : bars)
        EXPECT_EQ(isTextCursor(bar.bar, bar.gap, 4, 17), bar.cursor) << bar.name;
}

TEST(TextStructureRules, APieceOfALineIsALineAsItIsOrCutFurther)
{
    const struct
    {
        const char *name;
        int ownHeight;
        QSize piece;
        int bandHeight;
        int lineHeight;
        bool asItIs;
    } cases[] = {
        {"a brace standing apart", 17, {8, 17}, 17, 14, true},
        {"an equals sign, a third of the band", 5, {9, 17}, 17, 14, false},
        {"a word, too wide for a sign, cut to its own rows", 14, {60, 17}, 17, 14, false},
        {"a word beside a scroll bar that makes the band tall", 14, {60, 60}, 60, 14, false},
        {"a sign in a band of several lines", 40, {20, 60}, 60, 14, false},
        {"no lines known yet", 10, {12, 17}, 17, 0, true},
    };
    for (const auto &piece : cases)
        EXPECT_EQ(isLineAsItIs(piece.ownHeight, piece.piece, piece.bandHeight, piece.lineHeight), piece.asItIs)
            << piece.name;
}

TEST(TextStructureRules, APieceKeptWholeIsCutToItsOwnRowsWhereTheyAreClearlyFewer)
{
    const struct
    {
        const char *name;
        int ownHeight;
        int bandHeight;
        bool ownRows;
    } cases[] = {
        {"a line number beside letters with descenders", 10, 14, true},
        {"a number beside a cursor a few rows taller", 11, 17, true},
        {"an icon a pixel or two shorter than its row", 17, 21, false},
        {"a brace as tall as its row", 14, 14, false},
    };
    for (const auto &piece : cases)
        EXPECT_EQ(isCutToItsOwnRows(piece.ownHeight, piece.bandHeight), piece.ownRows) << piece.name;
}
