#include "MergedCopy.h"

#include <algorithm>

namespace {

QDateTime earliest(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return std::min(a, b);
}

} // namespace

ClipboardItem MergedCopy::merged(
    const ClipboardItem &stored, const ClipboardItem &copy, Origin origin, bool copySequenceModeEnabled)
{
    const bool repeated = origin == Origin::repeatedCopy;
    const bool copyIsLater = repeated || copy.copiedAt > stored.copiedAt;
    const ClipboardItem &later = copyIsLater ? copy : stored;
    const ClipboardItem &earlier = copyIsLater ? stored : copy;
    const ClipboardItem::Extras &laterExtras = later.extras();
    const ClipboardItem::Extras &earlierExtras = earlier.extras();

    ClipboardItem merged = stored;
    ClipboardItem::Extras &extras = merged.mutableExtras();
    merged.text = later.text ? later.text : earlier.text;
    extras.rtfData = laterExtras.rtfData;
    extras.html = laterExtras.html;
    extras.filePaths = laterExtras.filePaths;
    extras.sourceAppName = laterExtras.sourceAppName;
    extras.sourceBundleIdentifier = laterExtras.sourceBundleIdentifier;
    merged.byteSize = later.byteSize;
    merged.copiedAt = later.copiedAt;
    merged.firstCopiedAt = earliest(stored.firstCopiedAt, copy.firstCopiedAt);

    extras.title = laterExtras.title ? laterExtras.title : earlierExtras.title;
    merged.isFavorite = stored.isFavorite || copy.isFavorite;
    QList<qint64> tags = stored.extras().tags;
    for (const qint64 tag : copy.extras().tags) {
        if (!tags.contains(tag))
            tags.append(tag);
    }
    extras.tags = tags;

    const auto storedFirst
        = [](const auto &storedValue, const auto &copyValue) { return storedValue ? storedValue : copyValue; };
    extras.assetPath = storedFirst(stored.extras().assetPath, copy.extras().assetPath);
    extras.linkPreviewDetails = storedFirst(stored.extras().linkPreviewDetails, copy.extras().linkPreviewDetails);
    extras.qrCodeText = storedFirst(stored.extras().qrCodeText, copy.extras().qrCodeText);

    merged.copyCount = repeated ? stored.copyCount + 1 : std::max(stored.copyCount, copy.copyCount);
    if (!repeated || copySequenceModeEnabled) {
        extras.copySequenceID = laterExtras.copySequenceID;
        extras.copySequenceOrder = laterExtras.copySequenceOrder;
    }
    return merged;
}
