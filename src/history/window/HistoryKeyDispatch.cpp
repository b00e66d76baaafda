#include "HistoryKeyDispatch.h"

#include "AppPreferences.h"
#include "KeyboardCodes.h"
#include "ShortcutText.h"

namespace {

constexpr QChar escapeCharacter(0x1B);

bool isEscape(const HistoryKeyEvent &event)
{
    return event.charactersIgnoringModifiers == QString(escapeCharacter);
}

HistoryKeyDecision decision(HistoryKeyDecision::Kind kind)
{
    HistoryKeyDecision result;
    result.kind = kind;
    return result;
}

// The chords that edit the search field's text while it has the focus and some text: they never act on the history
// items then. Once the focus is in the list they are the items' again.
bool belongsToSearchField(const HistoryKeyEvent &event, const HistoryKeyDispatchState &state)
{
    if (state.focus != HistoryKeyFocus::searchField || !state.searchFieldHasText
        || event.modifiers() != KeyEventFlag::command)
        return false;
    if (event.keyCode == VirtualKey::deleteKey)
        return true;
    constexpr quint16 keyC = 8;
    return event.keyCode == keyC && state.searchFieldHasSelectedText;
}

// The shortcut text names this key press: the same key with exactly its modifiers. Empty or unreadable text never
// matches.
bool matches(const QString &text, const HistoryKeyEvent &event)
{
    const auto parsed = ShortcutText::parse(text);
    return parsed && parsed->keyCode == event.keyCode && parsed->modifiers == event.shortcutModifierMask();
}

} // namespace

ShortcutField HistoryKeyDispatch::shortcutField(HistoryShortcutAction action)
{
    switch (action) {
    case HistoryShortcutAction::closeHistory:
        return &AppPreferences::closeHistoryShortcut;
    case HistoryShortcutAction::selectNextItem:
        return &AppPreferences::selectNextItemShortcut;
    case HistoryShortcutAction::selectPreviousItem:
        return &AppPreferences::selectPreviousItemShortcut;
    case HistoryShortcutAction::focusSearchField:
        return &AppPreferences::focusSearchFieldShortcut;
    case HistoryShortcutAction::showCommandPalette:
        return &AppPreferences::showCommandPaletteShortcut;
    case HistoryShortcutAction::itemCommand:
        break;
    }
    return nullptr;
}

QList<QPair<QString, HistoryShortcutBinding>> HistoryKeyDispatch::windowShortcutTable(const AppPreferences &preferences)
{
    QList<QPair<QString, HistoryShortcutBinding>> table;
    for (int n = int(HistoryShortcutAction::closeHistory); n < int(HistoryShortcutAction::itemCommand); ++n) {
        const auto action = HistoryShortcutAction(n);
        table.append({preferences.*shortcutField(action), {action}});
    }
    for (const ShortcutField field : itemCommandShortcutFields())
        table.append({preferences.*field, {HistoryShortcutAction::itemCommand, field}});
    return table;
}

ShortcutField HistoryKeyDispatch::matchingItemShortcut(
    const HistoryKeyEvent &event, const AppPreferences &preferences, const QList<ShortcutField> &fields)
{
    for (const ShortcutField field : fields) {
        if (matches(preferences.*field, event))
            return field;
    }
    return nullptr;
}

bool HistoryKeyDispatch::isBareKeyShortcut(const QString &text)
{
    const QStringList parts = ShortcutText::parts(text);
    return parts.size() == 1 && (parts.first().size() == 1 || parts.first() == u"space");
}

HistoryKeyDecision HistoryKeyDispatch::decideOverlayKey(
    const HistoryKeyEvent &event, const HistoryKeyDispatchState &state)
{
    if (state.isCommandPaletteOpen && isEscape(event))
        return decision(HistoryKeyDecision::Kind::closeCommandPalette);
    return decision(HistoryKeyDecision::Kind::notHandled);
}

HistoryKeyDecision HistoryKeyDispatch::decideWindowKey(
    const HistoryKeyEvent &event, const HistoryKeyDispatchState &state, const AppPreferences &preferences)
{
    using Kind = HistoryKeyDecision::Kind;
    const quint64 modifiers = event.modifiers();

    // A focused button is pressed by Space and Return.
    if (state.focus == HistoryKeyFocus::button && modifiers == 0
        && (event.keyCode == VirtualKey::space || event.keyCode == VirtualKey::returnKey))
        return decision(Kind::notHandled);

    // Space previews the selected item, unless it types into a search that has text.
    if (modifiers == 0 && event.keyCode == VirtualKey::space) {
        if (state.focus == HistoryKeyFocus::searchField && !state.searchQuery.isEmpty())
            return decision(Kind::notHandled);
        return decision(Kind::showPreview);
    }

    // Ctrl+1 to Ctrl+9, also beyond the visible items.
    if (modifiers == KeyEventFlag::command && !event.charactersIgnoringModifiers.isEmpty()) {
        const int digit = event.charactersIgnoringModifiers.at(0).digitValue();
        if (digit >= 1 && digit <= 9) {
            HistoryKeyDecision result = decision(Kind::numberKey);
            result.number = digit;
            return result;
        }
    }

    if (state.focus == HistoryKeyFocus::list && modifiers == 0) {
        switch (event.keyCode) {
        case VirtualKey::left:
            return decision(Kind::removeCurrentFromSelection);
        case VirtualKey::right:
            return decision(Kind::addCurrentToSelection);
        case VirtualKey::down:
            if (state.isKeyboardMultipleSelectionMode)
                return decision(Kind::moveKeyboardFocusDown);
            break;
        case VirtualKey::up:
            if (state.isKeyboardMultipleSelectionMode)
                return decision(Kind::moveKeyboardFocusUp);
            break;
        default:
            break;
        }
    }
    if (state.focus == HistoryKeyFocus::list && modifiers == KeyEventFlag::shift) {
        if (event.keyCode == VirtualKey::down)
            return decision(Kind::extendSelectionDown);
        if (event.keyCode == VirtualKey::up)
            return decision(Kind::extendSelectionUp);
    }

    // The Menu key and Shift+F10 open the selected item's menu, also from the search field, where a row stays
    // highlighted while the user types; with no row highlighted the search field's own (the Menu key's comes to it
    // by itself).
    const bool isMenuKey = event.keyCode == VirtualKey::contextualMenu && modifiers == 0;
    if (isMenuKey || (event.keyCode == VirtualKey::f10 && modifiers == KeyEventFlag::shift)) {
        if (state.focus != HistoryKeyFocus::searchField || state.hasSelectedRow)
            return decision(Kind::showItemMenu);
        return decision(isMenuKey ? Kind::notHandled : Kind::showSearchFieldMenu);
    }

    if (belongsToSearchField(event, state))
        return decision(Kind::notHandled);

    for (const auto &[text, binding] : windowShortcutTable(preferences)) {
        if (!matches(text, event))
            continue;
        if (isBareKeyShortcut(text) && state.focus == HistoryKeyFocus::searchField)
            return decision(Kind::notHandled);
        if (binding.action == HistoryShortcutAction::closeHistory && isEscape(event))
            return decision(Kind::closeHistoryOrClearSearch);
        HistoryKeyDecision result = decision(Kind::shortcut);
        result.action = binding.action;
        result.itemShortcut = binding.itemShortcut;
        return result;
    }
    return decision(Kind::notHandled);
}
