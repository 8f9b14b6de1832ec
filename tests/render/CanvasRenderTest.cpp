// The splat canvases on OpenGL: where a splat lands, that splats add up, and that a new
// game repaints the room clean. Canvas pixels are read back from the render targets.
#include "TestGame.h"

#include <initializer_list>

using namespace irr;

namespace {

const video::SColor kMarker(255, 255, 0, 255);

bool isMarker(video::SColor c) {
    return c.getRed() > 240 && c.getGreen() < 20 && c.getBlue() > 240;
}

class CanvasRenderTest : public testsupport::GLGameTest {
protected:
    void SetUp() override {
        GLGameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(driver->queryFeature(video::EVDF_RENDER_TO_TARGET));
        splat = testsupport::addSolidTexture(driver, "marker32", 32, 32, kMarker);
    }

    // Paints the splats the way a playing frame does.
    void paint(std::initializer_list<core::vector3df> positions) {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        for (const core::vector3df& p : positions)
            game->bloodSplat(p, splat);
        driver->setRenderTarget(nullptr, true, true, video::SColor(255, 0, 0, 0));
        driver->endScene();
    }

    static video::SColor pixel(video::ITexture* canvas, s32 x, s32 y) { return texturePixel(canvas, x, y); }

    // The square with its top-left corner at (x, y) is there, and nothing of it outside.
    void expectSquareAt(video::ITexture* canvas, s32 x, s32 y, s32 size) {
        EXPECT_TRUE(isMarker(pixel(canvas, x, y)));
        EXPECT_TRUE(isMarker(pixel(canvas, x + size - 1, y + size - 1)));
        EXPECT_FALSE(isMarker(pixel(canvas, x - 1, y)));
        EXPECT_FALSE(isMarker(pixel(canvas, x, y - 1)));
        EXPECT_FALSE(isMarker(pixel(canvas, x + size, y + size - 1)));
        EXPECT_FALSE(isMarker(pixel(canvas, x + size - 1, y + size)));
    }

    video::ITexture* splat = nullptr;
};

TEST_F(CanvasRenderTest, CanvasesAre512SquareAndShowTheCleanBasePictures) {
    video::ITexture* canvases[] = {game->wallCanvas, game->floorCanvas};
    for (video::ITexture* canvas : canvases) {
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->getSize(), core::dimension2d<u32>(512, 512));
    }
    ASSERT_NE(game->walls, nullptr);
    EXPECT_EQ(game->walls->getMaterial(0).getTexture(0), game->wallCanvas);
    EXPECT_EQ(game->walls->getMaterial(1).getTexture(0), game->floorCanvas);

    video::IImage* wall = driver->createImageFromFile("wall.jpg");
    ASSERT_NE(wall, nullptr);
    for (s32 y : {10, 250, 500}) {
        const video::SColor expected = wall->getPixel(y, y);
        const video::SColor actual = pixel(game->wallCanvas, y, y);
        EXPECT_NEAR(actual.getRed(), expected.getRed(), 2);
        EXPECT_NEAR(actual.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR(actual.getBlue(), expected.getBlue(), 2);
    }
    wall->drop();
}

TEST_F(CanvasRenderTest, WallSplatLandsAtItsMappedCorner) {
    video::ITexture* before = game->wallCanvas;
    paint({core::vector3df(0, 6, 0)});
    EXPECT_EQ(game->wallCanvas, before) << "splats are painted into the canvas on show";
    expectSquareAt(game->wallCanvas, 240, 240, 32);
    EXPECT_EQ(game->walls->getMaterial(0).getTexture(0), game->wallCanvas);
}

TEST_F(CanvasRenderTest, SplatsOffTheCanvasChangeNothing) {
    // Far above the wall, as the stains of a body blown away by a high shot are, and just
    // past the top and the left edge.
    paint({core::vector3df(2, 40, -30), core::vector3df(-300, 5, 0), core::vector3df(0, 12.8f, 0),
           core::vector3df(-8.5f, 6, 0)});
    for (s32 x : {0, 255, 256, 511})
        EXPECT_FALSE(isMarker(pixel(game->wallCanvas, x, 0))) << x;
    EXPECT_FALSE(isMarker(pixel(game->wallCanvas, 0, 240)));
    // Partly on the canvas: painted, clipped at the edge.
    paint({core::vector3df(0, 12.2f, 0)});
    EXPECT_TRUE(isMarker(pixel(game->wallCanvas, 256, 0)));
}

TEST_F(CanvasRenderTest, SplatAtFloorLevelGoesToTheFloor) {
    paint({core::vector3df(0, 0, 0)});
    expectSquareAt(game->floorCanvas, 256 - 16, 419 - 16, 32);
    EXPECT_EQ(game->walls->getMaterial(1).getTexture(0), game->floorCanvas);
    EXPECT_FALSE(isMarker(pixel(game->wallCanvas, 256, 256)));
}

TEST_F(CanvasRenderTest, SplatsOfOneFrameAllRemain) {
    paint({core::vector3df(0, 6, 0), core::vector3df(4, 6, 0)});
    expectSquareAt(game->wallCanvas, 240, 240, 32);
    expectSquareAt(game->wallCanvas, 4 * 32 - 16 + 256, 240, 32);
    paint({core::vector3df(-4, 3, 0)});
    expectSquareAt(game->wallCanvas, 240, 240, 32);
    expectSquareAt(game->wallCanvas, -4 * 32 - 16 + 256, 512 - 128 - 16, 32);
}

TEST_F(CanvasRenderTest, NewGameRepaintsTheRoomClean) {
    game->start();
    paint({core::vector3df(0, 6, 0), core::vector3df(0, 0, 0)});
    expectSquareAt(game->wallCanvas, 240, 240, 32);
    game->endGame();
    game->restart();
    EXPECT_FALSE(isMarker(pixel(game->wallCanvas, 250, 250)));
    EXPECT_FALSE(isMarker(pixel(game->floorCanvas, 250, 410)));
    EXPECT_EQ(game->walls->getMaterial(0).getTexture(0), game->wallCanvas);
}

} // namespace
