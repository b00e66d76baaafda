#pragma once

#include "ClipboardItem.h"
#include "HistoryPictureSizes.h"
#include "HistoryRowMetrics.h"
#include "HistoryTableRow.h"

#include <QList>
#include <QSet>

#include <array>
#include <functional>
#include <optional>

// What an item row's height depends on that stays the same at every table width, measured once from the item: the
// widths of its text's lines, the size of its picture, and the parts of the row around them. The height at a width
// is then arithmetic over these (HistoryRowHeights::heightAt), with no text shaped and no file read.
struct HistoryRowHeightInputs
{
    enum class Shape : quint8 {
        unmeasured,
        fixed, // as high at every width
        text, // lines that wrap at the width left beside the accessories
        thumbnail, // a picture fitted to the width
    };
    // Kept for every row of the list, so packed: a text row's lines and a thumbnail row's picture share their room,
    // and the heights, which are multiples of a font's 1/64 pixel, are exact as floats, as are pictures' sizes in
    // whole or half points.
    union Content {
        std::array<float, 3> lineWidths; // text: rounded up; infinite for a line too long to measure
        std::array<float, 2> pictureSize; // thumbnail: the picture's size in points, 0 when it has none
    };
    Content content {};
    float inner = 0; // fixed: the height; text and thumbnail: what the row adds to its content below its minimum
    float outer = 0; // text: the width the accessories take from the table; thumbnail: the title line
    Shape shape = Shape::unmeasured;
    quint8 lineCount = 0; // text: the measured lines in lineWidths
    bool awaitsPicture = false; // thumbnail: measured before its picture's size was known
    bool isGuess = false; // guessed (HistoryRowHeights::guessedInputs), not measured

    bool isMeasured() const { return shape != Shape::unmeasured; }
};

// What the history view shows that the row heights read.
struct HistoryRowHeightContext
{
    bool showCommandNumberShortcut = true; // the first nine items carry their quick-paste number
    bool showPreviewForLinks = true;
    QSet<qint64> availableTagIDs; // the tags the history knows; an item's other tag ids are not shown
    // Where the sizes of the rows' pictures are found (the list's, which its row pictures hold); a size not known yet
    // is asked for, and the row measured again when it comes. None: pictures are laid out without their sizes.
    HistoryPictureSizes *pictureSizes = nullptr;
    // The measured lines of a text item's preview, when the history keeps them; measured here otherwise.
    std::function<std::optional<HistoryTextPreviewLineMetrics>(const ClipboardItem &)> textPreviewLineMetrics;
};

// The heights of the history table's rows, worked out from the row alone: what an item row's height depends on is
// measured once (inputs), and the height at a width is arithmetic over that (heightAt). The history view keeps the
// inputs of its rows; nothing is kept here.
class HistoryRowHeights
{
public:
    static constexpr qreal defaultRowHeight = 36;
    static constexpr qreal firstHeaderHeight = 28;
    static constexpr int quickPasteItemCount = 9;

    explicit HistoryRowHeights(const HistoryRowMetrics &metrics = HistoryRowMetrics::shared());

    // A header's height: 28 at row 0, 36 further down (8 more above it set the sections apart).
    static qreal sectionHeaderHeight(qsizetype row) { return row == 0 ? firstHeaderHeight : defaultRowHeight; }
    // The height of the row at the index, of rows built from the items, for a table of the width, measured now: 36
    // out of range; a header's height; an item row's by kind.
    qreal rowHeight(const QList<HistoryTableRow> &rows, const QList<ClipboardItem> &items, qsizetype row,
        qreal tableWidth, const HistoryRowHeightContext &context) const;

    // What the height of the row of the item at the index (in display order) depends on at any width, measured now.
    HistoryRowHeightInputs inputs(
        const ClipboardItem &item, int itemIndex, const HistoryRowHeightContext &context) const;
    // What the height of the row would depend on, guessed without shaping its text or asking for a picture's size:
    // its lines as wide as their characters at the font's average width, its picture of the size known, if any.
    HistoryRowHeightInputs guessedInputs(
        const ClipboardItem &item, int itemIndex, const HistoryRowHeightContext &context) const;
    // Whether measuring the item's row shapes its text or asks for a picture's size; other rows cost no more to
    // measure than to guess.
    static bool isCostlyToMeasure(const ClipboardItem &item);
    // The file whose picture the item's row shows: an image item's file, a file item's only file when it is an
    // image; nothing for other rows. No file is read: a file is an image by its extension, and one without an
    // extension when the sizes have read a picture size from its header.
    static std::optional<QString> picturePath(const ClipboardItem &item, const HistoryPictureSizes *sizes = nullptr);
    // The file whose picture size the item's row waits for: picturePath's, or a file item's only file without an
    // extension, which is a picture when the sizes read one from it.
    static std::optional<QString> awaitedPicturePath(const ClipboardItem &item);
    // The size the item's row fits its picture to, from what the sizes know: an image item's pixel size, a file's
    // size in points. Nothing when it has none or it is not known; with asks, a size not known is asked for.
    static std::optional<QSizeF> pictureSize(const ClipboardItem &item, HistoryPictureSizes &sizes, bool asks);
    // The height of a row of the measured inputs in a table of the width.
    qreal heightAt(const HistoryRowHeightInputs &inputs, qreal tableWidth) const;

    const HistoryRowMetrics &metrics() const { return m_metrics; }

private:
    // guessesCostlyParts: the text's lines are guessed from its characters, and a picture's size is not read.
    HistoryRowHeightInputs measure(const ClipboardItem &item, std::optional<int> quickPasteIndex, int tagCount,
        bool showsLinkPreview, const HistoryRowHeightContext &context, bool guessesCostlyParts) const;
    // The widths of the text's first lines, at the font's average character width.
    void guessLineWidths(const ClipboardItem &item, HistoryRowHeightInputs &inputs) const;
    // What a thumbnail row of the kind adds to its picture below the row's minimum height.
    qreal aroundThumbnail(ClipboardKind kind) const;

    const HistoryRowMetrics &m_metrics;
    qreal m_averageCharacterWidth = 0;
};
