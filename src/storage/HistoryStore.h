#pragma once

#include "ClipboardItem.h"
#include "ClipboardKind.h"
#include "Expected.h"
#include "HistoryStoreError.h"
#include "Tag.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// How long each kind of item is kept before pruning removes it. A negative number of days keeps that kind
// forever. Favourites and tagged items are never pruned, whatever their age.
struct RetentionPolicy
{
    int textRetentionDays = -1; // text and rich text
    int imageRetentionDays = -1;
    int fileRetentionDays = -1;
    int linkRetentionDays = -1;
    int emailRetentionDays = -1;
    int colorRetentionDays = -1;
    // The moment the periods are measured back from, in calendar days of the local time zone.
    QDateTime now;
    // An item that this prune must leave alone (the capture that was just stored), so that a period of
    // 0 days never removes what the user copied a moment ago.
    std::optional<QUuid> keptItemID;

    int retentionDays(ClipboardKind kind) const;
    // Items of the kind copied strictly before this moment expire; nothing when the kind is kept forever
    // or the date cannot be formed.
    std::optional<QDateTime> cutoff(ClipboardKind kind) const;
};

// What an operation removed from the store: the ids (so that callers drop them from memory) and the files
// the removed items referred to (image assets, link-preview images and icons), which the store itself never
// deletes. The copied files of file items are the user's own and are not listed.
struct HistoryRemoval
{
    QList<QUuid> itemIDs;
    QStringList assetPaths;

    bool operator==(const HistoryRemoval &) const = default;
};

// The files of the program's own folder that an item refers to: its image, its link preview's image and icon. The
// copied files of a file item are the user's own and are not among them.
QStringList assetPathsOf(const ClipboardItem &item);

// A tag asked for by its name and colour, before the store has given it an id.
struct TagRequest
{
    QString name;
    QString color;

    bool operator==(const TagRequest &) const = default;
};

// Something about the stored history as a whole that the user is told once, when the store has opened it.
struct HistoryStoreNotice
{
    enum class Kind {
        readOnly, // the history is shown, but nothing is written to it: new copies are refused
        recoveredFromDamage, // the file was damaged; it was kept aside and what could be read goes on
        notEnoughSpace, // the history was left in its older form: the disk lacks the room to rewrite it
    };

    Kind kind;
    QString message; // in the interface language

    bool operator==(const HistoryStoreNotice &) const = default;
};

// A captured plain text too long to be held in memory whole, as the capture has it: its item holds the start of the
// text (ClipboardItem::boundedForMemory), this the whole in UTF-8, so that it is never held whole in UTF-16 as well.
struct WholeCapturedText
{
    // The whole item's search text in UTF-8, as a capture builds it: it starts with the text (a capture has no
    // title), and its UTF-16 form is what ClipboardItem::refreshingSearchText gives.
    QByteArray searchTextUtf8;
    qsizetype textUtf8Size = 0; // the bytes of the text at its start
    qsizetype textLength = 0; // the text's length in UTF-16 code units
    qsizetype searchTextLength = 0; // the search text's length in UTF-16 code units

    // The item whole: `bounded` (the item as the capture holds it) with its text and search text decoded.
    ClipboardItem wholeItem(const ClipboardItem &bounded) const;
};

// Where a reading of the history in parts stands: after the last row it read, newest first. Only the store that gave
// it knows what it holds.
struct HistoryPartPosition
{
    double copiedAt = 0; // the row's copy time as the store keeps it
    QString id;
    qint64 rowsRead = 0; // the rows read before it, for a store that counts rather than seeks

    bool operator==(const HistoryPartPosition &) const = default;
};

// Where the stored contents stand: it changes with every write, this store's own and (for a store on a file that others
// may write) any other. Two equal marks say that nothing was written between them.
struct HistoryWriteMark
{
    quint64 ownWrites = 0; // the writes this store made
    qint64 otherWrites = 0; // what the file says of the writes of others (SQLite's data_version)

    bool operator==(const HistoryWriteMark &) const = default;
};

// One part of the history read in parts: its items, newest first, and where the next part begins; none once the
// history has been read to its end.
struct HistoryPart
{
    QList<ClipboardItem> items;
    std::optional<HistoryPartPosition> next;
};

// The durable history: every item and every tag. Each operation is atomic with respect to every other, and
// the store may be used from the main thread and from one worker at a time.
class HistoryStore
{
public:
    // What a start-up load reads when it is given no sensible limit.
    static constexpr qint64 defaultRecentItemLimit = 5000;

    template<typename T> using Result = Expected<T, HistoryStoreError>;

    virtual ~HistoryStore() = default;

    // How the items read hold a long text: whole, or by its start as the history in memory holds it
    // (ClipboardItem::boundedForMemory()), cut as each item is read, so that the whole texts are never held at once.
    enum class Texts { whole, heldForMemory };
    // The newest items first, at most `limit` of them (a limit of 0 or less means the default). Rows that
    // cannot be read back are left out.
    virtual Result<QList<ClipboardItem>> loadRecentItems(qint64 limit, Texts texts = Texts::whole) = 0;
    // The newest `limit` items after `after` (from the newest of all without it), in the order loadRecentItems reads:
    // a long history read in parts, whose first part is at hand at once. Reading on from where a part ended finds the
    // rows that were older than its end then, as they are now (a row written meanwhile with a later copy time is not
    // read again). Rows that cannot be read back are left out, and still count towards the limit. This one reads the
    // newest items again up to the part, by their copy times and ids as loadRecentItems gives them; a store that can
    // seek to the part's start does so.
    virtual Result<HistoryPart> loadRecentItemsPart(
        const std::optional<HistoryPartPosition> &after, qint64 limit, Texts texts = Texts::whole);
    // What loadRecentItemOrder reads: of the favourites alone their id, copy time and favourite mark; the same of every
    // item; or of every item also its first copy time, copy count, size and copy sequence.
    enum class OrderKeys { favorites, copyTimes, whole };
    // What the history's order reads of the items its list holds, newest first: every favourite, whatever its age, and
    // the newest `limit` of the other items (a limit of 0 or less means the default), as loadRecentItems reads them;
    // with OrderKeys::favorites the favourites alone. Items that hold no more than the keys asked for. A history read
    // in parts finds from these which items its list shows first.
    virtual Result<QList<ClipboardItem>> loadRecentItemOrder(qint64 limit, OrderKeys keys);
    // Every tag, by name without regard to letter case.
    virtual Result<QList<Tag>> loadTags() = 0;
    // Merges a capture into the newest stored item of the same kind and content key, or stores it as new.
    // Answers the item as stored.
    virtual Result<ClipboardItem> insertOrMerge(const ClipboardItem &item, bool copySequenceModeEnabled) = 0;
    // insertOrMerge for a capture of a long plain text: `item` holds the start of it, `whole` all of it. Answers the
    // item as stored, as the history in memory holds it (boundedForMemory). A store that keeps its texts in UTF-8
    // writes a new text from `whole` as it is; this one decodes it.
    virtual Result<ClipboardItem> insertOrMergeText(
        const ClipboardItem &item, const WholeCapturedText &whole, bool copySequenceModeEnabled);
    // Writes the item, replacing any stored item with the same id.
    virtual Result<void> upsert(const ClipboardItem &item) = 0;
    // Writes several items in one go (one transaction). On a failed write the items before the failing one
    // stay stored and the rest are not written, as if they had been written one by one.
    virtual Result<void> upsertItems(const QList<ClipboardItem> &items) = 0;
    // An item an import brings. A picture's key does not tell one picture from another: the importer finds the stored
    // picture that shows the same image, if any.
    struct ImportedItem
    {
        ClipboardItem item;
        std::optional<QUuid> samePictureAs;
    };
    // Writes imported items in one go, as upsertItems does, except that an item the history holds already becomes that
    // item, merged as a repeated copy is (MergedCopy): the stored item of its id when that holds the same content, else
    // the newest stored item of its kind and content key, and for a picture only the item named as showing the same
    // image. An item of other content than the stored item of its id is a new item under a new id, so that no text
    // either side holds is lost and the outcome does not hang on the items' order. Answers each item as it was
    // written, in the order given. A store that cannot find items by their content writes them by id.
    virtual Result<QList<ClipboardItem>> importItems(const QList<ImportedItem> &items);
    // Every readable stored item of the kind. This one reads every item and keeps those of the kind.
    virtual Result<QList<ClipboardItem>> loadItemsOfKind(ClipboardKind kind);
    // After a paste or copy: a new copy time and/or one more copy. Nothing when the id is not stored.
    virtual Result<std::optional<ClipboardItem>> touchItem(
        const QUuid &id, const std::optional<QDateTime> &copiedAt, bool incrementCopyCount)
        = 0;
    virtual Result<void> deleteItem(const QUuid &id) = 0;
    // Removes every item, or with `keepFavorites` every item that is neither a favourite nor tagged.
    virtual Result<HistoryRemoval> clearHistory(bool keepFavorites) = 0;
    // Removes the items that the policy lets expire.
    virtual Result<HistoryRemoval> pruneItems(const RetentionPolicy &policy) = 0;
    // The tag of that name (compared without regard to the case of ASCII letters) as stored, or a new one.
    virtual Result<Tag> ensureTag(const QString &name, const QString &color) = 0;
    // Many tags as ensureTag gives each, in one go (a store with transactions writes them in one), answered
    // in the order asked. `written`, when given, is called after each tag with the number done so far, while
    // the store is still busy with the rest. On a failure the tags before the failing one stay stored, as if
    // they had been ensured one by one.
    virtual Result<QList<Tag>> ensureTags(
        const QList<TagRequest> &tags, const std::function<void(qint64 done)> &written = {});
    // Renames or recolours a tag; every stored item that carries it gets its search text rebuilt.
    virtual Result<Tag> updateTag(const Tag &tag) = 0;
    // Deletes a tag and takes it off every stored item that carries it.
    virtual Result<void> deleteTag(qint64 id) = 0;

    // For reading the whole history in portions: every stored id, newest first, then the items by id.
    virtual Result<QList<QUuid>> loadItemIDs() = 0;
    // The items of those ids that are stored and readable, in the order asked.
    virtual Result<QList<ClipboardItem>> loadItems(const QList<QUuid> &ids) = 0;

    // How many stored items carry each tag, by tag id; tags on no item are left out. This reads every item; a store
    // that can count without decoding them does so.
    virtual Result<QHash<qint64, qint64>> tagItemCounts();

    // Where the stored contents stand now: what is read after this call reflects every write made before it, and a
    // mark taken later differs from it when anything was written in between, by any command of the program or by
    // another program. What reads the history in parts compares the marks to know whether a part is still as stored.
    virtual HistoryWriteMark writeMark() = 0;

    // What the user is to be told about the history since the last call, if anything. A store that has nothing of
    // the kind to say answers nothing.
    virtual std::optional<HistoryStoreNotice> takeNotice() { return std::nullopt; }

    // A store may leave opening its history to a request: bringing an older history into the current form, or
    // salvaging a damaged one, can take long, and runs where it holds nobody up. Until it has run, every other
    // operation fails at once with HistoryStoreError::opening (which isDatabaseBusy() counts as busy).
    virtual bool isPrepared() const { return true; }
    // Opens the history and brings it into its current form; meant for a worker thread. Once; nothing for a store
    // that is prepared already.
    virtual void prepare() { }
    // From any thread: a preparation under way stops as soon as it can. What it had not finished is left as it was
    // (the next start does it again); the store then goes on with the history in the form it has.
    virtual void stopPreparing() { }
    // From any thread, when the program is going and waits for nobody: an operation running on another thread ends
    // as soon as it can with a failure, nothing of it kept (a write is undone whole), and every later one fails at
    // once. Nothing for a store whose operations are quick.
    virtual void interrupt() { }

    // What a check of the whole history came to.
    enum class WholeCheck {
        checked, // read whole: nothing to salvage, or nothing that this copy of the program may salvage
        salvaged, // damaged, and salvaged as a damaged history is (takeNotice() tells it): the history is to be loaded
                  // again
        cutShort, // another operation came, or the check was stopped: it is to be tried again later
    };
    // Meant for a worker thread, once the history is open and the program idle: reads the whole history for damage
    // that no operation has met (in what a start does not read), and salvages what it finds. It gives way to every
    // other operation: one that comes meanwhile, on any other thread, ends it at once, and so does stopChecking().
    // Nothing for a store that has no such damage to fear.
    virtual WholeCheck checkWholeHistory() { return WholeCheck::checked; }
    // From any thread: a check under way ends as soon as it can, and none begins after it (the program is going).
    virtual void stopChecking() { }
};
