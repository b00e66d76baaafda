#pragma once

#include "HistoryKeyEvent.h"
#include "ItemCommandID.h"

#include <QList>
#include <QPair>
#include <QString>

// The history window's own actions, each bound to shortcut text in the preferences, in this order; itemCommand
// stands for the item commands' shortcut fields (ItemCommandDescriptor), which follow them in the key table.
enum class HistoryShortcutAction {
    closeHistory,
    selectNextItem,
    selectPreviousItem,
    focusSearchField,
    showCommandPalette,
    itemCommand,
};

// One row of the key table: the window's own action, or an item command's shortcut field.
struct HistoryShortcutBinding
{
    HistoryShortcutAction action = HistoryShortcutAction::closeHistory;
    ShortcutField itemShortcut = nullptr; // for itemCommand

    bool operator==(const HistoryShortcutBinding &) const = default;
};

// Where the keyboard focus of the history window is: the list, the search field, a button of the window (the
// toolbar's, which Space and Return press), or elsewhere.
enum class HistoryKeyFocus { list, searchField, button, other };

// What the window is like when a key arrives.
struct HistoryKeyDispatchState
{
    bool isCommandPaletteOpen = false;
    // Any overlay on the window: the palette, a rename or new-tag field, the preview. Keys go to it.
    bool isOverlayOpen = false;
    HistoryKeyFocus focus = HistoryKeyFocus::other;
    // The search text in effect: the one typed and not yet given to the model, else the model's.
    QString searchQuery;
    // The search field's own text and whether part of it is selected.
    bool searchFieldHasText = false;
    bool searchFieldHasSelectedText = false;
    bool isKeyboardMultipleSelectionMode = false;
    // A row of the list is selected (highlighted), whichever control has the keys.
    bool hasSelectedRow = false;
};

// What a key press does in the history window.
struct HistoryKeyDecision
{
    enum class Kind {
        notHandled, // the key goes on to the focused widget (or the open overlay)
        closeCommandPalette,
        showPreview, // Space: the selected item's preview (also handled when nothing is selected)
        numberKey, // Ctrl+1 to Ctrl+9: paste or copy the n-th visible item
        removeCurrentFromSelection, // Left in the list
        addCurrentToSelection, // Right in the list
        moveKeyboardFocusDown,
        moveKeyboardFocusUp,
        extendSelectionDown,
        extendSelectionUp,
        closeHistoryOrClearSearch, // Escape bound to closeHistory
        showItemMenu, // the Menu key or Shift+F10: the selected item's menu at its row
        showSearchFieldMenu, // Shift+F10 in the search field with no row highlighted: the field's own menu
        shortcut, // one of the window shortcuts
    };

    Kind kind = Kind::notHandled;
    int number = 0;
    HistoryShortcutAction action = HistoryShortcutAction::closeHistory;
    ShortcutField itemShortcut = nullptr; // the item command's field, for HistoryShortcutAction::itemCommand

    bool operator==(const HistoryKeyDecision &) const = default;
    bool isHandled() const { return kind != Kind::notHandled; }
};

namespace HistoryKeyDispatch {

// The shortcut text of each binding from the preferences, in lookup order: the window's own actions, then the item
// commands' fields (so the command palette comes before the settings). The first match wins.
QList<QPair<QString, HistoryShortcutBinding>> windowShortcutTable(const AppPreferences &preferences);
// The preference field of one of the window's own actions.
ShortcutField shortcutField(HistoryShortcutAction action);
// The first of these item shortcut fields whose text names the key press; none when none does.
ShortcutField matchingItemShortcut(
    const HistoryKeyEvent &event, const AppPreferences &preferences, const QList<ShortcutField> &fields);
// One character or "space" alone, without a modifier: such a shortcut types into a text field instead.
bool isBareKeyShortcut(const QString &text);

// The open palette's or overlay's share of a key: Escape closes the palette; with an overlay open every other key
// is left to it. Nothing is handled when no overlay is open.
HistoryKeyDecision decideOverlayKey(const HistoryKeyEvent &event, const HistoryKeyDispatchState &state);
// The window's own rules in their order, once no overlay took the key and the toolbar declined it: a focused
// button's Space and Return, Space, the number keys, the list's keys without and with Shift, the context menu keys,
// then the window shortcuts with the bare-key rule. While the search field has the focus and text, Ctrl+Backspace
// and (with selected text) Ctrl+C are the field's.
HistoryKeyDecision decideWindowKey(
    const HistoryKeyEvent &event, const HistoryKeyDispatchState &state, const AppPreferences &preferences);

} // namespace HistoryKeyDispatch
