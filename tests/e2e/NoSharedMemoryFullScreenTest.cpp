// The real game on a 1920x1080 display without MIT-SHM, as a remote display is: the picture
// is scaled by the renderer as before, between black bars; nothing covers the window.
#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::Screenshot;
using testsupport::XWindow;
using testsupport::kBar;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kSeconds = 40.0;
constexpr int kTitleWhite = 2000; // the title's start line and its "Esc quits"

// Rows where the bars are black and the picture's edge columns are not.
int rowsBetweenBars(const Screenshot& shot) {
    int rows = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        rows += isBlack(shot.pixel(0, y)) && isBlack(shot.pixel(kBar - 1, y)) && !isBlack(shot.pixel(kBar, y)) &&
                !isBlack(shot.pixel(kScreenWidth - kBar - 1, y)) && isBlack(shot.pixel(kScreenWidth - kBar, y)) &&
                isBlack(shot.pixel(kScreenWidth - 1, y));
    return rows;
}

TEST(NoSharedMemoryFullScreenTest, TheRendererScalesThePictureBetweenBlackBars) {
    ASSERT_TRUE(testsupport::PrivateDisplay::start(kScreenWidth, kScreenHeight, /*withGlx=*/true,
                                                   /*withSharedMemory=*/false));
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    // The first frames can be drawn before the window has its size: the last screenshot.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSeconds);
    Screenshot title;
    for (int i = 0;; ++i) {
        title = game.screenshot("title-" + std::to_string(i) + ".png");
        if ((title.count(testsupport::isWhite) >= kTitleWhite && rowsBetweenBars(title) == kScreenHeight) ||
            std::chrono::steady_clock::now() >= deadline || !game.running())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_GE(title.count(testsupport::isWhite), kTitleWhite) << "no title: " << title.path();
    EXPECT_EQ(rowsBetweenBars(title), kScreenHeight) << "not between black bars: " << title.path();
    EXPECT_EQ(window.coveringChildren(), 0) << "a shared-memory picture without MIT-SHM";
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(20.0).exited);
}

} // namespace
