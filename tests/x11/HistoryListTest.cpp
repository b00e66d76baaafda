// The history list on a real display: one item of each kind in day sections, in the light and the dark
// appearance. Each run leaves its pictures in the screenshots folder of the build, to be looked at.

#include "EmptyHistory.h"
#include "History.h"
#include "HistoryRowPictures.h"
#include "HistoryTableView.h"
#include "ShownHistoryList.h"
#include "StyleAppearanceApplier.h"
#include "TestSupport.h"
#include "WindowProbe.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<ClipboardItem> oneOfEachKind(const QTemporaryDir &folder)
{
    // Noon today, so that the minutes before "now" never fall on yesterday when the test runs just after midnight.
    const QDateTime now(QDate::currentDate(), QTime(12, 0));
    QList<ClipboardItem> items;

    ClipboardItem text = listItem(1, ClipboardKind::text, now);
    text.text
        = QStringLiteral("The quick brown fox jumps over the lazy dog while the clipboard keeps every word of it, "
                         "even when the line runs on far past what a single row can show.\n  indented second line");
    text.isFavorite = true;
    items.append(text);

    ClipboardItem rich = listItem(2, ClipboardKind::richText, now.addSecs(-60));
    rich.mutableExtras().html = QStringLiteral("<p><b>Quarterly report</b> — figures attached</p>");
    rich.mutableExtras().title = QStringLiteral("Report notes");
    items.append(rich);

    items.append(listItem(
        3, ClipboardKind::link, now.addSecs(-120), QStringLiteral("https://www.debian.org/releases/bookworm/")));
    items.append(listItem(4, ClipboardKind::email, now.addSecs(-180), QStringLiteral("someone@example.org")));
    items.append(listItem(5, ClipboardKind::color, now.addDays(-1), QStringLiteral("#3B85ED")));

    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    const QString picturePath = folder.filePath(QStringLiteral("picture.png"));
    picture.save(picturePath);
    ClipboardItem image = listItem(6, ClipboardKind::image, now.addDays(-1).addSecs(-60));
    image.mutableExtras().assetPath = picturePath;
    items.append(image);

    ClipboardItem file = listItem(7, ClipboardKind::file, now.addDays(-3));
    file.mutableExtras().filePaths = {folder.filePath(QStringLiteral("notes.txt"))};
    items.append(file);

    ClipboardItem files = listItem(8, ClipboardKind::file, now.addDays(-3).addSecs(-60));
    files.mutableExtras().filePaths
        = {folder.filePath(QStringLiteral("a.txt")), folder.filePath(QStringLiteral("b.pdf"))};
    items.append(files);

    for (ClipboardItem &each : items)
        each = each.refreshingSearchText({});
    return items;
}

} // namespace

TEST(HistoryList, ShowsEveryKindInLightAndDark)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QList<ClipboardItem> items = oneOfEachKind(folder);

    StyleAppearanceApplier appearance;
    for (const AppAppearance mode : {AppAppearance::light, AppAppearance::dark}) {
        appearance.apply(mode);
        History list;
        ASSERT_TRUE(showList(list, 420, 640));

        HistoryUpdate update = listedByDay(items);
        update.selectedItemID = items.at(1).id;
        list.update(std::move(update));
        const auto shoot = [&] { return list.grab().toImage(); };
        ASSERT_FALSE(stillPicture(shoot).isNull()); // painted: the rows have asked for their pictures
        // The picture the first paint asked for is decoded on a worker: the shot shows it, as the user soon sees it.
        WindowProbe::pictures(list).finishPending();
        ASSERT_FALSE(stillPicture(shoot).isNull()); // painted again with the picture

        // A row of each kind, the favourite first under its header, then the days.
        ASSERT_EQ(list.tableRows().size(), 8 + 4);
        EXPECT_TRUE(WindowProbe::emptyListView(list).isHidden());
        const QImage shot = list.grab().toImage();
        const QString name = mode == AppAppearance::light ? QStringLiteral("history-list-light.png")
                                                          : QStringLiteral("history-list-dark.png");
        EXPECT_TRUE(shot.save(screenshotPath(name)));

        // The background follows the appearance, and the rows drew something on it.
        const QColor background = shot.pixelColor(shot.width() - 3, shot.height() - 2);
        EXPECT_EQ(background.lightness() < 128, mode == AppAppearance::dark) << background.name().toStdString();
        const QRect firstItem = list.tableView().visualRect(list.tableView().model()->index(1, 0));
        QSet<QRgb> colours;
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, firstItem.center().y()));
        EXPECT_GT(colours.size(), 3);
    }
    appearance.apply(AppAppearance::system);
}

TEST(HistoryList, ShowsItsPlaceholderWhenEmpty)
{
    StyleAppearanceApplier appearance;
    appearance.apply(AppAppearance::light);
    History list;
    ASSERT_TRUE(showList(list, 420, 360));
    list.update(HistoryUpdate {});
    waitUntil([&] { return !WindowProbe::emptyListView(list).isHidden(); });
    EXPECT_FALSE(WindowProbe::emptyListView(list).isHidden());
    ASSERT_FALSE(stillPicture([&] { return list.grab().toImage(); }).isNull()); // the placeholder drawn
    EXPECT_TRUE(list.grab().toImage().save(screenshotPath(QStringLiteral("history-list-empty.png"))));
    appearance.apply(AppAppearance::system);
}
