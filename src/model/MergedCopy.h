#pragma once

#include "ClipboardItem.h"

// A copy of content the history already holds becomes the item that holds it. One rule for a repeated copy and for an
// item that an import brings, so that a field the item gains is merged in one place:
// - the stored item's id and kind;
// - what was copied (the text where the later copy has one, else the earlier's; the RTF, HTML, files, source, size
//   and copy time) from the later copy, a repeated copy being the latest;
// - the earlier first copy time; the title of the later copy, else the earlier's; a favourite when either is; the
//   stored item's tags, then the copy's;
// - what refers to files or was worked out from the content (the picture file, the link preview, the QR text) the
//   stored item's where it has it, else the copy's: the files it refers to stay its own;
// - a repeated copy counts one more copy; an import keeps the larger count, so that an archive imported twice counts
//   its copies once;
// - the copy sequence the later copy's, except that a repeated copy while copy sequence mode is off leaves the item
//   where it was in its sequence.
// The search text is not rebuilt (it needs the tag names).
namespace MergedCopy {

enum class Origin { repeatedCopy, imported };

ClipboardItem merged(
    const ClipboardItem &stored, const ClipboardItem &copy, Origin origin, bool copySequenceModeEnabled = false);

} // namespace MergedCopy
