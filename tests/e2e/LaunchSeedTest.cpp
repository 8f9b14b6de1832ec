// Each launch of the real game seeds the random generator once, and never twice alike. A
// preloaded srand shim writes the seeds down; the game itself logs nothing for this.
#include "Eventually.h"
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using testsupport::ExitStatus;
using testsupport::GameProcess;

namespace {

constexpr double kSeededSeconds = 30.0; // llvmpipe on a busy machine starts slowly
constexpr double kQuitSeconds = 10.0;

// The seeds one launch gave srand, in order.
std::vector<std::string> seedsOfOneLaunch() {
    static int launch = 0;
    // An absolute path: the game leaves its run directory for an empty folder of its own
    // before it seeds.
    const std::string seedsPath = (std::filesystem::temp_directory_path() /
                                   ("gorvane-seeds-" + std::to_string(getpid()) + "-" + std::to_string(++launch)))
                                      .string();
    std::filesystem::remove(seedsPath);
    GameProcess::Options options;
    // After what is preloaded already (a sanitizer build's runtime must stay first).
    const char* preloaded = std::getenv("LD_PRELOAD");
    options.env["LD_PRELOAD"] = std::string(preloaded ? preloaded : "") + " " + GORVANE_SRAND_SHIM;
    options.env["GORVANE_SRAND_LOG"] = seedsPath;
    GameProcess game(options);
    EXPECT_TRUE(game.start());
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::readWholeFile(seedsPath).find('\n') != std::string::npos; },
                                        kSeededSeconds))
        << "no seed; " << game.lastExit().describe();
    ::kill(game.pid(), SIGTERM);
    const ExitStatus status = game.waitForExit(kQuitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
    std::istringstream lines(testsupport::readWholeFile(seedsPath));
    std::filesystem::remove(seedsPath);
    std::vector<std::string> seeds;
    for (std::string line; std::getline(lines, line);)
        seeds.push_back(line);
    return seeds;
}

TEST(LaunchSeedTest, TwoLaunchesSeedOnceEachWithDifferentSeeds) {
    const std::vector<std::string> first = seedsOfOneLaunch();
    const std::vector<std::string> second = seedsOfOneLaunch();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0], second[0]);
    EXPECT_NE(first[0], "0") << "the engine timer still reads 0 at start: not a seed";
}

} // namespace
