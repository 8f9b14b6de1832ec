// Where the game reads its media and keeps the high score and logs: the installed data folder
// and the player's XDG data folder when the data folder exists, whatever the working folder
// holds; the working folder only for a game without one.
#include "platform/GamePaths.h"
#include "GameProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Only compared as text: no test here enters it as an installed game's folder, so it need not
// exist.
const std::string kData = "/usr/share/gorvane";

struct ChoiceCase {
    const char* name;
    const char* xdgDataHome; // null: unset
    const char* home;
    const char* userDir;     // expected; "" when none can be found
};

// Only an absolute xdgDataHome counts; unset, empty or relative falls back to .local/share under
// an absolute home. With neither, userDir is empty. A trailing slash is not doubled.
const ChoiceCase kChoices[] = {
    {"XdgDataHome", "/home/ann/data", "/home/ann", "/home/ann/data/gorvane"},
    {"XdgTrailingSlash", "/home/ann/data/", "/home/ann", "/home/ann/data/gorvane"},
    {"XdgUnset", nullptr, "/home/ann", "/home/ann/.local/share/gorvane"},
    {"XdgEmpty", "", "/home/ann", "/home/ann/.local/share/gorvane"},
    {"XdgRelative", "data", "/home/ann", "/home/ann/.local/share/gorvane"},
    {"XdgDotRelative", "./data", "/home/ann", "/home/ann/.local/share/gorvane"},
    {"NoHome", nullptr, nullptr, ""},
    {"RelativeHome", "", "ann", ""},
    {"NoHomeButXdg", "/srv/ann", nullptr, "/srv/ann/gorvane"},
};

// A scratch folder; the current directory is restored and the folder removed at the end.
class GamePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDir = fs::current_path();
        scratch = testsupport::makeScratchDirectory("gorvane-paths");
        ASSERT_FALSE(scratch.empty());
        fs::create_directories(scratch / "share/gorvane");
        std::ofstream(scratch / "share/gorvane/media.zip") << "zip";
    }
    void TearDown() override {
        // The tests may have entered the scratch folder, and removing it while it is current would
        // leave later tests without a working folder.
        fs::current_path(startDir);
        if (!scratch.empty())
            fs::remove_all(scratch);
    }
    GamePaths installedWithXdg(const fs::path& xdg) const {
        // Home points elsewhere, so a path built from it instead of xdg would fail the checks.
        return GamePaths::choose(true, (scratch / "share/gorvane").string(), xdg.c_str(), "/nonexistent");
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat info;
        // The mask drops the file-type bits and keeps the permission and special bits. A missing
        // path gives 0, which no expected mode equals.
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    fs::path scratch;
    fs::path startDir;
};

} // namespace

TEST(GamePathsChoiceTest, WithoutADataFolderEverythingStaysInTheWorkingFolder) {
    const GamePaths paths = GamePaths::choose(false, kData, "/home/ann/data", "/home/ann");
    EXPECT_FALSE(paths.installed());
    for (const char* name : {"woo.yay", "log.txt", "errlog.txt"})
        EXPECT_EQ(paths.userFile(name), name);
    std::string error;
    const fs::path before = fs::current_path();
    EXPECT_TRUE(paths.enter(&error)) << error;
    EXPECT_EQ(fs::current_path(), before);
}

TEST(GamePathsChoiceTest, InstalledGameKeepsItsFilesInTheXdgDataFolder) {
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.name);
        const GamePaths paths = GamePaths::choose(true, kData, c.xdgDataHome, c.home);
        EXPECT_TRUE(paths.installed());
        EXPECT_EQ(paths.dataDir(), kData);
        EXPECT_EQ(paths.userDir(), c.userDir);
        // With no folder found there is no agreed path for a file, so only the empty userDir is
        // checked.
        if (*c.userDir) {
            EXPECT_EQ(paths.userFile("woo.yay"), std::string(c.userDir) + "/woo.yay");
        }
    }
}

TEST(GamePathsChoiceTest, DataFolderIsFoundBesideTheBinary) {
    struct Case {
        const char* binary;
        const char* relative;
        const char* dataDir;
    };
    const Case cases[] = {
        {"/usr/bin/gorvane", "../share/gorvane", "/usr/share/gorvane"},
        {"/usr/games/gorvane", "../share/games/gorvane", "/usr/share/games/gorvane"},
        {"/tmp/stage/usr/local/bin/gorvane", "../share/gorvane", "/tmp/stage/usr/local/share/gorvane"},
        {"/opt/gorvane/gorvane", "data", "/opt/gorvane/data"},
    };
    // The binary's own name is dropped and each .. is resolved: /usr/bin/gorvane with
    // ../share/gorvane gives /usr/share/gorvane, not a path through bin.
    for (const Case& c : cases)
        EXPECT_EQ(GamePaths::dataDirBeside(c.binary, c.relative), c.dataDir) << c.binary;
}

TEST_F(GamePathsTest, EnterCreatesThePlayersFolderPrivateAndMovesToTheData) {
    // Neither new nor new/data exists, so enter has to create three levels, the last being
    // gorvane.
    const fs::path xdg = scratch / "new/data";
    const GamePaths paths = installedWithXdg(xdg);
    std::string error;
    ASSERT_TRUE(paths.enter(&error)) << error;
    EXPECT_EQ(modeOf(xdg / "gorvane"), 0700u);
    EXPECT_EQ(modeOf(scratch / "new"), 0700u) << "missing parents are made private too";
    EXPECT_EQ(fs::current_path(), scratch / "share/gorvane");
    EXPECT_TRUE(fs::exists("media.zip")) << "the game's own relative paths find the media";
}

TEST_F(GamePathsTest, EnterLeavesAnExistingFolderAsItIs) {
    fs::create_directories(scratch / "data/gorvane");
    // 0750 differs from the 0700 that enter gives a folder it creates, so a change of mode would
    // be seen.
    fs::permissions(scratch / "data/gorvane", fs::perms(0750));
    std::string error;
    ASSERT_TRUE(installedWithXdg(scratch / "data").enter(&error)) << error;
    EXPECT_EQ(modeOf(scratch / "data/gorvane"), 0750u);
}

TEST_F(GamePathsTest, EnterFailsWithAClearReasonAndStaysWhereItWas) {
    std::ofstream(scratch / "file") << "in the way";
    struct Case {
        const char* name;
        GamePaths paths;
        std::string mentioned;
    };
    const std::string data = (scratch / "share/gorvane").string();
    // The paths are only chosen here; each failure comes from enter in the loop, with the
    // mentioned text expected somewhere in its message.
    const Case cases[] = {
        {"NoMediaInTheDataFolder", GamePaths::choose(true, (scratch / "empty").string(), nullptr, "/home/ann"),
         "no media.zip in the data folder " + (scratch / "empty").string()},
        {"NoDataFolder", GamePaths::choose(true, "", nullptr, "/home/ann"), "no media.zip"},
        {"NoHome", GamePaths::choose(true, data, nullptr, nullptr), "HOME"},
        {"FileInTheWay", installedWithXdg(scratch / "file"), (scratch / "file").string()},
        {"FileWhereTheFolderGoes", installedWithXdg(scratch), "in the way"},
    };
    // Must exist before the loop: the last case has scratch as its XDG folder, so its player's
    // folder would be scratch/gorvane, where this file now stands.
    std::ofstream(scratch / "gorvane") << "a file named like the folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(c.paths.enter(&error));
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
        // The cases share one process, so a failed enter that had already moved would also disturb
        // the next case.
        EXPECT_EQ(fs::current_path(), startDir);
    }
    // The first two cases have /home/ann as home and fail on the missing media.zip, which must be
    // noticed before any player folder is made.
    EXPECT_FALSE(fs::exists("/home/ann")) << "a failed start creates nothing";
}
