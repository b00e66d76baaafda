// The model's summaries of its visible items keep their order through every change.

#include "HistoryItemSummary.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

HistoryItemSummary summaryNumbered(qint64 n)
{
    HistoryItemSummary summary;
    summary.moment = n;
    summary.id = QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    summary.isFavorite = n % 3 == 0;
    return summary;
}

std::vector<qint64> numbersOf(const HistoryItemSummaries &summaries)
{
    std::vector<qint64> numbers;
    for (size_t i = 0; i < summaries.size(); ++i)
        numbers.push_back(summaries[i].moment);
    return numbers;
}

} // namespace

// The summaries hold what a plain vector holds through any run of changes: many put in first (captures, which use
// and renew the room ahead of the first), some anywhere, some taken out of either half, and cuts.
TEST(HistoryItemSummaries, HoldWhatAVectorHoldsThroughAnyChanges)
{
    std::mt19937 random(48);
    HistoryItemSummaries summaries;
    std::vector<qint64> expected;
    qint64 next = 0;
    for (int n = 0; n < 50; ++n) {
        summaries.push_back(summaryNumbered(next));
        expected.push_back(next++);
    }
    for (int step = 0; step < 5000; ++step) {
        const unsigned choice = random() % 10;
        const size_t size = expected.size();
        if (choice < 5 || size == 0) {
            summaries.insert(0, summaryNumbered(next));
            expected.insert(expected.begin(), next++);
        } else if (choice < 7) {
            const size_t at = random() % (size + 1);
            summaries.insert(at, summaryNumbered(next));
            expected.insert(expected.begin() + qsizetype(at), next++);
        } else if (choice < 9) {
            const size_t at = random() % size;
            summaries.erase(at);
            expected.erase(expected.begin() + qsizetype(at));
        } else if (step % 50 == 9) {
            const size_t kept = random() % (size + 1);
            summaries.truncate(kept);
            expected.resize(kept);
        }
        if (step % 100 == 0) {
            ASSERT_EQ(numbersOf(summaries), expected) << step;
        }
    }
    EXPECT_EQ(numbersOf(summaries), expected);
    for (size_t i = 0; i < summaries.size(); ++i) {
        EXPECT_EQ(summaries[i].id.data1, uint(summaries[i].moment));
        EXPECT_EQ(summaries[i].isFavorite, summaries[i].moment % 3 == 0);
    }
}
