#include "HistoryRowOffsets.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The offsets against plain sums over the same heights: every row's top, the row at every height, and the total.
std::string differences(const HistoryRowOffsets &offsets, const std::vector<int> &heights)
{
    if (offsets.count() != int(heights.size()))
        return "count";
    int top = 0;
    for (int row = 0; row < int(heights.size()); ++row) {
        if (offsets.top(row) != top)
            return "top of row " + std::to_string(row);
        if (offsets.height(row) != heights[size_t(row)])
            return "height of row " + std::to_string(row);
        for (int y = top; y < top + heights[size_t(row)]; ++y) {
            if (offsets.rowAt(y) != row)
                return "row at " + std::to_string(y);
        }
        top += heights[size_t(row)];
    }
    if (offsets.total() != top || offsets.top(offsets.count()) != top)
        return "total";
    return {};
}

} // namespace

TEST(HistoryRowOffsets, AgreeWithPlainSumsThroughEveryChange)
{
    std::mt19937 random(7);
    const auto someHeight = [&] { return 20 + int(random() % 60); };
    for (const int count : {0, 1, 2, 3, 7, 8, 9, 100, 257}) {
        std::vector<int> heights;
        for (int row = 0; row < count; ++row)
            heights.push_back(someHeight());
        HistoryRowOffsets offsets;
        offsets.assign(heights);
        ASSERT_EQ(differences(offsets, heights), "") << count << " rows";
        if (count == 0) {
            EXPECT_EQ(offsets.rowAt(0), -1);
            continue;
        }
        // Above the first row and below the last, the first and the last.
        EXPECT_EQ(offsets.rowAt(-5), 0);
        EXPECT_EQ(offsets.rowAt(offsets.total() + 5), count - 1);

        const int changed = int(random() % unsigned(count));
        heights[size_t(changed)] = someHeight();
        offsets.setHeight(changed, heights[size_t(changed)]);
        ASSERT_EQ(differences(offsets, heights), "") << count << " rows, a height changed";

        // The last rows taken out while the sums are current (they are cut short, not summed again), then a
        // height above them changed.
        const int trailing = std::min(2, int(heights.size()) - 1);
        if (trailing > 0) {
            ASSERT_EQ(differences(offsets, heights), "");
            heights.resize(heights.size() - size_t(trailing));
            offsets.remove(offsets.count() - trailing, trailing);
            ASSERT_EQ(differences(offsets, heights), "") << count << " rows, the last taken out";
            heights.back() = someHeight();
            offsets.setHeight(offsets.count() - 1, heights.back());
            ASSERT_EQ(differences(offsets, heights), "") << count << " rows, the last taken out, a height changed";
        }

        // Rows put in at the top and taken out at the bottom, as a copy into a full history does, then given
        // their heights; with a height set before the sums are asked again.
        heights.insert(heights.begin(), 2, 0);
        offsets.insert(0, 2, 0);
        heights.pop_back();
        offsets.remove(offsets.count() - 1, 1);
        for (const int row : {0, 1}) {
            heights[size_t(row)] = someHeight();
            offsets.setHeight(row, heights[size_t(row)]);
        }
        ASSERT_EQ(differences(offsets, heights), "") << count << " rows, rows put in and taken out";

        // Several runs taken out in the middle.
        const int middle = int(heights.size()) / 2;
        const int run = std::min(3, int(heights.size()) - middle);
        heights.erase(heights.begin() + middle, heights.begin() + middle + run);
        offsets.remove(middle, run);
        ASSERT_EQ(differences(offsets, heights), "") << count << " rows, a run taken out";
    }
}
