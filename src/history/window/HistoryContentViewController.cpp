#include "HistoryContentViewController.h"

#include "AppCoordinator.h"
#include "AppLogging.h"
#include "AppModel.h"
#include "History.h"
#include "HistoryItemActionPreference.h"
#include "HistoryTableView.h"
#include "HistoryWindowCommands.h"
#include "ItemCommandRegistry.h"
#include "KeyboardCodes.h"
#include "Localization.h"
#include "SettingsSection.h"
#include "TagOrder.h"
#include "TextUtilities.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The filter set with the value put in or taken out; nothing when that changes nothing.
template<typename Value>
std::optional<QSet<Value>> withValue(const QSet<Value> &set, const Value &value, bool isSelected)
{
    QSet<Value> result = set;
    if (isSelected)
        result.insert(value);
    else
        result.remove(value);
    return result == set ? std::nullopt : std::optional(result);
}

bool isInside(const QWidget *widget, const QWidget *container)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == container)
            return true;
    }
    return false;
}

} // namespace

HistoryItems historyItemsOf(const AppModel &model)
{
    // The order is worked out (when it must be) before its revision is read.
    std::vector<const ClipboardItem *> items = model.visibleItems();
    const HistoryItemSummaries &summaries = model.visibleItemSummaries();
    return HistoryItems::ofModel(
        std::move(items), [&model, revision = model.itemsRevision()] { return model.itemsRevision() == revision; },
        [&model](const QUuid &id) { return model.item(id); }, summaries,
        [&model, revision = model.visibleOrderRevision()] { return model.visibleOrderRevision() == revision; });
}

std::optional<HistoryItems> preparedSearchItemsOf(const AppModel &model, const QString &query)
{
    const std::optional<HistoryVisibleOrder::PreparedSearch> prepared = model.preparedSearch(query);
    if (!prepared)
        return std::nullopt;
    std::vector<const ClipboardItem *> items;
    items.reserve(prepared->positions.size());
    for (const qsizetype position : prepared->positions)
        items.push_back(&model.items().at(position));
    return HistoryItems::ofModel(
        std::move(items), [&model, revision = model.itemsRevision()] { return model.itemsRevision() == revision; },
        [&model](const QUuid &id) { return model.item(id); }, *prepared->summaries,
        [&model, query, summaries = prepared->summaries] {
            const std::optional<HistoryVisibleOrder::PreparedSearch> now = model.preparedSearch(query);
            return now && now->summaries == summaries;
        });
}

// --- Root view -------------------------------------------------------------------------------------------------------

void HistoryKeyHandlingView::keyPressEvent(QKeyEvent *event)
{
    if (HistoryTableView::startsSearch(HistoryKeyEvent::fromQKeyEvent(*event))) {
        if (onSearchKeyDown)
            onSearchKeyDown(*event);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryKeyHandlingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (onShow)
        onShow();
}

void HistoryKeyHandlingView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && onEffectiveAppearanceChange)
        onEffectiveAppearanceChange();
}

// --- Controller ------------------------------------------------------------------------------------------------------

QSize HistoryContentViewController::rootViewSize(const AppPreferences &preferences)
{
    // The content is never narrower than 640 nor lower than 400, whatever the stored frame says.
    const double width = preferences.historyWindowWidth.value_or(620);
    const double height = preferences.historyWindowHeight.value_or(700);
    return QSize(int(std::lround(std::max(width, 640.0))), int(std::lround(std::max(height, 400.0))));
}

HistoryContentViewController::HistoryContentViewController(AppModel &model, AppCoordinator &coordinator,
    HistoryWindowCommands &commands, const HistoryContentDesktop &desktop, HistoryToolbar *toolbar, QWidget *viewParent,
    QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_coordinator(coordinator)
    , m_commands(commands)
    , m_runner(commands.runner())
    , m_toolbar(toolbar)
{
    if (viewParent) {
        m_view = new HistoryKeyHandlingView(viewParent);
    } else {
        m_ownedView = std::make_unique<HistoryKeyHandlingView>();
        m_view = m_ownedView.get();
    }
    m_view->setObjectName(QStringLiteral("historyContent"));
    m_view->resize(rootViewSize(m_model.preferences()));
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setAutoFillBackground(true);
    m_view->setBackgroundRole(QPalette::Base);
    if (desktop.dayClock)
        m_dayClock = desktop.dayClock;
    if (desktop.dayScheduler)
        m_dayScheduler = desktop.dayScheduler;
    if (desktop.searchScheduler)
        m_searchScheduler = desktop.searchScheduler;
    m_list = new History(this, m_view, desktop.pictureSources);
    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    m_view->onSearchKeyDown = [this](const QKeyEvent &event) {
        if (m_toolbar)
            m_toolbar->insertKeyEvent(event);
    };
    m_view->onShow = [this] {
        if (m_isReloadScheduled)
            queueReload();
    };
    m_view->onEffectiveAppearanceChange = [this] {
        if (m_toolbar)
            m_toolbar->updateAppearanceColors();
    };
    connectToolbar();
    bindModel();
    // While the history is being opened the list has nothing to show yet: it says so, rather than that the history
    // is empty or that nothing was found, until the history is open and all its items are in the model.
    connect(&m_coordinator, &AppCoordinator::historyOpened, this, &HistoryContentViewController::setNeedsReload);
    connect(&m_coordinator, &AppCoordinator::historyReadWhole, this, &HistoryContentViewController::setNeedsReload);
    showWhetherOpening();
}

void HistoryContentViewController::showWhetherOpening()
{
    // Also while the older parts of a long history still come: a search may find what they hold.
    if (!m_coordinator.isPreparingHistory() && !m_coordinator.isReadingHistory()) {
        // With the rows of the history that is open now, in the same update: never the empty page in between.
        if (std::exchange(m_showsOpening, false)) {
            m_list->showOpened();
            qCInfo(lcApp) << "the history list shows the history that was opened:" << m_model.items().size() << "items";
        }
        return;
    }
    if (!std::exchange(m_showsOpening, true))
        qCInfo(lcApp) << "the history list says that the history is being opened";
    m_list->showOpening(localized(QStringLiteral("Opening the history…")),
        localized(QStringLiteral("Your items appear here as soon as it is open. What you copy meanwhile is kept.")));
}

HistoryContentViewController::~HistoryContentViewController()
{
    // The toolbar stays: nothing it reports while the list goes reaches a controller half taken apart.
    if (m_toolbar)
        disconnect(&m_toolbar->requests(), nullptr, this, nullptr);
    // The list goes with its view before its delegate does, also when the view is the panel's child.
    if (m_ownedView)
        m_ownedView.reset();
    else
        delete m_view;
}

// --- Subscriptions ---------------------------------------------------------------------------------------------------

void HistoryContentViewController::connectToolbar()
{
    if (!m_toolbar)
        return;
    const HistoryToolbarRequests *requests = &m_toolbar->requests();
    using Requests = HistoryToolbarRequests;
    using Self = HistoryContentViewController;
    connect(requests, &Requests::searchQueryChanged, this, &Self::searchQueryDidChange);
    connect(requests, &Requests::contentTypeFilterSwitched, this, &Self::setContentTypeFilter);
    connect(requests, &Requests::tagFilterSwitched, this, &Self::setTagFilter);
    connect(requests, &Requests::sourceApplicationFilterSwitched, this, &Self::setSourceApplicationFilter);
    connect(requests, &Requests::tagFilterCleared, this, &Self::clearTagFilter);
    connect(requests, &Requests::sourceApplicationFilterCleared, this, &Self::clearSourceApplicationFilter);
    connect(requests, &Requests::filtersCleared, this, &Self::clearFilters);
    connect(requests, &Requests::sortOptionSelected, this, &Self::selectSortOption);
    connect(requests, &Requests::sortOrderToggled, this, &Self::toggleSortOrder);
    connect(requests, &Requests::commandClicked, this, &Self::runToolbarCommand);
    connect(requests, &Requests::pinToggled, this, &Self::togglePin);
    connect(requests, &Requests::copySequenceModeToggled, this, &Self::toggleCopySequenceMode);
    connect(requests, &Requests::commandPaletteRequested, this, &Self::showCommandPalette);
    connect(requests, &Requests::listSelectionMoveRequested, this, &Self::moveListSelection);
    connect(requests, &Requests::listSelectionExtendRequested, this,
        [this](HistorySelectionDirection direction) { m_list->extendSelection(direction); });
}

void HistoryContentViewController::bindModel()
{
    // Every change arrives on a later turn of the event loop, after the model stored it; each subscription also
    // delivers the value it starts with. The handlers read the model then: a signal's value carried along to that
    // turn would be a second hold on the model's list of items, which its next change would copy whole.
    const auto subscribe = [this](auto signal, auto handler) {
        connect(&m_model, signal, this,
            [this, handler] { QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection); });
        QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
    };
    subscribe(&AppModel::itemsChanged, [this] {
        setNeedsReload();
        // The preview looks at the items once the list has them.
        QMetaObject::invokeMethod(
            this, [this] { m_commands.refreshPreviewSheetItem(); }, Qt::QueuedConnection);
    });
    // Delivered after the itemsChanged of the same change, and before the reload it asked for.
    connect(
        &m_model, &AppModel::itemsChangedByID, this, [this](const QSet<QUuid> &ids) { m_changedItemIDs.unite(ids); },
        Qt::QueuedConnection);
    subscribe(&AppModel::tagsChanged, [this] { setNeedsReload(); });
    // A selection the list wrote itself is shown already: told apart where the model announces it, while the write
    // is under way, not counted and matched on a later turn (where another change of the same turn would be taken
    // for it).
    const auto subscribeToSelection = [this](auto signal) {
        connect(&m_model, signal, this, [this] {
            if (!m_isWritingSelectionOfList)
                QMetaObject::invokeMethod(
                    this, [this] { scheduleSelectionSyncFromModel(); }, Qt::QueuedConnection);
        });
    };
    subscribeToSelection(&AppModel::selectedItemIDChanged);
    subscribeToSelection(&AppModel::selectedItemIDsChanged);
    QMetaObject::invokeMethod(
        this, [this] { scheduleSelectionSyncFromModel(); }, Qt::QueuedConnection);
    subscribe(&AppModel::preferencesChanged, [this] {
        // The frame the window saves as it hides changes nothing it lists: a long list is not built again for it
        // at the next hot key.
        AppPreferences listed = m_model.preferences().withoutWindowFrames();
        if (listed != m_listedPreferences) {
            m_listedPreferences = std::move(listed);
            setNeedsReload();
        }
        updateToolbarState();
    });
    subscribe(&AppModel::localizationRevisionChanged, [this] {
        relabelToolbar();
        m_list->relabel();
        showWhetherOpening();
        setNeedsReload();
    });
    subscribe(&AppModel::searchQueryChanged, [this] { setNeedsReload(); });
    subscribe(&AppModel::historySortOptionChanged, [this] { setNeedsReload(); });
    subscribe(&AppModel::isHistorySortReversedChanged, [this] { setNeedsReload(); });
    subscribe(&AppModel::selectedHistoryFilterContentTypesChanged, [this] { setNeedsReload(); });
    subscribe(&AppModel::selectedHistoryFilterTagIDsChanged, [this] { setNeedsReload(); });
    subscribe(&AppModel::selectedHistoryFilterSourceApplicationIDsChanged, [this] { setNeedsReload(); });
}

void HistoryContentViewController::setNeedsReload()
{
    // The deliveries of one turn rebuild the list once, after the last of them.
    m_isReloadScheduled = true;
    queueReload();
}

void HistoryContentViewController::queueReload()
{
    if (std::exchange(m_isReloadQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isReloadQueued = false;
            if (!m_isReloadScheduled)
                return;
            // A hidden list, once built, follows no change: it is rebuilt once from the model's items when it is
            // shown (reloadIfNeeded, or its view's show), carrying the heights of the rows it keeps. The toolbar
            // follows at once.
            if (defersReload()) {
                syncToolbarFilterState();
                updateToolbarState();
                return;
            }
            reloadHistoryList();
        },
        Qt::QueuedConnection);
}

bool HistoryContentViewController::defersReload() const
{
    return m_isListBuilt && !m_view->isVisible();
}

void HistoryContentViewController::relabelToolbar()
{
    if (m_toolbar)
        m_toolbar->relabel();
}

// --- The list --------------------------------------------------------------------------------------------------------

HistoryUpdate HistoryContentViewController::listUpdate() const
{
    const AppPreferences &preferences = m_model.preferences();
    HistoryUpdate update;
    update.changedItemIDs = m_changedItemIDs;
    update.availableTags = TagOrder::sortedByName(m_model.tags());
    update.searchQuery = m_model.searchQuery();
    update.showCommandNumberShortcut = preferences.showCommandNumberShortcut;
    update.showPreviewForLinks = preferences.showPreviewForLinks;
    update.pinFavoritesToTop = preferences.pinFavoritesToTop;
    update.sectionDate = historySectionDate(m_model.historySortOption(), preferences.copySequenceModeEnabled);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    update.calendar = HistoryCalendar {zone, m_dayClock->now().toTimeZone(zone).date()};
    return update;
}

void HistoryContentViewController::reloadHistoryList()
{
    m_isReloadScheduled = false;
    m_isListBuilt = true;
    ++m_reloadCount;
    HistoryUpdate update = listUpdate();
    m_changedItemIDs.clear();
    // The model's own items: the list copies none.
    update.modelItems = historyItemsOf(m_model);
    update.selectedItemID = m_model.selectedItemID();
    update.selectedItemIDs = m_model.selectedItemIDs();
    update.selectionOrder = m_model.selectedItemIDsInSelectionOrder();
    update.fallbackSelection = [this](const ClipboardItem &item) { writeSingleSelection(item.id); };
    const QDate sectionsDate = update.calendar->today;
    showWhetherOpening();
    m_list->update(std::move(update));
    if (sectionsDate != m_sectionsDate || !m_midnightCall.isPending()) {
        m_sectionsDate = sectionsDate;
        scheduleMidnightRebuild();
    }
    syncToolbarFilterState();
    updateToolbarState();
    if (m_waitsForTheWholeList && !m_coordinator.isReadingHistory()) {
        m_waitsForTheWholeList = false;
        Q_EMIT wholeListShown();
    }
}

void HistoryContentViewController::reloadIfNeeded()
{
    // A window opened in the morning labels yesterday's items "Yesterday", also when nothing changed overnight.
    if (m_isReloadScheduled || (m_sectionsDate.isValid() && currentDate() != m_sectionsDate))
        reloadHistoryList();
}

QDate HistoryContentViewController::currentDate() const
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return m_dayClock->now().toTimeZone(zone).date();
}

void HistoryContentViewController::scheduleMidnightRebuild()
{
    m_midnightCall.cancel();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = m_dayClock->now();
    const QDateTime midnight = QDateTime(m_sectionsDate.addDays(1), QTime(0, 0), zone);
    // A moment after midnight, so that the clock shows the new day; at once when it already does.
    const qint64 delay = qMax<qint64>(0, now.msecsTo(midnight)) + 1;
    m_midnightCall = m_dayScheduler->schedule(std::chrono::milliseconds(delay), this, [this] {
        if (currentDate() == m_sectionsDate) {
            scheduleMidnightRebuild(); // woken early
            return;
        }
        // A hidden window is rebuilt when it is shown next (reloadIfNeeded).
        if (m_view->isVisible())
            reloadHistoryList();
    });
}

void HistoryContentViewController::syncToolbarFilterState()
{
    if (!m_toolbar || !m_toolbar->showsFilterTokens())
        return;
    HistoryToolbarFilters filters;
    filters.contentTypes = m_model.selectedHistoryFilterContentTypes();
    filters.tags = TagOrder::sortedByName(m_model.tags());
    filters.tagIDs = m_model.selectedHistoryFilterTagIDs();
    filters.sourceApplications = m_model.sourceApplications();
    filters.sourceApplicationIDs = m_model.selectedHistoryFilterSourceApplicationIDs();
    if (filters != m_toolbar->filters())
        m_toolbar->setFilters(filters);
}

void HistoryContentViewController::updateToolbarState()
{
    // The actions stand for what the list shows: a selection that the search hides enables none of them.
    const QList<ClipboardItem> selection = m_model.visibleSelectedItems();
    const QList<ItemCommandEntry> actions = ItemCommandRegistry::toolbarActions(selection);
    const auto shown = [&](ItemCommandID id) {
        return std::any_of(
            actions.cbegin(), actions.cend(), [id](const ItemCommandEntry &entry) { return entry.id == id; });
    };
    const bool canPaste = !selection.isEmpty();
    const bool canCopy = shown(ItemCommandID::copyItems);
    std::optional<int> itemCount;
    if (selection.size() == 1 && selection.first().kind == ClipboardKind::file
        && selection.first().extras().filePaths.size() >= 2)
        itemCount = int(selection.first().extras().filePaths.size());
    if (!m_toolbar)
        return;

    const AppPreferences &preferences = m_model.preferences();
    HistoryToolbarState state = m_toolbar->state();
    state.isPinned = !preferences.hideOnFocusLoss;
    state.isCopySequenceModeEnabled = preferences.copySequenceModeEnabled;
    state.sortOption = m_model.historySortOption();
    state.isSortReversed = m_model.isHistorySortReversed();
    state.canPaste = canPaste;
    state.canCopy = canCopy;
    state.pasteItemCount = itemCount;
    state.copyItemCount = itemCount;
    state.shownActions.clear();
    for (const ItemCommandEntry &entry : actions)
        state.shownActions.append(entry.id);
    m_toolbar->setState(state);

    // The search text on one line.
    QString text = m_pendingSearchQuery.value_or(m_model.searchQuery());
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (m_toolbar->searchText() != text)
        m_toolbar->setSearchText(text);
}

void HistoryContentViewController::viewDidAppear()
{
    m_list->scrollToTopIfFirstItemSelected();
    // A search kept from the last opening has the keyboard, all of it selected: typing replaces it and Escape
    // clears it.
    if (m_toolbar && !m_toolbar->searchText().isEmpty()) {
        m_toolbar->selectSearchText();
        return;
    }
    m_list->tableView().setFocus(Qt::ActiveWindowFocusReason);
}

void HistoryContentViewController::resetSearch()
{
    if (!hasActiveSearchQuery())
        return;
    cancelPendingSearch();
    if (m_model.searchQuery().isEmpty()) {
        updateToolbarState();
        selectFirstVisibleItem(true);
        return;
    }
    m_model.setSearchQuery(QString());
    selectFirstVisibleItem(false);
}

void HistoryContentViewController::keepSelectionOrSelectFirstVisibleItem(bool pushToList)
{
    const std::optional<QUuid> selected = m_model.selectedItemID();
    if (!selected || !m_model.isVisibleItem(*selected)) {
        selectFirstVisibleItem(pushToList);
        return;
    }
    if (pushToList) {
        pushSelectionToList();
        updateToolbarState();
    }
}

// --- Selection -------------------------------------------------------------------------------------------------------

void HistoryContentViewController::selectFirstVisibleItem(bool pushToList)
{
    writeSingleSelection(m_model.visibleItemIDAt(0));
    if (pushToList) {
        pushSelectionToList();
        updateToolbarState();
    }
}

void HistoryContentViewController::writeSingleSelection(const std::optional<QUuid> &id)
{
    // The change comes back through the selection subscriptions, which push it into the list.
    m_model.setSelectedItemID(id);
    m_model.setSelectedItemIDs(id ? QSet<QUuid> {*id} : QSet<QUuid>());
    m_model.setSelectedItemIDsInSelectionOrder(id ? QList<QUuid> {*id} : QList<QUuid>());
}

void HistoryContentViewController::historySelectionDidChange(
    const QList<QUuid> &idsInSelectionOrder, const std::optional<QUuid> &primaryItemID)
{
    const QList<QUuid> &order = idsInSelectionOrder;
    const QSet<QUuid> ids(order.cbegin(), order.cend());
    // The focused item is the list's lead (the row clicked or moved to last), not the first in the order of
    // selection: the list takes it back as its lead whenever the model's selection is pushed in again.
    std::optional<QUuid> primary = primaryItemID;
    if (!primary && !order.isEmpty())
        primary = order.first();
    {
        const QScopedValueRollback writing(m_isWritingSelectionOfList, true);
        if (ids != m_model.selectedItemIDs())
            m_model.setSelectedItemIDs(ids);
        if (order != m_model.selectedItemIDsInSelectionOrder())
            m_model.setSelectedItemIDsInSelectionOrder(order);
        if (primary != m_model.selectedItemID())
            m_model.setSelectedItemID(primary);
    }
    updateToolbarState();
    const ClipboardItem *first = order.isEmpty() ? nullptr : m_model.item(order.first());
    m_commands.retargetPreview(first ? std::optional(*first) : std::nullopt);
}

void HistoryContentViewController::scheduleSelectionSyncFromModel()
{
    if (std::exchange(m_isSelectionSyncFromModelScheduled, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isSelectionSyncFromModelScheduled = false;
            // A list waiting for its rebuild may not hold the selected item yet; the rebuild brings the selection.
            if (!m_isReloadScheduled || !defersReload())
                pushSelectionToList();
            updateToolbarState();
        },
        Qt::QueuedConnection);
}

void HistoryContentViewController::pushSelectionToList()
{
    ++m_selectionPushCount;
    m_list->selectItems(
        m_model.selectedItemID(), m_model.selectedItemIDs(),
        [this](const ClipboardItem &item) { writeSingleSelection(item.id); },
        m_model.selectedItemIDsInSelectionOrder());
}

// --- Requests of the list and the toolbar ----------------------------------------------------------------------------

void HistoryContentViewController::historyDidDoubleClickItem(const ClipboardItem &item)
{
    const AppPreferences &preferences = m_model.preferences();
    const bool copies
        = HistoryItemActionPreference::resolved(preferences.doubleClickAction) == HistoryItemActionPreference::copy;
    m_runner.run({copies ? ItemCommandID::copy : primaryPasteCommand(item), {item.id}});
}

ItemCommandID HistoryContentViewController::primaryPasteCommand(const ClipboardItem &item) const
{
    return PasteVariant::defaultFor(item.kind, m_model.preferences().preferPastingAsPlainText)
            == PasteVariant::plainText
        ? ItemCommandID::pastePlainText
        : ItemCommandID::paste;
}

void HistoryContentViewController::historyContextMenu(
    QMenu &menu, const QList<ClipboardItem> &items, const std::optional<ClipboardItem> &)
{
    m_commands.fillContextMenu(menu, items);
}

void HistoryContentViewController::historyDidClickItem(const ClipboardItem &item)
{
    if (m_model.preferences().pasteOnClick)
        m_runner.run({primaryPasteCommand(item), {item.id}});
}

void HistoryContentViewController::historyNeedsLinkPreview(const ClipboardItem &item)
{
    m_coordinator.requestLinkPreviews(item);
}

void HistoryContentViewController::historyPlaySound(SoundEffect effect)
{
    m_coordinator.playSound(effect);
}

void HistoryContentViewController::historyForwardSearchKeyDown(const QKeyEvent &event)
{
    if (m_toolbar)
        m_toolbar->insertKeyEvent(event);
}

// --- Search, filters and sort from the toolbar ----------------------------------------------------------------------

bool HistoryContentViewController::hasActiveSearchQuery() const
{
    return !m_pendingSearchQuery.value_or(m_model.searchQuery()).trimmed().isEmpty();
}

void HistoryContentViewController::cancelPendingSearch()
{
    m_searchQueryDebounceCall.cancel();
    m_searchPreparationCall.cancel();
    if (m_pendingSearchQuery) {
        // What was worked out ahead is not needed.
        m_model.prepareSearch(QString());
        m_list->dropPreparedUpdate();
    }
    m_pendingSearchQuery.reset();
}

void HistoryContentViewController::prepareListForSearch(const QString &query)
{
    // A hidden list is rebuilt when it is shown; one never built has no rows to carry over.
    if (!m_isListBuilt || defersReload())
        return;
    std::optional<HistoryItems> items = preparedSearchItemsOf(m_model, query);
    if (!items)
        return;
    HistoryUpdate update = listUpdate();
    update.searchQuery = query;
    update.modelItems = std::move(*items);
    m_list->prepareUpdate(std::move(update));
}

void HistoryContentViewController::searchQueryDidChange(const QString &query)
{
    m_searchQueryDebounceCall.cancel();
    m_searchPreparationCall.cancel();
    if (!query.trimmed().isEmpty()) {
        // The rows worked out for an earlier text are of no more use.
        m_list->dropPreparedUpdate();
        m_pendingSearchQuery = query;
        m_searchQueryDebounceCall = m_searchScheduler->schedule(
            searchQueryDebounce, this, [this, query] { applyDebouncedSearchQuery(query); });
        // The search, and then the list's rows for it, are worked out while the wait runs, so that the list narrows
        // as soon as it ends. The list's part waits for the next turn: a key typed meanwhile comes first and makes it
        // needless.
        m_searchPreparationCall = m_searchScheduler->schedule(searchPreparation, this, [this, query] {
            m_searchPreparationCall = {};
            if (m_pendingSearchQuery != query)
                return;
            m_model.prepareSearch(query);
            m_searchPreparationCall = m_searchScheduler->schedule(std::chrono::milliseconds(0), this, [this, query] {
                m_searchPreparationCall = {};
                if (m_pendingSearchQuery == query)
                    prepareListForSearch(query);
            });
        });
        return;
    }
    const bool hadQuery = hasActiveSearchQuery();
    cancelPendingSearch();
    // An emptied search (Escape, or its text deleted) widens the list around the item the user had among the
    // results, found or just edited there: it stays selected. The first item is selected when it is gone.
    applySearchQuery(query, hadQuery, true);
}

void HistoryContentViewController::applyDebouncedSearchQuery(const QString &query)
{
    if (m_pendingSearchQuery != query)
        return; // replaced or cleared meanwhile
    m_pendingSearchQuery.reset();
    m_searchQueryDebounceCall = {};
    m_searchPreparationCall.cancel();
    if (m_model.searchQuery() == query)
        updateToolbarState();
    else
        m_model.setSearchQuery(query);
}

void HistoryContentViewController::applyPendingSearchNow()
{
    if (!m_pendingSearchQuery)
        return;
    const QString query = *m_pendingSearchQuery;
    m_searchQueryDebounceCall.cancel();
    m_searchPreparationCall.cancel();
    applyDebouncedSearchQuery(query);
    reloadHistoryList();
}

void HistoryContentViewController::applySearchQuery(const QString &query, bool selectFirst, bool keepsVisibleSelection)
{
    const auto select = [&](bool pushToList) {
        if (keepsVisibleSelection)
            keepSelectionOrSelectFirstVisibleItem(pushToList);
        else
            selectFirstVisibleItem(pushToList);
    };
    if (m_model.searchQuery() != query) {
        m_model.setSearchQuery(query);
        if (selectFirst)
            select(false);
        return;
    }
    updateToolbarState();
    if (selectFirst)
        select(true);
}

void HistoryContentViewController::setContentTypeFilter(HistoryFilterContentType type, bool isSelected)
{
    if (type == HistoryFilterContentType::all) {
        if (m_model.selectedHistoryFilterContentTypes().isEmpty())
            return;
        m_model.setSelectedHistoryFilterContentTypes({});
        selectFirstVisibleItem(false);
    } else if (const auto types = withValue(m_model.selectedHistoryFilterContentTypes(), type, isSelected)) {
        m_model.setSelectedHistoryFilterContentTypes(*types);
        selectFirstVisibleItem(false);
    }
}

void HistoryContentViewController::setTagFilter(qint64 tagID, bool isSelected)
{
    if (const auto ids = withValue(m_model.selectedHistoryFilterTagIDs(), tagID, isSelected)) {
        m_model.setSelectedHistoryFilterTagIDs(*ids);
        selectFirstVisibleItem(false);
    }
}

void HistoryContentViewController::setSourceApplicationFilter(const QString &applicationID, bool isSelected)
{
    if (const auto ids = withValue(m_model.selectedHistoryFilterSourceApplicationIDs(), applicationID, isSelected)) {
        m_model.setSelectedHistoryFilterSourceApplicationIDs(*ids);
        selectFirstVisibleItem(false);
    }
}

void HistoryContentViewController::clearTagFilter()
{
    if (m_model.selectedHistoryFilterTagIDs().isEmpty())
        return;
    m_model.setSelectedHistoryFilterTagIDs({});
    selectFirstVisibleItem(false);
}

void HistoryContentViewController::clearSourceApplicationFilter()
{
    if (m_model.selectedHistoryFilterSourceApplicationIDs().isEmpty())
        return;
    m_model.setSelectedHistoryFilterSourceApplicationIDs({});
    selectFirstVisibleItem(false);
}

void HistoryContentViewController::clearFilters()
{
    if (!m_model.hasActiveHistoryFilters())
        return;
    m_model.clearHistoryFilters();
    selectFirstVisibleItem(false);
}

void HistoryContentViewController::selectSortOption(HistorySortOption option)
{
    m_model.setHistorySortOption(option);
    AppPreferences preferences = m_model.preferences();
    preferences.historySortOption = option.rawValue(); // the English title, in every language
    m_model.setPreferences(preferences);
    m_coordinator.savePreferences();
}

void HistoryContentViewController::toggleSortOrder()
{
    const bool reversed = !m_model.isHistorySortReversed();
    m_model.setHistorySortReversed(reversed);
    AppPreferences preferences = m_model.preferences();
    preferences.isHistorySortReversed = reversed;
    m_model.setPreferences(preferences);
    m_coordinator.savePreferences();
}

// --- Item requests from the toolbar ---------------------------------------------------------------------------------

void HistoryContentViewController::runToolbarCommand(ItemCommandID command)
{
    // The toolbar's items stand for what the list shows, as the toolbar's state was made from.
    for (const ItemCommandEntry &entry : ItemCommandRegistry::toolbarActions(m_model.visibleSelectedItems())) {
        if (entry.id == command && entry.isEnabled) {
            m_runner.run(entry.request);
            return;
        }
    }
}

void HistoryContentViewController::togglePin()
{
    m_coordinator.togglePin();
    updateToolbarState();
}

void HistoryContentViewController::toggleCopySequenceMode()
{
    AppPreferences preferences = m_model.preferences();
    preferences.copySequenceModeEnabled = !preferences.copySequenceModeEnabled;
    m_model.setPreferences(preferences);
    m_coordinator.applyPreferences();
    reloadHistoryList();
}

void HistoryContentViewController::showCommandPalette()
{
    m_commands.presentCommandPalette();
}

void HistoryContentViewController::moveListSelection(HistorySelectionDirection direction)
{
    m_list->moveSelection(direction);
    m_list->tableView().setFocus(Qt::OtherFocusReason);
}

// --- Keys ------------------------------------------------------------------------------------------------------------

HistoryKeyFocus HistoryContentViewController::currentKeyFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (isInside(focus, &m_list->tableView()))
        return HistoryKeyFocus::list;
    if (m_toolbar && m_toolbar->isSearchFieldFocused())
        return HistoryKeyFocus::searchField;
    // A button of the window: the toolbar's, or the Dismiss of the notice above the list.
    if (qobject_cast<const QAbstractButton *>(focus))
        return HistoryKeyFocus::button;
    return HistoryKeyFocus::other;
}

HistoryKeyDispatchState HistoryContentViewController::keyDispatchState(HistoryKeyFocus focus) const
{
    HistoryKeyDispatchState state;
    state.isCommandPaletteOpen = m_commands.isCommandPaletteOpen();
    state.isOverlayOpen = m_commands.isOverlayOpen() || state.isCommandPaletteOpen;
    state.focus = focus;
    state.searchQuery = m_pendingSearchQuery.value_or(m_model.searchQuery());
    if (m_toolbar) {
        state.searchFieldHasText = !m_toolbar->searchText().isEmpty();
        state.searchFieldHasSelectedText = m_toolbar->hasSelectedSearchText();
    }
    state.isKeyboardMultipleSelectionMode = m_list->isKeyboardMultipleSelectionMode();
    const HistoryTableView &table = m_list->tableView();
    const int row = m_list->selectionLeadRow().value_or(table.selectedRow());
    state.hasSelectedRow = row >= 0 && row < table.model()->rowCount();
    return state;
}

bool HistoryContentViewController::keyWaitsForTheWholeList(const QKeyEvent &event, HistoryKeyFocus focus)
{
    if (!m_coordinator.isReadingHistory() || focus != HistoryKeyFocus::list || m_commands.isOverlayOpen()
        || (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    const bool toTheEnd
        = event.key() == Qt::Key_End || (event.key() == Qt::Key_PageDown && m_list->pageDownReachesTheLastRow());
    if (toTheEnd)
        m_waitsForTheWholeList = true;
    return toTheEnd;
}

bool HistoryContentViewController::handleKeyDown(const HistoryKeyEvent &event)
{
    return handleKeyDown(event, currentKeyFocus());
}

bool HistoryContentViewController::handleKeyDown(const HistoryKeyEvent &event, HistoryKeyFocus focus)
{
    using Kind = HistoryKeyDecision::Kind;
    const HistoryKeyDispatchState state = keyDispatchState(focus);
    if (state.isOverlayOpen) {
        if (HistoryKeyDispatch::decideOverlayKey(event, state).kind == Kind::closeCommandPalette) {
            m_commands.closeCommandPalette();
            return true;
        }
        return false; // the overlay's own widgets take the key
    }
    if (m_toolbar && m_toolbar->handleKeyDown(event))
        return true;
    // Select All in the list (the list's own key) takes the rows of the search as typed, never the rows of the
    // whole history that the list still shows until that search applies.
    if (focus == HistoryKeyFocus::list && event.modifiers() == KeyEventFlag::command && event.keyCode == VirtualKey::a)
        applyPendingSearchNow();

    const HistoryKeyDecision decision = HistoryKeyDispatch::decideWindowKey(event, state, m_model.preferences());
    switch (decision.kind) {
    case Kind::notHandled:
    case Kind::closeCommandPalette:
        return false;
    case Kind::showPreview:
        if (const auto item = m_model.visibleSelectedItem())
            m_commands.presentPreview(*item, false);
        return true;
    case Kind::numberKey:
        performNumberKeyAction(decision.number);
        return true;
    case Kind::removeCurrentFromSelection:
        m_list->applyKeyboardMultipleSelectionCommand(HistoryKeyboardMultipleSelectionCommand::removeCurrent);
        return true;
    case Kind::addCurrentToSelection:
        m_list->applyKeyboardMultipleSelectionCommand(HistoryKeyboardMultipleSelectionCommand::addCurrent);
        return true;
    case Kind::moveKeyboardFocusDown:
        m_list->moveKeyboardSelectionFocus(HistorySelectionDirection::down);
        return true;
    case Kind::moveKeyboardFocusUp:
        m_list->moveKeyboardSelectionFocus(HistorySelectionDirection::up);
        return true;
    case Kind::extendSelectionDown:
        m_list->extendSelection(HistorySelectionDirection::down);
        return true;
    case Kind::extendSelectionUp:
        m_list->extendSelection(HistorySelectionDirection::up);
        return true;
    case Kind::closeHistoryOrClearSearch:
        closeHistoryOrClearSearch();
        return true;
    case Kind::showItemMenu:
        applyPendingSearchNow();
        // After the key has gone its way: the menu runs an event loop of its own.
        QMetaObject::invokeMethod(this, &HistoryContentViewController::showSelectedItemMenu, Qt::QueuedConnection);
        return true;
    case Kind::showSearchFieldMenu:
        if (m_toolbar)
            m_toolbar->showSearchFieldMenu();
        return true;
    case Kind::shortcut:
        applyPendingSearchNow();
        performShortcutAction({decision.action, decision.itemShortcut}, focus);
        return true;
    }
    return false;
}

void HistoryContentViewController::showSelectedItemMenu()
{
    // At the row where the selection was last moved to, as a right click on it would open it; the keys then go on
    // in the list.
    HistoryTableView &table = m_list->tableView();
    const int row = m_list->selectionLeadRow().value_or(table.selectedRow());
    if (row < 0 || row >= table.model()->rowCount() || !m_view->isVisible())
        return;
    table.setFocus(Qt::OtherFocusReason);
    m_list->scrollRowIntoView(row);
    const QRect rect = table.visualRect(table.model()->index(row, 0));
    if (rect.isEmpty())
        return;
    // Along its lower edge, so that the row stays readable above the menu.
    const QPoint at(rect.left() + qMin(rect.width() / 2, 24), rect.bottom());
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, table.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(table.viewport(), &event);
}

void HistoryContentViewController::closeHistoryOrClearSearch()
{
    if (m_toolbar && (!m_toolbar->searchText().isEmpty() || m_toolbar->hasSearchTokens())) {
        m_toolbar->clearSearch();
        return;
    }
    if (HistoryWindow *window = m_coordinator.historyWindow())
        window->hide();
}

void HistoryContentViewController::performNumberKeyAction(int number)
{
    const std::optional<QUuid> id = m_model.visibleItemIDAt(number - 1);
    if (number < 1 || !id)
        return;
    const bool copies = HistoryItemActionPreference::resolved(m_model.preferences().numberKeyAction)
        == HistoryItemActionPreference::copy;
    m_runner.run({copies ? ItemCommandID::copy : ItemCommandID::paste, {*id}});
}

std::optional<ItemCommandRequest> HistoryContentViewController::itemShortcutRequest(ShortcutField field) const
{
    // The item commands act on what the list shows, never on a selection that the search hides.
    QList<ClipboardItem> selection = m_model.visibleSelectedItems();
    if (selection.isEmpty()) {
        if (const auto item = m_model.visibleSelectedItem())
            selection.append(*item);
    }
    ItemCommandContext context;
    context.preferences = m_model.preferences();
    return ItemCommandRegistry::shortcutRequest(selection, context, field);
}

void HistoryContentViewController::performShortcutAction(const HistoryShortcutBinding &binding, HistoryKeyFocus focus)
{
    switch (binding.action) {
    case HistoryShortcutAction::closeHistory:
        if (HistoryWindow *window = m_coordinator.historyWindow())
            window->hide();
        break;
    case HistoryShortcutAction::selectNextItem:
        // From the search field (or a toolbar button) the keys go on in the list, also when the one result stays.
        m_list->moveSelection(HistorySelectionDirection::down);
        if (focus != HistoryKeyFocus::list && m_model.visibleSelectedItem())
            m_list->tableView().setFocus(Qt::OtherFocusReason);
        break;
    case HistoryShortcutAction::selectPreviousItem:
        if (m_list->moveSelection(HistorySelectionDirection::up)) {
            if (focus != HistoryKeyFocus::list)
                m_list->tableView().setFocus(Qt::OtherFocusReason);
        } else if (focus == HistoryKeyFocus::list && m_toolbar) {
            m_toolbar->focusSearchField();
        }
        break;
    case HistoryShortcutAction::focusSearchField:
        if (m_toolbar)
            m_toolbar->focusSearchField();
        break;
    case HistoryShortcutAction::showCommandPalette:
        m_commands.presentCommandPalette();
        break;
    case HistoryShortcutAction::itemCommand:
        if (const auto request = itemShortcutRequest(binding.itemShortcut))
            m_runner.run(*request);
        break;
    }
}
