#pragma once

#include "ClipboardItem.h"
#include "HistoryFilterContentType.h"
#include "HistoryItemIndexObserver.h"
#include "HistoryItemSummary.h"
#include "HistoryOrder.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class HistoryItemIndex;

// The history list's order: which loaded items the tokens and the search text let through (their visibility), the
// keys they sort by, and the visible order itself, kept between reads. It follows the index of the loaded items,
// which tells it of each change of the list as it happens (it is the index's observer), and reads what the index
// knows of each item; the tokens, the search text, the sort and the preferences that decide the order are handed to
// it as they change. GUI thread only.
class HistoryVisibleOrder final : public HistoryItemIndexObserver
{
public:
    explicit HistoryVisibleOrder(const HistoryItemIndex &index);

    // --- What decides the order ------------------------------------------------------------------------------------

    // The content-type, tag and source-application tokens and the sort: the order is worked out again at the next
    // read.
    void setContentTypes(const QSet<HistoryFilterContentType> &types);
    void setTagIDs(const QSet<qint64> &ids);
    void setSourceApplicationIDs(const QSet<QString> &ids);
    void setSort(HistorySortOption option, bool reversed);
    // The preferences that the order follows: worked out again only when either changes.
    void setPreferences(bool pinFavoritesToTop, bool copySequenceMode);
    // The search text: the order without a search text is kept while the user types, since a search only narrows it.
    void setSearchQuery(const QString &query);

    // --- The order -------------------------------------------------------------------------------------------------

    // The positions in the index's list of the items the list shows, in the history order. Kept until the tokens,
    // the search text, the sort, the preferences or the whole list change; the reference is good until the next
    // change.
    std::span<const qsizetype> order() const;
    // The first position of order() that passes, read without settling the others' places: a capture into a long
    // history asks it for the next item to paste, and it mostly looks at one.
    std::optional<qsizetype> firstPositionWhere(const std::function<bool(qsizetype)> &passes) const;
    // What the list's rows read of the items of order(), in the same order, kept in step with it. The reference is
    // good while revision() stays what it was.
    const HistoryItemSummaries &summaries() const;
    // Changes with every change of order() and summaries().
    quint64 revision() const { return m_revision; }
    // The positions of the items that pass the tokens and the search text, in list order.
    std::vector<qsizetype> visiblePositions() const;
    // The history order the sort and the preferences give now.
    HistoryOrder currentOrder() const;
    static HistorySortKey sortKey(const ClipboardItem &item);

    // Works out ahead the order a search for `query` will show, while the user has typed it and the search's wait
    // has not yet handed it over, so that the order is at hand when it is; an empty query drops what was worked out.
    // Kept only while the items, the tokens and the sort stay the same.
    void prepareSearch(const QString &query);
    // The order and summaries prepareSearch worked out for a search for `query`, while that search would take them;
    // none otherwise. Good until the next change of the order, of what decides it or of the items.
    struct PreparedSearch
    {
        std::span<const qsizetype> positions;
        const HistoryItemSummaries *summaries = nullptr;
    };
    std::optional<PreparedSearch> preparedSearch(const QString &query) const;

    // --- Changes of the index's list -------------------------------------------------------------------------------

    // A list replaced, and older items appended (where favourites are pinned, or another sort is chosen, they do not
    // all go after the others): the order is worked out again at the next read.
    void listReplaced() override { forget(); }
    void itemsAppended(qsizetype) override { forget(); }
    // The order loses the elements at these positions, and the others move up.
    void positionsRemoved(const std::vector<qsizetype> &positions) override;
    // The others move down one, and the new one takes its place.
    void prependedOne() override;
    void truncated(qsizetype count) override;
    // The element goes where it now belongs, or out when it is not visible.
    void itemReplaced(qsizetype position) override;

private:
    struct Visibility;
    // An order and the summaries of its items, side by side.
    struct SummarizedOrder
    {
        FrontRoomVector<qsizetype> positions;
        HistoryItemSummaries summaries;
    };
    Visibility visibility() const;
    bool isVisible(const Visibility &visibility, qsizetype position) const;
    // Whether the item passes the content-type, tag and source-application tokens, and whether there are any.
    bool passesTokens(const Visibility &visibility, qsizetype position) const;
    bool hasTokens(const Visibility &visibility) const;
    // The positions whose items the search text lets through, in the order given.
    std::vector<qsizetype> searched(const Visibility &visibility, std::vector<qsizetype> positions) const;
    SummarizedOrder searched(const Visibility &visibility, const SummarizedOrder &order) const;
    HistorySortKey sortKey(qsizetype position) const;
    // The moment the day sections of the current order follow, which its summaries hold.
    HistorySummaryMoment summaryMoment() const;
    static HistoryItemSummary summaryOf(const HistorySortKey &key, HistorySummaryMoment moment);
    SummarizedOrder sortedOrder() const;
    // Puts the element at the position, which the order does not hold, where it belongs when it is visible.
    void insertIfVisible(qsizetype position);
    // Whether an element of the order, as stored, goes before the item at this position of the index's list, whose
    // sort key is given.
    std::function<bool(qsizetype)> goesBeforeElementAt(qsizetype position, const HistorySortKey &key) const;
    // Where the order holds the item at this position, when it holds it where the history order puts it.
    std::optional<size_t> indexOf(qsizetype position) const;
    // Adds the shift still owed to the visible order's stored positions.
    void settlePositions() const;
    // Keeps the visible order's elements that pass, with their summaries.
    template<typename Keeps> void keepVisible(Keeps keeps);
    // What decides the order changed: it is worked out again at the next read.
    void forget();

    const HistoryItemIndex &m_index;
    // What decides the order.
    QSet<HistoryFilterContentType> m_contentTypes;
    QSet<qint64> m_tagIDs;
    QSet<QString> m_sourceApplicationIDs;
    QString m_searchQuery;
    HistorySortOption m_sortOption = HistorySortOption::lastCopyTime;
    bool m_sortReversed = false;
    bool m_pinFavoritesToTop = false;
    bool m_copySequenceMode = false;

    mutable std::optional<SummarizedOrder> m_visibleOrder; // until what decides it changes
    mutable quint64 m_revision = 0;
    // What the visible order's stored positions lack: the captures since it was last read or otherwise changed
    // each moved every item down one position.
    mutable qsizetype m_positionShift = 0;
    // The visible order before the search text was set, while the items stay those of m_unsearchedOrderRevision.
    mutable std::optional<SummarizedOrder> m_unsearchedOrder; // taken back as the order when the search text goes
    quint64 m_unsearchedOrderRevision = 0;
    // The visible order of the last search, which a search for a text that holds its text narrows (typing on),
    // while the items stay the same and every whole text that search needed could be read.
    struct LastSearch
    {
        SummarizedOrder order;
        QString foldedQuery;
        quint64 itemsRevision = 0;
        quint64 unreadWholeTexts = 0;
    };
    std::optional<LastSearch> m_lastSearch;
    mutable quint64 m_visibleOrderUnreadWholeTexts = 0; // HistoryItemIndex::unreadWholeTexts() when the order was made
    // The order of a search worked out ahead, taken by the next search for its query.
    mutable std::optional<LastSearch> m_preparedSearch;
};
