// One game per player folder: a second start in the folder of a running game refuses with one
// line and status 1, and leaves the first game's logs and score alone; the first plays on. A
// game killed outright (SIGKILL) leaves no lock behind: the next start plays.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <string>

using testsupport::ExitStatus;
using testsupport::GameProcess;

namespace {

constexpr double kStartSeconds = 30.0;
constexpr double kRefuseSeconds = 10.0;
const std::string kStoredScore("\xE8\x03\x00\x00", 4); // 1000

TEST(OneGamePerFolderTest, ASecondStartRefusesAndTheFirstPlaysOnUntilKilled) {
    GameProcess::Options options;
    options.files["woo.yay"] = kStoredScore;
    GameProcess first(options);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.findAndFocusWindow(kStartSeconds).valid()) << first.lastExit().describe();
    ASSERT_TRUE(first.waitForText("log.txt", "FPS: ", kStartSeconds));
    const std::string logBefore = first.readFile("log.txt");
    const std::string errlogBefore = first.readFile("errlog.txt");

    GameProcess::Options again;
    again.copyMediaZip = false;
    again.copySfx = false;
    again.workingDir = first.dir();
    GameProcess second(again);
    ASSERT_TRUE(second.start());
    const ExitStatus refused = second.waitForExit(kRefuseSeconds);
    EXPECT_TRUE(refused.exited && !refused.timedOut && refused.code == 1) << refused.describe();
    EXPECT_EQ(second.terminalStderr(), "Gorvane is already running in the current directory (process " +
                                           std::to_string(first.pid()) +
                                           "): one game at a time there; close it first.\n");

    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.readFile("log.txt").rfind(logBefore, 0), 0u) << "log.txt was truncated";
    EXPECT_EQ(first.readFile("errlog.txt"), errlogBefore);
    EXPECT_EQ(first.readFile("woo.yay"), kStoredScore);

    // Killed outright: the kernel drops the lock with the process.
    ASSERT_EQ(::kill(first.pid(), SIGKILL), 0);
    const ExitStatus killed = first.waitForExit(kRefuseSeconds);
    EXPECT_EQ(killed.signal, SIGKILL) << killed.describe();
    GameProcess third(again);
    ASSERT_TRUE(third.start());
    // Its window opens after it truncated the logs, so a frame-rate line now is its own.
    EXPECT_TRUE(third.findAndFocusWindow(kStartSeconds).valid()) << third.lastExit().describe();
    EXPECT_TRUE(first.waitForText("log.txt", "FPS: ", kStartSeconds));
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = third.waitForExit(kRefuseSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

} // namespace
