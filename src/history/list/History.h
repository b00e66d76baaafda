#pragma once

#include "ClipboardItem.h"
#include "HistoryDelegate.h"
#include "HistoryItemRowPainter.h"
#include "HistoryItems.h"
#include "HistoryKeyEvent.h"
#include "HistoryListSelection.h"
#include "HistoryRowHeights.h"
#include "HistoryRowSelectionFlags.h"
#include "HistorySelectionController.h"
#include "HistoryTableModel.h"
#include "HistoryTableRow.h"
#include "Tag.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class CapturedPictures;
class EmptyHistory;
class FilePreviewCache;
class HistoryDelegate;
class IconProvider;
class HistoryTableView;
class QMenu;
class QStyledItemDelegate;

// Where the list's rows get their pictures from; each must outlive the list, and none is required.
struct HistoryPictureSources
{
    FilePreviewCache *filePreviews = nullptr; // the file rows show its previews when given
    const IconProvider *icons = nullptr; // the desktop's icon theme when none
    CapturedPictures *capturedPictures = nullptr; // the captures' small copies, which new pictures are shown from
    // The rows' pictures, icons, file facts and picture sizes: the list makes its own of the above when none is given.
    HistoryRowPictures *pictures = nullptr;
};

// What the history list shows, handed over whole by its owner whenever any of it changes.
struct HistoryUpdate
{
    QList<ClipboardItem> items; // the visible items in display order, as copies
    // Or the model's own items in display order (HistoryItems::ofModel), which the list reads in place and copies
    // none of. `changedItemIDs` names those whose value changed since the last update; the others keep their rows'
    // heights.
    HistoryItems modelItems;
    QSet<QUuid> changedItemIDs;
    QList<Tag> availableTags;
    QString searchQuery;
    bool showCommandNumberShortcut = true;
    bool showPreviewForLinks = true;
    bool pinFavoritesToTop = false;
    HistorySectionDate sectionDate = nullptr;
    std::optional<QUuid> selectedItemID;
    QSet<QUuid> selectedItemIDs;
    // The order in which the selected items were selected, which pastes them in that order; an order that does not
    // name exactly the selected items is made by the list.
    QList<QUuid> selectionOrder;
    // Makes the item the only selection, when the wanted selection names no row of the list.
    std::function<void(const ClipboardItem &)> fallbackSelection;
    // The calendar of the day sections; the system's when not given.
    std::optional<HistoryCalendar> calendar;
};

// The history list: the visible items in day sections, each row as tall as its content needs, with a placeholder
// when there is nothing to show. It is given everything it shows through update() and reports what the user does
// to its delegate. The rows of an update go to the table's model, which takes them in place: an update that only
// takes rows out removes them and refreshes no more than the first nine item rows, one that puts one run of rows in
// inserts them, and one that does both (a copy into a full history) takes out and then puts in; anything else reloads
// the list. The list keeps its scroll position unless the selection changed or a new first item came in.
class History final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int quickPasteRowCount = 9;
    static constexpr int bottomContentInset = 4;

    // The delegate is not owned and must outlive the list; none when nobody listens. The rows' pictures come from
    // the sources.
    explicit History(
        HistoryDelegate *delegate = nullptr, QWidget *parent = nullptr, const HistoryPictureSources &sources = {});
    ~History() override;

    using QWidget::update;
    void update(HistoryUpdate update);
    // Works out ahead, from the rows held now, the rows of an update of the model's items and their heights (a
    // search worked out while its wait runs): the next update() takes them when it hands over the same items, the
    // same days and the same height context, and nothing else changed the list's rows meanwhile. Another preparation
    // replaces it; any update, and dropPreparedUpdate(), lets it go.
    void prepareUpdate(HistoryUpdate update);
    void dropPreparedUpdate() { m_preparedUpdate.reset(); }
    // The texts of the empty states again, in the interface language now.
    void relabel();
    // The empty states say that the history is being opened (the title on both, the message on the empty list's),
    // until showOpened() gives them back what they say of an empty history and an empty search.
    void showOpening(const QString &title, const QString &message);
    void showOpened();

    // The rows of the table now.
    const QList<HistoryTableRow> &tableRows() const { return m_tableModel->rows(); }
    // The item of an item row; nothing for a header or a row out of range.
    const ClipboardItem *itemAtRow(int row) const;
    const QString &searchQuery() const { return m_searchQuery; }

    // The first n item rows, headers skipped.
    QList<int> firstItemRowIndexes(int n) const;

    // The measured lines of a text or rich-text item's preview, kept per item while its content stays the same;
    // nothing for other kinds.
    std::optional<HistoryTextPreviewLineMetrics> textPreviewLineMetrics(const ClipboardItem &item);
    // The height of a row at the table's width.
    qreal rowHeight(int row);
    // The height the view lays the row out at: rowHeight, or a guess for a row far from the visible part of a long
    // list that was never measured. Rows are measured as they come near the visible part.
    qreal layoutRowHeight(int row);
    // Lists of up to this many rows are measured whole; longer ones near the visible part.
    static constexpr int wholeMeasuredRowCount = 500;
    bool isSelectableRow(int row) const;
    // What an item row shows besides its item, now.
    HistoryItemRowConfiguration itemRowConfiguration(int row) const;
    // How the row draws its part of the selection now.
    HistoryRowSelectionFlags rowSelectionFlags(int row) const { return m_selection.rowSelectionFlags(row); }

    // The table's width changed: every height is asked again, and visible rows of several files are refreshed.
    void tableWidthDidChange();
    // Refreshes the visible file rows with their heights (their files may have changed while hidden).
    void reloadVisibleFileRows();

    // Rows of the items, ascending.
    QList<int> rowIndexesOfItems(const QSet<QUuid> &ids) const;
    std::optional<int> rowIndexOfItem(const QUuid &id) const;

    // Pushes the model's selection into the list; falls back to the first item when it names no row.
    void selectItems(const std::optional<QUuid> &selectedItemID, const QSet<QUuid> &selectedItemIDs,
        const std::function<void(const ClipboardItem &)> &fallbackSelection, const QList<QUuid> &selectionOrder = {})
    {
        m_selectionController.selectItems(selectedItemID, selectedItemIDs, fallbackSelection, selectionOrder);
    }

    // Scrolling: the first item row brings the header above it into view, the last item row is shown whole above
    // the bottom inset, other rows are scrolled just into view.
    void scrollRowIntoView(int row);
    void revealRow(int row, bool preferTop);
    void scrollToTopIfFirstItemSelected();
    // Scrolls the row into view two turns of the event loop later, once the list has laid out its rows.
    void scheduleScrollRowIntoView(int row);
    // Whether Page Down from the current row goes to the last item row (or the current row is it).
    bool pageDownReachesTheLastRow() const;

    // --- Selection -------------------------------------------------------------------------------------------
    // The operations that change the selection from the keyboard and the mouse, made by the selection's owner, the
    // list's HistorySelectionController. Each reports an accepted change to the delegate (historySelectionDidChange),
    // except selectItems, whose selection comes from the model.

    // Up or Down to the nearest item row, collapsing any multiple selection; false when there is no such row.
    bool moveSelection(HistorySelectionDirection direction) { return m_selectionController.moveSelection(direction); }
    // Shift+Up or Shift+Down: the range from the anchor to the next item row in that direction.
    void extendSelection(HistorySelectionDirection direction) { m_selectionController.extendSelection(direction); }
    // Right and Left: add or remove the focused row, entering keyboard multiple-selection mode.
    void applyKeyboardMultipleSelectionCommand(HistoryKeyboardMultipleSelectionCommand command)
    {
        m_selectionController.applyKeyboardMultipleSelectionCommand(command);
    }
    // Up and Down in keyboard multiple-selection mode: move the focused row without changing the selection.
    void moveKeyboardSelectionFocus(HistorySelectionDirection direction)
    {
        m_selectionController.moveKeyboardSelectionFocus(direction);
    }
    // A mouse press on the row before the view's own handling: true when it set the selection itself
    // (Ctrl-click toggles, Shift-click selects the range from the anchor, a plain click on an unselected row).
    bool handleMouseDownSelection(int row, Qt::KeyboardModifiers modifiers)
    {
        return m_selectionController.handleMouseDownSelection(row, modifiers);
    }
    // A click (count 1) or double click (count 2) on an item row without modifiers, told to the delegate.
    void handleItemClick(int row, Qt::KeyboardModifiers modifiers, int clickCount);
    // A typed character that reached the list: handed to the delegate for the search field.
    void forwardSearchKeyDown(const HistoryKeyEvent &event);
    // Selects exactly the row, ending keyboard multiple-selection mode.
    void selectSingleRow(int row) { m_selectionController.selectSingleRow(row); }
    void leaveKeyboardMultipleSelectionMode() { m_selectionController.leaveKeyboardMultipleSelectionMode(); }
    // Redraws the visible rows whose selection look (joined shapes, focus, order number) differs from what they show;
    // a row that already shows its look is not drawn again.
    void updateRowsWhoseSelectionLookChanged() { m_selectionController.updateRowsWhoseSelectionLookChanged(); }

    // The selection bookkeeping besides the selected rows (the table's): the fixed and the moving end of a range,
    // the selected ids in the order they were selected, keyboard multiple-selection mode, and each row's look.
    const HistoryListSelection &selection() const { return m_selection; }
    std::optional<int> selectionAnchorRow() const { return m_selection.anchorRow(); }
    std::optional<int> selectionLeadRow() const { return m_selection.leadRow(); }
    const QList<QUuid> &selectionOrderIDs() const { return m_selection.selectionOrderIDs(); }
    bool isKeyboardMultipleSelectionMode() const { return m_selection.isKeyboardMultipleSelectionMode(); }
    QList<ClipboardItem> selectedItemsInRowOrder() const;

    HistoryTableView &tableView() const { return *m_tableView; }
    const HistoryTableModel &tableModel() const { return *m_tableModel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpViews();
    void prepareContextMenu(QMenu &menu);
    using RowHeight = HistoryRowHeight;
    // Measures what the heights of a row depends on, unless it is guessed: true when the height changed.
    bool measureRow(int row);
    // The sizes of these pictures came: the rows measured without them are measured again.
    void pictureSizesMeasured(const QList<QString> &paths);
    // The rows on screen that show something of the paths are reported changed, and so painted again.
    void picturesDelivered(const QList<QString> &paths);
    // Before each layout: every row's height at the table's width, measured for the rows near the part of the list
    // that will be visible, guessed for those far from it, with the rows' tops.
    void prepareRowHeights();
    // The next layout works out the heights of these rows (or of rows first to last): rows a change put in or whose
    // heights it forgot.
    void layOutRowsLater(std::span<const int> rows);
    void layOutRowsLater(int first, int last);
    // What a layout of row heights goes by: the part of the list near the screen, the width, how items are read.
    struct RowLayout
    {
        qreal nearTop = 0;
        qreal nearBottom = 0;
        bool measuresAll = false;
        qreal width = 0;
        bool itemsAreCurrent = false;
    };
    // The row's height in whole pixels at the layout's width, measured or guessed as prepareRowHeights says; the
    // row lies at y in the list.
    int layOutRow(int row, int y, const RowLayout &layout);
    // Measures the guessed rows in the rows' range, and lays the list out again when a height changed, keeping the
    // first visible row where it is.
    void measureRows(int first, int last);
    // The rows within a screenful of the visible part.
    void measureRowsNearScreen();
    bool knowsTextPreviewLineMetrics(const ClipboardItem &item) const;
    // What an update works out before the table takes its rows: the rows, how they differ from the rows held, their
    // heights (nothing: the table keeps the heights of the rows it holds) with the item rows that have none, and
    // whether the rows held are kept as those of a wider list (keepRowsOfWiderList).
    struct RowPlan
    {
        QList<HistoryTableRow> rows;
        HistoryTableModel::RowChange change;
        std::optional<HistoryRowHeightList> heights;
        std::vector<int> rowsWithoutHeights;
        bool keepsRowsOfWiderList = false;
    };
    // Reads the rows held and their heights, and changes nothing.
    RowPlan planRows(const HistoryItems &items, const HistoryUpdate &update, const HistoryCalendar &calendar,
        bool sameHeightContext) const;
    // The plan prepareUpdate() worked out, when it holds for this update; it is let go of either way.
    std::optional<RowPlan> takePreparedPlan(const HistoryItems &items, const HistoryUpdate &update,
        const HistoryCalendar &calendar, bool sameHeightContext);
    static QSet<qint64> tagIDsOf(const QList<Tag> &tags);
    // Whether the update's rows read what the heights held now were measured with.
    bool hasHeightContext(const HistoryUpdate &update, const QSet<qint64> &availableTagIDs) const;
    // The heights of the new rows that an update keeps from the old ones; the item rows that keep none are added to
    // `notCarried`.
    // Rows of the model's items whose old rows are not near take their heights from the rows kept of a wider list.
    HistoryRowHeightList carriedRowHeights(const QList<HistoryTableRow> &newRows, const HistoryItems &newItems,
        const QSet<QUuid> &changedIDs, std::vector<int> &notCarried) const;
    // A reload of the model's items to this many rows: the rows now and their heights are kept while they are the
    // widest list shown since (a search narrows it: the rows that come back when it widens again find their
    // heights there, in the same order); a list as wide as the kept one lets them go. The heights of the items that
    // change with the update are not kept.
    void keepRowsOfWiderList(qsizetype newRowCount, const QSet<QUuid> &changedIDs);
    // Gives the item row the height of its item's kept row, looked for from keptRow on in at most `budget` rows
    // (both move on): true when it did.
    bool restoreKeptRowHeight(
        RowHeight &height, const HistoryTableRow::Item &itemRow, qsizetype &keptRow, qsizetype &budget) const;
    void updatePlaceholders();
    int firstItemRow() const;
    std::optional<QUuid> firstItemID() const;
    int lastItemRow() const;
    void askForLinkPreviewIfNeeded(int row);

    HistoryDelegate *m_delegate = nullptr;
    FilePreviewCache *const m_filePreviewCache;
    const std::unique_ptr<HistoryRowPictures> m_ownPictures; // when none was given
    HistoryRowPictures *const m_pictures;

    // The rows, their items and their heights are the model's, which takes each update's rows and reports the change.
    HistoryTableModel *const m_tableModel = new HistoryTableModel(this, &m_pictures->sizes());
    QList<Tag> m_availableTags;
    QHash<qint64, Tag> m_availableTagsByID;
    QString m_searchQuery;
    bool m_showCommandNumberShortcut = true;
    bool m_showPreviewForLinks = true;

    HistoryRowHeights m_rowHeightMeasure;
    // The most items the list has shown: the caches keep that many, so that narrowing the list by a search and
    // widening it again measures no row twice.
    qsizetype m_largestItemCount = 0;
    // The rows and heights of the widest list shown since a search narrowed it, while their items and what
    // heights read stay (see keepRowsOfWiderList).
    QList<HistoryTableRow> m_keptRows;
    HistoryRowHeightList m_keptRowHeights;
    bool m_rowTopsAreCurrent = false; // the model's row offsets are of the rows and heights now, but for:
    std::vector<int> m_rowsToLayOut; // rows a change put in or changed, whose heights the next layout works out
    bool m_hasGuessedRows = false;
    // The view is being told of rows taken out or put in, and reads the rows of that moment.
    bool m_isReportingRowChange = false;
    // Where the visible part of the list will start after the layout of an update.
    std::optional<int> m_layoutScrollPosition;
    HistoryRowHeightContext m_heightContext;
    // The plan of an update worked out ahead, with what it was worked out from.
    struct PreparedUpdate
    {
        quint64 tableRevision = 0;
        HistoryItems items;
        bool pinFavoritesToTop = false;
        HistorySectionDate sectionDate = nullptr;
        HistoryCalendar calendar;
        RowPlan plan;
    };
    std::optional<PreparedUpdate> m_preparedUpdate;
    struct MeasuredLines
    {
        QString contentKey;
        HistoryTextPreviewLineMetrics metrics;
    };
    QHash<QUuid, MeasuredLines> m_textPreviewLineMetricsCache;
    QSet<QUuid> m_linkPreviewsAskedFor; // since the last update
    QHash<QString, QList<QUuid>> m_itemsAwaitingPictures; // by the path of the picture whose size they wait for

    // The list as its selection's owner reads and changes it.
    struct SelectionList final : HistorySelectionControllerList
    {
        explicit SelectionList(History &list) : list(list) { }
        const QList<HistoryTableRow> &rows() const override { return list.tableRows(); }
        std::optional<int> rowOfItem(const QUuid &id) const override;
        const QList<int> &selectedRows() const override;
        bool isRowSelected(int row) const override;
        HistoryTableView &table() const override { return *list.m_tableView; }
        bool hasItems() const override { return !list.m_tableModel->items().isEmpty(); }
        QList<int> rowsOfItems(const QSet<QUuid> &ids) const override { return list.rowIndexesOfItems(ids); }
        const ClipboardItem *itemAtRow(int row) const override { return list.itemAtRow(row); }
        int firstItemRow() const override { return list.firstItemRow(); }
        int lastItemRow() const override { return list.lastItemRow(); }
        void scrollRowIntoView(int row) override { list.scrollRowIntoView(row); }
        void scheduleScrollRowIntoView(int row) override { list.scheduleScrollRowIntoView(row); }
        HistoryDelegate *delegate() const override { return list.m_delegate; }

        History &list;
    };
    SelectionList m_selectionList {*this};
    HistorySelectionController m_selectionController {m_selectionList};
    HistoryListSelection &m_selection = m_selectionController.selection();

    HistoryTableView *m_tableView = nullptr;
    QStyledItemDelegate *m_rowDelegate = nullptr;
    EmptyHistory *m_emptyListView = nullptr;
    EmptyHistory *m_emptySearchResultsView = nullptr;

    friend class HistoryRowDelegate;
    friend class WindowProbe;
};
