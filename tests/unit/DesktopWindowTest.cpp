// The window's desktop side without a display: the icon property's layout, and a driver that
// exposes no X window leaves everything as it is.
#include "TestDevices.h"
#include "platform/DesktopWindow.h"
#include "platform/InputWait.h"
#include "platform/WindowIcons.h"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;
using testsupport::NullDeviceTest;

namespace {

class DesktopWindowTest : public NullDeviceTest {};

TEST_F(DesktopWindowTest, IconPropertyHoldsEachPictureAsWidthHeightAndArgbRows) {
    std::vector<video::IImage*> pictures;
    for (const windowicons::Icon& icon : windowicons::kIcons) {
        // Each picture is a reference this test owns until the drop at the end.
        video::IImage* picture = driver->createImageFromFile(icon.name);
        ASSERT_NE(picture, nullptr) << icon.name << " is not in media.zip";
        pictures.push_back(picture);
    }
    // Elements are long because Xlib takes 32-bit property data as an array of longs, even where
    // long has 64 bits.
    const std::vector<long> property = DesktopWindow::iconProperty(pictures);

    size_t at = 0;
    for (video::IImage* picture : pictures) {
        // One number serves as both width and height, so the icons must be square. A picture takes
        // 2 + size * size elements: 258 for a 16 by 16 one.
        const u32 size = picture->getDimension().Width;
        SCOPED_TRACE(size);
        ASSERT_LE(at + 2 + size * size, property.size());
        EXPECT_EQ(property[at], static_cast<long>(size));
        EXPECT_EQ(property[at + 1], static_cast<long>(size));
        const long* pixels = &property[at + 2];
        // Corners are clear, the middle opaque; every value is one 32-bit ARGB, never sign-extended.
        const struct {
            // The last probe lies off the diagonal, so swapped rows and columns can show up.
            u32 x, y;
        } probes[] = {{0, 0}, {size - 1, 0}, {size / 2, size / 2}, {size / 3, size - 2}};
        for (const auto& p : probes)
            EXPECT_EQ(pixels[p.y * size + p.x], static_cast<long>(picture->getPixel(p.x, p.y).color))
                << "at " << p.x << "," << p.y;
        // The shift leaves only alpha. With a 64-bit long, an opaque pixel that had been
        // sign-extended would give -1 here instead of 255.
        EXPECT_EQ(pixels[0] >> 24, 0) << "transparent corner";
        EXPECT_EQ(pixels[size / 2 * size + size / 2] >> 24, 255) << "opaque middle";
        for (u32 i = 0; i < size * size; ++i)
            ASSERT_TRUE(pixels[i] >= 0 && pixels[i] <= 0xFFFFFFFFL) << "pixel " << i;
        at += 2 + size * size;
    }
    // The offset has advanced past each picture in turn, so equality rules out trailing elements.
    EXPECT_EQ(at, property.size()) << "nothing after the last picture";
    for (video::IImage* picture : pictures)
        picture->drop();
}

// The null device's driver draws to no X window, so each call has to report that it can't act.
TEST_F(DesktopWindowTest, WithoutAnXWindowNothingIsTouchedAndTheWaitSleeps) {
    DesktopWindow window(device);
    EXPECT_FALSE(window.available());
    EXPECT_FALSE(window.nameToDesktop());
    EXPECT_EQ(window.fillScreen(), DesktopWindow::FullScreen::NotPossible);
    EXPECT_FALSE(InputWait(device).watchesDisplay());
}

} // namespace
