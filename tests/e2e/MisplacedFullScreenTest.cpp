// A window manager that takes the full-screen state but maps the window below its panel, as
// Weston's shell did: the game finds its window off its monitor's rectangle after the map,
// asks for full screen again, and covers the screen within a second or so, the picture fitted
// to where the window really is.
#include "GameProcess.h"
#include "MisplacingWindowManager.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::MisplacingWindowManager;
using testsupport::Screenshot;
using testsupport::XWindow;
using testsupport::kBar;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kPlacedSeconds = 10.0;
constexpr double kExitSeconds = 20.0;

TEST(MisplacedFullScreenTest, TheGameAsksAgainAndCoversTheScreen) {
    ASSERT_TRUE(testsupport::PrivateDisplay::start(kScreenWidth, kScreenHeight));
    MisplacingWindowManager manager(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(manager.running()) << "another window manager holds the display";
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();

    int x = -1, y = -1, width = 0, height = 0;
    window.waitToCover(0, 0, kScreenWidth, kScreenHeight, kPlacedSeconds, &x, &y, &width, &height);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, kScreenWidth);
    EXPECT_EQ(height, kScreenHeight);
    EXPECT_GE(manager.asks(), 1) << "the game never asked again";
    EXPECT_LE(manager.asks(), 3) << "asked without bound";

    // The picture fills the screen's middle to its top row, between black bars.
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no frame drawn";
    bool fitted = false;
    for (int i = 0; i < 20 && !fitted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const Screenshot shot = game.screenshot("placed-" + std::to_string(i) + ".png");
        fitted = shot.valid();
        for (int row : {0, kScreenHeight / 2, kScreenHeight - 1})
            fitted = fitted && isBlack(shot.pixel(kBar - 1, row)) && !isBlack(shot.pixel(kBar + 1, row)) &&
                     !isBlack(shot.pixel(kScreenWidth - kBar - 2, row)) && isBlack(shot.pixel(kScreenWidth - kBar, row));
    }
    EXPECT_TRUE(fitted) << "the picture does not fill the screen between its bars";

    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const auto status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

} // namespace
