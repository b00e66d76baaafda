#pragma once

#include "CaseFoldedText.h"
#include "ClipboardItem.h"
#include "HistorySourceApplication.h"
#include "SearchTextArena.h"

#include <QList>
#include <QString>

#include <QHash>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// What the index of the loaded items works out from each item for searching, filtering, sorting and duplicate
// detection, kept between reads so that a search as the user types does not fold every text again and a capture does
// not compute every content key again. Values are worked out at their first use.
//
// Entries follow the list of the index that owns the cache (HistoryItemIndex) by position. The index reports every
// change it makes to the list, with the items before and after, and an entry keeps only the values whose item fields
// stayed the same; reads then trust the entries.
class HistoryItemCache
{
public:
    // The list went from `before` to `after` as a whole: entries follow their items by id.
    void listReplaced(const QList<ClipboardItem> &before, const QList<ClipboardItem> &after);
    // The item at this position was replaced.
    void itemReplaced(qsizetype position, const ClipboardItem &before, const ClipboardItem &after);
    // The elements at these positions left the list (positions ascending).
    void removePositions(const std::vector<qsizetype> &positions);
    // A new element went to the front of the list.
    void prependOne();
    // New elements went to the end of the list.
    void appendEntries(qsizetype count);
    // The list was cut to its first `count` elements.
    void truncate(qsizetype count);

    // Whether the item's search text holds `needle`, both case-folded: a search without regard to case.
    bool searchTextContains(qsizetype position, const ClipboardItem &item, const CaseFoldedText &needle);
    // For an item that holds only the start of its text: whether what it holds shows that its whole search text
    // holds `needle` (false when it cannot tell).
    bool wholeSearchTextSurelyContains(qsizetype position, const ClipboardItem &item, const CaseFoldedText &needle);
    // The same for the items at these positions of `items` (the index's list), in one pass: found[k] tells of
    // positions[k]. An item that holds only the start of its text is answered by `bounded` instead, where given.
    void findInSearchTexts(const QList<ClipboardItem> &items, std::span<const qsizetype> positions,
        const CaseFoldedText &needle, const std::function<bool(qsizetype position)> &bounded, std::vector<char> &found);
    // Whether the item's content key is `key`, whose hash is `keyHash`. Only the key's hash is kept, so that a key as
    // long as the item's text is not held a second time; a match is confirmed with the key itself.
    bool hasContentKey(qsizetype position, const ClipboardItem &item, const QString &key, size_t keyHash);
    // The contentKeyHash of the item's own content key.
    size_t contentKeyHashOf(qsizetype position, const ClipboardItem &item);
    // The hash of a content key that hasContentKey takes. A long key (the text of a large item) is hashed by its
    // length and its two ends, so that a capture of many megabytes costs the window's thread no pass over its text;
    // equal keys still hash alike, and a match is confirmed with the key itself. The hash fits in 32 bits.
    static size_t contentKeyHash(const QString &key);
    // The item's source application entry (its id is the filter token); none when the item names none. Items of the
    // same application share one entry, which lives as long as the cache.
    const HistorySourceApplication *sourceApplication(qsizetype position, const ClipboardItem &item);
    // Whether the item has file paths and every one of them names an image file.
    bool hasOnlyImageFiles(qsizetype position, const ClipboardItem &item);

    // The item's dates in milliseconds since 1970, for sorting; an invalid date is the earliest of all.
    struct Dates
    {
        qint64 copiedAt = 0;
        qint64 firstCopiedAt = 0;
        std::optional<qint64> copySequence;
    };
    Dates dates(qsizetype position, const ClipboardItem &item);
    // The same conversion without a cache.
    static qint64 msecsOf(const QDateTime &date);

private:
    enum Value : quint8 {
        Key = 2,
        Application = 4,
        Images = 8,
        DatesReady = 16,
        HasCopySequence = 32, // the dates' copy sequence holds
    };
    // Where an item's folded search text is held.
    enum class SearchUnits : quint8 {
        latin1, // in the arena, one byte a character
        utf16, // in the arena
        own, // in a folded text of its own: a long text, or one that folding leaves as it is and does not fit Latin-1
    };
    // Each item's folded search text, made by the first search that reads it. Apart from the entries and small,
    // so that a search over a long history reads little besides the texts. A slot owns the folded text of its own
    // that it points to (which may share the item's buffer): it goes with the slot.
    struct SearchSlot
    {
        SearchSlot() = default;
        SearchSlot(SearchSlot &&other) noexcept { *this = std::move(other); }
        SearchSlot &operator=(SearchSlot &&other) noexcept
        {
            if (this != &other) {
                releaseOwn();
                data = std::exchange(other.data, nullptr);
                size = other.size;
                ready = other.ready;
                bounded = other.bounded;
                units = other.units;
                wholeFront = other.wholeFront;
                other.ready = false;
                other.units = SearchUnits::latin1;
            }
            return *this;
        }
        ~SearchSlot() { releaseOwn(); }
        const CaseFoldedText &own() const { return *static_cast<const CaseFoldedText *>(data); }
        void takeOwn(std::unique_ptr<const CaseFoldedText> folded)
        {
            releaseOwn();
            units = SearchUnits::own;
            data = folded.release();
        }

        const void *data = nullptr; // in m_searchTexts, or the folded text of its own
        quint32 size = 0; // code units in the arena
        bool ready : 1 = false;
        bool bounded : 1 = false; // the item holds only the start of its text
        SearchUnits units : 2 = SearchUnits::latin1;
        // For an item that holds the start of its text: how many folded units at the front of its search text are
        // the front of its whole search text too (the title and the text's start); none when that is not known.
        quint16 wholeFront = 0;

    private:
        void releaseOwn()
        {
            if (units == SearchUnits::own)
                delete static_cast<const CaseFoldedText *>(data);
            data = nullptr;
            units = SearchUnits::latin1;
        }
    };
    static_assert(sizeof(SearchSlot) <= 16, "one for every item of a long history that was searched");
    // One for each item of a long history, so kept small: what is often absent takes a pointer's room.
    struct Entry
    {
        quint8 ready = 0; // which values below hold
        bool onlyImages = false;
        // The index of the item's application entry in m_applications, plus one; 0 for none. An application past
        // the last index this holds is looked up at each read (Application stays unset).
        quint16 application = 0;
        quint32 keyHash = 0;
        // The dates, without an optional's room: HasCopySequence tells whether the copy sequence in m_copySequences
        // holds.
        qint64 copiedAt = 0;
        qint64 firstCopiedAt = 0;
    };
    static_assert(sizeof(Entry) <= 24, "one for every item of a long history");

    // The values of `entry` and `slot` (where there is one) that the change from `before` to `after` leaves true.
    static void keepWhatHolds(Entry &entry, SearchSlot *slot, const ClipboardItem &before, const ClipboardItem &after);
    // Whether the start of its text that the item holds shows that its whole search text holds `needle`: a match
    // within its front (title and text), or after its text. No answer either way otherwise.
    bool heldStartShowsMatch(const SearchSlot &slot, const CaseFoldedText &needle) const;
    // The item's search slot; none before the first search.
    SearchSlot *searchSlot(qsizetype position);
    void makeSearchSlots();
    // Folds the item's search text into its slot.
    void foldSearchText(qsizetype position, const ClipboardItem &item);
    // Writes the arena's live texts into a new one, in the list's order, once most of it is dead.
    void compactSearchTexts();
    static bool inArena(const SearchSlot &slot) { return slot.ready && slot.units != SearchUnits::own; }
    static qsizetype arenaBytes(const SearchSlot &slot);
    template<typename Unit>
    void findInRun(std::span<const qsizetype> positions, size_t from, size_t to, const CaseFoldedText &needle,
        std::vector<char> &found) const;

    // A deque, so that the entry of a new capture goes to the front without moving those of a long history.
    std::deque<Entry> m_entries;
    // One for each entry from the first search on: a history that is never searched needs none.
    std::deque<SearchSlot> m_search;
    // The copy sequences of the entries' dates, one for each entry from the first item that has one on: a history
    // copied outside copy-sequence mode needs none.
    std::deque<qint64> m_copySequences;
    // The folded search texts of the entries, in the order the searches first read them, and when they are
    // worked out again: once the arena has grown past this, its live bytes are counted.
    SearchTextArena m_searchTexts;
    qsizetype m_searchTextsCheckAbove = 0;
    // The application entries (none for a name that names no application), and their indexes by the name and
    // desktop-entry id as items record them.
    std::vector<std::unique_ptr<const HistorySourceApplication>> m_applications;
    QHash<QString, qsizetype> m_applicationIndexes;
};
