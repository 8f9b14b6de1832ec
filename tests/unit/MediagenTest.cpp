// The media generator as a program: the same bytes on every run, and clear refusals.
#include "Builders.h"
#include "GameProcess.h"
#include "TestDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::runCommand;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two files' bytes alike, or where they part.
::testing::AssertionResult sameBytes(const fs::path& a, const fs::path& b) {
    const std::string left = contents(a), right = contents(b);
    if (left == right)
        return ::testing::AssertionSuccess();
    const auto parted = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    return ::testing::AssertionFailure() << a << " (" << left.size() << " bytes) and " << b << " ("
                                         << right.size() << " bytes) differ from byte "
                                         << (parted.first - left.begin());
}

// Runs mediagen through the shell so its standard error comes back with its output.
testsupport::CommandResult mediagen(const std::string& arguments) {
    return runCommand({"sh", "-c", std::string("'") + GORVANE_MEDIAGEN_BINARY + "' " + arguments + " 2>&1"}, 120.0);
}

class MediagenTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = fs::temp_directory_path() / ("gorvane-mediagen-" + std::to_string(getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }
    fs::path scratch;
};

// Each member's date, time and mode are set as stored, so the time zone and the umask of
// whoever builds do not reach the archive.
TEST_F(MediagenTest, TwoBuildersGetTheSameBytes) {
    const testsupport::BuilderLocales locales(scratch.string());
    ASSERT_EQ(locales.problem(), "");
    const fs::path first = scratch / "first", second = scratch / "second";
    for (const auto& [builder, folder] : {std::pair(testsupport::kBuilders[0], first),
                                          std::pair(testsupport::kBuilders[1], second)}) {
        const testsupport::CommandResult run =
            runCommand(locales.as(builder, {GORVANE_MEDIAGEN_BINARY, folder.string()}), 120.0, true);
        ASSERT_TRUE(run.ok()) << builder.timeZone << ": " << run.output;
    }

    EXPECT_TRUE(sameBytes(first / "media.zip", second / "media.zip"));
    int sounds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(first / "sfx")) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_TRUE(sameBytes(entry.path(), second / "sfx" / entry.path().filename()));
        ++sounds;
    }
    EXPECT_EQ(sounds, 11);
    EXPECT_FALSE(fs::exists(first / ".mediagen-stage")) << "the staging folder is cleaned up";
}

TEST_F(MediagenTest, BadArgumentsAreRefusedWithAMessage) {
    const testsupport::CommandResult none = mediagen("");
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.output.find("usage: mediagen RUN_DIRECTORY"), std::string::npos) << none.output;

    // A file where the run directory should be: nothing is written, nothing crashes.
    const fs::path blocker = scratch / "not-a-folder";
    std::ofstream(blocker) << "keep me";
    const testsupport::CommandResult blocked = mediagen("'" + blocker.string() + "'");
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.output.find("mediagen: cannot prepare the run directory"), std::string::npos)
        << blocked.output;
    EXPECT_EQ(contents(blocker), "keep me");
}

} // namespace
