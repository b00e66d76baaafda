#include "AppModel.h"

#include "Localization.h"
#include "MemoryTuning.h"
#include "TextUtilities.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// The ids loaded both before and after a change of the whole list whose item now holds another value.
QSet<QUuid> replacedItems(const QList<ClipboardItem> &before, const QList<ClipboardItem> &after)
{
    QSet<QUuid> changed;
    if (before.isEmpty() || (before.constData() == after.constData() && before.size() == after.size()))
        return changed;
    QHash<QUuid, const ClipboardItem *> previous;
    previous.reserve(before.size());
    for (auto item = before.crbegin(); item != before.crend(); ++item)
        previous.insert(item->id, &*item); // the first of two equal ids is inserted last and wins
    for (const ClipboardItem &item : after) {
        const auto found = previous.constFind(item.id);
        if (found != previous.cend() && !(*found.value() == item))
            changed.insert(item.id);
    }
    return changed;
}

} // namespace

AppModel::AppModel(std::shared_ptr<const SourceApplicationLocator> locator, QObject *parent)
    : QObject(parent)
    , m_localizationRevision(QUuid::createUuid())
    , m_locator(std::move(locator))
    , m_order(*this, m_cache)
{ }

// Every item comes in held as compactly as the model can (CompactHolding).
void AppModel::holdCompactly(ClipboardItem &item) const
{
    m_holding.hold(item);
}

void AppModel::holdCompactly(QList<ClipboardItem> &items) const
{
    // A list that is held compactly already is not copied (writing to a shared list would copy it whole).
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!m_holding.holds(items.at(i)))
            m_holding.hold(items[i]);
    }
}

// --- Members ---------------------------------------------------------------------------------------------------------

void AppModel::setItems(QList<ClipboardItem> items)
{
    holdCompactly(items);
    Q_EMIT aboutToChange();
    m_order.forget();
    ++m_itemsRevision;
    QList<ClipboardItem> before = std::exchange(m_items, std::move(items));
    m_cache.listReplaced(before, m_items);
    forgetIndexes();
    Q_EMIT itemsChanged(m_items);
    reportChangedItems(replacedItems(before, m_items));
    Q_EMIT itemsReplaced();
    // A list replaced as a whole was read from the store (at start, after an import): what reading it freed, and
    // what the old list held, goes back to the system.
    before = QList<ClipboardItem>();
    releaseFreedMemory();
}

void AppModel::setTags(const QList<Tag> &tags)
{
    Q_EMIT aboutToChange();
    m_tags = tags;
    Q_EMIT tagsChanged(m_tags);
}

void AppModel::setSelectedItemID(const std::optional<QUuid> &id)
{
    Q_EMIT aboutToChange();
    m_selectedItemID = id;
    Q_EMIT selectedItemIDChanged(m_selectedItemID);
}

void AppModel::setSelectedItemIDs(const QSet<QUuid> &ids)
{
    Q_EMIT aboutToChange();
    m_selectedItemIDs = ids;
    Q_EMIT selectedItemIDsChanged(m_selectedItemIDs);
}

void AppModel::setSelectedItemIDsInSelectionOrder(const QList<QUuid> &ids)
{
    Q_EMIT aboutToChange();
    m_selectedItemIDsInSelectionOrder = ids;
    Q_EMIT selectedItemIDsInSelectionOrderChanged(m_selectedItemIDsInSelectionOrder);
}

void AppModel::setSearchQuery(const QString &query)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    // The order without a search text is kept while the user types: a search narrows it, and needs no sort.
    m_order.searchWillChange();
    m_searchQuery = query;
    Q_EMIT searchQueryChanged(m_searchQuery);
}

void AppModel::setPreferences(const AppPreferences &preferences)
{
    Q_EMIT aboutToChange();
    // Most preferences (a window's frame saved as it hides, a sound, a retention) leave the list's order as it is:
    // sorting a long history again for them would cost the next hot key its whole time.
    const bool orderChanges = preferences.pinFavoritesToTop != m_preferences.pinFavoritesToTop
        || preferences.copySequenceModeEnabled != m_preferences.copySequenceModeEnabled;
    if (orderChanges) {
        Q_EMIT visibleOrderWillChange();
        m_order.forget();
    }
    m_preferences = preferences;
    Q_EMIT preferencesChanged(m_preferences);
}

void AppModel::setHistorySortOption(HistorySortOption option)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.forget();
    m_historySortOption = option;
    Q_EMIT historySortOptionChanged(m_historySortOption);
}

void AppModel::setHistorySortReversed(bool reversed)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.forget();
    m_isHistorySortReversed = reversed;
    Q_EMIT isHistorySortReversedChanged(m_isHistorySortReversed);
}

void AppModel::setSelectedHistoryFilterContentTypes(const QSet<HistoryFilterContentType> &types)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.forget();
    m_contentTypes = types;
    Q_EMIT selectedHistoryFilterContentTypesChanged(m_contentTypes);
}

void AppModel::setSelectedHistoryFilterTagIDs(const QSet<qint64> &ids)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.forget();
    m_tagIDs = ids;
    Q_EMIT selectedHistoryFilterTagIDsChanged(m_tagIDs);
}

void AppModel::setSelectedHistoryFilterSourceApplicationIDs(const QSet<QString> &ids)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.forget();
    m_sourceApplicationIDs = ids;
    Q_EMIT selectedHistoryFilterSourceApplicationIDsChanged(m_sourceApplicationIDs);
}

void AppModel::setRefusedCopyLimit(const std::optional<qint64> &limit)
{
    Q_EMIT aboutToChange();
    m_refusedCopyLimit = limit;
    Q_EMIT refusedCopyLimitChanged(m_refusedCopyLimit);
}

std::optional<QString> AppModel::refusedCopyNotice() const
{
    if (!m_refusedCopyLimit)
        return std::nullopt;
    const qint64 megabytes = *m_refusedCopyLimit / (1024 * 1024);
    return localized(QStringLiteral("The copy was not kept: copies larger than %@ MB are not taken into the history."),
        {QLocale(currentInterfaceLanguage()).toString(megabytes)});
}

void AppModel::setPaused(bool paused)
{
    Q_EMIT aboutToChange();
    m_isPaused = paused;
    Q_EMIT isPausedChanged(m_isPaused);
}

void AppModel::setLastError(const std::optional<QString> &error)
{
    Q_EMIT aboutToChange();
    m_lastError = error;
    Q_EMIT lastErrorChanged(m_lastError);
}

void AppModel::setLocalizationRevision(const QUuid &revision)
{
    Q_EMIT aboutToChange();
    m_localizationRevision = revision;
    Q_EMIT localizationRevisionChanged(m_localizationRevision);
}

// --- Reads -----------------------------------------------------------------------------------------------------------

std::optional<ClipboardItem> AppModel::selectedItem() const
{
    if (m_selectedItemID) {
        if (const ClipboardItem *selected = item(*m_selectedItemID))
            return *selected;
        return std::nullopt;
    }
    const std::span<const qsizetype> visible = m_order.order();
    if (visible.empty())
        return std::nullopt;
    return m_items.at(visible.front());
}

QList<ClipboardItem> AppModel::selectedItems() const
{
    if (m_selectedItemIDs.isEmpty()) {
        if (const auto item = selectedItem())
            return {*item};
        return {};
    }
    QList<ClipboardItem> result;
    for (const QUuid &id : m_selectedItemIDsInSelectionOrder) {
        if (!m_selectedItemIDs.contains(id))
            continue;
        if (const ClipboardItem *selected = item(id))
            result.append(*selected);
    }
    if (!result.isEmpty())
        return result;
    for (const qsizetype position : m_order.order()) {
        if (m_selectedItemIDs.contains(m_items.at(position).id))
            result.append(m_items.at(position));
    }
    return result;
}

QList<ClipboardItem> AppModel::visibleSelectedItems() const
{
    return visibleAmong(selectedItems());
}

std::optional<ClipboardItem> AppModel::visibleSelectedItem() const
{
    const std::optional<ClipboardItem> focused = selectedItem();
    if (!narrowsItems())
        return focused;
    QList<ClipboardItem> candidates;
    if (focused)
        candidates.append(*focused);
    candidates.append(selectedItems());
    const QList<ClipboardItem> visible = visibleAmong(candidates);
    return visible.isEmpty() ? std::nullopt : std::optional(visible.first());
}

bool AppModel::narrowsItems() const
{
    return hasActiveHistoryFilters() || !TextUtilities::trimmedWhitespaceAndNewlines(m_searchQuery).isEmpty();
}

QList<ClipboardItem> AppModel::visibleAmong(const QList<ClipboardItem> &items) const
{
    if (items.isEmpty() || !narrowsItems())
        return items;
    // The order the list shows, kept between reads, rather than a search of every text again.
    const std::span<const qsizetype> order = m_order.order();
    std::vector<char> visible(size_t(m_items.size()), 0);
    for (const qsizetype position : order)
        visible[size_t(position)] = 1;
    positionOf(items.first().id); // works out the positions by id, and whether an id is held twice
    QSet<QUuid> repeatedVisibleIDs; // where an id is held twice, it is visible when any of its items is
    if (m_hasRepeatedIDs) {
        for (const qsizetype position : order)
            repeatedVisibleIDs.insert(m_items.at(position).id);
    }
    const auto isVisible = [&](const QUuid &id) {
        if (m_hasRepeatedIDs)
            return repeatedVisibleIDs.contains(id);
        const std::optional<qsizetype> position = positionOf(id);
        return position && visible[size_t(*position)];
    };
    QList<ClipboardItem> result;
    for (const ClipboardItem &item : items) {
        if (isVisible(item.id))
            result.append(item);
    }
    return result;
}

bool AppModel::hasActiveHistoryFilters() const
{
    return !m_contentTypes.isEmpty() || !m_tagIDs.isEmpty() || !m_sourceApplicationIDs.isEmpty();
}

QStringList AppModel::tagNames(const QList<qint64> &tagIDs) const
{
    QHash<qint64, QString> names;
    for (const Tag &tag : m_tags)
        names.insert(tag.id, tag.name);
    QStringList result;
    for (const qint64 id : tagIDs) {
        const auto found = names.constFind(id);
        if (found != names.cend())
            result.append(found.value());
    }
    return result;
}

QList<ClipboardItem> AppModel::itemsAt(std::span<const qsizetype> positions) const
{
    // The whole list in its own order (no filter, the stored order) is the list itself, shared rather than copied:
    // a window that keeps it holds no second copy of every item.
    if (qsizetype(positions.size()) == m_items.size()) {
        qsizetype expected = 0;
        if (std::all_of(positions.begin(), positions.end(), [&](qsizetype p) { return p == expected++; }))
            return m_items;
    }
    QList<ClipboardItem> result;
    result.reserve(qsizetype(positions.size()));
    for (const qsizetype position : positions)
        result.append(m_items.at(position));
    return result;
}

QList<ClipboardItem> AppModel::filteredItems() const
{
    return itemsAt(m_order.order());
}

QList<QUuid> AppModel::visibleItemIDs() const
{
    const std::span<const qsizetype> order = m_order.order();
    QList<QUuid> ids;
    ids.reserve(qsizetype(order.size()));
    for (const qsizetype position : order)
        ids.append(m_items.at(position).id);
    return ids;
}

void AppModel::indexPositions() const
{
    if (m_positionsValid)
        return;
    m_positionByID.clear();
    m_positionByID.reserve(m_items.size());
    m_positionBase = 0;
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        m_positionByID.insert(m_items.at(i).id, i); // the first of two equal ids is inserted last and wins
    m_hasRepeatedIDs = m_positionByID.size() != m_items.size();
    m_positionsValid = true;
}

void AppModel::indexContentKeys() const
{
    if (m_contentKeysValid)
        return;
    m_idsByContentKey.clear();
    m_idsByContentKey.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_idsByContentKey.insert(m_cache.contentKeyHashOf(i, m_items.at(i)), m_items.at(i).id);
    m_contentKeysValid = true;
}

void AppModel::workOutIndexes() const
{
    indexPositions();
    indexContentKeys();
    countSourceApplications();
    (void)m_order.order();
}

std::optional<qsizetype> AppModel::positionOf(const QUuid &id) const
{
    indexPositions();
    const auto found = m_positionByID.constFind(id);
    if (found == m_positionByID.cend())
        return std::nullopt;
    return found.value() - m_positionBase;
}

std::vector<const ClipboardItem *> AppModel::visibleItems() const
{
    const std::span<const qsizetype> order = m_order.order();
    std::vector<const ClipboardItem *> items;
    items.reserve(order.size());
    for (const qsizetype position : order)
        items.push_back(&m_items.at(position));
    return items;
}

const ClipboardItem *AppModel::firstVisibleItem(const std::function<bool(const ClipboardItem &)> &passes) const
{
    const std::optional<qsizetype> first
        = m_order.firstPositionWhere([&](qsizetype position) { return passes(m_items.at(position)); });
    return first ? &m_items.at(*first) : nullptr;
}

bool AppModel::isVisibleItem(const QUuid &id) const
{
    const std::optional<qsizetype> position = positionOf(id);
    if (!position)
        return false;
    if (!narrowsItems())
        return true;
    const std::span<const qsizetype> order = m_order.order();
    if (m_hasRepeatedIDs) // visible when any of the items that hold the id is
        return std::any_of(order.begin(), order.end(), [&](qsizetype p) { return m_items.at(p).id == id; });
    return std::find(order.begin(), order.end(), *position) != order.end();
}

std::optional<QUuid> AppModel::visibleItemIDAt(qsizetype index) const
{
    const std::span<const qsizetype> order = m_order.order();
    if (index < 0 || size_t(index) >= order.size())
        return std::nullopt;
    return m_items.at(order[size_t(index)]).id;
}

const ClipboardItem *AppModel::item(const QUuid &id) const
{
    const std::optional<qsizetype> position = positionOf(id);
    return position ? &m_items.at(*position) : nullptr;
}

bool AppModel::sortsBefore(const ClipboardItem &a, const ClipboardItem &b) const
{
    return m_order.currentOrder().sortsBefore(HistoryVisibleOrder::sortKey(a), HistoryVisibleOrder::sortKey(b));
}

std::strong_ordering AppModel::compareForSort(const ClipboardItem &a, const ClipboardItem &b) const
{
    return m_order.currentOrder().compareForSort(HistoryVisibleOrder::sortKey(a), HistoryVisibleOrder::sortKey(b));
}

std::strong_ordering AppModel::compareCopySequence(const ClipboardItem &a, const ClipboardItem &b) const
{
    return HistoryOrder::compareCopySequence(HistoryVisibleOrder::sortKey(a), HistoryVisibleOrder::sortKey(b));
}

bool AppModel::searchTextContains(qsizetype position, const CaseFoldedText &query) const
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

std::vector<char> AppModel::searchTextsContain(std::span<const qsizetype> positions, const CaseFoldedText &query) const
{
    std::vector<char> found;
    // Without a whole-text search, an item that holds the start of its text is searched by it like any other.
    std::function<bool(qsizetype)> bounded;
    if (m_wholeTextSearch)
        bounded = [&](qsizetype position) { return searchTextContains(position, query); };
    m_cache.findInSearchTexts(m_items, positions, query, bounded, found);
    return found;
}

QList<HistorySourceApplication> AppModel::sourceApplications() const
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
            if (applicationPath(variants.at(i).application) && !applicationPath(*kept))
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

void AppModel::countSourceApplications() const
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

void AppModel::indexItemAt(qsizetype position, bool newest)
{
    const ClipboardItem &item = m_items.at(position);
    if (m_contentKeysValid)
        m_idsByContentKey.insert(m_cache.contentKeyHashOf(position, item), item.id);
    if (!m_applicationCountsValid)
        return;
    const auto &application = m_cache.sourceApplication(position, item);
    if (!application)
        return;
    QList<ApplicationVariant> &variants = m_applicationCounts[application->id];
    const auto found = std::find_if(variants.begin(), variants.end(),
        [&](const ApplicationVariant &variant) { return variant.application == *application; });
    if (found == variants.end()) {
        if (newest)
            variants.prepend({*application, 1});
        else
            variants.append({*application, 1});
        m_sourceApplications.reset();
        return;
    }
    ++found->count;
    if (newest && found != variants.begin()) {
        // The variant of the newest item comes first in the list's order.
        variants.move(found - variants.begin(), 0);
        m_sourceApplications.reset();
    }
}

void AppModel::unindexItemAt(qsizetype position)
{
    const ClipboardItem &item = m_items.at(position);
    if (m_contentKeysValid) {
        // One entry goes: another item of the same id and key, should there be one, keeps its own.
        const auto found = m_idsByContentKey.find(m_cache.contentKeyHashOf(position, item), item.id);
        if (found != m_idsByContentKey.end())
            m_idsByContentKey.erase(found);
    }
    if (!m_applicationCountsValid)
        return;
    const auto &application = m_cache.sourceApplication(position, item);
    if (!application)
        return;
    const auto variants = m_applicationCounts.find(application->id);
    if (variants == m_applicationCounts.end())
        return;
    const auto found = std::find_if(variants->begin(), variants->end(),
        [&](const ApplicationVariant &variant) { return variant.application == *application; });
    if (found == variants->end() || --found->count > 0)
        return;
    variants->erase(found);
    if (variants->isEmpty())
        m_applicationCounts.erase(variants);
    m_sourceApplications.reset();
}

void AppModel::forgetIndexes()
{
    m_positionsValid = false;
    m_contentKeysValid = false;
    m_idsByContentKey.clear();
    m_applicationCountsValid = false;
    m_applicationCounts.clear();
    m_sourceApplications.reset();
}

std::vector<qsizetype> AppModel::positionsReplacedBy(const ClipboardItem &item, const QString &key)
{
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
    for (auto it = m_idsByContentKey.constFind(keyHash); it != m_idsByContentKey.cend() && it.key() == keyHash; ++it) {
        const std::optional<qsizetype> position = positionOf(it.value());
        if (!position || position == same)
            continue;
        const ClipboardItem &loaded = m_items.at(*position);
        if (loaded.kind == item.kind && m_cache.hasContentKey(*position, loaded, key, keyHash))
            positions.push_back(*position);
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

std::optional<QString> AppModel::applicationPath(const HistorySourceApplication &application) const
{
    if (!m_locator)
        return std::nullopt;
    if (application.bundleIdentifier) {
        auto found = m_pathsByIdentifier.constFind(*application.bundleIdentifier);
        if (found == m_pathsByIdentifier.cend())
            found = m_pathsByIdentifier.insert(
                *application.bundleIdentifier, m_locator->pathForIdentifier(*application.bundleIdentifier));
        if (found.value())
            return found.value();
    }
    auto found = m_pathsByName.constFind(application.name);
    if (found == m_pathsByName.cend())
        found = m_pathsByName.insert(application.name, m_locator->pathForName(application.name));
    return found.value();
}

// --- Operations ------------------------------------------------------------------------------------------------------

void AppModel::clearHistoryFilters()
{
    setSelectedHistoryFilterContentTypes({});
    setSelectedHistoryFilterTagIDs({});
    setSelectedHistoryFilterSourceApplicationIDs({});
}

void AppModel::removePositions(const std::vector<qsizetype> &positions)
{
    Q_EMIT aboutToChange();
    if (!positions.empty()) {
        ++m_itemsRevision;
        for (const qsizetype position : positions)
            unindexItemAt(position);
        // The order loses the removed positions, and the others move up past them.
        m_order.positionsRemoved(positions);
        if (positions.size() == 1)
            removeOnePosition(positions.front());
        else
            removeManyPositions(positions);
        m_cache.removePositions(positions);
    }
    Q_EMIT itemsChanged(m_items);
}

void AppModel::removeOnePosition(qsizetype position)
{
    // The shorter side moves: a repeated recent copy leaves the old history where it is. The index of the ids
    // follows: either the items before it move down one and a higher base moves all up one, or the items after it
    // move up one.
    const bool keepsIndex = m_positionsValid && !m_hasRepeatedIDs;
    if (keepsIndex)
        m_positionByID.remove(m_items.at(position).id);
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
    if (!keepsIndex)
        m_positionsValid = false;
}

void AppModel::shiftPositions(qsizetype from, qsizetype to, qsizetype by)
{
    // A few items are looked up by id; many are found faster by one walk over the whole index.
    constexpr qsizetype lookups = 512;
    if (to - from <= lookups) {
        for (qsizetype i = from; i < to; ++i)
            m_positionByID[m_items.at(i).id] += by;
        return;
    }
    for (auto it = m_positionByID.begin(); it != m_positionByID.end(); ++it) {
        const qsizetype position = it.value() - m_positionBase;
        if (position >= from && position < to)
            it.value() += by;
    }
}

void AppModel::removeManyPositions(const std::vector<qsizetype> &positions)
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
}

void AppModel::reportChangedItems(const QSet<QUuid> &ids)
{
    if (!ids.isEmpty())
        Q_EMIT itemsChangedByID(ids);
}

void AppModel::selectOnly(const std::optional<QUuid> &id)
{
    setSelectedItemID(id);
    setSelectedItemIDs(id ? QSet<QUuid> {*id} : QSet<QUuid>());
    setSelectedItemIDsInSelectionOrder(id ? QList<QUuid> {*id} : QList<QUuid>());
}

void AppModel::removeItems(QSet<QUuid> ids)
{
    if (ids.isEmpty())
        return;

    // Where the focused item stood in the list, when it is one of those removed.
    const bool focusRemoved = m_selectedItemID && ids.contains(*m_selectedItemID);
    QList<QUuid> visibleBefore;
    std::optional<qsizetype> focusPosition;
    if (focusRemoved) {
        for (const qsizetype position : m_order.order()) {
            const QUuid &id = m_items.at(position).id;
            if (!focusPosition && id == *m_selectedItemID)
                focusPosition = visibleBefore.size();
            visibleBefore.append(id);
        }
    }

    std::vector<qsizetype> positions;
    (void)positionOf(QUuid()); // builds the index of the ids, and tells whether an id is repeated
    if (m_hasRepeatedIDs) {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (ids.contains(m_items.at(i).id))
                positions.push_back(i);
        }
    } else {
        for (const QUuid &id : std::as_const(ids)) {
            if (const std::optional<qsizetype> position = positionOf(id))
                positions.push_back(*position);
        }
        std::sort(positions.begin(), positions.end());
    }
    removePositions(positions);
    pruneSourceApplicationFilter();

    Q_EMIT aboutToChange();
    m_selectedItemIDs.removeIf([&](const QUuid &id) { return ids.contains(id); });
    Q_EMIT selectedItemIDsChanged(m_selectedItemIDs);
    Q_EMIT aboutToChange();
    m_selectedItemIDsInSelectionOrder.removeIf([&](const QUuid &id) { return ids.contains(id); });
    Q_EMIT selectedItemIDsInSelectionOrderChanged(m_selectedItemIDsInSelectionOrder);

    if (!focusRemoved)
        return;
    std::optional<QUuid> focus;
    if (focusPosition) {
        for (qsizetype i = *focusPosition + 1; i < visibleBefore.size() && !focus; ++i) {
            if (!ids.contains(visibleBefore.at(i)))
                focus = visibleBefore.at(i);
        }
        for (qsizetype i = *focusPosition - 1; i >= 0 && !focus; --i) {
            if (!ids.contains(visibleBefore.at(i)))
                focus = visibleBefore.at(i);
        }
    } else if (const std::span<const qsizetype> visible = m_order.order(); !visible.empty()) {
        focus = m_items.at(visible.front()).id;
    }
    selectOnly(focus);
}

void AppModel::updateItem(ClipboardItem item)
{
    holdCompactly(item);
    const std::optional<qsizetype> found = positionOf(item.id);
    if (!found) {
        upsertItem(std::move(item));
        return;
    }
    const qsizetype position = *found;
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    ++m_itemsRevision;
    unindexItemAt(position);
    const ClipboardItem before = std::exchange(m_items[position], item);
    m_cache.itemReplaced(position, before, item);
    indexItemAt(position, false);
    m_order.place(position);
    Q_EMIT itemsChanged(m_items);
    if (!(before == item))
        reportChangedItems({item.id});

    // Later items of the same id go; the index of the ids knows whether there are any.
    std::vector<qsizetype> others;
    for (qsizetype i = position + 1; m_hasRepeatedIDs && i < m_items.size(); ++i) {
        if (m_items.at(i).id == item.id)
            others.push_back(i);
    }
    removePositions(others);
    pruneSourceApplicationFilter();
}

void AppModel::upsertItem(ClipboardItem item)
{
    holdCompactly(item);
    const std::vector<qsizetype> positions = positionsReplacedBy(item, item.contentKey());
    std::optional<ClipboardItem> previous; // the loaded item of the same id, which comes back with a new value
    if (const std::optional<qsizetype> same = positionOf(item.id))
        previous = m_items.at(*same);
    removePositions(positions);

    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    ++m_itemsRevision;
    m_items.prepend(item);
    m_cache.prependOne();
    m_order.prependedOne();
    if (m_positionsValid) {
        // The index keeps up: the others move down one position together, and the new item takes the first.
        --m_positionBase;
        m_positionByID.insert(item.id, m_positionBase);
    }
    indexItemAt(0, true);
    Q_EMIT itemsChanged(m_items);
    if (previous && !(*previous == item))
        reportChangedItems({item.id});

    pruneSourceApplicationFilter();
    selectOnly(item.id);
}

void AppModel::trimItems(qint64 limit)
{
    if (limit <= 0)
        limit = AppPreferences::defaultMaxHistoryItems;
    if (limit >= m_items.size())
        return;
    Q_EMIT aboutToChange();
    ++m_itemsRevision;
    m_order.truncated(qsizetype(limit));
    for (qsizetype i = qsizetype(limit); i < m_items.size(); ++i)
        unindexItemAt(i);
    if (m_positionsValid) {
        for (qsizetype i = qsizetype(limit); i < m_items.size(); ++i) {
            const auto found = m_positionByID.constFind(m_items.at(i).id);
            if (found != m_positionByID.cend() && found.value() - m_positionBase == i)
                m_positionByID.erase(found);
        }
    }
    m_items.resize(qsizetype(limit));
    m_cache.truncate(qsizetype(limit));
    Q_EMIT itemsChanged(m_items);
    pruneSourceApplicationFilter();
}

void AppModel::applyItemUpdates(QList<ClipboardItem> updates)
{
    if (updates.isEmpty())
        return;
    holdCompactly(updates);
    QHash<QUuid, qsizetype> pending;
    for (qsizetype k = 0; k < updates.size(); ++k)
        pending.insert(updates.at(k).id, k); // a later update of the same id wins
    QSet<QUuid> applied;
    QSet<QUuid> changed;
    QList<ClipboardItem> walked;
    walked.reserve(m_items.size());
    for (const ClipboardItem &item : std::as_const(m_items)) {
        const auto found = pending.constFind(item.id);
        if (found == pending.cend()) {
            walked.append(item);
            continue;
        }
        const ClipboardItem &update = updates.at(found.value());
        if (!(update == item))
            changed.insert(item.id);
        walked.append(update);
        applied.insert(item.id);
        pending.erase(found);
    }
    QList<ClipboardItem> items;
    items.reserve(updates.size() + walked.size());
    for (const ClipboardItem &update : updates) {
        if (!applied.contains(update.id))
            items.append(update);
    }
    items.append(walked);

    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.forget();
    ++m_itemsRevision;
    const QList<ClipboardItem> before = std::exchange(m_items, std::move(items));
    m_cache.listReplaced(before, m_items);
    forgetIndexes();
    Q_EMIT itemsChanged(m_items);
    reportChangedItems(changed);
    pruneSourceApplicationFilter();
}

void AppModel::pruneSourceApplicationFilter()
{
    if (m_sourceApplicationIDs.isEmpty())
        return;
    countSourceApplications();
    QSet<QString> kept = m_sourceApplicationIDs;
    kept.removeIf([&](const QString &id) { return !m_applicationCounts.contains(id); });
    if (kept.size() != m_sourceApplicationIDs.size())
        setSelectedHistoryFilterSourceApplicationIDs(kept);
}
