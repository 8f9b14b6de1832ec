// The window's desktop side without a display: the icon property's layout, the monitor it
// is made on, and a driver that exposes no X connection makes the loop sleep between frames.
#include "TestDevices.h"
#include "desktop/GameWindow.h"
#include "desktop/Monitors.h"
#include "desktop/InputWait.h"
#include "desktop/WindowIcons.h"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;
using testsupport::NullDeviceTest;

namespace {

// The fixture adds nothing of its own: device and driver come from NullDeviceTest. The monitor
// cases below need neither, so they use a plain TEST.
class GameWindowTest : public NullDeviceTest {};

TEST_F(GameWindowTest, IconPropertyHoldsEachPictureAsWidthHeightAndArgbRows) {
    std::vector<video::IImage*> pictures;
    for (const windowicons::Icon& icon : windowicons::kIcons) {
        video::IImage* picture = driver->createImageFromFile(icon.name);
        ASSERT_NE(picture, nullptr) << icon.name << " is not in media.zip";
        pictures.push_back(picture);
    }
    const std::vector<long> property = GameWindow::iconProperty(pictures);

    // Index where the current picture's block starts. A block is width, height and size * size
    // pixels, so after a 16-pixel picture the next one starts 2 + 256 = 258 further on.
    size_t at = 0;
    for (video::IImage* picture : pictures) {
        const u32 size = picture->getDimension().Width;
        SCOPED_TRACE(size);
        // Must stop the test rather than just report, because the probes below index this far
        // without checking.
        ASSERT_LE(at + 2 + size * size, property.size());
        EXPECT_EQ(property[at], static_cast<long>(size));
        EXPECT_EQ(property[at + 1], static_cast<long>(size));
        const long* pixels = &property[at + 2];
        // Corners are clear, the middle opaque; every value is one 32-bit ARGB, never sign-extended.
        const struct {
            // The last probe has x and y unequal, so swapped rows and columns show up: for size 16
            // it is (5, 14), index 14 * 16 + 5 = 229, and not 5 * 16 + 14 = 94.
            u32 x, y;
        } probes[] = {{0, 0}, {size - 1, 0}, {size / 2, size / 2}, {size / 3, size - 2}};
        for (const auto& p : probes)
            EXPECT_EQ(pixels[p.y * size + p.x], static_cast<long>(picture->getPixel(p.x, p.y).color))
                << "at " << p.x << "," << p.y;
        EXPECT_EQ(pixels[0] >> 24, 0) << "transparent corner";
        // Where long has 64 bits, an opaque pixel that was sign-extended would be negative and
        // give -1 here instead of 255.
        EXPECT_EQ(pixels[size / 2 * size + size / 2] >> 24, 255) << "opaque middle";
        for (u32 i = 0; i < size * size; ++i)
            ASSERT_TRUE(pixels[i] >= 0 && pixels[i] <= 0xFFFFFFFFL) << "pixel " << i;
        at += 2 + size * size;
    }
    EXPECT_EQ(at, property.size()) << "nothing after the last picture";
    for (video::IImage* picture : pictures)
        picture->drop();
}

TEST_F(GameWindowTest, TheIconPropertyIsTheGameIconsThatLoad) {
    // Every listed icon must load for the sums to agree; a missing one would leave the property 2
    // + size * size entries short.
    const std::vector<long> property = GameWindow::gameIcons(driver);
    long expected = 0;
    for (const windowicons::Icon& icon : windowicons::kIcons)
        expected += 2 + icon.size * icon.size;
    EXPECT_EQ(static_cast<long>(property.size()), expected);
}

TEST(GameWindowMonitorTest, TheMonitorUnderThePointerElseThePrimaryElseTheFirstElseTheScreen) {
    using Monitor = Monitors::Monitor;
    const core::rect<s32> screen(0, 0, 3200, 1080);
    const Monitor left{core::rect<s32>(0, 0, 1920, 1080), false};
    // The primary is listed second, so falling back to the primary and falling back to the first
    // give different answers. The areas share x = 1920, which must count as the right one's first
    // column and not as the left one's last.
    const Monitor right{core::rect<s32>(1920, 0, 3200, 1024), true};
    const struct {
        const char* name;
        std::vector<Monitor> monitors;
        core::position2d<s32> pointer;
        core::rect<s32> chosen;
    } cases[] = {
        {"pointer on the left one", {left, right}, {100, 100}, left.area},
        {"pointer on the right one", {left, right}, {1920, 0}, right.area},
        {"last pixel of the left one", {left, right}, {1919, 1079}, left.area},
        {"below the smaller one: the primary", {left, right}, {2000, 1050}, right.area},
        {"pointer on another screen: the primary", {left, right}, {-1, -1}, right.area},
        {"no primary: the first", {left, Monitor{right.area, false}}, {-1, -1}, left.area},
        {"no monitors: the screen", {}, {100, 100}, screen},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Monitors::choose(c.monitors, c.pointer, screen), c.chosen) << c.name;
}

TEST_F(GameWindowTest, WithoutAnXConnectionTheWaitSleeps) {
    EXPECT_FALSE(InputWait(device).watchesDisplay());
}

} // namespace
