// Layout of the title picture, the HUD and the game-over screen with the real pictures and
// fonts on OpenGL, and a picture of the game-over screen for a person to look at.
#include "TestGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace irr;

namespace {

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double luminance(video::SColor c) {
    auto linear = [](u32 channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
}

// The contrast ratio of two luminances, 1 (none) to 21 (black on white).
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The pixels of a rectangle of the 1024 by 768 screen, row by row.
std::vector<video::SColor> pixelsIn(const std::vector<video::SColor>& screen, const core::rect<s32>& box) {
    std::vector<video::SColor> pixels;
    for (s32 y = box.UpperLeftCorner.Y; y < box.LowerRightCorner.Y; ++y)
        for (s32 x = box.UpperLeftCorner.X; x < box.LowerRightCorner.X; ++x)
            pixels.push_back(screen[static_cast<size_t>(y) * 1024 + x]);
    return pixels;
}

// What the eye meets in one line of text: the letters' own colour and what lies around
// them just past their smoothed edge, both as mean luminances.
struct LineContrast {
    int fillPixels = 0;
    double fill = 0;   // pixels that show the text colour and were not there without the text
    double around = 0; // pixels 2 or 3 pixels away from the nearest fill pixel
    double ratio() const { return contrast(fill, around); }
};

LineContrast measureLine(const std::vector<video::SColor>& with, const std::vector<video::SColor>& without,
                         int width, int height, video::SColor textColour) {
    constexpr int kNear = 2, kFar = 3; // pixels; the first pixel out is the edge's smoothing
    auto close = [](u32 a, u32 b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= 24; };
    std::vector<bool> isFill(with.size());
    for (size_t i = 0; i < with.size(); ++i) {
        const video::SColor c = with[i];
        isFill[i] = close(c.getRed(), textColour.getRed()) && close(c.getGreen(), textColour.getGreen()) &&
                    close(c.getBlue(), textColour.getBlue()) && c != without[i];
    }
    // Distance to the nearest fill pixel, counted in steps to any of the eight neighbours.
    auto distanceToFill = [&](int x, int y) {
        for (int d = 1; d <= kFar; ++d)
            for (int dy = -d; dy <= d; ++dy)
                for (int dx = -d; dx <= d; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height && isFill[static_cast<size_t>(ny * width + nx)])
                        return d;
                }
        return kFar + 1;
    };
    LineContrast line;
    int aroundPixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y * width + x);
            if (isFill[i]) {
                line.fill += luminance(with[i]);
                ++line.fillPixels;
            } else if (distanceToFill(x, y) >= kNear && distanceToFill(x, y) <= kFar) {
                line.around += luminance(with[i]);
                ++aroundPixels;
            }
        }
    if (line.fillPixels > 0)
        line.fill /= line.fillPixels;
    if (aroundPixels > 0)
        line.around /= aroundPixels;
    return line;
}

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
    // The splash is red: the middle of the screen is no longer sky.
    const video::SColor middle = backBufferPixel(512, 364);
    EXPECT_GT(middle.getRed(), middle.getBlue());
    driver->endScene();
}

// Each line's letters stand out from what lies around them, over the splash and over
// the room, by at least the 4.5 to 1 asked of ordinary text on screens.
TEST_F(GameScreensRenderTest, GameOverLinesAreReadableOverTheSplashAndTheRoom) {
    const video::SColor textColour(255, 255, 100, 100);
    game->start();
    game->score = 1234;
    game->endGame();
    ASSERT_EQ(game->gameOverElements.size(), 5u);

    // The screen twice: as shown, and with the lines hidden, to tell the letters from the
    // splash behind them.
    std::vector<std::vector<video::SColor>> with, without;
    for (bool shown : {true, false}) {
        for (int line = 1; line <= 4; ++line)
            game->gameOverElements[line]->setVisible(shown);
        driver->beginScene(true, true, video::SColor(0, 180, 197, 255));
        smgr->drawAll();
        guienv->drawAll();
        const std::vector<video::SColor> screen = backBufferPixels();
        for (int line = 1; line <= 4; ++line)
            (shown ? with : without).push_back(pixelsIn(screen, game->gameOverElements[line]->getAbsolutePosition()));
        if (shown) {
            EXPECT_TRUE(saveBackBuffer("game_over_screen.png"));
        }
        driver->endScene();
    }
    for (int line = 1; line <= 4; ++line) {
        const core::rect<s32> box = game->gameOverElements[line]->getAbsolutePosition();
        const LineContrast seen =
            measureLine(with[line - 1], without[line - 1], box.getWidth(), box.getHeight(), textColour);
        SCOPED_TRACE(line);
        EXPECT_GT(seen.fillPixels, box.getWidth() * box.getHeight() / 20) << "the letters show their colour";
        EXPECT_GE(seen.ratio(), 4.5) << "letters " << seen.fill << ", around them " << seen.around;
        std::printf("game-over line %d: contrast %.2f (letters %.3f, around %.3f)\n", line, seen.ratio(), seen.fill,
                    seen.around);
    }
}

} // namespace
