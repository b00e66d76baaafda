#pragma once

#include "AppPreferences.h"

#include <QString>

#include <span>

// Every command that the history window offers on its items, one id each. The menus, the palette and its pickers,
// the preview's menus, the toolbar and the window shortcuts tell commands apart by this id, never by a title.
enum class ItemCommandID {
    paste,
    pastePlainText,
    pastePath,
    copy,
    copyPlainText,
    copyPath,
    pasteItems,
    pasteItemsWithSeparator,
    copyItems,
    mergeItems,
    favoriteItems,
    unfavoriteItems,
    deleteItems,
    favorite,
    rename,
    transform,
    applyTransform,
    split,
    edit,
    preview,
    copyTextFromImage,
    copyTextFromQRCode,
    saveAsFile,
    openInDefaultApplication,
    openWith,
    openWithApplication,
    showInFileManager,
    openInBrowser,
    updateLinkPreview,
    filterByType,
    settings,
    deleteItem,
    deleteAll,
    tags,
    toggleTag,
    applyTag,
    newTag,
    editTags,
};

// A shortcut field of the preferences, by which a command is bound to a key of the history window.
using ShortcutField = QString AppPreferences::*;

struct ClipboardItem;
// Which items a rule of a descriptor is about.
using ItemRule = bool (*)(const ClipboardItem &);

// A command's button on the preview's toolbar: the items it stands for, and its place among the buttons (the toolbar
// shows them by their places, lowest first).
struct PreviewButton
{
    ItemRule shows = nullptr; // none for a command without a button
    int place = 0;
};

// What every surface knows of a command, in one place: its name, its symbol, its item on the history toolbar (the
// toolbar's identifier; none for commands that toolbar does not show) and the title of its button on a toolbar, the
// history window's or the preview's (a localisation key; none for commands that have no button), the preference field
// of the window shortcut that runs it (the menus show that key beside it; a list may bind the other field of a pair
// when the preferences swap the primary and the secondary forms), whether a palette closes before it runs (it shows a
// sheet, a dialog or another palette), whether the preview runs it with itself left open (its buttons, keys and
// menus alike; the others close it first), the title of the Shortcuts pane's row for its key (a localisation key,
// on the one descriptor of a key that names the row), its button on the preview's toolbar, the items for which the
// preview takes its window key (none: the preview leaves the key to the window), and whether the preview offers it
// itself, by a button or a key, so that its More Actions leaves it out.
struct ItemCommandDescriptor
{
    ItemCommandID id;
    const char *name;
    const char *symbol = "";
    ShortcutField shortcut = nullptr;
    bool runsAfterPaletteCloses = false;
    bool runsWithPreviewOpen = false;
    const char *toolbarItem = nullptr;
    const char *toolbarTitle = nullptr;
    const char *shortcutTitle = nullptr;
    PreviewButton previewButton = {};
    ItemRule previewKey = nullptr;
    bool offeredByPreview = false;
};

// Every command's descriptor, in the order of the enumeration.
std::span<const ItemCommandDescriptor> itemCommandDescriptors();
const ItemCommandDescriptor &itemCommandDescriptor(ItemCommandID id);
// The shortcut fields that bind item commands, each once, in the order of the descriptors.
QList<ShortcutField> itemCommandShortcutFields();

// The commands whose buttons the preview's toolbar shows for an item, in the order of their places.
QList<ItemCommandID> previewButtons(const ClipboardItem &item);

// The id's name ("paste", "delete" for deleteItem, ...).
QString itemCommandName(ItemCommandID id);
// The symbol a command shows where its list names none of its own.
QString itemCommandSymbol(ItemCommandID id);
