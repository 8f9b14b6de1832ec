// On an X server without OpenGL the game plays on its software renderer, in the same
// full-screen window: the picture between bars on a 1920x1080 screen (scaled by the CPU and
// shown through shared memory), a click starts a game, Escape twice ends it. And a window nothing has focused yet (some desktops focus a new
// window only when the player clicks it) still shows the title.
#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::isWhite;
using testsupport::Screenshot;
using testsupport::WindowManager;
using testsupport::XWindow;
using testsupport::kBar;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 60.0; // the software renderer at this size is slow
constexpr double kExitSeconds = 20.0;
// White in the band of the title's start line and "Esc quits" at 1440x1080: thousands of
// pixels on the title, none in play with the crosshair in the middle of the screen. (The
// software renderer draws the window frames white, so the whole screen tells less.)
const irr::core::rect<int> kTitleLines(480, 600, 1440, 720);
constexpr int kTitleWhite = 1500;
constexpr int kPlayWhite = 300;

int titleLineWhite(const Screenshot& shot) {
    int white = 0;
    for (int y = kTitleLines.UpperLeftCorner.Y; y < kTitleLines.LowerRightCorner.Y; ++y)
        for (int x = kTitleLines.UpperLeftCorner.X; x < kTitleLines.LowerRightCorner.X; ++x)
            white += isWhite(shot.pixel(x, y));
    return white;
}

class SoftwareRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::PrivateDisplay::start(kScreenWidth, kScreenHeight, false));
    }

    // Screenshots until one shows the title (or the time is up); the last one.
    static Screenshot waitForTitle(GameProcess& game, const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
        for (int i = 0;; ++i) {
            Screenshot shot = game.screenshot(name + "-" + std::to_string(i) + ".png");
            if (titleLineWhite(shot) >= kTitleWhite || std::chrono::steady_clock::now() >= deadline || !game.running())
                return shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
};

TEST_F(SoftwareRendererTest, CoversTheScreenWithThePictureBetweenBarsAndPlays) {
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(window.geometry(&x, &y, &width, &height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, kScreenWidth);
    EXPECT_EQ(height, kScreenHeight);

    const Screenshot title = waitForTitle(game, "title");
    ASSERT_GE(titleLineWhite(title), kTitleWhite) << "no title: " << title.path();
    int blackBars = 0, blackEdges = 0, rows = 0;
    for (int row = 0; row < kScreenHeight; row += 9, ++rows) {
        blackBars += isBlack(title.pixel(kBar / 2, row)) && isBlack(title.pixel(kScreenWidth - kBar / 2, row));
        blackEdges += isBlack(title.pixel(kBar + 1, row)) || isBlack(title.pixel(kScreenWidth - kBar - 2, row));
    }
    EXPECT_EQ(blackBars, rows) << "the bars are not black: " << title.path();
    EXPECT_EQ(blackEdges, 0) << "the picture does not reach the bars: " << title.path();
    EXPECT_EQ(game.readFile("errlog.txt"), "");
    EXPECT_EQ(window.coveringChildren(), 1) << "the picture is not shown through shared memory";

    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    ASSERT_TRUE(testsupport::clickMouse());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    int white = kTitleWhite;
    for (int i = 0; white >= kPlayWhite && std::chrono::steady_clock::now() < deadline; ++i)
        white = titleLineWhite(game.screenshot("playing-" + std::to_string(i) + ".png"));
    EXPECT_LT(white, kPlayWhite) << "a click does not start a game";

    ASSERT_TRUE(testsupport::pressKey("Escape"));
    ASSERT_GE(titleLineWhite(waitForTitle(game, "back")), kTitleWhite) << "Escape does not lead back to the title";
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
}

TEST_F(SoftwareRendererTest, TheTitleShowsBeforeTheWindowIsFocused) {
    WindowManager manager(false);
    ASSERT_TRUE(manager.running()) << "openbox did not start";
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    EXPECT_GE(titleLineWhite(waitForTitle(game, "unfocused")), kTitleWhite) << "the unfocused window shows no title";
    EXPECT_FALSE(window.hasFocus()) << "nothing may have focused the window";

    // Focused afterwards, it plays on as usual: Escape on the title ends it.
    ASSERT_TRUE(window.focus());
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
}

} // namespace
