#include "HistoryRowHeightList.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Shape = HistoryRowHeightInputs::Shape;

HistoryRowHeight rowHeight(Shape shape, float inner, float atTableWidth, bool isGuess = false)
{
    HistoryRowHeight made;
    made.inputs.shape = shape;
    made.inputs.inner = inner;
    made.inputs.isGuess = isGuess;
    made.atTableWidth = atTableWidth;
    return made;
}

HistoryRowHeight text(std::vector<float> lines, float outer, bool isGuess)
{
    HistoryRowHeight made = rowHeight(Shape::text, 37.25f, 61.5f, isGuess);
    for (const float line : lines)
        made.inputs.content.lineWidths[made.inputs.lineCount++] = line;
    made.inputs.outer = outer;
    return made;
}

HistoryRowHeight thumbnail(float width, float height, bool awaitsPicture)
{
    HistoryRowHeight made = rowHeight(Shape::thumbnail, 44, -1);
    made.inputs.content.pictureSize = {width, height};
    made.inputs.outer = 15.5f;
    made.inputs.awaitsPicture = awaitsPicture;
    return made;
}

// Every figure of the two heights, as text, for a readable failure.
std::string describe(const HistoryRowHeight &h)
{
    const HistoryRowHeightInputs &in = h.inputs;
    std::string line = "shape " + std::to_string(int(in.shape)) + " inner " + std::to_string(in.inner) + " outer "
        + std::to_string(in.outer) + " lines " + std::to_string(in.lineCount) + " awaits "
        + std::to_string(in.awaitsPicture) + " guess " + std::to_string(in.isGuess) + " at "
        + std::to_string(h.atTableWidth) + " content";
    std::array<float, 3> figures {};
    static_assert(sizeof(figures) == sizeof(in.content));
    std::memcpy(figures.data(), &in.content, sizeof(figures));
    for (const float figure : figures)
        line += " " + std::to_string(figure);
    return line;
}

} // namespace

// Each kind of height comes back as it was put in, among others put in, changed and taken out around it; but for a
// text row's guessed lines, which the list does not keep and gives back as a bare guess of a text row.
TEST(HistoryRowHeightList, GivesBackEveryHeightButAGuessOfLines)
{
    const float infinite = std::numeric_limits<float>::infinity();
    const std::vector<HistoryRowHeight> kept = {
        HistoryRowHeight(),
        rowHeight(Shape::fixed, 36, 36),
        rowHeight(Shape::fixed, 52.359375f, -1, true), // in 1/64 pixels, guessed
        rowHeight(Shape::fixed, 40.1f, 40.1f), // no multiple of 1/64
        rowHeight(Shape::fixed, 3e6f, 3e6f), // beyond what the word holds
        [] {
            HistoryRowHeight waiting = rowHeight(Shape::fixed, 48, 48);
            waiting.inputs.awaitsPicture = true; // a file whose picture's size is awaited
            return waiting;
        }(),
        text({120, 80.5f, infinite}, 98, false),
        thumbnail(640, 480, false),
        thumbnail(0, 0, true),
    };
    HistoryRowHeightList list;
    for (const HistoryRowHeight &h : kept)
        list.append(h);
    const HistoryRowHeight guessed = text({300, 12}, 98, true);
    list.insert(3, 2);
    list.set(4, guessed);
    // Rows measured otherwise and taken out give their room to others.
    list.append(text({1, 2, 3}, 4, false));
    list.remove(list.size() - 1, 1);
    list.set(0, thumbnail(1, 2, false));
    list.set(0, HistoryRowHeight());

    ASSERT_EQ(list.size(), qsizetype(kept.size()) + 2);
    std::vector<HistoryRowHeight> expected = kept;
    expected.insert(expected.begin() + 3, 2, HistoryRowHeight());
    expected[4] = rowHeight(Shape::text, 0, guessed.atTableWidth, true);
    for (qsizetype row = 0; row < list.size(); ++row) {
        EXPECT_EQ(describe(list.at(row)), describe(expected[size_t(row)])) << "row " << row;
        EXPECT_EQ(list.isMeasured(row), expected[size_t(row)].inputs.isMeasured()) << "row " << row;
    }
    EXPECT_TRUE(HistoryRowHeightList::isGuessedText(list.at(4).inputs));

    // A copy holds the same; a width change forgets every height at the width and nothing else.
    HistoryRowHeightList copy = list;
    list.set(6, HistoryRowHeight());
    copy.forgetAtTableWidth();
    for (qsizetype row = 0; row < copy.size(); ++row) {
        HistoryRowHeight without = expected[size_t(row)];
        without.atTableWidth = -1;
        EXPECT_EQ(describe(copy.at(row)), describe(without)) << "row " << row;
    }
    list.resize(3);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(describe(list.at(1)), describe(expected[1]));
}
