#include "HistoryItemIndex.h"
#include "AppModelTestSupport.h"
#include "HistoryItemIndexObserver.h"

#include <random>

namespace {

// What the index tells its observer, as text: "removed 0 3", "prepended", "truncated 5", ...
class RecordingObserver final : public HistoryItemIndexObserver
{
public:
    void listReplaced() override { calls.append(u"replaced"_qs); }
    void itemsAppended(qsizetype first) override { calls.append(u"appended %1"_qs.arg(first)); }
    void positionsRemoved(const std::vector<qsizetype> &positions) override
    {
        QString call = u"removed"_qs;
        for (const qsizetype position : positions)
            call += u' ' + QString::number(position);
        calls.append(call);
    }
    void prependedOne() override { calls.append(u"prepended"_qs); }
    void truncated(qsizetype count) override { calls.append(u"truncated %1"_qs.arg(count)); }
    void itemReplaced(qsizetype position) override { calls.append(u"replaced at %1"_qs.arg(position)); }

    QString take() { return std::exchange(calls, {}).join(u", "); }

    QStringList calls;
};

// Item n with one of a few texts, so that several items share a content key.
ClipboardItem itemWithText(int n, int text)
{
    return testItem(n, u"text %1"_qs.arg(text));
}

} // namespace

// The index of the ids holds positions offset by a base that a capture lowers by one instead of moving every entry,
// and that a removal in the front half raises, modulo 2^32. Captures far past the list's length carry the base below
// zero; removals near both ends, one or several at a time, move it back or leave it. After every change the index
// finds each id, and the items a capture replaces, where a plain search of the list finds them, and its observer was
// told of the change.
TEST(HistoryItemIndex, PrependsAndRemovalsNearBothEndsAgreeWithAPlainSearch)
{
    RecordingObserver observer;
    HistoryItemIndex index(observer);
    QList<ClipboardItem> plain;
    for (int n = 40; n >= 1; --n)
        plain.append(itemWithText(n, n % 7));
    index.replaceAll(plain);
    EXPECT_EQ(observer.take(), u"replaced");
    ASSERT_TRUE(index.positionOf(testId(40))); // the indexes are built from here on, and follow each change

    std::mt19937 random(75);
    int next = 41;
    const auto check = [&](const QString &step) {
        ASSERT_EQ(numbersOf(index.items()), numbersOf(plain)) << qPrintable(step);
        for (qsizetype i = 0; i < plain.size(); ++i)
            ASSERT_EQ(index.positionOf(plain.at(i).id), i) << qPrintable(step) << " at " << i;
        EXPECT_FALSE(index.positionOf(testId(next))) << qPrintable(step);
        EXPECT_FALSE(index.hasRepeatedIDs()) << qPrintable(step);
        // A capture of one of the texts replaces the items of that text and of its own id.
        const int text = int(random() % 7);
        const ClipboardItem capture = itemWithText(testNumber(plain.at(random() % plain.size()).id), text);
        std::vector<qsizetype> expected;
        for (qsizetype i = 0; i < plain.size(); ++i) {
            if (plain.at(i).id == capture.id || plain.at(i).contentKey() == capture.contentKey())
                expected.push_back(i);
        }
        ASSERT_EQ(index.positionsReplacedBy(capture), expected) << qPrintable(step);
    };

    const auto prepend = [&] {
        const ClipboardItem item = itemWithText(next++, int(random() % 7));
        plain.prepend(item);
        index.prepend(item);
        EXPECT_EQ(observer.take(), u"prepended");
        check(u"prepend %1"_qs.arg(testNumber(item.id)));
    };
    const auto remove = [&](std::vector<qsizetype> positions) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        QString numbers;
        for (const qsizetype position : positions)
            numbers += u' ' + QString::number(position);
        for (auto position = positions.crbegin(); position != positions.crend(); ++position)
            plain.remove(*position);
        index.remove(positions);
        EXPECT_EQ(observer.take(), u"removed"_qs + numbers);
        check(u"remove"_qs + numbers);
    };

    // Far more captures than the list held: the base goes below zero and wraps.
    for (int k = 0; k < 150; ++k)
        prepend();
    // Removals near the front, near the end and around the middle, where the side that moves changes, with captures
    // between them.
    for (int k = 0; k < 300; ++k) {
        const qsizetype size = plain.size();
        const qsizetype near = qsizetype(random() % 3);
        switch (random() % 6) {
        case 0:
            remove({near});
            break;
        case 1:
            remove({size - 1 - near});
            break;
        case 2:
            remove({size / 2 - 1 + near});
            break;
        case 3:
            remove({near, size - 1 - near});
            break;
        default:
            prepend();
            prepend();
            break;
        }
    }

    // The other changes are told too, and keep the index as a plain search finds the items.
    ClipboardItem edited = itemWithText(testNumber(plain.at(3).id), 99);
    plain[3] = edited;
    index.replaceAt(3, edited);
    EXPECT_EQ(observer.take(), u"replaced at 3");
    check(u"replace"_qs);
    plain.resize(plain.size() - 5);
    index.truncate(plain.size());
    EXPECT_EQ(observer.take(), u"truncated %1"_qs.arg(plain.size()));
    check(u"truncate"_qs);
    const QList<ClipboardItem> older = {itemWithText(1000, 1), itemWithText(1001, 2)};
    index.append(older);
    EXPECT_EQ(observer.take(), u"appended %1"_qs.arg(plain.size()));
    plain.append(older);
    check(u"append"_qs);
}

// An item put in front with an id that is loaded already: the index finds the new one by the id, knows that two
// items share it, and finds both by their content.
TEST(HistoryItemIndex, AnIDPutInFrontTwiceIsFoundFirstAndKnownAsRepeated)
{
    RecordingObserver observer;
    HistoryItemIndex index(observer);
    index.replaceAll(testItems(5)); // 5 .. 1
    ASSERT_EQ(index.positionOf(testId(3)), 2);
    ASSERT_FALSE(index.hasRepeatedIDs());
    ASSERT_TRUE(index.positionsReplacedBy(testItem(9, u"item 2"_qs)) == std::vector<qsizetype> {3});

    index.prepend(testItem(3, u"again"_qs));
    EXPECT_EQ(index.positionOf(testId(3)), 0);
    EXPECT_TRUE(index.hasRepeatedIDs());
    EXPECT_EQ(index.positionOf(testId(1)), 5);
    EXPECT_TRUE(index.positionsReplacedBy(testItem(3, u"item 2"_qs)) == (std::vector<qsizetype> {0, 3, 4}));
    EXPECT_TRUE(index.positionsReplacedBy(testItem(9, u"again"_qs)) == std::vector<qsizetype> {0});
}
