// A window nothing has focused yet still shows the title (some desktops focus a new window
// only when the player clicks it). Here on an X server without OpenGL: the game plays on its
// software renderer, whose window it cannot cover the screen with, and nothing focuses it.
#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::isWhite;
using testsupport::Screenshot;
using testsupport::XWindow;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kExitSeconds = 20.0;
// The title's white start line and "Esc quits" at 1024x768; the room alone shows a few daisies.
constexpr int kTitleWhite = 1000;

TEST(UnfocusedStartTest, TheTitleShowsBeforeTheWindowIsFocused) {
    ASSERT_TRUE(testsupport::PrivateDisplay::start(1024, 768, false));
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no frame drawn before the focus";

    int white = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    for (int i = 0; white < kTitleWhite && std::chrono::steady_clock::now() < deadline; ++i) {
        white = game.screenshot("unfocused-" + std::to_string(i) + ".png").count(isWhite);
        if (white < kTitleWhite)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_GE(white, kTitleWhite) << "the unfocused window shows no title";
    EXPECT_FALSE(window.hasFocus()) << "nothing may have focused the window";
    EXPECT_NE(game.readFile("errlog.txt").find("Gorvane: cannot cover the screen; playing in a 1024x768 window."),
              std::string::npos)
        << game.readFile("errlog.txt");

    // Focused afterwards, it plays on as usual: Escape on the title ends it.
    ASSERT_TRUE(window.focus());
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
}

} // namespace
