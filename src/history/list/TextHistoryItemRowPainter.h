#pragma once

#include "HistoryItemRowPainter.h"

#include <QCache>
#include <QFont>
#include <QTextLayout>
#include <QUuid>

#include <memory>

// Text and rich-text rows: the item's text as a preview of at most three wrapped lines beside the accessory strip,
// the last shown line cut with an ellipsis. Search matches are blue; the marks that make white space visible
// (" ⏎ " between lines, "→" for tabs, "·" for leading spaces) are grey, also inside a match. A rich-text row shows
// the same plain preview as a text row.
class TextHistoryItemRowPainter final : public HistoryItemRowPainter
{
public:
    using HistoryItemRowPainter::HistoryItemRowPainter;

    // The coloured runs of a preview: matches of the query first, then the marks over them.
    static QList<std::pair<HistoryTextRange, QColor>> previewRanges(
        const QString &preview, const QString &query, const QPalette &palette);

protected:
    void paintContent(QPainter &painter, const HistoryItemRowPaintContext &context) const override;

private:
    struct Preview
    {
        size_t fingerprint = 0;
        QString text;
    };
    // The preview text, kept per item while its text stays the same (about 4 MB of them).
    const Preview &preview(const ClipboardItem &item) const;

    // A preview's lines as laid out for a row, with what they were laid out for. The rows on screen are painted
    // again on every change of the list (a copy moves them all down): they are drawn from here without being shaped
    // again.
    struct LaidOutFor
    {
        size_t fingerprint = 0;
        qreal width = 0;
        int lines = 0;
        QString query;
        QRgb matchColor = 0;
        QRgb markColor = 0;
        QFont font;
        qreal lineHeight = 0;

        bool operator==(const LaidOutFor &) const = default;
    };
    struct LaidOutPreview
    {
        LaidOutFor laidOutFor;
        std::unique_ptr<QTextLayout> layout;
        int wholeLines = 0; // the first lines of `layout`, drawn as they are
        std::unique_ptr<QTextLayout> cutLine; // the last line shown, cut with an ellipsis, when the text runs on
        QPointF cutLinePosition; // where that is drawn, from the body's top left
    };
    const LaidOutPreview &laidOut(const ClipboardItem &item, const Preview &shown, qreal width, int lines,
        const QString &query, const QPalette &palette) const;

    mutable QCache<QUuid, Preview> m_previews {2048};
    // As many rows as a tall window shows, and more.
    mutable QCache<QUuid, LaidOutPreview> m_laidOut {96};
};

// E-mail rows: the address on one line, cut at the end before the accessory strip.
class EmailHistoryItemRowPainter final : public HistoryItemRowPainter
{
public:
    using HistoryItemRowPainter::HistoryItemRowPainter;

protected:
    void paintContent(QPainter &painter, const HistoryItemRowPaintContext &context) const override;
};
