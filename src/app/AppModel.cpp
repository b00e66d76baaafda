#include "AppModel.h"

#include "Localization.h"
#include "MemoryTuning.h"
#include "TextUtilities.h"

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
    , m_order(m_index)
    , m_index(m_order)
{
    m_order.setPreferences(m_preferences.pinFavoritesToTop, m_preferences.copySequenceModeEnabled);
}

// --- Members ---------------------------------------------------------------------------------------------------------

void AppModel::setItems(QList<ClipboardItem> loaded)
{
    m_index.holdCompactly(loaded);
    Q_EMIT aboutToChange();
    QList<ClipboardItem> before = m_index.replaceAll(std::move(loaded));
    Q_EMIT itemsChanged(items());
    reportChangedItems(replacedItems(before, items()));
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
    m_order.setSearchQuery(query);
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
    if (orderChanges)
        Q_EMIT visibleOrderWillChange();
    m_order.setPreferences(preferences.pinFavoritesToTop, preferences.copySequenceModeEnabled);
    m_preferences = preferences;
    Q_EMIT preferencesChanged(m_preferences);
}

void AppModel::setHistorySortOption(HistorySortOption option)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.setSort(option, m_isHistorySortReversed);
    m_historySortOption = option;
    Q_EMIT historySortOptionChanged(m_historySortOption);
}

void AppModel::setHistorySortReversed(bool reversed)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.setSort(m_historySortOption, reversed);
    m_isHistorySortReversed = reversed;
    Q_EMIT isHistorySortReversedChanged(m_isHistorySortReversed);
}

void AppModel::setSelectedHistoryFilterContentTypes(const QSet<HistoryFilterContentType> &types)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.setContentTypes(types);
    m_contentTypes = types;
    Q_EMIT selectedHistoryFilterContentTypesChanged(m_contentTypes);
}

void AppModel::setSelectedHistoryFilterTagIDs(const QSet<qint64> &ids)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.setTagIDs(ids);
    m_tagIDs = ids;
    Q_EMIT selectedHistoryFilterTagIDsChanged(m_tagIDs);
}

void AppModel::setSelectedHistoryFilterSourceApplicationIDs(const QSet<QString> &ids)
{
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_order.setSourceApplicationIDs(ids);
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
    return items().at(visible.front());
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
        if (m_selectedItemIDs.contains(items().at(position).id))
            result.append(items().at(position));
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

QList<ClipboardItem> AppModel::visibleAmong(const QList<ClipboardItem> &candidates) const
{
    if (candidates.isEmpty() || !narrowsItems())
        return candidates;
    // The order the list shows, kept between reads, rather than a search of every text again.
    const std::span<const qsizetype> order = m_order.order();
    std::vector<char> visible(size_t(items().size()), 0);
    for (const qsizetype position : order)
        visible[size_t(position)] = 1;
    QSet<QUuid> repeatedVisibleIDs; // where an id is held twice, it is visible when any of its items is
    if (m_index.hasRepeatedIDs()) {
        for (const qsizetype position : order)
            repeatedVisibleIDs.insert(items().at(position).id);
    }
    const auto isVisible = [&](const QUuid &id) {
        if (m_index.hasRepeatedIDs())
            return repeatedVisibleIDs.contains(id);
        const std::optional<qsizetype> position = m_index.positionOf(id);
        return position && visible[size_t(*position)];
    };
    QList<ClipboardItem> result;
    for (const ClipboardItem &item : candidates) {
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
    if (qsizetype(positions.size()) == items().size()) {
        qsizetype expected = 0;
        if (std::all_of(positions.begin(), positions.end(), [&](qsizetype p) { return p == expected++; }))
            return items();
    }
    QList<ClipboardItem> result;
    result.reserve(qsizetype(positions.size()));
    for (const qsizetype position : positions)
        result.append(items().at(position));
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
        ids.append(items().at(position).id);
    return ids;
}

void AppModel::workOutIndexes() const
{
    m_index.workOut();
    (void)m_order.order();
}

std::vector<const ClipboardItem *> AppModel::visibleItems() const
{
    const std::span<const qsizetype> order = m_order.order();
    std::vector<const ClipboardItem *> visible;
    visible.reserve(order.size());
    for (const qsizetype position : order)
        visible.push_back(&items().at(position));
    return visible;
}

const ClipboardItem *AppModel::firstVisibleItem(const std::function<bool(const ClipboardItem &)> &passes) const
{
    const std::optional<qsizetype> first
        = m_order.firstPositionWhere([&](qsizetype position) { return passes(items().at(position)); });
    return first ? &items().at(*first) : nullptr;
}

bool AppModel::isVisibleItem(const QUuid &id) const
{
    const std::optional<qsizetype> position = m_index.positionOf(id);
    if (!position)
        return false;
    if (!narrowsItems())
        return true;
    const std::span<const qsizetype> order = m_order.order();
    if (m_index.hasRepeatedIDs()) // visible when any of the items that hold the id is
        return std::any_of(order.begin(), order.end(), [&](qsizetype p) { return items().at(p).id == id; });
    return std::find(order.begin(), order.end(), *position) != order.end();
}

std::optional<QUuid> AppModel::visibleItemIDAt(qsizetype index) const
{
    const std::span<const qsizetype> order = m_order.order();
    if (index < 0 || size_t(index) >= order.size())
        return std::nullopt;
    return items().at(order[size_t(index)]).id;
}

const ClipboardItem *AppModel::item(const QUuid &id) const
{
    const std::optional<qsizetype> position = m_index.positionOf(id);
    return position ? &items().at(*position) : nullptr;
}

bool AppModel::sortsBefore(const ClipboardItem &a, const ClipboardItem &b) const
{
    return m_order.currentOrder().sortsBefore(HistoryVisibleOrder::sortKey(a), HistoryVisibleOrder::sortKey(b));
}

std::strong_ordering AppModel::compareForSort(const ClipboardItem &a, const ClipboardItem &b) const
{
    return m_order.currentOrder().compareForSort(HistoryVisibleOrder::sortKey(a), HistoryVisibleOrder::sortKey(b));
}

QList<HistorySourceApplication> AppModel::sourceApplications() const
{
    return m_index.sourceApplications(
        [this](const HistorySourceApplication &application) { return applicationPath(application).has_value(); });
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
    noteLeavingWhileReading(positions);
    Q_EMIT aboutToChange();
    m_index.remove(positions);
    Q_EMIT itemsChanged(items());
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
            const QUuid &id = items().at(position).id;
            if (!focusPosition && id == *m_selectedItemID)
                focusPosition = visibleBefore.size();
            visibleBefore.append(id);
        }
    }

    removePositions(m_index.positionsOf(ids));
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
        focus = items().at(visible.front()).id;
    }
    selectOnly(focus);
}

void AppModel::updateItem(ClipboardItem item)
{
    m_index.holdCompactly(item);
    const std::optional<qsizetype> found = m_index.positionOf(item.id);
    if (!found) {
        upsertItem(std::move(item));
        return;
    }
    const qsizetype position = *found;
    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    const ClipboardItem before = m_index.replaceAt(position, item);
    Q_EMIT itemsChanged(items());
    if (!(before == item))
        reportChangedItems({item.id});

    // Later items of the same id go.
    removePositions(m_index.laterPositionsOfSameID(position));
    pruneSourceApplicationFilter();
}

void AppModel::upsertItem(ClipboardItem item)
{
    m_index.holdCompactly(item);
    noteCameInWhileReading(item);
    const std::vector<qsizetype> positions = m_index.positionsReplacedBy(item);
    std::optional<ClipboardItem> previous; // the loaded item of the same id, which comes back with a new value
    if (const std::optional<qsizetype> same = m_index.positionOf(item.id))
        previous = items().at(*same);
    removePositions(positions);

    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    m_index.prepend(item);
    Q_EMIT itemsChanged(items());
    if (previous && !(*previous == item))
        reportChangedItems({item.id});

    pruneSourceApplicationFilter();
    selectOnly(item.id);
}

void AppModel::trimItems(qint64 limit)
{
    if (limit <= 0)
        limit = AppPreferences::defaultMaxHistoryItems;
    if (limit >= items().size())
        return;
    // Every favourite stays: the limit counts the others, and the last of them go.
    qsizetype excess = items().size() - m_index.favoriteCount() - qsizetype(limit);
    if (excess <= 0)
        return;
    std::vector<qsizetype> leaving;
    for (qsizetype position = items().size() - 1; position >= 0 && excess > 0; --position) {
        if (!items().at(position).isFavorite) {
            leaving.push_back(position);
            --excess;
        }
    }
    std::reverse(leaving.begin(), leaving.end());
    Q_EMIT aboutToChange();
    if (leaving.back() - leaving.front() + 1 == qsizetype(leaving.size()) && leaving.back() == items().size() - 1)
        m_index.truncate(leaving.front());
    else
        m_index.remove(leaving);
    Q_EMIT itemsChanged(items());
    pruneSourceApplicationFilter();
}

void AppModel::applyItemUpdates(QList<ClipboardItem> updates)
{
    if (updates.isEmpty())
        return;
    m_index.holdCompactly(updates);
    // Of two updates of one id the later wins.
    QHash<QUuid, qsizetype> latest;
    latest.reserve(updates.size());
    for (qsizetype k = 0; k < updates.size(); ++k)
        latest.insert(updates.at(k).id, k);
    // A loaded item is replaced where it stands (the first of its id); an id that is no longer loaded comes back at
    // the front once, with its last update, in the order in which the ids first come among the updates.
    std::vector<std::pair<qsizetype, qsizetype>> replaced; // the position, the update
    std::vector<qsizetype> returning;
    QSet<QUuid> returned;
    for (qsizetype k = 0; k < updates.size(); ++k) {
        const QUuid &id = updates.at(k).id;
        if (const std::optional<qsizetype> position = m_index.positionOf(id)) {
            if (latest.value(id) == k)
                replaced.emplace_back(*position, k);
        } else if (!returned.contains(id)) {
            returned.insert(id);
            returning.push_back(latest.value(id));
        }
    }
    QSet<QUuid> changed;
    for (const auto &[position, k] : replaced) {
        if (!(items().at(position) == updates.at(k)))
            changed.insert(updates.at(k).id);
    }

    Q_EMIT aboutToChange();
    Q_EMIT visibleOrderWillChange();
    // Each change in place keeps the indexes and the visible order in step at the cost of a few lookups; a batch that
    // changes much of the list is cheaper as a new list, whose indexes and order are worked out again once.
    constexpr qsizetype fewUpdates = 64;
    if (updates.size() <= std::max(fewUpdates, items().size() / 64)) {
        for (const auto &[position, k] : replaced)
            m_index.replaceAt(position, updates.at(k));
        for (auto k = returning.crbegin(); k != returning.crend(); ++k)
            m_index.prepend(updates.at(*k));
    } else {
        QList<ClipboardItem> merged;
        merged.reserve(qsizetype(returning.size()) + items().size());
        for (const qsizetype k : returning)
            merged.append(updates.at(k));
        merged.append(items());
        for (const auto &[position, k] : replaced)
            merged[qsizetype(returning.size()) + position] = updates.at(k);
        m_index.replaceAll(std::move(merged));
    }
    Q_EMIT itemsChanged(items());
    reportChangedItems(changed);
    pruneSourceApplicationFilter();
}

void AppModel::pruneSourceApplicationFilter()
{
    if (m_sourceApplicationIDs.isEmpty())
        return;
    QSet<QString> kept = m_sourceApplicationIDs;
    kept.removeIf([&](const QString &id) { return !m_index.hasSourceApplication(id); });
    if (kept.size() != m_sourceApplicationIDs.size())
        setSelectedHistoryFilterSourceApplicationIDs(kept);
}

// --- Reading in parts ------------------------------------------------------------------------------------------------

void AppModel::beginReadingInParts()
{
    m_readingInParts.emplace();
}

void AppModel::endReadingInParts()
{
    m_readingInParts.reset();
}

size_t AppModel::readingKeyOf(const ClipboardItem &item)
{
    return qHashMulti(0, item.kind.rawValue(), HistoryItemCache::contentKeyHash(item.contentKey()));
}

void AppModel::noteCameInWhileReading(const ClipboardItem &item)
{
    if (m_readingInParts)
        m_readingInParts->keysThatCameIn.insert(readingKeyOf(item), {item.kind, item.contentKey()});
}

bool AppModel::cameInWhileReading(const ClipboardItem &item) const
{
    if (!m_readingInParts || m_readingInParts->keysThatCameIn.isEmpty())
        return false;
    const auto [from, to] = m_readingInParts->keysThatCameIn.equal_range(readingKeyOf(item));
    if (from == to)
        return false;
    // Two keys may hash alike: only the same key counts.
    const QString key = item.contentKey();
    return std::any_of(from, to, [&](const std::pair<ClipboardKind, QString> &noted) {
        return noted.first == item.kind && noted.second == key;
    });
}

void AppModel::noteLeavingWhileReading(const std::vector<qsizetype> &positions)
{
    if (!m_readingInParts)
        return;
    for (const qsizetype position : positions)
        m_readingInParts->idsThatLeft.insert(items().at(position).id);
}

bool AppModel::appendOlderItems(QList<ClipboardItem> older, qint64 limit)
{
    if (limit <= 0)
        limit = AppPreferences::defaultMaxHistoryItems;
    const QSet<QUuid> left = m_readingInParts ? m_readingInParts->idsThatLeft : QSet<QUuid>();
    QSet<QUuid> appended;
    older.removeIf([&](const ClipboardItem &item) {
        if (m_index.positionOf(item.id) || left.contains(item.id) || appended.contains(item.id))
            return true;
        if (cameInWhileReading(item))
            return true;
        appended.insert(item.id);
        return false;
    });
    // Every favourite comes in; the limit counts the others.
    qsizetype room = std::max<qsizetype>(0, qsizetype(limit) - (items().size() - m_index.favoriteCount()));
    older.removeIf([&room](const ClipboardItem &item) { return !item.isFavorite && room-- <= 0; });
    if (!older.isEmpty()) {
        m_index.holdCompactly(older);
        Q_EMIT aboutToChange();
        // Older items take their places in the order without moving the others among themselves, so that paste-next
        // and the list keep what they hold: no visibleOrderWillChange.
        m_index.append(std::move(older));
        Q_EMIT itemsChanged(items());
    }
    return items().size() - m_index.favoriteCount() >= limit;
}
