// The Debian package cpack makes from the build tree: named gorvane_<version>_<arch>.deb, its
// dependencies found by dpkg-shlibdeps (the runtime libraries the game links, never -dev
// packages), the installed files under /usr with the game in /usr/games, and clean for
// lintian, and the same to the bit whoever packs it. Built into a scratch folder, never installed.
#include "Builders.h"
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using testsupport::Builder;
using testsupport::CommandResult;
using testsupport::runCommand;
namespace fs = std::filesystem;

namespace {

constexpr double kPackSeconds = 300.0;
constexpr double kToolSeconds = 30.0;
constexpr double kLintianSeconds = 240.0;
// Dates the packaged files, as a reproducible build is given it.
constexpr const char* kSourceDateEpoch = "SOURCE_DATE_EPOCH=1797422400";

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

// Lines of lintian's output ("E: gorvane: tag details") that a packager must not see: errors,
// warnings, missing hardening, and sections a fully stripped binary would not have.
std::string failingTags(const std::string& output) {
    std::string found;
    for (const std::string& line : testsupport::outputLines(output)) {
        const size_t name = line.find(": ", line.find(": ") + 1);
        const std::string tag = name == std::string::npos ? "" : line.substr(name + 2);
        bool bad = line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0;
        for (const char* kind : {"hardening-", "binary-has-unneeded-section"})
            bad = bad || tag.rfind(kind, 0) == 0;
        if (bad)
            found += line + "\n";
    }
    return found;
}

class PackageTest : public ::testing::Test {
protected:
    // Packed by the builder with umask 002: lintian sees what such a packager would ship.
    static void SetUpTestSuite() {
        dir = testsupport::makeScratchDirectory("gorvane-package");
        if (dir.empty())
            return;
        locales = std::make_unique<testsupport::BuilderLocales>(dir);
        arch = trimmed(runCommand({"dpkg", "--print-architecture"}, kToolSeconds).output);
        pack = packAs(testsupport::kBuilders[1], dir + "/packed", &deb);
    }
    static void TearDownTestSuite() {
        locales.reset();
        if (!dir.empty() && !failed) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }
    void SetUp() override {
        ASSERT_NE(dir, "");
        ASSERT_EQ(locales->problem(), "");
        ASSERT_TRUE(pack.ok()) << pack.output;
        ASSERT_TRUE(fs::exists(deb)) << pack.output;
    }
    void TearDown() override { failed = failed || HasFailure(); }

    // The text of one packaged file.
    static std::string packagedFile(const std::string& path) {
        return runCommand({"sh", "-c", "dpkg-deb --fsys-tarfile \"$1\" | tar -xOf - \"$2\"", "sh", deb, path},
                          kToolSeconds)
            .output;
    }

    // cpack run by that builder into folder; *packed names the package it should have made.
    static CommandResult packAs(const Builder& builder, const std::string& folder, std::string* packed) {
        *packed = folder + "/gorvane_" + GORVANE_VERSION + "_" + arch + ".deb";
        return runCommand(locales->as(builder,
                                      {GORVANE_CPACK_COMMAND, "-G", "DEB", "--config",
                                       std::string(GORVANE_BUILD_DIR) + "/CPackConfig.cmake", "-B", folder},
                                      {kSourceDateEpoch}),
                          kPackSeconds, true);
    }

    static std::string dir, arch, deb;
    static std::unique_ptr<testsupport::BuilderLocales> locales;
    static CommandResult pack;
    static bool failed;
};

std::string PackageTest::dir, PackageTest::arch, PackageTest::deb;
std::unique_ptr<testsupport::BuilderLocales> PackageTest::locales;
CommandResult PackageTest::pack;
bool PackageTest::failed = false;

} // namespace

TEST_F(PackageTest, DebianPackageHoldsTheGameAndNamesItsRuntimeLibraries) {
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
        "./usr/games/gorvane",
        "./usr/share/gorvane/media.zip",
        "./usr/share/gorvane/sfx/funtime.ogg",
        "./usr/share/applications/gorvane.desktop",
        "./usr/share/icons/hicolor/16x16/apps/gorvane.png",
        "./usr/share/icons/hicolor/32x32/apps/gorvane.png",
        "./usr/share/icons/hicolor/48x48/apps/gorvane.png",
        "./usr/share/icons/hicolor/64x64/apps/gorvane.png",
        "./usr/share/icons/hicolor/128x128/apps/gorvane.png",
        "./usr/share/icons/hicolor/256x256/apps/gorvane.png",
        std::string("./usr/share/metainfo/") + GORVANE_APP_ID + ".metainfo.xml",
        "./usr/share/man/man6/gorvane.6.gz",
        "./usr/share/doc/gorvane/copyright",
        "./usr/share/doc/gorvane/changelog.gz",
    };
    for (const std::string& file : files)
        EXPECT_NE(contents.output.find(" " + file + "\n"), std::string::npos) << file << " in:\n" << contents.output;
    EXPECT_EQ(contents.output.find("woo.yay"), std::string::npos);
    EXPECT_EQ(contents.output.find("log.txt"), std::string::npos);
    EXPECT_EQ(contents.output.find("/usr/bin"), std::string::npos);
    // The menu starts the game where the package put it.
    EXPECT_NE(packagedFile("./usr/share/applications/gorvane.desktop").find("\nExec=/usr/games/gorvane\n"),
              std::string::npos);
}

TEST_F(PackageTest, LintianFindsNoErrorsWarningsOrMissingHardening) {
    if (!GORVANE_HARDENED)
        GTEST_SKIP() << "packages come from release builds; this build has no hardening flags";
    const CommandResult check =
        runCommand({"lintian", "--pedantic", "--display-info", "--tag-display-limit", "0", deb}, kLintianSeconds, true);
    EXPECT_TRUE(check.ok()) << check.output;
    EXPECT_EQ(failingTags(check.output), "") << check.output;
}

// Folders 0755 and files 0644 whatever the umask, and no time or place of the packing inside.
TEST_F(PackageTest, TheOtherBuilderPacksTheSameBytes) {
    std::string other;
    const CommandResult packed = packAs(testsupport::kBuilders[0], dir + "/other", &other);
    ASSERT_TRUE(packed.ok()) << packed.output;
    const CommandResult compared = runCommand({"cmp", other, deb}, kToolSeconds, true);
    EXPECT_TRUE(compared.ok()) << compared.output
                               << runCommand({"dpkg-deb", "--contents", other}, kToolSeconds).output
                               << runCommand({"dpkg-deb", "--contents", deb}, kToolSeconds).output;
}
