// The X server goes away under a running game (on each renderer): one "Gorvane: ..." line in
// errlog.txt and on the terminal, and exit status 1, nothing of Xlib's own.
#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ExitStatus;
using testsupport::GameProcess;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kExitSeconds = 20.0;
const std::string kLine = "Gorvane: lost the connection to the X display; the game ends.\n";

class DisplayLossTest : public ::testing::TestWithParam<bool> {};

TEST_P(DisplayLossTest, ALostServerGivesOneLineAndStatusOne) {
    // A server of the test's own that this process never connects to.
    std::string display;
    const pid_t server = testsupport::startXvfb(1024, 768, GetParam(), &display);
    ASSERT_GT(server, 0);
    GameProcess::Options options;
    options.env["DISPLAY"] = display;
    GameProcess game(options);
    ASSERT_TRUE(game.start());
    const bool drawing = game.waitForText("log.txt", "FPS: ", kStartSeconds);
    testsupport::stopBackground(server);
    ASSERT_TRUE(drawing) << "no frame drawn";
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 1) << status.describe();
    EXPECT_EQ(game.readFile("errlog.txt"), kLine);
    EXPECT_EQ(game.terminalStderr(), kLine);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DisplayLossTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OpenGL" : "Software";
                         });

} // namespace
