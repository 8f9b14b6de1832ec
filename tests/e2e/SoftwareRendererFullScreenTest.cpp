// The real game on a 1920x1080 display without OpenGL: the engine's software renderer draws
// the picture, and it is shown scaled through shared memory, between black bars, centred.
#include "PrivateDisplay.h"
#include "ScaledTitle.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kSeconds = 60.0; // the software renderer on a busy machine is slow

TEST(SoftwareRendererFullScreenTest, ThePictureIsScaledThroughSharedMemoryBetweenBlackBars) {
    ASSERT_TRUE(testsupport::PrivateDisplay::start(kWidth, kHeight, /*withGlx=*/false));
    testsupport::GameProcess game;
    testsupport::XWindow window;
    const testsupport::ScaledTitle title = testsupport::waitForScaledTitle(game, &window, kWidth, kHeight, kSeconds);
    ASSERT_TRUE(title.shot.valid()) << "no title; stderr " << game.terminalStderr();
    EXPECT_TRUE(title.barsBlack()) << title.describe();
    // Black up to each bar's inner edge and picture right after it: centred.
    EXPECT_TRUE(title.reachesBars()) << title.describe();
    EXPECT_EQ(window.coveringChildren(), 1) << "not shown through shared memory";
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(20.0).exited);
}

} // namespace
