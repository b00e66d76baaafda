#include "ArchiveTestSupport.h"
#include "HistoryStoreTestSupport.h"
#include "SQLiteHistoryStore.h"
#include "VarnistoArchiveService.h"

#include <QBuffer>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ArchiveImportTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString archive() const { return path(QStringLiteral("In.varnistoarchive")); }
    QString support() const
    {
        QDir().mkpath(path(QStringLiteral("Varnisto2")));
        return path(QStringLiteral("Varnisto2"));
    }

    VarnistoArchiveService::Result<VarnistoArchiveImportResult> import(HistoryStore &store)
    {
        return VarnistoArchiveService(m_files, support()).importArchive(archive(), store);
    }

    QTemporaryDir m_root;
    ArchiveFileManager m_files;
};

QString newID()
{
    return Coding::uuidString(QUuid::createUuid());
}

QJsonObject withAsset(QJsonObject record, const QString &assetPath)
{
    record.insert(QStringLiteral("assetPath"), assetPath);
    record.insert(QStringLiteral("kind"), QStringLiteral("image"));
    return record;
}

} // namespace

TEST_F(ArchiveImportTest, UnreadableArchiveIsRefusedBeforeAnythingIsWritten)
{
    const QJsonArray oneTag {QJsonObject {{QStringLiteral("id"), QStringLiteral("1")},
        {QStringLiteral("name"), QStringLiteral("Work")}, {QStringLiteral("color"), QStringLiteral("#112233")}}};
    const QJsonArray oneItem {itemRecord(newID())};
    QJsonObject withoutKind = itemRecord(newID());
    withoutKind.remove(QStringLiteral("kind"));
    QJsonObject fractionalDate = itemRecord(newID());
    fractionalDate.insert(QStringLiteral("copiedAt"), QStringLiteral("2025-03-14T12:00:00.5Z"));

    struct Case
    {
        const char *name;
        std::function<void(const QString &)> damage;
        VarnistoArchiveError::Value error;
        QString description;
    };
    const QList<Case> cases {
        {"newer format", [&](const QString &a) { writeArchive(a, manifestRecord(2), oneTag, oneItem); },
            VarnistoArchiveError::unsupportedVersion, QStringLiteral("Varnisto archive version 2 is not supported.")},
        {"no manifest",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, oneItem);
                QFile::remove(a + QStringLiteral("/manifest.json"));
            },
            VarnistoArchiveError::missingFile, QStringLiteral("The archive is missing manifest.json.")},
        {"no tags",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, oneItem);
                QFile::remove(a + QStringLiteral("/tags.json"));
            },
            VarnistoArchiveError::missingFile, QStringLiteral("The archive is missing tags.json.")},
        {"no history",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, oneItem);
                QFile::remove(a + QStringLiteral("/history.json"));
            },
            VarnistoArchiveError::missingFile, QStringLiteral("The archive is missing history.json.")},
        {"history that is not JSON",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, oneItem);
                writeFile(a + QStringLiteral("/history.json"), "[{\"id\": ");
            },
            VarnistoArchiveError::invalidFile, {}},
        {"text after the array",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, oneItem);
                writeFile(a + QStringLiteral("/history.json"), QJsonDocument(oneItem).toJson() + "{}");
            },
            VarnistoArchiveError::invalidFile, {}},
        {"item without a kind",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, QJsonArray {itemRecord(newID()), withoutKind});
            },
            VarnistoArchiveError::invalidFile, {}},
        {"date with a fraction",
            [&](const QString &a) { writeArchive(a, manifestRecord(), oneTag, QJsonArray {fractionalDate}); },
            VarnistoArchiveError::invalidFile, {}},
        {"history that is a folder",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, oneItem);
                QFile::remove(a + QStringLiteral("/history.json"));
                QDir().mkpath(a + QStringLiteral("/history.json"));
            },
            VarnistoArchiveError::readFailed, {}},
        {"history beyond the size limit",
            [&](const QString &a) {
                writeArchive(a, manifestRecord(), oneTag, oneItem);
                // A sparse file: it claims more than a gibibyte without taking the room.
                ASSERT_EQ(::truncate(QFile::encodeName(a + QStringLiteral("/history.json")).constData(),
                              VarnistoArchiveService::maximumArchiveFileSize + 1),
                    0);
            },
            VarnistoArchiveError::fileTooLarge,
            QStringLiteral("The archive file history.json is too large to import.")},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("a.varnistoarchive"));
        c.damage(archive);
        QDir().mkpath(folder.filePath(QStringLiteral("support")));
        SQLiteHistoryStore store(folder.filePath(QStringLiteral("support")));
        const auto result
            = VarnistoArchiveService(m_files, folder.filePath(QStringLiteral("support"))).importArchive(archive, store);
        ASSERT_FALSE(result.hasValue()) << c.name;
        EXPECT_EQ(result.error().value(), c.error) << c.name;
        if (!c.description.isEmpty()) {
            EXPECT_EQ(result.error().errorDescription(), c.description) << c.name;
        }
        EXPECT_TRUE(store.loadTags()->isEmpty()) << c.name;
        EXPECT_TRUE(store.loadRecentItems(10)->isEmpty()) << c.name;
    }
}

TEST_F(ArchiveImportTest, AssetPathThatLeavesTheArchiveOrIsNoPlainFileStopsTheImport)
{
    // Something outside the archive that must never be copied in.
    writeFile(path(QStringLiteral("secret/key.png")), "outside");
    writeFile(archive() + QStringLiteral("/assets/images/good.png"), "good");
    writeFile(archive() + QStringLiteral("/assets/images/a..b.png"), "dots");
    QDir().mkpath(archive() + QStringLiteral("/assets/images/folder.png"));
    QFile::link(path(QStringLiteral("secret/key.png")), archive() + QStringLiteral("/assets/images/link.png"));
    QFile::link(path(QStringLiteral("secret")), archive() + QStringLiteral("/assets/linked"));

    const QStringList hostile {
        QStringLiteral("../secret/key.png"),
        QStringLiteral("assets/../../secret/key.png"),
        path(QStringLiteral("secret/key.png")),
        QStringLiteral("assets/images/a..b.png"),
        QStringLiteral("assets/images/link.png"),
        QStringLiteral("assets/linked/key.png"),
        QStringLiteral("assets/images/folder.png"),
        QStringLiteral("assets/images/good.png\n"),
        QStringLiteral("assets/images/\u0007good.png"),
    };
    for (const QString &bad : hostile) {
        QTemporaryDir supportFolder;
        const QString before = newID();
        const QString after = newID();
        writeArchive(archive(), manifestRecord(), {},
            QJsonArray {withAsset(itemRecord(before), QStringLiteral("assets/images/good.png")),
                withAsset(itemRecord(newID()), bad), itemRecord(after)});
        SQLiteHistoryStore store(supportFolder.path());
        const auto result = VarnistoArchiveService(m_files, supportFolder.path()).importArchive(archive(), store);
        ASSERT_FALSE(result.hasValue()) << qPrintable(bad);
        EXPECT_EQ(result.error().value(), VarnistoArchiveError::invalidAssetPath) << qPrintable(bad);
        EXPECT_EQ(result.error().errorDescription(),
            QStringLiteral("The archive contains an invalid asset path: %1.").arg(bad));

        // The item before the bad one stays with its copy; nothing from outside came in; the rest is not read.
        const QList<ClipboardItem> items = *store.loadRecentItems(10);
        ASSERT_EQ(items.size(), 1) << qPrintable(bad);
        EXPECT_EQ(Coding::uuidString(items.first().id), before);
        EXPECT_EQ(QDir(supportFolder.filePath(QStringLiteral("Images"))).entryList(QDir::Files),
            QStringList {before + QStringLiteral(".png")});
    }
}

// The same archive imported again is the same items again: each merges into itself and keeps the files it has, and the
// copies the second import made go again.
TEST_F(ArchiveImportTest, ImportingTwiceKeepsOneRowPerItemWithItsFirstFiles)
{
    writeFile(archive() + QStringLiteral("/assets/images/x.jpeg"), "jpeg");
    writeFile(archive() + QStringLiteral("/assets/link-previews/icon"), "icon");
    const QString imageID = newID();
    const QString linkID = newID();
    QJsonObject link = itemRecord(linkID, QStringLiteral("https://example.com"));
    link.insert(QStringLiteral("kind"), QStringLiteral("link"));
    link.insert(QStringLiteral("linkPreviewDetails"),
        QJsonObject {{QStringLiteral("url"), QStringLiteral("https://example.com")},
            {QStringLiteral("faviconPath"), QStringLiteral("assets/link-previews/icon")},
            {QStringLiteral("imagePath"), QStringLiteral("assets/link-previews/not-there.png")},
            {QStringLiteral("fetchedAt"), QStringLiteral("2025-03-14T12:00:00Z")}});
    writeArchive(archive(), manifestRecord(), {},
        QJsonArray {withAsset(itemRecord(imageID), QStringLiteral("assets/images/x.jpeg")), link});

    SQLiteHistoryStore store(support());
    ASSERT_TRUE(import(store).hasValue());
    const auto second = import(store);
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(second->itemCount, 2);

    const QList<ClipboardItem> items = *store.loadRecentItems(10);
    ASSERT_EQ(items.size(), 2);
    const auto find = [&items](const QString &id) {
        return *std::find_if(
            items.cbegin(), items.cend(), [&id](const ClipboardItem &i) { return Coding::uuidString(i.id) == id; });
    };
    EXPECT_EQ(
        find(imageID).extras().assetPath, support() + QStringLiteral("/Images/") + imageID + QStringLiteral(".jpeg"));
    EXPECT_EQ(find(imageID).copyCount, 1) << "an archive imported twice counts its copies once";
    const LinkPreviewDetails preview = *find(linkID).extras().linkPreviewDetails;
    EXPECT_EQ(preview.faviconPath, support() + QStringLiteral("/LinkPreviews/") + linkID + QStringLiteral("-favicon"));
    EXPECT_FALSE(preview.imagePath.has_value()) << "a file the archive lacks is no failure";
    EXPECT_EQ(QDir(support() + QStringLiteral("/Images")).entryList(QDir::Files),
        QStringList({imageID + QStringLiteral(".jpeg")}));
    EXPECT_EQ(QDir(support() + QStringLiteral("/LinkPreviews")).entryList(QDir::Files),
        QStringList({linkID + QStringLiteral("-favicon")}));
}

// What the history and an archive both hold is one item afterwards, and no text either side holds is lost: an archive
// item of other content under an id the history has is an item of its own. The records' order changes nothing.
TEST_F(ArchiveImportTest, AnImportKeepsEveryTextOfBothSidesInEitherOrder)
{
    const QUuid held = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const QString heldID = Coding::uuidString(held);
    const QString otherID = Coding::uuidString(other);
    const QString fresh = newID();
    const QString alsoFresh = newID();
    const auto record = [](const QString &id, const QString &text, qint64 copies = 1, bool favorite = false) {
        QJsonObject object = itemRecord(id, text);
        object.insert(QStringLiteral("copyCount"), copies);
        object.insert(QStringLiteral("isFavorite"), favorite);
        return object;
    };
    // The history holds "held one" (copied twice) and "other one"; each case lists the archive's records and the
    // items afterwards as "text copies favourite", with the history's items keeping their ids.
    const struct
    {
        const char *name;
        QList<QJsonObject> records;
        QStringList expected;
    } cases[] = {
        {"the same text under a new id, and the held id with another text",
            {record(fresh, QStringLiteral("held one"), 5), record(heldID, QStringLiteral("new words"))},
            {QStringLiteral("held one 5 0"), QStringLiteral("new words 1 0"), QStringLiteral("other one 1 0")}},
        {"the held id with the same text, and again under a new id",
            {record(heldID, QStringLiteral("held one"), 1, true), record(fresh, QStringLiteral("held one"), 3)},
            {QStringLiteral("held one 3 1"), QStringLiteral("other one 1 0")}},
        {"the held id with the text of the other held item",
            {record(heldID, QStringLiteral("other one"), 4), record(otherID, QStringLiteral("held one"))},
            {QStringLiteral("held one 2 0"), QStringLiteral("other one 4 0")}},
        {"one new id twice, with two texts",
            {record(fresh, QStringLiteral("first words")), record(fresh, QStringLiteral("second words"))},
            {QStringLiteral("first words 1 0"), QStringLiteral("held one 2 0"), QStringLiteral("other one 1 0"),
                QStringLiteral("second words 1 0")}},
        {"one new text twice under two new ids",
            {record(fresh, QStringLiteral("new words"), 2), record(alsoFresh, QStringLiteral("new words"), 3)},
            {QStringLiteral("held one 2 0"), QStringLiteral("new words 3 0"), QStringLiteral("other one 1 0")}},
    };
    for (const auto &c : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            QTemporaryDir folder;
            // As the archive's records are: from no named application.
            const auto historyItem = [](const QUuid &id, const QString &text, qint64 copies) {
                ClipboardItem item = makeTextItem(text, testNow().addDays(-400));
                item.id = id;
                item.copyCount = copies;
                item.mutableExtras().sourceAppName.reset();
                return item.refreshingSearchText({});
            };
            SQLiteHistoryStore store(folder.path());
            ASSERT_TRUE(store
                            .upsertItems({historyItem(held, QStringLiteral("held one"), 2),
                                historyItem(other, QStringLiteral("other one"), 1)})
                            .hasValue());
            QJsonArray records;
            for (const QJsonObject &one : c.records) {
                if (reversed)
                    records.prepend(one);
                else
                    records.append(one);
            }
            writeArchive(archive(), manifestRecord(), {}, records);

            const auto result = VarnistoArchiveService(m_files, folder.path()).importArchive(archive(), store);
            ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().errorDescription());
            QStringList items;
            const QList<ClipboardItem> stored = *store.loadRecentItems(100);
            for (const ClipboardItem &item : stored) {
                const QString text = item.text ? item.text->toString() : QString();
                items.append(QStringLiteral("%1 %2 %3").arg(text).arg(item.copyCount).arg(int(item.isFavorite)));
                if (text == QStringLiteral("held one")) {
                    EXPECT_EQ(item.id, held);
                } else if (text == QStringLiteral("other one")) {
                    EXPECT_EQ(item.id, other);
                }
            }
            items.sort();
            EXPECT_EQ(items, c.expected);
        }
    }
}

// Two machines copied the same things; the history of one is exported and imported into the other. What both have is
// one item afterwards: the item already here, merged as a repeated copy is (the later copy, the earlier first copy, the
// larger count, the tags of both, a favourite when either is), keeping its own files. Pictures are told apart by their
// files, not by what their keys hold, and stay apart. Importing the same archive again changes nothing.
TEST_F(ArchiveImportTest, AnImportOfItemsTheHistoryHasMergesThemIntoItsOwn)
{
    const QString there = path(QStringLiteral("There"));
    QDir().mkpath(there);
    const auto file = [&](const QString &relative, const QByteArray &content) {
        writeFile(path(relative), content);
        return path(relative);
    };
    const auto picture = [](const QString &assetPath, const QDateTime &copiedAt) {
        ClipboardItem item = makeTextItem(QString(), copiedAt, ClipboardKind::image);
        item.text.reset();
        item.mutableExtras().assetPath = assetPath;
        return item.refreshingSearchText({});
    };
    const QDateTime now = testNow();

    // The history there.
    SQLiteHistoryStore source(there);
    const Tag work = *source.ensureTag(QStringLiteral("Work"), QStringLiteral("#112233"));
    ClipboardItem notesThere = makeTextItem(QStringLiteral("meeting notes"), now.addSecs(-3600));
    notesThere.firstCopiedAt = now.addDays(-10);
    notesThere.copyCount = 5;
    notesThere.isFavorite = true;
    ClipboardItem linkThere
        = makeTextItem(QStringLiteral("https://example.com/page"), now.addDays(-2), ClipboardKind::link);
    linkThere.mutableExtras().title = QStringLiteral("The page");
    linkThere.mutableExtras().tags = {work.id};
    linkThere.mutableExtras().linkPreviewDetails
        = LinkPreviewDetails {QStringLiteral("https://example.com/page"), QStringLiteral("Page"), std::nullopt,
            std::nullopt, file(QStringLiteral("There/LinkPreviews/f.ico"), "icon"), now.addDays(-2)};
    linkThere = linkThere.refreshingSearchText({work.name});
    const ClipboardItem onlyThere = makeTextItem(QStringLiteral("only there"), now.addSecs(-60));
    const ClipboardItem pictureThere
        = picture(file(QStringLiteral("There/Images/a.png"), "picture a"), now.addSecs(-5));
    ASSERT_TRUE(source.upsertItems({notesThere, linkThere, onlyThere, pictureThere}).hasValue());
    const QString archivePath = path(QStringLiteral("Out.varnistoarchive"));
    ASSERT_TRUE(VarnistoArchiveService(m_files, there).exportArchive(source, archivePath).hasValue());

    // The history here.
    SQLiteHistoryStore store(support());
    const Tag home = *store.ensureTag(QStringLiteral("Home"), QStringLiteral("#445566"));
    ClipboardItem notesHere = makeTextItem(QStringLiteral("meeting notes"), now.addSecs(-7200));
    notesHere.firstCopiedAt = now.addDays(-3);
    notesHere.copyCount = 2;
    ClipboardItem linkHere
        = makeTextItem(QStringLiteral("https://example.com/page"), now.addDays(-1), ClipboardKind::link);
    linkHere.mutableExtras().tags = {home.id};
    const QString ownIcon = file(QStringLiteral("Varnisto2/LinkPreviews/own.ico"), "own icon");
    linkHere.mutableExtras().linkPreviewDetails = LinkPreviewDetails {
        QStringLiteral("https://example.com/page"), QStringLiteral("Page"), std::nullopt, std::nullopt, ownIcon, now};
    linkHere = linkHere.refreshingSearchText({home.name});
    const ClipboardItem onlyHere = makeTextItem(QStringLiteral("only here"), now.addSecs(-30));
    const ClipboardItem pictureHere
        = picture(file(QStringLiteral("Varnisto2/Images/b.png"), "picture b"), now.addSecs(-6));
    ASSERT_TRUE(store.upsertItems({notesHere, linkHere, onlyHere, pictureHere}).hasValue());

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "imported once" : "imported again");
        const auto result = VarnistoArchiveService(m_files, support()).importArchive(archivePath, store);
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().errorDescription());
        EXPECT_EQ(result->itemCount, 4);

        const QList<ClipboardItem> items = *store.loadRecentItems(100);
        EXPECT_EQ(items.size(), 6); // the notes, the link, one item of each history alone, and both pictures
        RawDatabase raw(support() + QStringLiteral("/History.sqlite"));
        EXPECT_TRUE(raw.rows(QStringLiteral("SELECT kind, contentKey FROM clips WHERE kind <> 'image' "
                                            "GROUP BY kind, contentKey HAVING COUNT(*) > 1"))
                        .isEmpty());
        const auto find = [&items](const QUuid &id) -> std::optional<ClipboardItem> {
            for (const ClipboardItem &item : items) {
                if (item.id == id)
                    return item;
            }
            return std::nullopt;
        };
        for (const QUuid &id : {onlyHere.id, onlyThere.id, pictureHere.id, pictureThere.id})
            EXPECT_TRUE(find(id)) << qPrintable(id.toString());
        EXPECT_FALSE(find(notesThere.id));
        EXPECT_FALSE(find(linkThere.id));

        const std::optional<ClipboardItem> notes = find(notesHere.id);
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->copiedAt, notesThere.copiedAt);
        EXPECT_EQ(notes->firstCopiedAt, notesThere.firstCopiedAt);
        EXPECT_EQ(notes->copyCount, 5) << "the larger count: an archive imported twice counts its copies once";
        EXPECT_TRUE(notes->isFavorite);

        const std::optional<ClipboardItem> link = find(linkHere.id);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->copiedAt, linkHere.copiedAt);
        EXPECT_EQ(link->extras().title, QStringLiteral("The page")) << "the later copy has none: the earlier's stays";
        const QList<Tag> tags = *store.loadTags();
        ASSERT_EQ(tags.size(), 2);
        const qint64 importedWork = tags.at(1).id;
        EXPECT_EQ(link->extras().tags, QList<qint64>({home.id, importedWork}));
        EXPECT_TRUE(link->searchText.contains(QStringLiteral("Home Work")));
        ASSERT_TRUE(link->extras().linkPreviewDetails);
        EXPECT_EQ(link->extras().linkPreviewDetails->faviconPath, ownIcon);
        // The icon copied for the imported link went again: the item here keeps its own.
        EXPECT_EQ(QDir(support() + QStringLiteral("/LinkPreviews")).entryList(QDir::Files),
            QStringList({QStringLiteral("own.ico")}));
    }
}

// A picture's key says nothing of its image: an imported picture is merged into the history's picture that shows the
// same image (the same file, or the same pixels saved in another format), pictures of one image that the archive holds
// twice become one, and a picture of another image stays apart, also under the id of one the history has.
TEST_F(ArchiveImportTest, AnImportedPictureOfAnImageTheHistoryHoldsIsMergedIntoIt)
{
    const auto encoded = [](const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    QImage image(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 * x, 60 * y, 200));
    }
    QImage other = image;
    other.setPixel(2, 2, qRgb(0, 0, 0));
    QImage third = image.mirrored(true, false);

    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        QTemporaryDir folder;
        const QString held = folder.filePath(QStringLiteral("Images/held.png"));
        writeFile(held, encoded(image, "PNG"));
        ClipboardItem picture = makeTextItem(QString(), testNow().addDays(-400), ClipboardKind::image);
        picture.text.reset();
        picture.copyCount = 2;
        picture.mutableExtras().assetPath = held;
        picture = picture.refreshingSearchText({});
        SQLiteHistoryStore store(folder.path());
        ASSERT_TRUE(store.upsert(picture).hasValue());

        QDir(archive()).removeRecursively();
        writeFile(archive() + QStringLiteral("/assets/images/same.png"), encoded(image, "PNG"));
        writeFile(archive() + QStringLiteral("/assets/images/same.bmp"), encoded(image, "BMP"));
        writeFile(archive() + QStringLiteral("/assets/images/other.png"), encoded(other, "PNG"));
        writeFile(archive() + QStringLiteral("/assets/images/third.png"), encoded(third, "PNG"));
        const auto record = [](const QString &id, const QString &asset, qint64 copies) {
            QJsonObject object = withAsset(itemRecord(id), QStringLiteral("assets/images/") + asset);
            object.remove(QStringLiteral("text"));
            object.insert(QStringLiteral("copyCount"), copies);
            return object;
        };
        const QString otherID = newID();
        QList<QJsonObject> records {record(newID(), QStringLiteral("same.png"), 5),
            record(newID(), QStringLiteral("same.bmp"), 1), record(otherID, QStringLiteral("other.png"), 1),
            record(newID(), QStringLiteral("other.png"), 3),
            record(Coding::uuidString(picture.id), QStringLiteral("third.png"), 1)};
        if (reversed)
            std::reverse(records.begin(), records.end());
        QJsonArray history;
        for (const QJsonObject &one : std::as_const(records))
            history.append(one);
        writeArchive(archive(), manifestRecord(), {}, history);

        const auto result = VarnistoArchiveService(m_files, folder.path()).importArchive(archive(), store);
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().errorDescription());
        const QList<ClipboardItem> items = *store.loadRecentItems(100);
        ASSERT_EQ(items.size(), 3);
        QHash<QByteArray, qint64> copiesByImage; // the copies of each item, by the file it shows
        for (const ClipboardItem &item : items) {
            ASSERT_TRUE(item.extras().assetPath);
            if (item.id == picture.id) {
                EXPECT_EQ(*item.extras().assetPath, held) << "the history's picture keeps its own file";
            }
            copiesByImage.insert(readFile(*item.extras().assetPath), item.copyCount);
        }
        EXPECT_EQ(copiesByImage.value(encoded(image, "PNG")), 5);
        EXPECT_EQ(copiesByImage.value(encoded(other, "PNG")), 3);
        EXPECT_EQ(copiesByImage.value(encoded(third, "PNG")), 1);
        // The copies made for pictures that were merged went again.
        EXPECT_EQ(QDir(folder.filePath(QStringLiteral("Images"))).entryList(QDir::Files).size(), 3);
    }
}

TEST_F(ArchiveImportTest, TagsAreMatchedByNameAndItemsTakeTheStoresIds)
{
    SQLiteHistoryStore store(support());
    const Tag existing = *store.ensureTag(QStringLiteral("Work"), QStringLiteral("#FF0000"));
    writeArchive(archive(), manifestRecord(),
        QJsonArray {
            QJsonObject {{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("name"), QStringLiteral("WORK")},
                {QStringLiteral("color"), QStringLiteral("#00FF00")}},
            QJsonObject {{QStringLiteral("id"), QStringLiteral("8")}, {QStringLiteral("name"), QStringLiteral("Old")},
                {QStringLiteral("color"), QStringLiteral("#000000")}},
            QJsonObject {{QStringLiteral("id"), QStringLiteral("8")}, {QStringLiteral("name"), QStringLiteral("New")},
                {QStringLiteral("color"), QStringLiteral("#FFFFFF")}},
        },
        QJsonArray {[] {
            QJsonObject record = itemRecord(newID(), QStringLiteral("hello"));
            record.insert(
                QStringLiteral("tagIDs"), QJsonArray {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
            record.insert(QStringLiteral("tagNames"), QJsonArray {QStringLiteral("ignored")});
            record.insert(QStringLiteral("kind"), QStringLiteral("hologram"));
            record.insert(QStringLiteral("rtfBase64"), QStringLiteral("not base64!"));
            record.insert(QStringLiteral("sourceAppName"), QStringLiteral("Notes"));
            return record;
        }()});
    const auto result = import(store);
    ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().errorDescription());
    EXPECT_EQ(result->tagCount, 3);

    const QList<Tag> tags = *store.loadTags();
    ASSERT_EQ(tags.size(), 3);
    EXPECT_EQ(tags.at(2), existing) << "the stored tag keeps its name and colour";
    const Tag newer = tags.at(0);
    EXPECT_EQ(newer.name, QStringLiteral("New"));
    const ClipboardItem item = store.loadRecentItems(10)->first();
    EXPECT_EQ(item.extras().tags, QList<qint64>({existing.id, newer.id}))
        << "the later record with id 8 wins; 9 is unknown";
    EXPECT_EQ(item.searchText, QStringLiteral("hello  Work New Notes"));
    EXPECT_EQ(item.kind, ClipboardKind::text) << "a kind from a later version comes in as text";
    EXPECT_FALSE(item.extras().rtfData.has_value());
    EXPECT_EQ(item.firstCopiedAt, QDateTime(QDate(2025, 3, 14), QTime(11, 0), Qt::UTC));
}

TEST_F(ArchiveImportTest, EmptyArchiveImportsNothingAndSaysSo)
{
    writeArchive(archive(), manifestRecord(0), {}, {});
    QList<std::pair<qint64, qint64>> calls;
    SQLiteHistoryStore store(support());
    const auto result
        = VarnistoArchiveService(m_files, support()).importArchive(archive(), store, [&](qint64 d, qint64 t) {
              calls.append({d, t});
          });
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result->itemCount, 0);
    EXPECT_EQ(result->tagCount, 0);
    EXPECT_EQ(calls, (QList<std::pair<qint64, qint64>> {{0, 0}}));
}

TEST_F(ArchiveImportTest, ManyTagsAreWrittenInOneTransactionWithProgressAlongTheWay)
{
    constexpr int tagCount = 20000;
    QJsonArray tags;
    for (int i = 1; i <= tagCount; ++i)
        tags.append(QJsonObject {{QStringLiteral("id"), QString::number(i)},
            {QStringLiteral("name"), QStringLiteral("Tag %1").arg(i)},
            {QStringLiteral("color"), QStringLiteral("#112233")}});
    QJsonObject item = itemRecord(newID());
    item.insert(QStringLiteral("tagIDs"), QJsonArray {QString::number(tagCount)});
    writeArchive(archive(), manifestRecord(), tags, QJsonArray {item});

    SQLiteHistoryStore store(support());
    // Another connection looks in while the tags are written: none of them is there before all of them are.
    RawDatabase observer(store.databasePath());
    QList<std::pair<qint64, qint64>> calls;
    QList<qint64> seenByObserver;
    const auto result
        = VarnistoArchiveService(m_files, support()).importArchive(archive(), store, [&](qint64 done, qint64 total) {
              calls.append({done, total});
              if (done > 0 && done <= tagCount && done % 5000 == 0)
                  seenByObserver.append(observer.value(QStringLiteral("SELECT COUNT(*) FROM tags")).toLongLong());
          });
    ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().errorDescription());
    EXPECT_EQ(result->tagCount, tagCount);
    EXPECT_EQ(seenByObserver, QList<qint64>({0, 0, 0, 0}));
    QList<std::pair<qint64, qint64>> expected;
    for (qint64 done = 0; done <= tagCount + 1; ++done)
        expected.append({done, tagCount + 1});
    EXPECT_EQ(calls, expected) << "a step for each tag, then one for the item";

    EXPECT_EQ(observer.value(QStringLiteral("SELECT COUNT(*) FROM tags")).toLongLong(), tagCount);
    const QList<ClipboardItem> items = *store.loadRecentItems(10);
    ASSERT_EQ(items.size(), 1);
    ASSERT_EQ(items.first().extras().tags.size(), 1);
    EXPECT_EQ(*store.ensureTag(QStringLiteral("Tag %1").arg(tagCount), QStringLiteral("#000000")),
        (Tag {items.first().extras().tags.first(), QStringLiteral("Tag %1").arg(tagCount), QStringLiteral("#112233")}));
}

TEST_F(ArchiveImportTest, ArchiveInAFolderWhoseNameIsNotUtf8Imports)
{
    // Written where Qt can name it, then moved under a folder name with a byte that is not UTF-8, as a folder
    // from another system may have. Such a name has no QString that leads back to it.
    const QString id = newID();
    writeFile(archive() + QStringLiteral("/assets/images/shot.png"), "png bytes");
    QJsonObject record = withAsset(itemRecord(id), QStringLiteral("assets/images/shot.png"));
    record.insert(QStringLiteral("tagIDs"), QJsonArray {QStringLiteral("1")});
    writeArchive(archive(), manifestRecord(),
        QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("1")},
            {QStringLiteral("name"), QStringLiteral("Work")}, {QStringLiteral("color"), QStringLiteral("#112233")}}},
        QJsonArray {record});
    const QByteArray folder = QFile::encodeName(path(QStringLiteral("Sicherung"))) + "\xff";
    const QByteArray moved = folder + "/In.varnistoarchive";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::rename(QFile::encodeName(archive()).constData(), moved.constData()), 0);
    // Qt cannot list that folder to remove it with the temporary one: put things back at the end.
    const auto restore = qScopeGuard([&] {
        ::rename(moved.constData(), QFile::encodeName(archive()).constData());
        ::rmdir(folder.constData());
    });

    SQLiteHistoryStore store(support());
    const auto result = VarnistoArchiveService(m_files, support()).importArchiveAtNativePath(moved, store);
    ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().errorDescription());
    EXPECT_EQ(result->itemCount, 1);
    const QList<ClipboardItem> items = *store.loadRecentItems(10);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(Coding::uuidString(items.first().id), id);
    EXPECT_EQ(items.first().extras().tags, QList<qint64> {store.loadTags()->first().id});
    ASSERT_TRUE(items.first().extras().assetPath.has_value());
    EXPECT_EQ(readFile(*items.first().extras().assetPath), QByteArray("png bytes"));
}
