#include "ItemCommandID.h"

#include <QList>

#include <array>

namespace {

using ID = ItemCommandID;
using P = AppPreferences;

// In the order of the enumeration.
constexpr std::array descriptors {
    ItemCommandDescriptor {ID::paste, "paste", "arrow.turn.down.left", &P::pasteSelectedShortcut},
    ItemCommandDescriptor {
        ID::pastePlainText, "pastePlainText", "arrow.turn.down.left", &P::pasteSelectedSecondaryShortcut},
    ItemCommandDescriptor {ID::pastePath, "pastePath", "arrow.turn.down.left", &P::pasteSelectedSecondaryShortcut},
    ItemCommandDescriptor {ID::copy, "copy", "square.on.square", &P::copySelectedShortcut},
    ItemCommandDescriptor {ID::copyPlainText, "copyPlainText", "square.on.square", &P::copySelectedSecondaryShortcut},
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
    ItemCommandDescriptor {ID::favorite, "favorite", "star", &P::toggleFavoriteShortcut},
    ItemCommandDescriptor {ID::rename, "rename", "rectangle.and.pencil.and.ellipsis", &P::renameItemShortcut},
    ItemCommandDescriptor {ID::transform, "transform", "wand.and.sparkles", &P::transformItemShortcut},
    ItemCommandDescriptor {ID::applyTransform, "applyTransform", "", nullptr, false, true},
    ItemCommandDescriptor {ID::split, "split", "arrow.up.and.line.horizontal.and.arrow.down"},
    ItemCommandDescriptor {ID::edit, "edit", "square.and.pencil", &P::editItemShortcut, true},
    ItemCommandDescriptor {ID::preview, "preview", "eye", nullptr, true},
    ItemCommandDescriptor {ID::copyTextFromImage, "copyTextFromImage", "text.viewfinder", nullptr, false, false,
        "HistoryToolbarCopyTextFromImage", "Copy Text from Image"},
    ItemCommandDescriptor {ID::copyTextFromQRCode, "copyTextFromQRCode", "qrcode.viewfinder", nullptr, false, false,
        "HistoryToolbarCopyTextFromQRCode", "Copy Text from QR Code"},
    ItemCommandDescriptor {ID::saveAsFile, "saveAsFile", "square.and.arrow.down", nullptr, true},
    ItemCommandDescriptor {ID::openInDefaultApplication, "openInDefaultApplication", "app"},
    ItemCommandDescriptor {ID::openWith, "openWith", "square.and.arrow.up"},
    ItemCommandDescriptor {ID::openWithApplication, "openWithApplication"},
    ItemCommandDescriptor {ID::showInFileManager, "showInFileManager", "folder", &P::showInFinderShortcut},
    ItemCommandDescriptor {ID::openInBrowser, "openInBrowser", "globe", &P::openInBrowserShortcut, false, false,
        "HistoryToolbarOpenInBrowser", "Open in Browser"},
    ItemCommandDescriptor {ID::updateLinkPreview, "updateLinkPreview", "arrow.clockwise"},
    ItemCommandDescriptor {
        ID::filterByType, "filterByType", "line.3.horizontal.decrease", &P::filterHistoryByTypeShortcut},
    ItemCommandDescriptor {ID::settings, "settings", "gearshape", &P::openSettingsShortcut},
    ItemCommandDescriptor {ID::deleteItem, "delete", "trash", &P::deleteItemShortcut},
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

QString itemCommandSymbol(ItemCommandID id)
{
    return QString::fromLatin1(itemCommandDescriptor(id).symbol);
}
