// The real game started on damaged media: a damaged media.zip ends it before any window with
// status 1 and one line that names the archive, the first bad member and the remedy, however
// the archive is damaged and whatever its headers claim (the time each case takes is a hang
// guard; bench/MediaCheckBench measures it); a damaged sound file costs only that sound, with
// one line in errlog.txt.
#include "DamagedArchives.h"
#include "GameProcess.h"
#include "media/GameAssets.h"
#include "media/MediaManifest.h"
#include "TestDevices.h"
#include "ZipFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::outputLines;
using testsupport::ZipMembers;
namespace fs = std::filesystem;

namespace {

const double kCaseSeconds = 10.0; // each case, start to exit
const std::string kRemedy = "; run ./play.sh to regenerate it.";

std::string crcText(const std::string& bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIx32, MediaManifest::crcOf(bytes));
    return text;
}

// The generated media.zip with one change, packed again.
std::string mediaZipWith(const std::function<void(ZipMembers&)>& change) {
    ZipMembers members = testsupport::readZip(testsupport::mediaPath("media.zip"));
    change(members);
    const fs::path scratch = fs::temp_directory_path() / ("gorvane-damaged-" + std::to_string(getpid()) + ".zip");
    if (members.empty() || !testsupport::writeZip(scratch.string(), members))
        return "";
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(scratch);
    return bytes;
}

const std::string& generatedZip() {
    static const std::string bytes = [] {
        std::ifstream in(testsupport::mediaPath("media.zip"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    return bytes;
}

// The manifest among the members with the line of `name` replaced (removed when line is empty).
void replaceManifestLine(ZipMembers& members, const std::string& name, const std::string& line) {
    members[MediaManifest::kFileName] = testsupport::withManifestLine(members[MediaManifest::kFileName], name, line);
}

const std::string kCap = std::to_string(GameAssets::kMaxFileBytes);

const std::string& generatedMember(const std::string& name) {
    static const ZipMembers members = testsupport::readZip(testsupport::mediaPath("media.zip"));
    return members.at(name);
}

// A run directory with a damaged media.zip, and what the game says about it.
struct DamagedArchive {
    const char* name;
    bool folder;             // media.zip is a directory
    std::string (*bytes)();  // media.zip's bytes otherwise
    std::string (*problem)(); // the line after "Gorvane: media.zip "
};

void PrintTo(const DamagedArchive& c, std::ostream* out) { *out << c.name; }

class DamagedArchiveTest : public ::testing::TestWithParam<DamagedArchive> {};

// Started without a display: had the game come as far as opening its window, it would have
// ended saying so instead, so this line shows the check ended it before any window.
TEST_P(DamagedArchiveTest, EndsBeforeTheWindowWithOneLineNamingTheMember) {
    const DamagedArchive& c = GetParam();
    GameProcess::Options options;
    options.copyMediaZip = false;
    options.env["DISPLAY"] = testsupport::unusedDisplay();
    if (!c.folder)
        options.files["media.zip"] = c.bytes();
    GameProcess game(options);
    if (c.folder)
        fs::create_directory(game.path("media.zip"));
    ASSERT_TRUE(game.start());

    const ExitStatus status = game.waitForExit(kCaseSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 1) << status.describe();
    const std::vector<std::string> expected = {"Gorvane: media.zip " + c.problem() + kRemedy};
    EXPECT_EQ(outputLines(game.terminalStderr()), expected);
    EXPECT_EQ(outputLines(game.readFile("errlog.txt")), expected);
}

std::string randomBytes() {
    std::srand(1); // 100 draws; with this seed the bytes do not start "PK" like a zip
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(std::rand() % 256);
    return bytes;
}

std::string garbledIntro() {
    std::string intro = generatedMember("intro.png");
    for (size_t i = 0; i < intro.size(); ++i)
        intro[i] = static_cast<char>(i * 7);
    return intro;
}

INSTANTIATE_TEST_SUITE_P(
    Media, DamagedArchiveTest,
    ::testing::Values(
        DamagedArchive{"RandomBytes", false, randomBytes, [] { return std::string("is damaged: it is not a zip archive"); }},
        DamagedArchive{"Empty", false, [] { return std::string(); }, [] { return std::string("is empty"); }},
        DamagedArchive{"Folder", true, nullptr, [] { return std::string("is not a file"); }},
        DamagedArchive{"WallsMissing", false,
                       [] { return mediaZipWith([](ZipMembers& m) { m.erase("walls.b3d"); }); },
                       [] { return std::string("is damaged: walls.b3d is missing"); }},
        DamagedArchive{"WallsCut", false,
                       [] { return mediaZipWith([](ZipMembers& m) { m["walls.b3d"].resize(1000); }); },
                       [] {
                           return "is damaged: walls.b3d is 1000 bytes, not " +
                                  std::to_string(generatedMember("walls.b3d").size());
                       }},
        DamagedArchive{"WallsClaimsGigabytes", false,
                       [] { return testsupport::withClaimedSize(generatedZip(), "walls.b3d", 0xF0000000u); },
                       [] {
                           return "is damaged: walls.b3d is 4026531840 bytes, not " +
                                  std::to_string(generatedMember("walls.b3d").size());
                       }},
        DamagedArchive{"WallsAndManifestClaimGigabytes", false,
                       [] {
                           return testsupport::withClaimedSize(
                               mediaZipWith([](ZipMembers& m) {
                                   replaceManifestLine(m, "walls.b3d", "walls.b3d 4026531840 00000000");
                               }),
                               "walls.b3d", 0xF0000000u);
                       },
                       [] {
                           return "is damaged: manifest.txt gives walls.b3d 4026531840 bytes, more than any media "
                                  "file (" + kCap + ")";
                       }},
        DamagedArchive{"ManifestLeavesOutCutWalls", false,
                       [] {
                           return mediaZipWith([](ZipMembers& m) {
                               replaceManifestLine(m, "walls.b3d", "");
                               m["walls.b3d"].resize(1000);
                           });
                       },
                       [] { return std::string("is damaged: manifest.txt leaves out walls.b3d"); }},
        DamagedArchive{"ShotSoundListedHuge", false,
                       [] {
                           return mediaZipWith([](ZipMembers& m) {
                               replaceManifestLine(m, "sfx/shotgun2.wav", "sfx/shotgun2.wav 68719476736 00000000");
                           });
                       },
                       [] {
                           return "is damaged: manifest.txt gives sfx/shotgun2.wav 68719476736 bytes, more than "
                                  "any media file (" + kCap + ")";
                       }},
        DamagedArchive{"IntroGarbage", false,
                       [] { return mediaZipWith([](ZipMembers& m) { m["intro.png"] = garbledIntro(); }); },
                       [] {
                           return "is damaged: intro.png has CRC-32 " + crcText(garbledIntro()) + ", not " +
                                  crcText(generatedMember("intro.png"));
                       }}),
    [](const ::testing::TestParamInfo<DamagedArchive>& info) { return info.param.name; });

// Damage whose line depends on where it hit: status 1 and one line that names the archive as
// damaged, never an abort or a stall.
struct Damage {
    std::string name;
    std::function<std::string()> bytes;
};

void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

class ArchiveDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(ArchiveDamageTest, EndsWithStatusOneAndOneLine) {
    GameProcess::Options options;
    options.copyMediaZip = false;
    options.env["DISPLAY"] = testsupport::unusedDisplay();
    options.files["media.zip"] = GetParam().bytes();
    GameProcess game(options);
    ASSERT_TRUE(game.start());
    const ExitStatus status = game.waitForExit(kCaseSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 1) << status.describe();
    const std::vector<std::string> said = outputLines(game.terminalStderr());
    ASSERT_EQ(said.size(), 1u) << game.terminalStderr();
    EXPECT_EQ(said[0].rfind("Gorvane: media.zip is damaged: ", 0), 0u) << said[0];
    EXPECT_EQ(said[0].substr(said[0].size() - std::min(said[0].size(), kRemedy.size())), kRemedy) << said[0];
    EXPECT_EQ(outputLines(game.readFile("errlog.txt")), said);
}

std::vector<Damage> damages() {
    std::vector<Damage> all;
    for (unsigned seed = 1; seed <= 4; ++seed)
        all.push_back({"GarbledLocalHeaderSeed" + std::to_string(seed),
                       [seed] { return testsupport::garbledLocalHeader(generatedZip(), seed); }});
    for (int tenth : {1, 5, 9})
        all.push_back({"TruncatedAtTenth" + std::to_string(tenth),
                       [tenth] { return testsupport::truncated(generatedZip(), generatedZip().size() * tenth / 10); }});
    all.push_back({"TruncatedByOneByte",
                   [] { return testsupport::truncated(generatedZip(), generatedZip().size() - 1); }});
    all.push_back({"RandomAfterSignatureSmall", [] { return testsupport::randomAfterSignature(4096, 3); }});
    all.push_back({"RandomAfterSignature12MB", [] { return testsupport::randomAfterSignature(12u << 20, 3); }});
    all.push_back({"FiftyThousandEmptyMembers", [] { return testsupport::emptyMembers(50000); }});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Media, ArchiveDamageTest, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

// Archives of gigabytes on a megabyte of disk, each a way into libzip's zip64 reading, where
// it would allocate for millions of claimed members (800 MB at 1.1 GiB): refused by their
// size with the one line, before any of them is read and before any window
// (bench/LargeArchiveBench measures the time and memory; the unit tests hold the tail scan).
struct LargeArchive {
    const char* name;
    testsupport::Zip64Trap trap;
    uint64_t fileBytes;
};

void PrintTo(const LargeArchive& c, std::ostream* out) { *out << c.name; }

class LargeArchiveGameTest : public ::testing::TestWithParam<LargeArchive> {};

TEST_P(LargeArchiveGameTest, EndsBeforeTheWindowWithOneLine) {
    GameProcess::Options options;
    options.copyMediaZip = false;
    options.env["DISPLAY"] = testsupport::unusedDisplay();
    GameProcess game(options);
    ASSERT_TRUE(testsupport::writeZip64Trap(game.path("media.zip"), generatedZip(), GetParam().fileBytes, GetParam().trap));
    ASSERT_TRUE(game.start());
    const ExitStatus status = game.waitForExit(kCaseSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 1) << status.describe();
    const std::vector<std::string> expected = {"Gorvane: media.zip is " + std::to_string(GetParam().fileBytes) +
                                               " bytes, more than the game's media could be (" +
                                               std::to_string(GameAssets::kMaxArchiveBytes) + ")" + kRemedy};
    EXPECT_EQ(outputLines(game.terminalStderr()), expected);
    EXPECT_EQ(outputLines(game.readFile("errlog.txt")), expected);
}

constexpr uint64_t kGiB = uint64_t(1) << 30;

INSTANTIATE_TEST_SUITE_P(
    Media, LargeArchiveGameTest,
    ::testing::Values(LargeArchive{"HiddenLocator1_1GiB", testsupport::Zip64Trap::HiddenLocator, kGiB * 11 / 10},
                      LargeArchive{"HiddenLocator2_2GiB", testsupport::Zip64Trap::HiddenLocator, kGiB * 22 / 10},
                      LargeArchive{"EarlyEndRecord1_1GiB", testsupport::Zip64Trap::EarlyEndRecord, kGiB * 11 / 10},
                      LargeArchive{"EarlyEndRecord2_2GiB", testsupport::Zip64Trap::EarlyEndRecord, kGiB * 22 / 10},
                      LargeArchive{"Zip64Claim4GiB", testsupport::Zip64Trap::Zip64Claim, kGiB * 4 + (1u << 20)}),
    [](const ::testing::TestParamInfo<LargeArchive>& info) { return info.param.name; });

// A local header the directory does not list, placed before the directory, for a second
// walls.b3d whose data inflate to 1 GiB: a parser walking local headers would load it. The
// game plays from what the check judged, and its peak memory shows it never inflated the
// other one.
TEST(TwoParsersGameTest, AnUnlistedLocalHeaderIsNeverLoaded) {
    constexpr uint32_t kInflated = 1u << 30;
    constexpr long kPeakKb = 700 * 1024; // the game's own peak is far below, the unlisted data far above
    GameProcess::Options options;
    options.copyMediaZip = false;
    options.files["media.zip"] = testsupport::withUnlistedLocalHeader(
        generatedZip(), "walls.b3d", testsupport::deflatedZeros(kInflated), kInflated);
    GameProcess game(options);
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.findAndFocusWindow(kCaseSeconds).valid()) << "no window; the game " << game.lastExit().describe();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kCaseSeconds));
    std::ifstream status("/proc/" + std::to_string(game.pid()) + "/status");
    long peakKb = -1;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            peakKb = std::stol(line.substr(6));
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, kPeakKb);
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus exit = game.waitForExit(kCaseSeconds);
    EXPECT_TRUE(exit.exited && !exit.timedOut && exit.code == 0) << exit.describe();
    EXPECT_EQ(game.readFile("errlog.txt"), "");
}

// A garbage shot sound: the game plays, shots are silent, and errlog.txt holds one line
// about it (had the game tried to play it, the sound engine would have added its own).
TEST(DamagedSoundTest, GameStartsAndShootsWithOneLineAndNoShotSound) {
    std::ifstream in(testsupport::mediaPath("sfx/shotgun2.wav"), std::ios::binary);
    const std::string generated((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(generated.empty());
    const std::string garbage(generated.size(), 'Z'); // the right size, the wrong bytes
    GameProcess::Options options;
    options.files["sfx/shotgun2.wav"] = garbage;
    GameProcess game(options);
    ASSERT_TRUE(game.start());
    const testsupport::XWindow window = game.findAndFocusWindow(kCaseSeconds);
    ASSERT_TRUE(window.valid()) << "no window; the game " << game.lastExit().describe();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kCaseSeconds));
    // A click starts a game, the next ones shoot.
    ASSERT_TRUE(testsupport::moveMouse(512, 200));
    for (int click = 0; click < 3; ++click)
        ASSERT_TRUE(testsupport::clickMouse());
    ASSERT_TRUE(testsupport::pressKey("Escape")); // to the title screen
    ASSERT_TRUE(testsupport::pressKey("Escape")); // out
    const ExitStatus status = game.waitForExit(kCaseSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();

    const std::vector<std::string> expected = {"Gorvane: sfx/shotgun2.wav has CRC-32 " + crcText(garbage) +
                                               ", not " + crcText(generated) +
                                               "; that sound stays silent (run ./play.sh to regenerate it)."};
    EXPECT_EQ(outputLines(game.readFile("errlog.txt")), expected);
}

} // namespace
