#pragma once

#include "AppPreferences.h"
#include "ClipboardItem.h"
#include "HistoryFilterContentType.h"
#include "HistoryItemIndex.h"
#include "HistoryOrder.h"
#include "HistorySortOption.h"
#include "HistorySourceApplication.h"
#include "HistoryVisibleOrder.h"
#include "SourceApplicationLocator.h"
#include "Tag.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <compare>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The state every window reads: the loaded history and tags, the selection of the history list, the search
// text, the filter tokens, the sort, the working copy of the preferences, the pause flag, the last error shown
// to the user and the revision of the interface texts. It never touches storage: the coordinator writes the
// store first and then tells the model. The loaded items and what is known of where each one is are held by its
// index (HistoryItemIndex), which every change of the items goes through; the visible order follows the index.
//
// Every member is a property whose setter publishes on each assignment, also when the value does not change:
// aboutToChange() first, then the member's own signal with the new value, which the member holds by then. An
// operation that changes a list or a set in place publishes it once per step.
class AppModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<ClipboardItem> items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QList<Tag> tags READ tags WRITE setTags NOTIFY tagsChanged)
    Q_PROPERTY(
        std::optional<QUuid> selectedItemID READ selectedItemID WRITE setSelectedItemID NOTIFY selectedItemIDChanged)
    Q_PROPERTY(QSet<QUuid> selectedItemIDs READ selectedItemIDs WRITE setSelectedItemIDs NOTIFY selectedItemIDsChanged)
    Q_PROPERTY(QList<QUuid> selectedItemIDsInSelectionOrder READ selectedItemIDsInSelectionOrder WRITE
            setSelectedItemIDsInSelectionOrder NOTIFY selectedItemIDsInSelectionOrderChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(AppPreferences preferences READ preferences WRITE setPreferences NOTIFY preferencesChanged)
    Q_PROPERTY(HistorySortOption historySortOption READ historySortOption WRITE setHistorySortOption NOTIFY
            historySortOptionChanged)
    Q_PROPERTY(bool isHistorySortReversed READ isHistorySortReversed WRITE setHistorySortReversed NOTIFY
            isHistorySortReversedChanged)
    Q_PROPERTY(QSet<HistoryFilterContentType> selectedHistoryFilterContentTypes READ selectedHistoryFilterContentTypes
            WRITE setSelectedHistoryFilterContentTypes NOTIFY selectedHistoryFilterContentTypesChanged)
    Q_PROPERTY(QSet<qint64> selectedHistoryFilterTagIDs READ selectedHistoryFilterTagIDs WRITE
            setSelectedHistoryFilterTagIDs NOTIFY selectedHistoryFilterTagIDsChanged)
    Q_PROPERTY(QSet<QString> selectedHistoryFilterSourceApplicationIDs READ selectedHistoryFilterSourceApplicationIDs
            WRITE setSelectedHistoryFilterSourceApplicationIDs NOTIFY selectedHistoryFilterSourceApplicationIDsChanged)
    Q_PROPERTY(bool isPaused READ isPaused WRITE setPaused NOTIFY isPausedChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QUuid localizationRevision READ localizationRevision WRITE setLocalizationRevision NOTIFY
            localizationRevisionChanged)

public:
    // The locator finds the installed application of a source application; without one, none is found.
    explicit AppModel(std::shared_ptr<const SourceApplicationLocator> locator = nullptr, QObject *parent = nullptr);

    // --- Members -----------------------------------------------------------------------------------------------------

    // The loaded history in list order: loading puts the latest copy first, and upsertItem puts each capture
    // at the front. Neither filtered nor sorted for display. A very long text is held only by its start
    // (ClipboardItem::boundedForMemory, applied to every item that comes in); the store has the whole.
    const QList<ClipboardItem> &items() const { return m_index.items(); }
    void setItems(QList<ClipboardItem> items);
    const QList<Tag> &tags() const { return m_tags; }
    void setTags(const QList<Tag> &tags);
    // The focused item of the history list.
    const std::optional<QUuid> &selectedItemID() const { return m_selectedItemID; }
    void setSelectedItemID(const std::optional<QUuid> &id);
    // The multi-selection, and the same ids in the order the user added them.
    const QSet<QUuid> &selectedItemIDs() const { return m_selectedItemIDs; }
    void setSelectedItemIDs(const QSet<QUuid> &ids);
    const QList<QUuid> &selectedItemIDsInSelectionOrder() const { return m_selectedItemIDsInSelectionOrder; }
    void setSelectedItemIDsInSelectionOrder(const QList<QUuid> &ids);
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    // Works out ahead what a search for `query` will list, for a query typed but not yet handed over: the search
    // then takes it, while nothing else changed. Nothing changes that anyone sees. An empty query drops it.
    void prepareSearch(const QString &query) { m_order.prepareSearch(query); }
    // Where the items that search will list lie in items(), in its order, with their summaries, as worked out ahead;
    // none when nothing was or it no longer holds. Good until the items or what decides the order change.
    std::optional<HistoryVisibleOrder::PreparedSearch> preparedSearch(const QString &query) const
    {
        return m_order.preparedSearch(query);
    }
    const AppPreferences &preferences() const { return m_preferences; }
    void setPreferences(const AppPreferences &preferences);
    HistorySortOption historySortOption() const { return m_historySortOption; }
    void setHistorySortOption(HistorySortOption option);
    bool isHistorySortReversed() const { return m_isHistorySortReversed; }
    void setHistorySortReversed(bool reversed);
    const QSet<HistoryFilterContentType> &selectedHistoryFilterContentTypes() const { return m_contentTypes; }
    void setSelectedHistoryFilterContentTypes(const QSet<HistoryFilterContentType> &types);
    const QSet<qint64> &selectedHistoryFilterTagIDs() const { return m_tagIDs; }
    void setSelectedHistoryFilterTagIDs(const QSet<qint64> &ids);
    const QSet<QString> &selectedHistoryFilterSourceApplicationIDs() const { return m_sourceApplicationIDs; }
    void setSelectedHistoryFilterSourceApplicationIDs(const QSet<QString> &ids);
    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused);
    // The size limit (in bytes) that the last copy passed, so that it was not kept; nothing once a later copy was
    // kept or the user dismissed the notice. The coordinator sets it.
    const std::optional<qint64> &refusedCopyLimit() const { return m_refusedCopyLimit; }
    void setRefusedCopyLimit(const std::optional<qint64> &limit);
    // Why the last copy was not kept, in the interface language; nothing while refusedCopyLimit() is nothing.
    std::optional<QString> refusedCopyNotice() const;
    // The last error text shown to the user; the coordinator's commands set it.
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString> &error);
    // Renewed whenever the interface language changes, so that views and menus look their texts up again.
    const QUuid &localizationRevision() const { return m_localizationRevision; }
    void setLocalizationRevision(const QUuid &revision);

    // --- Reads -------------------------------------------------------------------------------------------------------

    // The focused item; without focus, the first row of the list. An id that is no longer loaded gives none.
    std::optional<ClipboardItem> selectedItem() const;
    // The selected items in the order of selection (also those the filters hide); without a multi-selection,
    // the selected item alone.
    QList<ClipboardItem> selectedItems() const;
    // What the window's commands act on: the selected items the list shows now, in the order of selection; none
    // when a search or a filter hides them all.
    QList<ClipboardItem> visibleSelectedItems() const;
    // The focused item when the list shows it, else the first visible one of the selection; none when no selected
    // item is visible.
    std::optional<ClipboardItem> visibleSelectedItem() const;
    // Whether a content-type, tag or source-application token is set. The search text does not count.
    bool hasActiveHistoryFilters() const;
    // The names of these tags, in the order of the ids; unknown ids are skipped, repeated ones repeated.
    QStringList tagNames(const QList<qint64> &tagIDs) const;

    // What the history list shows: the items narrowed by the tokens and the search text, in the history order.
    // Computed on each read.
    QList<ClipboardItem> filteredItems() const;
    // The ids of the items filteredItems() lists, in the same order, without copying an item: what a list view
    // reads on each change of the items, the tokens, the search text or the sort.
    QList<QUuid> visibleItemIDs() const;
    // The loaded item with this id (the first, should two share it), found through an index of the ids; none when
    // the id is not loaded. The pointer is valid until the items next change.
    const ClipboardItem *item(const QUuid &id) const;
    // The items filteredItems() lists, in place: valid while itemsRevision() stays what it was.
    std::vector<const ClipboardItem *> visibleItems() const;
    // What the history list's rows read of the same items, in the same order: valid while
    // visibleOrderRevision() stays what it was.
    const HistoryItemSummaries &visibleItemSummaries() const { return m_order.summaries(); }
    // Changes with every change of the visible order.
    quint64 visibleOrderRevision() const { return m_order.revision(); }
    // The first of the items filteredItems() lists that passes the test, without reading those after it; none when
    // none passes. Valid while itemsRevision() stays what it was.
    const ClipboardItem *firstVisibleItem(const std::function<bool(const ClipboardItem &)> &passes) const;
    // Whether filteredItems() lists an item with this id, read from the order the list shows without copying it.
    bool isVisibleItem(const QUuid &id) const;
    // The id of the item at this place of filteredItems() (from 0); none past its end.
    std::optional<QUuid> visibleItemIDAt(qsizetype index) const;
    // Works out now what the model otherwise works out when first asked after the list was replaced: the indexes of
    // the ids, the content keys and the source applications, and the visible order. With a long history that is a
    // moment's work, which the first copy after the start would otherwise do while the user waits for it.
    void workOutIndexes() const;
    // Changes with every change of the loaded items.
    quint64 itemsRevision() const { return m_index.revision(); }
    // The history order: favourites first when pinned, then the sort option (or copy sequences) in its
    // direction, then the later copy, then the id text.
    bool sortsBefore(const ClipboardItem &a, const ClipboardItem &b) const;
    // Less is ascending (a's value below b's), greater descending.
    std::strong_ordering compareForSort(const ClipboardItem &a, const ClipboardItem &b) const;

    // Where an item holds only the start of its text (ClipboardItem::isTextBounded), a search reads the whole search
    // text from the store through this; it answers whether the text contains the folded query, or nothing when it
    // cannot be read (the start in memory is then searched). The coordinator sets it.
    using WholeTextSearch = HistoryItemIndex::WholeTextSearch;
    void setWholeTextSearch(WholeTextSearch search) { m_index.setWholeTextSearch(std::move(search)); }

    // The applications the loaded items were copied from, one entry per name without regard to case and
    // accents, sorted by name.
    QList<HistorySourceApplication> sourceApplications() const;
    // The desktop entry of a source application: by its desktop-entry id, else by its name. Lookups are
    // remembered for the life of the model.
    std::optional<QString> applicationPath(const HistorySourceApplication &application) const;

    // --- Operations --------------------------------------------------------------------------------------------------

    // Sets the three filter token sets to empty, each published.
    void clearHistoryFilters();
    // The operations take their arguments by value, so that the model's own members may be passed.
    // Removes these items and moves the focus off a removed item to its nearest visible neighbour.
    void removeItems(QSet<QUuid> ids);
    // Replaces the loaded item of the same id in place, or inserts it as upsertItem does.
    void updateItem(ClipboardItem item);
    // Puts the item at the front, first removing every item with its id or with its kind and content key, and
    // makes it the whole selection.
    void upsertItem(ClipboardItem item);
    // Keeps every favourite and the first `limit` of the other items; a limit of 0 or less keeps the default number.
    void trimItems(qint64 limit);
    // Replaces items by id in one change, in place (of two updates of one id, the later); an item no longer loaded
    // comes back at the front, once.
    void applyItemUpdates(QList<ClipboardItem> updates);

    // A long history is read in parts: the first part is set as the list, and the others are appended as they
    // come, while the list goes on changing. From beginReadingInParts() on, the model notes which items came in at
    // the front and which left, so that a part read before such a change does not bring back an item that left, or
    // one that a capture replaced, or an item twice. endReadingInParts() forgets the notes.
    void beginReadingInParts();
    void endReadingInParts();
    // Appends the items of an older part, after leaving out every item whose id is loaded or left the list since the
    // reading began, and every item of the kind and content key of one that came in at the front since then: every
    // favourite, and of the others no more than the list's `limit` holds (0 or less: the default number). Published as
    // one change of the items. Answers whether the list holds `limit` items besides its favourites now.
    bool appendOlderItems(QList<ClipboardItem> items, qint64 limit);
    // Drops source-application tokens that no loaded item has; publishes only when that changes the set.
    void pruneSourceApplicationFilter();

Q_SIGNALS:
    void aboutToChange();
    // Sent before a change that may move the items the list shows among themselves or show others: a search, a token,
    // the sort, the preferences, an item put in front, changed or replaced by id. Removals only take items out, and a
    // list replaced as a whole is another list (itemsReplaced): neither is announced here.
    void visibleOrderWillChange();
    void itemsChanged(const QList<ClipboardItem> &items);
    // Sent after the whole list was replaced (setItems: a history opened, taken up again or imported, lines split off),
    // right after its itemsChanged and its itemsChangedByID.
    void itemsReplaced();
    // The items that stayed loaded through a change of the items but now hold another value (an update, a repeated
    // capture of a loaded item, a batch of link previews, a list replaced as a whole), sent right after the
    // itemsChanged of that change, and only when there are any. Insertions, removals and moves are not reported
    // here: a view re-reads visibleItemIDs() on itemsChanged, and refreshes the contents of these rows alone.
    void itemsChangedByID(const QSet<QUuid> &ids);
    void tagsChanged(const QList<Tag> &tags);
    void selectedItemIDChanged(const std::optional<QUuid> &id);
    void selectedItemIDsChanged(const QSet<QUuid> &ids);
    void selectedItemIDsInSelectionOrderChanged(const QList<QUuid> &ids);
    void searchQueryChanged(const QString &query);
    void preferencesChanged(const AppPreferences &preferences);
    void historySortOptionChanged(HistorySortOption option);
    void isHistorySortReversedChanged(bool reversed);
    void selectedHistoryFilterContentTypesChanged(const QSet<HistoryFilterContentType> &types);
    void selectedHistoryFilterTagIDsChanged(const QSet<qint64> &ids);
    void selectedHistoryFilterSourceApplicationIDsChanged(const QSet<QString> &ids);
    void isPausedChanged(bool paused);
    void lastErrorChanged(const std::optional<QString> &error);
    void refusedCopyLimitChanged(const std::optional<qint64> &limit);
    void localizationRevisionChanged(const QUuid &revision);

private:
    // Whether a token or the search text narrows the list at all.
    bool narrowsItems() const;
    // The selected items among those that pass the tokens and the search text.
    QList<ClipboardItem> visibleAmong(const QList<ClipboardItem> &candidates) const;
    QList<ClipboardItem> itemsAt(std::span<const qsizetype> positions) const;
    // The items at these positions (ascending) leave the list, published as one change of the items, also when there
    // are none.
    void removePositions(const std::vector<qsizetype> &positions);
    void selectOnly(const std::optional<QUuid> &id);
    void reportChangedItems(const QSet<QUuid> &ids);
    // While a reading in parts goes on: the item comes in at the front, the items at these positions leave.
    void noteCameInWhileReading(const ClipboardItem &item);
    void noteLeavingWhileReading(const std::vector<qsizetype> &positions);
    // The hash of an item's kind and content key, under which noteCameInWhileReading notes it.
    static size_t readingKeyOf(const ClipboardItem &item);
    // Whether an item of this kind and content key came in at the front while the reading goes on: a hash that
    // matches is confirmed with the key itself.
    bool cameInWhileReading(const ClipboardItem &item) const;

    QList<Tag> m_tags;
    std::optional<QUuid> m_selectedItemID;
    QSet<QUuid> m_selectedItemIDs;
    QList<QUuid> m_selectedItemIDsInSelectionOrder;
    QString m_searchQuery;
    AppPreferences m_preferences;
    HistorySortOption m_historySortOption = HistorySortOption::lastCopyTime;
    bool m_isHistorySortReversed = false;
    QSet<HistoryFilterContentType> m_contentTypes;
    QSet<qint64> m_tagIDs;
    QSet<QString> m_sourceApplicationIDs;
    bool m_isPaused = false;
    std::optional<QString> m_lastError;
    std::optional<qint64> m_refusedCopyLimit;
    QUuid m_localizationRevision;

    // What changed at the front of the list and what left it, while a reading in parts goes on. The items that came
    // in are noted by the hash of their kind and content key, with that kind and key.
    struct ReadingInParts
    {
        QSet<QUuid> idsThatLeft;
        QMultiHash<size_t, std::pair<ClipboardKind, QString>> keysThatCameIn;
    };
    std::optional<ReadingInParts> m_readingInParts;

    std::shared_ptr<const SourceApplicationLocator> m_locator;
    // The visible order, the sort keys and the visibility of the items; it follows the index.
    HistoryVisibleOrder m_order;
    // The loaded items, where each one is, and what each gives for searching, sorting and filtering.
    HistoryItemIndex m_index;
    // The desktop entries found for source applications, by desktop-entry id and by name.
    mutable QHash<QString, std::optional<QString>> m_pathsByIdentifier;
    mutable QHash<QString, std::optional<QString>> m_pathsByName;
};
