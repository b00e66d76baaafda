#include "CoordinatorTestSupport.h"

#include "ClipboardTextTransform.h"

namespace {

std::optional<QString> clipboardText(const MemoryPasteboard &pasteboard)
{
    const auto data = pasteboard.content().data(PasteboardType::plainText());
    return data ? std::optional<QString>(QString::fromUtf8(*data)) : std::nullopt;
}

} // namespace

// The history holds each text in one byte a character where it fits Latin-1 and in UTF-16 where it does not: a text in
// either form is found by a word at its end in any case, shows the same title, and is pasted and copied whole, as
// loaded from the store and after an edit.
TEST(HeldTexts, TextsInEveryScriptAreFoundByTheirEndAndPastedWhole)
{
    const struct
    {
        QString text;
        bool latin1;
        QString lastWord;
    } cases[] = {
        {QStringLiteral("plain words on a line\nand a second line ending in zebra"), true, QStringLiteral("ZEBRA")},
        {QStringLiteral("Grüße aus der Straße, ½ Portion für ÿvonne\nzum Schluss Köln"), true, QStringLiteral("KÖLN")},
        {QStringLiteral("mixed λόγος line\nthen ΤΈΛΟΣ"), false, QStringLiteral("τέλος")},
        {QStringLiteral("日本語のテキスト\n最後の言葉"), false, QStringLiteral("言葉")},
        {QStringLiteral("a smile \U0001F600 and then wombat"), false, QStringLiteral("WomBat")},
    };
    CoordinatorHarness h;
    h.storeOnboardedPreferences();
    QList<ClipboardItem> items;
    int n = 0;
    for (const auto &c : cases)
        items.append(testItem(++n, c.text));
    h.storeItems(items);
    h.coordinator->start();

    n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.lastWord));
        const int number = ++n;
        const ClipboardItem *held = h.model.item(testId(number));
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->searchText.isLatin1(), c.latin1);
        EXPECT_TRUE(held->text == c.text);
        EXPECT_EQ(held->displayTitle(), c.text.section(u'\n', 0, 0));

        h.model.setSearchQuery(c.lastWord);
        EXPECT_EQ(numbersOf(h.model.visibleItemIDs()), QList<int>({number}));
        h.model.setSearchQuery(QString());

        h.pasteboard.setContent({});
        h.coordinator->paste(*h.model.item(testId(number)), PasteVariant::standard);
        EXPECT_EQ(clipboardText(h.pasteboard), c.text);
        h.pasteboard.setContent({});
        EXPECT_TRUE(h.coordinator->copyItemAsPlainText(*h.model.item(testId(number))));
        EXPECT_EQ(clipboardText(h.pasteboard), c.text);
    }

    // An edited text is held and found as it now is.
    h.coordinator->transformItem(*h.model.item(testId(1)), ClipboardTextTransform::upperCase);
    EXPECT_TRUE(h.model.item(testId(1))->text == cases[0].text.toUpper());
    h.model.setSearchQuery(QStringLiteral("zebra"));
    EXPECT_EQ(numbersOf(h.model.visibleItemIDs()), QList<int>({1}));
}
