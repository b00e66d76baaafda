#include "ScreenFit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QMargins marginsOf(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect own = window.geometry();
    return {
        own.left() - frame.left(), own.top() - frame.top(), frame.right() - own.right(), frame.bottom() - own.bottom()};
}

bool isFramed(const QMargins &margins)
{
    return margins.top() > 0 && margins.left() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
}

} // namespace

QMargins ScreenFit::frameMargins(const QWidget &window)
{
    // Without a window manager (the offscreen platform) there is no frame.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // Qt gives the frame in whole device-independent pixels, rounded down at a fractional scale: one more a side.
    const QMargins rounding(1, 1, 1, 1);
    if (const QMargins own = marginsOf(window); isFramed(own))
        return own + rounding;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && !(other->windowFlags() & Qt::FramelessWindowHint)
            && other->windowType() != Qt::Popup && other->windowType() != Qt::ToolTip) {
            // Another window's title bar is this one's too; its edges may be thinner (a window that cannot be
            // resized has no grips).
            if (const QMargins margins = marginsOf(*other); isFramed(margins)) {
                return QMargins(std::max(margins.left(), 4), margins.top(), std::max(margins.right(), 4),
                           std::max(margins.bottom(), 4))
                    + rounding;
            }
        }
    }
    // Unknown before the window manager has framed one of our windows: room for a title bar and the edges.
    return {4, 40, 4, 4};
}

QSize ScreenFit::fittedSize(const QSize &wanted, const QRect &area, const QMargins &frame, const QSize &minimum)
{
    if (area.isEmpty())
        return wanted;
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    return QSize(std::max(std::min(wanted.width(), room.width()), minimum.width()),
        std::max(std::min(wanted.height(), room.height()), minimum.height()));
}

QRect ScreenFit::centredGeometry(const QSize &size, const QRect &area, const QMargins &frame)
{
    const QSize framed = size.grownBy(frame);
    if (area.isEmpty())
        return QRect(QPoint(frame.left(), frame.top()), size);
    // The frame centred, then its top left kept in the area: the title bar is never out of reach.
    const int left = std::max(area.left() + (area.width() - framed.width()) / 2, area.left());
    const int top = std::max(area.top() + (area.height() - framed.height()) / 2, area.top());
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

QRect ScreenFit::availableArea(const QWidget &window)
{
    if (const QScreen *screen = window.screen())
        return screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

void ScreenFit::fitAndCentre(QWidget &window, const QSize &wanted, const QRect &area, const QSize &minimum)
{
    const QMargins frame = frameMargins(window);
    window.setGeometry(centredGeometry(fittedSize(wanted, area, frame, minimum), area, frame));
}
