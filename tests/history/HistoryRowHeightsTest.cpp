#include "HistoryRowHeights.h"

#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace {

ClipboardItem makeItem(ClipboardKind kind, const QString &text = u"short"_qs)
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.text = text;
    item.copiedAt = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    item.firstCopiedAt = item.copiedAt;
    return item.refreshingSearchText({});
}

// A 40 x 30 picture at 72 dots per inch (40 x 30 points), written to the path.
bool writePicture(const QString &path)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image.save(path);
}

ClipboardItem fileItem(const QStringList &paths)
{
    ClipboardItem item = makeItem(ClipboardKind::file);
    item.text.reset();
    item.mutableExtras().filePaths = paths;
    return item.refreshingSearchText({});
}

class HistoryRowHeightsTest : public ::testing::Test
{
protected:
    // The height of the item's row, at the index in display order, in a table of the width: as the list works it
    // out, from what the row's height depends on, once the size of its picture has come.
    qreal heightOf(const ClipboardItem &item, qreal width = 400, int itemIndex = 20)
    {
        HistoryRowHeightInputs inputs = heights.inputs(item, itemIndex, context);
        if (inputs.awaitsPicture) {
            context.pictureSizes->finishPending();
            inputs = heights.inputs(item, itemIndex, context);
        }
        return heights.heightAt(inputs, width);
    }

    const HistoryRowMetrics &metrics = HistoryRowMetrics::shared();
    HistoryRowHeights heights {metrics};
    HistoryPictureSizes pictureSizes; // the list's, as its row pictures hold them
    HistoryRowHeightContext context {.pictureSizes = &pictureSizes};
};

} // namespace

TEST_F(HistoryRowHeightsTest, HeadersAndRowsOutOfRange)
{
    const ClipboardItem item = makeItem(ClipboardKind::email, u"a@example.org"_qs);
    const QList<HistoryTableRow> rows = {HistoryTableRow::sectionHeader(u"Today"_qs), HistoryTableRow::item(item.id, 0),
        HistoryTableRow::sectionHeader(u"Yesterday"_qs), HistoryTableRow::item(item.id, 1)};
    const QList<ClipboardItem> items = {item, item};
    EXPECT_EQ(heights.rowHeight(rows, items, 0, 400, context), 28);
    EXPECT_EQ(heights.rowHeight(rows, items, 2, 400, context), 36);
    EXPECT_EQ(heights.rowHeight(rows, items, -1, 400, context), 36);
    EXPECT_EQ(heights.rowHeight(rows, items, 4, 400, context), 36);
    EXPECT_EQ(heights.rowHeight({}, {}, 0, 400, context), 36);
    EXPECT_EQ(heights.rowHeight(rows, items, 1, 400, context), 38);
}

TEST_F(HistoryRowHeightsTest, TextRowsGrowWithTheirLines)
{
    const qreal line = metrics.textLineHeight();
    const qreal title = metrics.titleLineHeight() + 2;
    ClipboardItem shortText = makeItem(ClipboardKind::text, u"Hello"_qs);
    ClipboardItem titled = shortText;
    titled.mutableExtras().title = u"Greeting"_qs;
    ClipboardItem blankTitle = shortText;
    blankTitle.mutableExtras().title = u" \n"_qs;
    const ClipboardItem longText = makeItem(ClipboardKind::richText, QString(5000, u'w'));
    const ClipboardItem fourLines = makeItem(ClipboardKind::text, u"a\nb\nc\nd"_qs);
    // One line about one and a half times the preview width of a 400 wide table (346).
    QString wrapping;
    while (metrics.measureLines(wrapping).lineWidths.first() < 500)
        wrapping += u"word "_qs;
    const ClipboardItem twoLines = makeItem(ClipboardKind::text, wrapping);

    EXPECT_EQ(heightOf(shortText), qMax(std::ceil(line) + 20, qreal(36)));
    EXPECT_EQ(heightOf(titled), qMax(std::ceil(line) + 20, qreal(36)) + title);
    EXPECT_EQ(heightOf(blankTitle), heightOf(shortText));
    EXPECT_EQ(heightOf(twoLines), qMax(std::ceil(2 * line) + 20, qreal(36)));
    EXPECT_EQ(heightOf(longText), std::ceil(3 * line) + 20);
    // The preview joins the lines into one: four short lines fit in one line of a wide table.
    EXPECT_EQ(heightOf(fourLines), heightOf(shortText));

    // Before the table has a width every text row gets three lines, without the minimum.
    EXPECT_EQ(heightOf(shortText, 0), std::ceil(3 * line) + 20);
    EXPECT_EQ(heightOf(titled, 0), std::ceil(3 * line) + 20 + title);
}

TEST_F(HistoryRowHeightsTest, TextRowsUseTheHistorysLineMetrics)
{
    const ClipboardItem item = makeItem(ClipboardKind::text, u"Hello"_qs);
    int asked = 0;
    context.textPreviewLineMetrics = [&](const ClipboardItem &) {
        ++asked;
        return std::optional(HistoryTextPreviewLineMetrics {{250, 250}});
    };
    // Measured once, the row's inputs serve every width: the metrics are not asked again.
    const HistoryRowHeightInputs inputs = heights.inputs(item, 20, context);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(heights.heightAt(inputs, 400), std::ceil(2 * metrics.textLineHeight()) + 20);
    EXPECT_EQ(heights.heightAt(inputs, 200), std::ceil(3 * metrics.textLineHeight()) + 20) << "narrower: 250 wraps";
    EXPECT_EQ(asked, 1);
}

TEST_F(HistoryRowHeightsTest, FixedKinds)
{
    const qreal title = metrics.titleLineHeight() + 2;
    ClipboardItem email = makeItem(ClipboardKind::email, u"a@example.org"_qs);
    EXPECT_EQ(heightOf(email), 38);
    email.mutableExtras().title = u"Work"_qs;
    EXPECT_EQ(heightOf(email), 38 + title);
    EXPECT_EQ(heightOf(makeItem(ClipboardKind::color, u"#3B85ED"_qs)), 38);

    ClipboardItem link = makeItem(ClipboardKind::link, u"https://example.org"_qs);
    EXPECT_EQ(heightOf(link), 38);
    link.mutableExtras().linkPreviewDetails
        = LinkPreviewDetails {u"https://example.org"_qs, {}, {}, {}, {}, QDateTime()};
    EXPECT_EQ(heightOf(link), 38) << "a preview with nothing to show is as high as none";
    link.mutableExtras().linkPreviewDetails->title = u"Example"_qs;
    link.mutableExtras().linkPreviewDetails->description = u"An example page"_qs;
    const qreal card
        = metrics.roundedTextLineHeight() + metrics.titleFontLineHeight() + metrics.twoCaptionLinesHeight() + 8;
    EXPECT_EQ(heightOf(link), card + 20);
    link.mutableExtras().linkPreviewDetails->imagePath = u"/tmp/preview.png"_qs;
    EXPECT_EQ(heightOf(link), qMax(card, qreal(70)) + 20);
    context.showPreviewForLinks = false;
    EXPECT_EQ(heightOf(link), 38);
}

TEST_F(HistoryRowHeightsTest, ImageAndFileRows)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString picture = directory.filePath(u"picture.png"_qs);
    ASSERT_TRUE(writePicture(picture));

    const qreal title = metrics.titleLineHeight() + 2;
    const qreal caption = metrics.captionLineHeight();
    ClipboardItem noAsset = makeItem(ClipboardKind::image);
    EXPECT_EQ(heightOf(noAsset), qMax(100 + 6 + caption + 20, qreal(36)));
    ClipboardItem withAsset = noAsset;
    withAsset.mutableExtras().assetPath = picture;
    EXPECT_EQ(heightOf(withAsset), qMax(30 + 6 + caption + 20, qreal(36)));
    withAsset.mutableExtras().title = u"Screenshot"_qs;
    EXPECT_EQ(heightOf(withAsset), qMax(30 + 6 + caption + 20, qreal(36)) + title);

    const qreal previewed = qMax(metrics.headlineLabelHeight() + 30 + 2 * metrics.captionLabelHeight() + 32, qreal(36));
    EXPECT_EQ(heightOf(fileItem({picture})), previewed);
    EXPECT_EQ(heightOf(fileItem({directory.filePath(u"notes.txt"_qs)})), metrics.fileRowHeight());
    EXPECT_EQ(heightOf(fileItem({})), metrics.fileRowHeight());
    // Two or more paths: always the files row, whatever they point to.
    EXPECT_EQ(heightOf(fileItem({picture, picture})), metrics.filesRowHeight());
    ClipboardItem files = fileItem({directory.filePath(u"a.txt"_qs), directory.filePath(u"gone"_qs)});
    files.mutableExtras().title = u"Two"_qs;
    EXPECT_EQ(heightOf(files), metrics.filesRowHeight() + title);
}

// What a text row's height depends on besides its text: the accessories beside it (quick-paste number on the first
// nine items when shown, known tags, star, source application) narrow its preview, and a title adds a line. Each
// changes the height where the text then wraps differently.
TEST_F(HistoryRowHeightsTest, TextRowsDependOnWhatStandsBesideTheirText)
{
    context.availableTagIDs = {1, 2};
    ClipboardItem item = makeItem(ClipboardKind::text, u"Hello"_qs);
    item.mutableExtras().tags = {1, 5, 2};
    const HistoryRowHeightInputs plain = heights.inputs(item, 20, context);
    // The width left for the text, by the accessories.
    const auto reserved = [&](auto change, int itemIndex = 20) {
        ClipboardItem changed = item;
        HistoryRowHeightContext changedContext = context;
        change(changed, changedContext);
        return heights.inputs(changed, itemIndex, changedContext).outer;
    };
    const auto same = [](ClipboardItem &, HistoryRowHeightContext &) {};
    EXPECT_GT(reserved(same, 8), plain.outer) << "the ninth item carries its number";
    EXPECT_EQ(reserved(same, 9), plain.outer) << "the tenth does not";
    EXPECT_EQ(reserved([](auto &, auto &c) { c.showCommandNumberShortcut = false; }, 8), plain.outer);
    EXPECT_GT(reserved([](auto &, auto &c) { c.availableTagIDs.insert(5); }), plain.outer) << "tag 5 becomes known";
    EXPECT_GT(reserved([](auto &i, auto &) { i.isFavorite = true; }), plain.outer);
    EXPECT_GT(reserved([](auto &i, auto &) { i.mutableExtras().sourceAppName = u"Editor"_qs; }), plain.outer);
    EXPECT_EQ(reserved([](auto &i, auto &) { i.mutableExtras().title = u"Named"_qs; }), plain.outer);

    // A line that just fits beside no accessory wraps beside the quick-paste number.
    const qreal room = 400 - heights.inputs(makeItem(ClipboardKind::text, u"w"_qs), 20, context).outer;
    QString text = u"w"_qs;
    while (std::ceil(metrics.measureLines(text + u"w"_qs).lineWidths.first()) <= room)
        text += u"w"_qs;
    const ClipboardItem fitting = makeItem(ClipboardKind::text, text);
    EXPECT_EQ(heightOf(fitting, 400, 20), qMax(std::ceil(metrics.textLineHeight()) + 20, qreal(36)));
    EXPECT_EQ(heightOf(fitting, 400, 0), qMax(std::ceil(2 * metrics.textLineHeight()) + 20, qreal(36)));
}

// Measuring a row reads no file: the size of its picture is read on another thread while the row is measured without
// it, as a row with no picture, and measured again once the size has come. A file that cannot be read is the same.
TEST_F(HistoryRowHeightsTest, APicturesSizeIsReadOffTheMeasuringThread)
{
    QSemaphore slowFile;
    QList<QThread *> readingThreads;
    HistoryPictureSizes sizes([&](const QString &path) {
        readingThreads.append(QThread::currentThread());
        if (path.endsWith(u"slow.png"_qs))
            slowFile.acquire();
        return HistoryPictureSizes::readHeader(path);
    });
    context.pictureSizes = &sizes;
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString slow = directory.filePath(u"slow.png"_qs);
    ASSERT_TRUE(writePicture(slow));

    // The rows' heights with a picture of the height; a picture of no known size is shown 100 high.
    const auto imageRow
        = [&](qreal picture) { return qMax(picture + 6 + metrics.captionLineHeight() + 20, qreal(36)); };
    const auto fileRow = [&](qreal picture) {
        return qMax(metrics.headlineLabelHeight() + picture + 2 * metrics.captionLabelHeight() + 32, qreal(36));
    };
    ClipboardItem image = makeItem(ClipboardKind::image);
    image.mutableExtras().assetPath = slow;
    const ClipboardItem file = fileItem({slow});
    QSignalSpy measured(&sizes, &HistoryPictureSizes::measured);
    for (const ClipboardItem &item : {image, file}) {
        const HistoryRowHeightInputs inputs = heights.inputs(item, 20, context);
        EXPECT_TRUE(inputs.awaitsPicture);
        EXPECT_EQ(heights.heightAt(inputs, 400), item.kind == ClipboardKind::image ? imageRow(100) : fileRow(100));
    }
    slowFile.release();
    sizes.finishPending();
    ASSERT_EQ(measured.size(), 1);
    EXPECT_EQ(measured.first().first().value<QList<QString>>(), QList<QString> {slow});
    EXPECT_FALSE(heights.inputs(image, 20, context).awaitsPicture);
    EXPECT_EQ(heightOf(image), imageRow(30));
    EXPECT_EQ(heightOf(file), fileRow(30));

    ClipboardItem gone = image;
    gone.mutableExtras().assetPath = directory.filePath(u"gone.png"_qs);
    EXPECT_EQ(heightOf(gone), imageRow(100));
    EXPECT_FALSE(heights.inputs(gone, 20, context).awaitsPicture);
    EXPECT_EQ(readingThreads.size(), 2);
    EXPECT_FALSE(readingThreads.contains(QThread::currentThread()));
}

// Whether a file without an extension is a picture is told by its content, which measuring does not read: its row is
// measured as a document's until its header has been read on the other thread, and then again, as a picture's when
// it is one.
TEST_F(HistoryRowHeightsTest, AFileWithoutAnExtensionIsMeasuredOnceItsHeaderIsRead)
{
    QList<QThread *> readingThreads;
    HistoryPictureSizes sizes([&](const QString &path) {
        readingThreads.append(QThread::currentThread());
        return HistoryPictureSizes::readHeader(path);
    });
    context.pictureSizes = &sizes;
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString picture = directory.filePath(u"picture"_qs);
    ASSERT_TRUE(writePicture(picture + u".png"_qs));
    ASSERT_TRUE(QFile::rename(picture + u".png"_qs, picture));
    const QString notes = directory.filePath(u"notes"_qs);
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain words");
    file.close();

    for (const QString &path : {picture, notes}) {
        const HistoryRowHeightInputs inputs = heights.inputs(fileItem({path}), 20, context);
        EXPECT_TRUE(inputs.awaitsPicture) << path.toStdString();
        EXPECT_EQ(heights.heightAt(inputs, 400), metrics.fileRowHeight()) << path.toStdString();
    }
    sizes.finishPending();
    EXPECT_EQ(HistoryRowHeights::awaitedPicturePath(fileItem({picture})), picture);
    EXPECT_EQ(HistoryRowHeights::picturePath(fileItem({picture}), &sizes), picture);
    EXPECT_FALSE(HistoryRowHeights::picturePath(fileItem({notes}), &sizes));
    EXPECT_EQ(heightOf(fileItem({picture})),
        qMax(metrics.headlineLabelHeight() + 30 + 2 * metrics.captionLabelHeight() + 32, qreal(36)));
    EXPECT_EQ(heightOf(fileItem({notes})), metrics.fileRowHeight());
    EXPECT_FALSE(heights.inputs(fileItem({notes}), 20, context).awaitsPicture);
    EXPECT_EQ(readingThreads.size(), 2);
    EXPECT_FALSE(readingThreads.contains(QThread::currentThread()));
}
