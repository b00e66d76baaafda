// The banded scroll bar against the plain one: the same picture, painted for the screen and rendered on request.

#include "BandedScrollBar.h"

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Pictures
{
    QImage rendered; // the bar's own rendering on request
    QImage painted; // the bar as the window's painting put it on the screen
};

// The bar alone in a window of its own, each of the same size and place.
Pictures picturesOf(std::unique_ptr<QScrollBar> bar, int height, int value)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    bar->setFixedHeight(height);
    bar->setRange(0, 5000);
    bar->setPageStep(height);
    bar->setValue(value);
    QScrollBar &shown = *bar;
    layout->addWidget(bar.release());
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    return {shown.grab().toImage(), screen.copy(shown.geometry())};
}

} // namespace

TEST(BandedScrollBar, LooksLikeThePlainScrollBar)
{
    // Heights below one band, of exactly one, just over one and of many with a part-band left over; the slider at
    // the top, in the middle and at the bottom.
    for (const int height : {40, BandedScrollBar::bandHeight, BandedScrollBar::bandHeight + 1, 701}) {
        for (const int value : {0, 2500, 5000}) {
            const std::string where = "height " + std::to_string(height) + ", value " + std::to_string(value);
            const Pictures plain = picturesOf(std::make_unique<QScrollBar>(Qt::Vertical), height, value);
            const Pictures banded = picturesOf(std::make_unique<BandedScrollBar>(Qt::Vertical), height, value);
            ASSERT_EQ(plain.rendered.height(), height) << where;
            ASSERT_EQ(plain.painted.height(), height) << where;
            EXPECT_EQ(banded.rendered, plain.rendered) << where;
            EXPECT_EQ(banded.painted, plain.painted) << where;
        }
    }
}
