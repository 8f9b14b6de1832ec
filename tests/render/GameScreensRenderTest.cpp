// Layout of the title picture, the HUD and the game-over screen with the real pictures and
// fonts on OpenGL, and a picture of the game-over screen for a person to look at.
#include "TestGame.h"

using namespace irr;

namespace {

class GameScreensRenderTest : public testsupport::GLGameTest {
protected:
    static core::position2d<s32> corner(gui::IGUIElement* element) {
        return element->getAbsolutePosition().UpperLeftCorner;
    }
    static core::position2d<s32> centre(gui::IGUIElement* element) {
        return element->getAbsolutePosition().getCenter();
    }
};

TEST_F(GameScreensRenderTest, TitlePictureIsCentred) {
    video::ITexture* intro = driver->getTexture("intro.png");
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(game->titleImage, nullptr);
    const core::dimension2d<u32> size = intro->getOriginalSize();
    EXPECT_EQ(corner(game->titleImage),
              core::position2d<s32>(512 - static_cast<s32>(size.Width) / 2, 384 - static_cast<s32>(size.Height) / 2));
}

TEST_F(GameScreensRenderTest, ShellIconsRunFromTheBottomRightCorner) {
    game->start();
    game->shells = 3;
    game->createHUD();
    const core::dimension2d<u32> icon = driver->getTexture("shell.png")->getOriginalSize();
    const s32 w = static_cast<s32>(icon.Width), h = static_cast<s32>(icon.Height);
    ASSERT_EQ(game->shellImages.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corner(game->shellImages[i]), core::position2d<s32>(1024 - 20 - w * (i + 1), 768 - h - 20)) << i;
    const core::rect<s32> scoreBox = game->scoreText->getAbsolutePosition();
    EXPECT_EQ(scoreBox.UpperLeftCorner, core::position2d<s32>(40, 20));
    const core::dimension2d<u32> text = guienv->getFont("scorefont.xml")->getDimension(L"SCORE 0");
    EXPECT_EQ(scoreBox.getWidth(), static_cast<s32>(text.Width));
}

TEST_F(GameScreensRenderTest, GameOverLinesAreCentredOnTheirHeights) {
    game->start();
    game->score = 1234;
    game->endGame();
    ASSERT_EQ(game->gameOverElements.size(), 5u);

    const core::dimension2d<u32> splash = driver->getTexture("splatscreen.png")->getOriginalSize();
    EXPECT_EQ(corner(game->gameOverElements[0]),
              core::position2d<s32>(512 - static_cast<s32>(splash.Width) / 2, 334 - static_cast<s32>(splash.Height) / 2 + 30));
    const s32 heights[] = {264, 334, 404, 474};
    for (int line = 0; line < 4; ++line) {
        const core::position2d<s32> c = centre(game->gameOverElements[line + 1]);
        EXPECT_NEAR(c.X, 512, 1) << "line " << line + 1;
        EXPECT_NEAR(c.Y, heights[line], 1) << "line " << line + 1;
        // Every line fits on the screen.
        EXPECT_GE(game->gameOverElements[line + 1]->getAbsolutePosition().UpperLeftCorner.X, 0);
        EXPECT_LE(game->gameOverElements[line + 1]->getAbsolutePosition().LowerRightCorner.X, 1024);
    }

    driver->beginScene(true, true, video::SColor(0, 180, 197, 255));
    smgr->drawAll();
    guienv->drawAll();
    // The splash is red, under pink text: the middle of the screen is no longer sky.
    const video::SColor middle = backBufferPixel(512, 364);
    EXPECT_GT(middle.getRed(), middle.getBlue());
    EXPECT_TRUE(saveBackBuffer("game_over_screen.png"));
    driver->endScene();
}

} // namespace
