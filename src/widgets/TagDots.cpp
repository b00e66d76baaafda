#include "TagDots.h"

#include "ColorText.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

QIcon dot(const QColor &color, int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return QIcon(pixmap);
}

QColor textColor()
{
    return QApplication::palette().color(QPalette::WindowText);
}

} // namespace

QIcon TagDots::menuDot(const std::optional<QColor> &color)
{
    return dot(color.value_or(textColor()), 13);
}

QIcon TagDots::colorDot(const QString &hexColor)
{
    return dot(tagColorFromHexString(hexColor).value_or(textColor()), 12);
}
