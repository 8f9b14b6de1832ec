// The real game on a 1920x1080 display without MIT-SHM, as a remote display is: the picture
// is scaled by the renderer as before, between black bars, centred; nothing covers the window.
#include "PrivateDisplay.h"
#include "ScaledTitle.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kSeconds = 40.0;

TEST(NoSharedMemoryFullScreenTest, TheRendererScalesThePictureBetweenBlackBars) {
    ASSERT_TRUE(testsupport::PrivateDisplay::start(kWidth, kHeight, /*withGlx=*/true, /*withSharedMemory=*/false));
    testsupport::GameProcess game;
    testsupport::XWindow window;
    const testsupport::ScaledTitle title = testsupport::waitForScaledTitle(game, &window, kWidth, kHeight, kSeconds);
    ASSERT_TRUE(title.shot.valid()) << "no title; stderr " << game.terminalStderr();
    EXPECT_TRUE(title.barsBlack()) << title.describe();
    // Black up to each bar's inner edge and picture right after it: centred.
    EXPECT_TRUE(title.reachesBars()) << title.describe();
    EXPECT_EQ(window.coveringChildren(), 0) << "a shared-memory picture without MIT-SHM";
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(20.0).exited);
}

} // namespace
