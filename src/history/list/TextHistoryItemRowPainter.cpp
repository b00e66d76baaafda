#include "TextHistoryItemRowPainter.h"

#include "HistoryPreviewText.h"
#include "WindowColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

size_t fingerprintOf(const ClipboardItem &item)
{
    size_t seed = qHash(int(ClipboardKind::Value(item.kind)));
    if (item.text)
        seed = qHash(*item.text, seed);
    else if (item.extras().html)
        seed = qHash(*item.extras().html, seed + 1);
    else if (item.extras().rtfData)
        seed = qHash(*item.extras().rtfData, seed + 2);
    return qHash(item.extras().title.value_or(QString()), seed);
}

// The text's emoji from the colour emoji font, each drawn whole as one picture: a font that has the symbol in one
// colour, or the emoji without its skin tone, comes before the colour font in the fallback of a family otherwise.
QList<QTextLayout::FormatRange> emojiFormats(const QString &text, qsizetype from, qsizetype to)
{
    QList<QTextLayout::FormatRange> formats;
    const QString &family = HistoryRowMetrics::colourEmojiFamily();
    if (family.isEmpty())
        return formats;
    for (const auto &[start, length] : emojiCharacters(QStringView(text).sliced(from, to - from))) {
        QTextLayout::FormatRange format;
        format.start = int(from + start);
        format.length = int(length);
        format.format.setFontFamilies(QStringList {family});
        formats.append(format);
    }
    return formats;
}

} // namespace

const TextHistoryItemRowPainter::Preview &TextHistoryItemRowPainter::preview(const ClipboardItem &item) const
{
    const size_t fingerprint = fingerprintOf(item);
    if (const Preview *found = m_previews.object(item.id); found && found->fingerprint == fingerprint)
        return *found;
    auto *made = new Preview;
    made->fingerprint = fingerprint;
    made->text = historyPreviewText(item.primaryText(), historyPreviewTextLimit);
    m_previews.insert(item.id, made, qMax<qsizetype>(1, made->text.size() / 512));
    return *made;
}

QList<std::pair<HistoryTextRange, QColor>> TextHistoryItemRowPainter::previewRanges(
    const QString &preview, const QString &query, const QPalette &palette)
{
    QList<std::pair<HistoryTextRange, QColor>> ranges;
    const QColor match = HistoryRowColors::searchMatch(palette);
    for (const HistoryTextRange &found : historySearchMatches(preview, query))
        ranges.append({found, match});
    const QColor mark = WindowColors::isDark(palette) ? HistoryRowColors::darkGray() : HistoryRowColors::lightGray();
    for (const QString &symbol : {QStringLiteral(" \u23CE "), QStringLiteral("\u2192"), QStringLiteral("\u00B7")}) {
        qsizetype from = 0;
        while ((from = preview.indexOf(symbol, from)) >= 0) {
            ranges.append({{from, symbol.size()}, mark});
            from += symbol.size();
        }
    }
    return ranges;
}

const TextHistoryItemRowPainter::LaidOutPreview &TextHistoryItemRowPainter::laidOut(const ClipboardItem &item,
    const Preview &shown, qreal width, int lines, const QString &query, const QPalette &palette) const
{
    const QFont &font = m_metrics.textFont();
    LaidOutFor laidOutFor {shown.fingerprint, width, lines, query, HistoryRowColors::searchMatch(palette).rgba(),
        (WindowColors::isDark(palette) ? HistoryRowColors::darkGray() : HistoryRowColors::lightGray()).rgba(), font,
        m_metrics.textLineHeight()};
    if (const LaidOutPreview *found = m_laidOut.object(item.id); found && found->laidOutFor == laidOutFor)
        return *found;

    auto *made = new LaidOutPreview;
    made->laidOutFor = std::move(laidOutFor);

    // Three lines never hold more characters than this: the rest of a long preview is not laid out. The cut keeps
    // the last character whole (an emoji with its skin tone, a letter with its accents).
    const qsizetype reach
        = characterEndAtOrAfter(shown.text, qMin<qsizetype>(shown.text.size(), qsizetype(width) + 64));
    const QString laidOutText = shown.text.left(reach);
    const QList<std::pair<HistoryTextRange, QColor>> ranges = previewRanges(laidOutText, query, palette);

    made->layout = std::make_unique<QTextLayout>(laidOutText, font);
    QTextLayout &layout = *made->layout;
    // A layout drops its shaped glyphs once laid out, unless told to keep them: each paint would shape it again.
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[range, rangeColor] : ranges) {
        QTextLayout::FormatRange format;
        format.start = int(range.start);
        format.length = int(range.length);
        format.format.setForeground(rangeColor);
        formats.append(format);
    }
    formats.append(emojiFormats(laidOutText, 0, laidOutText.size()));
    layout.setFormats(formats);
    layout.beginLayout();
    while (layout.lineCount() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, (layout.lineCount() - 1) * m_metrics.textLineHeight()));
    }
    layout.endLayout();

    made->wholeLines = layout.lineCount();
    if (layout.lineCount() > 0) {
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        const qsizetype start = last.textStart();
        if (start + last.textLength() < shown.text.size()) {
            // The last line runs on: it is cut with an ellipsis, keeping its colours.
            made->wholeLines = layout.lineCount() - 1;
            // No glyph of the font is narrower than two pixels: what is past this never shows.
            const QString rest = shown.text.mid(
                start, characterEndAtOrAfter(QStringView(shown.text).sliced(start), qsizetype(width / 2) + 16));
            const QFontMetricsF metrics(font);
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            QList<QTextLayout::FormatRange> lineFormats;
            for (const auto &[range, rangeColor] : ranges) {
                const qsizetype from = qMax(range.start, start) - start;
                const qsizetype to = qMin(range.start + range.length, start + elided.size() - 1) - start;
                if (to > from) {
                    QTextLayout::FormatRange format;
                    format.start = int(from);
                    format.length = int(to - from);
                    format.format.setForeground(rangeColor);
                    lineFormats.append(format);
                }
            }
            // The ellipsis is no emoji: those before it are the line's.
            lineFormats.append(emojiFormats(elided, 0, elided.size()));
            made->cutLine = std::make_unique<QTextLayout>(elided, font);
            made->cutLine->setCacheEnabled(true);
            layOutOneLine(*made->cutLine, lineFormats);
            const QTextLine line = made->cutLine->lineCount() > 0 ? made->cutLine->lineAt(0) : QTextLine();
            // A line in one colour has its baseline the font's ascent below its top, as text drawn in one run
            // has, whatever fonts it falls back on; a coloured one is drawn from its top.
            const qreal ascent = line.isValid() && lineFormats.isEmpty() ? line.ascent() : metrics.ascent();
            made->cutLinePosition = QPointF(0, last.y() + metrics.ascent() - ascent);
        }
    }
    m_laidOut.insert(item.id, made);
    return *made;
}

void TextHistoryItemRowPainter::paintContent(QPainter &painter, const HistoryItemRowPaintContext &context) const
{
    const Preview &shown = preview(context.item);
    const QRectF &body = context.layout.body;
    const qreal width = HistoryRowMetrics::textPreviewWidth(context.item, context.configuration.quickPasteIndex,
        int(context.configuration.tags.size()), context.tableWidth());
    // As many lines as the height was computed for: the body holds exactly that many.
    const int lines = qBound(
        1, int(std::floor((body.height() + 0.5) / m_metrics.textLineHeight())), HistoryRowMetrics::maximumPreviewLines);
    const LaidOutPreview &preview
        = laidOut(context.item, shown, width, lines, context.configuration.searchQuery, context.palette);

    painter.setClipRect(QRectF(body.left(), body.top(), width, body.height()), Qt::IntersectClip);
    painter.setPen(HistoryRowColors::label(context.palette, context.emphasized()));
    for (int i = 0; i < preview.wholeLines; ++i)
        preview.layout->lineAt(i).draw(&painter, body.topLeft());
    if (preview.cutLine)
        preview.cutLine->draw(&painter, body.topLeft() + preview.cutLinePosition);
}

void EmailHistoryItemRowPainter::paintContent(QPainter &painter, const HistoryItemRowPaintContext &context) const
{
    paintTextLine(painter, context, true);
}
