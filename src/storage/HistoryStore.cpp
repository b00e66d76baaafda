#include "HistoryStore.h"

#include "AppPreferences.h"
#include "Coding.h"
#include "SharedText.h"

#include <limits>

int RetentionPolicy::retentionDays(ClipboardKind kind) const
{
    return retentionDaysField(*this, kind);
}

std::optional<QDateTime> RetentionPolicy::cutoff(ClipboardKind kind) const
{
    const int days = retentionDays(kind);
    if (days < 0 || !now.isValid())
        return std::nullopt;
    // Calendar days in local time, so that a day across a daylight-saving change is still one day.
    const QDateTime result = now.toLocalTime().addDays(-qint64(days));
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QStringList assetPathsOf(const ClipboardItem &item)
{
    QStringList paths;
    auto add = [&paths](const std::optional<QString> &path) {
        if (path && !path->isEmpty())
            paths.append(*path);
    };
    add(item.extras().assetPath);
    if (item.extras().linkPreviewDetails) {
        add(item.extras().linkPreviewDetails->imagePath);
        add(item.extras().linkPreviewDetails->faviconPath);
    }
    return paths;
}

ClipboardItem WholeCapturedText::wholeItem(const ClipboardItem &bounded) const
{
    ClipboardItem whole = bounded;
    whole.mutableExtras().textBound.reset();
    whole.searchText = HeldText::fromUtf8(searchTextUtf8);
    whole.text = whole.searchText.sharedPart(0, textLength);
    return whole;
}

HistoryStore::Result<ClipboardItem> HistoryStore::insertOrMergeText(
    const ClipboardItem &item, const WholeCapturedText &whole, bool copySequenceModeEnabled)
{
    auto stored = insertOrMerge(whole.wholeItem(item), copySequenceModeEnabled);
    if (!stored)
        return stored;
    return stored->boundedForMemory();
}

HistoryStore::Result<HistoryPart> HistoryStore::loadRecentItemsPart(
    const std::optional<HistoryPartPosition> &after, qint64 limit, Texts texts)
{
    if (limit <= 0)
        limit = defaultRecentItemLimit;
    // The position of an item as the part's end keeps it: its copy time in seconds, and its id.
    const auto positionOf = [](const ClipboardItem &item) {
        return HistoryPartPosition {double(item.copiedAt.toMSecsSinceEpoch()) / 1000.0, Coding::uuidString(item.id), 0};
    };
    const auto olderThanAfter = [&](const ClipboardItem &item) {
        if (!after)
            return true;
        const HistoryPartPosition position = positionOf(item);
        return position.copiedAt < after->copiedAt || (position.copiedAt == after->copiedAt && position.id < after->id);
    };
    // The rows read before are a guess at where the part begins: rows may have gone or come meanwhile, so the newest
    // items are read, as many again each time, until the part is found whole or the history ends.
    qint64 reading = (after ? after->rowsRead : 0) + limit;
    for (;;) {
        auto items = loadRecentItems(reading, texts);
        if (!items)
            return Result<HistoryPart>::failure(items.error());
        HistoryPart part;
        qsizetype rows = 0; // the rows up to the part's end
        for (const ClipboardItem &item : std::as_const(*items)) {
            if (part.items.size() == limit)
                break;
            ++rows;
            if (olderThanAfter(item))
                part.items.append(item);
        }
        const bool ended = items->size() < reading;
        if (part.items.size() == limit || ended) {
            if (part.items.size() == limit) {
                part.next = positionOf(part.items.last());
                part.next->rowsRead = rows;
            }
            return part;
        }
        reading *= 2;
    }
}

HistoryStore::Result<QList<ClipboardItem>> HistoryStore::loadRecentItemOrder(qint64 limit, OrderKeys keys)
{
    if (limit <= 0)
        limit = defaultRecentItemLimit;
    // Every item whole: a store that keeps the order's members apart reads them alone.
    auto items = loadRecentItems(std::numeric_limits<qint64>::max(), Texts::heldForMemory);
    if (!items)
        return items;
    qint64 others = 0;
    items->removeIf([&](const ClipboardItem &item) {
        return !item.isFavorite && (keys == OrderKeys::favorites || others++ >= limit);
    });
    return items;
}

HistoryStore::Result<QList<ClipboardItem>> HistoryStore::importItems(const QList<ImportedItem> &imported)
{
    QList<ClipboardItem> items;
    items.reserve(imported.size());
    for (const ImportedItem &one : imported)
        items.append(one.item);
    if (auto written = upsertItems(items); !written)
        return Result<QList<ClipboardItem>>::failure(written.error());
    return items;
}

HistoryStore::Result<QList<ClipboardItem>> HistoryStore::loadItemsOfKind(ClipboardKind kind)
{
    const auto ids = loadItemIDs();
    if (!ids)
        return Result<QList<ClipboardItem>>::failure(ids.error());
    auto items = loadItems(*ids);
    if (!items)
        return items;
    items->removeIf([kind](const ClipboardItem &item) { return item.kind != kind; });
    return items;
}

HistoryStore::Result<QList<Tag>> HistoryStore::ensureTags(
    const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written)
{
    QList<Tag> ensured;
    ensured.reserve(tags.size());
    for (const TagRequest &request : tags) {
        auto tag = ensureTag(request.name, request.color);
        if (!tag)
            return Result<QList<Tag>>::failure(tag.error());
        ensured.append(*tag);
        if (written)
            written(ensured.size());
    }
    return ensured;
}

HistoryStore::Result<QHash<qint64, qint64>> HistoryStore::tagItemCounts()
{
    using R = Result<QHash<qint64, qint64>>;
    const auto ids = loadItemIDs();
    if (!ids)
        return R::failure(ids.error());
    const auto items = loadItems(*ids);
    if (!items)
        return R::failure(items.error());
    QHash<qint64, qint64> counts;
    for (const ClipboardItem &item : *items) {
        for (qint64 tag : item.extras().tags)
            ++counts[tag];
    }
    return counts;
}
