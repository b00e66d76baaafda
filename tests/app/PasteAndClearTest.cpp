#include "CoordinatorTestSupport.h"

#include "KeyboardCodes.h"

namespace {

const MemoryKeyPoster::Press ctrlV {VirtualKey::v, KeyEventFlag::command};

std::optional<QString> pastedText(const MemoryPasteboard &pasteboard)
{
    const auto data = pasteboard.content().data(PasteboardType::plainText());
    return data ? std::optional<QString>(QString::fromUtf8(*data)) : std::nullopt;
}

} // namespace

TEST(Paste, WritesTheItemPostsCtrlVAndCountsTheCopy)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.storeItems(testItems(2));
    h.coordinator->start();
    h.coordinator->showHistoryWindow(false, false);
    h.clock.advance(5000);

    h.coordinator->paste(h.model.items().last(), PasteVariant::plainText);
    EXPECT_EQ(pastedText(h.pasteboard), QStringLiteral("item 1"));
    EXPECT_TRUE(h.pasteboard.content().hasType(PasteboardType::varnistoMarker()));
    EXPECT_EQ(h.keyPoster.presses(), QList<MemoryKeyPoster::Press>({ctrlV}));
    EXPECT_EQ(h.log.events.last(), QStringLiteral("history hidden for paste"));
    EXPECT_EQ(h.monitor.lastCopySequencePasteTime(), h.clock.now());
    // The copy is counted in the store and in the model, and the item counts as copied now.
    const auto stored = h.storedItem(testId(1));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->copyCount, 2);
    EXPECT_EQ(stored->copiedAt, h.clock.now());
    EXPECT_EQ(h.model.items().last().copyCount, 2);
    EXPECT_TRUE(h.sounds.isLoaded(SoundEffect::paste));
    EXPECT_FALSE(h.model.lastError());
}

// With the history following actions off, or in copy-sequence mode, a paste counts but keeps the copy time.
TEST(Paste, TheCopyTimeMovesOnlyWhenTheHistoryFollowsActions)
{
    const struct
    {
        bool follow;
        bool sequence;
        bool moves;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto &c : cases) {
        CoordinatorHarness h;
        h.storeOnboardedPreferences([&](AppPreferences &p) {
            p.updateHistoryAfterAction = c.follow;
            p.copySequenceModeEnabled = c.sequence;
        });
        h.storeItems(testItems(1));
        h.coordinator->start();
        h.coordinator->paste(h.model.items().first(), PasteVariant::standard);
        const auto stored = h.storedItem(testId(1));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->copyCount, 2);
        EXPECT_EQ(stored->copiedAt, c.moves ? h.clock.now() : testTime(1));
    }
}

TEST(Paste, WithoutSyntheticKeyInputNothingIsWrittenAndTheUserIsTold)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.hideOnFocusLoss = false; });
    h.storeItems(testItems(1));
    h.coordinator->start();
    h.keyPoster.setTrusted(false);
    h.coordinator->showHistoryWindow(false, false);

    h.coordinator->paste(h.model.items().first(), PasteVariant::standard);
    EXPECT_EQ(h.pasteboard.writeCount(), 0);
    EXPECT_TRUE(h.keyPoster.presses().isEmpty());
    EXPECT_EQ(
        h.model.lastError(), PasteServiceError(PasteServiceError::accessibilityPermissionRequired).errorDescription());
    ASSERT_EQ(h.alerts.shown.size(), 1);
    EXPECT_TRUE(h.alerts.shown.first().contains(QStringLiteral("XTEST")));
    EXPECT_TRUE(h.factory.history->isVisible()); // pinned: it stays
    EXPECT_EQ(h.storedItem(testId(1))->copyCount, 1);
}

TEST(Paste, AnItemThatCannotBeWrittenIsReportedWithoutAnAlert)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.coordinator->start();
    ClipboardItem image = testItem(1);
    image.kind = ClipboardKind::image;
    image.mutableExtras().assetPath = h.supportDirectory + QStringLiteral("/Images/missing.png");
    h.coordinator->paste(image, PasteVariant::standard);
    EXPECT_EQ(h.model.lastError(), PasteServiceError(PasteServiceError::unsupportedItem).errorDescription());
    EXPECT_TRUE(h.alerts.shown.isEmpty());
    EXPECT_TRUE(h.keyPoster.presses().isEmpty());
}

// Paste-next walks the list as it was when its position was reset, wrapping at the end, and selects the next item
// each time; a pasted item moving to the top does not change the walk.
TEST(Paste, PasteNextWalksTheListAndWraps)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.storeItems(testItems(3));
    // The start's load of the list puts paste-next on its first item.
    h.coordinator->start();

    QStringList pasted;
    for (int press = 0; press < 4; ++press) {
        h.clock.advance(1000);
        ASSERT_TRUE(h.pressHotKey(h.model.preferences().pasteNextShortcut));
        pasted.append(*pastedText(h.pasteboard));
        EXPECT_EQ(h.model.selectedItemIDs(), QSet<QUuid>({*h.probe().pasteNextItemID()}));
    }
    EXPECT_EQ(pasted,
        QStringList(
            {QStringLiteral("item 3"), QStringLiteral("item 2"), QStringLiteral("item 1"), QStringLiteral("item 3")}));
}

// A walk longer than the start of the order paste-next keeps when the list changes its order (each paste moves its
// item to the top) goes on in the order it started with, and wraps to its top.
TEST(Paste, PasteNextWalksALongListInItsOrderAndWraps)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.hideOnFocusLoss = false; });
    const int count = int(PasteCommands::keptWalk) + 3;
    h.storeItems(testItems(count));
    h.coordinator->start();
    h.coordinator->showHistoryWindow(false, false);
    QList<int> pasted;
    QList<int> expected;
    for (int press = 0; press < count + 2; ++press) {
        h.clock.advance(1000);
        ASSERT_TRUE(h.pressHotKey(h.model.preferences().pasteNextShortcut));
        pasted.append(pastedText(h.pasteboard)->section(u' ', 1).toInt());
        expected.append(press < count ? count - press : 2 * count - press);
    }
    EXPECT_EQ(pasted, expected);
}

TEST(Paste, PasteNextLeavesFavouritesOutWhileTheyArePinned)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    ClipboardItem pinned = testItem(2);
    pinned.isFavorite = true;
    h.storeItems({pinned, testItem(1)});
    // The start's load of the list puts paste-next on its first item.
    h.coordinator->start();
    ASSERT_TRUE(h.pressHotKey(h.model.preferences().pasteNextShortcut));
    ASSERT_TRUE(h.pressHotKey(h.model.preferences().pasteNextShortcut));
    EXPECT_EQ(h.keyPoster.presses().size(), 2);
    EXPECT_EQ(pastedText(h.pasteboard), QStringLiteral("item 1"));
    EXPECT_EQ(h.storedItem(testId(2))->copyCount, 1);
}

namespace {

// Items 1 to 4: 1 plain with an image and a link preview, 2 a favourite, 3 tagged, 4 plain.
void storeClearingFixture(CoordinatorHarness &h)
{
    const QString support = h.supportDirectory;
    ClipboardItem image = testItem(1);
    image.kind = ClipboardKind::image;
    image.mutableExtras().assetPath = support + QStringLiteral("/Images/one.png");
    writeFile(*image.extras().assetPath);
    ClipboardItem favourite = testItem(2);
    favourite.isFavorite = true;
    favourite.kind = ClipboardKind::link;
    favourite.text = QStringLiteral("https://example.com/kept");
    LinkPreviewDetails keptPreview;
    keptPreview.url = *favourite.text;
    keptPreview.imagePath = support + QStringLiteral("/LinkPreviews/kept-preview.png");
    keptPreview.fetchedAt = testTime(2);
    favourite.mutableExtras().linkPreviewDetails = keptPreview;
    writeFile(*keptPreview.imagePath);
    ClipboardItem tagged = testItem(3);
    tagged.mutableExtras().tags = {1};
    ClipboardItem link = testItem(4);
    link.kind = ClipboardKind::link;
    link.text = QStringLiteral("https://example.com/gone");
    LinkPreviewDetails gonePreview;
    gonePreview.url = *link.text;
    gonePreview.imagePath = support + QStringLiteral("/LinkPreviews/gone-preview.png");
    gonePreview.faviconPath = support + QStringLiteral("/LinkPreviews/gone-favicon.png");
    gonePreview.fetchedAt = testTime(4);
    link.mutableExtras().linkPreviewDetails = gonePreview;
    writeFile(*gonePreview.imagePath);
    writeFile(*gonePreview.faviconPath);
    h.storeItems({image, favourite, tagged, link});
}

} // namespace

TEST(ClearHistory, KeepsFavouritesAndTaggedItemsWhenAskedAndRemovesTheFilesOfTheRest)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.keepFavoritesOnClearHistory = true; });
    storeClearingFixture(h);
    h.coordinator->start();

    h.coordinator->clearHistory();
    EXPECT_EQ(numbersOf(h.model.items()), QList<int>({3, 2}));
    EXPECT_EQ(h.storedItems().size(), 2);
    EXPECT_FALSE(QFile::exists(h.supportDirectory + QStringLiteral("/Images/one.png")));
    EXPECT_EQ(QDir(h.supportDirectory + QStringLiteral("/LinkPreviews")).entryList(QDir::Files),
        QStringList({QStringLiteral("kept-preview.png")}));
    EXPECT_TRUE(h.alerts.shown.isEmpty());
}

TEST(ClearHistory, ClearsEverythingOtherwise)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences([](AppPreferences &p) { p.keepFavoritesOnClearHistory = false; });
    storeClearingFixture(h);
    h.coordinator->start();

    h.coordinator->clearHistory();
    EXPECT_TRUE(h.model.items().isEmpty());
    EXPECT_TRUE(h.storedItems().isEmpty());
    EXPECT_FALSE(QFile::exists(h.supportDirectory + QStringLiteral("/LinkPreviews")));
    EXPECT_TRUE(QDir(h.supportDirectory + QStringLiteral("/Images")).isEmpty());
    EXPECT_EQ(h.model.selectedItemID(), std::nullopt);
}

// The model follows the clear's rule, not only the rows the store reported: an item whose row went behind the model's
// back leaves the list too, and with favourites kept exactly the favourites and tagged items stay.
TEST(ClearHistory, TheModelKeepsExactlyWhatTheRuleKeeps)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keeping favourites" : "clearing everything");
        CoordinatorHarness h;
        h.storeOnboardedPreferences([&](AppPreferences &p) { p.keepFavoritesOnClearHistory = keep; });
        storeClearingFixture(h);
        h.storeItems({testItem(5)});
        h.coordinator->start();
        ASSERT_TRUE(h.store.deleteItem(testId(5)));

        h.coordinator->clearHistory();
        EXPECT_EQ(numbersOf(h.model.items()), keep ? QList<int>({3, 2}) : QList<int>());
        EXPECT_EQ(h.storedItems().size(), keep ? 2 : 0);
        EXPECT_FALSE(h.model.lastError());
    }
}

// A clear by hand asks first while warnOnClearHistory is on; the text says what stays.
TEST(ClearHistory, TheConfirmationAsksOnlyWhenWarningIsOn)
{
    const struct
    {
        bool warn;
        bool keep;
        bool answer;
        bool asked;
        bool confirmed;
        const char *says;
    } cases[] = {
        {false, true, false, false, true, ""},
        {true, true, false, true, false, "except favorites"},
        {true, false, true, true, true, "including favorites"},
    };
    for (const auto &c : cases) {
        CoordinatorHarness h;
        h.storeOnboardedPreferences([&](AppPreferences &p) {
            p.warnOnClearHistory = c.warn;
            p.keepFavoritesOnClearHistory = c.keep;
        });
        h.coordinator->start();
        h.alerts.answer = c.answer;
        EXPECT_EQ(h.coordinator->confirmClearHistory(), c.confirmed);
        ASSERT_EQ(h.alerts.shown.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(h.alerts.shown.first().contains(QLatin1String(c.says)));
            EXPECT_TRUE(h.alerts.shown.first().endsWith(QStringLiteral("|Delete All|Cancel")));
        }
    }
}

// The paste-next walk through what can happen between two presses: it keeps the order of the last reset (the window
// opening, a capture) while pastes move items to the top, leaves out what was deleted or pruned, and walks a search's
// list; a list replaced as a whole (a history taken up late or salvaged) and what a clear leaves are walked as the
// list shows them, from the top. Items 2 and 4 are tagged, which a clear keeps.
// Steps: "next" presses the paste-next key, "show" opens the window, "capture n" captures item n, "paste n" pastes
// item n from the window, "delete n" deletes it, "favourite n" makes it a favourite, "search t" searches for t,
// "reverse" reverses the sort, "clear" clears the history, "prune n m" reports a retention prune of items n and m,
// "store n" stores item n behind the model's back and "open" takes the stored history up again.
TEST(Paste, PasteNextFollowsTheOrderThroughCapturesDeletionsAndSearches)
{
    const struct
    {
        const char *name;
        QStringList steps;
        QList<int> pasted; // by paste-next
    } cases[] = {
        {"a capture starts the walk again at it", {"next", "next", "capture 9", "next", "next", "next"},
            {5, 4, 9, 4, 5}},
        {"a paste from the window keeps the order", {"show", "paste 2", "next", "next", "next", "next"}, {5, 4, 3, 2}},
        {"the next item deleted", {"show", "next", "delete 4", "next", "next"}, {5, 3, 2}},
        {"the position's item deleted", {"show", "delete 5", "next", "next"}, {4, 3}},
        {"a search narrows the walk", {"show", "search 3", "next", "next", "search ", "next", "next"}, {3, 3, 3, 2}},
        {"a search before the reset", {"search 2", "show", "search ", "next", "next", "next"}, {2, 2, 2}},
        {"a capture during a search", {"show", "search item", "capture 9", "next", "next"}, {9, 5}},
        {"a favourite pinned on the way", {"show", "next", "favourite 4", "next", "next"}, {5, 5, 3}},
        {"the sort reversed after the reset", {"show", "reverse", "next", "next", "next"}, {5, 4, 3}},
        {"a clear leaves the tagged items", {"show", "next", "next", "clear", "next", "next", "next"}, {5, 4, 4, 2, 4}},
        {"a retention prune", {"show", "next", "next", "prune 1 3", "next", "next", "next"}, {5, 4, 2, 5, 4}},
        {"the history taken up again", {"show", "next", "store 9", "open", "next", "next", "next"}, {5, 9, 5, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        h.storeOnboardedPreferences([](AppPreferences &p) { p.hideOnFocusLoss = false; });
        QList<ClipboardItem> items = testItems(5);
        for (ClipboardItem &item : items) {
            if (testNumber(item.id) % 2 == 0)
                item.mutableExtras().tags = {1};
        }
        h.storeItems(items);
        h.coordinator->start();
        QList<int> pasted;
        for (const QString &step : c.steps) {
            h.clock.advance(1000);
            const QString argument = step.section(u' ', 1);
            const ClipboardItem *named = h.model.item(testId(argument.toInt()));
            if (step == u"next"_qs) {
                const qsizetype presses = h.keyPoster.presses().size();
                ASSERT_TRUE(h.pressHotKey(h.model.preferences().pasteNextShortcut));
                ASSERT_EQ(h.keyPoster.presses().size(), presses + 1) << "nothing pasted";
                pasted.append(pastedText(h.pasteboard)->section(u' ', 1).toInt());
            } else if (step == u"show"_qs) {
                h.coordinator->showHistoryWindow(false, false);
            } else if (step.startsWith(u"capture "_qs)) {
                ClipboardItem item = testItem(argument.toInt());
                item.copiedAt = h.clock.now();
                h.coordinator->pasteboardMonitorDidCapture(item, {});
            } else if (step.startsWith(u"paste "_qs)) {
                ASSERT_TRUE(named);
                h.coordinator->paste(*named, PasteVariant::standard);
            } else if (step.startsWith(u"delete "_qs)) {
                ASSERT_TRUE(named);
                h.coordinator->deleteItems({*named});
            } else if (step.startsWith(u"favourite "_qs)) {
                ASSERT_TRUE(named);
                ClipboardItem favourite = *named;
                favourite.isFavorite = true;
                h.model.updateItem(favourite);
            } else if (step.startsWith(u"search "_qs)) {
                h.model.setSearchQuery(argument);
            } else if (step == u"reverse"_qs) {
                h.model.setHistorySortReversed(!h.model.isHistorySortReversed());
            } else if (step == u"clear"_qs) {
                h.coordinator->clearHistory();
            } else if (step.startsWith(u"prune "_qs)) {
                HistoryRemoval removal;
                for (const QString &number : argument.split(u' '))
                    removal.itemIDs.append(testId(number.toInt()));
                h.coordinator->pasteboardMonitorDidPrune(removal);
            } else if (step.startsWith(u"store "_qs)) {
                ClipboardItem item = testItem(argument.toInt());
                item.copiedAt = h.clock.now();
                ASSERT_TRUE(h.store.upsert(item));
            } else if (step == u"open"_qs) {
                ASSERT_TRUE(h.reloadHistory());
            } else {
                FAIL() << "unknown step " << step.toStdString();
            }
        }
        EXPECT_EQ(pasted, c.pasted);
    }
}
