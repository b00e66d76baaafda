#pragma once

#include <QScrollBar>

// A scroll bar that paints itself in bands a few dozen pixels high, each one a paint of its own under a narrower
// clip, and looks the same as the plain one. Qt's raster painter hands a fill that covers many rows (a scroll bar's
// gradient groove the height of a window) to the thread pool in slices and waits for them; for a bar this narrow,
// waking the pool's threads costs far more than the fill, each time the window that holds the bar is painted.
class BandedScrollBar final : public QScrollBar
{
    Q_OBJECT

public:
    // Device pixels in one band: below the height from which the painter slices a fill for its threads.
    static constexpr int bandHeight = 64;

    explicit BandedScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
