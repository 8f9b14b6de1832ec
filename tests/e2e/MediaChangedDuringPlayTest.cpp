// media.zip changed under the running game, as a player updating or cleaning up the game's
// folder might: the game was served the bytes it judged at the start, so it plays on with
// every asset, those it loads only once a game starts included, and says nothing about it.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using testsupport::ExitStatus;
using testsupport::GameProcess;
namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 30.0; // launch until the title screen is drawn (llvmpipe)
constexpr double kExitSeconds = 20.0;
constexpr auto kPlay = std::chrono::seconds(4); // people are thrown, the HUD is drawn

struct Change {
    const char* name;
    std::function<void(const fs::path&)> apply;
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

class MediaChangedDuringPlayTest : public ::testing::TestWithParam<Change> {};

TEST_P(MediaChangedDuringPlayTest, TheGamePlaysOnWithEveryAssetAndSaysNothing) {
    GameProcess game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.findAndFocusWindow(kStartSeconds).valid()) << "no window; the game " << game.lastExit().describe();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no title frame";
    // From here on the game loads only on first use: the crosshair, the HUD's shells, the
    // canvases' pictures, the room behind a window a person is thrown from.
    const std::string logBefore = game.readFile("log.txt");
    GetParam().apply(game.path("media.zip"));

    ASSERT_TRUE(testsupport::moveMouse(512, 200));
    ASSERT_TRUE(testsupport::clickMouse()); // a game starts
    for (int shot = 0; shot < 3; ++shot)
        ASSERT_TRUE(testsupport::clickMouse());
    std::this_thread::sleep_for(kPlay);
    ASSERT_TRUE(game.running()) << "the game " << game.lastExit().describe();
    ASSERT_TRUE(testsupport::pressKey("Escape")); // to the title screen
    ASSERT_TRUE(testsupport::pressKey("Escape")); // out
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();

    EXPECT_EQ(game.readFile("errlog.txt"), "");
    // The engine writes a line into log.txt for every file it cannot load.
    const std::string log = game.readFile("log.txt");
    EXPECT_EQ(log.find("Could not"), std::string::npos) << log;
    EXPECT_GT(log.size(), logBefore.size()) << "frames were drawn after the change";
}

INSTANTIATE_TEST_SUITE_P(
    Media, MediaChangedDuringPlayTest,
    ::testing::Values(Change{"Truncated", [](const fs::path& zip) { fs::resize_file(zip, 1000); }},
                      Change{"Zeroed",
                             [](const fs::path& zip) {
                                 std::ofstream(zip, std::ios::binary | std::ios::in) << std::string(fs::file_size(zip), '\0');
                             }},
                      Change{"Replaced",
                             [](const fs::path& zip) {
                                 fs::remove(zip);
                                 std::ofstream(zip, std::ios::binary) << "not the archive the game judged";
                             }},
                      Change{"Deleted", [](const fs::path& zip) { fs::remove(zip); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

} // namespace
