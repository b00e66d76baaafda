#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// A window's first size and place on a screen that may be smaller than the window wants (a small screen, or a large
// one at twice the scale): the window with the window manager's frame around it fits the screen's free area, title
// bar included, and is centred there. Sizes are Qt's device-independent pixels.
namespace ScreenFit {

// The frame the window manager puts around the window: the real one once the window has had one, else that of
// another of our windows, else a generous guess for a title bar (which is better too large than too small).
QMargins frameMargins(const QWidget &window);

// The wanted size of the window's content, made smaller where the area with the frame around it leaves less room;
// never below `minimum` (a window cannot be smaller than its content allows).
QSize fittedSize(const QSize &wanted, const QRect &area, const QMargins &frame, const QSize &minimum = {});

// The window's own (content) rectangle of this size, its frame centred in the area and kept inside it from the top
// left where it is too large.
QRect centredGeometry(const QSize &size, const QRect &area, const QMargins &frame);

// The free area of the screen the window is on (of the primary screen when it has none).
QRect availableArea(const QWidget &window);

// Sizes the window to `wanted`, fitted to the free area (with `minimum` as the least), and centres it there.
void fitAndCentre(QWidget &window, const QSize &wanted, const QRect &area, const QSize &minimum = {});

} // namespace ScreenFit
