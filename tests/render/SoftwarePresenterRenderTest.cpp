// The picture put on the window through shared memory and scaled by the CPU, in the X server
// or in the game, looks as the renderer's own bilinear scaling does: both taken off the screen (ImageMagick's import) on a
// 1920x1080 display of the test's own, the title and a play frame with the crosshair, in
// windows of 1920x1080 and 1280x1024; black bars, the picture centred.
#include "GameProcess.h"
#include "Person.h"
#include "PrivateDisplay.h"
#include "TestGame.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace irr;
using testsupport::Screenshot;
using testsupport::isBlack;

namespace {

// Measured: the largest move of any channel of any pixel is 5 levels at 1920x1080 and 6 at
// 1280x1024 (pixman interpolates with 7 bits, llvmpipe with 8); most pixels match to 2.
constexpr int kWorstLevels = 8;
constexpr int kCloseLevels = 2;

int largestChannelMove(video::SColor a, video::SColor b) {
    return std::max({std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())),
                     std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())),
                     std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue()))});
}

class SoftwarePresenterRenderTest : public testsupport::GLGameTest,
                                    public ::testing::WithParamInterface<testsupport::NamedWindow> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::PrivateDisplay::start(1920, 1080)); }
    SoftwarePresenterRenderTest() { windowSize = GetParam().size; }

    // The screen once the server has done everything asked of it so far.
    Screenshot shoot(const std::string& name) {
        XSync(static_cast<Display*>(driver->getExposedVideoData().OpenGLLinux.X11Display), False);
        return testsupport::takeScreenshot(std::string(GetParam().name) + "-" + name + ".png");
    }

    // The same frame drawn the renderer's way and through shared memory, scaled by the X
    // server and by the game, compared on screen.
    void compareWays(const std::string& scene, const std::function<void()>& drawFrame) {
        game->picture->sharedMemory = false;
        drawFrame();
        ASSERT_EQ(game->picture->route(), PicturePath::Route::GpuScaled);
        const Screenshot gpu = shoot(scene + "-gpu");
        ASSERT_TRUE(gpu.valid());
        game->picture->sharedMemory = true;
        for (const bool serverScales : {true, false}) {
            const std::string way = serverScales ? "server" : "game";
            SCOPED_TRACE(way + " scales");
            game->picture->serverScales = serverScales;
            drawFrame();
            ASSERT_EQ(game->picture->route(), PicturePath::Route::SharedMemory)
                << "llvmpipe on a local display: the shared-memory way";
            const Screenshot shared = shoot(scene + "-" + way);
            ASSERT_TRUE(shared.valid());
            compare(scene + ", " + way + " scales", gpu, shared);
        }
    }

    void compare(const std::string& what, const Screenshot& gpu, const Screenshot& shared) {
        const PictureFit fit(windowSize);
        const core::rect<s32>& shown = fit.shown();
        const s32 width = static_cast<s32>(windowSize.Width), height = static_cast<s32>(windowSize.Height);
        long close = 0, compared = 0;
        int worst = 0, barPixels = 0, blackBarPixels = 0;
        for (s32 y = 0; y < height; ++y)
            for (s32 x = 0; x < width; ++x) {
                if (!shown.isPointInside(core::position2d<s32>(x, y))) {
                    ++barPixels;
                    blackBarPixels += isBlack(shared.pixel(x, y));
                    continue;
                }
                const int move = largestChannelMove(gpu.pixel(x, y), shared.pixel(x, y));
                ++compared;
                close += move <= kCloseLevels;
                worst = std::max(worst, move);
            }
        std::printf("%s %s: %ld of %ld pixels within %d levels (%.4f), largest move %d\n", GetParam().name,
                    what.c_str(), close, compared, kCloseLevels, static_cast<double>(close) / compared, worst);
        EXPECT_EQ(blackBarPixels, barPixels) << "the bars are black; " << shared.path();
        EXPECT_LE(worst, kWorstLevels) << gpu.path() << " against " << shared.path();
        // Centred: the picture reaches each bar, in the middle of each edge.
        const s32 midX = (shown.UpperLeftCorner.X + shown.LowerRightCorner.X) / 2;
        const s32 midY = (shown.UpperLeftCorner.Y + shown.LowerRightCorner.Y) / 2;
        for (const core::position2d<s32>& edge :
             {core::position2d<s32>(shown.UpperLeftCorner.X, midY), core::position2d<s32>(shown.LowerRightCorner.X - 1, midY),
              core::position2d<s32>(midX, shown.UpperLeftCorner.Y), core::position2d<s32>(midX, shown.LowerRightCorner.Y - 1)})
            EXPECT_FALSE(isBlack(shared.pixel(edge.X, edge.Y))) << "the picture's edge at " << edge.X << "," << edge.Y;
    }
};

TEST_P(SoftwarePresenterRenderTest, TitleLooksAsTheRenderersOwnScaling) {
    compareWays("title", [this] { game->drawMenuFrame(); });
}

TEST_P(SoftwarePresenterRenderTest, PlayFrameWithTheCrosshairLooksAsTheRenderersOwnScaling) {
    srand(41);
    game->start();
    game->targetManager->targets.push_back(new Person(device, &sounds));
    const core::rect<s32> shown = PictureFit(windowSize).shown();
    device->getCursorControl()->setPosition(shown.getCenter().X + shown.getWidth() / 5, shown.getCenter().Y);
    for (int frame = 0; frame < 20; ++frame) {
        setTime(device->getTimer()->getTime() + 17);
        game->frameSeconds = 0.017;
        game->collectYields();
        game->targetManager->update(game->totalTime, game->frameSeconds);
    }
    // Drawn twice with the world standing still: the same frame each way.
    compareWays("play", [this] { game->drawPlayingFrame(); });
}

INSTANTIATE_TEST_SUITE_P(Windows, SoftwarePresenterRenderTest,
                         ::testing::Values(testsupport::NamedWindow{"1920x1080", {1920, 1080}},
                                           testsupport::NamedWindow{"1280x1024", {1280, 1024}}),
                         testsupport::windowName);

} // namespace
