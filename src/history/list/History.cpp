#include "History.h"

#include "EmptyHistory.h"
#include "HistoryDelegate.h"
#include "HistoryPreviewText.h"
#include "HistoryRowDelegate.h"
#include "HistoryTableView.h"
#include "IconProvider.h"
#include "KeyboardCodes.h"
#include "Localization.h"
#include "TextUtilities.h"
#include "WindowColors.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

QString emptyListTitle()
{
    return localized(QStringLiteral("No clipboard items"));
}

QString emptyListMessage()
{
    return localized(QStringLiteral("Copy text, images, files, links, emails, or colors to build your history."));
}

QString emptySearchResultsTitle()
{
    return localized(QStringLiteral("No results"));
}

const IconProvider &desktopIcons()
{
    static const DesktopIconProvider icons;
    return icons;
}

} // namespace

History::History(HistoryDelegate *delegate, QWidget *parent, const HistoryPictureSources &sources)
    : QWidget(parent)
    , m_delegate(delegate)
    , m_filePreviewCache(sources.filePreviews)
    , m_ownPictures(sources.pictures ? nullptr
                                     : std::make_unique<HistoryRowPictures>(
                                         sources.icons ? *sources.icons : desktopIcons(), sources.capturedPictures))
    , m_pictures(sources.pictures ? sources.pictures : m_ownPictures.get())
{
    m_heightContext.pictureSizes = &m_pictures->sizes();
    m_heightContext.textPreviewLineMetrics = [this](const ClipboardItem &item) { return textPreviewLineMetrics(item); };
    connect(m_heightContext.pictureSizes, &HistoryPictureSizes::measured, this, &History::pictureSizesMeasured);
    m_emptyListView = new EmptyHistory(emptyListTitle(), emptyListMessage(), QStringLiteral("clipboard"), this);
    m_emptySearchResultsView
        = new EmptyHistory(emptySearchResultsTitle(), std::nullopt, QStringLiteral("magnifyingglass"), this);
    setUpViews();
    connect(m_pictures, &HistoryRowPictures::delivered, this, &History::picturesDelivered);
}

void History::relabel()
{
    m_emptyListView->setTexts(emptyListTitle(), emptyListMessage());
    m_emptySearchResultsView->setTexts(emptySearchResultsTitle(), std::nullopt);
    m_tableView->setAccessibleName(localized(QStringLiteral("History")));
}

void History::showOpening(const QString &title, const QString &message)
{
    m_emptyListView->setTexts(title, message);
    m_emptyListView->setSymbolName(QStringLiteral("clock.arrow.circlepath"));
    m_emptySearchResultsView->setTexts(title, std::nullopt);
}

void History::showOpened()
{
    relabel();
    m_emptyListView->setSymbolName(QStringLiteral("clipboard"));
}

History::~History()
{
    // The table's notifications during destruction are nobody's selection.
    m_selectionController.ignoreTableChanges();
    m_delegate = nullptr;
}

void History::setUpViews()
{
    m_tableView = new HistoryTableView(this);
    m_tableView->setAccessibleName(localized(QStringLiteral("History")));
    m_tableView->setObjectName(QStringLiteral("HistoryItemColumn"));
    m_tableView->setModel(m_tableModel);
    m_rowDelegate = new HistoryRowDelegate(*this);
    m_tableView->setItemDelegate(m_rowDelegate);
    // The strip below the table shows the list's background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    QPointer<History> self(this);
    m_tableView->onWidthChange = [self] {
        if (self)
            self->tableWidthDidChange();
    };
    m_tableView->onKeyMove = [self](int row) {
        if (self)
            self->scrollRowIntoView(row);
    };
    m_tableView->onLayout = [self] {
        if (self)
            self->prepareRowHeights();
    };
    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { measureRowsNearScreen(); });
    m_tableView->onPrepareContextMenu = [self](QMenu &menu) {
        if (self)
            self->prepareContextMenu(menu);
    };
    m_tableView->onMouseDownSelection = [self](int row, Qt::KeyboardModifiers modifiers) {
        return self ? self->handleMouseDownSelection(row, modifiers) : false;
    };
    m_tableView->onItemClick = [self](int row, Qt::KeyboardModifiers modifiers, int clickCount) {
        if (self)
            self->handleItemClick(row, modifiers, clickCount);
    };
    m_tableView->onExtendSelectionKeyDown = [self](HistorySelectionDirection direction) {
        if (self)
            self->extendSelection(direction);
    };
    m_tableView->onKeyboardMultipleSelectionKeyDown = [self](HistoryKeyboardMultipleSelectionCommand command) {
        if (self)
            self->applyKeyboardMultipleSelectionCommand(command);
    };
    m_tableView->onKeyboardMultipleSelectionMoveKeyDown = [self](HistorySelectionDirection direction) {
        if (self)
            self->moveKeyboardSelectionFocus(direction);
    };
    m_tableView->onSearchKeyDown = [self](const HistoryKeyEvent &event) {
        if (self)
            self->forwardSearchKeyDown(event);
    };
    m_tableView->keyboardMultipleSelectionMode
        = [self] { return self && self->m_selection.isKeyboardMultipleSelectionMode(); };
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::optional<int> clicked = m_tableView->lastMouseDownRow;
        m_tableView->lastMouseDownRow.reset();
        m_selectionController.handleTableSelectionChange(clicked);
    });

    m_emptySearchResultsView->hide();
    m_emptyListView->show();
    m_tableView->lower();
}

void History::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The table reaches to 4 pixels above the bottom; the placeholders cover everything.
    m_tableView->setGeometry(0, 0, width(), qMax(0, height() - bottomContentInset));
    m_emptyListView->setGeometry(rect());
    m_emptySearchResultsView->setGeometry(rect());
    measureRowsNearScreen();
}

QSet<qint64> History::tagIDsOf(const QList<Tag> &tags)
{
    QSet<qint64> tagIDs;
    for (const Tag &tag : tags)
        tagIDs.insert(tag.id);
    return tagIDs;
}

bool History::hasHeightContext(const HistoryUpdate &update, const QSet<qint64> &availableTagIDs) const
{
    return m_heightContext.showCommandNumberShortcut == update.showCommandNumberShortcut
        && m_heightContext.showPreviewForLinks == update.showPreviewForLinks
        && m_heightContext.availableTagIDs == availableTagIDs;
}

History::RowPlan History::planRows(const HistoryItems &items, const HistoryUpdate &update,
    const HistoryCalendar &calendar, bool sameHeightContext) const
{
    RowPlan plan;
    plan.rows = buildTableRows(items, update.pinFavoritesToTop, update.sectionDate, calendar);
    plan.change = m_tableModel->rowChangeTo(plan.rows);
    const bool ofModel = items.isOfModel() && m_tableModel->items().isOfModel();
    if ((plan.change.sameRows || plan.change.putsInOrTakesOut()) && sameHeightContext && ofModel) {
        // The same rows of the model's items, or some of them put in or taken out: the rows keep their heights but
        // for the items the model says changed and the rows whose quick-paste number changed. A search that keeps
        // few rows of a long list takes the others out: the list keeps them, with their heights, for when it widens
        // again.
        plan.keepsRowsOfWiderList
            = plan.change.removed && !plan.change.inserted && plan.change.removed->size() > plan.rows.size();
    } else if (sameHeightContext && ofModel && plan.rows == m_keptRows) {
        // The list a search narrowed, widened again as it was (Escape): its rows take the heights they had then, but
        // for the rows of the items that changed since (forgotten as they changed) and those that waited for their
        // pictures, which are measured again. The whole list is laid out again from these.
        plan.heights = m_keptRowHeights;
        plan.heights->forgetAwaitingPictures();
        plan.keepsRowsOfWiderList = true;
    } else if (sameHeightContext) {
        plan.heights = carriedRowHeights(plan.rows, items, update.changedItemIDs, plan.rowsWithoutHeights);
        plan.keepsRowsOfWiderList = ofModel;
    } else {
        plan.heights = HistoryRowHeightList(plan.rows.size());
        if (plan.change.sameRows) {
            for (int row = 0; row < plan.rows.size(); ++row) {
                if (plan.rows.at(row).isItem())
                    plan.rowsWithoutHeights.push_back(row);
            }
        }
    }
    return plan;
}

void History::prepareUpdate(HistoryUpdate update)
{
    m_preparedUpdate.reset();
    // Only an update that carries the rows it keeps over from the model's items has anything to work out ahead.
    const QSet<qint64> availableTagIDs = tagIDsOf(update.availableTags);
    if (!update.modelItems.isOfModel() || !m_tableModel->items().isOfModel() || !update.changedItemIDs.isEmpty()
        || !hasHeightContext(update, availableTagIDs))
        return;
    PreparedUpdate prepared;
    prepared.tableRevision = m_tableModel->revision();
    prepared.items = std::move(update.modelItems);
    prepared.pinFavoritesToTop = update.pinFavoritesToTop;
    prepared.sectionDate = update.sectionDate;
    prepared.calendar = update.calendar.value_or(HistoryCalendar::current());
    prepared.plan = planRows(prepared.items, update, prepared.calendar, true);
    m_preparedUpdate = std::move(prepared);
}

std::optional<History::RowPlan> History::takePreparedPlan(
    const HistoryItems &items, const HistoryUpdate &update, const HistoryCalendar &calendar, bool sameHeightContext)
{
    std::optional<PreparedUpdate> prepared = std::exchange(m_preparedUpdate, std::nullopt);
    // Worked out from the rows and heights held now, for the same items, days and height context.
    if (!prepared || prepared->tableRevision != m_tableModel->revision() || !sameHeightContext
        || !update.changedItemIDs.isEmpty() || prepared->pinFavoritesToTop != update.pinFavoritesToTop
        || prepared->sectionDate != update.sectionDate || prepared->calendar.today != calendar.today
        || prepared->calendar.timeZone != calendar.timeZone || !prepared->items.holdsSameModelItems(items))
        return std::nullopt;
    return std::move(prepared->plan);
}

void History::update(HistoryUpdate update)
{
    HistoryItems items
        = update.modelItems.isOfModel() ? std::move(update.modelItems) : HistoryItems(std::move(update.items));
    const HistoryCalendar calendar = update.calendar.value_or(HistoryCalendar::current());
    const QSet<qint64> availableTagIDs = tagIDsOf(update.availableTags);
    const bool sameHeightContext = hasHeightContext(update, availableTagIDs);
    std::optional<RowPlan> prepared = takePreparedPlan(items, update, calendar, sameHeightContext);
    // The rows kept of a wider list hold their heights while their items and what the heights read stay.
    if (!sameHeightContext || !items.isOfModel()) {
        m_keptRows.clear();
        m_keptRowHeights.clear();
    } else if (!update.changedItemIDs.isEmpty()) {
        for (qsizetype row = 0; row < m_keptRows.size() && row < m_keptRowHeights.size(); ++row) {
            const HistoryTableRow::Item *itemRow = m_keptRows.at(row).asItem();
            if (itemRow && update.changedItemIDs.contains(itemRow->id))
                m_keptRowHeights.set(row, RowHeight());
        }
    }
    RowPlan plan = prepared ? std::move(*prepared) : planRows(items, update, calendar, sameHeightContext);
    if (plan.keepsRowsOfWiderList)
        keepRowsOfWiderList(plan.rows.size(), update.changedItemIDs);
    const HistoryTableModel::RowChange change = std::move(plan.change);
    const bool movesRows = change.putsInOrTakesOut();
    const std::optional<QUuid> oldFirstItemID = firstItemID();
    HistoryTableModel::RowsUpdate rows;
    rows.heights = std::move(plan.heights);
    rows.rowsWithoutHeights = std::move(plan.rowsWithoutHeights);

    m_availableTags = std::move(update.availableTags);
    m_availableTagsByID.clear();
    for (const Tag &tag : std::as_const(m_availableTags))
        m_availableTagsByID.insert(tag.id, tag);
    m_searchQuery = std::move(update.searchQuery);
    m_showCommandNumberShortcut = update.showCommandNumberShortcut;
    m_showPreviewForLinks = update.showPreviewForLinks;
    // Rows put in or taken out are put in or taken out of the model's offsets as they are reported, and the next
    // layout works out the heights of the rows that kept none (and of the headers that may have come to the top or
    // left it); the same rows keep their places unless their heights change below. Anything else lays out all.
    if (!(movesRows && sameHeightContext) && (!change.sameRows || !sameHeightContext))
        m_rowTopsAreCurrent = false;

    m_heightContext.showCommandNumberShortcut = m_showCommandNumberShortcut;
    m_heightContext.showPreviewForLinks = m_showPreviewForLinks;
    m_heightContext.availableTagIDs = availableTagIDs;

    // Heights and measured lines of items that are gone are of no more use. They are dropped once the caches
    // hold noticeably more than the most items the list has shown (the whole history, when a search or a filter
    // hides some for a while), which bounds them as well without a pass over them on every change.
    m_largestItemCount = qMax(m_largestItemCount, items.size());
    const qsizetype bound = m_largestItemCount + m_largestItemCount / 8 + 256;
    if (m_textPreviewLineMetricsCache.size() > bound) {
        QSet<QUuid> ids;
        ids.reserve(items.size());
        for (qsizetype index = 0; index < items.size(); ++index) {
            if (const ClipboardItem *item = items.at(index))
                ids.insert(item->id);
        }
        m_textPreviewLineMetricsCache.removeIf([&](const auto &entry) { return !ids.contains(entry.key()); });
    }
    m_linkPreviewsAskedFor.clear();

    // A new first item scrolls the list to it; anything else keeps the scroll position.
    const int scrollPosition = m_tableView->verticalScrollBar()->value();
    // A reload keeps the selected rows, as far as they still exist, until the wanted selection is applied.
    const QList<int> selectedBeforeReload = change.sameRows || movesRows ? QList<int>() : m_tableView->selectedRows();

    rows.rows = std::move(plan.rows);
    rows.items = std::move(items);
    rows.showsQuickPasteNumbers = m_showCommandNumberShortcut;
    rows.showsLinkPreview = m_showPreviewForLinks;
    for (const Tag &tag : std::as_const(m_availableTags))
        rows.tagNames.insert(tag.id, tag.name);
    rows.changedItemIDs = std::move(update.changedItemIDs);
    m_selection.rowsDidChange();
    // The table's selection notifications while the rows change are the list's own.
    std::optional<HistorySelectionController::OwnChange> syncing(std::in_place, m_selectionController);
    // While the view is told of rows taken out or put in, it may lay out the rows it has then (its selection moving
    // with the rows asks for their rectangles): those rows are read with their own items and heights, and the next
    // layout prepares the heights.
    m_isReportingRowChange = movesRows;
    const std::vector<int> rowsWithoutHeights = m_tableModel->update(change, std::move(rows));
    m_isReportingRowChange = false;
    const std::optional<QUuid> newFirstItemID = firstItemID();
    if (movesRows) {
        if (sameHeightContext) {
            layOutRowsLater(rowsWithoutHeights);
            layOutRowsLater(0, 0);
            if (change.inserted)
                layOutRowsLater(change.inserted->first, change.inserted->second + 1);
        }
    } else if (change.sameRows) {
        // The rows whose heights were not kept (reported changed by the model) are laid out again.
        if (!rowsWithoutHeights.empty()) {
            layOutRowsLater(rowsWithoutHeights);
            m_tableView->relayOutRows();
        }
        // What a row paints besides its height may have changed with its item too (the copies handed over by a caller
        // without a model are compared by what the height reads): the visible rows are painted again.
        m_tableView->viewport()->update();
    } else {
        QList<int> kept;
        for (int row : selectedBeforeReload) {
            if (isSelectableRow(row))
                kept.append(row);
        }
        m_tableView->selectRows(kept);
    }
    m_layoutScrollPosition = newFirstItemID == oldFirstItemID ? scrollPosition : 0;
    // A layout the view made while it was told of the change left the rows' heights for this one.
    if (!m_rowTopsAreCurrent || !m_rowsToLayOut.empty())
        m_tableView->relayOutRows();
    m_tableView->layOutRowsNow();
    m_layoutScrollPosition.reset();
    if (newFirstItemID == oldFirstItemID)
        m_tableView->verticalScrollBar()->setValue(scrollPosition);
    syncing.reset();

    updatePlaceholders();
    selectItems(update.selectedItemID, update.selectedItemIDs, update.fallbackSelection, update.selectionOrder);
    // A new first item scrolls the list to the top, unless the selection is another item (the list a search
    // narrowed widens again around the item found): then to that one.
    if (newFirstItemID != oldFirstItemID && firstItemRow() >= 0) {
        const std::optional<int> lead = m_selection.leadRow();
        scheduleScrollRowIntoView(lead && isSelectableRow(*lead) ? *lead : firstItemRow());
    }
}

void History::updatePlaceholders()
{
    const bool searchIsBlank = TextUtilities::isBlank(m_searchQuery);
    m_emptyListView->setVisible(m_tableModel->items().isEmpty() && searchIsBlank);
    m_emptySearchResultsView->setVisible(m_tableModel->items().isEmpty() && !searchIsBlank);
}

QList<int> History::firstItemRowIndexes(int n) const
{
    return m_tableModel->firstItemRows(n);
}

std::optional<HistoryTextPreviewLineMetrics> History::textPreviewLineMetrics(const ClipboardItem &item)
{
    if (item.kind != ClipboardKind::text && item.kind != ClipboardKind::richText)
        return std::nullopt;
    const QString contentKey = item.contentKey();
    const auto cached = m_textPreviewLineMetricsCache.constFind(item.id);
    if (cached != m_textPreviewLineMetricsCache.constEnd() && cached->contentKey == contentKey)
        return cached->metrics;
    HistoryTextPreviewLineMetrics metrics
        = m_rowHeightMeasure.metrics().measureLines(historyPreviewText(item.primaryText(), historyPreviewTextLimit));
    m_textPreviewLineMetricsCache.insert(item.id, MeasuredLines {contentKey, metrics});
    return metrics;
}

qreal History::rowHeight(int row)
{
    if (row < 0 || row >= tableRows().size())
        return HistoryRowHeights::defaultRowHeight;
    const HistoryTableRow::Item *itemRow = tableRows().at(row).asItem();
    if (!itemRow)
        return HistoryRowHeights::sectionHeaderHeight(row);
    const ClipboardItem *item = m_tableModel->items().at(itemRow->itemIndex, itemRow->id);
    if (!item)
        return HistoryRowHeights::defaultRowHeight;
    if (row >= m_tableModel->rowHeights().size()) // not laid out yet
        return m_rowHeightMeasure.heightAt(
            m_rowHeightMeasure.inputs(*item, itemRow->itemIndex, m_heightContext), m_tableView->tableWidth());
    measureRow(row);
    return m_tableModel->rowHeights().atTableWidth(row);
}

qreal History::layoutRowHeight(int row)
{
    if (row >= 0 && row < m_tableModel->rowHeights().size() && m_tableModel->rowHeights().atTableWidth(row) >= 0)
        return m_tableModel->rowHeights().atTableWidth(row);
    return rowHeight(row);
}

bool History::measureRow(int row)
{
    // Each row remembers its height until its item or the width changes, and what the height depends on at any
    // width until its item changes: only a row never measured reads its item.
    RowHeight height = m_tableModel->rowHeights().at(row);
    if (height.atTableWidth >= 0 && !height.inputs.isGuess)
        return false;
    const HistoryTableRow::Item *itemRow = tableRows().at(row).asItem();
    const ClipboardItem *item = itemRow ? m_tableModel->items().at(itemRow->itemIndex, itemRow->id) : nullptr;
    if (!item)
        return false;
    const qreal before = height.atTableWidth;
    if (!height.inputs.isMeasured() || height.inputs.isGuess)
        height.inputs = m_rowHeightMeasure.inputs(*item, itemRow->itemIndex, m_heightContext);
    height.atTableWidth = float(m_rowHeightMeasure.heightAt(height.inputs, m_tableView->tableWidth()));
    m_tableModel->setRowHeight(row, height);
    if (height.inputs.awaitsPicture) {
        QList<QUuid> &waiting = m_itemsAwaitingPictures[*HistoryRowHeights::awaitedPicturePath(*item)];
        if (!waiting.contains(item->id))
            waiting.append(item->id);
    }
    // Outside a layout the row moves the rows below it at once.
    if (m_rowTopsAreCurrent && row < m_tableModel->rowOffsets().count())
        m_tableModel->setRowOffsetHeight(row, int(std::ceil(height.atTableWidth)));
    return std::ceil(before) != std::ceil(height.atTableWidth);
}

void History::pictureSizesMeasured(const QList<QString> &paths)
{
    // The rows measured before their pictures' sizes were known are measured again, in place.
    int first = -1;
    int last = -1;
    for (const QString &path : paths) {
        for (const QUuid &id : m_itemsAwaitingPictures.take(path)) {
            const std::optional<int> row = rowIndexOfItem(id);
            if (!row || *row >= m_tableModel->rowHeights().size()
                || !m_tableModel->rowHeights().at(*row).inputs.awaitsPicture)
                continue;
            m_tableModel->setRowHeight(*row, {});
            layOutRowsLater(*row, *row);
            first = first < 0 ? *row : qMin(first, *row);
            last = qMax(last, *row);
        }
    }
    if (first < 0 || m_isReportingRowChange)
        return;
    m_tableModel->rowsChanged(first, last);
    m_tableView->relayOutRows();
}

void History::picturesDelivered(const QList<QString> &paths)
{
    const QSet<QString> delivered(paths.cbegin(), paths.cend());
    const auto shows = [&](const ClipboardItem &item) {
        if (item.extras().assetPath && delivered.contains(*item.extras().assetPath))
            return true;
        if (const std::optional<LinkPreviewDetails> &details = item.extras().linkPreviewDetails) {
            if ((details->faviconPath && delivered.contains(*details->faviconPath))
                || (details->imagePath && delivered.contains(*details->imagePath)))
                return true;
        }
        return std::any_of(item.extras().filePaths.cbegin(), item.extras().filePaths.cend(),
            [&](const QString &path) { return delivered.contains(path); });
    };
    const int rowCount = int(tableRows().size());
    if (rowCount == 0)
        return;
    const QModelIndex top = m_tableView->indexAt(QPoint(0, 0));
    const QModelIndex bottom = m_tableView->indexAt(QPoint(0, m_tableView->viewport()->height() - 1));
    const int from = top.isValid() ? top.row() : 0;
    const int to = bottom.isValid() ? bottom.row() : rowCount - 1;
    int first = -1;
    int last = -1;
    for (int row = from; row <= to && row < rowCount; ++row) {
        const ClipboardItem *item = itemAtRow(row);
        if (!item || !shows(*item))
            continue;
        first = first < 0 ? row : first;
        last = row;
    }
    if (first >= 0 && !m_isReportingRowChange)
        m_tableModel->rowsChanged(first, last);
}

void History::layOutRowsLater(std::span<const int> rows)
{
    // Until the rows' tops are current again the next layout lays out every row: a list of some (as long as a whole
    // history after a load) would only be dropped by it.
    if (m_rowTopsAreCurrent)
        m_rowsToLayOut.insert(m_rowsToLayOut.end(), rows.begin(), rows.end());
}

void History::layOutRowsLater(int first, int last)
{
    if (!m_rowTopsAreCurrent)
        return;
    for (int row = first; row <= last; ++row)
        m_rowsToLayOut.push_back(row);
}

void History::prepareRowHeights()
{
    const qsizetype count = tableRows().size();
    // While a change is reported the layout after it prepares.
    if (m_isReportingRowChange || m_tableModel->rowHeights().size() != count)
        return;
    const HistoryRowOffsets &offsets = m_tableModel->rowOffsets();
    const bool allRows = !m_rowTopsAreCurrent || offsets.count() != count;
    if (!allRows && m_rowsToLayOut.empty())
        return;
    // A row is measured when it lies within a screenful of the part of the list that will be visible, when it is as
    // cheap to measure as to guess, or when the list is short. The others are guessed, at the positions the guesses
    // give, and measured when they come near the visible part.
    const int visibleTop = m_layoutScrollPosition.value_or(m_tableView->verticalScrollBar()->value());
    const int screen = qMax(m_tableView->viewport()->height(), 1);
    RowLayout layout;
    layout.nearTop = visibleTop - screen;
    layout.nearBottom = visibleTop + 2.0 * screen;
    layout.measuresAll = count <= wholeMeasuredRowCount;
    layout.width = m_tableView->tableWidth();
    layout.itemsAreCurrent = m_tableModel->items().areCurrent();
    if (!allRows) {
        // Only the rows a change put in or whose items changed; the others keep their heights and the offsets move
        // them.
        std::vector<int> rows = std::exchange(m_rowsToLayOut, {});
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (const int row : rows) {
            if (row >= 0 && row < count)
                m_tableModel->setRowOffsetHeight(row, layOutRow(row, offsets.top(row), layout));
        }
        return;
    }
    m_rowTopsAreCurrent = false;
    // All rows are laid out: the list of some (as long as a whole history after a load) is given back.
    m_rowsToLayOut = {};
    std::vector<int> heights(size_t(count), 0);
    m_hasGuessedRows = false;
    int y = 0;
    for (qsizetype row = 0; row < count; ++row) {
        heights[size_t(row)] = layOutRow(int(row), y, layout);
        y += heights[size_t(row)];
    }
    m_tableModel->setRowOffsets(std::move(heights));
    m_rowTopsAreCurrent = true;
}

int History::layOutRow(int row, int y, const RowLayout &layout)
{
    // Read in place: most rows of a long list keep their heights, and a guessed one is only measured near the screen.
    const HistoryRowHeightList &heights = m_tableModel->rowHeights();
    // A row whose height at this width is known is not looked at further.
    if (heights.atTableWidth(row) >= 0 && !heights.isGuess(row))
        return int(std::ceil(heights.atTableWidth(row)));
    const HistoryTableRow::Item *itemRow = tableRows().at(row).asItem();
    const ClipboardItem *item = !itemRow ? nullptr
        : layout.itemsAreCurrent         ? m_tableModel->items().currentAt(itemRow->itemIndex)
                                         : m_tableModel->items().at(itemRow->itemIndex, itemRow->id);
    if (!item)
        return int(std::ceil(rowHeight(row)));
    const auto isNear
        = [&](float atTableWidth) { return y < layout.nearBottom && y + std::ceil(atTableWidth) > layout.nearTop; };
    if (heights.isGuess(row) && heights.atTableWidth(row) >= 0) {
        if (isNear(heights.atTableWidth(row)))
            measureRow(row);
    } else if (RowHeight height = heights.at(row); height.inputs.isGuess) {
        if (height.atTableWidth < 0) {
            // The list keeps no guess of a text row's lines: it is made again, as it was made.
            if (HistoryRowHeightList::isGuessedText(height.inputs))
                height.inputs = m_rowHeightMeasure.guessedInputs(*item, itemRow->itemIndex, m_heightContext);
            height.atTableWidth = float(m_rowHeightMeasure.heightAt(height.inputs, layout.width));
            m_tableModel->setRowHeight(row, height);
        }
        if (isNear(height.atTableWidth))
            measureRow(row);
    } else if (height.inputs.isMeasured() || layout.measuresAll || !HistoryRowHeights::isCostlyToMeasure(*item)
        || knowsTextPreviewLineMetrics(*item)) {
        measureRow(row);
    } else {
        height.inputs = m_rowHeightMeasure.guessedInputs(*item, itemRow->itemIndex, m_heightContext);
        height.atTableWidth = float(m_rowHeightMeasure.heightAt(height.inputs, layout.width));
        m_tableModel->setRowHeight(row, height);
        if (isNear(height.atTableWidth))
            measureRow(row);
    }
    // Measured or guessed, the row's height is the model's now.
    m_hasGuessedRows = m_hasGuessedRows || heights.isGuess(row);
    return int(std::ceil(heights.atTableWidth(row)));
}

void History::measureRows(int first, int last)
{
    const HistoryRowOffsets &offsets = m_tableModel->rowOffsets();
    if (m_isReportingRowChange || !m_hasGuessedRows || !m_rowTopsAreCurrent
        || m_tableModel->rowHeights().size() != tableRows().size() || offsets.count() != tableRows().size())
        return;
    first = qMax(first, 0);
    last = qMin(last, int(tableRows().size()) - 1);
    // The first visible row stays where it is on the screen while the rows above it change their heights.
    QScrollBar &scrollBar = *m_tableView->verticalScrollBar();
    const int top = scrollBar.value();
    const int anchor = qMax(offsets.rowAt(top), 0);
    const int offset = top - offsets.top(anchor);
    bool changed = false;
    for (int row = first; row <= last; ++row) {
        if (m_tableModel->rowHeights().at(row).inputs.isGuess)
            changed = measureRow(row) || changed;
    }
    if (!changed)
        return;
    // The offsets have the new heights already: the layout only sets the scroll range again.
    m_tableView->relayOutRows();
    m_tableView->layOutRowsNow();
    scrollBar.setValue(offsets.top(anchor) + offset);
}

void History::measureRowsNearScreen()
{
    if (!m_hasGuessedRows || !m_rowTopsAreCurrent)
        return;
    const int top = m_tableView->verticalScrollBar()->value();
    const int screen = qMax(m_tableView->viewport()->height(), 1);
    const HistoryRowOffsets &offsets = m_tableModel->rowOffsets();
    measureRows(offsets.rowAt(top - screen), offsets.rowAt(top + 2 * screen));
}

bool History::knowsTextPreviewLineMetrics(const ClipboardItem &item) const
{
    if (item.kind != ClipboardKind::text && item.kind != ClipboardKind::richText)
        return false;
    const auto cached = m_textPreviewLineMetricsCache.constFind(item.id);
    return cached != m_textPreviewLineMetricsCache.constEnd() && cached->contentKey == item.contentKey();
}

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.constData() == b.constData() ? a.size() == b.size() : a == b;
}

bool sameText(const HeldText &a, const HeldText &b)
{
    return a.constData() == b.constData() ? a.size() == b.size() : a == b;
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

bool sameText(const std::optional<HeldText> &a, const std::optional<HeldText> &b)
{
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

// Whether a row of the item is as high as a row of the other: the same item with the same content. Items handed
// over again without a change share their texts, so this compares pointers, not texts, as a rule.
bool sameRowContent(const ClipboardItem &a, const ClipboardItem &b)
{
    return a.id == b.id && a.kind == b.kind && a.isFavorite == b.isFavorite && a.extras().tags == b.extras().tags
        && sameText(a.extras().title, b.extras().title) && sameText(a.text, b.text)
        && sameText(a.extras().html, b.extras().html) && sameText(a.searchText, b.searchText)
        && sameText(a.extras().assetPath, b.extras().assetPath)
        && (a.extras().filePaths.constData() == b.extras().filePaths.constData()
                ? a.extras().filePaths.size() == b.extras().filePaths.size()
                : a.extras().filePaths == b.extras().filePaths)
        && a.extras().linkPreviewDetails == b.extras().linkPreviewDetails
        && a.extras().rtfData.has_value() == b.extras().rtfData.has_value()
        && (!a.extras().rtfData || a.extras().rtfData->constData() == b.extras().rtfData->constData()
            || *a.extras().rtfData == *b.extras().rtfData)
        && sameText(a.extras().sourceAppName, b.extras().sourceAppName)
        && sameText(a.extras().sourceBundleIdentifier, b.extras().sourceBundleIdentifier);
}

} // namespace

HistoryRowHeightList History::carriedRowHeights(const QList<HistoryTableRow> &newRows, const HistoryItems &newItems,
    const QSet<QUuid> &changedIDs, std::vector<int> &notCarried) const
{
    // A row keeps the height its item had when the item and its quick-paste number did not change. Items of the
    // model are the same ones before and after: the model says which changed. Copies are compared.
    const bool fromModel = newItems.isOfModel() && m_tableModel->items().isOfModel();
    // Made row by row in the first pass below, each row's height written once.
    HistoryRowHeightList heights;
    heights.reserve(newRows.size());
    const ChangedItemIDs changed(changedIDs);
    // Read row by row over lists as long as a whole history: the old rows and their heights are read in place.
    const HistoryTableRow *oldRows = tableRows().constData();
    const qsizetype oldRowCount = tableRows().size();
    const HistoryRowHeightList &oldHeights = m_tableModel->rowHeights();
    const qsizetype oldHeightCount = oldHeights.size();
    // Most rows keep their order across an update: the item of a row is looked for in the old rows a little after
    // the last one found, and only when it is not there by its id, among the old rows or the heights kept by item.
    constexpr qsizetype lookAhead = 16;
    qsizetype nextOldRow = 0;
    const auto nearbyOldRowOf = [&](const QUuid &id) -> std::optional<qsizetype> {
        const qsizetype end = std::min(oldRowCount, nextOldRow + lookAhead + 1);
        for (qsizetype row = nextOldRow; row < end; ++row) {
            const HistoryTableRow::Item *old = oldRows[row].asItem();
            if (old && HistoryTableRow::sameID(old->id, id))
                return row;
        }
        return std::nullopt;
    };
    // Whether the row keeps the height its item's old row had.
    const auto carried = [&](const HistoryTableRow::Item &itemRow, qsizetype oldRow) {
        if (oldRow >= oldHeightCount || !oldHeights.isMeasured(oldRow))
            return false;
        const HistoryTableRow::Item *old = oldRows[oldRow].asItem();
        const bool numbered = itemRow.itemIndex < quickPasteRowCount;
        const bool wasNumbered = old->itemIndex < quickPasteRowCount;
        if ((numbered || wasNumbered) && (itemRow.itemIndex != old->itemIndex))
            return false;
        if (fromModel)
            return changedIDs.isEmpty() || !changed.contains(itemRow.id);
        const ClipboardItem *before = m_tableModel->items().at(old->itemIndex, old->id);
        const ClipboardItem *after = newItems.at(itemRow.itemIndex, itemRow.id);
        return before && after && sameRowContent(*before, *after);
    };
    // The new rows whose items were not found near their new places.
    std::vector<qsizetype> farRows;
    for (qsizetype row = 0; row < newRows.size(); ++row) {
        const HistoryTableRow::Item *itemRow = newRows.at(row).asItem();
        const std::optional<qsizetype> oldRow = itemRow ? nearbyOldRowOf(itemRow->id) : std::nullopt;
        const bool kept = oldRow && carried(*itemRow, *oldRow);
        if (kept)
            heights.appendFrom(oldHeights, *oldRow);
        else
            heights.append(RowHeight());
        if (!itemRow)
            continue;
        if (!oldRow) {
            farRows.push_back(row);
            continue;
        }
        nextOldRow = *oldRow + 1;
        if (!kept)
            notCarried.push_back(int(row));
    }
    if (fromModel && !m_keptRows.isEmpty()) {
        // The rows of a list that a search narrowed, widened again: the rows taken out lie in the order they had.
        qsizetype keptRow = 0;
        qsizetype budget = 2 * m_keptRows.size() + 64;
        std::vector<qsizetype> notKept;
        for (const qsizetype row : farRows) {
            RowHeight restored;
            if (restoreKeptRowHeight(restored, *newRows.at(row).asItem(), keptRow, budget))
                heights.set(row, restored);
            else
                notKept.push_back(row);
        }
        farRows = std::move(notKept);
    }
    // The rows a search kept of a long list lie far apart in it, in the order they had: they are looked for in one
    // walk down the old rows, and by id (which indexes all the old rows) only when the walk does not find them.
    qsizetype walkedRow = 0;
    qsizetype walkBudget = oldRowCount + lookAhead;
    const auto walkedOldRowOf = [&](const QUuid &id) -> std::optional<qsizetype> {
        for (qsizetype row = walkedRow; row < oldRowCount && walkBudget > 0; ++row, --walkBudget) {
            const HistoryTableRow::Item *old = oldRows[row].asItem();
            if (old && HistoryTableRow::sameID(old->id, id)) {
                walkedRow = row + 1;
                return row;
            }
        }
        return std::nullopt;
    };
    for (const qsizetype row : farRows) {
        const HistoryTableRow::Item &itemRow = *newRows.at(row).asItem();
        std::optional<qsizetype> oldRow = walkedOldRowOf(itemRow.id);
        if (!oldRow)
            oldRow = rowIndexOfItem(itemRow.id);
        if (oldRow && carried(itemRow, *oldRow))
            heights.setFrom(row, oldHeights, *oldRow);
        else
            notCarried.push_back(int(row));
    }
    return heights;
}

void History::keepRowsOfWiderList(qsizetype newRowCount, const QSet<QUuid> &changedIDs)
{
    if (newRowCount < tableRows().size()) {
        if (tableRows().size() >= m_keptRows.size()) {
            // The rows shared with the model's until the reload replaces them there; the heights a copy, without those
            // of the items that change with this update.
            m_keptRows = tableRows();
            m_keptRowHeights = m_tableModel->rowHeights();
            if (!changedIDs.isEmpty()) {
                const ChangedItemIDs changed(changedIDs);
                for (qsizetype row = 0; row < m_keptRows.size() && row < m_keptRowHeights.size(); ++row) {
                    const HistoryTableRow::Item *itemRow = m_keptRows.at(row).asItem();
                    if (itemRow && changed.contains(itemRow->id))
                        m_keptRowHeights.set(row, RowHeight());
                }
            }
        }
    } else if (newRowCount >= m_keptRows.size()) {
        m_keptRows.clear();
        m_keptRowHeights.clear();
    }
}

bool History::restoreKeptRowHeight(
    RowHeight &height, const HistoryTableRow::Item &itemRow, qsizetype &keptRow, qsizetype &budget) const
{
    for (qsizetype row = keptRow; row < m_keptRows.size() && budget > 0; ++row, --budget) {
        const HistoryTableRow::Item *kept = m_keptRows.at(row).asItem();
        if (!kept || !HistoryTableRow::sameID(kept->id, itemRow.id))
            continue;
        keptRow = row + 1;
        // A numbered row's height depends on its number, and one that waited for its picture's size is measured.
        if (row >= m_keptRowHeights.size() || kept->itemIndex < quickPasteRowCount
            || itemRow.itemIndex < quickPasteRowCount)
            return false;
        const RowHeight &keptHeight = m_keptRowHeights.at(row);
        if (!keptHeight.inputs.isMeasured() || keptHeight.inputs.awaitsPicture)
            return false;
        height = keptHeight;
        return true;
    }
    return false;
}

bool History::isSelectableRow(int row) const
{
    return row >= 0 && row < tableRows().size() && tableRows().at(row).isItem();
}

std::optional<QUuid> History::firstItemID() const
{
    // From the row: the model may have let go of the item itself already.
    if (firstItemRow() < 0)
        return std::nullopt;
    return tableRows().at(firstItemRow()).asItem()->id;
}

const ClipboardItem *History::itemAtRow(int row) const
{
    return m_tableModel->itemAtRow(row);
}

HistoryItemRowConfiguration History::itemRowConfiguration(int row) const
{
    HistoryItemRowConfiguration configuration;
    if (row < 0 || row >= tableRows().size())
        return configuration;
    const HistoryTableRow::Item *itemRow = tableRows().at(row).asItem();
    if (!itemRow)
        return configuration;
    configuration.quickPasteIndex = m_tableModel->quickPasteNumber(row);
    if (const ClipboardItem *item = m_tableModel->items().at(itemRow->itemIndex, itemRow->id)) {
        for (const qint64 tagID : item->extras().tags) {
            const auto tag = m_availableTagsByID.constFind(tagID);
            if (tag != m_availableTagsByID.constEnd())
                configuration.tags.append(*tag);
        }
    }
    configuration.tableWidth = m_tableView->tableWidth();
    configuration.searchQuery = m_searchQuery;
    configuration.showsLinkPreview = m_showPreviewForLinks;
    configuration.filePreviewCache = m_filePreviewCache;
    configuration.pictures = m_pictures;
    const HistoryRowSelectionLook look = m_selection.rowSelectionLook(row);
    configuration.isSelected = look.isSelected;
    configuration.selectionOrderNumber = look.selectionOrderNumber;
    configuration.showsSelectionOrderPlaceholder = look.showsSelectionOrderPlaceholder;
    return configuration;
}

void History::forwardSearchKeyDown(const HistoryKeyEvent &event)
{
    if (!m_delegate)
        return;
    // The search field takes it as the key press it was: its text, with the modifiers held.
    Qt::KeyboardModifiers modifiers;
    if (event.flags & KeyEventFlag::command)
        modifiers |= Qt::ControlModifier;
    if (event.flags & KeyEventFlag::shift)
        modifiers |= Qt::ShiftModifier;
    if (event.flags & KeyEventFlag::option)
        modifiers |= Qt::AltModifier;
    if (event.flags & KeyEventFlag::control)
        modifiers |= Qt::MetaModifier;
    const QString &text = event.characters;
    const int key = text.size() == 1 ? int(text.at(0).toUpper().unicode()) : int(Qt::Key_unknown);
    const QKeyEvent keyEvent(QEvent::KeyPress, key, modifiers, text);
    m_delegate->historyForwardSearchKeyDown(keyEvent);
}

void History::askForLinkPreviewIfNeeded(int row)
{
    const ClipboardItem *item = itemAtRow(row);
    if (!item || !m_showPreviewForLinks || item->kind != ClipboardKind::link || item->extras().linkPreviewDetails
        || !m_delegate)
        return;
    // Asked once each time the list is reloaded, not on every repaint.
    if (m_linkPreviewsAskedFor.contains(item->id))
        return;
    m_linkPreviewsAskedFor.insert(item->id);
    m_delegate->historyNeedsLinkPreview(*item);
}

void History::tableWidthDidChange()
{
    // What the heights depend on stays; only the arithmetic is done again.
    m_tableModel->forgetRowHeightsAtTableWidth();
    m_keptRowHeights.forgetAtTableWidth();
    m_rowTopsAreCurrent = false;
    QList<int> multiFileRows;
    for (int row : m_tableView->rowsInVisibleRect()) {
        const ClipboardItem *item = itemAtRow(row);
        if (item && item->kind == ClipboardKind::file && item->extras().filePaths.size() >= 2)
            multiFileRows.append(row);
    }
    for (int row : std::as_const(multiFileRows))
        m_tableModel->rowsChanged(row, row);
}

void History::reloadVisibleFileRows()
{
    QList<int> rows;
    for (int row : m_tableView->rowsInVisibleRect()) {
        const ClipboardItem *item = itemAtRow(row);
        if (item && item->kind == ClipboardKind::file)
            rows.append(row);
    }
    if (rows.isEmpty())
        return;
    for (int row : std::as_const(rows)) {
        m_tableModel->setRowHeight(row, RowHeight());
        m_tableModel->rowsChanged(row, row);
    }
    // Only these rows are laid out again: the others keep their heights, and the offsets move the rows below. Every
    // show of the window comes here, and a long list would be laid out whole each time.
    layOutRowsLater(std::span<const int>(rows));
    m_tableView->relayOutRows();
}

int History::firstItemRow() const
{
    return m_tableModel->firstItemRow();
}

int History::lastItemRow() const
{
    return m_tableModel->lastItemRow();
}

QList<int> History::rowIndexesOfItems(const QSet<QUuid> &ids) const
{
    return m_tableModel->rowsOfItems(ids);
}

std::optional<int> History::rowIndexOfItem(const QUuid &id) const
{
    return m_tableModel->rowOfItem(id);
}

void History::prepareContextMenu(QMenu &menu)
{
    menu.clear();
    int row = m_tableView->contextualMenuRow.value_or(-1);
    if (row < 0)
        row = m_tableView->selectedRow();
    if (!isSelectableRow(row))
        return;
    if (!m_tableView->isRowSelected(row)) {
        // The table reports this one as the user's selection.
        m_tableView->selectRows({row});
    }
    if (!m_delegate)
        return;
    const QList<ClipboardItem> items = selectedItemsInRowOrder();
    std::optional<ClipboardItem> clicked;
    const ClipboardItem *rowItem = itemAtRow(row);
    if (!rowItem)
        return;
    const QUuid rowID = rowItem->id;
    for (const ClipboardItem &item : items) {
        if (item.id == rowID) {
            clicked = item;
            break;
        }
    }
    if (!clicked && !items.isEmpty())
        clicked = items.first();
    m_delegate->historyContextMenu(menu, items, clicked);
}

void History::scrollRowIntoView(int row)
{
    if (row < 0 || row >= tableRows().size())
        return;
    // A row far down a long list may have been guessed, and the rows around it with it.
    constexpr int nearbyRowCount = 30;
    measureRows(row - nearbyRowCount, row + nearbyRowCount);
    if (row == firstItemRow()) {
        for (int header = 0; header < tableRows().size(); ++header) {
            if (tableRows().at(header).isSectionHeader()) {
                revealRow(header, true);
                return;
            }
        }
    }
    if (row == lastItemRow()) {
        revealRow(row, false);
        return;
    }
    m_tableView->scrollTo(m_tableModel->index(row), QAbstractItemView::EnsureVisible);
}

void History::revealRow(int row, bool preferTop)
{
    m_tableView->layOutRowsNow();
    const QRect rect = m_tableView->rectOfRow(row);
    if (rect.isEmpty()) {
        if (row >= 0 && row < m_tableModel->rowCount())
            m_tableView->scrollTo(m_tableModel->index(row), QAbstractItemView::EnsureVisible);
        return;
    }
    // The viewport stops above the bottom inset already, so the band is the whole viewport.
    QScrollBar &scrollBar = *m_tableView->verticalScrollBar();
    const int visibleHeight = qMax(m_tableView->viewport()->height(), 0);
    const int bandTop = scrollBar.value();
    const int bandBottom = bandTop + visibleHeight;
    const int lowest = 0;
    const int highest = qMax(scrollBar.maximum(), lowest);
    const int rowTop = rect.top();
    const int rowBottom = rect.top() + rect.height();
    if (preferTop) {
        if (rowTop < bandTop || rowBottom > bandBottom)
            scrollBar.setValue(qMin(highest, qMax(rowTop, lowest)));
    } else if (rowBottom > bandBottom) {
        scrollBar.setValue(qMin(highest, qMax(rowBottom - visibleHeight, lowest)));
    } else if (rowTop < bandTop) {
        scrollBar.setValue(qMin(highest, qMax(rowTop, lowest)));
    }
}

void History::scrollToTopIfFirstItemSelected()
{
    int row = -1;
    if (m_selection.isKeyboardMultipleSelectionMode()) {
        row = m_selectionController.keyboardFocusRow().value_or(0);
    } else {
        row = m_tableView->selectedRow();
        if (row < 0)
            return;
    }
    if (row == firstItemRow())
        scrollRowIntoView(row);
}

bool History::pageDownReachesTheLastRow() const
{
    const int last = lastItemRow();
    const QModelIndex current = m_tableView->currentIndex();
    if (last < 0 || !current.isValid())
        return last >= 0;
    return current.row() >= last || m_tableView->pageTarget(current.row(), true) >= last;
}

void History::scheduleScrollRowIntoView(int row)
{
    // Two turns later: the first lets the list finish its own layout, the second scrolls.
    QPointer<History> self(this);
    QTimer::singleShot(0, this, [self, row] {
        QTimer::singleShot(0, self, [self, row] {
            if (self && row < self->tableRows().size())
                self->scrollRowIntoView(row);
        });
    });
}

std::optional<int> History::SelectionList::rowOfItem(const QUuid &id) const
{
    return list.rowIndexOfItem(id);
}

const QList<int> &History::SelectionList::selectedRows() const
{
    return list.m_tableView->selectedRows();
}

bool History::SelectionList::isRowSelected(int row) const
{
    return list.m_tableView->isRowSelected(row);
}

void History::handleItemClick(int row, Qt::KeyboardModifiers modifiers, int clickCount)
{
    if ((modifiers & HistorySelectionController::clickModifiers) != Qt::NoModifier || !m_delegate)
        return;
    const ClipboardItem *item = itemAtRow(row);
    if (!item)
        return;
    if (clickCount == 2)
        m_delegate->historyDidDoubleClickItem(*item);
    else if (clickCount == 1)
        m_delegate->historyDidClickItem(*item);
}

QList<ClipboardItem> History::selectedItemsInRowOrder() const
{
    QList<ClipboardItem> selected;
    for (int row : m_tableView->selectedRows()) {
        if (const ClipboardItem *item = itemAtRow(row))
            selected.append(*item);
    }
    return selected;
}
