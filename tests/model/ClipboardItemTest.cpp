#include "ClipboardItem.h"
#include "Coding.h"
#include "CompactHolding.h"
#include "FileTypes.h"
#include "SharedText.h"
#include "TextKey.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QDateTime at(const char *iso)
{
    return *Coding::dateFromIso8601(QString::fromUtf8(iso));
}

ClipboardItem textItem(const QString &text)
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.kind = ClipboardKind::text;
    item.text = text;
    item.copiedAt = item.firstCopiedAt = at("2024-05-01T12:30:00Z");
    return item.refreshingSearchText({});
}

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

const char *const minimalPayload = R"({"id": "6F1B9A0E-3C2D-4E5F-8A7B-1C2D3E4F5A6B", "kind": "text",
    "filePaths": [], "copiedAt": "2024-05-01T12:30:00Z", "byteSize": 5, "isFavorite": false,
    "searchText": "hello  ", "copyCount": 1, "text": "hello"})";

} // namespace

TEST(ClipboardItemJson, RoundTripKeepsEveryFieldButFractionsOfSeconds)
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.kind = ClipboardKind::richText;
    item.mutableExtras().title = QStringLiteral("My title");
    item.text = QStringLiteral("plain");
    item.mutableExtras().qrCodeText = QStringLiteral("qr");
    item.mutableExtras().rtfData = QByteArray("{\\rtf1 plain}");
    item.mutableExtras().html = QStringLiteral("<b>plain</b>");
    item.mutableExtras().assetPath = QStringLiteral("/tmp/a.png");
    item.mutableExtras().filePaths = {QStringLiteral("/tmp/x"), QStringLiteral("/tmp/y")};
    item.mutableExtras().sourceAppName = QStringLiteral("Notes");
    item.mutableExtras().sourceBundleIdentifier = QStringLiteral("org.example.notes");
    item.copiedAt = QDateTime::fromMSecsSinceEpoch(1714566600750, Qt::UTC);
    item.firstCopiedAt = at("2024-04-01T08:00:00Z");
    item.byteSize = 1234567890123;
    item.isFavorite = true;
    item.mutableExtras().tags = {3, 1, 2};
    item.copyCount = 7;
    item.mutableExtras().linkPreviewDetails
        = LinkPreviewDetails {QStringLiteral("https://example.com"), QStringLiteral("Example"), std::nullopt,
            QStringLiteral("/tmp/p.png"), std::nullopt, at("2024-05-02T00:00:00Z")};
    item.mutableExtras().copySequenceID = at("2024-05-01T12:29:00Z");
    item.mutableExtras().copySequenceOrder = 2;
    item = item.refreshingSearchText({QStringLiteral("work")});

    const QJsonObject json = item.toJson();
    EXPECT_EQ(json.value(u"id").toString(), Coding::uuidString(item.id));
    EXPECT_EQ(json.value(u"copiedAt").toString(), QStringLiteral("2024-05-01T12:30:00Z"));
    EXPECT_EQ(json.value(u"rtfData").toString(), Coding::base64String(*item.extras().rtfData));
    EXPECT_FALSE(json.value(u"linkPreviewDetails").toObject().contains(u"description"));

    const auto decoded = ClipboardItem::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    ASSERT_TRUE(decoded) << qPrintable(decoded.error());
    ClipboardItem expected = item;
    expected.copiedAt = Coding::wholeSeconds(item.copiedAt);
    EXPECT_EQ(*decoded, expected);
}

TEST(ClipboardItemJson, AbsentOptionalsAreLeftOutAndComeBackAbsent)
{
    const ClipboardItem item = textItem(QStringLiteral("hello"));
    const QJsonObject json = item.toJson();
    for (const char *key : {"title", "qrCodeText", "rtfData", "html", "assetPath", "sourceAppName",
             "sourceBundleIdentifier", "linkPreviewDetails", "copySequenceID", "copySequenceOrder"})
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;
    for (const char *key : {"id", "kind", "filePaths", "copiedAt", "firstCopiedAt", "byteSize", "isFavorite", "tags",
             "searchText", "copyCount"})
        EXPECT_TRUE(json.contains(QLatin1String(key))) << key;
    EXPECT_EQ(*ClipboardItem::fromJson(json), item);
}

TEST(ClipboardItemJson, TolerantAndStrictMembers)
{
    // Without firstCopiedAt the copy time stands in, and encoding again writes both.
    const auto minimal = ClipboardItem::fromJson(parse(minimalPayload));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->firstCopiedAt, minimal->copiedAt);
    EXPECT_TRUE(minimal->toJson().contains(u"firstCopiedAt"));
    EXPECT_TRUE(minimal->extras().tags.isEmpty());

    // Tag names from older payloads give an empty tag list and keep everything else.
    QJsonObject withNames = parse(minimalPayload);
    withNames.insert(u"tags", QJsonArray {QStringLiteral("work"), QStringLiteral("home")});
    const auto named = ClipboardItem::fromJson(withNames);
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->extras().tags.isEmpty());
    EXPECT_EQ(named->text, QStringLiteral("hello"));

    const struct
    {
        const char *key;
        QJsonValue value; // undefined removes the member
    } failing[] = {
        {"copyCount", QJsonValue(QJsonValue::Undefined)},
        {"byteSize", QJsonValue(QJsonValue::Undefined)},
        {"byteSize", QJsonValue(1.5)},
        {"id", QJsonValue(QJsonValue::Null)},
        {"kind", QJsonValue(QStringLiteral("Text"))},
        {"kind", QJsonValue(QStringLiteral("picture"))},
        {"isFavorite", QJsonValue(QStringLiteral("true"))},
        {"title", QJsonValue(42)},
        {"firstCopiedAt", QJsonValue(42)},
        {"copiedAt", QJsonValue(QStringLiteral("2024-05-01T12:30:00.123Z"))},
        {"rtfData", QJsonValue(QStringLiteral("not base64!"))},
        {"linkPreviewDetails", QJsonValue(QJsonObject {{QStringLiteral("url"), QStringLiteral("https://a.b")}})},
        {"copySequenceOrder", QJsonValue(QStringLiteral("1"))},
    };
    for (const auto &c : failing) {
        QJsonObject object = parse(minimalPayload);
        if (c.value.isUndefined())
            object.remove(QLatin1String(c.key));
        else
            object.insert(QLatin1String(c.key), c.value);
        EXPECT_FALSE(ClipboardItem::fromJson(object)) << c.key;
    }

    QJsonObject nulls = parse(minimalPayload);
    nulls.insert(u"title", QJsonValue::Null);
    nulls.insert(u"linkPreviewDetails", QJsonValue::Null);
    nulls.insert(u"unknownMember", 1);
    const auto tolerated = ClipboardItem::fromJson(nulls);
    ASSERT_TRUE(tolerated);
    EXPECT_FALSE(tolerated->extras().title);
}

TEST(ClipboardItemDisplay, PlainTextRenderingAndTitles)
{
    ClipboardItem htmlOnly = textItem(QString());
    htmlOnly.kind = ClipboardKind::richText;
    htmlOnly.text.reset();
    htmlOnly.mutableExtras().html = QString();
    EXPECT_EQ(htmlOnly.primaryText(), QStringLiteral("Rich Text"));

    // Rich text renders as its readable text, never as markup.
    ClipboardItem rich = htmlOnly;
    rich.text = QString();
    rich.mutableExtras().html = QStringLiteral("<p>Hello <b>world</b></p><p>again</p>");
    EXPECT_EQ(rich.primaryText(), QStringLiteral("Hello world\nagain"));
    EXPECT_EQ(rich.defaultTitle(), QStringLiteral("Hello world"));
    rich.mutableExtras().html.reset();
    rich.mutableExtras().rtfData = QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Caf\\'e9\\par next}");
    EXPECT_EQ(rich.primaryText(), QString::fromUtf8("Café\nnext"));

    const ClipboardItem spaces = textItem(QStringLiteral("   "));
    EXPECT_EQ(spaces.primaryText(), QStringLiteral("   "));

    ClipboardItem files = textItem(QString());
    files.kind = ClipboardKind::file;
    files.text.reset();
    files.mutableExtras().filePaths = {QStringLiteral("/home/a/report.pdf"), QStringLiteral("/home/a/photo.jpg")};
    EXPECT_EQ(files.primaryText(), QStringLiteral("/home/a/report.pdf\n/home/a/photo.jpg"));
    EXPECT_EQ(files.defaultTitle(), QStringLiteral("report.pdf"));
    files.mutableExtras().filePaths.clear();
    EXPECT_EQ(files.defaultTitle(), QStringLiteral("File"));

    EXPECT_EQ(textItem(QStringLiteral("\nword")).defaultTitle(), QStringLiteral("Text"));
    EXPECT_EQ(textItem(QStringLiteral("first\u2028second")).defaultTitle(), QStringLiteral("first"));

    ClipboardItem color = textItem(QStringLiteral("#FF0000"));
    color.kind = ClipboardKind::color;
    EXPECT_EQ(color.defaultTitle(), QStringLiteral("#FF0000"));
    color.text.reset();
    EXPECT_EQ(color.defaultTitle(), QStringLiteral("Color"));

    ClipboardItem titled = textItem(QStringLiteral("body"));
    titled.mutableExtras().title = QStringLiteral("   ");
    EXPECT_FALSE(titled.customTitle());
    EXPECT_EQ(titled.displayTitle(), QStringLiteral("body"));
    titled.mutableExtras().title = QStringLiteral("  Shopping list \n");
    EXPECT_EQ(titled.displayTitle(), QStringLiteral("Shopping list"));
}

TEST(ClipboardItemDisplay, ImageSizeTitleAndImageText)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(QImage(32, 16, QImage::Format_RGB32).save(png));

    ClipboardItem image = textItem(QString());
    image.kind = ClipboardKind::image;
    image.text = QStringLiteral("recognised");
    image.mutableExtras().assetPath = png;
    EXPECT_EQ(image.imagePixelSize(), QSize(32, 16));
    EXPECT_EQ(image.defaultTitle(), QStringLiteral("Image (32x16)"));
    EXPECT_EQ(image.contentFileURL(), QUrl::fromLocalFile(png));
    EXPECT_TRUE(image.hasImageText());
    EXPECT_FALSE(image.hasQRCodeText());
    image.mutableExtras().assetPath = dir.filePath(QStringLiteral("gone.png"));
    EXPECT_EQ(image.defaultTitle(), QStringLiteral("Image"));

    ClipboardItem file = textItem(QStringLiteral("recognised"));
    file.kind = ClipboardKind::file;
    file.mutableExtras().filePaths = {png};
    EXPECT_TRUE(file.hasImageText());
    file.mutableExtras().filePaths = {png, png};
    EXPECT_FALSE(file.hasImageText());
    file.mutableExtras().filePaths = {dir.filePath(QStringLiteral("notes.txt"))};
    EXPECT_FALSE(file.hasImageText());
    EXPECT_FALSE(textItem(QStringLiteral("recognised")).hasImageText());
}

TEST(FileTypes, ImagePathsByExtensionOrContent)
{
    QTemporaryDir dir;
    const QString noExtension = dir.filePath(QStringLiteral("screenshot"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(noExtension, "PNG"));
    const QString textNoExtension = dir.filePath(QStringLiteral("README"));
    QFile text(textNoExtension);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just words\n");
    text.close();

    EXPECT_TRUE(isImageFilePath(QStringLiteral("/nowhere/photo.JPG")));
    EXPECT_TRUE(isImageFilePath(QStringLiteral("/nowhere/icon.svg")));
    EXPECT_FALSE(isImageFilePath(QStringLiteral("/nowhere/report.pdf")));
    EXPECT_FALSE(isImageFilePath(QStringLiteral("/nowhere/data.unknownext")));
    EXPECT_TRUE(isImageFilePath(noExtension));
    EXPECT_FALSE(isImageFilePath(textNoExtension));
    EXPECT_FALSE(isImageFilePath(dir.filePath(QStringLiteral("missing"))));
}

TEST(ClipboardItemEquality, EveryFieldCountsAndEqualItemsHashEqually)
{
    const ClipboardItem a = textItem(QStringLiteral("hello"));
    ClipboardItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.mutableExtras().rtfData = QByteArray();
    EXPECT_NE(a, b);
    b = a;
    b.mutableExtras().copySequenceOrder = 0;
    EXPECT_NE(a, b);
}

TEST(ClipboardItemDisplay, TitlesAreCutToWhatOneLineShows)
{
    const qsizetype limit = ClipboardItem::titleLengthLimit;
    const QString emoji = QStringLiteral("\U0001F600");
    const struct
    {
        QString text;
        QString title;
    } cases[] = {
        {QString(limit, u'a'), QString(limit, u'a')},
        {QString(limit * 50, u'a'), QString(limit, u'a')},
        {QString(limit - 1, u'a') + emoji + QStringLiteral("rest"), QString(limit - 1, u'a')}, // a pair stays whole
        {QStringLiteral("short\n") + QString(limit * 2, u'b'), QStringLiteral("short")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(textItem(c.text).defaultTitle(), c.title);
        EXPECT_EQ(textItem(c.text).displayTitle(), c.title);
    }
    ClipboardItem renamed = textItem(QStringLiteral("body"));
    renamed.mutableExtras().title = QString(limit + 10, u'c');
    EXPECT_EQ(renamed.displayTitle(), QString(limit, u'c'));
    ClipboardItem color = textItem(QString(limit + 1, u'#'));
    color.kind = ClipboardKind::color;
    EXPECT_EQ(color.defaultTitle().size(), limit);
}

namespace {

bool sharesBuffer(const QString &part, const QString &whole)
{
    const char16_t *partData = QStringView(part).utf16();
    const char16_t *wholeData = QStringView(whole).utf16();
    return partData >= wholeData && partData + part.size() <= wholeData + whole.size();
}

// The same for texts as items hold them: a part of one in Latin-1 lies inside its bytes.
bool sharesBuffer(const HeldText &part, const HeldText &whole)
{
    if (part.isLatin1() != whole.isLatin1())
        return false;
    const qsizetype unit = part.isLatin1() ? 1 : 2;
    const auto *partData = static_cast<const char *>(part.constData());
    const auto *wholeData = static_cast<const char *>(whole.constData());
    return partData >= wholeData && partData + part.size() * unit <= wholeData + whole.size() * unit;
}

} // namespace

// The text is held once: inside the search text, whether the item was built here or loaded; in one byte a character
// where the search text fits Latin-1.
TEST(ClipboardItemMemory, TheTextIsPartOfTheSearchTextsBuffer)
{
    const QString text = QStringLiteral("Some words, ") + QString(1000, u'x');
    ClipboardItem titled = textItem(text);
    titled.mutableExtras().title = QStringLiteral("Title");
    titled = titled.refreshingSearchText({QStringLiteral("Work")});
    EXPECT_EQ(titled.searchText, QStringLiteral("Title ") + text + QStringLiteral("  Work"));

    for (const QString &title : {QStringLiteral("Title"), QStringLiteral("Título"), QStringLiteral("題名")}) {
        ClipboardItem named = textItem(text);
        named.mutableExtras().title = title;
        named = named.refreshingSearchText({QStringLiteral("Work")});
        const ClipboardItem cases[] = {
            textItem(text),
            named,
            *ClipboardItem::fromJson(textItem(text).toJson()),
            *ClipboardItem::fromJson(named.toJson()),
        };
        for (const ClipboardItem &item : cases) {
            SCOPED_TRACE(item.searchText.toString().left(20).toStdString());
            EXPECT_EQ(item.text, text);
            EXPECT_EQ(item.searchText.isLatin1(), item.extras().title != QStringLiteral("題名"));
            EXPECT_TRUE(sharesBuffer(*item.text, item.searchText));
        }
        EXPECT_EQ(*ClipboardItem::fromJson(named.toJson()), named);
    }

    // A search text written by another rule keeps both as they were.
    QJsonObject older = titled.toJson();
    older.insert(QLatin1String("searchText"), QStringLiteral("older rule"));
    const ClipboardItem loaded = *ClipboardItem::fromJson(older);
    EXPECT_EQ(loaded.text, text);
    EXPECT_EQ(loaded.searchText, QStringLiteral("older rule"));
}

// A part shares the buffer of its text, outlives it, and is copied before anything writes to either.
TEST(ClipboardItemMemory, ASharedPartBehavesAsItsOwnString)
{
    QString whole = QStringLiteral("first ") + QStringLiteral("second third");
    QString part = sharedPart(whole, 6, 6);
    EXPECT_EQ(part, QStringLiteral("second"));
    EXPECT_TRUE(sharesBuffer(part, whole));

    QString written = part;
    written.append(u'!');
    EXPECT_EQ(written, QStringLiteral("second!"));
    EXPECT_EQ(whole, QStringLiteral("first second third"));
    whole[6] = u'S';
    EXPECT_EQ(part, QStringLiteral("second"));
    EXPECT_EQ(whole, QStringLiteral("first Second third"));

    whole = QString();
    EXPECT_EQ(part, QStringLiteral("second")); // the buffer lives on with the part
    part.append(QStringLiteral(" hand"));
    EXPECT_EQ(part, QStringLiteral("second hand"));
    EXPECT_EQ(QStringView(part).utf16()[part.size()], u'\0');

    // A literal has no buffer to share: the part is a copy.
    EXPECT_EQ(sharedPart(QStringLiteral("literal text"), 8, 4), QStringLiteral("text"));
}

// An item's copies share its link preview until one of them changes it; each then keeps its own, and equality
// follows the previews' contents.
TEST(ClipboardItemMemory, ALinkPreviewIsSharedUntilACopyChangesIt)
{
    ClipboardItem item;
    item.mutableExtras().linkPreviewDetails = LinkPreviewDetails {QStringLiteral("https://example.com"),
        QStringLiteral("Example"), std::nullopt, std::nullopt, std::nullopt, QDateTime()};
    ClipboardItem copy = item;
    EXPECT_EQ(&*std::as_const(copy).extras().linkPreviewDetails, &*std::as_const(item).extras().linkPreviewDetails);

    copy.mutableExtras().linkPreviewDetails->title = QStringLiteral("Changed");
    EXPECT_EQ(item.extras().linkPreviewDetails->title, QStringLiteral("Example"));
    EXPECT_EQ(copy.extras().linkPreviewDetails->title, QStringLiteral("Changed"));
    EXPECT_NE(copy, item);

    copy.mutableExtras().linkPreviewDetails->title = QStringLiteral("Example");
    EXPECT_EQ(copy, item); // equal contents, two copies
    copy.mutableExtras().linkPreviewDetails.reset();
    EXPECT_FALSE(copy.extras().linkPreviewDetails);
    EXPECT_TRUE(item.extras().linkPreviewDetails);
    EXPECT_NE(copy, item);
    const std::optional<LinkPreviewDetails> asOptional = item.extras().linkPreviewDetails;
    EXPECT_EQ(asOptional->url, QStringLiteral("https://example.com"));
}

// The members that most items leave out take a pointer's room each and read as optionals do: compared with a value
// or with nothing, assigned from what makes a value, shared by an item's copies until one of them changes.
TEST(ClipboardItemMemory, TheMembersMostItemsLeaveOutTakeAPointersRoomEach)
{
    static_assert(sizeof(SharedOptional<QString>) == sizeof(void *));
    ClipboardItem item = textItem(QStringLiteral("text"));
    EXPECT_EQ(item.extras().title, std::nullopt);
    EXPECT_EQ(item.extras().html.value_or(QStringLiteral("none")), QStringLiteral("none"));
    item.mutableExtras().title = "Title";
    item.mutableExtras().html = std::optional<QString>(QStringLiteral("<b>text</b>"));
    item.mutableExtras().rtfData = QByteArray("{\\rtf1 text}");
    item.mutableExtras().copySequenceID = at("2024-05-01T12:00:00Z");
    item.mutableExtras().copySequenceOrder = 2;
    EXPECT_EQ(item.extras().title, QStringLiteral("Title"));
    EXPECT_NE(item.extras().title, QStringLiteral("Other"));
    EXPECT_EQ(item.extras().copySequenceOrder, 2);
    EXPECT_EQ(std::optional<QString>(item.extras().html), QStringLiteral("<b>text</b>"));

    ClipboardItem copy = item;
    EXPECT_EQ(&*std::as_const(copy).extras().title, &*std::as_const(item).extras().title);
    copy.mutableExtras().title->append(QStringLiteral(" changed"));
    *copy.mutableExtras().copySequenceOrder += 1;
    EXPECT_EQ(item.extras().title, QStringLiteral("Title"));
    EXPECT_EQ(copy.extras().title, QStringLiteral("Title changed"));
    EXPECT_EQ(item.extras().copySequenceOrder, 2);
    EXPECT_EQ(copy.extras().copySequenceOrder, 3);
    copy.mutableExtras().title = QStringLiteral("Title");
    copy.mutableExtras().copySequenceOrder.emplace(2);
    EXPECT_EQ(copy, item); // equal values, held apart
    copy.mutableExtras().rtfData.reset();
    EXPECT_NE(copy, item);
    EXPECT_EQ(*ClipboardItem::fromJson(item.toJson()), item);
}

// The file paths and the tags, which most items leave empty, take a pointer's room each and read as lists do: an
// empty list holds nothing, an item's copies share a list until one of them changes it, and a list that a change
// empties compares as any empty list.
TEST(ClipboardItemMemory, FilePathsAndTagsTakeAPointersRoomEach)
{
    static_assert(sizeof(SharedList<qint64>) == sizeof(void *));
    ClipboardItem item = textItem(QStringLiteral("text"));
    EXPECT_TRUE(item.extras().tags.isEmpty());
    EXPECT_EQ(item.extras().tags.constData(), nullptr);
    EXPECT_EQ(item.extras().filePaths, QStringList());
    item.mutableExtras().tags = {3, 1};
    item.mutableExtras().filePaths = QStringList {QStringLiteral("/a"), QStringLiteral("/b")};
    EXPECT_EQ(item.extras().filePaths.join(u'|'), QStringLiteral("/a|/b"));

    ClipboardItem copy = item;
    EXPECT_EQ(copy.extras().tags.constData(), item.extras().tags.constData());
    copy.mutableExtras().tags.append(2);
    EXPECT_EQ(item.extras().tags, (QList<qint64> {3, 1}));
    EXPECT_EQ(copy.extras().tags, (QList<qint64> {3, 1, 2}));
    EXPECT_EQ(copy.mutableExtras().tags.removeAll(3), 1);
    EXPECT_EQ(copy.mutableExtras().tags.removeAll(1), 1);
    EXPECT_EQ(copy.mutableExtras().tags.removeAll(2), 1);
    EXPECT_TRUE(copy.extras().tags.isEmpty());
    EXPECT_EQ(copy.extras().tags, SharedList<qint64>());
    copy.mutableExtras().tags = item.extras().tags;
    EXPECT_EQ(copy, item);
    copy.mutableExtras().filePaths.clear();
    EXPECT_NE(copy, item);
    EXPECT_EQ(*ClipboardItem::fromJson(item.toJson()), item);
}

// The members that most items leave out, or hold alike with many others, are one block behind one pointer: an item
// without any holds no block and reads one empty block shared by all, a change to one copy's block leaves the others',
// and a block changed back to empty is equal to none, hashes alike and writes the same JSON.
TEST(ClipboardItemMemory, TheExtrasAreOneBlockThatAnItemWithoutAnyDoesNotHold)
{
    static_assert(sizeof(void *) != 8 || sizeof(ClipboardItem) == 112);
    const ClipboardItem none;
    const ClipboardItem item = textItem(QStringLiteral("text"));
    EXPECT_EQ(&item.extras(), &none.extras());
    EXPECT_EQ(&ClipboardItem::fromJson(item.toJson())->extras(), &none.extras());

    ClipboardItem named = item;
    named.mutableExtras().title = QStringLiteral("Named");
    named.mutableExtras().tags = {1};
    EXPECT_NE(&named.extras(), &none.extras());
    EXPECT_FALSE(item.extras().title);
    ClipboardItem copy = named;
    EXPECT_EQ(&copy.extras(), &named.extras());
    copy.mutableExtras().tags.append(2);
    EXPECT_EQ(named.extras().tags, (QList<qint64> {1}));
    EXPECT_EQ(copy.extras().tags, (QList<qint64> {1, 2}));

    named.mutableExtras().title.reset();
    named.mutableExtras().tags.clear();
    EXPECT_EQ(named, item);
    EXPECT_EQ(qHash(named), qHash(item));
    EXPECT_EQ(named.toJson(), item.toJson());
}

// Every member of the extras block, one row each (a member added to the block fails the size check below until it has
// its row): set on an item it makes the item unequal to one without it and to one where it differs, and equal items
// hash alike; a copy shares the block until the copy changes the member, which leaves the original as it was; the
// history holds the item compactly without changing it, and two items that hold the same names or tags (what many
// items repeat) share one block; the JSON form brings the member back, but for the bound of a text held in part,
// which only the history in memory knows.
TEST(ClipboardItemMemory, EveryMemberOfTheExtrasBlock)
{
    using Extras = ClipboardItem::Extras;
    static_assert(sizeof(void *) != 8 || sizeof(Extras) == 13 * sizeof(void *), "a member without a row below");
    const LinkPreviewDetails preview {QStringLiteral("https://example.com"), QStringLiteral("Example"), std::nullopt,
        QStringLiteral("/tmp/p.png"), std::nullopt, at("2024-05-02T00:00:00Z")};
    const struct
    {
        const char *member;
        std::function<void(Extras &)> set;
        std::function<void(Extras &)> change;
        bool repeated; // what many items hold alike
        bool inJson;
    } members[] = {
        {"title", [](Extras &e) { e.title = QStringLiteral("Title"); }, [](Extras &e) { e.title->append(u'!'); }, false,
            true},
        {"qrCodeText", [](Extras &e) { e.qrCodeText = QStringLiteral("qr"); },
            [](Extras &e) { e.qrCodeText = QString(); }, false, true},
        {"rtfData", [](Extras &e) { e.rtfData = QByteArray("{\\rtf1 text}"); },
            [](Extras &e) { e.rtfData->append('x'); }, false, true},
        {"html", [](Extras &e) { e.html = QStringLiteral("<b>text</b>"); },
            [](Extras &e) { e.html = QStringLiteral("<i>text</i>"); }, false, true},
        {"assetPath", [](Extras &e) { e.assetPath = QStringLiteral("/tmp/a.png"); },
            [](Extras &e) { e.assetPath = QStringLiteral("/tmp/b.png"); }, false, true},
        {"filePaths",
            [](Extras &e) {
                e.filePaths = QStringList {QStringLiteral("/tmp/x"), QStringLiteral("/tmp/y")};
            },
            [](Extras &e) { e.filePaths.append(QStringLiteral("/tmp/z")); }, false, true},
        {"sourceAppName", [](Extras &e) { e.sourceAppName = QStringLiteral("Notes"); },
            [](Extras &e) { e.sourceAppName = QStringLiteral("Mail"); }, true, true},
        {"sourceBundleIdentifier", [](Extras &e) { e.sourceBundleIdentifier = QStringLiteral("org.example.notes"); },
            [](Extras &e) { e.sourceBundleIdentifier.reset(); }, true, true},
        {"tags",
            [](Extras &e) {
                e.tags = {3, 1};
            },
            [](Extras &e) { e.tags.append(2); }, true, true},
        {"linkPreviewDetails", [&](Extras &e) { e.linkPreviewDetails = preview; },
            [](Extras &e) { e.linkPreviewDetails->title = QStringLiteral("Changed"); }, false, true},
        {"copySequenceID", [](Extras &e) { e.copySequenceID = at("2024-05-01T12:29:00Z"); },
            [](Extras &e) { e.copySequenceID = at("2024-05-01T12:28:00Z"); }, false, true},
        {"copySequenceOrder", [](Extras &e) { e.copySequenceOrder = 0; }, [](Extras &e) { *e.copySequenceOrder += 1; },
            false, true},
        {"textBound",
            [](Extras &e) {
                e.textBound = ClipboardItem::TextBound {9000, QStringLiteral("key")};
            },
            [](Extras &e) { e.textBound->wholeLength += 1; }, false, false},
    };

    const ClipboardItem bare = textItem(QStringLiteral("text"));
    for (const auto &row : members) {
        SCOPED_TRACE(row.member);
        const auto make = [&] {
            ClipboardItem item = bare;
            row.set(item.mutableExtras());
            return item;
        };
        const ClipboardItem item = make();
        EXPECT_NE(item, bare);
        EXPECT_EQ(item, make());
        EXPECT_EQ(qHash(item), qHash(make()));

        ClipboardItem copy = item;
        EXPECT_EQ(&copy.extras(), &item.extras());
        row.change(copy.mutableExtras());
        EXPECT_NE(&copy.extras(), &item.extras());
        EXPECT_NE(copy, item);
        EXPECT_EQ(item, make());

        CompactHolding holding;
        ClipboardItem held = make(), other = make();
        holding.hold(held);
        holding.hold(other);
        EXPECT_EQ(held, item);
        EXPECT_TRUE(holding.holds(held));
        EXPECT_EQ(&held.extras() == &other.extras(), row.repeated);

        const auto decoded = ClipboardItem::fromJson(item.toJson());
        ASSERT_TRUE(decoded) << qPrintable(decoded.error());
        EXPECT_EQ(*decoded == item, row.inJson);
        EXPECT_EQ(*decoded == bare, !row.inJson);
    }
}

// Where the history holds items, those whose extras are alike (the same application and tags, nothing else) share one
// block; an item with extras of its own keeps its block and shares only the names in it; a block left empty is dropped.
// What is held counts as held, and a change to one item's shared block leaves the other items as they were.
TEST(CompactHolding, ItemsWithTheSameExtrasShareOneBlock)
{
    const auto from = [](const char *application, const QList<qint64> &tags, const std::optional<QString> &title) {
        ClipboardItem item = textItem(QStringLiteral("text"));
        item.mutableExtras().sourceAppName = QString::fromUtf8(application);
        item.mutableExtras().tags = tags;
        item.mutableExtras().title = title;
        return item;
    };
    ClipboardItem emptied = textItem(QStringLiteral("emptied"));
    emptied.mutableExtras().title = QStringLiteral("gone");
    emptied.mutableExtras().title.reset();
    QList<ClipboardItem> items {from("Editor", {}, std::nullopt), from("Editor", {}, std::nullopt),
        from("Editor", {1}, std::nullopt), from("Editor", {1}, std::nullopt), from("Mail", {}, std::nullopt),
        from("Editor", {}, QStringLiteral("Named")), textItem(QStringLiteral("bare")), emptied};
    const QList<ClipboardItem> before = items;
    CompactHolding holding;
    for (ClipboardItem &item : items) {
        holding.hold(item);
        EXPECT_TRUE(holding.holds(item));
    }
    EXPECT_EQ(items, before);
    const auto block = [&](qsizetype position) { return &items.at(position).extras(); };
    EXPECT_EQ(block(0), block(1));
    EXPECT_EQ(block(2), block(3));
    EXPECT_NE(block(0), block(2));
    EXPECT_NE(block(0), block(4));
    EXPECT_NE(block(0), block(5));
    EXPECT_TRUE(items.at(5).extras().sourceAppName.sharesValueWith(items.at(0).extras().sourceAppName));
    EXPECT_EQ(block(6), &ClipboardItem().extras());
    EXPECT_EQ(block(7), &ClipboardItem().extras());

    items[1].mutableExtras().tags.append(2);
    EXPECT_FALSE(holding.holds(items.at(1)));
    EXPECT_EQ(items.at(0), before.at(0));
    EXPECT_EQ(items.at(3), before.at(3));
}

// The short key of a text is the same worked out from its UTF-8 as from its UTF-16, whatever the text's length and
// wherever its characters of several bytes and units fall, and differs for a text that differs in one character.
TEST(ClipboardItemMemory, AShortKeyIsTheSameWorkedOutFromUtf8)
{
    QString longText;
    while (longText.size() < 200 * 1024)
        longText += QStringLiteral("words \u00e9t\u00e9 \u65e5\u672c \U0001F600\n");
    const QStringList texts = {QString(), QStringLiteral("short"), longText, longText.first(64 * 1024 + 1),
        QStringLiteral("x") + longText, longText + QStringLiteral("\U0001F600")};
    for (const QString &text : texts) {
        qsizetype length = -1;
        EXPECT_EQ(shortTextKeyOfUtf8(text.toUtf8(), &length), shortTextKey(text)) << text.size();
        EXPECT_EQ(length, text.size());
    }
    QString other = longText;
    other[other.size() - 3] = u'y';
    EXPECT_NE(shortTextKey(other), shortTextKey(longText));
    EXPECT_NE(shortTextKey(QString(longText + u'x')), shortTextKey(longText));
}

// A very long text is held in memory by its start: a buffer of its own (not a part that keeps the whole alive), never
// a character cut in two, the search text keeping the parts around the text, and a short key that is the same for
// the same content and differs for a different one. A text at the bound, an item already bounded and a link stay as
// they are.
TEST(ClipboardItemMemory, AVeryLongTextIsHeldByItsStartWithAKeyForTheWhole)
{
    const auto itemWith = [](const QString &text) {
        ClipboardItem item;
        item.id = QUuid::createUuid();
        item.kind = ClipboardKind::text;
        item.mutableExtras().title = QStringLiteral("Title");
        item.text = text;
        item.mutableExtras().sourceAppName = QStringLiteral("Editor");
        return item.refreshingSearchText({QStringLiteral("tag")});
    };
    QString text(ClipboardItem::textBoundAbove + 1, u'x');
    text[ClipboardItem::textBoundKept - 1] = QChar::highSurrogate(0x1F600);
    text[ClipboardItem::textBoundKept] = QChar::lowSurrogate(0x1F600);
    const ClipboardItem whole = itemWith(text);
    const ClipboardItem held = whole.boundedForMemory();

    ASSERT_TRUE(held.isTextBounded());
    EXPECT_EQ(held.extras().textBound->wholeLength, text.size());
    EXPECT_EQ(*held.text, text.first(ClipboardItem::textBoundKept - 1));
    const auto *wholeBuffer = static_cast<const char16_t *>(whole.text->constData());
    const auto *heldBuffer = static_cast<const char16_t *>(held.text->constData());
    EXPECT_TRUE(heldBuffer < wholeBuffer || heldBuffer >= wholeBuffer + text.size());
    EXPECT_EQ(held.searchText, QStringLiteral("Title ") + held.text->toString() + QStringLiteral("  tag Editor"));
    EXPECT_EQ(held.contentKey(), whole.keyInMemory());
    EXPECT_LT(held.contentKey().size(), 64);
    EXPECT_EQ(held.boundedForMemory(), held);
    EXPECT_EQ(itemWith(text).boundedForMemory().contentKey(), held.contentKey());

    QString other = text;
    other[other.size() / 2] = u'y';
    EXPECT_NE(itemWith(other).keyInMemory(), held.contentKey());
    EXPECT_NE(itemWith(text + u'x').keyInMemory(), held.contentKey());

    const ClipboardItem atTheBound = itemWith(QString(ClipboardItem::textBoundAbove, u'x'));
    EXPECT_FALSE(atTheBound.boundedForMemory().isTextBounded());
    EXPECT_EQ(atTheBound.boundedForMemory(), atTheBound);
    EXPECT_EQ(atTheBound.keyInMemory(), atTheBound.contentKey());

    // A link is held whole: opening it, its preview and its card read its address.
    ClipboardItem link = itemWith(QStringLiteral("https://example.com/?q=") + text);
    link.kind = ClipboardKind::link;
    EXPECT_FALSE(link.boundedForMemory().isTextBounded());
}
