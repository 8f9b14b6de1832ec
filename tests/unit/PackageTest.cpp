// The Debian package cpack makes from the build tree: named gorvane_<version>_<arch>.deb, its
// dependencies found by dpkg-shlibdeps (the runtime libraries the game links, never -dev
// packages), and the installed files under /usr. Built into a scratch folder, never installed.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::CommandResult;
using testsupport::runCommand;
namespace fs = std::filesystem;

namespace {

constexpr double kPackSeconds = 300.0;
constexpr double kToolSeconds = 30.0;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The value of a control field ("Depends: a, b" gives "a, b").
std::string field(const std::string& control, const std::string& name) {
    const size_t at = control.find(" " + name + ": ");
    if (at == std::string::npos)
        return "";
    const size_t begin = at + name.size() + 3;
    return control.substr(begin, control.find('\n', begin) - begin);
}

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::makeScratchDirectory("gorvane-package");
        ASSERT_NE(dir, "");
    }
    void TearDown() override {
        if (!dir.empty() && !HasFailure()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }
    std::string dir;
};

} // namespace

TEST_F(PackageTest, DebianPackageHoldsTheGameAndNamesItsRuntimeLibraries) {
    const CommandResult pack = runCommand(
        {GORVANE_CPACK_COMMAND, "-G", "DEB", "--config", std::string(GORVANE_BUILD_DIR) + "/CPackConfig.cmake", "-B", dir},
        kPackSeconds, true);
    ASSERT_TRUE(pack.ok()) << pack.output;
    const std::string arch = trimmed(runCommand({"dpkg", "--print-architecture"}, kToolSeconds).output);
    const std::string deb = dir + "/gorvane_" + GORVANE_VERSION + "_" + arch + ".deb";
    ASSERT_TRUE(fs::exists(deb)) << pack.output;

    const CommandResult info = runCommand({"dpkg-deb", "--info", deb}, kToolSeconds, true);
    ASSERT_TRUE(info.ok()) << info.output;
    EXPECT_EQ(field(info.output, "Package"), "gorvane");
    EXPECT_EQ(field(info.output, "Version"), GORVANE_VERSION);
    EXPECT_EQ(field(info.output, "Architecture"), arch);
    EXPECT_EQ(field(info.output, "Section"), "games");
    const std::string depends = field(info.output, "Depends");
    // GL comes through Irrlicht's own package: the game binary does not link it itself.
    for (const char* library : {"libirrlicht1.8", "libsdl2-mixer-2.0-0", "libsdl2-2.0-0", "libc6"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;
    EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;

    const CommandResult contents = runCommand({"dpkg-deb", "--contents", deb}, kToolSeconds, true);
    ASSERT_TRUE(contents.ok()) << contents.output;
    const std::string files[] = {
        "./usr/bin/gorvane",
        "./usr/share/gorvane/media.zip",
        "./usr/share/gorvane/sfx/funtime.ogg",
        "./usr/share/applications/gorvane.desktop",
        "./usr/share/icons/hicolor/48x48/apps/gorvane.png",
        "./usr/share/icons/hicolor/64x64/apps/gorvane.png",
        "./usr/share/icons/hicolor/128x128/apps/gorvane.png",
        "./usr/share/icons/hicolor/256x256/apps/gorvane.png",
        std::string("./usr/share/metainfo/") + GORVANE_APP_ID + ".metainfo.xml",
        "./usr/share/man/man6/gorvane.6",
    };
    for (const std::string& file : files)
        EXPECT_NE(contents.output.find(" " + file + "\n"), std::string::npos) << file << " in:\n" << contents.output;
    EXPECT_EQ(contents.output.find("woo.yay"), std::string::npos);
    EXPECT_EQ(contents.output.find("log.txt"), std::string::npos);
}
