// Window managers that slip at the map: one takes the full-screen state but maps the window
// below its panel, as Weston's shell did; one drops the state and tiles the window, as sway
// does when it has not read the window's properties yet. Either way the game finds its window
// off its monitor's rectangle after the map, asks for full screen again, and covers the
// screen within a second or so, the picture fitted to where the window really is and the
// pointer held on it. A player who takes the window out of full screen later is left alone.
#include "Eventually.h"
#include "GameProcess.h"
#include "MisplacingWindowManager.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <ostream>
#include <thread>

using testsupport::eventually;
using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::MisplacingWindowManager;
using testsupport::Screenshot;
using testsupport::XWindow;
using testsupport::kBar;
using testsupport::kPictureLeft;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kPlacedSeconds = 10.0;
constexpr double kExitSeconds = 20.0;
// Longer than the game watches its place after the start.
constexpr auto kPastTheWatch = std::chrono::milliseconds(3500);

struct Slip {
    const char* name;
    MisplacingWindowManager::Slip slip;
};

void PrintTo(const Slip& s, std::ostream* out) { *out << s.name; }

class MisplacedFullScreenTest : public ::testing::TestWithParam<Slip> {};

TEST_P(MisplacedFullScreenTest, TheGameAsksAgainAndCoversTheScreen) {
    ASSERT_TRUE(testsupport::PrivateDisplay::start(kScreenWidth, kScreenHeight));
    MisplacingWindowManager manager(kScreenWidth, kScreenHeight, GetParam().slip);
    ASSERT_TRUE(manager.running()) << "another window manager holds the display";
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();

    // The game asks only in its first seconds: a window not placed by then never will be.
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

    // Held on the picture where it really is: a move onto the left bar stops at its edge.
    ASSERT_TRUE(eventually([&window] { return window.hasFocus(); }, kStartSeconds)) << "never focused";
    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    ASSERT_TRUE(testsupport::moveMouseBy(-3000, 0));
    int px = -1, py = -1;
    ASSERT_TRUE(testsupport::mouseLocation(&px, &py));
    EXPECT_EQ(px, kPictureLeft) << "the pointer is not held on the picture";
    EXPECT_EQ(py, kScreenHeight / 2);

    // Later the player makes the window smaller (here through the manager, as its own
    // controls would): the game asks no more and the window stays so.
    std::this_thread::sleep_for(kPastTheWatch);
    const int asks = manager.asks();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XMoveResizeWindow(display, window.id(), 100, 100, 800, 600);
    XCloseDisplay(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(window.geometry(&x, &y, &width, &height));
    EXPECT_TRUE(x == 100 && y == 100 && width == 800 && height == 600)
        << "the window is at " << x << "," << y << ", " << width << "x" << height;
    EXPECT_EQ(manager.asks(), asks) << "the game fought the player";

    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const auto status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

INSTANTIATE_TEST_SUITE_P(Slips, MisplacedFullScreenTest,
                         ::testing::Values(Slip{"BelowThePanel", MisplacingWindowManager::Slip::BelowPanel},
                                           Slip{"StateDroppedAndTiled", MisplacingWindowManager::Slip::StateDropped}),
                         [](const ::testing::TestParamInfo<Slip>& info) { return info.param.name; });

} // namespace
