/*
 * Draws one attribute bar at half value on a real OpenGL device and checks the picture pixel by
 * pixel. The fixture builds a synthetic frame texture, the bar manager renders it over a blue
 * background, and a table of probes then compares single back buffer pixels with the fill, the
 * frame or the background. The three colours are chosen to be told apart by channel, so the probes
 * depend on no image file.
 */
#include "AttributeBarManager.h"
#include "TestDevices.h"

#include <vector>

using namespace irr;
using testsupport::GLDeviceTest;

namespace {

const video::SColor kBackground(255, 0, 0, 255);
const video::SColor kFrameInk(255, 255, 255, 255);
constexpr u32 kFrameWidth = 40, kFrameHeight = 200, kFrameLinePx = 2;

class AttributeBarRenderTest : public GLDeviceTest {
protected:
    // A frame image: an opaque white outline, transparent inside.
    video::ITexture* makeFrame() {
        // Without this flag the engine may scale a 40x200 image to power-of-two sides, which would
        // blur the two-pixel outline and break the exact colour checks.
        driver->setTextureCreationFlag(video::ETCF_ALLOW_NON_POWER_2, true);
        driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {kFrameWidth, kFrameHeight});
        for (u32 y = 0; y < kFrameHeight; ++y)
            for (u32 x = 0; x < kFrameWidth; ++x) {
                const bool line = x < kFrameLinePx || y < kFrameLinePx || x >= kFrameWidth - kFrameLinePx ||
                                  y >= kFrameHeight - kFrameLinePx;
                image->setPixel(x, y, line ? kFrameInk : video::SColor(0, 0, 0, 0));
            }
        video::ITexture* texture = driver->addTexture("barframe", image);
        // The texture keeps its own copy of the pixels, so the image reference from createImage is
        // released here; the texture itself belongs to the driver and is not dropped by the
        // caller.
        image->drop();
        return texture;
    }
};

// Zero blue rules out the background and zero green rules out the white outline; the red limit of
// 90 still admits the dark left end of the gradient, about 100.
bool isFill(video::SColor c) { return c.getRed() >= 90 && c.getGreen() == 0 && c.getBlue() == 0; }

TEST_F(AttributeBarRenderTest, HalfFullBarFillsTheLowerHalfOfTheFrameInTheLowerLeftCorner) {
    video::ITexture* frame = makeFrame();
    ASSERT_NE(frame, nullptr);
    abm::AttributeBarManager bars(device);
    int fullness = 50;
    bars.add(frame, &fullness);

    ASSERT_TRUE(driver->beginScene(true, true, kBackground));
    bars.render(0.016);

    struct Probe {
        const char* where;
        int x, y;
        enum { Fill, Frame, Background } expected;
    };
    // Probes sit in pairs on both sides of each edge, so a shift of one pixel fails. The fill's 95
    // rows are half of the 190 left when 5 are taken off the frame's 200 at top and bottom: 733 -
    // 95 = 638.
    const std::vector<Probe> probes = {
        // fill (35,638)-(65,733), right and bottom edges exclusive
        {"fill top left", 35, 638, Probe::Fill},
        {"fill top right", 64, 638, Probe::Fill},
        {"fill bottom left", 35, 732, Probe::Fill},
        {"fill bottom right", 64, 732, Probe::Fill},
        {"left of fill", 34, 700, Probe::Background},
        {"right of fill", 65, 700, Probe::Background},
        {"above fill", 50, 637, Probe::Background},
        {"below fill", 50, 733, Probe::Background},
        // frame (30,538)-(70,738)
        {"frame left", 30, 600, Probe::Frame},
        {"frame right", 69, 600, Probe::Frame},
        {"frame top", 50, 538, Probe::Frame},
        {"frame bottom", 50, 737, Probe::Frame},
        {"left of frame", 29, 600, Probe::Background},
        {"right of frame", 70, 600, Probe::Background},
        {"above frame", 50, 537, Probe::Background},
        {"below frame", 50, 738, Probe::Background},
    };
    for (const Probe& p : probes) {
        const video::SColor c = backBufferPixel(p.x, p.y);
        SCOPED_TRACE(p.where);
        switch (p.expected) {
        case Probe::Fill:
            EXPECT_TRUE(isFill(c)) << "(" << p.x << "," << p.y << ") is " << c.getRed() << "," << c.getGreen()
                                   << "," << c.getBlue();
            break;
        case Probe::Frame:
            EXPECT_EQ(c.color, kFrameInk.color) << "(" << p.x << "," << p.y << ")";
            break;
        case Probe::Background:
            EXPECT_EQ(c.color, kBackground.color) << "(" << p.x << "," << p.y << ")";
            break;
        }
    }

    // Dark red on the left, bright red on the right.
    const u32 leftRed = backBufferPixel(35, 700).getRed();
    const u32 rightRed = backBufferPixel(64, 700).getRed();
    EXPECT_NEAR(leftRed, 100.0, 10.0);
    EXPECT_NEAR(rightRed, 255.0, 10.0);
    // The middle must lie strictly between the ends, which two flat halves would not satisfy.
    EXPECT_LT(leftRed, backBufferPixel(50, 700).getRed());
    EXPECT_LT(backBufferPixel(50, 700).getRed(), rightRed);

    EXPECT_TRUE(saveBackBuffer("attribute_bar.png"));
    // The scene stays open until here because presenting it may leave the back buffer undefined
    // for the reads above.
    driver->endScene();
}

} // namespace
