// Splats are painted straight into the canvas on show. This must leave every canvas pixel
// as painting into a fresh copy of the canvas would (the way canvases used to be painted:
// copy the whole canvas into a spare, then the splat), on OpenGL and on the software
// renderer alike.
#include "TestGame.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace {

const video::SColor kTransparent(0, 0, 0, 0);

int levelDifference(u32 a, u32 b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)); }

struct SplatCase {
    core::vector3df position;
    const char* texture;
    s32 centreX, centreY; // where the splat's centre lands on its canvas
    bool onWall;
};

// Overlapping splats, splats cut by each edge of both canvases, on the wall and the floor.
const SplatCase kSplats[] = {
    {{0, 6, 0}, "bloodstain0.tga", 256, 256, true},
    {{0.25f, 6.1f, 0}, "bloodstain1.tga", 264, 252, true},      // over the first
    {{-8, 3, 0}, "blood_dark.tga", 0, 384, true},               // cut by the left edge
    {{7.9f, 11.9f, 0}, "bloodstain2.tga", 508, 5, true},        // top-right corner
    {{1, 0.05f, 0}, "bloodstain0.tga", 288, 510, true},         // bottom edge
    {{0, 6, 0}, "blood_dark.tga", 256, 256, true},              // a third time on the same spot
    {{0, 0, 0}, "bloodstain1.tga", 256, 419, false},
    {{0.2f, 0, 0.3f}, "bloodstain2.tga", 252, 412, false},      // over the previous
    {{10.9f, 0, -3.9f}, "blood_dark.tga", 3, 510, false},       // bottom-left corner
    {{-10.9f, 0, 17.9f}, "bloodstain0.tga", 510, 3, false},     // top-right corner
};
constexpr size_t kSplatsInFirstFrame = 4;

class SplatPaintRenderTest : public testsupport::DeviceTest,
                             public ::testing::WithParamInterface<video::E_DRIVER_TYPE> {
protected:
    SplatPaintRenderTest() : DeviceTest(GetParam()) {}

    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(driver->queryFeature(video::EVDF_RENDER_TO_TARGET));
        game = new testsupport::TestGame(device, &sounds);
        game->highScoreFile = "/dev/null/none";
    }
    void TearDown() override {
        delete game;
        for (video::ITexture* canvas : copies)
            driver->removeTexture(canvas);
        DeviceTest::TearDown();
    }

    // A canvas painted with its base picture, as the game paints its own.
    video::ITexture* freshCanvas(const char* picture) {
        video::ITexture* canvas = driver->addRenderTargetTexture({512, 512}, ("copy" + std::to_string(copies.size())).c_str(),
                                                                 video::ECF_A8R8G8B8);
        copies.push_back(canvas);
        driver->setRenderTarget(canvas, true, true, kTransparent);
        driver->draw2DImage(driver->getTexture(picture), core::position2d<s32>(0, 0));
        driver->setRenderTarget(nullptr, true, true, kTransparent);
        return canvas;
    }

    // The canvases' pixels as A8R8G8B8, whatever the driver keeps them in.
    static std::vector<video::SColor> pixelsOf(video::ITexture* canvas) {
        std::vector<video::SColor> pixels;
        const core::dimension2d<u32> size = canvas->getSize();
        const u32 bytesPerPixel = video::IImage::getBitsPerPixelFromFormat(canvas->getColorFormat()) / 8;
        const auto* data = static_cast<const u8*>(canvas->lock(video::ETLM_READ_ONLY));
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x) {
                const void* at = data + y * canvas->getPitch() + x * bytesPerPixel;
                pixels.push_back(canvas->getColorFormat() == video::ECF_A8R8G8B8
                                     ? video::SColor(*static_cast<const u32*>(at))
                                     : video::SColor(video::A1R5G5B5toA8R8G8B8(*static_cast<const u16*>(at))));
            }
        canvas->unlock();
        return pixels;
    }

    sound::RecordingSoundEngine sounds;
    testsupport::TestGame* game = nullptr;
    std::vector<video::ITexture*> copies;
};

TEST_P(SplatPaintRenderTest, SplatsPaintedInPlaceGiveTheSamePixelsAsPaintingIntoACopy) {
    ASSERT_NE(game->wallCanvas, nullptr);
    ASSERT_NE(game->floorCanvas, nullptr);
    // Each surface's pair: the canvas with every splat so far, and its spare.
    std::pair<video::ITexture*, video::ITexture*> wall(freshCanvas("wall.jpg"), freshCanvas("wall.jpg"));
    std::pair<video::ITexture*, video::ITexture*> floor(freshCanvas("grass.jpg"), freshCanvas("grass.jpg"));
    const std::vector<video::SColor> cleanWall = pixelsOf(wall.first);

    for (size_t first : {size_t(0), kSplatsInFirstFrame}) {
        const size_t end = first == 0 ? kSplatsInFirstFrame : std::size(kSplats);
        ASSERT_TRUE(driver->beginScene(true, true, video::SColor(255, 0, 0, 0)));
        for (size_t i = first; i < end; ++i) {
            const SplatCase& c = kSplats[i];
            video::ITexture* stain = driver->getTexture(c.texture);
            ASSERT_NE(stain, nullptr) << c.texture;
            game->bloodSplat(c.position, stain);

            auto& pair = c.onWall ? wall : floor;
            std::swap(pair.first, pair.second);
            const core::dimension2d<s32> size(stain->getOriginalSize().Width, stain->getOriginalSize().Height);
            const s32 x = c.centreX - size.Width / 2, y = c.centreY - size.Height / 2;
            driver->setRenderTarget(pair.first, false, false, kTransparent);
            driver->draw2DImage(pair.second, core::position2d<s32>(0, 0));
            driver->draw2DImage(stain, core::rect<s32>(x, y, x + size.Width, y + size.Height),
                                core::rect<s32>(0, 0, size.Width, size.Height), nullptr, nullptr, true);
        }
        driver->setRenderTarget(nullptr, true, true, video::SColor(255, 0, 0, 0));
        driver->endScene();
    }

    const std::pair<video::ITexture*, video::ITexture*> compared[] = {{game->wallCanvas, wall.first},
                                                                      {game->floorCanvas, floor.first}};
    for (const auto& [inPlace, copied] : compared) {
        const std::vector<video::SColor> a = pixelsOf(inPlace), b = pixelsOf(copied);
        ASSERT_EQ(a.size(), b.size());
        int worst = 0, worstAt = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const int d = std::max({levelDifference(a[i].getRed(), b[i].getRed()),
                                    levelDifference(a[i].getGreen(), b[i].getGreen()),
                                    levelDifference(a[i].getBlue(), b[i].getBlue())});
            if (d > worst) {
                worst = d;
                worstAt = static_cast<int>(i);
            }
        }
        EXPECT_LE(worst, 1) << "pixel (" << worstAt % 512 << ", " << worstAt / 512 << ") of " << inPlace->getName().getPath().c_str();
    }

    // The splats are there: the wall is far from clean, and the corner splat reaches its
    // last column near the top.
    const std::vector<video::SColor> painted = pixelsOf(game->wallCanvas);
    int changed = 0, changedInCorner = 0;
    for (size_t i = 0; i < painted.size(); ++i) {
        const bool differs = painted[i].color != cleanWall[i].color;
        changed += differs;
        changedInCorner += differs && i % 512 == 511 && i / 512 < 16;
    }
    EXPECT_GT(changed, 500);
    EXPECT_GT(changedInCorner, 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SplatPaintRenderTest,
                         ::testing::Values(video::EDT_OPENGL, video::EDT_BURNINGSVIDEO),
                         [](const ::testing::TestParamInfo<video::E_DRIVER_TYPE>& info) {
                             return std::string(info.param == video::EDT_OPENGL ? "OpenGL" : "Software");
                         });

} // namespace
