// The room is drawn once and copied into each frame with its depth, and drawn again only
// where a splat lands. Busy frames (people thrown, burst and pinned to the wall, sliding
// down it and painting it, the lawn stained) must come out pixel for pixel as the room drawn
// afresh with the scene would give them, from the very first frame, whether the picture is
// drawn straight into a 1024x768 window or into a texture scaled onto a larger one. The
// frames are read back after the game's endScene: on Xvfb the swap leaves the back buffer as
// it was.
#include "Duck.h"
#include "Person.h"
#include "TestGame.h"
#include "render/RoomCache.h"

#include <cstdio>
#include <initializer_list>
#include <vector>

using namespace irr;

namespace {

// Frames compared: none follows a shot, whose flash is taken down after one frame.
constexpr int kComparedFrames[] = {1, 2, 38, 71, 110, 140};

size_t differingPixels(const std::vector<video::SColor>& a, const std::vector<video::SColor>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += (a[i].color | 0xff000000) != (b[i].color | 0xff000000);
    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

class RoomCacheRenderTest : public testsupport::GLGameTest,
                            public ::testing::WithParamInterface<testsupport::NamedWindow> {
protected:
    RoomCacheRenderTest() { windowSize = GetParam().size; }
    void SetUp() override {
        GLGameTest::SetUp();
        if (game)
            game->picture->sharedMemory = false; // scaled by the renderer, into the back buffer
    }

    // A point of the 1024x768 picture, in the window.
    core::position2d<s32> inWindow(s32 x, s32 y) const {
        const core::rect<s32> shown = PictureFit(windowSize).shown();
        return {shown.UpperLeftCorner.X + x * shown.getWidth() / PictureFit::kWidth,
                shown.UpperLeftCorner.Y + y * shown.getHeight() / PictureFit::kHeight};
    }

    // Paints stains as a playing frame paints the splats that land in it.
    void paintStains(std::initializer_list<core::vector3df> positions) {
        if (!stain)
            stain = testsupport::addSolidTexture(driver, "stain16", 16, 16, video::SColor(255, 40, 200, 60));
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        for (const core::vector3df& p : positions)
            game->bloodSplat(p, stain);
        driver->setRenderTarget(nullptr, true, true, video::SColor(255, 0, 0, 0));
        driver->endScene();
    }

    // One playing frame, the clock moved on by `ms` (0: the same frame drawn again).
    std::vector<video::SColor> drawFrame(u32 ms, bool cached) {
        setTime(device->getTimer()->getTime() + ms);
        game->frameSeconds = ms / 1000.0;
        if (ms) {
            game->collectYields();
            game->targetManager->update(game->totalTime, game->frameSeconds);
        }
        game->roomCache->enabled = cached;
        game->drawPlayingFrame();
        EXPECT_EQ(game->roomCache->usedLastFrame(), cached);
        return backBufferPixels();
    }

    video::ITexture* stain = nullptr; // the driver's
};

TEST_P(RoomCacheRenderTest, BusyFramesMatchTheRoomDrawnAfresh) {
    srand(4242);
    game->start();
    device->getCursorControl()->setPosition(inWindow(300, 200));
    int splats = 0, compared = 0;
    for (int frame = 1; frame <= kComparedFrames[std::size(kComparedFrames) - 1]; ++frame) {
        if (frame % 5 == 1)
            game->targetManager->targets.push_back(new Person(device, &sounds));
        if (frame % 30 == 1)
            game->targetManager->targets.push_back(new Duck(device, &sounds));
        // Shots in the air burst the people high up; lower down they pin them to the wall.
        if (frame % 3 == 0 && frame > 20) {
            game->shells = 8;
            const core::position2d<s32> aim = inWindow(380 + (frame * 37) % 260, 150 + (frame * 53) % 330);
            game->OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, aim.X, aim.Y));
        }
        // Stains far apart landing in one frame: two on the wall, one on the lawn.
        if (frame == 70 || frame == 109) {
            paintStains({core::vector3df(-6, 3, 0), core::vector3df(6, 9, 0), core::vector3df(5, 0, 8)});
            splats += 3;
        }
        splats += static_cast<int>(game->targetManager->getNewSplatters().size());
        const std::vector<video::SColor> cached = drawFrame(17, true);
        EXPECT_EQ(game->picture->target() != nullptr, windowSize != PictureFit::pictureSize());
        if (std::find(std::begin(kComparedFrames), std::end(kComparedFrames), frame) == std::end(kComparedFrames))
            continue;
        // The same frame again, the room drawn with everything else.
        const std::vector<video::SColor> afresh = drawFrame(0, false);
        EXPECT_EQ(differingPixels(cached, afresh), 0u) << "frame " << frame;
        ++compared;
    }
    std::printf("%d splats painted over %d frames\n", splats, kComparedFrames[std::size(kComparedFrames) - 1]);
    EXPECT_EQ(compared, static_cast<int>(std::size(kComparedFrames)));
    EXPECT_GE(splats, 3) << "the wall and the lawn must have been painted between the compared frames";
}

INSTANTIATE_TEST_SUITE_P(Windows, RoomCacheRenderTest,
                         ::testing::Values(testsupport::NamedWindow{"Direct1024x768", {1024, 768}},
                                           testsupport::NamedWindow{"Scaled1920x1080", {1920, 1080}}),
                         testsupport::windowName);

} // namespace
