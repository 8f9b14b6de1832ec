/*
 * Draws the title picture, the bitmap score font and the lit room on the OpenGL test device and
 * judges them by the colours of single back-buffer pixels. Each test clears to a known colour,
 * draws, and reads its pixels before endScene, since the buffer swap need not keep them. Where the
 * sky colour is the clear colour, it also marks the places where nothing was drawn.
 */
#include "TestDevices.h"

#include <cstdio>
#include <string>

using namespace irr;
using testsupport::GLDeviceTest;

namespace {

const video::SColor kSky(255, 180, 197, 255);

// Red and green may be off by up to 3 and blue must be at least 251, so slight rounding passes:
// (183, 197, 255) is sky, (184, 197, 255) is not.
bool isSky(video::SColor p) {
    return std::abs(int(p.getRed()) - 180) < 4 && std::abs(int(p.getGreen()) - 197) < 4 && p.getBlue() > 250;
}

} // namespace

TEST_F(GLDeviceTest, TitlePictureShowsRedLettersOverTheRoom) {
    video::ITexture* intro = driver->getTexture("intro.png");
    ASSERT_NE(intro, nullptr);
    const core::dimension2d<u32> size = intro->getOriginalSize();
    const core::dimension2d<u32> screen = driver->getScreenSize();
    // The halves are taken separately as whole numbers: a picture 401 wide on a screen 1024 wide
    // starts at 512 - 200 = 312.
    const core::position2d<s32> at((screen.Width / 2) - size.Width / 2, (screen.Height / 2) - size.Height / 2);
    driver->beginScene(true, true, kSky);
    // The last argument turns on the picture's own alpha, without which its transparent parts
    // would cover the sky that the corner checks look for. The white tint leaves the colours
    // unchanged.
    driver->draw2DImage(intro, at, core::rect<s32>(0, 0, size.Width, size.Height), nullptr,
                        video::SColor(255, 255, 255, 255), true);
    // Sky everywhere around and in the picture's corners; red lettering in its upper half.
    EXPECT_TRUE(isSky(backBufferPixel(10, 10)));
    EXPECT_TRUE(isSky(backBufferPixel(at.X + 2, at.Y + 2)));
    EXPECT_TRUE(isSky(backBufferPixel(at.X + size.Width - 3, at.Y + size.Height - 3)));
    int red = 0;
    // Only every second pixel in each direction is read, so one hit stands for about four pixels
    // and 2000 hits for some 8000 red ones.
    for (u32 y = 0; y < size.Height / 2; y += 2)
        for (u32 x = 0; x < size.Width; x += 2) {
            const video::SColor p = backBufferPixel(at.X + x, at.Y + y);
            red += p.getRed() > 120 && p.getGreen() < 60 && p.getBlue() < 60;
        }
    EXPECT_GT(red, 2000);
    EXPECT_TRUE(saveBackBuffer("intro_render.png"));
    driver->endScene();
}

TEST_F(GLDeviceTest, FloatingScoreFontDrawsDigits) {
    gui::IGUIFont* font = guienv->getFont("font1.bmp");
    ASSERT_NE(font, nullptr);
    const core::dimension2d<u32> digits = font->getDimension(L"0123456789");
    EXPECT_GE(digits.Height, 18u);
    EXPECT_LE(digits.Height, 32u);
    EXPECT_GT(digits.Width, 80u);
    EXPECT_LT(digits.Width, 300u);
    EXPECT_LT(font->getDimension(L"50").Width, font->getDimension(L"200").Width);

    // This green falls in none of the ranges counted below, so background pixels add nothing to
    // pink, dark or magenta.
    driver->beginScene(true, true, video::SColor(255, 60, 140, 50));
    const core::rect<s32> box(100, 100, 100 + digits.Width, 100 + digits.Height);
    font->draw(L"0123456789", box, video::SColor(255, 255, 166, 222));
    int pink = 0, dark = 0;
    for (s32 y = box.UpperLeftCorner.Y; y < box.LowerRightCorner.Y; ++y)
        for (s32 x = box.UpperLeftCorner.X; x < box.LowerRightCorner.X; ++x) {
            const video::SColor p = backBufferPixel(x, y);
            pink += p.getRed() > 200 && p.getBlue() > 150 && p.getGreen() > 120 && p.getGreen() < 200;
            dark += p.getRed() < 50 && p.getGreen() < 50 && p.getBlue() < 50;
        }
    EXPECT_GT(pink, 200) << "tinted glyph ink";
    EXPECT_GT(dark, 100) << "dark rim";
    // Nothing of the marker colours survives as ink.
    int magenta = 0;
    for (s32 y = box.UpperLeftCorner.Y; y < box.LowerRightCorner.Y; ++y)
        for (s32 x = box.UpperLeftCorner.X; x < box.LowerRightCorner.X; ++x) {
            const video::SColor p = backBufferPixel(x, y);
            // The tint multiplies the font's colours: left-over magenta (255, 0, 255) would show
            // as (255, 0, 222) and meet the first half, left-over blue as (0, 0, 222) and meet the
            // second. Properly tinted ink keeps a green of about 166 and meets neither.
            magenta += (p.getRed() > 200 && p.getGreen() < 40) || (p.getBlue() > 120 && p.getRed() < 40 && p.getGreen() < 40);
        }
    EXPECT_EQ(magenta, 0);
    driver->endScene();
}

// The room as the player sees it: facade, lawn and detail map on the room mesh, lit as in
// the game. Saved for a person to judge the pictures at their real size on screen.
TEST_F(GLDeviceTest, RoomShowsWarmFacadeOverGreenLawn) {
    ASSERT_NE(testsupport::addRoom(device, driver->getTexture("wall.jpg"), driver->getTexture("grass.jpg")),
              nullptr);
    scene::ICameraSceneNode* camera = testsupport::addLightAndCamera(smgr);
    ASSERT_NE(camera, nullptr);

    driver->beginScene(true, true, kSky);
    smgr->drawAll();
    // Lawn at the bottom middle, brick below the middle window, sky in the top corner.
    const video::SColor lawn = backBufferPixel(512, 740);
    // Channels are compared with each other because light and texture change the exact shade. Bare
    // sky fails here, as 197 is not above 180 + 40, and fails the wall check too.
    EXPECT_GT(lawn.getGreen(), lawn.getRed() + 40);
    const video::SColor wall = backBufferPixel(512, 420);
    EXPECT_GT(wall.getRed(), wall.getBlue() + 40);
    EXPECT_TRUE(isSky(backBufferPixel(5, 5)));
    EXPECT_TRUE(saveBackBuffer("room_render.png"));
    driver->endScene();
}
