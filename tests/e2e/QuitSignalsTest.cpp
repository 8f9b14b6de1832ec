// SIGTERM and SIGINT end the real game as closing its window does, during start-up, on the
// title screen and during play: status 0 within two seconds, and the high-score file untouched.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::Screenshot;
using testsupport::XWindow;

namespace {

constexpr double kWindowSeconds = 30.0; // llvmpipe on a busy machine starts slowly
constexpr double kFirstFrameSeconds = 20.0;
constexpr double kPlaySeconds = 20.0;
constexpr double kQuitSeconds = 2.0;
const std::string kStoredScore("\xE8\x03\x00\x00", 4); // 1000

// The HUD's "SCORE 0" at (40, 20), in the game's pink text colour: shown only during play.
bool scoreShown(const Screenshot& shot) {
    int pink = 0;
    for (int y = 20; y < 70; ++y)
        for (int x = 40; x < 240; ++x) {
            const irr::video::SColor c = shot.pixel(x, y);
            if (c.getRed() > 220 && c.getGreen() >= 70 && c.getGreen() <= 150 && c.getBlue() >= 70 &&
                c.getBlue() <= 150)
                ++pink;
        }
    return pink >= 500;
}

struct Case {
    const char* name;
    int signal;
    bool playing; // sent during play, else on the title screen
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class QuitSignalsTest : public ::testing::TestWithParam<Case> {};

TEST_P(QuitSignalsTest, EndsWithStatusZeroWithinTwoSecondsAndLeavesTheHighScoreAlone) {
    const Case& c = GetParam();
    GameProcess::Options options;
    options.files["woo.yay"] = kStoredScore;
    GameProcess game(options);
    ASSERT_TRUE(game.start());
    const XWindow window = game.findAndFocusWindow(kWindowSeconds);
    ASSERT_TRUE(window.valid()) << "no window; the program " << game.lastExit().describe();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kFirstFrameSeconds));

    if (c.playing) {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(window.geometry(&x, &y, &width, &height));
        ASSERT_TRUE(testsupport::moveMouse(x + 900, y + 35)); // over the sky, away from targets
        ASSERT_TRUE(testsupport::clickMouse());
        bool shown = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPlaySeconds);
        while (!shown && game.running() && std::chrono::steady_clock::now() < deadline)
            shown = scoreShown(game.screenshot("play.png"));
        ASSERT_TRUE(shown) << "the click started no game; see " << game.path("play.png");
    }

    struct stat before;
    ASSERT_EQ(stat(game.path("woo.yay").c_str(), &before), 0);
    ASSERT_EQ(::kill(game.pid(), c.signal), 0);
    const ExitStatus status = game.waitForExit(kQuitSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();

    struct stat after;
    ASSERT_EQ(stat(game.path("woo.yay").c_str(), &after), 0);
    EXPECT_EQ(game.readFile("woo.yay"), kStoredScore);
    EXPECT_EQ(after.st_ino, before.st_ino) << "woo.yay was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

INSTANTIATE_TEST_SUITE_P(Quit, QuitSignalsTest,
                         ::testing::Values(Case{"TermOnTitle", SIGTERM, false}, Case{"IntOnTitle", SIGINT, false},
                                           Case{"TermDuringPlay", SIGTERM, true},
                                           Case{"IntDuringPlay", SIGINT, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A quit signal while the game is still starting (checking its media, opening its window,
// preloading): it ends with status 0 within the same bound, leaving nothing half-done. The
// signal goes once the logs are open, when the handlers are in place, after a spread of delays
// that lands it in each phase of the start.
class QuitDuringStartTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitDuringStartTest, EndsWithStatusZeroWithinTwoSeconds) {
    GameProcess::Options options;
    options.files["woo.yay"] = kStoredScore;
    GameProcess game(options);
    ASSERT_TRUE(game.start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!game.fileExists("log.txt") && game.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(game.fileExists("log.txt")) << game.lastExit().describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    const bool framesBefore = game.readFile("log.txt").find("FPS: ") != std::string::npos;
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    const ExitStatus status = game.waitForExit(kQuitSeconds);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
    std::printf("signal %d ms after the logs opened (%s): ended after %.3f s\n", GetParam(),
                framesBefore ? "already drawing" : "still starting", seconds);
    EXPECT_EQ(game.readFile("woo.yay"), kStoredScore);
}

INSTANTIATE_TEST_SUITE_P(Quit, QuitDuringStartTest, ::testing::Values(0, 20, 100, 250, 500, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "After" + std::to_string(info.param) + "ms";
                         });

} // namespace
