#include "AppModel.h"
#include "EmptyHistory.h"
#include "History.h"
#include "HistoryContentViewController.h"
#include "HistoryDelegate.h"
#include "HistoryItemRowPainter.h"
#include "HistoryRowHeights.h"
#include "HistoryRowPictures.h"
#include "HistoryTableView.h"
#include "IconProvider.h"
#include "PreviewImage.h"
#include "WindowProbe.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

namespace {

const QTimeZone zone(3600);
const QDate today(2025, 3, 14);

ClipboardItem textItem(int n, const QString &text, const QDateTime &copiedAt)
{
    ClipboardItem item;
    item.id = QUuid::createUuidV5(QUuid(), QString::number(n));
    item.kind = ClipboardKind::text;
    item.text = text;
    item.copiedAt = copiedAt;
    item.firstCopiedAt = copiedAt;
    return item.refreshingSearchText({});
}

QDateTime at(int daysAgo, int hour)
{
    return QDateTime(today.addDays(-daysAgo), QTime(hour, 0), zone).toUTC();
}

// The list's rows as text: "# title" for a header, the item's text for an item row.
QStringList describe(const History &list)
{
    QStringList lines;
    for (int row = 0; row < list.tableRows().size(); ++row) {
        if (const auto *header = list.tableRows().at(row).asSectionHeader())
            lines.append(QStringLiteral("# ") + header->title);
        else
            lines.append(list.itemAtRow(row)->text.value_or(QString()));
    }
    return lines;
}

QList<HistoryTableRow> rows(const QStringList &description)
{
    QList<HistoryTableRow> made;
    int index = 0;
    for (const QString &line : description) {
        if (line.startsWith(QStringLiteral("# ")))
            made.append(HistoryTableRow::sectionHeader(line.mid(2)));
        else
            made.append(HistoryTableRow::item(textItem(line.at(0).unicode(), line, at(0, 9)).id, index++));
    }
    return made;
}

struct RecordingDelegate final : HistoryDelegate
{
    void historySelectionDidChange(const QList<QUuid> &ids, const std::optional<QUuid> &primary) override
    {
        QStringList texts;
        for (const QUuid &id : ids)
            texts.append(textOf(id));
        selections.append(texts.join(u',') + QStringLiteral(" / ") + (primary ? textOf(*primary) : QString()));
    }
    // The text of the list's item of the id.
    QString textOf(const QUuid &id) const
    {
        const std::optional<int> row = list ? list->rowIndexOfItem(id) : std::nullopt;
        return row ? list->itemAtRow(*row)->text->toString() : QString();
    }

    void historyDidClickItem(const ClipboardItem &) override { }
    void historyDidDoubleClickItem(const ClipboardItem &) override { }
    void historyContextMenu(
        QMenu &menu, const QList<ClipboardItem> &items, const std::optional<ClipboardItem> &clicked) override
    {
        QStringList texts;
        for (const ClipboardItem &item : items)
            texts.append(*item.text);
        menus.append(texts.join(u',') + QStringLiteral(" / ") + (clicked ? clicked->text->toString() : QString()));
        menu.addAction(QStringLiteral("Paste"));
    }
    void historyNeedsLinkPreview(const ClipboardItem &item) override { linkPreviews.append(*item.text); }
    void historyPlaySound(SoundEffect) override { }
    void historyForwardSearchKeyDown(const QKeyEvent &) override { }

    QStringList selections;
    QStringList menus;
    QStringList linkPreviews;
    const History *list = nullptr;
};

// A history list fed from a real model the way its window feeds it: the model's visible items in place, the ids
// whose items changed, the model's selection, and a fallback that selects the first item in the model.
struct ListHarness
{
    ListHarness()
    {
        list.resize(420, 300);
        delegate.list = &list;
        AppPreferences preferences = model.preferences();
        preferences.pinFavoritesToTop = true;
        model.setPreferences(preferences);
        QObject::connect(
            &model, &AppModel::itemsChangedByID, &list, [this](const QSet<QUuid> &ids) { changedItemIDs.unite(ids); });
    }

    // What the list is given of the model but its items, the changed ids and the selection.
    HistoryUpdate updateOfModel() const
    {
        HistoryUpdate update;
        update.availableTags = model.tags();
        update.searchQuery = model.searchQuery();
        update.pinFavoritesToTop = model.preferences().pinFavoritesToTop;
        update.showPreviewForLinks = model.preferences().showPreviewForLinks;
        update.sectionDate = historySectionDate(HistorySortOption::lastCopyTime, false);
        update.calendar = HistoryCalendar {zone, today};
        return update;
    }
    void update()
    {
        HistoryUpdate update = updateOfModel();
        update.modelItems = historyItemsOf(model);
        update.changedItemIDs = std::exchange(changedItemIDs, {});
        update.selectedItemID = model.selectedItemID();
        update.selectedItemIDs = model.selectedItemIDs();
        update.fallbackSelection = [this](const ClipboardItem &item) {
            model.setSelectedItemID(item.id);
            model.setSelectedItemIDs({item.id});
            fallbacks.append(*item.text);
        };
        list.update(std::move(update));
    }
    // The search worked out ahead, by the model and the list, as the window does it while the search's wait runs.
    void prepare(const QString &query)
    {
        model.prepareSearch(query);
        std::optional<HistoryItems> items = preparedSearchItemsOf(model, query);
        ASSERT_TRUE(items);
        HistoryUpdate update = updateOfModel();
        update.modelItems = std::move(*items);
        update.searchQuery = query;
        list.prepareUpdate(std::move(update));
    }
    QStringList selectedTexts() const
    {
        QStringList texts;
        for (int row : list.tableView().selectedRows())
            texts.append(*list.itemAtRow(row)->text);
        return texts;
    }

    AppModel model;
    RecordingDelegate delegate;
    History list {&delegate};
    QStringList fallbacks;
    QSet<QUuid> changedItemIDs; // since the last update
};

} // namespace

TEST(HistoryTableModel, RemovedRowIndexesFindPureRemovalsOnly)
{
    struct Case
    {
        QStringList oldRows;
        QStringList newRows;
        std::optional<QList<int>> removed;
        qsizetype maxRangeCount = std::numeric_limits<qsizetype>::max();
    };
    const QList<Case> cases = {
        {{u"# Today"_qs, u"A"_qs, u"B"_qs}, {u"# Today"_qs, u"B"_qs}, QList<int> {1}},
        // The header goes with its last item.
        {{u"# Today"_qs, u"A"_qs, u"# Yesterday"_qs, u"B"_qs}, {u"# Today"_qs, u"A"_qs}, QList<int> {2, 3}},
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}, {u"B"_qs, u"D"_qs}, QList<int> {0, 2}},
        // Not a removal: same rows, more rows, a replaced row, a moved header.
        {{u"A"_qs, u"B"_qs}, {u"A"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs}, {u"A"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs, u"C"_qs}, {u"A"_qs, u"X"_qs}, std::nullopt},
        {{u"# Today"_qs, u"A"_qs}, {u"# Yesterday"_qs, u"A"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs, u"C"_qs}, {u"C"_qs, u"A"_qs}, std::nullopt},
        // Three runs taken out, within a limit of three runs and beyond one of two; a run of two rows counts once.
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs}, {u"B"_qs, u"D"_qs}, QList<int> {0, 2, 4}, 3},
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs}, {u"B"_qs, u"D"_qs}, std::nullopt, 2},
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs}, {u"C"_qs, u"D"_qs}, QList<int> {0, 1, 4}, 2},
        {{u"A"_qs, u"B"_qs, u"C"_qs}, {u"A"_qs, u"X"_qs}, std::nullopt, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryTableModel::removedRowIndexes(rows(c.oldRows), rows(c.newRows), c.maxRangeCount), c.removed)
            << c.oldRows.join(u' ').toStdString() << " -> " << c.newRows.join(u' ').toStdString() << " within "
            << c.maxRangeCount << " runs";
}

TEST(HistoryTableModel, InsertedRowRangeFindsOneRunOfNewRowsOnly)
{
    struct Case
    {
        QStringList oldRows;
        QStringList newRows;
        std::optional<std::pair<int, int>> inserted;
    };
    const QList<Case> cases = {
        // A capture under today's header, and one that opens today's section.
        {{u"# Today"_qs, u"A"_qs}, {u"# Today"_qs, u"N"_qs, u"A"_qs}, std::pair(1, 1)},
        {{u"# Yesterday"_qs, u"A"_qs}, {u"# Today"_qs, u"N"_qs, u"# Yesterday"_qs, u"A"_qs}, std::pair(0, 1)},
        {{u"A"_qs, u"B"_qs}, {u"A"_qs, u"B"_qs, u"C"_qs}, std::pair(2, 2)},
        // Not one insertion: the same rows, fewer rows, two runs, a moved row.
        {{u"A"_qs, u"B"_qs}, {u"A"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs}, {u"A"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs}, {u"X"_qs, u"A"_qs, u"Y"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs}, {u"N"_qs, u"B"_qs, u"A"_qs}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryTableModel::insertedRowRange(rows(c.oldRows), rows(c.newRows)), c.inserted)
            << c.oldRows.join(u' ').toStdString() << " -> " << c.newRows.join(u' ').toStdString();
}

TEST(HistoryTableModel, InsertedAndRemovedRowRangesFindOneRunInAndOneFurtherDownOut)
{
    struct Case
    {
        QStringList oldRows;
        QStringList newRows;
        std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> change;
    };
    const QList<Case> cases = {
        // A copy into a full history: the oldest item goes, with its day's header when it was the last of its day.
        {{u"# Today"_qs, u"A"_qs, u"B"_qs, u"C"_qs}, {u"# Today"_qs, u"N"_qs, u"A"_qs, u"B"_qs},
            std::pair(std::pair(1, 1), std::pair(3, 3))},
        {{u"# Today"_qs, u"A"_qs, u"# Mar 1"_qs, u"B"_qs}, {u"# Today"_qs, u"N"_qs, u"A"_qs},
            std::pair(std::pair(1, 1), std::pair(2, 3))},
        // A favourite goes to the top under its header, out of the middle.
        {{u"# Today"_qs, u"A"_qs, u"B"_qs, u"C"_qs}, {u"# Favorites"_qs, u"B"_qs, u"# Today"_qs, u"A"_qs, u"C"_qs},
            std::pair(std::pair(0, 1), std::pair(2, 2))},
        // Not one run in and one out: the same rows, only one insertion, only a removal, two runs out, a run put
        // in below the one taken out.
        {{u"A"_qs, u"B"_qs}, {u"A"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs}, {u"N"_qs, u"A"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs}, {u"A"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}, {u"N"_qs, u"A"_qs, u"C"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs, u"C"_qs}, {u"B"_qs, u"C"_qs, u"N"_qs}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryTableModel::insertedAndRemovedRowRanges(rows(c.oldRows), rows(c.newRows)), c.change)
            << c.oldRows.join(u' ').toStdString() << " -> " << c.newRows.join(u' ').toStdString();
}

TEST(HistoryTableModel, ReplacedRowRangesFindOneShortRunReplacedInPlace)
{
    struct Case
    {
        QStringList oldRows;
        QStringList newRows;
        std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> change; // new rows in, old rows out
        qsizetype longestRun = 3;
    };
    const QList<Case> cases = {
        // The item at the top under the favourites copied again as another item, and the same opening today's section.
        {{u"# Favorites"_qs, u"F"_qs, u"# Today"_qs, u"A"_qs, u"B"_qs},
            {u"# Favorites"_qs, u"F"_qs, u"# Today"_qs, u"N"_qs, u"B"_qs}, std::pair(std::pair(3, 3), std::pair(3, 3))},
        {{u"# Yesterday"_qs, u"A"_qs, u"B"_qs}, {u"# Today"_qs, u"N"_qs, u"# Yesterday"_qs, u"B"_qs},
            std::pair(std::pair(0, 2), std::pair(0, 1))},
        // Runs of other lengths at either end of the list.
        {{u"A"_qs, u"B"_qs, u"C"_qs}, {u"X"_qs, u"Y"_qs, u"C"_qs}, std::pair(std::pair(0, 1), std::pair(0, 1))},
        {{u"A"_qs, u"B"_qs}, {u"A"_qs, u"X"_qs, u"Y"_qs}, std::pair(std::pair(1, 2), std::pair(1, 1))},
        // Not a replacement: the same rows, only rows put in or taken out, runs longer than allowed, two runs apart.
        {{u"A"_qs, u"B"_qs}, {u"A"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs}, {u"N"_qs, u"A"_qs, u"B"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs, u"C"_qs}, {u"A"_qs, u"C"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}, {u"X"_qs, u"Y"_qs, u"Z"_qs, u"D"_qs}, std::nullopt, 2},
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs}, {u"X"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"Y"_qs}, std::nullopt},
        {{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs}, {u"X"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"Y"_qs},
            std::pair(std::pair(0, 4), std::pair(0, 4)), 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryTableModel::replacedRowRanges(rows(c.oldRows), rows(c.newRows), c.longestRun), c.change)
            << c.oldRows.join(u' ').toStdString() << " -> " << c.newRows.join(u' ').toStdString() << " within "
            << c.longestRun;
}

namespace {

// What Qt's model tester found wrong with the model it watches, while it lives.
struct ModelChecks
{
    explicit ModelChecks(QAbstractItemModel *model)
    {
        failures().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
                failures().append(message + u" (line "_qs + QString::number(context.line) + u")"_qs);
        });
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelChecks()
    {
        tester.reset();
        qInstallMessageHandler(previous);
    }
    static QStringList &failures()
    {
        static QStringList found;
        return found;
    }
    QtMessageHandler previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The rows as the table's model answers them: "# title" for a header, the item's text and, on the first nine item
// rows, its quick-paste number after a "/" for an item row; each item row's id is the list's item's.
QStringList describeByRoles(const History &list)
{
    const QAbstractItemModel &model = list.tableModel();
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const auto kind = HistoryTableModel::RowKind(index.data(HistoryTableModel::RowKindRole).toInt());
        if (kind == HistoryTableModel::RowKind::sectionHeader) {
            lines.append(QStringLiteral("# ") + index.data(HistoryTableModel::SectionTitleRole).toString());
            EXPECT_FALSE(index.data(HistoryTableModel::ItemIDRole).isValid()) << row;
            continue;
        }
        QString line = index.data(Qt::DisplayRole).toString();
        if (const QVariant number = index.data(HistoryTableModel::QuickPasteNumberRole); number.isValid())
            line += QStringLiteral(" /") + QString::number(number.toInt());
        lines.append(line);
        const ClipboardItem *item = list.itemAtRow(row);
        EXPECT_TRUE(item && index.data(HistoryTableModel::ItemIDRole).value<QUuid>() == item->id) << row;
        EXPECT_FALSE(index.data(HistoryTableModel::SectionTitleRole).isValid()) << row;
    }
    return lines;
}

} // namespace

TEST(History, FollowsTheModelThroughCapturesDeletesTrimsAndFavourites)
{
    ListHarness h;
    // Every change below also keeps the rows' model sound in Qt's terms.
    const ModelChecks checks(h.list.tableView().model());
    h.model.setItems({textItem(1, u"one"_qs, at(0, 9)), textItem(2, u"two"_qs, at(1, 9)),
        textItem(3, u"three"_qs, at(1, 8)), textItem(4, u"four"_qs, at(3, 8))});
    h.update();
    EXPECT_EQ(describe(h.list),
        QStringList({u"# Today"_qs, u"one"_qs, u"# Yesterday"_qs, u"two"_qs, u"three"_qs, u"# Mar 11"_qs, u"four"_qs}));
    EXPECT_EQ(describeByRoles(h.list),
        QStringList({u"# Today"_qs, u"one /1"_qs, u"# Yesterday"_qs, u"two /2"_qs, u"three /3"_qs, u"# Mar 11"_qs,
            u"four /4"_qs}));
    // Nothing was selected: the first item became the model's selection, and the next update shows it.
    EXPECT_EQ(h.fallbacks, QStringList({u"one"_qs}));
    h.update();
    EXPECT_EQ(h.selectedTexts(), QStringList({u"one"_qs}));
    EXPECT_TRUE(h.delegate.selections.isEmpty()); // the model's own selection is not reported back

    QSignalSpy removals(h.list.tableView().model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(h.list.tableView().model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reloads(h.list.tableView().model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(h.list.tableView().model(), &QAbstractItemModel::dataChanged);

    // A capture: a new first item, put in as one row; the rows that now carry other quick-paste numbers are
    // refreshed.
    h.model.upsertItem(textItem(5, u"five"_qs, at(0, 10)));
    h.update();
    EXPECT_EQ(describe(h.list).mid(0, 3), QStringList({u"# Today"_qs, u"five"_qs, u"one"_qs}));
    EXPECT_EQ(describeByRoles(h.list).mid(0, 4),
        QStringList({u"# Today"_qs, u"five /1"_qs, u"one /2"_qs, u"# Yesterday"_qs}));
    EXPECT_EQ(h.selectedTexts(), QStringList({u"five"_qs}));
    EXPECT_EQ(reloads.size(), 0);
    ASSERT_EQ(insertions.size(), 1);
    EXPECT_EQ(insertions.at(0).at(1).toInt(), 1);
    EXPECT_EQ(insertions.at(0).at(2).toInt(), 1);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(1).toModelIndex().row(), 7); // every item row: there are fewer than ten

    // Deleting the only item of yesterday's second row and then yesterday's last: rows go in place, and only the
    // numbered rows are refreshed.
    h.model.removeItems({textItem(3, {}, {}).id});
    h.update();
    h.model.removeItems({textItem(2, {}, {}).id});
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Today"_qs, u"five"_qs, u"one"_qs, u"# Mar 11"_qs, u"four"_qs}));
    EXPECT_EQ(describeByRoles(h.list),
        QStringList({u"# Today"_qs, u"five /1"_qs, u"one /2"_qs, u"# Mar 11"_qs, u"four /3"_qs}));
    EXPECT_EQ(reloads.size(), 0);
    ASSERT_EQ(removals.size(), 2);
    EXPECT_EQ(removals.at(1).at(1).toInt(), 3); // the "Yesterday" header and "two", as one range
    EXPECT_EQ(removals.at(1).at(2).toInt(), 4);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changes.last().at(1).toModelIndex().row(), 4);

    // A trim takes rows out from the end.
    h.model.trimItems(2);
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Today"_qs, u"five"_qs, u"one"_qs}));
    EXPECT_EQ(removals.size(), 3);

    // A favourite moves to the top under its own header: its row is taken out below and put in again at the top
    // with the header, in place.
    ClipboardItem favourite = *h.model.item(textItem(1, {}, {}).id);
    favourite.isFavorite = true;
    h.model.updateItem(favourite);
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Favorites"_qs, u"one"_qs, u"# Today"_qs, u"five"_qs}));
    EXPECT_EQ(describeByRoles(h.list), QStringList({u"# Favorites"_qs, u"one /1"_qs, u"# Today"_qs, u"five /2"_qs}));
    EXPECT_EQ(reloads.size(), 0);
    ASSERT_EQ(removals.size(), 4);
    EXPECT_EQ(removals.last().at(1).toInt(), 2);
    EXPECT_EQ(removals.last().at(2).toInt(), 2);
    ASSERT_EQ(insertions.size(), 2);
    EXPECT_EQ(insertions.last().at(1).toInt(), 0);
    EXPECT_EQ(insertions.last().at(2).toInt(), 1);
    EXPECT_EQ(h.selectedTexts(), QStringList({u"five"_qs}));

    // A link preview arrives for an item, and an item's text is edited: each refreshes its own row in place, and the
    // row takes the height of its new content.
    h.list.show();
    QCoreApplication::processEvents();
    const qreal oneLine = h.list.rowHeight(3);
    ClipboardItem previewed = *h.model.item(textItem(5, {}, {}).id);
    previewed.mutableExtras().linkPreviewDetails
        = LinkPreviewDetails {.url = u"https://example.org"_qs, .title = u"A page"_qs};
    h.model.updateItem(previewed);
    h.update();
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changes.last().at(1).toModelIndex().row(), 3);
    ClipboardItem edited = *h.model.item(textItem(5, {}, {}).id);
    edited.text = u"five, now a text long enough to wrap onto a second line of the row and onto a third one"_qs;
    h.model.updateItem(edited.refreshingSearchText({}));
    h.update();
    EXPECT_EQ(changes.last().at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changes.last().at(1).toModelIndex().row(), 3);
    EXPECT_EQ(reloads.size(), 0);
    EXPECT_EQ(h.selectedTexts(), QStringList({edited.text.value()}));
    EXPECT_EQ(describeByRoles(h.list).at(3), edited.text.value() + u" /2"_qs);
    h.list.tableView().layOutRowsNow();
    EXPECT_GT(h.list.rowHeight(3), oneLine);
    EXPECT_EQ(h.list.tableView().rectOfRow(3).height(), int(std::ceil(h.list.rowHeight(3))));

    // A narrower list.
    h.list.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.list.tableView().rectOfRow(3).height(), int(std::ceil(h.list.rowHeight(3))));

    // A search and its end.
    h.model.setSearchQuery(u"fi"_qs);
    h.update();
    h.model.setSearchQuery(QString());
    h.update();
    EXPECT_EQ(describeByRoles(h.list).size(), 4);
    EXPECT_TRUE(ModelChecks::failures().isEmpty()) << ModelChecks::failures().join(u'\n').toStdString();
}

// Rows of different heights put in above the selection and taken out below it: while the view is told, it lays out
// the rows of that moment (its selection moves with them), and afterwards each row is as tall as its own item.
// The rows whose place or height in the laid-out list differs from their content's, measured now: none, joined.
std::string rowHeightFaults(ListHarness &h)
{
    HistoryTableView &table = h.list.tableView();
    table.layOutRowsNow();
    HistoryRowHeights measure;
    QStringList found;
    int top = 0;
    for (int row = 0; row < h.list.tableRows().size(); ++row) {
        qreal height = row == 0 ? HistoryRowHeights::firstHeaderHeight : HistoryRowHeights::defaultRowHeight;
        if (const ClipboardItem *item = h.list.itemAtRow(row))
            height = measure.heightAt(
                measure.inputs(*item, h.list.tableRows().at(row).asItem()->itemIndex, {}), table.tableWidth());
        const QRect rect = table.rectOfRow(row);
        if (rect.top() != top || rect.height() != int(std::ceil(height)))
            found.append(describe(h.list).at(row));
        top = rect.bottom() + 1;
    }
    return found.join(u'|').toStdString();
}

TEST(History, TheTopItemCopiedAgainAsAnotherItemIsReplacedInPlace)
{
    ListHarness h;
    const ModelChecks checks(h.list.tableView().model());
    h.model.setItems({textItem(1, u"one"_qs, at(0, 9)), textItem(2, u"two"_qs, at(1, 9))});
    h.update();
    h.list.show();
    QCoreApplication::processEvents();
    QSignalSpy removals(h.list.tableView().model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(h.list.tableView().model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reloads(h.list.tableView().model(), &QAbstractItemModel::modelReset);

    // The same text copied again comes in as another item, which takes the place of the one it repeats.
    h.model.upsertItem(textItem(3, u"one"_qs, at(0, 10)));
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Today"_qs, u"one"_qs, u"# Yesterday"_qs, u"two"_qs}));
    EXPECT_EQ(h.list.itemAtRow(1)->id, textItem(3, {}, {}).id);
    EXPECT_EQ(reloads.size(), 0);
    ASSERT_EQ(removals.size(), 1);
    EXPECT_EQ(removals.at(0).at(1).toInt(), 1);
    EXPECT_EQ(removals.at(0).at(2).toInt(), 1);
    ASSERT_EQ(insertions.size(), 1);
    EXPECT_EQ(insertions.at(0).at(1).toInt(), 1);
    EXPECT_EQ(insertions.at(0).at(2).toInt(), 1);
    EXPECT_EQ(h.selectedTexts(), QStringList({u"one"_qs}));
    EXPECT_EQ(rowHeightFaults(h), "");
    EXPECT_TRUE(ModelChecks::failures().isEmpty()) << ModelChecks::failures().join(u'\n').toStdString();
}

// Where each row lies, laid out as it is now: "top+height" per row.
QStringList rowRects(History &list)
{
    HistoryTableView &table = list.tableView();
    table.layOutRowsNow();
    QStringList rects;
    for (int row = 0; row < list.tableRows().size(); ++row) {
        const QRect rect = table.rectOfRow(row);
        rects.append(QStringLiteral("%1+%2").arg(rect.top()).arg(rect.height()));
    }
    return rects;
}

TEST(History, EveryRowKeepsItsOwnHeightThroughInsertionsAndRemovals)
{
    ListHarness h;
    h.list.show();
    const QString tall = u"a text long enough to wrap onto a second line of the row and then onto a third one too"_qs;
    h.model.setItems(
        {textItem(1, u"one"_qs, at(0, 9)), textItem(2, tall, at(0, 8)), textItem(3, u"three"_qs, at(0, 7))});
    h.update();
    h.update(); // with the first item selected
    const auto faults = [&] { return rowHeightFaults(h); };
    ASSERT_EQ(faults(), "");
    for (int n = 4; n < 8; ++n) {
        h.model.upsertItem(textItem(n, n % 2 ? tall : QStringLiteral("short %1").arg(n), at(0, 9 + n)));
        h.update();
        EXPECT_EQ(faults(), "") << n;
    }
    h.model.removeItems({textItem(2, {}, {}).id, textItem(5, {}, {}).id});
    h.update();
    EXPECT_EQ(faults(), "");
    // Copies into a full history: each puts its row in at the top and takes the oldest one's out at the bottom.
    QSignalSpy reloads(h.list.tableView().model(), &QAbstractItemModel::modelReset);
    const int full = int(h.model.items().size());
    for (int n = 8; n < 11; ++n) {
        h.model.upsertItem(textItem(n, n % 2 ? tall : QStringLiteral("short %1").arg(n), at(0, 9 + n)));
        h.model.trimItems(full);
        h.update();
        EXPECT_EQ(faults(), "") << n;
    }
    EXPECT_EQ(reloads.size(), 0);
    // More than nine items, so that the quick-paste numbers move with the rows: favourites go up under their header
    // and come down again, each a removal and an insertion.
    for (int n = 11; n < 17; ++n) {
        h.model.upsertItem(textItem(
            n, n % 2 ? QStringLiteral("%1 %2").arg(tall).arg(n) : QStringLiteral("short %1").arg(n), at(0, 9 + n)));
        h.update();
    }
    ASSERT_EQ(faults(), "");
    QSignalSpy removals(h.list.tableView().model(), &QAbstractItemModel::rowsRemoved);
    ASSERT_GE(h.model.items().size(), 10);
    const QList<QUuid> favourites = {h.model.items().at(2).id, h.model.items().at(7).id, h.model.items().at(9).id};
    for (int round = 0; round < 6; ++round) {
        ClipboardItem toggled = *h.model.item(favourites.at(round % 3));
        toggled.isFavorite = !toggled.isFavorite;
        h.model.updateItem(toggled);
        h.update();
        EXPECT_EQ(faults(), "") << round;
    }
    EXPECT_EQ(reloads.size(), 0);
    EXPECT_EQ(removals.size(), 6);
}

// Each show of the window lays out the visible rows of files again (their files may have changed meanwhile): the
// rows around them keep their places and heights.
TEST(History, FileRowsLaidOutAgainLeaveEveryRowInItsPlace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ListHarness h;
    h.list.show();
    const QString tall = u"a text long enough to wrap onto a second line of the row and then onto a third one too"_qs;
    QList<ClipboardItem> items;
    for (int n = 0; n < 8; ++n) {
        ClipboardItem item = textItem(n, n % 2 ? tall : QStringLiteral("short %1").arg(n), at(0, 20 - n));
        if (n == 2 || n == 5) {
            const QString path = folder.filePath(QStringLiteral("file %1.txt").arg(n));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("some text");
            file.close();
            item.kind = ClipboardKind::file;
            item.text.reset();
            item.mutableExtras().filePaths = {path};
            item = item.refreshingSearchText({});
        }
        items.append(item);
    }
    h.model.setItems(items);
    h.update();
    h.update();
    ASSERT_EQ(rowHeightFaults(h), "");
    for (int round = 0; round < 2; ++round) {
        QFile::remove(folder.filePath(QStringLiteral("file %1.txt").arg(round == 0 ? 2 : 5)));
        h.list.reloadVisibleFileRows();
        EXPECT_EQ(rowHeightFaults(h), "") << round;
    }
}

// A search narrows the list and widens it again: the rows that come back keep the heights they had, but for an item
// that changed while its row was out, which is measured again.
TEST(History, RowsThatASearchTookOutComeBackWithTheirItemsHeights)
{
    ListHarness h;
    h.list.show();
    const QString tall = u"a text long enough to wrap onto a second line of the row and then onto a third one too"_qs;
    QList<ClipboardItem> items;
    for (int n = 0; n < 40; ++n) {
        const QString text = n % 3 ? QStringLiteral("short %1").arg(n) : QStringLiteral("%1 %2").arg(tall).arg(n);
        items.append(textItem(n, n % 2 ? text : QStringLiteral("found ") + text, at(0, 12).addSecs(-60 * n)));
    }
    h.model.setItems(items);
    h.update();
    ASSERT_EQ(rowHeightFaults(h), "");
    QSignalSpy reloads(h.list.tableView().model(), &QAbstractItemModel::modelReset);
    h.model.setSearchQuery(u"found"_qs);
    h.update();
    ASSERT_EQ(h.list.tableRows().size(), 21);
    EXPECT_EQ(rowHeightFaults(h), "");
    // An item out of the list grows a line, another shrinks.
    ClipboardItem grown = *h.model.item(items.at(31).id);
    grown.text = QStringLiteral("%1 31").arg(tall);
    h.model.updateItem(grown.refreshingSearchText({}));
    ClipboardItem shrunk = *h.model.item(items.at(33).id);
    shrunk.text = u"short 33"_qs;
    h.model.updateItem(shrunk.refreshingSearchText({}));
    h.update();
    h.model.setSearchQuery(QString());
    h.update();
    ASSERT_EQ(h.list.tableRows().size(), 41);
    EXPECT_EQ(rowHeightFaults(h), "");
    // Narrowed and widened again, with no change between.
    h.model.setSearchQuery(u"found"_qs);
    h.update();
    h.model.setSearchQuery(QString());
    h.update();
    EXPECT_EQ(rowHeightFaults(h), "");
    EXPECT_GE(reloads.size(), 2);
}

// A search that keeps items of a long list far apart in it, more runs of rows taken out than are reported one by
// one: the rows kept keep the heights they had, but for an item that changed with the same update, which is
// measured again; widened again, every row has its own height.
TEST(History, RowsASearchKeepsFarApartKeepTheirItemsHeights)
{
    ListHarness h;
    h.list.show();
    const QString tall = u"a text long enough to wrap onto a second line of the row and then onto a third one too"_qs;
    QList<ClipboardItem> items;
    for (int n = 0; n < 420; ++n) {
        const QString text = n % 3 ? QStringLiteral("short %1").arg(n) : QStringLiteral("%1 %2").arg(tall).arg(n);
        items.append(textItem(n, n % 20 == 3 ? u"found "_qs + text : text, at(0, 12).addSecs(-30 * n)));
    }
    h.model.setItems(items);
    h.update();
    ASSERT_EQ(rowHeightFaults(h), "");
    ClipboardItem grown = *h.model.item(items.at(43).id);
    grown.text = QStringLiteral("found %1 43").arg(tall);
    h.model.updateItem(grown.refreshingSearchText({}));
    QSignalSpy reloads(h.list.tableView().model(), &QAbstractItemModel::modelReset);
    h.model.setSearchQuery(u"found"_qs);
    h.update();
    ASSERT_EQ(h.list.tableRows().size(), 22);
    EXPECT_EQ(reloads.size(), 1);
    EXPECT_EQ(rowHeightFaults(h), "");
    h.model.setSearchQuery(QString());
    h.update();
    ASSERT_EQ(h.list.tableRows().size(), 421);
    EXPECT_EQ(rowHeightFaults(h), "");
}

// The rows a search's wait worked out ahead are taken by the update that hands the search over, and only while the
// items, the rows held and what their heights read stay as they were: after another search, a capture, a narrower
// list, links shown without their cards or another update meanwhile, every case shows the rows and heights of a list
// that worked out nothing ahead.
TEST(History, RowsWorkedOutAheadForASearchGiveWayToWhatChangedMeanwhile)
{
    const QString tall = u"a text long enough to wrap onto a second line of the row and then onto a third one too"_qs;
    const auto fill = [&](ListHarness &h) {
        // More runs of rows than a search takes out one by one: the search's rows carry their heights over.
        QList<ClipboardItem> items;
        for (int n = 0; n < 100; ++n) {
            const QString text = n % 3 ? QStringLiteral("short %1").arg(n) : QStringLiteral("%1 %2").arg(tall).arg(n);
            items.append(textItem(n, n % 4 ? text : u"found "_qs + text, at(n / 40, 12).addSecs(-60 * n)));
        }
        // A found link with its page's card, below the rows that carry a quick-paste number.
        ClipboardItem &link = items[40];
        link.kind = ClipboardKind::link;
        link.text = u"https://found.example/page"_qs;
        link.mutableExtras().linkPreviewDetails
            = LinkPreviewDetails {*link.text, u"Found page"_qs, u"What the page is about"_qs, {}, {}, at(0, 9)};
        link = link.refreshingSearchText({});
        h.model.setItems(items);
        h.list.show();
        h.update();
        // Shown and laid out at its width.
        QCoreApplication::processEvents();
    };
    using Step = std::function<void(ListHarness &)>;
    const struct Case
    {
        const char *name;
        QString prepared;
        Step between;
    } cases[] = {
        {"nothing", u"found"_qs, {}},
        {"another search", u"short"_qs, {}},
        {"a capture", u"found"_qs,
            [&](ListHarness &h) { h.model.upsertItem(textItem(100, u"found anew "_qs + tall, at(0, 13))); }},
        {"a narrower list", u"found"_qs, [](ListHarness &h) { h.list.resize(200, 300); }},
        {"links shown without their cards", u"found"_qs,
            [](ListHarness &h) {
                AppPreferences preferences = h.model.preferences();
                preferences.showPreviewForLinks = false;
                h.model.setPreferences(preferences);
            }},
        {"another update", u"found"_qs,
            [](ListHarness &h) {
                ClipboardItem changed = h.model.items().at(16);
                changed.text = u"found, and short now"_qs;
                h.model.updateItem(changed.refreshingSearchText({}));
                h.update();
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListHarness ahead;
        ListHarness plain;
        for (ListHarness *h : {&ahead, &plain})
            fill(*h);
        ahead.prepare(c.prepared);
        for (ListHarness *h : {&ahead, &plain}) {
            if (c.between)
                c.between(*h);
            QCoreApplication::processEvents();
            h->model.setSearchQuery(u"found"_qs);
            h->update();
        }
        EXPECT_EQ(describe(ahead.list), describe(plain.list));
        EXPECT_EQ(rowRects(ahead.list), rowRects(plain.list));
    }
}

// Items that change in place keep the rows, unless a change moves an item into another section without moving it
// in the list: the first item made a favourite gets the favourites' header above it, the last one dated a day
// earlier the header of that day.
TEST(History, AnItemThatChangesInPlaceMovesIntoItsNewSection)
{
    ListHarness h;
    const ModelChecks checks(h.list.tableView().model());
    h.model.setItems({textItem(1, u"one"_qs, at(0, 9)), textItem(2, u"two"_qs, at(0, 8))});
    h.update();
    h.update();
    ASSERT_EQ(describe(h.list), QStringList({u"# Today"_qs, u"one"_qs, u"two"_qs}));

    ClipboardItem edited = *h.model.item(textItem(2, {}, {}).id);
    edited.text = u"two, edited"_qs;
    h.model.updateItem(edited.refreshingSearchText({}));
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Today"_qs, u"one"_qs, u"two, edited"_qs}));

    ClipboardItem favourite = *h.model.item(textItem(1, {}, {}).id);
    favourite.isFavorite = true;
    h.model.updateItem(favourite);
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Favorites"_qs, u"one"_qs, u"# Today"_qs, u"two, edited"_qs}));

    ClipboardItem earlier = *h.model.item(textItem(2, {}, {}).id);
    earlier.copiedAt = at(1, 8);
    h.model.updateItem(earlier);
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Favorites"_qs, u"one"_qs, u"# Yesterday"_qs, u"two, edited"_qs}));
    EXPECT_EQ(describeByRoles(h.list),
        QStringList({u"# Favorites"_qs, u"one /1"_qs, u"# Yesterday"_qs, u"two, edited /2"_qs}));
}

// Each capture selects the new item, which is put in above the one selected before: the view's own selection
// follows, so that Down goes on to the item below it (it found that row selected already and reported nothing).
TEST(History, TheArrowKeysGoOnFromACapturedItem)
{
    ListHarness h;
    HistoryTableView &view = h.list.tableView();
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex &index : view.selectionModel()->selectedRows())
            rows.append(index.row());
        return rows;
    };
    h.model.setItems({textItem(1, u"one"_qs, at(0, 9))});
    h.update();
    h.update();
    view.setFocus();
    for (int n = 2; n <= 3; ++n) {
        h.model.upsertItem(textItem(n, QStringLiteral("copy %1").arg(n), at(0, 9 + n)));
        h.update();
        EXPECT_EQ(h.selectedTexts(), QStringList({QStringLiteral("copy %1").arg(n)})) << n;
        EXPECT_EQ(selectedRows(), QList<int>({1})) << n;
        h.delegate.selections.clear();
        QTest::keyClick(&view, Qt::Key_Down);
        const QString below = n == 2 ? u"one"_qs : u"copy 2"_qs;
        EXPECT_EQ(h.selectedTexts(), QStringList({below})) << n;
        EXPECT_EQ(h.delegate.selections, QStringList({below + u" / "_qs + below})) << n;
    }
}

// The list reads the model's own items: a row is measured again when the model says its item changed, and rows of
// items the model let go of before the list was told show nothing rather than read freed memory.
TEST(History, FollowsTheModelsItemsWithoutCopies)
{
    ListHarness h;
    h.model.setItems({textItem(1, u"one"_qs, at(0, 9)), textItem(2, u"two"_qs, at(0, 8))});
    h.update();
    const QUuid one = textItem(1, {}, {}).id;
    const int row = *h.list.rowIndexOfItem(one);
    const qreal oneLine = h.list.rowHeight(row);

    ClipboardItem longer = *h.model.item(one);
    longer.text = u"one\nof\nthree lines"_qs;
    h.model.updateItem(longer.refreshingSearchText({}));
    h.update();
    EXPECT_GT(h.list.rowHeight(row), oneLine);
    EXPECT_EQ(*h.list.itemAtRow(row)->text, u"one\nof\nthree lines"_qs);

    // Removed from the model, not yet from the list.
    h.model.removeItems({textItem(2, {}, {}).id});
    const int gone = row + 1;
    EXPECT_EQ(h.list.itemAtRow(gone), nullptr);
    EXPECT_GT(h.list.rowHeight(gone), 0);
    h.list.tableView().viewport()->repaint();
    h.update();
    EXPECT_EQ(describe(h.list), QStringList({u"# Today"_qs, u"one\nof\nthree lines"_qs}));
}

TEST(History, ADeletedSelectionFallsBackToTheFirstItem)
{
    ListHarness h;
    h.model.setItems({textItem(1, u"one"_qs, at(0, 9)), textItem(2, u"two"_qs, at(0, 8))});
    h.model.setSelectedItemID(textItem(2, {}, {}).id);
    h.update();
    EXPECT_EQ(h.selectedTexts(), QStringList({u"two"_qs}));
    // The view removes the row, then finds the wanted item gone.
    h.list.update(HistoryUpdate {.items = {textItem(1, u"one"_qs, at(0, 9))},
        .selectedItemID = textItem(2, {}, {}).id,
        .fallbackSelection = [&](const ClipboardItem &item) { h.fallbacks.append(*item.text); },
        .calendar = HistoryCalendar {zone, today}});
    EXPECT_EQ(h.fallbacks, QStringList({u"one"_qs}));
}

TEST(History, KeepsItsScrollPositionUnlessTheSelectionOrTheFirstItemChanges)
{
    ListHarness h;
    QList<ClipboardItem> items;
    for (int n = 0; n < 60; ++n)
        items.append(textItem(n, QStringLiteral("item %1").arg(n), at(0, 12).addSecs(-n * 60)));
    h.model.setItems(items);
    h.model.setSelectedItemID(items.first().id);
    h.list.show();
    h.update();
    // Scrolls come two turns of the event loop after an update.
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };
    settle();
    QScrollBar &scrollBar = *h.list.tableView().verticalScrollBar();
    ASSERT_GT(scrollBar.maximum(), 200);
    scrollBar.setValue(200);

    // Another item changes (a link preview, a rename): the list stays where the user scrolled it.
    ClipboardItem renamed = items.at(30);
    renamed.mutableExtras().title = u"renamed"_qs;
    h.model.updateItem(renamed);
    h.update();
    settle();
    EXPECT_EQ(scrollBar.value(), 200);

    // Selecting the last item scrolls to the bottom, showing the item whole.
    h.model.setSelectedItemID(items.last().id);
    h.model.setSelectedItemIDs({items.last().id});
    h.update();
    settle();
    EXPECT_EQ(scrollBar.value(), scrollBar.maximum());

    // Selecting the first item brings its "Today" header into view.
    h.model.setSelectedItemID(items.first().id);
    h.model.setSelectedItemIDs({items.first().id});
    h.update();
    settle();
    EXPECT_EQ(scrollBar.value(), 0);

    // A search finds an item far down; emptied with that item still selected, the list widens around it.
    h.model.setSearchQuery(u"item 45"_qs);
    h.model.setSelectedItemID(items.at(45).id);
    h.model.setSelectedItemIDs({items.at(45).id});
    h.update();
    settle();
    h.model.setSearchQuery(QString());
    h.update();
    settle();
    const QRect found = h.list.tableView().visualRect(
        h.list.tableView().model()->index(h.list.rowIndexOfItem(items.at(45).id).value_or(0), 0));
    EXPECT_TRUE(h.list.tableView().viewport()->rect().contains(found)) << scrollBar.value();
}

TEST(History, ShowsTheRightPlaceholder)
{
    struct Case
    {
        bool hasItems;
        QString search;
        bool emptyList;
        bool emptySearch;
    };
    const QList<Case> cases = {
        {false, QString(), true, false},
        {false, u" \n\t"_qs, true, false},
        {false, u"x"_qs, false, true},
        {true, u"x"_qs, false, false},
        {true, QString(), false, false},
    };
    History list;
    EXPECT_FALSE(WindowProbe::emptyListView(list).isHidden()); // before the first update
    EXPECT_TRUE(WindowProbe::emptySearchResultsView(list).isHidden());
    for (const Case &c : cases) {
        HistoryUpdate update;
        if (c.hasItems)
            update.items = {textItem(1, u"one"_qs, at(0, 9))};
        update.searchQuery = c.search;
        list.update(std::move(update));
        EXPECT_EQ(!WindowProbe::emptyListView(list).isHidden(), c.emptyList) << c.search.toStdString();
        EXPECT_EQ(!WindowProbe::emptySearchResultsView(list).isHidden(), c.emptySearch) << c.search.toStdString();
    }
    EXPECT_EQ(WindowProbe::emptyListView(list).title(), u"No clipboard items"_qs);
    EXPECT_EQ(WindowProbe::emptyListView(list).arrangedLabels().size(), 3);
    EXPECT_EQ(WindowProbe::emptySearchResultsView(list).arrangedLabels().size(), 2);
    EXPECT_FALSE(WindowProbe::emptyListView(list).arrangedLabels().first()->pixmap().isNull());
}

TEST(History, MeasuresATextAgainOnlyWhenItsContentChanged)
{
    History list;
    ClipboardItem item = textItem(1, u"short"_qs, at(0, 9));
    const auto first = list.textPreviewLineMetrics(item);
    ASSERT_TRUE(first);
    item.text = u"a much longer text than before"_qs;
    item = item.refreshingSearchText({});
    const auto second = list.textPreviewLineMetrics(item);
    ASSERT_TRUE(second);
    EXPECT_GT(second->lineWidths.first(), first->lineWidths.first());
    EXPECT_EQ(list.textPreviewLineMetrics(item), second);

    ClipboardItem image;
    image.kind = ClipboardKind::image;
    EXPECT_FALSE(list.textPreviewLineMetrics(image));
}

TEST(History, AWidthChangeAsksEveryHeightAgain)
{
    ListHarness h;
    QList<ClipboardItem> items;
    for (int n = 0; n < 5; ++n)
        items.append(textItem(n, QString(40 * (n + 1), u'w'), at(0, 12).addSecs(-n * 60)));
    h.model.setItems(items);
    h.list.show();
    h.update();
    QCoreApplication::processEvents();
    const qreal wide = h.list.rowHeight(1);
    h.list.resize(160, 300);
    QCoreApplication::processEvents();
    // A long text wraps to more lines in a narrower list.
    EXPECT_GT(h.list.rowHeight(1), wide);
    EXPECT_EQ(h.list.tableView().visualRect(h.list.tableView().model()->index(5, 0)).height(),
        int(std::ceil(h.list.rowHeight(5))));
}

// In a long list the rows far from the screen are laid out at a guess of their lines, which a width change makes
// again for the new width: such a row is as high as its guess there, while it stays unmeasured.
TEST(History, AWidthChangeGuessesTheFarRowsOfALongListAgain)
{
    ListHarness h;
    QList<ClipboardItem> items;
    for (int n = 0; n < 3 * History::wholeMeasuredRowCount; ++n)
        items.append(textItem(n, QString(20 + 30 * (n % 7), u'w'), at(0, 12).addSecs(-n)));
    h.model.setItems(items);
    h.list.show();
    h.update();
    QCoreApplication::processEvents();
    HistoryTableView &view = h.list.tableView();
    const HistoryRowHeights measure;
    const auto guessedHeight = [&](int row) {
        const ClipboardItem *item = h.list.itemAtRow(row);
        const int itemIndex = h.list.tableRows().at(row).asItem()->itemIndex;
        return int(std::ceil(measure.heightAt(measure.guessedInputs(*item, itemIndex, {}), view.tableWidth())));
    };
    const int last = view.model()->rowCount() - 1;
    const QList<int> farRows = {last - 6, last - 5, last - 4, last - 3, last - 2, last - 1, last};
    std::vector<int> wide;
    for (const int row : farRows) {
        ASSERT_EQ(view.rectOfRow(row).height(), guessedHeight(row)) << "row " << row;
        wide.push_back(view.rectOfRow(row).height());
    }
    h.list.resize(160, 300);
    QCoreApplication::processEvents();
    view.layOutRowsNow();
    bool anyGrew = false;
    for (qsizetype k = 0; k < farRows.size(); ++k) {
        EXPECT_EQ(view.rectOfRow(farRows[k]).height(), guessedHeight(farRows[k])) << "row " << farRows[k];
        anyGrew = anyGrew || view.rectOfRow(farRows[k]).height() > wide[k];
    }
    EXPECT_TRUE(anyGrew); // a long text wraps to more lines in a narrower list
}

// A picture's row is laid out before the size of its picture is known, without reading its file, and laid out again
// in place once the size has come; the rows around it keep theirs.
TEST(History, LaysOutAPicturesRowAgainWhenItsSizeComes)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(u"shot.png"_qs);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path));
    ClipboardItem image = textItem(1, QString(), at(0, 12));
    image.kind = ClipboardKind::image;
    image.text.reset();
    image.mutableExtras().assetPath = path;
    ListHarness h;
    h.model.setItems(
        {textItem(0, u"above"_qs, at(0, 13)), image.refreshingSearchText({}), textItem(2, u"below"_qs, at(0, 11))});
    h.list.show();
    QSignalSpy reset(h.list.tableView().model(), &QAbstractItemModel::modelReset);
    h.update();
    reset.clear();
    const int row = *h.list.rowIndexOfItem(image.id);
    const HistoryRowMetrics &metrics = HistoryRowMetrics::shared();
    const auto rowOfPicture
        = [&](qreal height) { return int(std::ceil(qMax(height + 6 + metrics.captionLineHeight() + 20, qreal(36)))); };
    const HistoryTableView &view = h.list.tableView();
    EXPECT_EQ(view.rectOfRow(row).height(), rowOfPicture(100));
    const int below = view.rectOfRow(row + 1).height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.rectOfRow(row).height() == rowOfPicture(30); }));
    EXPECT_EQ(view.rectOfRow(row + 1).top(), view.rectOfRow(row).bottom() + 1);
    EXPECT_EQ(view.rectOfRow(row + 1).height(), below);
    EXPECT_EQ(reset.size(), 0);
}

// The model given the items and the list shown with them, scrolled to its first item, which it does two turns of the
// event loop after the update.
void showAtItsTop(ListHarness &h, const QList<ClipboardItem> &items)
{
    h.model.setItems(items);
    h.list.show();
    h.update();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

// A search that finds a few items of a long list takes the other rows out in place; when it is emptied again they
// come back with the heights they had, also those measured far from the top, and are not guessed again.
TEST(History, ASearchThatFindsFewItemsGivesTheRowsBackWithTheirHeights)
{
    ListHarness h;
    QList<ClipboardItem> items;
    for (int n = 0; n < 3 * History::wholeMeasuredRowCount; ++n) {
        const QString text
            = n == 7 || n == 900 ? u"found it"_qs : QStringLiteral("item %1 %2").arg(n).arg(QString(60, u'W'));
        items.append(textItem(n, text, at(0, 12).addSecs(-n)));
    }
    showAtItsTop(h, items);
    // Scrolled to the end and back: the last rows are measured.
    HistoryTableView &view = h.list.tableView();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    const int lastRow = int(h.list.tableRows().size()) - 1;
    ASSERT_FALSE(h.list.tableModel().rowHeights().isGuess(lastRow));
    const QStringList before = rowRects(h.list);

    QSignalSpy removals(view.model(), &QAbstractItemModel::rowsRemoved);
    h.model.setSearchQuery(u"found"_qs);
    h.update();
    ASSERT_EQ(describe(h.list), QStringList({u"# Today"_qs, u"found it"_qs, u"found it"_qs}));
    EXPECT_FALSE(removals.isEmpty());
    h.model.setSearchQuery(QString());
    h.update();
    ASSERT_EQ(h.list.tableRows().size(), lastRow + 1);
    EXPECT_FALSE(h.list.tableModel().rowHeights().isGuess(lastRow));
    EXPECT_EQ(rowRects(h.list), before);
}

TEST(History, ALongListMeasuresTheRowsItShows)
{
    // Rows of wide letters are guessed lower than they are, so a row laid out at its guess shows cut.
    ListHarness h;
    QList<ClipboardItem> items;
    for (int n = 0; n < 3 * History::wholeMeasuredRowCount; ++n)
        items.append(textItem(n, QString(40, u'W'), at(0, 12).addSecs(-n)));
    showAtItsTop(h, items);
    HistoryTableView &view = h.list.tableView();
    const auto expectVisibleRowsMeasured = [&](const char *where) {
        const QList<int> rows = view.rowsInVisibleRect();
        ASSERT_FALSE(rows.isEmpty()) << where;
        for (int row : rows)
            EXPECT_EQ(view.rectOfRow(row).height(), int(std::ceil(h.list.rowHeight(row)))) << where << ", row " << row;
    };
    expectVisibleRowsMeasured("at the top");

    // Scrolled to the middle: the row at the top stays where it was while the rows around it are measured.
    QScrollBar &scrollBar = *view.verticalScrollBar();
    const int middle = scrollBar.maximum() / 2;
    int topRow = 0;
    while (view.rectOfRow(topRow + 1).top() <= middle)
        ++topRow;
    const int offset = middle - view.rectOfRow(topRow).top();
    scrollBar.setValue(middle);
    QCoreApplication::processEvents();
    EXPECT_EQ(scrollBar.value() - view.rectOfRow(topRow).top(), offset);
    expectVisibleRowsMeasured("in the middle");

    // The last row, brought into view, shows whole.
    const int last = view.model()->rowCount() - 1;
    h.list.scrollRowIntoView(last);
    QCoreApplication::processEvents();
    expectVisibleRowsMeasured("at the end");
    EXPECT_EQ(view.rectOfRow(last).bottom() + 1 - scrollBar.value(), view.viewport()->height());

    // The list's own keys move the current row and scroll to it (they did not scroll at all), here into rows never
    // measured, which show whole.
    h.list.selectSingleRow(1);
    view.setFocus();
    for (int page = 0; page < 3; ++page) {
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCoreApplication::processEvents();
        const QRect current = view.rectOfRow(view.currentIndex().row());
        EXPECT_GE(current.top(), scrollBar.value()) << "page " << page;
        EXPECT_LE(current.bottom() + 1, scrollBar.value() + view.viewport()->height()) << "page " << page;
        expectVisibleRowsMeasured("after a page down");
    }
}

// Shift with the list's own page and end keys extends the selection from where it started, and the list shows the
// end that moved (it used to scroll back to the range's first row); Shift+Up then shrinks the range from that end.
TEST(History, ShiftWithPageKeysShowsTheMovingEndOfTheRange)
{
    ListHarness h;
    QList<ClipboardItem> items;
    for (int n = 0; n < 200; ++n)
        items.append(textItem(n, QStringLiteral("item %1").arg(n), at(n / 50, 12).addSecs(-n)));
    h.model.setItems(items);
    h.list.show();
    h.update();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    HistoryTableView &view = h.list.tableView();
    QScrollBar &scrollBar = *view.verticalScrollBar();
    h.list.selectSingleRow(1);
    view.setFocus();
    const auto expectShown = [&](int row, const char *where) {
        const QRect rect = view.rectOfRow(row);
        EXPECT_GE(rect.top(), scrollBar.value()) << where;
        EXPECT_LE(rect.bottom() + 1, scrollBar.value() + view.viewport()->height()) << where;
    };
    for (int page = 0; page < 3; ++page) {
        QTest::keyClick(&view, Qt::Key_PageDown, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        const int current = view.currentIndex().row();
        ASSERT_GT(current, 1) << "page " << page;
        EXPECT_EQ(h.list.selectionLeadRow(), current) << "page " << page;
        EXPECT_EQ(h.list.selectionAnchorRow(), 1) << "page " << page;
        EXPECT_EQ(view.selectedRows().first(), 1) << "page " << page;
        EXPECT_EQ(view.selectedRows().last(), current) << "page " << page;
        expectShown(current, "after Shift+Page Down");
    }
    const int end = view.currentIndex().row();
    h.list.extendSelection(HistorySelectionDirection::up);
    EXPECT_EQ(view.selectedRows().first(), 1);
    EXPECT_LT(view.selectedRows().last(), end);

    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    const int last = view.model()->rowCount() - 1;
    EXPECT_EQ(view.currentIndex().row(), last);
    EXPECT_EQ(h.list.selectionLeadRow(), last);
    EXPECT_EQ(view.selectedRows().first(), 1);
    expectShown(last, "after Shift+End");
}

TEST(History, TheContextMenuIsForTheClickedRowOrTheSelection)
{
    ListHarness h;
    h.model.setItems(
        {textItem(1, u"one"_qs, at(0, 9)), textItem(2, u"two"_qs, at(0, 8)), textItem(3, u"three"_qs, at(0, 7))});
    h.model.setSelectedItemID(textItem(1, {}, {}).id);
    h.model.setSelectedItemIDs({textItem(1, {}, {}).id, textItem(2, {}, {}).id});
    h.list.show();
    h.update();
    HistoryTableView &table = h.list.tableView();
    const auto menuAt = [&](int row) {
        table.contextualMenuRow = row;
        QMenu menu;
        table.onPrepareContextMenu(menu);
        table.contextualMenuRow.reset();
        return menu.actions().size();
    };

    EXPECT_EQ(menuAt(2), 1); // one of the two selected rows: the menu is for both, this one clicked
    EXPECT_EQ(h.delegate.menus.last(), u"one,two / two"_qs);
    EXPECT_EQ(menuAt(3), 1); // an unselected row becomes the only selection
    EXPECT_EQ(h.delegate.menus.last(), u"three / three"_qs);
    EXPECT_EQ(h.selectedTexts(), QStringList({u"three"_qs}));
    EXPECT_EQ(h.delegate.selections.last(), u"three / three"_qs);
    EXPECT_EQ(menuAt(0), 0); // a header
    EXPECT_EQ(menuAt(-1), 1); // below the rows: the selection
    EXPECT_EQ(h.delegate.menus.last(), u"three / three"_qs);
}

// The item menu runs an event loop of its own, in which the list may go, taking the menu with it: nothing is freed
// twice, and the list's frame touches nothing of it afterwards.
TEST(History, TheListMayGoWhileItsItemMenuIsOpen)
{
    auto *table = new HistoryTableView;
    QStringListModel rows({u"one"_qs, u"two"_qs});
    table->setModel(&rows);
    table->resize(300, 200);
    table->show();
    bool prepared = false;
    table->onPrepareContextMenu = [&prepared](QMenu &menu) {
        menu.addAction(u"Copy"_qs);
        prepared = true;
    };
    const QPointer<HistoryTableView> watched(table);
    QPointer<QMenu> shown;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        delete watched.data();
    });
    const QPoint inside = table->visualRect(rows.index(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, table->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(table->viewport(), &event);
    EXPECT_TRUE(prepared);
    EXPECT_FALSE(watched);
    EXPECT_FALSE(shown) << "the menu went with the list";
}

// A tagged item's row paints a chip of each of its tags in that tag's colour, in the item's order; an untagged row
// paints none.
TEST(History, ATaggedRowPaintsItsChipsInTheTagsColours)
{
    ListHarness h;
    const Tag work {1, u"Work"_qs, u"#3B85ED"_qs};
    const Tag urgent {2, u"Urgent"_qs, u"#ED2626"_qs};
    h.model.setTags({work, urgent});
    ClipboardItem tagged = textItem(1, u"tagged"_qs, at(0, 9));
    tagged.mutableExtras().tags = {work.id, urgent.id};
    h.model.setItems({tagged, textItem(2, u"plain"_qs, at(0, 8))});
    h.list.show();
    h.update();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.list));
    HistoryTableView &table = h.list.tableView();
    const QImage drawn = table.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    struct Found
    {
        int count = 0;
        qint64 xs = 0;
    };
    const auto find = [&](const QRect &row, const QColor &colour) {
        Found found;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                if (drawn.pixel(x, y) == colour.rgb()) {
                    ++found.count;
                    found.xs += x;
                }
            }
        }
        return found;
    };
    const QRect taggedRow = table.rectOfRow(*h.list.rowIndexOfItem(tagged.id));
    const QRect plainRow = table.rectOfRow(*h.list.rowIndexOfItem(textItem(2, {}, {}).id));
    const Found blue = find(taggedRow, QColor(0x3B, 0x85, 0xED));
    const Found red = find(taggedRow, QColor(0xED, 0x26, 0x26));
    // A 12-pixel dot is some eighty pixels of its colour inside its smoothed edge.
    EXPECT_GT(blue.count, 40);
    EXPECT_GT(red.count, 40);
    if (blue.count && red.count) {
        EXPECT_LT(blue.xs / blue.count, red.xs / red.count) << "the item's order";
    }
    EXPECT_EQ(find(plainRow, QColor(0x3B, 0x85, 0xED)).count, 0);
    EXPECT_EQ(find(plainRow, QColor(0xED, 0x26, 0x26)).count, 0);
}

TEST(History, AsksForALinkPreviewOncePerReloadOfAShownRow)
{
    ListHarness h;
    ClipboardItem link = textItem(1, u"https://example.com"_qs, at(0, 9));
    link.kind = ClipboardKind::link;
    h.model.setItems({link});
    h.list.show();
    h.update();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.list));
    h.list.tableView().viewport()->repaint();
    EXPECT_EQ(h.delegate.linkPreviews, QStringList({u"https://example.com"_qs}));

    AppPreferences preferences = h.model.preferences();
    preferences.showPreviewForLinks = false;
    h.model.setPreferences(preferences);
    HistoryUpdate update {.items = h.model.filteredItems(), .showPreviewForLinks = false};
    h.list.update(std::move(update));
    h.list.tableView().viewport()->repaint();
    EXPECT_EQ(h.delegate.linkPreviews.size(), 1);
}

TEST(History, RowKindsAndFirstItemRows)
{
    ClipboardItem file;
    file.kind = ClipboardKind::file;
    file.mutableExtras().filePaths = {u"/tmp/a"_qs};
    EXPECT_EQ(historyItemRowReuseIdentifier(file), u"FileHistoryItemRow"_qs);
    file.mutableExtras().filePaths.append(u"/tmp/b"_qs);
    EXPECT_EQ(historyItemRowReuseIdentifier(file), u"FilesHistoryItemRow"_qs);

    History list;
    list.update(HistoryUpdate {.items = {textItem(1, u"one"_qs, at(0, 9)), textItem(2, u"two"_qs, at(1, 9))},
        .sectionDate = historySectionDate(HistorySortOption::lastCopyTime, false),
        .calendar = HistoryCalendar {zone, today}});
    EXPECT_EQ(list.firstItemRowIndexes(0), QList<int>());
    EXPECT_EQ(list.firstItemRowIndexes(9), QList<int>({1, 3}));
    EXPECT_EQ(list.itemRowConfiguration(3).quickPasteIndex, 2);
    EXPECT_FALSE(list.isSelectableRow(0));
    EXPECT_FALSE(list.isSelectableRow(4));
}

TEST(PreviewImage, FitsTheImageAtTheLeftWithoutEnlargingIt)
{
    struct Case
    {
        QSizeF image;
        QRectF box;
        QRectF expected;
    };
    const QList<Case> cases = {
        {{400, 200}, {0, 0, 300, 100}, {0, 0, 200, 100}}, {{400, 200}, {0, 0, 100, 100}, {0, 25, 100, 50}},
        {{40, 20}, {10, 10, 300, 100}, {10, 50, 40, 20}}, // never larger than the image
        {{0, 50}, {0, 0, 100, 100}, {0, 0, 2, 100}}, // a side of no length counts as 1
    };
    for (const Case &c : cases) {
        const QRectF fitted = PreviewImage::fittedRect(c.box, PreviewImage::aspectRatioOf(c.image), c.image);
        EXPECT_EQ(fitted, c.expected) << c.image.width() << "x" << c.image.height();
    }
    PreviewImage preview;
    EXPECT_EQ(preview.aspectRatio(), 1.0);
    preview.setImage(QImage(300, 100, QImage::Format_RGB32));
    EXPECT_EQ(preview.aspectRatio(), 3.0);
}

// A picture decoded on the worker reaches the list's model, which reports the row that shows it changed, so that
// the row is painted again with it.
TEST(History, ReportsTheRowWhosePictureCame)
{
    QTemporaryDir folder;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder.filePath(u"shot.png"_qs);
    ASSERT_TRUE(image.save(path));
    const DesktopIconProvider icons;
    // The picture is held back on the worker until the list has settled.
    QSemaphore gate;
    QSemaphore atGate;
    HistoryRowPictures pictures(icons, nullptr, [&](const QString &file) {
        atGate.release();
        gate.acquire();
        gate.release();
        return HistoryRowPictures::readFileFacts(file);
    });
    History list(nullptr, nullptr, {nullptr, nullptr, nullptr, &pictures});
    list.resize(480, 600);
    ClipboardItem picture;
    picture.id = QUuid::createUuid();
    picture.kind = ClipboardKind::image;
    picture.mutableExtras().assetPath = path;
    picture.byteSize = 1000;
    picture.copiedAt = at(0, 8);
    picture.firstCopiedAt = picture.copiedAt;
    HistoryUpdate update;
    update.items = {textItem(1, u"one"_qs, at(0, 9)), picture};
    list.update(std::move(update));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    int pictureRow = -1;
    for (int row = 0; row < list.tableRows().size(); ++row) {
        if (const auto *item = list.tableRows().at(row).asItem(); item && item->id == picture.id)
            pictureRow = row;
    }
    ASSERT_GE(pictureRow, 0);

    // The row asks for its picture's size as it is painted, and for its picture once it is laid out at that size.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            list.grab();
            pictures.sizes().finishPending();
            QCoreApplication::processEvents();
            return pictures.sizes().knownSize(path).has_value();
        },
        20000));
    list.grab();
    // The worker has taken the picture's file and waits at the gate: nothing of it can have come back yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return atGate.tryAcquire(); }, 20000));
    QCoreApplication::processEvents();

    QSignalSpy changed(&list.tableModel(), &QAbstractItemModel::dataChanged);
    const auto reported = [&] {
        return std::any_of(changed.cbegin(), changed.cend(), [&](const QList<QVariant> &arguments) {
            return arguments.at(0).toModelIndex().row() <= pictureRow
                && arguments.at(1).toModelIndex().row() >= pictureRow;
        });
    };
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported()) << "before the picture came";
    gate.release();
    pictures.finishPending();
    EXPECT_TRUE(QTest::qWaitFor(reported, 20000));
}
