#include "CoordinatorTestSupport.h"

#include "ClipboardTextTransform.h"

namespace {

std::optional<QString> clipboardText(const MemoryPasteboard &pasteboard)
{
    const auto data = pasteboard.content().data(PasteboardType::plainText());
    return data ? std::optional<QString>(QString::fromUtf8(*data)) : std::nullopt;
}

// About 5 MB of text on many lines, with a word of its own at the start, in the middle and at the end.
QString longText()
{
    QString text = QStringLiteral("Opening ");
    const QString line = QStringLiteral("a line of a long text that goes on and on, with some words\n");
    while (text.size() < 2'500'000)
        text += line;
    text += QStringLiteral("Middling ");
    while (text.size() < 5'000'000)
        text += line;
    return text + QStringLiteral("Closing");
}

ClipboardItem longItem(int n, const QString &text)
{
    ClipboardItem item = testItem(n, text);
    item.byteSize = text.toUtf8().size();
    return item.refreshingSearchText({});
}

QList<int> visibleFor(CoordinatorHarness &h, const QString &query)
{
    h.model.setSearchQuery(query);
    return numbersOf(h.model.visibleItemIDs());
}

} // namespace

// The history in memory holds the start of a very long text; the store holds all of it, and every road that hands
// the text to the user (paste, copy, copy as plain text, merge, transform, split) gives all of it.
TEST(LongText, TheHistoryHoldsItsStartAndEveryRoadHandsOnTheWhole)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    const QString whole = longText();
    h.storeItems({longItem(1, whole), testItem(2)});
    h.coordinator->start();

    const ClipboardItem *held = h.model.item(testId(1));
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->isTextBounded());
    EXPECT_LE(held->text->size(), ClipboardItem::textBoundKept);
    EXPECT_LE(held->searchText.size(), ClipboardItem::textBoundKept + 8);
    EXPECT_TRUE(whole.startsWith(*held->text));
    EXPECT_EQ(
        held->displayTitle(), QStringLiteral("Opening a line of a long text that goes on and on, with some words"));
    const ClipboardItem shown = *held;

    EXPECT_TRUE(h.coordinator->copyItem(shown, PasteVariant::standard));
    EXPECT_TRUE(clipboardText(h.pasteboard) == whole);
    h.pasteboard.setContent({});
    EXPECT_TRUE(h.coordinator->copyItemAsPlainText(shown));
    EXPECT_TRUE(clipboardText(h.pasteboard) == whole);
    h.pasteboard.setContent({});
    h.coordinator->paste(*h.model.item(testId(1)), PasteVariant::standard);
    EXPECT_TRUE(clipboardText(h.pasteboard) == whole);
    EXPECT_EQ(h.keyPoster.presses().size(), 1);
    h.pasteboard.setContent({});
    EXPECT_TRUE(h.coordinator->copyMergedItems({*h.model.item(testId(2)), *h.model.item(testId(1))}));
    EXPECT_TRUE(clipboardText(h.pasteboard) == QStringLiteral("item 2\n") + whole);
    EXPECT_TRUE(h.coordinator->wholeItem(*h.model.item(testId(1)))->text == whole);

    // A change of the item's other fields keeps the stored text whole.
    h.coordinator->toggleFavorite(*h.model.item(testId(1)));
    EXPECT_TRUE(h.storedItem(testId(1))->isFavorite);
    EXPECT_TRUE(h.storedItem(testId(1))->text == whole);
    h.coordinator->renameItem(*h.model.item(testId(1)), QStringLiteral("Named"));
    EXPECT_TRUE(h.storedItem(testId(1))->text == whole);

    // A transform works on the whole text and the model holds the start of the result.
    h.coordinator->transformItem(*h.model.item(testId(1)), ClipboardTextTransform::upperCase);
    EXPECT_TRUE(h.storedItem(testId(1))->text == whole.toUpper());
    EXPECT_TRUE(h.model.item(testId(1))->isTextBounded());
    EXPECT_TRUE(h.model.item(testId(1))->text->startsWith(QStringLiteral("OPENING A LINE")));
    EXPECT_EQ(h.model.lastError(), std::nullopt);

    // Split makes one item of each line of the whole text: the last one is the text's last line.
    h.coordinator->splitItem(*h.model.item(testId(1)));
    ASSERT_FALSE(h.model.items().isEmpty());
    EXPECT_TRUE(std::any_of(h.model.items().cbegin(), h.model.items().cend(),
        [](const ClipboardItem &item) { return item.text == QStringLiteral("CLOSING"); }));
}

// A search finds a word of a very long text at its start, in the middle and at its end, without regard to case,
// although memory holds only the start; what the text does not contain is not found.
TEST(LongText, ASearchFindsAWordAtTheStartInTheMiddleAndAtTheEnd)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.storeItems({longItem(1, longText()), testItem(2, QStringLiteral("a short closing note"))});
    h.coordinator->start();
    ASSERT_TRUE(h.model.item(testId(1))->isTextBounded());

    const struct
    {
        QString query;
        QList<int> found;
    } cases[] = {
        {QStringLiteral("opening"), {1}},
        {QStringLiteral("MIDDLING"), {1}},
        {QStringLiteral("closing"), {2, 1}},
        {QStringLiteral("with some words\nClosing"), {1}},
        {QStringLiteral("nowhere"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(visibleFor(h, c.query), c.found) << qPrintable(c.query);
}

// A long text copied twice is one item, in the store and in the model; a different long text of the same start is
// another.
TEST(LongText, ACopyOfTheSameLongTextReplacesTheHeldOne)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    h.coordinator->start();
    const QString whole = longText();
    const auto copy = [&](const QString &text) {
        PasteboardContent content;
        content.setString(PasteboardType::plainText(), text);
        h.pasteboard.setContent(content);
        h.clock.advance(1000);
        EXPECT_TRUE(tickAndWait(h.monitor));
        QCoreApplication::processEvents();
    };
    copy(whole);
    ASSERT_EQ(h.model.items().size(), 1);
    EXPECT_TRUE(h.model.items().first().isTextBounded());
    copy(QStringLiteral("something else"));
    copy(whole);
    EXPECT_EQ(h.model.items().size(), 2);
    EXPECT_EQ(h.storedItems().size(), 2);
    copy(whole + QStringLiteral("!"));
    EXPECT_EQ(h.model.items().size(), 3);
    EXPECT_TRUE(h.storedItems().first().text == whole + QStringLiteral("!"));
}

// A new item of the same long text as a loaded one (here a merge) replaces it in the store as in the list, and takes
// over its favourite: the loaded one's key is in its short form, which the new item's whole text gives too.
TEST(LongText, ANewItemOfTheSameLongTextReplacesTheLoadedOne)
{
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    const QString first(3000, u'a');
    const QString second(3000, u'b');
    ClipboardItem loaded = testItem(1, first + QLatin1Char('\n') + second);
    loaded.isFavorite = true;
    h.storeItems({loaded, testItem(2, first), testItem(3, second)});
    h.coordinator->start();
    ASSERT_TRUE(h.model.item(testId(1))->isTextBounded());

    h.coordinator->mergeSelectedItems({*h.model.item(testId(2)), *h.model.item(testId(3))});
    EXPECT_EQ(h.model.lastError(), std::nullopt);
    EXPECT_EQ(h.model.item(testId(1)), nullptr);
    const QList<ClipboardItem> stored = h.storedItems();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_TRUE(stored.first().text == first + QLatin1Char('\n') + second);
    EXPECT_TRUE(stored.first().isFavorite);
    EXPECT_TRUE(
        std::none_of(stored.cbegin(), stored.cend(), [](const ClipboardItem &item) { return item.id == testId(1); }));
}
