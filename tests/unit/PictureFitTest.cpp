// Where the 1024x768 picture lies in windows of other sizes, and which picture pixel a
// window point lands on: in the picture, on its edges, on a bar.
#include "render/PictureFit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;
using core::position2d;
using core::rect;

namespace {

struct Point {
    position2d<s32> window;
    position2d<s32> picture;
    // Names the spot in the failure message.
    const char* where;
};

// One window size with what is expected of it. The lower right corner of shown is exclusive: at
// 1920x1080 column 1679 is the picture's last and 1680 is already bar.
struct Window {
    core::dimension2d<u32> size;
    bool direct;
    rect<s32> shown;
    std::vector<Point> points;
};

} // namespace

TEST(PictureFitTest, WindowPointsLandOnTheirPicturePixelAndBarsCountAsTheNearestEdge) {
    // At 1920x1080 the full height allows a width of 1080 * 4 / 3 = 1440, which leaves bars of 240
    // on each side. The expected pixels agree with sampling at the middle of a window pixel:
    // column 659 gives 419.5 * 1024 / 1440 = 298.3, so 298, where its left edge would give 297.
    const std::vector<Window> windows = {
        {{1024, 768}, true, {0, 0, 1024, 768},
         {{{0, 0}, {0, 0}, "top-left corner"},
          {{1023, 767}, {1023, 767}, "bottom-right corner"},
          {{512, 384}, {512, 384}, "centre"},
          {{300, 200}, {300, 200}, "one to one"},
          {{-5, 800}, {0, 767}, "outside the window"}}},
        {{1920, 1080}, false, {240, 0, 1680, 1080},
         {{{240, 0}, {0, 0}, "top-left edge"},
          {{1679, 1079}, {1023, 767}, "bottom-right edge"},
          {{960, 540}, {512, 384}, "centre"},
          {{659, 300}, {298, 213}, "inside"},
          {{239, 0}, {0, 0}, "left bar at the edge"},
          {{100, 540}, {0, 384}, "left bar"},
          {{1680, 1079}, {1023, 767}, "right bar at the edge"},
          {{1800, 10}, {1023, 7}, "right bar"}}},
        {{1280, 1024}, false, {0, 32, 1280, 992},
         {{{0, 32}, {0, 0}, "top-left edge"},
          {{1279, 991}, {1023, 767}, "bottom-right edge"},
          {{640, 512}, {512, 384}, "centre"},
          {{0, 31}, {0, 0}, "top bar"},
          {{1279, 1000}, {1023, 767}, "bottom bar"}}},
        {{800, 600}, false, {0, 0, 800, 600},
         {{{0, 0}, {0, 0}, "top-left corner"},
          {{799, 599}, {1023, 767}, "bottom-right corner"},
          {{400, 300}, {512, 384}, "centre"},
          {{10, 10}, {13, 13}, "inside"}}},
        {{1024, 744}, false, {16, 0, 1008, 744},
         {{{16, 0}, {0, 0}, "top-left edge"},
          {{1007, 743}, {1023, 767}, "bottom-right edge"},
          {{512, 372}, {512, 384}, "centre"},
          {{8, 372}, {0, 384}, "left bar"},
          {{1015, 0}, {1023, 0}, "right bar"}}},
    };
    for (const Window& w : windows) {
        const PictureFit fit(w.size);
        SCOPED_TRACE(testing::Message() << w.size.Width << "x" << w.size.Height);
        EXPECT_EQ(fit.direct(), w.direct);
        EXPECT_EQ(fit.shown(), w.shown);
        // Cross-multiplied to stay in whole numbers: 1440 * 3 = 1080 * 4.
        EXPECT_EQ(fit.shown().getWidth() * 3, fit.shown().getHeight() * 4) << "always 4:3";
        for (const Point& p : w.points) {
            const position2d<s32> got = fit.toPicture(p.window);
            EXPECT_EQ(got, p.picture) << p.where << ": (" << p.window.X << "," << p.window.Y << ") gave ("
                                      << got.X << "," << got.Y << ")";
        }
    }
}

// Here 1440 window columns cover 1024 picture columns, so 416 of those are seen twice.
TEST(PictureFitTest, EveryPicturePixelIsReachedFromTheWindowInOrder) {
    // Scaled up, each picture column is under one or two window columns, none skipped.
    const PictureFit fit(core::dimension2d<u32>(1920, 1080));
    // One before the first column, so that the first window column cannot start at picture column
    // 1 or later.
    s32 previous = -1;
    for (s32 x = fit.shown().UpperLeftCorner.X; x < fit.shown().LowerRightCorner.X; ++x) {
        const s32 p = fit.toPicture(position2d<s32>(x, 540)).X;
        ASSERT_TRUE(p == previous || p == previous + 1) << "window column " << x << " gave " << p;
        previous = p;
    }
    // Starting from -1 and rising by at most one at a time, the walk can end on the last column
    // only if it touched every column on the way.
    EXPECT_EQ(previous, PictureFit::kWidth - 1);
}
