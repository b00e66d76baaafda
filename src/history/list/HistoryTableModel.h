#pragma once

#include "FlatTable.h"
#include "HistoryItems.h"
#include "HistoryRowHeightList.h"
#include "HistoryRowHeights.h"
#include "HistoryRowOffsets.h"
#include "HistoryTableRow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// The rows of the history table: the headers and item rows in display order, the items they name, what each row's
// height depends on, and what a row answers to Qt's views and assistive technology (its kind, its item's id, its
// section title, its quick-paste number, its text). The history view hands it the rows of each update; the model
// works out how they differ from the rows it holds and takes them in place, reporting the change to the views as what
// it is: rows taken out, rows put in, rows whose contents changed, or a reload. A row's height goes with its row.
class HistoryTableModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        RowKindRole = Qt::UserRole + 1, // a RowKind as int
        ItemIDRole, // QUuid of an item row
        SectionTitleRole, // QString of a header
        QuickPasteNumberRole, // 1 to 9 on the first nine item rows when the numbers are shown
    };
    enum class RowKind { sectionHeader, item };

    // The sizes of the rows' pictures, which the rows' accessible text reads (none: it tells no picture's size), must
    // outlive the model.
    explicit HistoryTableModel(QObject *parent = nullptr, const HistoryPictureSizes *pictureSizes = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows the views know of, which are the rows held except while a change is reported.
    bool isSelectableRow(int row) const { return row >= 0 && row < m_rowCount && isItemRow(row); }
    const QList<HistoryTableRow> &rows() const { return m_rows; }
    const HistoryItems &items() const { return m_items; }
    const HistoryRowHeightList &rowHeights() const { return m_rowHeights; }
    // Where each row lies in the list at the table's width: its height and its top, in whole pixels. Rows put in or
    // taken out are put in or taken out here too (at no height) and given their heights by the layout after the
    // change.
    const HistoryRowOffsets &rowOffsets() const { return m_rowOffsets; }
    // The item of an item row; nothing for a header or a row out of range.
    const ClipboardItem *itemAtRow(int row) const;
    // The quick-paste number of the row: its item index + 1 on the first nine item rows, when the numbers are shown.
    std::optional<int> quickPasteNumber(int row) const;
    bool showsQuickPasteNumbers() const { return m_showsQuickPasteNumbers; }
    // The text that reads the row to assistive technology: a header's title; what an item row shows, in the
    // interface language (HistoryRowAccessibleText): its name, and the details alone as its description.
    QString accessibleText(int row) const;
    QString accessibleDescription(int row) const;
    // The rows of the items, ascending; the row of an item. An item has one row: a search for one id stops at the
    // first row of it, which lies near the top for the items an update asks for (the selection, a new copy).
    QList<int> rowsOfItems(const QSet<QUuid> &ids) const;
    std::optional<int> rowOfItem(const QUuid &id) const;
    // The first and the last item row; -1 when there is none.
    int firstItemRow() const { return m_firstItemRow; }
    int lastItemRow() const { return m_lastItemRow; }

    // Changes with every change of the rows held, their items or their heights (not their offsets).
    quint64 revision() const { return m_revision; }

    // The heights and offsets the layout works out for the rows held, row by row or all at once.
    void setRowHeight(int row, const HistoryRowHeight &height)
    {
        ++m_revision;
        m_rowHeights.set(row, height);
    }
    // The table's width changed: every row's height at it is asked again; what the heights depend on stays.
    void forgetRowHeightsAtTableWidth();
    void setRowOffsetHeight(int row, int height) { m_rowOffsets.setHeight(row, height); }
    void setRowOffsets(std::vector<int> heights) { m_rowOffsets.assign(std::move(heights)); }

    // Which rows an update took out when the new rows are exactly the old ones with some removed, order kept
    // (greedy, by identity); nothing when the update did anything else, or when the rows taken out form more than
    // `maxRangeCount` runs.
    static std::optional<QList<int>> removedRowIndexes(const QList<HistoryTableRow> &oldRows,
        const QList<HistoryTableRow> &newRows, qsizetype maxRangeCount = std::numeric_limits<qsizetype>::max());
    // The rows an update put in when the new rows are exactly the old ones with one run of rows inserted, order
    // kept (by identity), as the first and last new row; nothing when the update did anything else.
    static std::optional<std::pair<int, int>> insertedRowRange(
        const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows);
    // The rows an update put in (new rows) and took out (old rows) when the new rows are exactly the old ones with
    // one short run put in and one run further down taken out, order kept (by identity): a copy when the history is
    // full. Nothing when the update did anything else.
    static std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> insertedAndRemovedRowRanges(
        const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows);
    // The rows an update put in (new rows) in place of the rows it took out (old rows) when the new rows are exactly
    // the old ones with one short run of them replaced by another at the same place, order kept (by identity): a copy
    // of the item already at the top, which comes back there as another item (with its day's header, and the header
    // after it). Nothing when the update did anything else, or when either run is longer than `longestRun`: the
    // rows a search changes are a reload.
    static std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> replacedRowRanges(
        const QList<HistoryTableRow> &oldRows, const QList<HistoryTableRow> &newRows, qsizetype longestRun = 3);

    // How the rows of an update differ from the rows held (by identity, order kept): the same rows; rows taken out
    // (old rows, ascending), one run put in (new rows), or both; or none of these, which is a reload.
    struct RowChange
    {
        bool sameRows = false;
        std::optional<QList<int>> removed;
        std::optional<std::pair<int, int>> inserted;
        bool putsInOrTakesOut() const { return removed || inserted; }
    };
    RowChange rowChangeTo(const QList<HistoryTableRow> &newRows) const;

    // The rows of an update with the items they name, and their heights.
    struct RowsUpdate
    {
        QList<HistoryTableRow> rows;
        HistoryItems items;
        bool showsQuickPasteNumbers = true;
        // What the item rows tell assistive technology besides their items: the names of the tags the history
        // knows, by id, and whether link rows show their page's title.
        QHash<qint64, QString> tagNames;
        bool showsLinkPreview = false;
        // The new rows' heights as the caller worked them out, with the item rows among them that have none. Or
        // nothing: the same rows, or rows put in or taken out, keep their heights, moved with them; the heights of
        // the changed items' rows, of the rows whose quick-paste number changed and of the rows never measured (when
        // anything changed) are forgotten.
        std::optional<HistoryRowHeightList> heights;
        std::vector<int> rowsWithoutHeights;
        QSet<QUuid> changedItemIDs;
    };
    // Takes the update's rows in as the change between them and the rows held says, and reports it: the same rows
    // report the rows without heights changed; rows taken out are taken out highest run first, so that the rows below
    // keep their numbers until they are taken out, and read the items held until the new rows come in with the run
    // put in (or after the last run taken out), after which the rows that carry a quick-paste number are reported
    // changed; anything else reloads the table. Gives back the item rows that have no height now, ascending where
    // the model forgot them.
    std::vector<int> update(const RowChange &change, RowsUpdate update);
    // The rows' contents changed; their number did not.
    void rowsChanged(int first, int last);
    // The first n item rows, headers skipped.
    QList<int> firstItemRows(int n) const;

private:
    // Takes out the rows first to last (inclusive) of the rows held, with their heights.
    void removeRowRange(int first, int last);
    // Puts in the rows first to last (inclusive) of the new ones; putIn makes the rows held the new ones, between
    // the announcement and the report of the insertion.
    void insertRowRange(int first, int last, const std::function<void()> &putIn);
    // The item rows that may carry a quick-paste number before or after a change that puts rows in or takes them
    // out: their item indexes before by id, and the new item indexes below which they lie after.
    struct NumberedRows
    {
        QHash<QUuid, int> indexesBefore;
        int newIndexLimit = 0;
    };
    NumberedRows numberedRowsOfChange(const QList<HistoryTableRow> &newRows, const RowChange &change) const;
    // Forgets the heights of the rows of the changed items and of those never measured, which are added to
    // `forgotten`; the rows are the same before and after the update.
    void forgetChangedRowHeights(const QSet<QUuid> &changedIDs, std::vector<int> &forgotten);
    // After rows were put in or taken out with their heights: forgets the heights of the rows of the changed items,
    // of those whose quick-paste number changed and of those never measured, which are added to `forgotten`.
    void forgetMovedRowHeights(
        const QSet<QUuid> &changedIDs, const NumberedRows &numbered, std::vector<int> &forgotten);
    // After the rows held changed: their first and last item rows again, and the index by id dropped.
    void rowsDidChange();
    // Whether the index of the rows by id is built, building it when it is worth it: not while a pass over the rows
    // costs less. And the row of an id by that index.
    bool hasRowIndex() const;
    std::optional<int> indexedRowOf(const QUuid &id) const;
    static quint32 idHash(const QUuid &id);
    bool isItemRow(int row) const { return row < m_rows.size() && m_rows.at(row).isItem(); }

    quint64 m_revision = 0;
    QList<HistoryTableRow> m_rows;
    HistoryItems m_items;
    HistoryRowHeightList m_rowHeights; // per row
    HistoryRowOffsets m_rowOffsets;
    bool m_showsQuickPasteNumbers = true;
    QHash<qint64, QString> m_tagNames;
    bool m_showsLinkPreview = false;
    const HistoryPictureSizes *const m_pictureSizes;
    int m_rowCount = 0; // as the views were last told
    int m_firstItemRow = -1;
    int m_lastItemRow = -1;
    // Rows by id, built when asked for often enough after a change (hasRowIndex()): an entry holds the first row of
    // an id alone, and the id is that row's.
    mutable FlatTable<int> m_rowOfItem;
    mutable bool m_rowOfItemIsCurrent = false;
    mutable int m_rowLookupsSinceChange = 0;
    // The last row of the id last looked for by a pass over these rows (the same list, as long as it was), -1 for
    // none.
    struct LastLookup
    {
        QUuid id;
        int row = -1;
        const HistoryTableRow *rows = nullptr;
        qsizetype rowCount = 0;
    };
    mutable std::optional<LastLookup> m_lastLookup;
};
