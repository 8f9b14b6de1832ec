// The real game on a machine whose sound cannot open (SDL's ALSA driver with no sound card):
// it plays silently, and errlog.txt holds the game's one line about it, none of the ALSA
// library's own complaints.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using testsupport::GameProcess;

namespace {

const double kWindowTimeoutSeconds = 30.0; // llvmpipe on a busy machine starts slowly
const double kFirstFrameTimeoutSeconds = 20.0;
const double kExitTimeoutSeconds = 15.0;

TEST(SoundlessMachineTest, ErrlogHoldsOnlyTheGamesLineAboutTheSound) {
    GameProcess::Options options;
    options.env["SDL_AUDIODRIVER"] = "alsa";
    GameProcess game(options);
    ASSERT_TRUE(game.start()) << "cannot start " << GORVANE_GAME_BINARY;
    testsupport::XWindow window = game.findAndFocusWindow(kWindowTimeoutSeconds);
    ASSERT_TRUE(window.valid()) << "no window; the program " << game.lastExit().describe()
                                << "; its stderr: " << game.terminalStderr();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kFirstFrameTimeoutSeconds)) << game.readFile("log.txt");
    EXPECT_TRUE(testsupport::pressKey("Escape"));
    const testsupport::ExitStatus status = game.waitForExit(kExitTimeoutSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();

    const std::string errlog = game.readFile("errlog.txt");
    if (errlog.empty())
        GTEST_SKIP() << "this machine's ALSA opens a sound card";
    EXPECT_EQ(errlog.rfind("Sound: no sound server or sound card to play on; playing silently.", 0), 0u) << errlog;
    EXPECT_EQ(std::count(errlog.begin(), errlog.end(), '\n'), 1) << errlog;
    EXPECT_EQ(errlog.find("ALSA lib"), std::string::npos) << errlog;
}

} // namespace
