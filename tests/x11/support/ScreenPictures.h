#pragma once

// What an area of the test display shows, read by this test program itself, for waiting until another program has
// drawn what a key or a click asked for.

#include "TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

// The picture of the area, windows of every program included.
inline QImage screenPicture(const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Waits until the area shows a settled picture (the same for a while), other than `changedFrom` when that is
// given; answers it, or a null picture when the area had not settled at the deadline.
inline QImage stillScreenArea(const QRect &area, const QImage &changedFrom = {}, int timeoutMs = 10000)
{
    return stillPicture([&] { return screenPicture(area); }, changedFrom, 200, timeoutMs);
}

// Waits until the area shows a settled picture of more than one colour: a window drawn, not the empty one that the
// server shows before its program first paints it. Answers whether it came to that.
inline bool waitUntilDrawn(const QRect &area, int timeoutMs = 10000)
{
    return waitUntil(
        [&] {
            const QImage picture = stillScreenArea(area, {}, timeoutMs);
            if (picture.isNull())
                return false;
            const QRgb first = picture.pixel(0, 0);
            for (int y = 0; y < picture.height(); y += 4) {
                for (int x = 0; x < picture.width(); x += 4) {
                    if (picture.pixel(x, y) != first)
                        return true;
                }
            }
            return false;
        },
        timeoutMs);
}
