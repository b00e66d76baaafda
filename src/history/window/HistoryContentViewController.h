#pragma once

#include "AppPreferences.h"
#include "Clock.h"
#include "History.h"
#include "HistoryDelegate.h"
#include "HistoryItems.h"
#include "HistoryKeyDispatch.h"
#include "HistoryToolbar.h"
#include "ItemCommandRunner.h"
#include "Scheduler.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppCoordinator;
class AppModel;
class History;
class HistoryWindowCommands;

// What the content of the history window works with besides the model and the coordinator: where its rows get their
// pictures, and where it takes the time from (the system's clock and the event loop's timers when not given).
struct HistoryContentDesktop
{
    HistoryPictureSources pictureSources;
    const Clock *dayClock = nullptr; // today's date, for the day sections
    Scheduler *dayScheduler = nullptr; // wakes the day sections at local midnight
    Scheduler *searchScheduler = nullptr; // where typed search waits
};

// The model's visible items as the history list reads them: in place, each found again by its id once the model's
// items have changed.
HistoryItems historyItemsOf(const AppModel &model);
// The same of the items a search for `query` will list, as the model worked them out ahead (AppModel::prepareSearch);
// none when it did not. Their summaries are read only while the model keeps them.
std::optional<HistoryItems> preparedSearchItemsOf(const AppModel &model, const QString &query);

// The root of the history window's content: the list fills it. Typed keys that nothing else took start a search
// (HistoryTableView::startsSearch, the list's own rule), and a change of the palette (light or dark) is reported.
class HistoryKeyHandlingView final : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    std::function<void(const QKeyEvent &)> onSearchKeyDown;
    std::function<void()> onEffectiveAppearanceChange;
    std::function<void()> onShow;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The controller of the history window's content: it owns the history list, keeps it in step with the model (every
// change the model publishes arrives on a later turn of the event loop, and the changes of one turn rebuild the list
// once), keeps the model's selection and the list's in step both ways, pushes the selection's state into the
// toolbar, and dispatches the window's keys.
class HistoryContentViewController final : public QObject, private HistoryDelegate
{
    Q_OBJECT

public:
    // The root view goes into viewParent; without one the controller keeps it. The toolbar (not owned, it outlives
    // the controller) may be none: every toolbar update is skipped then. Its requests are taken from here on. What
    // the desktop names must outlive the controller.
    HistoryContentViewController(AppModel &model, AppCoordinator &coordinator, HistoryWindowCommands &commands,
        const HistoryContentDesktop &desktop, HistoryToolbar *toolbar = nullptr, QWidget *viewParent = nullptr,
        QObject *parent = nullptr);
    ~HistoryContentViewController() override;

    // The root view's size from the stored window size: 640 wide at least (the default width of 620 too), 400 high
    // at least.
    static QSize rootViewSize(const AppPreferences &preferences);

    // The content's root view and the list inside it.
    HistoryKeyHandlingView &view() const { return *m_view; }
    History &list() const { return *m_list; }

    // --- Called by the window ---------------------------------------------------------------------------------------

    // Makes the first visible item the model's selection; with pushToList the list follows at once, else on a
    // later turn.
    void selectFirstVisibleItem(bool pushToList);
    // Keeps the model's selection when its focused item is visible, else selects the first visible item.
    void keepSelectionOrSelectFirstVisibleItem(bool pushToList);
    void updateToolbarState();
    void reloadHistoryList();
    // What the list is given of the model now, but for its items and the selection.
    HistoryUpdate listUpdate() const;
    // Rebuilds the list now when a rebuild is waiting for the next turn, or when the date changed since the day
    // sections were made (the window is about to be shown).
    void reloadIfNeeded();
    // After the window appeared: the first row is shown with its header and the list takes the focus.
    void viewDidAppear();
    // Empties a typed or applied search (the window was hidden a while); the filters stay.
    void resetSearch();
    // Whether the key is to wait until the list holds the whole history: End, and Page Down where it reaches the last
    // row, while the older parts of a long history are still being read (the last row so far is not the oldest item).
    // Then wholeListShown() follows once the list holds them all.
    bool keyWaitsForTheWholeList(const QKeyEvent &event, HistoryKeyFocus focus);
    // The keys waiting are given up (Escape, or the window went).
    void stopWaitingForTheWholeList() { m_waitsForTheWholeList = false; }
    // The window's key dispatch; true when the key was handled and goes nowhere else.
    bool handleKeyDown(const HistoryKeyEvent &event);
    bool handleKeyDown(const HistoryKeyEvent &event, HistoryKeyFocus focus);
    // Where the keyboard focus is now, as the dispatch sees it.
    HistoryKeyFocus currentKeyFocus() const;
    HistoryKeyDispatchState keyDispatchState(HistoryKeyFocus focus) const;

    void performShortcutAction(const HistoryShortcutBinding &binding, HistoryKeyFocus focus);
    void closeHistoryOrClearSearch();
    void performNumberKeyAction(int number);
    // The selected item's menu at its row, as the Menu key and Shift+F10 open it.
    void showSelectedItemMenu();

    // Typed search text reaches the model this long after the last change; clearing it applies at once.
    static constexpr std::chrono::milliseconds searchQueryDebounce {500};
    // When typing has paused this long, the model works out the search ahead of the wait's end.
    static constexpr std::chrono::milliseconds searchPreparation {250};

Q_SIGNALS:
    // The list holds the whole history now, after a key waited for it.
    void wholeListShown();

private:
    friend class WindowProbe;

    void bindModel();
    // The empty list says that the history is being opened while it is, and what it says of an empty history after.
    void showWhetherOpening();
    void setNeedsReload();
    void queueReload();
    // A rebuild waits until the list is shown: it was built once and is hidden now.
    bool defersReload() const;
    void relabelToolbar();
    void syncToolbarFilterState();
    void scheduleSelectionSyncFromModel();
    void pushSelectionToList();
    // Today in the system's time zone by the day clock.
    QDate currentDate() const;
    // Waits for the local midnight after the sections' date: an open window is rebuilt then.
    void scheduleMidnightRebuild();
    void writeSingleSelection(const std::optional<QUuid> &id);

    // HistoryDelegate
    void historySelectionDidChange(
        const QList<QUuid> &idsInSelectionOrder, const std::optional<QUuid> &primaryItemID) override;
    void historyDidClickItem(const ClipboardItem &item) override;
    void historyDidDoubleClickItem(const ClipboardItem &item) override;
    void historyContextMenu(
        QMenu &menu, const QList<ClipboardItem> &items, const std::optional<ClipboardItem> &clickedItem) override;
    void historyNeedsLinkPreview(const ClipboardItem &item) override;
    void historyPlaySound(SoundEffect effect) override;
    void historyForwardSearchKeyDown(const QKeyEvent &event) override;

    // The toolbar's requests.
    void connectToolbar();
    void searchQueryDidChange(const QString &query);
    void setContentTypeFilter(HistoryFilterContentType type, bool isSelected);
    void setTagFilter(qint64 tagID, bool isSelected);
    void setSourceApplicationFilter(const QString &applicationID, bool isSelected);
    void clearTagFilter();
    void clearSourceApplicationFilter();
    void clearFilters();
    void selectSortOption(HistorySortOption option);
    void toggleSortOrder();
    void runToolbarCommand(ItemCommandID command);
    void togglePin();
    void toggleCopySequenceMode();
    void showCommandPalette();
    void moveListSelection(HistorySelectionDirection direction);

    // The request an item command's window shortcut makes for the selection the list shows.
    std::optional<ItemCommandRequest> itemShortcutRequest(ShortcutField field) const;
    // Paste as the preferences ask for the item: its plain text, or as it was copied.
    ItemCommandID primaryPasteCommand(const ClipboardItem &item) const;
    bool hasActiveSearchQuery() const;
    // With keepsVisibleSelection a selected item that stays visible stays selected instead of the first one.
    void applySearchQuery(const QString &query, bool selectFirst, bool keepsVisibleSelection = false);
    void applyDebouncedSearchQuery(const QString &query);
    // Drops the search typed but not yet handed to the model, and what was worked out for it.
    void cancelPendingSearch();
    // Works out ahead the list's rows and their heights for a search typed but not yet handed over, from what the
    // model worked out ahead for it, so that the wait's end only hands them over.
    void prepareListForSearch(const QString &query);
    // A command on the selection typed before the search was applied acts on what the search finds.
    void applyPendingSearchNow();

    AppModel &m_model;
    // The preferences the list was last built for, without the windows' frames.
    std::optional<AppPreferences> m_listedPreferences;
    AppCoordinator &m_coordinator;
    HistoryWindowCommands &m_commands;
    ItemCommandRunner &m_runner;
    std::unique_ptr<HistoryKeyHandlingView> m_ownedView; // without a parent for the view
    HistoryKeyHandlingView *m_view = nullptr;
    History *m_list = nullptr;
    HistoryToolbar *const m_toolbar;
    // The list's own selection is being written to the model.
    bool m_isWritingSelectionOfList = false;
    bool m_isSelectionSyncFromModelScheduled = false;
    bool m_showsOpening = false; // the empty list says that the history is being opened
    bool m_waitsForTheWholeList = false; // a key waits until the list holds the whole history
    bool m_isReloadScheduled = false; // the list waits for a rebuild
    bool m_isReloadQueued = false; // a later turn of the event loop rebuilds it, or follows with the toolbar alone
    QSet<QUuid> m_changedItemIDs; // items whose value changed since the list was last given them
    std::optional<QString> m_pendingSearchQuery; // typed, not yet handed to the model
    EventLoopScheduler m_eventLoopScheduler;
    Scheduler *m_searchScheduler = &m_eventLoopScheduler;
    ScheduledCall m_searchQueryDebounceCall;
    ScheduledCall m_searchPreparationCall;
    // The day sections: the date they were made for, and the call that makes them again at the next local midnight.
    SystemClock m_systemClock;
    const Clock *m_dayClock = &m_systemClock;
    Scheduler *m_dayScheduler = &m_eventLoopScheduler;
    QDate m_sectionsDate;
    ScheduledCall m_midnightCall;
    bool m_isListBuilt = false; // the list was built from the model's items at least once
    int m_reloadCount = 0; // how often the list was rebuilt (for the probe)
    int m_selectionPushCount = 0; // how often the model's selection was pushed into the list
};
