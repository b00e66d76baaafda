#include "BandedScrollBar.h"

#include <QPaintEngine>
#include <QPainter>

BandedScrollBar::BandedScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) { }

void BandedScrollBar::paintEvent(QPaintEvent *event)
{
    // The region this paint may touch, in the device's pixels, as the window's painting set it for this widget.
    QPaintEngine *engine = nullptr;
    QRegion region;
    {
        QPainter painter(this);
        engine = painter.paintEngine();
        if (engine)
            region = engine->systemClip();
    }
    const QRect bounds = region.boundingRect();
    if (!engine || region.isEmpty() || bounds.height() <= bandHeight) {
        QScrollBar::paintEvent(event);
        return;
    }
    // The bar's own paint, once per band: every painter it opens starts from the band.
    for (int top = bounds.top(); top <= bounds.bottom(); top += bandHeight) {
        const QRegion band = region.intersected(QRect(bounds.left(), top, bounds.width(), bandHeight));
        // An empty clip would be no clip at all.
        if (band.isEmpty())
            continue;
        engine->setSystemClip(band);
        QScrollBar::paintEvent(event);
    }
    engine->setSystemClip(region);
}
