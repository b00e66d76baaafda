#include "ItemCommandID.h"

#include "ClipboardItem.h"
#include "ItemCommandRegistry.h"

#include <QList>

#include <algorithm>
#include <array>

namespace {

using ID = ItemCommandID;
using P = AppPreferences;

// The rules of the preview's buttons and keys.
constexpr bool anyItem(const ClipboardItem &)
{
    return true;
}
bool notLink(const ClipboardItem &item)
{
    return item.kind != ClipboardKind::link;
}
bool textLike(const ClipboardItem &item)
{
    return item.kind.isTextLike();
}
bool image(const ClipboardItem &item)
{
    return item.kind == ClipboardKind::image;
}
// A file item of one path (or none); several files have no buttons of their own.
bool singleFile(const ClipboardItem &item)
{
    return item.kind == ClipboardKind::file && item.extras().filePaths.size() < 2;
}
bool imageOrSingleFile(const ClipboardItem &item)
{
    return image(item) || singleFile(item);
}
bool opensAsOne(const ClipboardItem &item)
{
    return item.kind == ClipboardKind::link || imageOrSingleFile(item);
}
bool recognisedText(const ClipboardItem &item)
{
    return imageOrSingleFile(item) && item.hasImageText();
}
bool recognisedQRCode(const ClipboardItem &item)
{
    return imageOrSingleFile(item) && item.hasQRCodeText();
}

// In the order of the enumeration.
constexpr std::array descriptors {
    ItemCommandDescriptor {.id = ID::paste,
        .name = "paste",
        .symbol = "arrow.turn.down.left",
        .shortcut = &P::pasteSelectedShortcut,
        .shortcutTitle = "Paste selected item",
        .previewKey = anyItem,
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::pastePlainText,
        .name = "pastePlainText",
        .symbol = "arrow.turn.down.left",
        .shortcut = &P::pasteSelectedSecondaryShortcut,
        .shortcutTitle = "Paste selected item with secondary action",
        .previewKey = anyItem,
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::pastePath,
        .name = "pastePath",
        .symbol = "arrow.turn.down.left",
        .shortcut = &P::pasteSelectedSecondaryShortcut,
        .previewKey = anyItem,
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::copy,
        .name = "copy",
        .symbol = "square.on.square",
        .shortcut = &P::copySelectedShortcut,
        .shortcutTitle = "Copy selected item",
        .previewKey = anyItem,
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::copyPlainText,
        .name = "copyPlainText",
        .symbol = "square.on.square",
        .shortcut = &P::copySelectedSecondaryShortcut,
        .shortcutTitle = "Copy selected item with secondary action",
        .previewKey = anyItem,
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::copyPath,
        .name = "copyPath",
        .symbol = "square.on.square",
        .shortcut = &P::copySelectedSecondaryShortcut,
        .previewKey = anyItem,
        .offeredByPreview = true},
    // The toolbar names its Paste after the paste target.
    ItemCommandDescriptor {.id = ID::pasteItems,
        .name = "pasteItems",
        .symbol = "arrow.turn.down.left",
        .shortcut = &P::pasteSelectedShortcut,
        .toolbarItem = "HistoryToolbarPaste"},
    ItemCommandDescriptor {.id = ID::pasteItemsWithSeparator,
        .name = "pasteItemsWithSeparator",
        .symbol = "arrow.turn.down.left",
        .runsAfterPaletteCloses = true},
    ItemCommandDescriptor {.id = ID::copyItems,
        .name = "copyItems",
        .symbol = "square.on.square",
        .shortcut = &P::copySelectedShortcut,
        .toolbarItem = "HistoryToolbarCopy",
        .toolbarTitle = "Copy to Clipboard"},
    ItemCommandDescriptor {.id = ID::mergeItems,
        .name = "mergeItems",
        .symbol = "arrow.down.and.line.horizontal.and.arrow.up",
        .toolbarItem = "HistoryToolbarMerge",
        .toolbarTitle = "Merge"},
    ItemCommandDescriptor {
        .id = ID::favoriteItems, .name = "favoriteItems", .symbol = "star", .shortcut = &P::toggleFavoriteShortcut},
    ItemCommandDescriptor {
        .id = ID::unfavoriteItems, .name = "unfavoriteItems", .symbol = "star", .shortcut = &P::toggleFavoriteShortcut},
    ItemCommandDescriptor {
        .id = ID::deleteItems, .name = "deleteItems", .symbol = "trash", .shortcut = &P::deleteItemShortcut},
    ItemCommandDescriptor {.id = ID::favorite,
        .name = "favorite",
        .symbol = "star",
        .shortcut = &P::toggleFavoriteShortcut,
        .runsWithPreviewOpen = true,
        .shortcutTitle = "Toggle favorite",
        .previewButton = {.shows = notLink, .place = 4},
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::rename,
        .name = "rename",
        .symbol = "rectangle.and.pencil.and.ellipsis",
        .shortcut = &P::renameItemShortcut,
        .shortcutTitle = "Rename item"},
    ItemCommandDescriptor {.id = ID::transform,
        .name = "transform",
        .symbol = "wand.and.sparkles",
        .shortcut = &P::transformItemShortcut,
        .shortcutTitle = "Transform item"},
    ItemCommandDescriptor {.id = ID::applyTransform, .name = "applyTransform", .runsWithPreviewOpen = true},
    ItemCommandDescriptor {.id = ID::split, .name = "split", .symbol = "arrow.up.and.line.horizontal.and.arrow.down"},
    ItemCommandDescriptor {.id = ID::edit,
        .name = "edit",
        .symbol = "square.and.pencil",
        .shortcut = &P::editItemShortcut,
        .runsAfterPaletteCloses = true,
        .toolbarTitle = "Edit",
        .shortcutTitle = "Edit item",
        .previewButton = {.shows = textLike, .place = 6},
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::preview,
        .name = "preview",
        .symbol = "eye",
        .runsAfterPaletteCloses = true,
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::copyTextFromImage,
        .name = "copyTextFromImage",
        .symbol = "text.viewfinder",
        .runsWithPreviewOpen = true,
        .toolbarItem = "HistoryToolbarCopyTextFromImage",
        .toolbarTitle = "Copy Text from Image",
        .previewButton = {.shows = recognisedText, .place = 1},
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::copyTextFromQRCode,
        .name = "copyTextFromQRCode",
        .symbol = "qrcode.viewfinder",
        .runsWithPreviewOpen = true,
        .toolbarItem = "HistoryToolbarCopyTextFromQRCode",
        .toolbarTitle = "Copy Text from QR Code",
        .previewButton = {.shows = recognisedQRCode, .place = 2},
        .offeredByPreview = true},
    ItemCommandDescriptor {.id = ID::saveAsFile,
        .name = "saveAsFile",
        .symbol = "square.and.arrow.down",
        .runsAfterPaletteCloses = true,
        .toolbarTitle = "Save as File...",
        .previewButton = {.shows = image, .place = 3}},
    ItemCommandDescriptor {.id = ID::openInDefaultApplication,
        .name = "openInDefaultApplication",
        .symbol = "app",
        .previewButton = {.shows = opensAsOne, .place = 8}},
    ItemCommandDescriptor {.id = ID::openWith, .name = "openWith", .symbol = "square.and.arrow.up"},
    ItemCommandDescriptor {.id = ID::openWithApplication, .name = "openWithApplication"},
    ItemCommandDescriptor {.id = ID::showInFileManager,
        .name = "showInFileManager",
        .symbol = "folder",
        .shortcut = &P::showInFinderShortcut,
        .toolbarTitle = "Show in File Manager",
        .shortcutTitle = "Show in File Manager",
        .previewButton = {.shows = singleFile, .place = 7}},
    ItemCommandDescriptor {.id = ID::openInBrowser,
        .name = "openInBrowser",
        .symbol = "globe",
        .shortcut = &P::openInBrowserShortcut,
        .toolbarItem = "HistoryToolbarOpenInBrowser",
        .toolbarTitle = "Open in Browser",
        .shortcutTitle = "Open in Browser",
        .previewKey = ItemCommandRegistry::opensInBrowser},
    ItemCommandDescriptor {.id = ID::updateLinkPreview, .name = "updateLinkPreview", .symbol = "arrow.clockwise"},
    ItemCommandDescriptor {.id = ID::filterByType,
        .name = "filterByType",
        .symbol = "line.3.horizontal.decrease",
        .shortcut = &P::filterHistoryByTypeShortcut},
    ItemCommandDescriptor {
        .id = ID::settings, .name = "settings", .symbol = "gearshape", .shortcut = &P::openSettingsShortcut},
    ItemCommandDescriptor {.id = ID::deleteItem,
        .name = "delete",
        .symbol = "trash",
        .shortcut = &P::deleteItemShortcut,
        .shortcutTitle = "Delete item"},
    // Delete All asks first, in a dialog of its own: asked from inside the palette's key or click, it would wait
    // there, in the middle of the palette's closing.
    ItemCommandDescriptor {.id = ID::deleteAll, .name = "deleteAll", .symbol = "trash", .runsAfterPaletteCloses = true},
    ItemCommandDescriptor {.id = ID::tags,
        .name = "tags",
        .symbol = "circle",
        .toolbarTitle = "Tags",
        .previewButton = {.shows = anyItem, .place = 5}},
    ItemCommandDescriptor {.id = ID::toggleTag, .name = "toggleTag", .runsWithPreviewOpen = true},
    ItemCommandDescriptor {.id = ID::applyTag, .name = "applyTag"},
    ItemCommandDescriptor {.id = ID::newTag, .name = "newTag", .symbol = "plus"},
    ItemCommandDescriptor {.id = ID::editTags, .name = "editTags", .symbol = "circle"},
};
static_assert(descriptors.size() == std::size_t(ItemCommandID::editTags) + 1);

constexpr bool inEnumerationOrder()
{
    for (std::size_t n = 0; n < descriptors.size(); ++n) {
        if (descriptors[n].id != ItemCommandID(n))
            return false;
    }
    return true;
}
static_assert(inEnumerationOrder());

} // namespace

std::span<const ItemCommandDescriptor> itemCommandDescriptors()
{
    return descriptors;
}

const ItemCommandDescriptor &itemCommandDescriptor(ItemCommandID id)
{
    return descriptors.at(std::size_t(id));
}

QList<ShortcutField> itemCommandShortcutFields()
{
    QList<ShortcutField> fields;
    for (const ItemCommandDescriptor &descriptor : descriptors) {
        if (descriptor.shortcut && !fields.contains(descriptor.shortcut))
            fields.append(descriptor.shortcut);
    }
    return fields;
}

QList<ItemCommandID> previewButtons(const ClipboardItem &item)
{
    QList<const ItemCommandDescriptor *> shown;
    for (const ItemCommandDescriptor &descriptor : descriptors) {
        if (descriptor.previewButton.shows && descriptor.previewButton.shows(item))
            shown.append(&descriptor);
    }
    std::stable_sort(shown.begin(), shown.end(),
        [](const auto *a, const auto *b) { return a->previewButton.place < b->previewButton.place; });
    QList<ItemCommandID> ids;
    for (const ItemCommandDescriptor *descriptor : std::as_const(shown))
        ids.append(descriptor->id);
    return ids;
}

QString itemCommandName(ItemCommandID id)
{
    return QString::fromLatin1(itemCommandDescriptor(id).name);
}

QString itemCommandSymbol(ItemCommandID id)
{
    return QString::fromLatin1(itemCommandDescriptor(id).symbol);
}
