#include "HistoryVisibleOrder.h"

#include "HistoryItemIndex.h"
#include "TextUtilities.h"

#include <algorithm>

namespace {

void fillIdentity(HistorySortKey &key, const QUuid &id)
{
    // The text of an id is its bytes in order as upper-case hexadecimal, so comparing the bytes as two
    // big-endian numbers orders ids as their texts compare.
    key.idHigh = (quint64(id.data1) << 32) | (quint64(id.data2) << 16) | quint64(id.data3);
    key.idLow = 0;
    for (const uchar byte : id.data4)
        key.idLow = (key.idLow << 8) | byte;
}

} // namespace

HistoryVisibleOrder::HistoryVisibleOrder(const HistoryItemIndex &index) : m_index(index) { }

// --- What decides the order ------------------------------------------------------------------------------------------

void HistoryVisibleOrder::setContentTypes(const QSet<HistoryFilterContentType> &types)
{
    forget();
    m_contentTypes = types;
}

void HistoryVisibleOrder::setTagIDs(const QSet<qint64> &ids)
{
    forget();
    m_tagIDs = ids;
}

void HistoryVisibleOrder::setSourceApplicationIDs(const QSet<QString> &ids)
{
    forget();
    m_sourceApplicationIDs = ids;
}

void HistoryVisibleOrder::setSort(HistorySortOption option, bool reversed)
{
    forget();
    m_sortOption = option;
    m_sortReversed = reversed;
}

void HistoryVisibleOrder::setPreferences(bool pinFavoritesToTop, bool copySequenceMode)
{
    if (pinFavoritesToTop == m_pinFavoritesToTop && copySequenceMode == m_copySequenceMode)
        return;
    forget();
    m_pinFavoritesToTop = pinFavoritesToTop;
    m_copySequenceMode = copySequenceMode;
}

// What lets an item into the list now: the content-type, tag and source-application tokens and the search text.
struct HistoryVisibleOrder::Visibility
{
    bool favoritesOnly = false;
    bool filtersKinds = false;
    bool wantsText = false, wantsImages = false, wantsFiles = false, wantsLinks = false, wantsEmails = false,
         wantsColors = false;
    CaseFoldedText query;
};

HistoryVisibleOrder::Visibility HistoryVisibleOrder::visibility() const
{
    Visibility v;
    v.favoritesOnly = m_contentTypes.contains(HistoryFilterContentType::favorites);
    for (const HistoryFilterContentType type : m_contentTypes) {
        switch (type) {
        case HistoryFilterContentType::text:
            v.wantsText = true;
            break;
        case HistoryFilterContentType::images:
            v.wantsImages = true;
            break;
        case HistoryFilterContentType::files:
            v.wantsFiles = true;
            break;
        case HistoryFilterContentType::links:
            v.wantsLinks = true;
            break;
        case HistoryFilterContentType::emails:
            v.wantsEmails = true;
            break;
        case HistoryFilterContentType::colors:
            v.wantsColors = true;
            break;
        case HistoryFilterContentType::all:
        case HistoryFilterContentType::favorites:
            break;
        }
    }
    v.filtersKinds = v.wantsText || v.wantsImages || v.wantsFiles || v.wantsLinks || v.wantsEmails || v.wantsColors;
    v.query = CaseFoldedText::needle(TextUtilities::trimmedWhitespaceAndNewlines(m_searchQuery));
    return v;
}

bool HistoryVisibleOrder::isVisible(const Visibility &v, qsizetype position) const
{
    // Without regard to case; accents count.
    return passesTokens(v, position) && (v.query.isEmpty() || m_index.searchTextContains(position, v.query));
}

bool HistoryVisibleOrder::hasTokens(const Visibility &v) const
{
    return v.favoritesOnly || v.filtersKinds || !m_tagIDs.isEmpty() || !m_sourceApplicationIDs.isEmpty();
}

std::vector<qsizetype> HistoryVisibleOrder::searched(const Visibility &v, std::vector<qsizetype> positions) const
{
    if (v.query.isEmpty())
        return positions;
    // All in one pass, which reads the folded texts in the order they lie in memory.
    const std::vector<char> found = m_index.searchTextsContain(positions, v.query);
    size_t kept = 0;
    for (size_t k = 0; k < positions.size(); ++k) {
        if (found[k])
            positions[kept++] = positions[k];
    }
    positions.resize(kept);
    return positions;
}

bool HistoryVisibleOrder::passesTokens(const Visibility &v, qsizetype position) const
{
    const ClipboardItem &item = m_index.items().at(position);
    if (v.favoritesOnly && !item.isFavorite)
        return false;
    if (v.filtersKinds) {
        bool matches = false;
        switch (item.kind) {
        case ClipboardKind::text:
        case ClipboardKind::richText:
            matches = v.wantsText;
            break;
        case ClipboardKind::image:
            matches = v.wantsImages;
            break;
        case ClipboardKind::file:
            matches = v.wantsFiles || (v.wantsImages && m_index.hasOnlyImageFiles(position));
            break;
        case ClipboardKind::link:
            matches = v.wantsLinks;
            break;
        case ClipboardKind::email:
            matches = v.wantsEmails;
            break;
        case ClipboardKind::color:
            matches = v.wantsColors;
            break;
        }
        if (!matches)
            return false;
    }
    if (!m_tagIDs.isEmpty() && std::none_of(item.extras().tags.cbegin(), item.extras().tags.cend(), [&](qint64 tag) {
            return m_tagIDs.contains(tag);
        }))
        return false;
    if (!m_sourceApplicationIDs.isEmpty()) {
        const auto &application = m_index.sourceApplication(position);
        if (!application || !m_sourceApplicationIDs.contains(application->id))
            return false;
    }
    return true;
}

std::vector<qsizetype> HistoryVisibleOrder::visiblePositions() const
{
    const Visibility v = visibility();
    const bool tokens = hasTokens(v);
    std::vector<qsizetype> positions;
    positions.reserve(m_index.items().size());
    for (qsizetype i = 0; i < m_index.items().size(); ++i) {
        if (!tokens || passesTokens(v, i))
            positions.push_back(i);
    }
    return searched(v, std::move(positions));
}

void HistoryVisibleOrder::itemReplaced(qsizetype position)
{
    if (!m_visibleOrder)
        return;
    settlePositions();
    ++m_revision;
    FrontRoomVector<qsizetype> &order = m_visibleOrder->positions;
    // Most changes (a link preview, a tag, a title) leave the item's place in the order: it is found where its sort
    // key puts it and keeps that place. Otherwise it is looked for among all, and taken out and put in again.
    const HistorySortKey key = sortKey(position);
    std::optional<size_t> index = indexOf(position);
    if (index && isVisible(visibility(), position)) {
        const auto goesBefore = goesBeforeElementAt(position, key);
        const bool inPlace = (*index == 0 || goesBefore(order[*index - 1]))
            && (*index + 1 == order.size() || !goesBefore(order[*index + 1]));
        if (inPlace) {
            m_visibleOrder->summaries[*index] = summaryOf(key, m_visibleOrder->summaries.moment);
            return;
        }
    }
    if (!index) {
        if (const auto found = std::find(order.begin(), order.end(), position); found != order.end())
            index = size_t(found - order.begin());
    }
    if (index) {
        m_visibleOrder->summaries.erase(*index);
        order.erase(*index);
    }
    insertIfVisible(position);
}

void HistoryVisibleOrder::insertIfVisible(qsizetype position)
{
    // Kept in order rather than sorted again: where the item goes among the others by the history order, after the
    // equal ones of lower positions (as the stable sort puts them).
    if (!isVisible(visibility(), position))
        return;
    FrontRoomVector<qsizetype> &order = m_visibleOrder->positions;
    const HistorySortKey key = sortKey(position);
    const auto goesBefore = goesBeforeElementAt(position, key);
    // A capture mostly goes first: that is asked of the first alone, not of items all over a long history.
    const auto at = order.empty() || !goesBefore(order[0])
        ? order.begin()
        : std::partition_point(order.begin() + 1, order.end(), goesBefore);
    const size_t index = size_t(at - order.begin());
    m_visibleOrder->summaries.insert(index, summaryOf(key, m_visibleOrder->summaries.moment));
    order.insert(index, position - m_positionShift);
}

std::function<bool(qsizetype)> HistoryVisibleOrder::goesBeforeElementAt(
    qsizetype position, const HistorySortKey &key) const
{
    // After the equal ones of lower positions, as the stable sort puts them.
    return [this, historyOrder = currentOrder(), key, position](qsizetype stored) {
        const qsizetype other = stored + m_positionShift;
        const HistorySortKey otherKey = sortKey(other);
        return historyOrder.sortsBefore(otherKey, key)
            || (!historyOrder.sortsBefore(key, otherKey) && other < position);
    };
}

std::optional<size_t> HistoryVisibleOrder::indexOf(qsizetype position) const
{
    const FrontRoomVector<qsizetype> &order = m_visibleOrder->positions;
    if (order.empty())
        return std::nullopt;
    const size_t last = order.size() - 1;
    if (order[last] + m_positionShift == position)
        return last;
    const auto at = std::partition_point(order.begin(), order.end(), goesBeforeElementAt(position, sortKey(position)));
    if (at != order.end() && *at + m_positionShift == position)
        return size_t(at - order.begin());
    return std::nullopt;
}

std::optional<qsizetype> HistoryVisibleOrder::firstPositionWhere(const std::function<bool(qsizetype)> &passes) const
{
    if (!m_visibleOrder)
        order();
    for (const qsizetype stored : m_visibleOrder->positions) {
        if (passes(stored + m_positionShift))
            return stored + m_positionShift;
    }
    return std::nullopt;
}

void HistoryVisibleOrder::settlePositions() const
{
    if (m_positionShift != 0 && m_visibleOrder) {
        for (qsizetype &position : m_visibleOrder->positions)
            position += m_positionShift;
    }
    m_positionShift = 0;
}

HistoryOrder HistoryVisibleOrder::currentOrder() const
{
    return HistoryOrder(m_sortOption, m_sortReversed, m_pinFavoritesToTop, m_copySequenceMode);
}

HistorySortKey HistoryVisibleOrder::sortKey(qsizetype position) const
{
    const ClipboardItem &item = m_index.items().at(position);
    HistorySortKey key;
    const HistoryItemCache::Dates dates = m_index.dates(position);
    key.copiedAt = dates.copiedAt;
    key.firstCopiedAt = dates.firstCopiedAt;
    key.copyCount = item.copyCount;
    key.byteSize = item.byteSize;
    key.copySequence = dates.copySequence;
    key.copySequenceOrder = item.extras().copySequenceOrder.value_or(0);
    key.isFavorite = item.isFavorite;
    fillIdentity(key, item.id);
    return key;
}

HistorySummaryMoment HistoryVisibleOrder::summaryMoment() const
{
    // The list's day sections: the last copy time in copy-sequence mode and for that sort, the first copy time for
    // that sort, none for the others.
    if (m_copySequenceMode || m_sortOption == HistorySortOption::lastCopyTime)
        return HistorySummaryMoment::copiedAt;
    if (m_sortOption == HistorySortOption::firstCopyTime)
        return HistorySummaryMoment::firstCopiedAt;
    return HistorySummaryMoment::none;
}

HistoryItemSummary HistoryVisibleOrder::summaryOf(const HistorySortKey &key, HistorySummaryMoment moment)
{
    // The id comes back from its bytes in text order (fillIdentity).
    HistoryItemSummary summary;
    summary.id.data1 = uint(key.idHigh >> 32);
    summary.id.data2 = ushort(key.idHigh >> 16);
    summary.id.data3 = ushort(key.idHigh);
    for (int i = 0; i < 8; ++i)
        summary.id.data4[i] = uchar(key.idLow >> (56 - 8 * i));
    summary.moment = moment == HistorySummaryMoment::firstCopiedAt ? key.firstCopiedAt : key.copiedAt;
    summary.isFavorite = key.isFavorite;
    return summary;
}

HistorySortKey HistoryVisibleOrder::sortKey(const ClipboardItem &item)
{
    HistorySortKey key;
    key.copiedAt = HistoryItemCache::msecsOf(item.copiedAt);
    key.firstCopiedAt = HistoryItemCache::msecsOf(item.firstCopiedAt);
    key.copyCount = item.copyCount;
    key.byteSize = item.byteSize;
    if (item.extras().copySequenceID)
        key.copySequence = HistoryItemCache::msecsOf(*item.extras().copySequenceID);
    key.copySequenceOrder = item.extras().copySequenceOrder.value_or(0);
    key.isFavorite = item.isFavorite;
    fillIdentity(key, item.id);
    return key;
}

std::span<const qsizetype> HistoryVisibleOrder::order() const
{
    // Kept until the tokens, the search text, the sort, the preferences or the whole list change, and kept in step
    // with a capture, an update, a removal and a trim: a window that opens or reloads reads it several times over,
    // and a capture into a long history sorts nothing again.
    settlePositions();
    if (!m_visibleOrder) {
        m_visibleOrderUnreadWholeTexts = m_index.unreadWholeTexts();
        m_visibleOrder = sortedOrder();
        ++m_revision;
    }
    return m_visibleOrder->positions.view();
}

const HistoryItemSummaries &HistoryVisibleOrder::summaries() const
{
    order();
    return m_visibleOrder->summaries;
}

void HistoryVisibleOrder::forget()
{
    ++m_revision;
    m_preparedSearch.reset();
    m_positionShift = 0;
    m_visibleOrder.reset();
    m_unsearchedOrder.reset();
    m_lastSearch.reset();
}

HistoryVisibleOrder::SummarizedOrder HistoryVisibleOrder::sortedOrder() const
{
    if (std::optional<LastSearch> prepared = std::exchange(m_preparedSearch, std::nullopt)) {
        if (prepared->itemsRevision == m_index.revision() && prepared->unreadWholeTexts == m_index.unreadWholeTexts()
            && visibility().query.toString() == prepared->foldedQuery)
            return std::move(prepared->order);
    }
    if (m_lastSearch && m_lastSearch->itemsRevision == m_index.revision()
        && m_lastSearch->unreadWholeTexts == m_index.unreadWholeTexts()) {
        // A text that holds the last query is only found where that query was: the search narrows the last one's
        // order, kept in step with every change of the items since.
        const Visibility v = visibility();
        if (!v.query.isEmpty() && v.query.toString().contains(m_lastSearch->foldedQuery))
            return searched(v, m_lastSearch->order);
    }
    if (m_unsearchedOrder && m_unsearchedOrderRevision == m_index.revision()) {
        // The search only takes items out of the order the tokens and the sort give, which the stable sort of
        // what it leaves would keep.
        // The tokens are those it was made with, which it passes.
        const Visibility v = visibility();
        // Without a search text again, the order kept while the user typed is shown as it is: taken, not copied,
        // until the next search keeps it again.
        if (v.query.isEmpty())
            return *std::exchange(m_unsearchedOrder, std::nullopt);
        return searched(v, *m_unsearchedOrder);
    }
    const std::vector<qsizetype> positions = visiblePositions();
    std::vector<HistorySortKey> keys;
    keys.reserve(positions.size());
    for (const qsizetype position : positions)
        keys.push_back(sortKey(position));
    std::vector<qsizetype> order(positions.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = qsizetype(k);
    currentOrder().sort(order, keys);
    // Made with room for the captures that go first, which would otherwise copy a long history's whole order on the
    // first capture.
    SummarizedOrder sorted;
    sorted.positions.reserveWithRoomAhead(order.size());
    sorted.summaries.reserveWithRoomAhead(order.size());
    sorted.summaries.moment = summaryMoment();
    for (const qsizetype k : order) {
        sorted.positions.push_back(positions[size_t(k)]);
        sorted.summaries.push_back(summaryOf(keys[size_t(k)], sorted.summaries.moment));
    }
    return sorted;
}

HistoryVisibleOrder::SummarizedOrder HistoryVisibleOrder::searched(
    const Visibility &v, const SummarizedOrder &order) const
{
    if (v.query.isEmpty())
        return order;
    const std::vector<char> found = m_index.searchTextsContain(order.positions.view(), v.query);
    SummarizedOrder kept;
    kept.summaries.moment = order.summaries.moment;
    for (size_t k = 0; k < order.positions.size(); ++k) {
        if (found[k]) {
            kept.positions.push_back(order.positions[k]);
            kept.summaries.push_back(order.summaries[k]);
        }
    }
    return kept;
}

void HistoryVisibleOrder::prepareSearch(const QString &query)
{
    std::optional<LastSearch> earlier = std::exchange(m_preparedSearch, std::nullopt);
    settlePositions(); // the shown order is read below as it is
    Visibility v = visibility();
    v.query = CaseFoldedText::needle(TextUtilities::trimmedWhitespaceAndNewlines(query));
    if (v.query.isEmpty())
        return;
    const QString folded = v.query.toString();
    const quint64 itemsRevision = m_index.revision();
    const quint64 unread = m_index.unreadWholeTexts();
    // Whether a search's order, made while the items and whole texts read were as now, holds every item this one
    // finds: one for a text that this query holds.
    const auto narrows = [&](const std::optional<LastSearch> &search) {
        return search && search->itemsRevision == itemsRevision && search->unreadWholeTexts == unread
            && folded.contains(search->foldedQuery);
    };
    // The search narrows an order that holds every item it can find, as the search itself would.
    const SummarizedOrder *from = nullptr;
    const bool searching = !TextUtilities::trimmedWhitespaceAndNewlines(m_searchQuery).isEmpty();
    if (narrows(earlier))
        from = &earlier->order;
    else if (narrows(m_lastSearch))
        from = &m_lastSearch->order;
    else if (!searching) {
        order();
        from = &*m_visibleOrder;
    } else if (m_visibleOrder && m_visibleOrderUnreadWholeTexts == unread
        && folded.contains(
            CaseFoldedText::needle(TextUtilities::trimmedWhitespaceAndNewlines(m_searchQuery)).toString()))
        from = &*m_visibleOrder;
    else if (m_unsearchedOrder && m_unsearchedOrderRevision == itemsRevision)
        from = &*m_unsearchedOrder;
    if (!from)
        return;
    SummarizedOrder found = searched(v, *from);
    if (m_index.unreadWholeTexts() != unread)
        return; // a whole text could not be read: the search itself looks again
    m_preparedSearch = LastSearch {std::move(found), folded, itemsRevision, unread};
}

std::optional<HistoryVisibleOrder::PreparedSearch> HistoryVisibleOrder::preparedSearch(const QString &query) const
{
    // What sortedOrder() asks of it before it takes it.
    if (!m_preparedSearch || m_preparedSearch->itemsRevision != m_index.revision()
        || m_preparedSearch->unreadWholeTexts != m_index.unreadWholeTexts()
        || CaseFoldedText::needle(TextUtilities::trimmedWhitespaceAndNewlines(query)).toString()
            != m_preparedSearch->foldedQuery)
        return std::nullopt;
    return PreparedSearch {m_preparedSearch->order.positions.view(), &m_preparedSearch->order.summaries};
}

void HistoryVisibleOrder::setSearchQuery(const QString &query)
{
    // The order shown until now is kept: without a search text, for when the search text goes again; with one, for
    // a search that narrows it.
    settlePositions();
    ++m_revision;
    const QString previous = TextUtilities::trimmedWhitespaceAndNewlines(m_searchQuery);
    if (m_visibleOrder && previous.isEmpty()) {
        m_unsearchedOrder = std::move(m_visibleOrder);
        m_unsearchedOrderRevision = m_index.revision();
    } else if (m_visibleOrder && m_index.unreadWholeTexts() != m_visibleOrderUnreadWholeTexts) {
        m_lastSearch.reset(); // a text it needed could not be read: the next search looks at every item
    } else if (m_visibleOrder) {
        m_lastSearch = LastSearch {std::move(*m_visibleOrder), CaseFoldedText::needle(previous).toString(),
            m_index.revision(), m_index.unreadWholeTexts()};
    }
    m_visibleOrder.reset();
    m_searchQuery = query;
}

template<typename Keeps> void HistoryVisibleOrder::keepVisible(Keeps keeps)
{
    settlePositions();
    ++m_revision;
    FrontRoomVector<qsizetype> &order = m_visibleOrder->positions;
    HistoryItemSummaries &summaries = m_visibleOrder->summaries;
    size_t kept = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (keeps(order[k])) {
            order[kept] = order[k];
            summaries[kept] = summaries[k];
            ++kept;
        }
    }
    order.truncate(kept);
    summaries.truncate(kept);
}

void HistoryVisibleOrder::positionsRemoved(const std::vector<qsizetype> &positions)
{
    if (!m_visibleOrder)
        return;
    // One item goes (a capture into a full list whose favourites stand after its oldest other item): its element is
    // looked for where the order puts it, and the later positions move up in one pass. The whole order is filtered only
    // when it is not found there.
    if (positions.size() == 1) {
        if (const std::optional<size_t> index = indexOf(positions.front())) {
            ++m_revision;
            m_visibleOrder->positions.erase(*index);
            m_visibleOrder->summaries.erase(*index);
            const qsizetype gone = positions.front() - m_positionShift;
            for (qsizetype &stored : m_visibleOrder->positions)
                stored -= stored > gone ? 1 : 0;
            return;
        }
    }
    keepVisible([&](qsizetype p) { return !std::binary_search(positions.cbegin(), positions.cend(), p); });
    for (qsizetype &p : m_visibleOrder->positions)
        p -= std::lower_bound(positions.cbegin(), positions.cend(), p) - positions.cbegin();
}

void HistoryVisibleOrder::prependedOne()
{
    if (!m_visibleOrder)
        return;
    ++m_revision;
    // The others move down one position, which their stored positions take when the order is next read or changed
    // otherwise; the new one is in no order yet.
    ++m_positionShift;
    insertIfVisible(0);
}

void HistoryVisibleOrder::truncated(qsizetype count)
{
    if (!m_visibleOrder)
        return;
    // A history at its limit loses its oldest item with every capture. Each element that goes is looked for where the
    // history order puts it (mostly last), and the whole order is read only when one is not found there (an item the
    // order does not hold, or holds elsewhere) or when many go at once (a lower limit), which one pass takes out.
    ++m_revision;
    constexpr qsizetype fewGoing = 16;
    if (m_index.items().size() - count > fewGoing) {
        keepVisible([&](qsizetype p) { return p < count; });
        return;
    }
    for (qsizetype position = m_index.items().size() - 1; position >= count; --position) {
        const std::optional<size_t> index = indexOf(position);
        if (!index) {
            keepVisible([&](qsizetype p) { return p < count; });
            return;
        }
        m_visibleOrder->positions.erase(*index);
        m_visibleOrder->summaries.erase(*index);
    }
}
