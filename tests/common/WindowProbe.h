#pragma once

#include "EmptyHistory.h"
#include "FloatingHistoryWindow.h"
#include "HistoryContentViewController.h"
#include "HistoryItemCommands.h"
#include "HistoryRowPictures.h"
#include "HistoryToolbarView.h"
#include "SearchSuggestionsPopup.h"

#include <optional>

// What tests and benchmarks read of the history window's inner state, which the program itself never asks for: how
// often the list was rebuilt or given the selection, what waits to be searched, reset or decoded, and what the
// toolbar's copy item shows.
class WindowProbe
{
public:
    // How often the controller rebuilt the list.
    static int reloadCount(const HistoryContentViewController &controller) { return controller.m_reloadCount; }
    // How often the controller pushed the model's selection into the list.
    static int selectionPushCount(const HistoryContentViewController &controller)
    {
        return controller.m_selectionPushCount;
    }
    // The search text typed but not yet handed to the model; nothing when none waits.
    static std::optional<QString> pendingSearchQuery(const HistoryContentViewController &controller)
    {
        return controller.m_pendingSearchQuery;
    }
    // Whether the list holds the rows of an update worked out ahead (a search's, while its wait runs).
    static bool hasPreparedUpdate(const History &list) { return list.m_preparedUpdate.has_value(); }

    // The one runner of the window's item commands.
    static ItemCommandRunner &runner(const HistoryContentViewController &controller) { return controller.m_runner; }

    // Whether the copy item shows that a copy succeeded.
    static bool isShowingCopySuccess(const HistoryToolbarView &toolbar) { return toolbar.m_isShowingCopySuccess; }
    // How often the copy item's picture changed (each step of its cross-fade counts).
    static int copyImageChangeCount(const HistoryToolbarView &toolbar) { return toolbar.m_copyImageChangeCount; }
    // The suggestions under the search field, the box that holds the field, and the sort item's menu as it stands.
    static SearchSuggestionsPopup &suggestionsPopup(const HistoryToolbarView &toolbar)
    {
        return toolbar.suggestionsPopup();
    }
    static QWidget &searchContainer(const HistoryToolbarView &toolbar) { return toolbar.searchContainer(); }
    static QMenu *sortMenu(const HistoryToolbarView &toolbar) { return toolbar.sortMenu(); }
    // The copy item's cross-fade from the old picture to the new one (progress 0 to 1).
    static QPixmap crossFade(const QPixmap &from, const QPixmap &to, qreal progress)
    {
        return HistoryToolbarView::crossFade(from, to, progress);
    }

    // The window's panel, its content's controller and its toolbar.
    static HistoryContentWindow &panel(const FloatingHistoryWindow &window) { return window.panel(); }
    static HistoryContentViewController &contentViewController(const FloatingHistoryWindow &window)
    {
        return window.contentViewController();
    }
    static HistoryToolbarView &toolbar(const FloatingHistoryWindow &window) { return window.toolbar(); }

    // Whether the search is reset when the window stays hidden a while longer.
    static bool isSearchResetPending(const FloatingHistoryWindow &window)
    {
        return window.m_searchResetTimer.isActive();
    }

    // The window's preview and its open rename dialog (none when closed).
    static ItemPreviewDialogPresenter &preview(const HistoryItemCommands &commands) { return *commands.m_preview; }
    static QDialog *renameDialog(const HistoryItemCommands &commands) { return commands.m_renameDialog; }

    // Pictures being decoded for the rows.
    static int pendingPictureCount(const HistoryRowPictures &pictures) { return int(pictures.m_waiting.size()); }
    // The list's empty states: of an empty history and of a search that finds nothing.
    static EmptyHistory &emptyListView(const History &list) { return *list.m_emptyListView; }
    static EmptyHistory &emptySearchResultsView(const History &list) { return *list.m_emptySearchResultsView; }
    // Where the list's rows hold their pictures.
    static HistoryRowPictures &pictures(const History &list) { return *list.m_pictures; }
};
