#pragma once

#include "ClipboardItem.h"

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What a history row tells assistive technology, in the interface language: the same facts a sighted user reads off
// the row, from what the row holds (nothing is read from disk). Its name is the whole row: the kind, the title, the
// start of the text (the address, the colour, the e-mail), the count and names of files, an image's size and
// recognised text, then the details; its description repeats the details alone: where it was copied from, when,
// favourite, tags and the quick-paste key.
namespace HistoryRowAccessibleText {

// What the row shows besides its item.
struct RowFacts
{
    std::optional<int> quickPasteNumber; // 1 to 9
    QStringList tagNames; // in the item's order
    bool showsLinkPreview = false;
    QDate today; // the day the copy time is told against; the system's today when null
    std::optional<QSize> picturePixels; // an image's size, once it is known
};

// The most characters of an item's text the name reads out; a row shows three lines at most.
inline constexpr int textStartLimit = 300;
// The most files of an item the name reads out by name; the rest are counted ("and 1,990 more").
inline constexpr int namedFileLimit = 10;

QString name(const ClipboardItem &item, const RowFacts &facts);
// The name's part that tells the content, without the details: "Image, 64 × 40, Recognized text: …".
QString content(const ClipboardItem &item, const RowFacts &facts);
QString description(const ClipboardItem &item, const RowFacts &facts);

} // namespace HistoryRowAccessibleText
