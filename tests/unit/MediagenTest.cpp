// The media generator as a program: the same bytes on every run, and clear refusals.
#include "GameProcess.h"
#include "TestDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::runCommand;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

TEST_F(MediagenTest, TwoRunsGiveTheSameBytes) {
    const fs::path first = scratch / "first", second = scratch / "second";
    ASSERT_TRUE(mediagen("'" + first.string() + "'").ok());
    ASSERT_TRUE(mediagen("'" + second.string() + "'").ok());

    EXPECT_EQ(contents(first / "media.zip"), contents(second / "media.zip"));
    int sounds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(first / "sfx")) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(contents(entry.path()), contents(second / "sfx" / entry.path().filename()));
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
