#include "HistoryRowHeights.h"

#include "FileTypes.h"
#include "HistoryPreviewText.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QSizeF>

#include <cmath>
#include <limits>

namespace {

// A file item's only file when its name has no extension.
std::optional<QString> namelessFilePath(const ClipboardItem &item)
{
    if (item.kind != ClipboardKind::file || item.extras().filePaths.size() != 1
        || !QFileInfo(item.extras().filePaths.first()).suffix().isEmpty())
        return std::nullopt;
    return item.extras().filePaths.first();
}

} // namespace

HistoryRowHeights::HistoryRowHeights(const HistoryRowMetrics &metrics)
    : m_metrics(metrics), m_averageCharacterWidth(QFontMetricsF(metrics.textFont()).averageCharWidth())
{ }

namespace {

std::optional<int> quickPasteIndexOf(int itemIndex, const HistoryRowHeightContext &context)
{
    if (context.showCommandNumberShortcut && itemIndex >= 0 && itemIndex < HistoryRowHeights::quickPasteItemCount)
        return itemIndex + 1;
    return std::nullopt;
}

int shownTagCount(const ClipboardItem &item, const HistoryRowHeightContext &context)
{
    int count = 0;
    for (const qint64 tag : item.extras().tags) {
        if (context.availableTagIDs.contains(tag))
            ++count;
    }
    return count;
}

} // namespace

HistoryRowHeightInputs HistoryRowHeights::inputs(
    const ClipboardItem &item, int itemIndex, const HistoryRowHeightContext &context) const
{
    return measure(item, quickPasteIndexOf(itemIndex, context), shownTagCount(item, context),
        context.showPreviewForLinks, context, false);
}

HistoryRowHeightInputs HistoryRowHeights::guessedInputs(
    const ClipboardItem &item, int itemIndex, const HistoryRowHeightContext &context) const
{
    return measure(item, quickPasteIndexOf(itemIndex, context), shownTagCount(item, context),
        context.showPreviewForLinks, context, true);
}

HistoryRowHeightInputs HistoryRowHeights::measure(const ClipboardItem &item, std::optional<int> quickPasteIndex,
    int tagCount, bool showsLinkPreview, const HistoryRowHeightContext &context, bool guessesCostlyParts) const
{
    using Shape = HistoryRowHeightInputs::Shape;
    HistoryRowHeightInputs inputs;
    inputs.isGuess = guessesCostlyParts;
    const qreal title = m_metrics.titleHeight(item);
    const auto fixed = [&](qreal height) {
        inputs.shape = Shape::fixed;
        inputs.inner = float(height);
        return inputs;
    };
    const auto thumbnail = [&](std::optional<QSizeF> size, qreal around) {
        inputs.shape = Shape::thumbnail;
        inputs.inner = float(around);
        inputs.outer = float(title);
        if (size)
            inputs.content.pictureSize = {float(size->width()), float(size->height())};
        return inputs;
    };
    switch (item.kind) {
    case ClipboardKind::text:
    case ClipboardKind::richText: {
        inputs.shape = Shape::text;
        if (guessesCostlyParts) {
            guessLineWidths(item, inputs);
        } else {
            std::optional<HistoryTextPreviewLineMetrics> lines;
            if (context.textPreviewLineMetrics)
                lines = context.textPreviewLineMetrics(item);
            if (!lines)
                lines = m_metrics.measureLines(historyPreviewText(item.primaryText(), historyPreviewTextLimit));
            for (const qreal width : std::as_const(lines->lineWidths)) {
                if (inputs.lineCount == inputs.content.lineWidths.size())
                    break;
                inputs.content.lineWidths[inputs.lineCount++] = width == HistoryRowMetrics::unmeasuredLineWidth()
                    ? std::numeric_limits<float>::infinity()
                    : float(width);
            }
        }
        inputs.inner = float(20 + title);
        inputs.outer = float(HistoryRowMetrics::textPreviewReservedWidth(item, quickPasteIndex, tagCount));
        return inputs;
    }
    case ClipboardKind::link:
        return fixed(
            qMax(m_metrics.linkPreviewCardHeight(item.extras().linkPreviewDetails, showsLinkPreview) + 20 + title,
                defaultRowHeight));
    case ClipboardKind::email:
    case ClipboardKind::color:
        return fixed(qMax(38 + title, defaultRowHeight));
    case ClipboardKind::image:
    case ClipboardKind::file:
        if (const std::optional<QString> path = picturePath(item, context.pictureSizes)) {
            // The size of the picture as far as it is known; one not known yet is asked for, unless guessed.
            std::optional<QSizeF> size;
            if (context.pictureSizes) {
                size = pictureSize(item, *context.pictureSizes, !guessesCostlyParts);
                inputs.awaitsPicture = !guessesCostlyParts && !context.pictureSizes->knownSize(*path);
            }
            return thumbnail(size, aroundThumbnail(item.kind));
        }
        if (item.kind == ClipboardKind::image)
            return thumbnail(std::nullopt, aroundThumbnail(item.kind));
        if (const std::optional<QString> nameless = namelessFilePath(item);
            nameless && context.pictureSizes && !guessesCostlyParts && !context.pictureSizes->knownSize(*nameless)) {
            // Whether it is a picture is known once its header has been read: the row is measured again then.
            context.pictureSizes->size(*nameless);
            inputs.awaitsPicture = true;
        }
        if (item.extras().filePaths.size() >= 2)
            return fixed(m_metrics.filesRowHeight() + title);
        return fixed(m_metrics.fileRowHeight() + title);
    }
    return fixed(defaultRowHeight);
}

qreal HistoryRowHeights::aroundThumbnail(ClipboardKind kind) const
{
    // An image's caption below it; a file's name above it and its two caption lines below.
    if (kind == ClipboardKind::image)
        return 6 + m_metrics.captionLineHeight() + 20;
    return m_metrics.headlineLabelHeight() + 2 * m_metrics.captionLabelHeight() + 12 + 20;
}

bool HistoryRowHeights::isCostlyToMeasure(const ClipboardItem &item)
{
    switch (item.kind) {
    case ClipboardKind::text:
    case ClipboardKind::richText:
        return true;
    case ClipboardKind::image: // its picture's size is asked for
    case ClipboardKind::file:
        return awaitedPicturePath(item).has_value();
    case ClipboardKind::link:
    case ClipboardKind::email:
    case ClipboardKind::color:
        return false;
    }
    return false;
}

std::optional<QString> HistoryRowHeights::picturePath(const ClipboardItem &item, const HistoryPictureSizes *sizes)
{
    if (item.kind == ClipboardKind::image)
        return item.extras().assetPath;
    if (item.kind != ClipboardKind::file || item.extras().filePaths.size() != 1)
        return std::nullopt;
    const QString &path = item.extras().filePaths.first();
    if (namelessFilePath(item)) {
        // Its content would tell: what the sizes read from its header on their worker does.
        if (const std::optional<HistoryPictureSizes::Size> size = sizes ? sizes->knownSize(path) : std::nullopt;
            size && size->isUsable())
            return path;
        return std::nullopt;
    }
    if (isImageFilePath(path)) // by its extension
        return path;
    return std::nullopt;
}

std::optional<QString> HistoryRowHeights::awaitedPicturePath(const ClipboardItem &item)
{
    if (std::optional<QString> path = picturePath(item))
        return path;
    return namelessFilePath(item);
}

std::optional<QSizeF> HistoryRowHeights::pictureSize(const ClipboardItem &item, HistoryPictureSizes &sizes, bool asks)
{
    const std::optional<QString> path = picturePath(item, &sizes);
    if (!path)
        return std::nullopt;
    const std::optional<HistoryPictureSizes::Size> size = asks ? sizes.size(*path) : sizes.knownSize(*path);
    if (!size || !size->isUsable())
        return std::nullopt;
    // An image goes by its pixels, a file by its size in points.
    return item.kind == ClipboardKind::image ? QSizeF(size->pixels) : size->points;
}

void HistoryRowHeights::guessLineWidths(const ClipboardItem &item, HistoryRowHeightInputs &inputs) const
{
    // Read where it is held, with no copy: a list guesses every row of a long history again at a width change.
    const HeldText &characters = item.text && !item.text->isEmpty() ? *item.text : item.searchText;
    characters.visit([&](const auto text) {
        qsizetype lineStart = 0;
        while (inputs.lineCount < inputs.content.lineWidths.size()) {
            // A line is looked at no further than the length from which it fills every line.
            const auto rest = text.mid(lineStart, HistoryRowMetrics::unmeasuredLineLength);
            const qsizetype newline = rest.indexOf(QChar(u'\n'));
            qsizetype lineEnd = newline < 0 ? lineStart + rest.size() : lineStart + newline;
            const qsizetype length = lineEnd - lineStart;
            if (newline < 0 && length >= HistoryRowMetrics::unmeasuredLineLength)
                lineEnd = text.size();
            inputs.content.lineWidths[inputs.lineCount++] = length >= HistoryRowMetrics::unmeasuredLineLength
                ? std::numeric_limits<float>::infinity()
                : float(std::ceil(length * m_averageCharacterWidth));
            if (lineEnd == text.size())
                break;
            lineStart = lineEnd + 1;
        }
    });
}

qreal HistoryRowHeights::heightAt(const HistoryRowHeightInputs &inputs, qreal tableWidth) const
{
    using Shape = HistoryRowHeightInputs::Shape;
    switch (inputs.shape) {
    case Shape::unmeasured:
        return defaultRowHeight;
    case Shape::fixed:
        return inputs.inner;
    case Shape::text: {
        if (!(tableWidth > 0))
            return std::ceil(3 * m_metrics.textLineHeight()) + inputs.inner;
        std::array<qreal, 3> widths {};
        for (int line = 0; line < inputs.lineCount; ++line) {
            const float width = inputs.content.lineWidths[line];
            widths[line] = std::isinf(width) ? HistoryRowMetrics::unmeasuredLineWidth() : qreal(width);
        }
        const qreal previewWidth = HistoryRowMetrics::textPreviewWidth(inputs.outer, tableWidth);
        const int count = HistoryRowMetrics::lineCount(widths.data(), inputs.lineCount, previewWidth);
        return qMax(std::ceil(count * m_metrics.textLineHeight()) + inputs.inner, defaultRowHeight);
    }
    case Shape::thumbnail: {
        const QSizeF picture(inputs.content.pictureSize[0], inputs.content.pictureSize[1]);
        const qreal preview = HistoryRowMetrics::thumbnailSize(tableWidth, picture).height();
        return qMax(preview + inputs.inner, defaultRowHeight) + inputs.outer;
    }
    }
    return defaultRowHeight;
}

qreal HistoryRowHeights::rowHeight(const QList<HistoryTableRow> &rows, const QList<ClipboardItem> &items, qsizetype row,
    qreal tableWidth, const HistoryRowHeightContext &context) const
{
    if (row < 0 || row >= rows.size())
        return defaultRowHeight;
    const HistoryTableRow::Item *itemRow = rows.at(row).asItem();
    if (!itemRow)
        return sectionHeaderHeight(row);
    if (itemRow->itemIndex < 0 || itemRow->itemIndex >= items.size())
        return defaultRowHeight;
    return heightAt(inputs(items.at(itemRow->itemIndex), itemRow->itemIndex, context), tableWidth);
}
