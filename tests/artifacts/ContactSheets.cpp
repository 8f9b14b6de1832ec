// Pictures for people to look at, not tests: test.sh runs this after the suite and the
// sheets land in build/tests. Every generated picture side by side on the sky colour, with
// the game's fonts in their colours.
#include "TestDevices.h"

#include <algorithm>

using namespace irr;
using testsupport::GLDeviceTest;

TEST_F(GLDeviceTest, ContactSheetOfAllPictures) {
    const char* names[] = {"blood.tga", "tubing0.tga", "tubing1.tga", "feather.tga", "spider.tga",
                           "blood_dark.tga", "bloodstain0.tga", "bloodstain1.tga", "bloodstain2.tga",
                           "crosshair.tga", "shell.png", "shell2.png", "bar.png", "bang.tga",
                           "splatscreen.png", "wall3.jpg"};
    driver->beginScene(true, true, video::SColor(255, 180, 197, 255));
    s32 x = 10, y = 10, rowHeight = 0;
    for (const char* name : names) {
        video::ITexture* texture = driver->getTexture(name);
        ASSERT_NE(texture, nullptr) << name;
        const core::dimension2d<u32> size = texture->getOriginalSize();
        if (x + s32(size.Width) > 1014) {
            x = 10;
            y += rowHeight + 10;
            rowHeight = 0;
        }
        driver->draw2DImage(texture, core::position2d<s32>(x, y), core::rect<s32>(0, 0, size.Width, size.Height),
                            nullptr, video::SColor(255, 255, 255, 255), true);
        x += size.Width + 10;
        rowHeight = std::max(rowHeight, s32(size.Height));
    }
    const video::SColor pink(255, 255, 100, 100);
    guienv->getFont("scorefont.xml")->draw(L"SCORE 12345", core::rect<s32>(620, 560, 1000, 620), pink);
    guienv->getFont("smallfont.xml")->draw(L"but you didn't beat the high score of 800 Shiny points :(",
                                           core::rect<s32>(420, 630, 1020, 660), pink);
    guienv->getFont("font1.bmp")->draw(L"200 50 100", core::rect<s32>(620, 680, 1000, 720),
                                       video::SColor(255, 255, 166, 222));
    EXPECT_TRUE(saveBackBuffer("pictures_render.png"));
    driver->endScene();
}
