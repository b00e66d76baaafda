#include "ScreenFit.h"

#include <gtest/gtest.h>

// A window's first size and place on a screen too small for it: with its frame (a title bar of 11, edges of 1) it
// lies in the free area, centred where it fits, from the top left where it does not, never below its minimum.
TEST(ScreenFit, TheFramedWindowLiesInTheFreeArea)
{
    const QMargins frame(1, 11, 1, 3);
    struct Case
    {
        QSize wanted;
        QRect area;
        QSize minimum;
        QRect geometry; // the window's own rectangle
    };
    const Case cases[] = {
        {{680, 720}, {0, 0, 800, 500}, {}, {60, 11, 680, 486}}, // twice the scale on 1600 x 1000: made lower
        {{680, 720}, {0, 0, 1920, 1050}, {}, {620, 169, 680, 720}}, // room enough: centred, frame and all
        {{700, 490}, {0, 30, 800, 470}, {700, 400}, {50, 41, 700, 456}}, // below a panel of 30
        {{700, 490}, {0, 0, 640, 360}, {700, 400}, {1, 11, 700, 400}}, // smaller than the minimum: from the top left
    };
    for (const Case &c : cases) {
        const QSize size = ScreenFit::fittedSize(c.wanted, c.area, frame, c.minimum);
        const QRect geometry = ScreenFit::centredGeometry(size, c.area, frame);
        EXPECT_EQ(geometry, c.geometry) << c.area.width() << "x" << c.area.height();
        if (size.grownBy(frame).height() <= c.area.height()) {
            EXPECT_TRUE(c.area.contains(geometry.marginsAdded(frame)));
        }
        EXPECT_GE(geometry.top() - frame.top(), c.area.top()) << "the title bar is on the screen";
    }
}
