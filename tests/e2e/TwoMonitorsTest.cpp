// Two monitors side by side on one 3200x1080 screen (RandR 1.5 monitors made with xrandr
// --setmonitor), no window manager: the window covers exactly the monitor under the pointer,
// never both, so no seam cuts the picture.
#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <ostream>

using testsupport::GameProcess;
using testsupport::XWindow;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kExitSeconds = 20.0;

struct Monitor {
    const char* name;
    int x, y, width, height;
};
constexpr Monitor kLeft{"Left", 0, 0, 1920, 1080};
constexpr Monitor kRight{"Right", 1920, 0, 1280, 1024};

void PrintTo(const Monitor& m, std::ostream* out) { *out << m.name; }

class TwoMonitorsTest : public ::testing::TestWithParam<Monitor> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::PrivateDisplay::start(3200, 1080));
        // The screen's one output goes to the left monitor, so the server adds no monitor of its own.
        ASSERT_TRUE(testsupport::runCommand({"xrandr", "--setmonitor", "left", "1920/508x1080/286+0+0", "screen"}).ok());
        ASSERT_TRUE(testsupport::runCommand({"xrandr", "--setmonitor", "right", "1280/339x1024/271+1920+0", "none"}).ok());
    }
};

TEST_P(TwoMonitorsTest, TheWindowCoversTheMonitorUnderThePointer) {
    const Monitor& monitor = GetParam();
    ASSERT_TRUE(testsupport::moveMouse(monitor.x + 100, monitor.y + 100));
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no frame drawn";
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(window.geometry(&x, &y, &width, &height));
    EXPECT_EQ(x, monitor.x);
    EXPECT_EQ(y, monitor.y);
    EXPECT_EQ(width, monitor.width);
    EXPECT_EQ(height, monitor.height);

    ASSERT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(kExitSeconds).exited);
}

INSTANTIATE_TEST_SUITE_P(Monitors, TwoMonitorsTest, ::testing::Values(kLeft, kRight),
                         [](const ::testing::TestParamInfo<Monitor>& info) { return info.param.name; });

} // namespace
