#include "QuickPasteLabel.h"

#include "HistoryRowMetrics.h"
#include "HistoryRowParts.h"
#include "WindowColors.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QKeySequence>
#include <QPainter>

namespace QuickPasteLabel {

QFont font()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(HistoryRowMetrics::systemFontSize);
    font.setWeight(QFont::Normal);
    return font;
}

QString shortcutText(int number)
{
    // The window pastes the nth row with Ctrl and the digit.
    return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + number)))
        .toString(QKeySequence::NativeText);
}

QString text(int number, const QFont &font, qreal availableWidth)
{
    const QString shortcut = shortcutText(number);
    // Measured once per text and font: every row with a number asks each time it is painted.
    static QHash<std::pair<QString, QFont>, qreal> widths;
    auto width = widths.constFind({shortcut, font});
    if (width == widths.constEnd()) {
        if (widths.size() > 256)
            widths.clear();
        width = widths.insert({shortcut, font}, QFontMetricsF(font).horizontalAdvance(shortcut));
    }
    if (*width <= availableWidth)
        return shortcut;
    return QString::number(number);
}

QColor color(const QPalette &palette, bool emphasized)
{
    if (emphasized && !WindowColors::isDark(palette))
        return HistoryRowColors::darkGray();
    return HistoryRowColors::tertiaryLabel(palette);
}

void paint(QPainter &painter, const QRectF &rect, int number, const QPalette &palette, bool emphasized)
{
    static const QFont labelFont = font();
    painter.save();
    painter.setFont(labelFont);
    painter.setPen(color(palette, emphasized));
    painter.drawText(rect, Qt::AlignCenter, text(number, labelFont, rect.width()));
    painter.restore();
}

} // namespace QuickPasteLabel
