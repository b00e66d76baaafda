#pragma once

#include <QPainterPath>
#include <QPalette>
#include <QRectF>

class QPainter;
class QWidget;

// The ring that shows which control has the keyboard focus: two pixels of the accent colour around the control's
// shape, the same in light and dark. Controls that paint themselves draw it; controls that a style paints (tool
// buttons) get it drawn over them.
namespace FocusRing {

constexpr qreal width = 2.0;

// Strokes the ring inside `bounds` (its outer edge on the bounds), rounded with `radius` (half the height: a capsule;
// negative: an ellipse).
void paint(QPainter &painter, const QRectF &bounds, const QPalette &palette, qreal radius);

// Draws the ring over a control whenever it has the keyboard focus, whatever paints the control itself. The ring
// follows the control's size; it takes no input. Returns the widget that draws it (a child of the control).
QWidget *attach(QWidget &control, qreal radius = 5);

} // namespace FocusRing
