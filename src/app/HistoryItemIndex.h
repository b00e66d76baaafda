#pragma once

#include "CaseFoldedText.h"
#include "ClipboardItem.h"
#include "CompactHolding.h"
#include "FlatTable.h"
#include "HistoryItemCache.h"
#include "HistoryItemIndexObserver.h"
#include "HistorySourceApplication.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// The loaded history in list order, and the one owner of what is known of where its items are: the position of each
// id, which items share a content key, how many items each source application has, the names the items share, what
// each item gives for searching, sorting and filtering (HistoryItemCache), and the answers of the whole-text search
// for an item that holds only the start of its text. Every change of the list goes through one of its changes, which
// keeps all of these in step and tells its observer (the visible order, which follows it). What is not needed yet is
// worked out at its first read. GUI thread only.
class HistoryItemIndex final
{
public:
    // The observer is told of every change of the list as it happens.
    explicit HistoryItemIndex(HistoryItemIndexObserver &observer);

    const QList<ClipboardItem> &items() const { return m_items; }
    // Changes with every change of the list.
    quint64 revision() const { return m_revision; }

    // --- Changes -----------------------------------------------------------------------------------------------------

    // What comes into the list: a very long text cut to its start, application names shared (CompactHolding). A list
    // held so already is not copied.
    void holdCompactly(ClipboardItem &item);
    void holdCompactly(QList<ClipboardItem> &items);
    // The list is replaced as a whole: every index is built again when next read, and the order is worked out again.
    // Gives the list it held before.
    QList<ClipboardItem> replaceAll(QList<ClipboardItem> items);
    // The items at these positions (ascending) leave the list.
    void remove(const std::vector<qsizetype> &positions);
    // The item at this position is replaced; gives the one it held before.
    ClipboardItem replaceAt(qsizetype position, ClipboardItem item);
    // The item goes to the front of the list (beside another of its id, should one be loaded: that one is no longer
    // the first of the id).
    void prepend(ClipboardItem item);
    // The list keeps its first `count` items.
    void truncate(qsizetype count);
    // Older items go to the end of the list, in their order (a history read in parts): the indexes that are built take
    // them in, and the order is worked out again.
    void append(QList<ClipboardItem> items);

    // --- Positions ---------------------------------------------------------------------------------------------------

    // The position of the first item with this id; none when the id is not loaded.
    std::optional<qsizetype> positionOf(const QUuid &id) const;
    // Whether two loaded items share an id.
    bool hasRepeatedIDs() const;
    // The positions of every item with one of these ids, ascending.
    std::vector<qsizetype> positionsOf(const QSet<QUuid> &ids) const;
    // The positions after this one of the items with its id, ascending.
    std::vector<qsizetype> laterPositionsOfSameID(qsizetype position) const;
    // The positions of the items that a capture of `item` replaces: those of its id, and those of its kind with its
    // content key. Ascending.
    std::vector<qsizetype> positionsReplacedBy(const ClipboardItem &item) const;
    // Works out now the indexes of the ids, the content keys and the source applications, which are otherwise worked
    // out when first needed after the list was replaced.
    void workOut() const;
    // How many of the items are favourites; counted at the first read after the list was replaced, and kept since.
    qsizetype favoriteCount() const;

    // --- What the items give -----------------------------------------------------------------------------------------

    const HistorySourceApplication *sourceApplication(qsizetype position) const
    {
        return m_cache.sourceApplication(position, m_items.at(position));
    }
    bool hasOnlyImageFiles(qsizetype position) const
    {
        return m_cache.hasOnlyImageFiles(position, m_items.at(position));
    }
    HistoryItemCache::Dates dates(qsizetype position) const { return m_cache.dates(position, m_items.at(position)); }

    // --- Search ------------------------------------------------------------------------------------------------------

    // Where an item holds only the start of its text, a search reads the whole search text from the store through
    // this; it answers whether the text contains the folded query, or nothing when it cannot be read (the start in
    // memory is then searched).
    using WholeTextSearch = std::function<std::optional<bool>(const QUuid &id, const CaseFoldedText &query)>;
    void setWholeTextSearch(WholeTextSearch search) { m_wholeTextSearch = std::move(search); }
    // Whether the search text of the item at this position, the whole of it also where memory holds only its start,
    // contains the query.
    bool searchTextContains(qsizetype position, const CaseFoldedText &query) const;
    // The same for the items at these positions, in one pass: an element for each position.
    std::vector<char> searchTextsContain(std::span<const qsizetype> positions, const CaseFoldedText &query) const;
    // How many times a whole text that a search needed could not be read (so the start in memory was searched).
    quint64 unreadWholeTexts() const { return m_unreadWholeTexts; }

    // --- Source applications -----------------------------------------------------------------------------------------

    // Whether a loaded item was copied from the source application of this id.
    bool hasSourceApplication(const QString &id) const;
    // The applications the loaded items were copied from, one entry per id, sorted by name: of the variants of an
    // id, the first in the list's order, unless a later one is installed and it is not. Kept until an application or
    // a variant comes or goes, so `installed` must answer alike for the life of the index.
    QList<HistorySourceApplication> sourceApplications(
        const std::function<bool(const HistorySourceApplication &)> &installed) const;

private:
    // Build the index of the ids, that of the content keys and the counts of the source applications when they are
    // not built.
    void indexPositions() const;
    void indexContentKeys() const;
    void countSourceApplications() const;
    // The indexes of content keys and source applications gain the item at this position (`newest`: a capture at
    // the front) or lose it before it leaves the list; each index that is not built yet is left alone.
    void indexItemAt(qsizetype position, bool newest);
    void unindexItemAt(qsizetype position);
    struct ApplicationVariant;
    // The variants counted for the application's id (made empty where there are none) and the place of its own
    // variant among them, -1 where it has none.
    std::pair<QList<ApplicationVariant> &, qsizetype> countedVariant(const HistorySourceApplication &application);
    void removeOne(qsizetype position);
    void removeMany(const std::vector<qsizetype> &positions);
    // The index of the ids moves the items at positions [from, to) by `by`; called before the list changes.
    void shiftPositions(qsizetype from, qsizetype to, qsizetype by);
    // The entry of the id in the index of the ids, and the position an entry holds or will hold.
    quint32 *positionSlot(const QUuid &id) const;
    qsizetype positionIn(quint32 word) const { return qint32(word - quint32(m_positionBase)); }
    quint32 positionWord(qsizetype position) const { return quint32(position + m_positionBase); }
    static quint32 idHash(const QUuid &id);
    // The hash of the content key of the item whose entry lies at this place of the index of the ids.
    quint32 contentKeyHashAt(quint32 place) const;
    // The index of the ids gains the id at this position, or its entry moves there when it has one.
    void setPosition(const QUuid &id, qsizetype position) const;
    // The same for an id the index of the ids does not hold.
    void insertPosition(const QUuid &id, qsizetype position) const;
    // The index of the content keys is dropped, to be built again when next needed: the index of the ids, whose
    // entries it names by their places, is built again, or it cannot name an item (two items share an id).
    void forgetContentKeys() const;
    void forgetIndexes();

    HistoryItemIndexObserver &m_observer;
    QList<ClipboardItem> m_items;
    quint64 m_revision = 0;
    mutable HistoryItemCache m_cache;
    CompactHolding m_holding;

    // The items' positions by id, plus m_positionBase (modulo 2^32), which a capture lowers by one instead of moving
    // every entry. One entry per id; the entry holds the position alone, and the id is the item's there.
    mutable FlatTable<quint32> m_positionByID;
    mutable qsizetype m_positionBase = 0;
    mutable bool m_positionsValid = false;
    // Whether two loaded items share an id, as of the last build of the index of the ids.
    mutable bool m_hasRepeatedIDs = false;
    // The items by the hash of their content keys (folded to 32 bits), built at the first capture: each entry holds
    // the place of the item's entry in the index of the ids, and its hash is the one the cache keeps for the item.
    // Built only while that index is and no two items share an id.
    mutable FlatTable<quint32> m_itemsByContentKey;
    mutable bool m_contentKeysValid = false;
    // The source applications of the items by id, each with its variants (a name may come with several desktop
    // entries) in the order of the list and the number of items of each; built at the first read.
    struct ApplicationVariant
    {
        HistorySourceApplication application;
        qsizetype count = 0;
    };
    mutable QHash<QString, QList<ApplicationVariant>> m_applicationCounts;
    mutable bool m_applicationCountsValid = false;
    // The favourites among the items, once counted.
    mutable std::optional<qsizetype> m_favoriteCount;
    // The list sourceApplications() gives, kept until an application or a variant comes or goes.
    mutable std::optional<QList<HistorySourceApplication>> m_sourceApplications;

    WholeTextSearch m_wholeTextSearch;
    // The answers of the whole-text search for the items that hold only the start of their text, kept while the
    // item and the query stay the same: the list reads visibility again on every change of the items.
    struct WholeTextMatch
    {
        HeldText searchText; // the item's, shared: the same buffer means the same item
        bool found = false;
    };
    mutable QHash<QUuid, WholeTextMatch> m_wholeTextMatches;
    mutable QString m_wholeTextQuery; // the folded query they answer
    mutable quint64 m_unreadWholeTexts = 0;
};
