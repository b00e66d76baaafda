#include "HistoryItemIndex.h"

#include <QCollator>

#include <algorithm>
#include <utility>

HistoryItemIndex::HistoryItemIndex(HistoryItemIndexObserver &observer) : m_observer(observer) { }

// --- Changes ---------------------------------------------------------------------------------------------------------

void HistoryItemIndex::holdCompactly(ClipboardItem &item)
{
    m_holding.hold(item);
}

void HistoryItemIndex::holdCompactly(QList<ClipboardItem> &items)
{
    // A list that is held compactly already is not copied (writing to a shared list would copy it whole).
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!m_holding.holds(items.at(i)))
            m_holding.hold(items[i]);
    }
}

QList<ClipboardItem> HistoryItemIndex::replaceAll(QList<ClipboardItem> items)
{
    ++m_revision;
    QList<ClipboardItem> before = std::exchange(m_items, std::move(items));
    m_cache.listReplaced(before, m_items);
    forgetIndexes();
    m_observer.listReplaced();
    return before;
}

void HistoryItemIndex::remove(const std::vector<qsizetype> &positions)
{
    if (positions.empty())
        return;
    ++m_revision;
    for (const qsizetype position : positions)
        unindexItemAt(position);
    // The order loses the removed positions, and the others move up past them.
    m_observer.positionsRemoved(positions);
    if (positions.size() == 1)
        removeOne(positions.front());
    else
        removeMany(positions);
    m_cache.removePositions(positions);
}

void HistoryItemIndex::removeOne(qsizetype position)
{
    // The shorter side moves: a repeated recent copy leaves the old history where it is. The index of the ids
    // follows: either the items before it move down one and a higher base moves all up one, or the items after it
    // move up one.
    const bool keepsIndex = m_positionsValid && !m_hasRepeatedIDs;
    if (keepsIndex) {
        if (quint32 *slot = positionSlot(m_items.at(position).id))
            m_positionByID.erase(slot);
    }
    if (position < m_items.size() / 2) {
        if (keepsIndex) {
            shiftPositions(0, position, 1);
            ++m_positionBase;
        }
        ClipboardItem *items = m_items.data();
        std::move_backward(items, items + position, items + position + 1);
        m_items.removeFirst();
    } else {
        if (keepsIndex)
            shiftPositions(position + 1, m_items.size(), -1);
        m_items.remove(position);
    }
    if (!keepsIndex) {
        m_positionsValid = false;
        forgetContentKeys();
    }
}

void HistoryItemIndex::shiftPositions(qsizetype from, qsizetype to, qsizetype by)
{
    // A few items are looked up by id (a few hundred, or a small share of a long list: the favourites that stand after
    // the oldest other item when that one goes); many are found faster by one walk over the whole index.
    const qsizetype lookups = std::max<qsizetype>(512, m_items.size() / 16);
    if (to - from <= lookups) {
        // An entry names its item by its position: all are found before any moves, so that none is taken for the
        // entry of the item it moves onto.
        std::vector<quint32 *> slots;
        slots.reserve(size_t(to - from));
        for (qsizetype i = from; i < to; ++i) {
            if (quint32 *slot = positionSlot(m_items.at(i).id))
                slots.push_back(slot);
        }
        for (quint32 *slot : slots)
            *slot += quint32(by);
        return;
    }
    m_positionByID.forEach([&](quint32 &word) {
        const qsizetype position = positionIn(word);
        if (position >= from && position < to)
            word += quint32(by);
    });
}

quint32 HistoryItemIndex::idHash(const QUuid &id)
{
    const size_t hash = qHash(id);
    return quint32(hash) ^ quint32(quint64(hash) >> 32);
}

quint32 *HistoryItemIndex::positionSlot(const QUuid &id) const
{
    return m_positionByID.find(idHash(id), [&](quint32 word) { return m_items.at(positionIn(word)).id == id; });
}

void HistoryItemIndex::setPosition(const QUuid &id, qsizetype position) const
{
    if (quint32 *slot = positionSlot(id))
        *slot = positionWord(position);
    else
        insertPosition(id, position);
}

void HistoryItemIndex::insertPosition(const QUuid &id, qsizetype position) const
{
    const auto hashOf = [this](quint32 word) { return idHash(m_items.at(positionIn(word)).id); };
    // The entries of the content keys follow the entries they name when these move.
    std::vector<quint32> newPlaces;
    const auto moved = [&](size_t from, size_t to) {
        if (!m_contentKeysValid)
            return;
        if (newPlaces.empty())
            newPlaces.resize(m_positionByID.capacity());
        newPlaces[from] = quint32(to);
    };
    if (m_positionByID.insert(positionWord(position), idHash(id), hashOf, moved) && !newPlaces.empty())
        m_itemsByContentKey.forEach([&](quint32 &place) { place = newPlaces[place]; });
}

void HistoryItemIndex::forgetContentKeys() const
{
    m_contentKeysValid = false;
    m_itemsByContentKey.clear();
}

void HistoryItemIndex::removeMany(const std::vector<qsizetype> &positions)
{
    // Close the gaps in place, moving each kept item once.
    ClipboardItem *items = m_items.data();
    qsizetype write = positions.front();
    size_t next = 0;
    for (qsizetype read = positions.front(); read < m_items.size(); ++read) {
        if (next < positions.size() && positions[next] == read)
            ++next;
        else
            items[write++] = std::move(items[read]);
    }
    m_items.resize(write);
    m_positionsValid = false;
    forgetContentKeys();
}

ClipboardItem HistoryItemIndex::replaceAt(qsizetype position, ClipboardItem item)
{
    ++m_revision;
    unindexItemAt(position);
    ClipboardItem before = std::exchange(m_items[position], std::move(item));
    m_cache.itemReplaced(position, before, m_items.at(position));
    indexItemAt(position, false);
    // The index of the ids holds: the item keeps its id and its place.
    m_observer.itemReplaced(position);
    return before;
}

void HistoryItemIndex::prepend(ClipboardItem item)
{
    ++m_revision;
    m_items.prepend(std::move(item));
    m_cache.prependOne();
    m_observer.prependedOne();
    if (m_positionsValid) {
        // The index keeps up: the others move down one position together, and the new item takes the first. An id
        // loaded already now names the new item, and the index of the content keys, which names items by their ids'
        // entries, cannot tell the two apart.
        --m_positionBase;
        const QUuid &id = m_items.constFirst().id;
        if (quint32 *slot = positionSlot(id)) {
            m_hasRepeatedIDs = true;
            forgetContentKeys();
            *slot = positionWord(0);
        } else {
            insertPosition(id, 0);
        }
    }
    indexItemAt(0, true);
}

void HistoryItemIndex::truncate(qsizetype count)
{
    if (count >= m_items.size())
        return;
    ++m_revision;
    // The order is told while the list still holds the items that go.
    m_observer.truncated(count);
    for (qsizetype i = count; i < m_items.size(); ++i)
        unindexItemAt(i);
    if (m_positionsValid) {
        for (qsizetype i = count; i < m_items.size(); ++i) {
            quint32 *slot = positionSlot(m_items.at(i).id);
            if (slot && positionIn(*slot) == i)
                m_positionByID.erase(slot);
        }
    }
    m_items.resize(count);
    m_cache.truncate(count);
}

void HistoryItemIndex::append(QList<ClipboardItem> items)
{
    if (items.isEmpty())
        return;
    ++m_revision;
    const qsizetype first = m_items.size();
    m_items.append(std::move(items));
    m_cache.appendEntries(m_items.size() - first);
    for (qsizetype i = first; i < m_items.size(); ++i) {
        if (m_positionsValid) {
            const QUuid &id = m_items.at(i).id;
            if (positionSlot(id)) {
                m_hasRepeatedIDs = true; // the first keeps its entry
                forgetContentKeys();
            } else {
                insertPosition(id, i);
            }
        }
        indexItemAt(i, false);
    }
    m_observer.itemsAppended(first);
}

qsizetype HistoryItemIndex::favoriteCount() const
{
    if (!m_favoriteCount)
        m_favoriteCount = std::count_if(
            m_items.cbegin(), m_items.cend(), [](const ClipboardItem &item) { return item.isFavorite; });
    return *m_favoriteCount;
}

void HistoryItemIndex::forgetIndexes()
{
    m_favoriteCount.reset();
    m_positionsValid = false;
    forgetContentKeys();
    m_applicationCountsValid = false;
    m_applicationCounts.clear();
    m_sourceApplications.reset();
}

// --- Positions -------------------------------------------------------------------------------------------------------

void HistoryItemIndex::indexPositions() const
{
    if (m_positionsValid)
        return;
    forgetContentKeys();
    m_positionByID.clear();
    m_positionBase = 0;
    m_positionByID.reserve(m_items.size(), [this](quint32 word) { return idHash(m_items.at(positionIn(word)).id); });
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        setPosition(m_items.at(i).id, i); // the first of two equal ids is set last and wins
    m_hasRepeatedIDs = m_positionByID.size() != m_items.size();
    m_positionsValid = true;
}

void HistoryItemIndex::indexContentKeys() const
{
    indexPositions();
    if (m_contentKeysValid || m_hasRepeatedIDs)
        return;
    m_itemsByContentKey.clear();
    m_itemsByContentKey.reserve(m_items.size(), [this](quint32 place) { return contentKeyHashAt(place); });
    m_positionByID.forEach([&](quint32 &word) {
        const quint32 place = quint32(m_positionByID.place(&word));
        m_itemsByContentKey.insert(place, contentKeyHashAt(place), [this](quint32 at) { return contentKeyHashAt(at); });
    });
    m_contentKeysValid = true;
}

void HistoryItemIndex::workOut() const
{
    indexPositions();
    indexContentKeys();
    countSourceApplications();
}

quint32 HistoryItemIndex::contentKeyHashAt(quint32 place) const
{
    const qsizetype position = positionIn(m_positionByID.at(place));
    return quint32(m_cache.contentKeyHashOf(position, m_items.at(position)));
}

std::optional<qsizetype> HistoryItemIndex::positionOf(const QUuid &id) const
{
    indexPositions();
    const quint32 *slot = positionSlot(id);
    if (!slot)
        return std::nullopt;
    return positionIn(*slot);
}

bool HistoryItemIndex::hasRepeatedIDs() const
{
    indexPositions();
    return m_hasRepeatedIDs;
}

std::vector<qsizetype> HistoryItemIndex::positionsOf(const QSet<QUuid> &ids) const
{
    std::vector<qsizetype> positions;
    if (hasRepeatedIDs()) {
        // Every item of an id goes, which the index of the ids, holding the first, cannot name.
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (ids.contains(m_items.at(i).id))
                positions.push_back(i);
        }
        return positions;
    }
    for (const QUuid &id : ids) {
        if (const std::optional<qsizetype> position = positionOf(id))
            positions.push_back(*position);
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

std::vector<qsizetype> HistoryItemIndex::laterPositionsOfSameID(qsizetype position) const
{
    // The index of the ids knows whether there are any.
    std::vector<qsizetype> positions;
    if (!hasRepeatedIDs())
        return positions;
    const QUuid id = m_items.at(position).id;
    for (qsizetype i = position + 1; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            positions.push_back(i);
    }
    return positions;
}

std::vector<qsizetype> HistoryItemIndex::positionsReplacedBy(const ClipboardItem &item) const
{
    const QString key = item.contentKey();
    const size_t keyHash = HistoryItemCache::contentKeyHash(key);
    std::vector<qsizetype> positions;
    const std::optional<qsizetype> same = positionOf(item.id);
    if (m_hasRepeatedIDs) {
        // Every item of the id goes, which the index of the ids, holding the first, cannot name.
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const ClipboardItem &loaded = m_items.at(i);
            if (loaded.id == item.id || (loaded.kind == item.kind && m_cache.hasContentKey(i, loaded, key, keyHash)))
                positions.push_back(i);
        }
        return positions;
    }
    if (same)
        positions.push_back(*same);
    indexContentKeys();
    // The entries of other hashes that share the folded one are told apart by the key itself.
    const quint32 folded = quint32(keyHash);
    m_itemsByContentKey.forEachOf(folded, [&](quint32 place) {
        const qsizetype position = positionIn(m_positionByID.at(place));
        if (position == same)
            return;
        const ClipboardItem &loaded = m_items.at(position);
        if (loaded.kind == item.kind && m_cache.hasContentKey(position, loaded, key, keyHash))
            positions.push_back(position);
    });
    std::sort(positions.begin(), positions.end());
    return positions;
}

void HistoryItemIndex::indexItemAt(qsizetype position, bool newest)
{
    const ClipboardItem &item = m_items.at(position);
    if (m_favoriteCount && item.isFavorite)
        ++*m_favoriteCount;
    if (m_contentKeysValid) {
        if (const quint32 *slot = positionSlot(item.id)) {
            const quint32 place = quint32(m_positionByID.place(slot));
            m_itemsByContentKey.insert(
                place, contentKeyHashAt(place), [this](quint32 at) { return contentKeyHashAt(at); });
        } else {
            forgetContentKeys();
        }
    }
    if (!m_applicationCountsValid)
        return;
    const auto &application = m_cache.sourceApplication(position, item);
    if (!application)
        return;
    const auto [variants, found] = countedVariant(*application);
    if (found < 0) {
        if (newest)
            variants.prepend({*application, 1});
        else
            variants.append({*application, 1});
        m_sourceApplications.reset();
        return;
    }
    ++variants[found].count;
    if (newest && found > 0) {
        // The variant of the newest item comes first in the list's order.
        variants.move(found, 0);
        m_sourceApplications.reset();
    }
}

void HistoryItemIndex::unindexItemAt(qsizetype position)
{
    const ClipboardItem &item = m_items.at(position);
    if (m_favoriteCount && item.isFavorite)
        --*m_favoriteCount;
    if (m_contentKeysValid) {
        const quint32 *slot = positionSlot(item.id);
        const quint32 place = slot ? quint32(m_positionByID.place(slot)) : 0;
        quint32 *found = !slot ? nullptr
                               : m_itemsByContentKey.find(quint32(m_cache.contentKeyHashOf(position, item)),
                                   [&](quint32 entry) { return entry == place; });
        if (found)
            m_itemsByContentKey.erase(found);
        else
            forgetContentKeys();
    }
    if (!m_applicationCountsValid)
        return;
    const auto &application = m_cache.sourceApplication(position, item);
    if (!application)
        return;
    const auto [variants, found] = countedVariant(*application);
    if (found >= 0 && --variants[found].count > 0)
        return;
    if (found >= 0) {
        variants.removeAt(found);
        m_sourceApplications.reset();
    }
    if (variants.isEmpty())
        m_applicationCounts.remove(application->id);
}

std::pair<QList<HistoryItemIndex::ApplicationVariant> &, qsizetype> HistoryItemIndex::countedVariant(
    const HistorySourceApplication &application)
{
    QList<ApplicationVariant> &variants = m_applicationCounts[application.id];
    const auto found = std::find_if(variants.cbegin(), variants.cend(),
        [&](const ApplicationVariant &variant) { return variant.application == application; });
    return {variants, found == variants.cend() ? -1 : found - variants.cbegin()};
}

// --- Search ----------------------------------------------------------------------------------------------------------

bool HistoryItemIndex::searchTextContains(qsizetype position, const CaseFoldedText &query) const
{
    const ClipboardItem &item = m_items.at(position);
    if (!item.isTextBounded() || !m_wholeTextSearch)
        return m_cache.searchTextContains(position, item, query);
    if (m_cache.wholeSearchTextSurelyContains(position, item, query))
        return true;
    const QString queryText = query.toString();
    if (queryText != m_wholeTextQuery) {
        m_wholeTextMatches.clear();
        m_wholeTextQuery = queryText;
    }
    const auto known = m_wholeTextMatches.constFind(item.id);
    if (known != m_wholeTextMatches.cend() && known->searchText.constData() == item.searchText.constData())
        return known->found;
    const std::optional<bool> found = m_wholeTextSearch(item.id, query);
    if (!found) {
        ++m_unreadWholeTexts;
        return m_cache.searchTextContains(position, item, query);
    }
    m_wholeTextMatches.insert(item.id, {item.searchText, *found});
    return *found;
}

std::vector<char> HistoryItemIndex::searchTextsContain(
    std::span<const qsizetype> positions, const CaseFoldedText &query) const
{
    std::vector<char> found;
    // Without a whole-text search, an item that holds the start of its text is searched by it like any other.
    std::function<bool(qsizetype)> bounded;
    if (m_wholeTextSearch)
        bounded = [&](qsizetype position) { return searchTextContains(position, query); };
    m_cache.findInSearchTexts(m_items, positions, query, bounded, found);
    return found;
}

// --- Source applications ---------------------------------------------------------------------------------------------

void HistoryItemIndex::countSourceApplications() const
{
    if (m_applicationCountsValid)
        return;
    m_applicationCounts.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const auto &application = m_cache.sourceApplication(i, m_items.at(i));
        if (!application)
            continue;
        QList<ApplicationVariant> &variants = m_applicationCounts[application->id];
        const auto found = std::find_if(variants.begin(), variants.end(),
            [&](const ApplicationVariant &variant) { return variant.application == *application; });
        if (found != variants.end())
            ++found->count;
        else
            variants.append({*application, 1});
    }
    m_applicationCountsValid = true;
    m_sourceApplications.reset();
}

bool HistoryItemIndex::hasSourceApplication(const QString &id) const
{
    countSourceApplications();
    return m_applicationCounts.contains(id);
}

QList<HistorySourceApplication> HistoryItemIndex::sourceApplications(
    const std::function<bool(const HistorySourceApplication &)> &installed) const
{
    // Worked out from the counts, and kept until an application comes or goes: the window asks on every change.
    countSourceApplications();
    if (m_sourceApplications)
        return *m_sourceApplications;
    QList<HistorySourceApplication> entries;
    entries.reserve(m_applicationCounts.size());
    for (const QList<ApplicationVariant> &variants : std::as_const(m_applicationCounts)) {
        // The first variant in the list's order, unless a later one's application is installed and its is not.
        const HistorySourceApplication *kept = &variants.first().application;
        for (qsizetype i = 1; i < variants.size(); ++i) {
            if (installed(variants.at(i).application) && !installed(*kept))
                kept = &variants.at(i).application;
        }
        entries.append(*kept);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(
        entries.begin(), entries.end(), [&](const HistorySourceApplication &a, const HistorySourceApplication &b) {
            const int order = collator.compare(a.name, b.name);
            return order != 0 ? order < 0 : a.id < b.id;
        });
    m_sourceApplications = entries;
    return entries;
}
