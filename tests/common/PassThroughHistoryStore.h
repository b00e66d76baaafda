#pragma once

// The base of the test stores that wrap a real one to watch it or to make it fail: every operation a store must have
// goes on to the wrapped store; those a store may leave to HistoryStore's own versions (reading in parts, importing,
// the checks) stay HistoryStore's unless the test store passes them on too. A test store overrides what it watches.

#include "HistoryStore.h"

class PassThroughHistoryStore : public HistoryStore
{
public:
    Result<QList<ClipboardItem>> loadRecentItems(qint64 limit, Texts texts = Texts::whole) override
    {
        return inner().loadRecentItems(limit, texts);
    }
    Result<QList<Tag>> loadTags() override { return inner().loadTags(); }
    Result<ClipboardItem> insertOrMerge(const ClipboardItem &item, bool copySequenceModeEnabled) override
    {
        return inner().insertOrMerge(item, copySequenceModeEnabled);
    }
    Result<void> upsert(const ClipboardItem &item) override { return inner().upsert(item); }
    Result<void> upsertItems(const QList<ClipboardItem> &items) override { return inner().upsertItems(items); }
    Result<std::optional<ClipboardItem>> touchItem(
        const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount) override
    {
        return inner().touchItem(id, copiedAt, incrementCopyCount);
    }
    Result<void> deleteItem(const QUuid &id) override { return inner().deleteItem(id); }
    Result<HistoryRemoval> clearHistory(bool keepFavorites) override { return inner().clearHistory(keepFavorites); }
    Result<HistoryRemoval> pruneItems(const RetentionPolicy &policy) override { return inner().pruneItems(policy); }
    Result<Tag> ensureTag(const QString &name, const QString &color) override { return inner().ensureTag(name, color); }
    Result<Tag> updateTag(const Tag &tag) override { return inner().updateTag(tag); }
    Result<void> deleteTag(qint64 id) override { return inner().deleteTag(id); }
    Result<QList<QUuid>> loadItemIDs() override { return inner().loadItemIDs(); }
    Result<QList<ClipboardItem>> loadItems(const QList<QUuid> &ids) override { return inner().loadItems(ids); }
    HistoryWriteMark writeMark() override { return inner().writeMark(); }

protected:
    // The wrapped store.
    virtual HistoryStore &inner() = 0;
};
