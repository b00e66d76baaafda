#include "ItemCommandID.h"

#include <QList>

#include <array>

namespace {

using ID = ItemCommandID;
using P = AppPreferences;

// In the order of the enumeration.
constexpr std::array descriptors {
    ItemCommandDescriptor {.id = ID::paste,
        .name = "paste",
        .symbol = "arrow.turn.down.left",
        .shortcut = &P::pasteSelectedShortcut,
        .shortcutTitle = "Paste selected item"},
    ItemCommandDescriptor {.id = ID::pastePlainText,
        .name = "pastePlainText",
        .symbol = "arrow.turn.down.left",
        .shortcut = &P::pasteSelectedSecondaryShortcut,
        .shortcutTitle = "Paste selected item with secondary action"},
    ItemCommandDescriptor {ID::pastePath, "pastePath", "arrow.turn.down.left", &P::pasteSelectedSecondaryShortcut},
    ItemCommandDescriptor {.id = ID::copy,
        .name = "copy",
        .symbol = "square.on.square",
        .shortcut = &P::copySelectedShortcut,
        .shortcutTitle = "Copy selected item"},
    ItemCommandDescriptor {.id = ID::copyPlainText,
        .name = "copyPlainText",
        .symbol = "square.on.square",
        .shortcut = &P::copySelectedSecondaryShortcut,
        .shortcutTitle = "Copy selected item with secondary action"},
    ItemCommandDescriptor {ID::copyPath, "copyPath", "square.on.square", &P::copySelectedSecondaryShortcut},
    // The toolbar names its Paste after the paste target.
    ItemCommandDescriptor {ID::pasteItems, "pasteItems", "arrow.turn.down.left", &P::pasteSelectedShortcut, false,
        false, "HistoryToolbarPaste"},
    ItemCommandDescriptor {
        ID::pasteItemsWithSeparator, "pasteItemsWithSeparator", "arrow.turn.down.left", nullptr, true},
    ItemCommandDescriptor {ID::copyItems, "copyItems", "square.on.square", &P::copySelectedShortcut, false, false,
        "HistoryToolbarCopy", "Copy to Clipboard"},
    ItemCommandDescriptor {ID::mergeItems, "mergeItems", "arrow.down.and.line.horizontal.and.arrow.up", nullptr, false,
        false, "HistoryToolbarMerge", "Merge"},
    ItemCommandDescriptor {ID::favoriteItems, "favoriteItems", "star", &P::toggleFavoriteShortcut},
    ItemCommandDescriptor {ID::unfavoriteItems, "unfavoriteItems", "star", &P::toggleFavoriteShortcut},
    ItemCommandDescriptor {ID::deleteItems, "deleteItems", "trash", &P::deleteItemShortcut},
    ItemCommandDescriptor {.id = ID::favorite,
        .name = "favorite",
        .symbol = "star",
        .shortcut = &P::toggleFavoriteShortcut,
        .runsWithPreviewOpen = true,
        .shortcutTitle = "Toggle favorite"},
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
    ItemCommandDescriptor {ID::applyTransform, "applyTransform", "", nullptr, false, true},
    ItemCommandDescriptor {ID::split, "split", "arrow.up.and.line.horizontal.and.arrow.down"},
    ItemCommandDescriptor {.id = ID::edit,
        .name = "edit",
        .symbol = "square.and.pencil",
        .shortcut = &P::editItemShortcut,
        .runsAfterPaletteCloses = true,
        .shortcutTitle = "Edit item"},
    ItemCommandDescriptor {ID::preview, "preview", "eye", nullptr, true},
    ItemCommandDescriptor {ID::copyTextFromImage, "copyTextFromImage", "text.viewfinder", nullptr, false, true,
        "HistoryToolbarCopyTextFromImage", "Copy Text from Image"},
    ItemCommandDescriptor {ID::copyTextFromQRCode, "copyTextFromQRCode", "qrcode.viewfinder", nullptr, false, true,
        "HistoryToolbarCopyTextFromQRCode", "Copy Text from QR Code"},
    ItemCommandDescriptor {ID::saveAsFile, "saveAsFile", "square.and.arrow.down", nullptr, true},
    ItemCommandDescriptor {ID::openInDefaultApplication, "openInDefaultApplication", "app"},
    ItemCommandDescriptor {ID::openWith, "openWith", "square.and.arrow.up"},
    ItemCommandDescriptor {ID::openWithApplication, "openWithApplication"},
    ItemCommandDescriptor {.id = ID::showInFileManager,
        .name = "showInFileManager",
        .symbol = "folder",
        .shortcut = &P::showInFinderShortcut,
        .shortcutTitle = "Show in File Manager"},
    ItemCommandDescriptor {.id = ID::openInBrowser,
        .name = "openInBrowser",
        .symbol = "globe",
        .shortcut = &P::openInBrowserShortcut,
        .toolbarItem = "HistoryToolbarOpenInBrowser",
        .toolbarTitle = "Open in Browser",
        .shortcutTitle = "Open in Browser"},
    ItemCommandDescriptor {ID::updateLinkPreview, "updateLinkPreview", "arrow.clockwise"},
    ItemCommandDescriptor {
        ID::filterByType, "filterByType", "line.3.horizontal.decrease", &P::filterHistoryByTypeShortcut},
    ItemCommandDescriptor {ID::settings, "settings", "gearshape", &P::openSettingsShortcut},
    ItemCommandDescriptor {.id = ID::deleteItem,
        .name = "delete",
        .symbol = "trash",
        .shortcut = &P::deleteItemShortcut,
        .shortcutTitle = "Delete item"},
    // Delete All asks first, in a dialog of its own: asked from inside the palette's key or click, it would wait
    // there, in the middle of the palette's closing.
    ItemCommandDescriptor {ID::deleteAll, "deleteAll", "trash", nullptr, true},
    ItemCommandDescriptor {ID::tags, "tags", "circle"},
    ItemCommandDescriptor {ID::toggleTag, "toggleTag", "", nullptr, false, true},
    ItemCommandDescriptor {ID::applyTag, "applyTag"},
    ItemCommandDescriptor {ID::newTag, "newTag", "plus"},
    ItemCommandDescriptor {ID::editTags, "editTags", "circle"},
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

QString itemCommandName(ItemCommandID id)
{
    return QString::fromLatin1(itemCommandDescriptor(id).name);
}

std::optional<ItemCommandID> itemCommandFromName(const QString &name)
{
    for (const ItemCommandDescriptor &descriptor : descriptors) {
        if (name == QLatin1String(descriptor.name))
            return descriptor.id;
    }
    return std::nullopt;
}

QString itemCommandSymbol(ItemCommandID id)
{
    return QString::fromLatin1(itemCommandDescriptor(id).symbol);
}
