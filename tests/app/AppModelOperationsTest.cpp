#include "AppModelTestSupport.h"
#include "CompactHolding.h"

#include <algorithm>
#include <functional>
#include <random>

namespace {

QList<QUuid> ids(std::initializer_list<int> numbers)
{
    QList<QUuid> result;
    for (const int n : numbers)
        result.append(testId(n));
    return result;
}

QSet<QUuid> idSet(std::initializer_list<int> numbers)
{
    const QList<QUuid> list = ids(numbers);
    return QSet<QUuid>(list.cbegin(), list.cend());
}

} // namespace

// Five visible rows 5, 4, 3, 2, 1 (row 1 is item 5). After a removal the focus moves to the next row that stays,
// else to the nearest one above.
TEST(ModelOperations, RemovingTheFocusedItemFocusesItsNeighbour)
{
    const struct
    {
        int focused;
        QList<int> removed;
        std::optional<int> focus;
        QList<int> remaining;
    } cases[] = {
        {3, {3}, 2, {5, 4, 2, 1}}, // the third of five rows: the fourth
        {1, {1}, 2, {5, 4, 3, 2}}, // the last row: the one before it
        {4, {4, 3}, 2, {5, 2, 1}}, // rows 2 and 3 with row 2 focused: row 4
        {2, {2, 1}, 3, {5, 4, 3}}, // the last two: the row above them
        {3, {5, 4, 3, 2, 1}, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        AppModel model;
        model.setItems(testItems(5));
        model.setSelectedItemID(testId(c.focused));
        model.setSelectedItemIDs(idSet({1, 5}) + QSet<QUuid> {testId(c.focused)});
        model.setSelectedItemIDsInSelectionOrder(ids({5, 1}) + QList<QUuid> {testId(c.focused)});
        QSet<QUuid> removed;
        for (const int n : c.removed)
            removed.insert(testId(n));
        model.removeItems(removed);
        EXPECT_EQ(numbersOf(model.items()), c.remaining);
        const std::optional<QUuid> focus = c.focus ? std::optional<QUuid>(testId(*c.focus)) : std::nullopt;
        EXPECT_EQ(model.selectedItemID(), focus) << c.focused;
        // The rest of the multi-selection goes with the focus.
        EXPECT_EQ(model.selectedItemIDs(), focus ? QSet<QUuid> {*focus} : QSet<QUuid>());
        EXPECT_EQ(model.selectedItemIDsInSelectionOrder(), focus ? QList<QUuid> {*focus} : QList<QUuid>());
    }
}

TEST(ModelOperations, RemovingAHiddenFocusedItemFocusesTheFirstRowLeft)
{
    AppModel model;
    model.setItems(testItems(5));
    model.setSearchQuery(QStringLiteral("item 2"));
    model.setSelectedItemID(testId(4)); // hidden by the search
    model.removeItems(idSet({4, 2}));
    EXPECT_FALSE(model.selectedItemID());
    model.setSearchQuery(QString());
    model.setSelectedItemID(testId(3));
    model.setSearchQuery(QStringLiteral("item 1"));
    model.removeItems(idSet({3}));
    EXPECT_EQ(model.selectedItemID(), testId(1));
}

TEST(ModelOperations, RemovingAnUnfocusedItemKeepsTheSelection)
{
    AppModel model;
    model.setItems(testItems(5));
    model.setSelectedItemID(testId(2));
    model.setSelectedItemIDs(idSet({2, 3, 4}));
    model.setSelectedItemIDsInSelectionOrder(ids({4, 2, 3}));
    SignalLog log(model);

    model.removeItems({});
    EXPECT_EQ(log.take(), u"");
    model.removeItems(idSet({77}));
    EXPECT_EQ(log.take(), u"items, selectedItemIDs, selectionOrder");
    EXPECT_EQ(model.items().size(), 5);

    model.removeItems(idSet({3}));
    EXPECT_EQ(log.take(), u"items, selectedItemIDs, selectionOrder");
    EXPECT_EQ(model.selectedItemID(), testId(2));
    EXPECT_EQ(model.selectedItemIDs(), idSet({2, 4}));
    EXPECT_EQ(numbersOf(model.selectedItemIDsInSelectionOrder()), (QList<int> {4, 2}));

    model.removeItems(idSet({2}));
    EXPECT_EQ(log.take(), u"items, selectedItemIDs, selectionOrder, selectedItemID, selectedItemIDs, selectionOrder");
    EXPECT_EQ(model.selectedItemID(), testId(1));
}

TEST(ModelOperations, UpsertReplacesTheSameContentAndSelectsIt)
{
    AppModel model;
    model.setItems({testItem(3, QStringLiteral("alpha")), testItem(2, QStringLiteral("beta")),
        testItem(1, QStringLiteral("alpha"))});
    model.setSelectedItemIDs(idSet({2, 3}));
    SignalLog log(model);

    // The same kind and content under a new id replaces both older copies.
    model.upsertItem(testItem(4, QStringLiteral("alpha")));
    EXPECT_EQ(log.take(), u"items, items, selectedItemID, selectedItemIDs, selectionOrder");
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {4, 2}));
    EXPECT_EQ(model.selectedItemID(), testId(4));
    EXPECT_EQ(model.selectedItemIDs(), idSet({4}));
    EXPECT_EQ(numbersOf(model.selectedItemIDsInSelectionOrder()), (QList<int> {4}));

    // The same content of another kind is another item.
    ClipboardItem link = testItem(5, QStringLiteral("beta"));
    link.kind = ClipboardKind::link;
    model.upsertItem(link);
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {5, 4, 2}));

    // The same id moves to the front with its new content.
    model.upsertItem(testItem(2, QStringLiteral("gamma")));
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {2, 5, 4}));
    EXPECT_EQ(model.items().first().text, u"gamma"_qs);

    // Links are the same content when their addresses are.
    ClipboardItem first = testItem(6, QStringLiteral("https://Example.org/page#top")),
                  second = testItem(7, QStringLiteral("https://example.org/page"));
    first.kind = second.kind = ClipboardKind::link;
    model.upsertItem(first.refreshingSearchText({}));
    model.upsertItem(second.refreshingSearchText({}));
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {7, 2, 5, 4}));
}

// Long texts are the same content only when all of them is: two that differ only in the middle are two items.
TEST(ModelOperations, UpsertComparesLongTextsWhole)
{
    const QString start = QString(100000, u'a'), end = QString(100000, u'z');
    AppModel model;
    model.setItems({testItem(1, start + QStringLiteral("middle") + end)});
    model.upsertItem(testItem(2, start + QStringLiteral("MIDDLE") + end));
    model.upsertItem(testItem(3, start + QStringLiteral("middle!") + end));
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {3, 2, 1}));
    model.upsertItem(testItem(4, start + QStringLiteral("middle") + end));
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {4, 3, 2}));
}

TEST(ModelOperations, UpdateKeepsThePlaceOrActsAsUpsert)
{
    AppModel model;
    model.setItems(testItems(4)); // 4, 3, 2, 1
    model.setSelectedItemID(testId(1));
    SignalLog log(model);

    ClipboardItem changed = testItem(3, QStringLiteral("changed"));
    model.updateItem(changed);
    EXPECT_EQ(log.take(), u"items, items");
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {4, 3, 2, 1}));
    EXPECT_EQ(model.items().at(1).text, u"changed"_qs);
    EXPECT_EQ(model.selectedItemID(), testId(1));

    // An id that is loaded twice is left once, where it was first.
    model.setItems({testItem(1), testItem(2), testItem(1, QStringLiteral("again"))});
    model.updateItem(testItem(1, QStringLiteral("once")));
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {1, 2}));
    EXPECT_EQ(model.items().at(0).text, u"once"_qs);
    log.take();

    model.updateItem(testItem(9));
    EXPECT_EQ(log.take(), u"items, items, selectedItemID, selectedItemIDs, selectionOrder");
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {9, 1, 2}));
    EXPECT_EQ(model.selectedItemID(), testId(9));
}

TEST(ModelOperations, TrimKeepsTheFront)
{
    AppModel model;
    model.setItems(testItems(5));
    model.setSelectedItemID(testId(1));
    SignalLog log(model);
    model.trimItems(5);
    model.trimItems(9);
    EXPECT_EQ(log.take(), u"");
    model.trimItems(3);
    EXPECT_EQ(log.take(), u"items");
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {5, 4, 3}));
    EXPECT_EQ(model.selectedItemID(), testId(1)); // not repaired

    // A limit of 0 or less keeps the default number rather than nothing.
    model.setItems(testItems(5001));
    model.trimItems(0);
    EXPECT_EQ(model.items().size(), 5000);
    model.setItems(testItems(5001));
    model.trimItems(-3);
    EXPECT_EQ(model.items().size(), 5000);
    EXPECT_EQ(testNumber(model.items().first().id), 5001);
}

// The list's limit counts the items besides the favourites: a trim keeps every favourite wherever it stands and takes
// the last of the others, and an older part read in brings every favourite it holds and as many others as there is room
// for.
TEST(ModelOperations, TheLimitCountsTheItemsBesidesTheFavourites)
{
    const auto favourite = [](int n) {
        ClipboardItem item = testItem(n);
        item.isFavorite = true;
        return item;
    };
    // The order shown follows, as that of the same list given afresh.
    const auto shownAsAfresh = [](const AppModel &model) {
        AppModel fresh;
        fresh.setItems(model.items());
        return numbersOf(model.visibleItemIDs()) == numbersOf(fresh.visibleItemIDs());
    };
    AppModel model;
    model.setItems({testItem(9), favourite(8), testItem(7), testItem(6), favourite(2), testItem(1)});
    (void)model.visibleItemIDs();
    model.trimItems(3);
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {9, 8, 7, 6, 2}));
    EXPECT_TRUE(shownAsAfresh(model));
    // No longer a favourite: it counts, and the last of the others goes, before the favourite at the end.
    model.updateItem(testItem(8));
    model.trimItems(3);
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {9, 8, 7, 2}));
    EXPECT_TRUE(shownAsAfresh(model));

    model.beginReadingInParts();
    EXPECT_FALSE(model.appendOlderItems({favourite(5)}, 4));
    EXPECT_TRUE(model.appendOlderItems({testItem(4), favourite(3), testItem(1), favourite(0)}, 4));
    model.endReadingInParts();
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {9, 8, 7, 2, 5, 4, 3, 0}));
}

// A history kept at its limit loses its oldest item with every capture. The list shown loses it too, whether it is
// last in the list, placed elsewhere by the sort, or not shown at all. A favourite is never the one that goes: the
// limit counts the other items.
TEST(ModelOperations, ACaptureIntoAHistoryAtItsLimitShowsAllButTheOldest)
{
    struct Case
    {
        const char *name;
        std::function<void(AppModel &)> prepare;
        std::vector<int> shown; // after 7 is captured into 6 .. 1 and the history cut back to six
        std::optional<std::vector<int>> shownAfterSecond = {}; // after 8; none: 2 goes and 8 comes where 7 came
    };
    const Case cases[] = {
        {"newest first", [](AppModel &) {}, {7, 6, 5, 4, 3, 2}},
        {"oldest first", [](AppModel &m) { m.setHistorySortReversed(true); }, {2, 3, 4, 5, 6, 7}},
        {"the oldest a favourite pinned to the top: it stays",
            [](AppModel &m) {
                ClipboardItem oldest = m.items().last();
                oldest.isFavorite = true;
                m.updateItem(oldest);
            },
            {1, 7, 6, 5, 4, 3, 2}, std::vector<int> {1, 8, 7, 6, 5, 4, 3}},
        {"the oldest not found",
            [](AppModel &m) {
                m.updateItem(testItem(1, QStringLiteral("other")));
                m.setSearchQuery(QStringLiteral("item"));
            },
            {7, 6, 5, 4, 3, 2}},
        {"a search that finds the oldest", [](AppModel &m) { m.setSearchQuery(QStringLiteral("1")); }, {}},
    };
    for (const Case &c : cases) {
        AppModel model;
        AppPreferences preferences;
        preferences.pinFavoritesToTop = true;
        model.setPreferences(preferences);
        model.setItems(testItems(6));
        c.prepare(model);
        (void)model.filteredItems(); // the list is shown
        model.upsertItem(testItem(7));
        model.trimItems(6);
        // Compared as vectors: Qt's comparison of two empty lists passes no data to memcmp.
        const auto shownNow = [&] {
            const QList<int> numbers = numbersOf(model.filteredItems());
            return std::vector<int>(numbers.cbegin(), numbers.cend());
        };
        EXPECT_EQ(shownNow(), c.shown) << c.name;
        model.upsertItem(testItem(8));
        model.trimItems(6);
        // 2 goes, and 8 comes in where 7 came in.
        std::vector<int> shown = c.shown;
        std::erase(shown, 2);
        if (!shown.empty())
            shown.insert(c.shown.front() == 2 ? shown.end() : shown.begin(), 8);
        EXPECT_EQ(shownNow(), c.shownAfterSecond.value_or(shown)) << c.name << ", a second capture";
    }
}

// The first capture after a start moves none of the loaded items, nor the shown order of them.
TEST(ModelOperations, AFirstCaptureIntoALoadedHistoryMovesNothingLoaded)
{
    AppModel model;
    model.setItems(CompactHolding::listWithRoomAhead(testItems(100)));
    (void)model.filteredItems(); // the list is shown
    const ClipboardItem *first = model.items().constData();
    const HistoryItemSummary *firstShown = model.visibleItemSummaries().begin();
    model.upsertItem(testItem(101));
    EXPECT_EQ(model.items().constData() + 1, first);
    EXPECT_EQ(model.visibleItemSummaries().begin() + 1, firstShown);
    EXPECT_EQ(numbersOf(model.filteredItems()).mid(0, 3), (QList<int> {101, 100, 99}));
}

TEST(ModelOperations, BatchedUpdates)
{
    AppModel model;
    model.setItems(testItems(3)); // 3, 2, 1
    SignalLog log(model);
    model.applyItemUpdates({});
    EXPECT_EQ(log.take(), u"");

    model.applyItemUpdates({testItem(2, QStringLiteral("first")), testItem(8, QStringLiteral("gone")),
        testItem(2, QStringLiteral("second")), testItem(9), testItem(8, QStringLiteral("twice"))});
    EXPECT_EQ(log.take(), u"items");
    // Items no longer loaded come back at the front, in the order they first come, each once with its last update.
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {8, 9, 3, 2, 1}));
    EXPECT_EQ(model.items().at(0).text, u"twice"_qs);
    EXPECT_EQ(model.items().at(3).text, u"second"_qs);
}

// A batch of updates changes the loaded items where they are; the list, the items found by id and by content, and the
// visible order are then those of a model given the updated list afresh, under each search, token and sort. A batch
// that changes much of the list is taken in as a new list, with the same outcome.
TEST(ModelOperations, UpdatesInPlaceEqualTheUpdatedListGivenAfresh)
{
    const auto loaded = [] {
        QList<ClipboardItem> items = testItems(12);
        for (ClipboardItem &item : items) {
            const int n = testNumber(item.id);
            item.copyCount = n % 4 + 1;
            item.isFavorite = n == 6;
            if (n == 3 || n == 8)
                item.mutableExtras().tags = {2};
            if (n % 3 == 0)
                item.mutableExtras().sourceAppName = QStringLiteral("Editor");
        }
        return items;
    }();
    const auto updated = [&](int n, const std::function<void(ClipboardItem &)> &change) {
        ClipboardItem item = testItem(n);
        for (const ClipboardItem &each : loaded) {
            if (each.id == item.id)
                item = each;
        }
        change(item);
        return item.refreshingSearchText({});
    };
    const auto linkPreview = [](ClipboardItem &item) {
        item.mutableExtras().linkPreviewDetails = LinkPreviewDetails {
            u"https://example.org"_qs, u"Gazette"_qs, std::nullopt, std::nullopt, std::nullopt, testTime(40)};
    };
    QList<ClipboardItem> many;
    for (int n = 1; n <= 12; ++n)
        many.append(updated(n, [](ClipboardItem &item) { item.text = item.text.value() + u" edited"_qs; }));
    for (int n = 100; n < 160; ++n)
        many.append(testItem(n));

    const struct
    {
        const char *name;
        QList<ClipboardItem> updates;
    } batches[] = {
        {"a link preview", {updated(5, linkPreview)}},
        {"a tag change",
            {updated(7, [](ClipboardItem &item) { item.mutableExtras().tags = {2}; }),
                updated(3, [](ClipboardItem &item) { item.mutableExtras().tags.clear(); })}},
        {"a later copy that moves the item",
            {updated(2,
                [](ClipboardItem &item) {
                    item.copiedAt = testTime(30);
                    item.copyCount = 9;
                    item.mutableExtras().sourceAppName = QStringLiteral("Terminal");
                })}},
        {"a later copy that keeps the item's place",
            {updated(5, [](ClipboardItem &item) { item.copiedAt = item.copiedAt.addSecs(30); })}},
        {"ids not loaded", {testItem(50), updated(4, linkPreview), testItem(51), testItem(50, u"again"_qs)}},
        {"one id twice: the later wins",
            {updated(9, linkPreview), updated(9, [](ClipboardItem &item) { item.isFavorite = true; })}},
        {"a batch that changes much of the list", many},
    };
    const struct
    {
        const char *name;
        std::function<void(AppModel &)> apply;
    } settings[] = {
        {"no search or token", [](AppModel &) {}},
        {"a search text", [](AppModel &model) { model.setSearchQuery(u"gazette"_qs); }},
        {"a tag token", [](AppModel &model) { model.setSelectedHistoryFilterTagIDs({2}); }},
        {"the number of copies, reversed",
            [](AppModel &model) {
                model.setHistorySortOption(HistorySortOption::numberOfCopies);
                model.setHistorySortReversed(true);
            }},
    };

    // What the batch gives: each loaded id replaced where it first stands by its last update, and each id not loaded
    // in front, once, with its last update, in the order the ids first come.
    const auto plainlyUpdated = [&](const QList<ClipboardItem> &updates) {
        QList<ClipboardItem> returning, walked = loaded;
        for (const ClipboardItem &update : updates) {
            const auto sameID = [&](const ClipboardItem &item) { return item.id == update.id; };
            if (const auto found = std::find_if(walked.begin(), walked.end(), sameID); found != walked.end())
                *found = update;
            else if (const auto back = std::find_if(returning.begin(), returning.end(), sameID);
                     back != returning.end())
                *back = update;
            else
                returning.append(update);
        }
        return returning + walked;
    };
    const auto summaries = [](const AppModel &model) {
        QStringList lines;
        for (const HistoryItemSummary &summary : model.visibleItemSummaries())
            lines.append(u"%1 %2 %3"_qs.arg(testNumber(summary.id)).arg(summary.moment).arg(summary.isFavorite));
        return lines;
    };

    for (const auto &batch : batches) {
        for (const auto &setting : settings) {
            SCOPED_TRACE(std::string(batch.name) + ", " + setting.name);
            AppModel model;
            model.setItems(loaded);
            setting.apply(model);
            model.workOutIndexes(); // the indexes and the order are at hand, and follow the change
            (void)model.sourceApplications();
            model.applyItemUpdates(batch.updates);

            AppModel fresh;
            fresh.setItems(plainlyUpdated(batch.updates));
            setting.apply(fresh);
            ASSERT_EQ(model.items(), fresh.items());
            EXPECT_EQ(numbersOf(model.visibleItemIDs()), numbersOf(fresh.visibleItemIDs()));
            EXPECT_EQ(summaries(model), summaries(fresh));
            for (qsizetype i = 0; i < model.items().size(); ++i) {
                const ClipboardItem *found = model.item(model.items().at(i).id);
                EXPECT_EQ(
                    found - model.items().constData(), fresh.item(fresh.items().at(i).id) - fresh.items().constData())
                    << "at " << i;
            }
            EXPECT_EQ(model.sourceApplications(), fresh.sourceApplications());
            // A capture of an updated item's content replaces the same items in both.
            ClipboardItem capture = model.items().at(model.items().size() / 2);
            capture.id = testId(999);
            model.upsertItem(capture);
            fresh.upsertItem(capture);
            EXPECT_EQ(numbersOf(model.items()), numbersOf(fresh.items()));
            EXPECT_EQ(numbersOf(model.visibleItemIDs()), numbersOf(fresh.visibleItemIDs()));
        }
    }
}

TEST(ModelOperations, SourceApplicationTokensFollowTheItems)
{
    ClipboardItem fromEditor = testItem(1), fromTerminal = testItem(2), fromTerminalToo = testItem(3);
    fromEditor.mutableExtras().sourceAppName = QStringLiteral("Editor");
    fromTerminal.mutableExtras().sourceAppName = QStringLiteral("Terminal");
    fromTerminalToo.mutableExtras().sourceAppName = QStringLiteral("terminal ");
    AppModel model;
    model.setItems({fromTerminalToo, fromTerminal, fromEditor});
    model.setSelectedHistoryFilterSourceApplicationIDs({u"name:editor"_qs, u"name:terminal"_qs});
    SignalLog log(model);

    model.removeItems(idSet({2}));
    EXPECT_EQ(log.take(), u"items, selectedItemIDs, selectionOrder");
    model.removeItems(idSet({1}));
    EXPECT_EQ(log.take(), u"items, sourceApplicationIDs, selectedItemIDs, selectionOrder");
    EXPECT_EQ(model.selectedHistoryFilterSourceApplicationIDs(), QSet<QString> {u"name:terminal"_qs});

    ClipboardItem renamed = fromTerminalToo;
    renamed.mutableExtras().sourceAppName = QStringLiteral("Shell");
    model.updateItem(renamed);
    EXPECT_EQ(log.take(), u"items, items, sourceApplicationIDs");
    EXPECT_TRUE(model.selectedHistoryFilterSourceApplicationIDs().isEmpty());
    EXPECT_FALSE(model.hasActiveHistoryFilters());
}

// Callers may hand the model its own members.
TEST(ModelOperations, OwnMembersAsArguments)
{
    AppModel model;
    model.setItems(testItems(4)); // 4, 3, 2, 1
    model.setItems(model.items());
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {4, 3, 2, 1}));

    model.upsertItem(model.items().last());
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {1, 4, 3, 2}));
    EXPECT_EQ(model.items().first().text, u"item 1"_qs);

    model.updateItem(model.items().at(2));
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {1, 4, 3, 2}));
    EXPECT_EQ(model.items().at(2).text, u"item 3"_qs);

    model.applyItemUpdates(model.items());
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {1, 4, 3, 2}));

    model.setSelectedItemIDs(idSet({4, 3}));
    model.setSelectedItemID(testId(4));
    model.removeItems(model.selectedItemIDs());
    EXPECT_EQ(numbersOf(model.items()), (QList<int> {1, 2}));
    EXPECT_EQ(model.selectedItemID(), testId(2));
}

// The model finds items by id and duplicates by content through indexes that follow each change: after removals on
// either side of the middle, edits, trims and a reload, every item is found where it is, and a capture replaces
// exactly the items of its content.
TEST(ModelOperations, IndexesFollowRemovalsEditsTrimsAndReloads)
{
    AppModel model;
    model.setItems(testItems(40)); // 40 .. 1, "item n"
    const auto expectFoundInPlace = [&](const char *step) {
        for (qsizetype i = 0; i < model.items().size(); ++i)
            EXPECT_EQ(model.item(model.items().at(i).id), &model.items().at(i)) << step << " at " << i;
    };
    model.upsertItem(testItem(41)); // builds the indexes
    model.upsertItem(testItem(42, QStringLiteral("item 38"))); // a repeat near the front
    model.upsertItem(testItem(43, QStringLiteral("item 3"))); // a repeat near the end
    EXPECT_EQ(model.items().size(), 41);
    EXPECT_FALSE(model.item(testId(38)));
    EXPECT_FALSE(model.item(testId(3)));
    expectFoundInPlace("repeats");

    model.removeItems(idSet({40, 2}));
    model.removeItems(idSet({10, 20, 30}));
    expectFoundInPlace("removals");

    model.updateItem(testItem(25, QStringLiteral("edited")));
    model.upsertItem(testItem(44, QStringLiteral("item 25"))); // the old text is no longer loaded
    EXPECT_TRUE(model.item(testId(25)));
    model.upsertItem(testItem(45, QStringLiteral("edited")));
    EXPECT_FALSE(model.item(testId(25)));
    expectFoundInPlace("edits");

    model.trimItems(20);
    model.upsertItem(testItem(46, QStringLiteral("item 1"))); // trimmed away: nothing to replace
    EXPECT_EQ(model.items().size(), 21);
    expectFoundInPlace("trim");

    model.setItems(model.items().mid(5));
    model.upsertItem(testItem(47, model.items().last().text.value()));
    EXPECT_EQ(model.items().size(), 16);
    expectFoundInPlace("reload");
}

// A long walk of every kind of change, with texts and applications that repeat and a search text set: after each step
// the model finds every item in its place, lists the visible order and the source applications a model given the same
// items afresh lists, and a capture leaves no other item of its content.
TEST(ModelOperations, IndexesAfterAnyWalkOfChangesAreThoseOfAFreshModel)
{
    std::mt19937 random(66);
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    const char *applications[] = {"Editor", "Terminal", "Browser", nullptr};
    int next = 1;
    const auto makeItem = [&](int n) {
        ClipboardItem item = testItem(n, QStringLiteral("text %1").arg(pick(40)));
        if (const char *name = applications[pick(4)]) {
            item.mutableExtras().sourceAppName = QString::fromUtf8(name);
            if (pick(2))
                item.mutableExtras().sourceBundleIdentifier = u"org.%1.%2"_qs.arg(pick(2)).arg(QString::fromUtf8(name));
        }
        return item.refreshingSearchText({});
    };
    const auto loadedID = [&](const AppModel &model) { return model.items().at(pick(int(model.items().size()))).id; };

    AppModel model;
    model.setSearchQuery(QStringLiteral("1"));
    QList<ClipboardItem> loaded;
    for (; next <= 300; ++next)
        loaded.prepend(makeItem(next));
    model.setItems(loaded);
    model.workOutIndexes();

    for (int step = 0; step < 500; ++step) {
        const int kind = pick(9);
        std::optional<ClipboardItem> captured;
        if (kind <= 2 || model.items().size() < 10) {
            captured = makeItem(next++);
        } else if (kind == 3) {
            ClipboardItem again = makeItem(testNumber(loadedID(model)));
            captured = again;
        } else if (kind == 4) {
            ClipboardItem edited = makeItem(testNumber(loadedID(model)));
            model.updateItem(edited);
        } else if (kind == 5) {
            QSet<QUuid> going;
            for (int k = pick(5); k >= 0; --k)
                going.insert(loadedID(model));
            model.removeItems(going);
        } else if (kind == 6) {
            model.trimItems(model.items().size() - 1 - pick(3));
        } else if (kind == 7) {
            model.applyItemUpdates({makeItem(testNumber(loadedID(model))), makeItem(next++)});
        } else if (pick(4) == 0) {
            model.setItems(model.items().mid(1));
        } else {
            model.updateItem(makeItem(next++));
        }
        if (captured) {
            model.upsertItem(*captured);
            const QString key = captured->contentKey();
            EXPECT_EQ(std::count_if(model.items().cbegin(), model.items().cend(),
                          [&](const ClipboardItem &item) { return item.contentKey() == key; }),
                1)
                << "step " << step;
        }

        for (qsizetype i = 0; i < model.items().size(); ++i)
            ASSERT_EQ(model.item(model.items().at(i).id), &model.items().at(i)) << "step " << step << " at " << i;
        EXPECT_FALSE(model.item(testId(next)));
        AppModel fresh;
        fresh.setSearchQuery(model.searchQuery());
        fresh.setItems(model.items());
        ASSERT_EQ(model.visibleItemIDs(), fresh.visibleItemIDs()) << "step " << step;
        // Which of an application's desktop entries stands for it may differ after a walk; the applications may not.
        const auto describe = [](const QList<HistorySourceApplication> &entries) {
            QStringList lines;
            for (const HistorySourceApplication &entry : entries)
                lines.append(entry.id + u'|' + entry.name);
            return lines;
        };
        ASSERT_EQ(describe(model.sourceApplications()), describe(fresh.sourceApplications())) << "step " << step;
    }
}
