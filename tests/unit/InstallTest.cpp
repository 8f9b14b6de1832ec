// `cmake --install` with DESTDIR: every file a desktop needs lands where it looks, and the
// desktop entry, the AppStream metainfo and the manual page pass their own checkers.
#include "GameProcess.h"
#include "InstalledTree.h"
#include "TestDevices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>

using testsupport::CommandResult;
using testsupport::InstalledTree;
using testsupport::runCommand;
namespace fs = std::filesystem;

namespace {

constexpr double kCheckerSeconds = 60.0;
// This string lives for the whole program, so the pointer that kMetainfo.c_str() puts into the
// file table of PutsEveryFileInPlace stays valid while the table is read.
const std::string kMetainfo = std::string("share/metainfo/") + GORVANE_APP_ID + ".metainfo.xml";

// GoogleTest constructs the fixture anew for each test, so every test has its own tree object and
// cannot see what another did to it.
class InstallTest : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so the tests below may
    // take it that the install succeeded.
    void SetUp() override { ASSERT_TRUE(tree.ok()) << tree.output(); }
    InstalledTree tree;
};

// Lines of a checker's output that start with any of the given markers.
std::string linesStartingWith(const std::string& output, std::initializer_list<const char*> markers) {
    std::string found;
    for (const std::string& line : testsupport::outputLines(output))
        for (const char* marker : markers)
            if (line.rfind(marker, 0) == 0)
                found += line + "\n";
    return found;
}

} // namespace

TEST_F(InstallTest, PutsEveryFileInPlace) {
    struct Expected {
        const char* path;
        bool executable;
    };
    const Expected files[] = {
        {"bin/gorvane", true},
        {"share/gorvane/media.zip", false},
        {"share/gorvane/sfx/shotgun2.wav", false},
        {"share/gorvane/sfx/funtime.ogg", false},
        {"share/applications/gorvane.desktop", false},
        {"share/icons/hicolor/16x16/apps/gorvane.png", false},
        {"share/icons/hicolor/32x32/apps/gorvane.png", false},
        {"share/icons/hicolor/48x48/apps/gorvane.png", false},
        {"share/icons/hicolor/64x64/apps/gorvane.png", false},
        {"share/icons/hicolor/128x128/apps/gorvane.png", false},
        {"share/icons/hicolor/256x256/apps/gorvane.png", false},
        {kMetainfo.c_str(), false},
        {"share/man/man6/gorvane.6.gz", false},
        {"share/doc/gorvane/copyright", false},
        {"share/doc/gorvane/changelog.gz", false},
    };
    for (const Expected& file : files) {
        SCOPED_TRACE(file.path);
        struct stat info;
        // This has to be fatal, because info is left unset when stat fails and the checks below
        // read it.
        ASSERT_EQ(stat(tree.path(file.path).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_GT(info.st_size, 0);
        // Comparing both ways also fails a data file that was installed with the owner's execute
        // bit set.
        EXPECT_EQ((info.st_mode & S_IXUSR) != 0, file.executable);
    }
    // Every sound the developer's run directory has, and nothing the game wrote there.
    size_t sounds = 0;
    // The loop only proves that each source name was installed. The equal counts after it rule out
    // extra names in the installed folder.
    for (const auto& entry : fs::directory_iterator(testsupport::mediaPath("sfx"))) {
        EXPECT_TRUE(fs::exists(tree.path("share/gorvane/sfx/" + entry.path().filename().string())))
            << entry.path();
        ++sounds;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.path("share/gorvane/sfx")), fs::directory_iterator()),
              static_cast<long>(sounds));
    for (const char* written : {"woo.yay", "log.txt", "errlog.txt"})
        EXPECT_FALSE(fs::exists(tree.path(std::string("share/gorvane/") + written))) << written;
    // Nothing lands outside the prefix.
    for (const auto& entry : fs::directory_iterator(tree.destDir()))
        EXPECT_EQ(entry.path().filename(), "usr");
}

TEST_F(InstallTest, DesktopEntryPassesItsValidator) {
    const CommandResult check =
        runCommand({"desktop-file-validate", tree.path("share/applications/gorvane.desktop")}, kCheckerSeconds, true);
    EXPECT_TRUE(check.ok()) << check.output;
    // The exit status alone is not enough: a message printed along with a success status fails the
    // test too.
    EXPECT_EQ(check.output, "");
    // The menu starts the game by its full path: a desktop session's PATH may not hold it.
    std::ifstream entry(tree.path("share/applications/gorvane.desktop"));
    std::ostringstream text;
    text << entry.rdbuf();
    // The newlines at both ends pin the whole line, so neither a TryExec= line nor an Exec= line
    // with further arguments would match.
    EXPECT_NE(text.str().find(std::string("\nExec=") + InstalledTree::kPrefix + "/bin/gorvane\n"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("\nStartupWMClass=Gorvane\n"), std::string::npos) << text.str();
}

TEST_F(InstallTest, MetainfoPassesAppStreamWithoutErrorsOrWarnings) {
    const CommandResult check =
        runCommand({"appstreamcli", "validate", "--no-net", tree.path(kMetainfo)}, kCheckerSeconds, true);
    EXPECT_TRUE(check.ok()) << check.output;
    // Only errors and warnings count here; other lines in the output are let through.
    EXPECT_EQ(linesStartingWith(check.output, {"E:", "W:"}), "") << check.output;
    EXPECT_NE(check.output.find("Validation was successful"), std::string::npos) << check.output;
}

TEST_F(InstallTest, ManualPageRendersWithoutWarnings) {
    const std::string page = tree.path("share/man/man6/gorvane.6.gz");
    // What man and groff say on standard error, the page itself thrown away.
    const CommandResult warnings = runCommand(
        {"sh", "-c", "MANWIDTH=80 man --warnings -E UTF-8 -l \"$1\" 2>&1 >/dev/null", "sh", page}, kCheckerSeconds);
    EXPECT_TRUE(warnings.ok());
    EXPECT_EQ(warnings.output, "");
    const CommandResult text = runCommand({"env", "MANWIDTH=80", "man", "-E", "UTF-8", "-l", page}, kCheckerSeconds);
    for (const char* part : {"NAME", "CONTROLS", "FILES", "EXIT STATUS", "woo.yay", "XDG_DATA_HOME"})
        EXPECT_NE(text.output.find(part), std::string::npos) << part << " in:\n" << text.output;
}
