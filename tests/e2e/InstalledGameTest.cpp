// The game as a player installs it: started from a read-only folder that holds no media, or
// from one that holds somebody else's media.zip, it reads its media from the installed data
// folder and keeps its logs and high score in $XDG_DATA_HOME/gorvane, created private.
// Nothing is written where it was started. The same from /usr/games, where the Debian
// package puts it.
#include "GameProcess.h"
#include "InstalledTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::InstalledTree;
using testsupport::Screenshot;
namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 30.0;
constexpr double kGameSeconds = 120.0; // a game nobody plays ends by itself in about 25 s
constexpr double kExitSeconds = 20.0;
// The title's white start line, and the count of white pixels that shows it.
constexpr int kPromptLeft = 280, kPromptTop = 480, kPromptRight = 745, kPromptBottom = 512;
constexpr int kPromptPresent = 500;
// Over the sky, clear of every screen element.
constexpr int kPointerX = 900, kPointerY = 35;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int promptPixels(const Screenshot& shot) {
    int white = 0;
    for (int y = kPromptTop; y < kPromptBottom; ++y)
        for (int x = kPromptLeft; x < kPromptRight; ++x) {
            const irr::video::SColor c = shot.pixel(x, y);
            white += c.getRed() >= 235 && c.getGreen() >= 235 && c.getBlue() >= 235;
        }
    return white;
}

std::string highScoreBytes(int value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

class InstalledGameTest : public ::testing::Test {
protected:
    explicit InstalledGameTest(InstalledTree::Layout layout = InstalledTree::Layout::CmakeInstall) : tree(layout) {}
    void SetUp() override {
        ASSERT_TRUE(tree.ok()) << tree.output();
        scratch = testsupport::makeScratchDirectory("gorvane-installed");
        ASSERT_FALSE(scratch.empty());
        startDir = scratch / "start";
        userDir = scratch / "data/gorvane";
        ASSERT_TRUE(fs::create_directory(startDir));
        // Read-only for a player; root could still write, so the tests also check it stays empty.
        fs::permissions(startDir, fs::perms(0555));
        GameProcess::Options options;
        options.program = tree.binary();
        options.copyMediaZip = false;
        options.copySfx = false;
        options.workingDir = startDir.string();
        options.env["XDG_DATA_HOME"] = (scratch / "data").string();
        game = std::make_unique<GameProcess>(options);
    }
    void TearDown() override {
        game.reset();
        if (scratch.empty())
            return;
        fs::permissions(startDir, fs::perms(0755));
        if (!HasFailure())
            fs::remove_all(scratch);
    }

    // Screenshots until the title's start line shows; false when it does not in time.
    bool titleShows(const char* shotName) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
        while (game->running()) {
            if (promptPixels(game->screenshot(shotName)) >= kPromptPresent)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }
    bool startToTitle() { return game->start() && game->findAndFocusWindow(kStartSeconds).valid() && titleShows("title.png"); }
    ExitStatus escapeToExit() {
        return testsupport::pressKey("Escape") ? game->waitForExit(kExitSeconds) : ExitStatus();
    }
    std::string why() { return game->lastExit().describe() + "; terminal: " + game->terminalStderr(); }
    bool startDirIsEmpty() const { return fs::is_empty(startDir); }
    // Starts to the title and quits: the logs are in the player's folder, nothing elsewhere.
    void startAndQuit() {
        ASSERT_TRUE(startToTitle()) << why();
        const ExitStatus status = escapeToExit();
        EXPECT_TRUE(status.exited && status.code == 0 && !status.timedOut) << status.describe();

        struct stat info;
        ASSERT_EQ(stat(userDir.c_str(), &info), 0) << userDir;
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_NE(slurp(userDir / "log.txt").find("FPS: "), std::string::npos) << slurp(userDir / "log.txt");
        EXPECT_TRUE(fs::exists(userDir / "errlog.txt"));
        EXPECT_FALSE(fs::exists(userDir / "woo.yay")) << "no game was played";
        EXPECT_TRUE(startDirIsEmpty());
    }

    InstalledTree tree;
    fs::path scratch, startDir, userDir;
    std::unique_ptr<GameProcess> game;
};

class InstalledGameFromPackageTest : public InstalledGameTest {
protected:
    InstalledGameFromPackageTest() : InstalledGameTest(InstalledTree::Layout::DebianPackage) {}
};

} // namespace

TEST_F(InstalledGameTest, StartsFromAReadOnlyFolderAndLogsIntoThePlayersFolder) { startAndQuit(); }

TEST_F(InstalledGameFromPackageTest, StartsFromUsrGamesAndFindsItsData) {
    ASSERT_NE(tree.binary().find("/usr/games/gorvane"), std::string::npos) << tree.binary();
    startAndQuit();
}

TEST_F(InstalledGameTest, AFinishedGameLeavesTheHighScoreInThePlayersFolder) {
    // A stored -5 is beaten by the 0 of a game nobody plays.
    fs::create_directories(userDir);
    std::ofstream(userDir / "woo.yay", std::ios::binary) << highScoreBytes(-5);
    ASSERT_TRUE(startToTitle()) << why();
    ASSERT_TRUE(testsupport::moveMouse(kPointerX, kPointerY));
    ASSERT_TRUE(testsupport::clickMouse());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kGameSeconds);
    while (slurp(userDir / "woo.yay") != highScoreBytes(0) && game->running() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(slurp(userDir / "woo.yay"), highScoreBytes(0)) << why();

    // Escape: the game-over screen to the title, then out.
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    ASSERT_TRUE(titleShows("back-to-title.png")) << why();
    const ExitStatus status = escapeToExit();
    EXPECT_TRUE(status.exited && status.code == 0 && !status.timedOut) << status.describe();
    EXPECT_TRUE(startDirIsEmpty());
}

// A downloads folder that happens to hold a media.zip of something else: the installed game
// plays from its own data and leaves that folder exactly as it was.
TEST_F(InstalledGameTest, AForeignMediaZipInTheStartFolderIsNeitherReadNorWrittenBeside) {
    fs::permissions(startDir, fs::perms(0755));
    const std::string foreign = "PK\x03\x04 not the game's media";
    std::ofstream(startDir / "media.zip", std::ios::binary) << foreign;
    ASSERT_TRUE(startToTitle()) << why();
    const ExitStatus status = escapeToExit();
    EXPECT_TRUE(status.exited && status.code == 0 && !status.timedOut) << status.describe();
    EXPECT_NE(slurp(userDir / "log.txt").find("FPS: "), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(startDir), {}), 1) << "only the foreign media.zip";
    EXPECT_EQ(slurp(startDir / "media.zip"), foreign);
}
