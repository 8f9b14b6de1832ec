// The media manifest and the start-up check of media.zip and sfx/ against it, on small
// fixture archives packed in each test.
#include "DamagedArchives.h"
#include "media/GameAssets.h"
#include "media/JudgedArchive.h"
#include "media/MediaCheck.h"
#include "media/MediaManifest.h"
#include "platform/QuitSignals.h"
#include "TestDevices.h"
#include "ZipFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using testsupport::ZipMembers;

namespace {

// Reads through stream buffer iterators, which keep whitespace and NUL bytes as they are. A file
// that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream truncates a file that is already there, so its contents change in place. The
// temporary stream closes at the end of the statement, and the next statement can read the bytes
// back.
void spit(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The members as libzip packs them.
std::string packed(const ZipMembers& members) {
    // The process id keeps test programs that run side by side from writing over each other's
    // scratch archive.
    const fs::path scratch = fs::temp_directory_path() / ("gorvane-packed-" + std::to_string(getpid()) + ".zip");
    std::string bytes;
    // When packing fails the result stays empty, so an empty string is the only sign of failure a
    // caller gets.
    if (testsupport::writeZip(scratch.string(), members))
        bytes = slurp(scratch);
    fs::remove(scratch);
    return bytes;
}

using testsupport::withManifestLine;

// --- the manifest ------------------------------------------------------------------------

TEST(MediaManifestTest, CrcIsZlibsCrc32) {
    EXPECT_EQ(MediaManifest::crcOf(std::string("123456789")), 0xCBF43926u); // the CRC-32 check value
    EXPECT_EQ(MediaManifest::crcOf(std::string()), 0u);
}

TEST(MediaManifestTest, TextListsEachFileAndReadsBackTheSame) {
    MediaManifest written;
    written.add("walls.b3d", "0123456789");
    written.add("sfx/shotgun2.wav", "123456789");
    const std::string text = written.text();
    // A line is the name, the size in decimal and the CRC as eight lower-case hex digits, parted
    // by single spaces. The ten bytes of "0123456789" therefore give "10 a684c7c6".
    EXPECT_NE(text.find("walls.b3d 10 a684c7c6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sfx/shotgun2.wav 9 cbf43926\n"), std::string::npos) << text;

    MediaManifest read;
    std::string error;
    ASSERT_TRUE(read.parse(text, &error)) << error;
    // Fatal, because the loop and the isSound checks below index both entries.
    ASSERT_EQ(read.entries().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.entries()[i].name, written.entries()[i].name);
        EXPECT_EQ(read.entries()[i].size, written.entries()[i].size);
        EXPECT_EQ(read.entries()[i].crc, written.entries()[i].crc);
    }
    EXPECT_FALSE(MediaManifest::isSound(read.entries()[0]));
    EXPECT_TRUE(MediaManifest::isSound(read.entries()[1]));

    // An indented '#' starts a comment too: no name written back may start one.
    ASSERT_TRUE(read.parse("  #a.png 1 00000000\nb.png 1 00000000\n", &error)) << error;
    ASSERT_EQ(read.entries().size(), 1u);
    EXPECT_EQ(read.entries()[0].name, "b.png");
}

// One refused text. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores; error is compared in full, not as a prefix.
struct BadManifest {
    const char* name;
    const char* text;
    const char* error;
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// BadManifest. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const BadManifest& c, std::ostream* out) { *out << c.name; }

class MediaManifestParseTest : public ::testing::TestWithParam<BadManifest> {};

TEST_P(MediaManifestParseTest, RefusesWithTheReason) {
    MediaManifest manifest;
    // Seeding an entry makes the last expectation stronger: a refused parse must also clear what
    // the manifest held before, not just add nothing.
    manifest.add("left.over", "x");
    std::string error;
    EXPECT_FALSE(manifest.parse(GetParam().text, &error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(manifest.entries().empty()) << "nothing half-read is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Manifest, MediaManifestParseTest,
    ::testing::Values(BadManifest{"Empty", "", "it lists no file"},
                      BadManifest{"OnlyComments", "# a\n#b\n\n", "it lists no file"},
                      BadManifest{"NoCrc", "# x\na.png 12\n", "line 2 is not \"name size crc\""},
                      BadManifest{"SizeNotANumber", "a.png 1x 0000abcd\n", "line 1 is not \"name size crc\""},
                      BadManifest{"NegativeSize", "a.png -1 0000abcd\n", "line 1 is not \"name size crc\""},
                      BadManifest{"ShortCrc", "a.png 12 000abcd\n", "line 1 is not \"name size crc\""},
                      BadManifest{"CrcNotHex", "a.png 12 0000abcg\n", "line 1 is not \"name size crc\""},
                      BadManifest{"ExtraField", "a.png 12 0000abcd 7\n", "line 1 is not \"name size crc\""},
                      BadManifest{"Twice", "a.png 12 0000abcd\nb.png 1 00000000\na.png 12 0000abcd\n",
                                  "a.png is listed twice"}),
    [](const ::testing::TestParamInfo<BadManifest>& info) { return info.param.name; });

// --- the check ---------------------------------------------------------------------------

// What mediagen wrote: every member of media.zip but the manifest, and every file of sfx/,
// is listed once with its size and CRC-32, and the check passes.
TEST(GeneratedMediaTest, ManifestListsEveryFileAndTheCheckPasses) {
    ZipMembers files = testsupport::readZip(testsupport::mediaPath("media.zip"));
    ASSERT_EQ(files.count(MediaManifest::kFileName), 1u);
    MediaManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.parse(files[MediaManifest::kFileName], &error)) << error;
    // The manifest does not list itself, so it has to go before the counts are compared.
    files.erase(MediaManifest::kFileName);
    for (const fs::directory_entry& sound : fs::directory_iterator(testsupport::mediaPath("sfx")))
        files[MediaManifest::kSoundFolder + sound.path().filename().string()] = slurp(sound.path());
    // Equal counts together with the loop below prove that both sides hold the same names. parse
    // refuses a name listed twice, so if each entry finds a file and the counts agree, no file can
    // be left unlisted.
    ASSERT_EQ(manifest.entries().size(), files.size());
    for (const MediaManifest::Entry& entry : manifest.entries()) {
        SCOPED_TRACE(entry.name);
        ASSERT_EQ(files.count(entry.name), 1u);
        EXPECT_EQ(entry.size, files[entry.name].size());
        EXPECT_EQ(entry.crc, MediaManifest::crcOf(files[entry.name]));
    }

    // Built without the last two arguments, the check uses its own list of needed files and its
    // own size cap, unlike the miniature fixture further down, which passes both.
    MediaCheck media(testsupport::mediaPath("media.zip"), testsupport::mediaPath("sfx"));
    EXPECT_TRUE(media.run()) << media.problem();
    EXPECT_TRUE(media.badSounds().empty());
}

// A run directory as mediagen leaves it, in miniature: three members and two sounds (in a
// folder not named sfx, to show the folder is the caller's), all listed in the manifest and
// all needed, with a cap of 4096 bytes a file.
const std::vector<std::string> kRequired = {"a.b3d", "b.png", "c.xml", "sfx/one.wav", "sfx/two.ogg"};
// Above the largest fixture file, a.b3d with 3000 bytes. Expected messages below quote it as
// (4096), so both have to change together.
constexpr uint64_t kCap = 4096;

// SetUp leaves a run directory that passes the check; each test then damages the files on disk and
// builds a MediaCheck over them. members and sounds keep the undamaged contents, to compare with
// or restore from.
class MediaCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gorvane-mediacheck-" + std::to_string(getpid()));
        // Tests in one process share this path, so anything an earlier run left there is cleared
        // first.
        fs::remove_all(dir);
        fs::create_directories(dir / "sounds");
        members = {{"a.b3d", std::string(3000, 'a')}, {"b.png", "picture bytes"}, {"c.xml", "<font/>"}};
        sounds = {{"one.wav", "first sound"}, {"two.ogg", "second sound"}};
        MediaManifest manifest;
        // Members are added before sounds, so the manifest lists a.b3d, b.png and c.xml ahead of
        // the sfx/ entries. Tests that expect the first bad file, or bad files in order, depend on
        // this.
        for (const auto& member : members)
            manifest.add(member.first, member.second);
        for (const auto& sound : sounds) {
            manifest.add(MediaManifest::kSoundFolder + sound.first, sound.second);
            spit(dir / "sounds" / sound.first, sound.second);
        }
        // Added after the loops, so that the manifest does not list itself.
        members[MediaManifest::kFileName] = manifest.text();
        ASSERT_TRUE(testsupport::writeZip(archive(), members));
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string archive() const { return (dir / "media.zip").string(); }
    // Only builds the check: nothing is judged until the caller calls run(). Each call returns a
    // new object, so a test that damages the files again needs a new check.
    MediaCheck check() const { return MediaCheck(archive(), (dir / "sounds").string(), kRequired, kCap); }
    // Packs the members, then damages the archive's bytes.
    void packAndDamage(const ZipMembers& packed, const std::function<std::string(const std::string&)>& damage) {
        ASSERT_TRUE(testsupport::writeZip(archive(), packed));
        spit(archive(), damage(slurp(archive())));
    }
    // Edits a copy, so members still holds the original contents afterwards. The manifest is not
    // recomputed, and that is what makes a changed member show up as a mismatch.
    void repack(const std::function<void(ZipMembers&)>& damage) {
        ZipMembers changed = members;
        damage(changed);
        ASSERT_TRUE(testsupport::writeZip(archive(), changed));
    }

    fs::path dir;
    // After SetUp this includes manifest.txt as well as the three listed members.
    ZipMembers members;
    // Keyed by bare file name; the manifest lists the same files with MediaManifest::kSoundFolder
    // in front.
    ZipMembers sounds;
};

TEST_F(MediaCheckTest, WholeMediaPass) {
    MediaCheck media = check();
    EXPECT_TRUE(media.run()) << media.problem();
    EXPECT_EQ(media.problem(), "");
    EXPECT_TRUE(media.badSounds().empty());
}

TEST_F(MediaCheckTest, MembersNotInTheManifestAreLeftAlone) {
    repack([](ZipMembers& m) { m["extra.txt"] = "not generated"; });
    MediaCheck media = check();
    EXPECT_TRUE(media.run()) << media.problem();
}

// One way to spoil the archive. The damage function either writes the file itself and leaves
// members alone, or edits members and lets the test pack them. Doing both would lose the first,
// because the repacking overwrites the file.
struct DamagedArchive {
    const char* name;
    std::function<void(const fs::path& archive, ZipMembers& members)> damage; // repacks when it leaves members
    const char* problem; // the whole line, after the archive's path
};

void PrintTo(const DamagedArchive& c, std::ostream* out) { *out << c.name; }

// MediaCheckTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MediaCheckArchiveTest : public MediaCheckTest, public ::testing::WithParamInterface<DamagedArchive> {};

TEST_P(MediaCheckArchiveTest, FailsNamingTheArchiveAndTheFirstBadMember) {
    ZipMembers changed = members;
    GetParam().damage(dir / "media.zip", changed);
    // A difference from the fixture's members tells that the damage function chose to edit them,
    // and that the archive on disk is still the undamaged one.
    if (changed != members) {
        ASSERT_TRUE(testsupport::writeZip(archive(), changed));
    }
    MediaCheck media = check();
    EXPECT_FALSE(media.run());
    EXPECT_EQ(media.problem(), archive() + " " + GetParam().problem);
    EXPECT_TRUE(media.badSounds().empty()) << "sounds are not looked at once the archive failed";
}

INSTANTIATE_TEST_SUITE_P(
    Check, MediaCheckArchiveTest,
    ::testing::Values(
        DamagedArchive{"Missing", [](const fs::path& a, ZipMembers&) { fs::remove(a); },
                       "is missing: start the game from its media folder, or run ./play.sh to regenerate it."},
        DamagedArchive{"Folder",
                       [](const fs::path& a, ZipMembers&) {
                           fs::remove(a);
                           fs::create_directory(a);
                       },
                       "is not a file; run ./play.sh to regenerate it."},
        DamagedArchive{"Fifo", // would block a reader for ever
                       [](const fs::path& a, ZipMembers&) {
                           // mkfifo fails when the path already exists, so the archive has to be
                           // removed first.
                           fs::remove(a);
                           mkfifo(a.c_str(), 0600);
                       },
                       "is not a file; run ./play.sh to regenerate it."},
        DamagedArchive{"Empty", [](const fs::path& a, ZipMembers&) { spit(a, ""); },
                       "is empty; run ./play.sh to regenerate it."},
        DamagedArchive{"RandomBytes",
                       [](const fs::path& a, ZipMembers&) {
                           std::string bytes;
                           // The fixed seed gives the same 100 bytes on every run with the same C
                           // library, so a failure can be repeated.
                           srand(9);
                           for (int i = 0; i < 100; ++i)
                               bytes += static_cast<char>(rand() % 256);
                           spit(a, bytes);
                       },
                       "is damaged: it is not a zip archive; run ./play.sh to regenerate it."},
        DamagedArchive{"NoManifest", [](const fs::path&, ZipMembers& m) { m.erase(MediaManifest::kFileName); },
                       "is damaged: manifest.txt is missing; run ./play.sh to regenerate it."},
        DamagedArchive{"GarbledManifest",
                       [](const fs::path&, ZipMembers& m) { m[MediaManifest::kFileName] = "a.b3d 3000\n"; },
                       "is damaged: manifest.txt is unreadable: line 1 is not \"name size crc\"; run "
                       "./play.sh to regenerate it."},
        DamagedArchive{"MemberMissing", [](const fs::path&, ZipMembers& m) { m.erase("b.png"); },
                       "is damaged: b.png is missing; run ./play.sh to regenerate it."},
        DamagedArchive{"MemberCut", [](const fs::path&, ZipMembers& m) { m["a.b3d"].resize(1000); },
                       "is damaged: a.b3d is 1000 bytes, not 3000; run ./play.sh to regenerate it."},
        DamagedArchive{"MemberAltered", [](const fs::path&, ZipMembers& m) { m["c.xml"] = "<FONT/>"; },
                       "is damaged: c.xml has CRC-32 320eba15, not 6c1c79f9; run ./play.sh to regenerate it."},
        DamagedArchive{"ManifestLeavesOutANeededFile",
                       [](const fs::path&, ZipMembers& m) {
                           // The empty replacement takes the line of c.xml out. The file itself is
                           // still in the archive, so it is the list of needed files, kRequired,
                           // that exposes the gap.
                           m[MediaManifest::kFileName] = withManifestLine(m[MediaManifest::kFileName], "c.xml", "");
                       },
                       "is damaged: manifest.txt leaves out c.xml; run ./play.sh to regenerate it."},
        DamagedArchive{"ManifestClaimsGigabytes",
                       [](const fs::path&, ZipMembers& m) {
                           // The member really is 3000 bytes, yet the message blames the manifest:
                           // a claimed size is held against the cap of 4096 before it is compared
                           // with the member.
                           m[MediaManifest::kFileName] =
                               withManifestLine(m[MediaManifest::kFileName], "a.b3d", "a.b3d 4026531840 a684c7c6");
                       },
                       "is damaged: manifest.txt gives a.b3d 4026531840 bytes, more than any media file (4096); "
                       "run ./play.sh to regenerate it."},
        DamagedArchive{"SoundListedHuge",
                       [](const fs::path&, ZipMembers& m) {
                           // 68719476736 is 2 to the 36th, which does not fit in 32 bits, so the
                           // size must be parsed as a 64-bit number. An absurd claim for a sound
                           // fails the whole archive, while a sound file that is merely bad on
                           // disk is only listed in badSounds().
                           m[MediaManifest::kFileName] = withManifestLine(m[MediaManifest::kFileName], "sfx/one.wav",
                                                                     "sfx/one.wav 68719476736 a684c7c6");
                       },
                       "is damaged: manifest.txt gives sfx/one.wav 68719476736 bytes, more than any media file "
                       "(4096); run ./play.sh to regenerate it."},
        DamagedArchive{"DirectoryClaimsGigabytes",
                       [](const fs::path& a, ZipMembers& m) {
                           // The lambda writes the file itself and leaves m untouched, so the test
                           // does not pack over it. The manifest still says 3000, and the
                           // directory's claim of 0xF0000000, which is 4026531840, is what
                           // disagrees.
                           ASSERT_TRUE(testsupport::writeZip(a.string(), m));
                           spit(a, testsupport::withClaimedSize(slurp(a), "a.b3d", 0xF0000000u));
                       },
                       "is damaged: a.b3d is 4026531840 bytes, not 3000; run ./play.sh to regenerate it."},
        DamagedArchive{"DirectoryAndManifestClaimGigabytes",
                       [](const fs::path& a, ZipMembers& m) {
                           // The changed manifest goes into a local copy. Editing m would make the
                           // test repack the archive and wipe out the size claimed in the
                           // directory.
                           ZipMembers agreeing = m;
                           agreeing[MediaManifest::kFileName] =
                               withManifestLine(m[MediaManifest::kFileName], "a.b3d", "a.b3d 4026531840 a684c7c6");
                           ASSERT_TRUE(testsupport::writeZip(a.string(), agreeing));
                           spit(a, testsupport::withClaimedSize(slurp(a), "a.b3d", 0xF0000000u));
                       },
                       "is damaged: manifest.txt gives a.b3d 4026531840 bytes, more than any media file (4096); "
                       "run ./play.sh to regenerate it."},
        DamagedArchive{"TwoMembersUnderOneName", // the engine ignores folders and case
                       [](const fs::path&, ZipMembers& m) { m["other/A.B3D"] = "another"; },
                       "is damaged: a.b3d is in it more than once (names that differ only in case or folders); "
                       "run ./play.sh to regenerate it."},
        DamagedArchive{"TooManyMembers",
                       [](const fs::path& a, ZipMembers&) {
                           // One past the limit: the limit is 1000, so 1001 empty members are
                           // refused.
                           spit(a, testsupport::emptyMembers(GameAssets::kMaxArchiveMembers + 1));
                       },
                       "is damaged: it claims 1001 members, more than the game's media could hold (1000); run "
                       "./play.sh to regenerate it."},
        DamagedArchive{"FirstBadInManifestOrder",
                       [](const fs::path&, ZipMembers& m) {
                           // Two faults at once: b.png shrinks from 13 bytes to 5 and c.xml is
                           // gone. b.png is reported because the manifest lists it first, so
                           // missing members must not be looked for in an earlier pass of their
                           // own.
                           m.erase("c.xml");
                           m["b.png"] = "other";
                       },
                       "is damaged: b.png is 5 bytes, not 13; run ./play.sh to regenerate it."}),
    [](const ::testing::TestParamInfo<DamagedArchive>& info) { return info.param.name; });

// Damage inside the archive that keeps every size right: the reader has to decompress the
// member to notice.
TEST_F(MediaCheckTest, AMemberThatDoesNotDecompressIsCaught) {
    const std::string original = slurp(archive());
    const size_t name = original.find("a.b3d");
    ASSERT_NE(name, std::string::npos);
    const size_t header = name - 30; // the local header's fixed part comes before the name
    // The name also occurs in the central directory, so this makes sure that the match found is
    // the one in a local header before offsets are counted from it.
    ASSERT_EQ(original.compare(header, 4, "PK\x03\x04"), 0);
    // The length of the extra fields is a little-endian 16-bit number at offset 28 of the local
    // header. The member's data follows the 30 fixed bytes, the five of the name and these: with
    // no extra fields it starts at header + 35.
    const size_t extra = static_cast<unsigned char>(original[header + 28]) |
                         static_cast<unsigned char>(original[header + 29]) << 8;
    const size_t data = name + 5 + extra;
    // A deflate block starts with a final-block bit and two type bits. The low bits of 0xFF set
    // all three, which gives type 3, the reserved one. The method field is little-endian too, so
    // the bytes 0x61 0x00 read as 97.
    const struct {
        const char* name;
        size_t offset;
        std::string bytes;
        std::string problem;
    } cases[] = {
        // A deflate block of the reserved type: inflating it fails.
        {"bad deflate data", data, std::string(8, '\xff'), "a.b3d is damaged; "},
        // Compression method 97 in the local header only: it disagrees with the directory.
        {"unknown method", header + 8, std::string("\x61\x00", 2), "its directory and its members disagree; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        // As many bytes go in as come out, so every offset in the central directory stays right
        // and only the intended damage is met.
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        spit(archive(), bytes);
        MediaCheck media = check();
        EXPECT_FALSE(media.run());
        EXPECT_EQ(media.problem().rfind(archive() + " is damaged: " + c.problem, 0), 0u) << media.problem();
    }
}

// The game's archive finds names as the engine's own did (case and folders ignored), serves
// only what the check judged, and serves it from the bytes judged: whatever becomes of
// media.zip after the check, replaced, rewritten in place, cut short, zeroed or deleted, every
// member is served as it was judged and nothing is said.
TEST_F(MediaCheckTest, TheMountedArchiveServesOnlyWhatWasJudgedAsItWasJudged) {
    // The extra member is in the archive but not in the manifest, so the check passes without
    // judging it, and the lookups below expect it not to be served.
    ZipMembers packedMembers = members;
    packedMembers["b0-padding.bin"] = "not judged";
    spit(archive(), packed(packedMembers));
    ZipMembers changed = packedMembers;
    // The same length as the judged a.b3d but another letter: if bytes were read from the changed
    // file, only comparing the contents would show it, not the size.
    changed["a.b3d"] = std::string(3000, 'b');
    const std::string changedZip = packed(changed);

    const struct {
        const char* asked;
        const char* member; // null: not served
    } lookups[] = {
        {"a.b3d", "a.b3d"},     {"A.B3D", "a.b3d"},           {"media/b.png", "b.png"},
        {"x\\C.xml", "c.xml"}, {"b0-padding.bin", nullptr}, {"manifest.txt", nullptr},
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
    } afterTheCheck[] = {
        {"unchanged", [](const fs::path&) {}},
        {"replaced", [&changedZip](const fs::path& a) {
             // Removing first puts a new file at the path, whereas the next case truncates and
             // writes the very file the check had read.
             fs::remove(a);
             spit(a, changedZip);
         }},
        {"rewritten in place", [&changedZip](const fs::path& a) { spit(a, changedZip); }},
        {"truncated", [](const fs::path& a) { fs::resize_file(a, 100); }},
        {"zeroed", [](const fs::path& a) { spit(a, std::string(fs::file_size(a), '\0')); }},
        {"deleted", [](const fs::path& a) { fs::remove(a); }},
    };
    // Gives the whole contents of the member, or a marker that no fixture member contains, so one
    // comparison covers both served and refused names. The drop() gives back the reference that
    // createAndOpenFile handed out.
    const auto served = [](irr::io::IFileSystem* files, const char* name) {
        irr::io::IReadFile* file = files->createAndOpenFile(name);
        if (!file)
            return std::string("(not served)");
        std::string bytes(static_cast<size_t>(file->getSize()), '\0');
        EXPECT_EQ(file->read(&bytes[0], static_cast<irr::u32>(bytes.size())), static_cast<irr::s32>(bytes.size()));
        EXPECT_EQ(file->getFileName(), irr::io::path(ZipDirectory::lookupKey(name).c_str()))
            << "the engine's caches know it by this name";
        file->drop();
        return bytes;
    };
    for (const auto& change : afterTheCheck) {
        SCOPED_TRACE(change.name);
        // Packed again on every round, because the change made in the round before destroyed the
        // archive.
        spit(archive(), packed(packedMembers));
        MediaCheck media = check();
        ASSERT_TRUE(media.run()) << media.problem();
        // The change comes after run() and before mount(), so a mount that went back to the file
        // on disk would serve other bytes or fail.
        change.change(archive());
        irr::IrrlichtDevice* device = testsupport::createTestDevice(irr::video::EDT_NULL, false);
        ASSERT_NE(device, nullptr);
        irr::io::IFileSystem* files = device->getFileSystem();
        // Capturing starts before the mount, so that a message from mounting counts as well.
        // GoogleTest allows one capture of standard error at a time, so it has to be collected
        // before the next round begins.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(JudgedArchive::mount(media, files));
        EXPECT_FALSE(JudgedArchive::mount(media, files)) << "the judged archive is mounted once";
        for (const auto& lookup : lookups) {
            SCOPED_TRACE(lookup.asked);
            EXPECT_EQ(files->existFile(lookup.asked), lookup.member != nullptr);
            EXPECT_EQ(served(files, lookup.asked), lookup.member ? members[lookup.member] : "(not served)");
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        device->drop();
    }
}

// A member opened from the archive holds its own bytes: it may outlive the archive.
TEST_F(MediaCheckTest, AnOpenedMemberOutlivesTheArchive) {
    MediaCheck media = check();
    ASSERT_TRUE(media.run()) << media.problem();
    irr::IrrlichtDevice* device = testsupport::createTestDevice(irr::video::EDT_NULL, false);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(JudgedArchive::mount(media, device->getFileSystem()));
    irr::io::IReadFile* file = device->getFileSystem()->createAndOpenFile("c.xml");
    ASSERT_NE(file, nullptr);
    device->drop(); // and with it the archive
    // From here on the device is gone. If the file only borrowed its bytes from the archive,
    // getSize and read would touch freed memory.
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    EXPECT_EQ(file->read(&bytes[0], static_cast<irr::u32>(bytes.size())), static_cast<irr::s32>(bytes.size()));
    EXPECT_EQ(bytes, members["c.xml"]);
    file->drop();
}

// Archives made so that two zip parsers would read them differently. Each is refused with
// one line, or, where libzip reads it soundly, the game's archive serves every member from
// the bytes the check judged; none allocates what a header claims.
struct TwoParsers {
    const char* name;
    // Receives the fixture's packed bytes to patch, and a copy of the members for cases that would
    // rather pack a new archive. What it returns becomes media.zip.
    std::function<std::string(const std::string& zip, ZipMembers members)> damage;
    const char* problem; // after "<archive> is damaged: "; null when the archive plays
};

void PrintTo(const TwoParsers& c, std::ostream* out) { *out << c.name; }

class TwoParsersTest : public MediaCheckTest, public ::testing::WithParamInterface<TwoParsers> {
protected:
    // What a process may hold at its peak here, far below what any claim in these archives
    // would take.
    static constexpr long kPeakKb = 200 * 1024;
};

TEST_P(TwoParsersTest, RefusedInOneLineOrServedFromTheJudgedBytes) {
    const std::string packed = slurp(archive());
    spit(archive(), GetParam().damage(packed, members));
    MediaCheck media = check();
    const bool passed = media.run();
    if (GetParam().problem) {
        EXPECT_FALSE(passed);
        EXPECT_EQ(media.problem(), archive() + " is damaged: " + GetParam().problem + "; run ./play.sh to regenerate it.");
        // After a refusal there must be no judged members left to hand over, so nothing of a
        // refused archive can be mounted.
        EXPECT_TRUE(media.takeJudged().empty());
    } else {
        ASSERT_TRUE(passed) << media.problem();
        irr::IrrlichtDevice* device = testsupport::createTestDevice(irr::video::EDT_NULL, false);
        ASSERT_NE(device, nullptr);
        irr::io::IFileSystem* files = device->getFileSystem();
        ASSERT_TRUE(JudgedArchive::mount(media, files));
        // Each name is compared with the fixture's own contents, so a decoy under the same name
        // that was served instead would be noticed.
        for (const char* name : {"a.b3d", "b.png", "c.xml"}) {
            SCOPED_TRACE(name);
            irr::io::IReadFile* file = files->createAndOpenFile(name);
            ASSERT_NE(file, nullptr);
            std::string bytes(static_cast<size_t>(file->getSize()), '\0');
            EXPECT_EQ(file->read(&bytes[0], static_cast<irr::u32>(bytes.size())), static_cast<irr::s32>(bytes.size()));
            EXPECT_EQ(bytes, members[name]);
            file->drop();
        }
        device->drop();
    }
#ifndef __SANITIZE_ADDRESS__ // its shadow memory and quarantine would be counted too
    // On Linux ru_maxrss is in kilobytes and is the peak of the whole process so far, so tests
    // that ran earlier in the same process count too. The limit is 200 MiB: inflating the 256 MiB
    // member of one case would already break it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, kPeakKb);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Check, TwoParsersTest,
    ::testing::Values(
        TwoParsers{"BackslashTwin", // a parser that takes '\' for a folder finds two a.b3d
                   [](const std::string&, ZipMembers m) {
                       m["x\\a.b3d"] = "another";
                       return packed(m);
                   },
                   "a.b3d is in it more than once (names that differ only in case or folders)"},
        TwoParsers{"UnlistedLocalHeader", // a parser walking local headers would find this a.b3d
                   [](const std::string& zip, ZipMembers) {
                       // The decoy inflates to 3000 zero bytes, as long as the real a.b3d with its
                       // 3000 letters. Its size would not give it away; only the contents tell
                       // which of the two was served.
                       return testsupport::withUnlistedLocalHeader(zip, "a.b3d", testsupport::deflatedZeros(3000), 3000);
                   },
                   nullptr},
        TwoParsers{"UnlistedLocalHeaderInflatingTo256MiBAndClaimingGigabytes",
                   [](const std::string& zip, ZipMembers) {
                       // 256u << 20 is 268435456 bytes of zeros once inflated, while the header
                       // claims 4026531840. Following either number would go past kPeakKb.
                       return testsupport::withUnlistedLocalHeader(zip, "a.b3d", testsupport::deflatedZeros(256u << 20),
                                                                   0xF0000000u);
                   },
                   nullptr},
        TwoParsers{"GapBetweenMembers", // a parser walking local headers would stop there
                   [](const std::string& zip, ZipMembers) { return testsupport::withGapBefore(zip, "b.png", 4); }, nullptr},
        TwoParsers{"EncryptionFlagAndAesFieldInTheLocalHeaderOnly",
                   [](const std::string& zip, ZipMembers) {
                       // In the zip format flag bit 0, value 1, marks an encrypted member, and bit
                       // 3, value 8, a data descriptor. Set in the local header alone, neither
                       // stops the archive from playing, unlike a compression method that differs
                       // from the directory's.
                       return testsupport::withLocalHeader(zip, "a.b3d", 1, -1, testsupport::winZipAesField());
                   },
                   nullptr},
        TwoParsers{"PaddedAesFieldInTheLocalHeaderOnly",
                   [](const std::string& zip, ZipMembers) {
                       // An extra field starts with a four-byte header, so the three zero bytes
                       // left over are too short to be another field.
                       return testsupport::withLocalHeader(zip, "a.b3d", 1, -1,
                                                           testsupport::winZipAesField() + std::string(3, '\0'));
                   },
                   nullptr},
        TwoParsers{"DataDescriptorFlagInTheLocalHeaderOnly",
                   [](const std::string& zip, ZipMembers) { return testsupport::withLocalHeader(zip, "b.png", 8, -1, ""); },
                   nullptr},
        TwoParsers{"MethodInTheLocalHeaderOnly",
                   [](const std::string& zip, ZipMembers) { return testsupport::withLocalHeader(zip, "b.png", 0, 12, ""); },
                   "its directory and its members disagree"},
        TwoParsers{"ManyEndRecords", // libzip would read the directory once for each
                   [](const std::string& zip, ZipMembers) { return testsupport::withEndRecords(zip, 2900); },
                   "it has 2901 end records, where a zip archive has one"},
        TwoParsers{"WrappedMemberCount", // 65,537 members, 1 claimed
                   [](const std::string&, ZipMembers) { return testsupport::emptyMembers(65537); },
                   "its directory and its end record disagree on the number of members"}),
    [](const ::testing::TestParamInfo<TwoParsers>& info) { return info.param.name; });

TEST_F(MediaCheckTest, BadSoundsAreListedAndTheArchiveStillPasses) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* line;
    } cases[] = {
        {"missing", [](const fs::path& f) { fs::remove(f); }, "sfx/one.wav is missing"},
        {"folder", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, "sfx/one.wav is missing"},
        {"cut", [](const fs::path& f) { spit(f, "first"); }, "sfx/one.wav is 5 bytes, not 11"},
        {"garbage", [](const fs::path& f) { spit(f, "FIRST SOUND"); }, "sfx/one.wav has CRC-32 "},
        // Its size comes from the file system; nothing of it is read.
        {"sparse 64 GiB", [](const fs::path& f) { fs::resize_file(f, 64ull << 30); },
         "sfx/one.wav is 68719476736 bytes, not 11"},
        {"FIFO", [](const fs::path& f) { fs::remove(f); mkfifo(f.c_str(), 0600); }, "sfx/one.wav is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path one = dir / "sounds" / "one.wav";
        c.damage(one);
        MediaCheck media = check();
        // A bad sound is no reason to refuse the media: run() still succeeds, and the sound is
        // named in badSounds() with the line to show.
        EXPECT_TRUE(media.run()) << media.problem();
        ASSERT_EQ(media.badSounds().size(), 1u);
        EXPECT_EQ(media.badSounds()[0].name, "sfx/one.wav");
        const std::string& line = media.badSounds()[0].line;
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
        const std::string tail = "; that sound stays silent (run ./play.sh to regenerate it).";
        // Compares the end of the line. Taking the smaller length keeps the unsigned subtraction
        // from wrapping round when the line is shorter than the expected tail.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << line;
        // remove_all and not remove, so that whatever the case left at the path is cleared, and
        // then the good sound is put back for the next case.
        fs::remove_all(one);
        spit(one, sounds["one.wav"]);
    }
    // Both bad: both listed, in manifest order.
    fs::remove(dir / "sounds" / "two.ogg");
    // Removed in the opposite order to the manifest's, with one.wav last, though it must still be
    // listed first.
    fs::remove(dir / "sounds" / "one.wav");
    MediaCheck media = check();
    EXPECT_TRUE(media.run());
    ASSERT_EQ(media.badSounds().size(), 2u);
    EXPECT_EQ(media.badSounds()[0].name, "sfx/one.wav");
    EXPECT_EQ(media.badSounds()[1].name, "sfx/two.ogg");
}

// Sounds the manifest lists but the game does not play are not looked at.
TEST_F(MediaCheckTest, OnlyWhatTheGameLoadsIsRequiredAndRead) {
    fs::remove(dir / "sounds" / "two.ogg");
    // c.xml keeps its seven bytes but gets another CRC-32. The check would refuse it if it looked,
    // but the shorter list of needed files passed below leaves out both c.xml and sfx/two.ogg.
    repack([](ZipMembers& m) { m["c.xml"] = "<FONT/>"; });
    MediaCheck media(archive(), (dir / "sounds").string(), {"a.b3d", "b.png", "sfx/one.wav"}, kCap);
    EXPECT_TRUE(media.run()) << media.problem();
    EXPECT_TRUE(media.badSounds().empty());
}

TEST_F(MediaCheckTest, AQuitSignalEndsTheCheckWithoutAVerdict) {
    // Must come before raise: with no handler in place SIGTERM would end the test program.
    ASSERT_TRUE(QuitSignals::install());
    ASSERT_EQ(raise(SIGTERM), 0);
    MediaCheck media = check();
    EXPECT_FALSE(media.run());
    EXPECT_TRUE(media.interrupted());
    EXPECT_EQ(media.problem(), "");
    // Clears the noted signal, so that the same object can run again. The second run gives a real
    // verdict and no longer counts as interrupted.
    QuitSignals::reset();
    EXPECT_TRUE(media.run()) << media.problem();
    EXPECT_FALSE(media.interrupted());
}

// The generated media.zip, damaged as disks and downloads damage files: every copy is refused
// with one line naming the archive, and nothing aborts or allocates what a header claims.
class GeneratedMediaDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gorvane-damage-" + std::to_string(getpid()));
        fs::create_directories(dir);
        generated = slurp(testsupport::mediaPath("media.zip"));
        // slurp gives an empty string for a missing file, so this stops the test before the damage
        // functions work on next to nothing.
        ASSERT_GT(generated.size(), 1000u);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Puts the bytes in place of media.zip, expects the check to refuse them and returns its line.
    // The sounds come from the generated folder, and the needed files and caps are the check's own
    // defaults.
    std::string judge(const std::string& bytes) {
        spit(dir / "media.zip", bytes);
        MediaCheck media((dir / "media.zip").string(), testsupport::mediaPath("sfx"));
        EXPECT_FALSE(media.run());
        return media.problem();
    }
    // Compares only the start of the line, because the exact reason depends on where the damage
    // fell. It also insists on a single line.
    void expectDamaged(const std::string& problem) {
        const std::string start = (dir / "media.zip").string() + " is damaged: ";
        EXPECT_EQ(problem.rfind(start, 0), 0u) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
    fs::path dir;
    std::string generated;
};

TEST_F(GeneratedMediaDamageTest, GarbageInTheLocalHeadersOfSeededMembers) {
    // Fixed seeds, each named in the trace, so a failing damage can be made again from its number.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectDamaged(judge(testsupport::garbledLocalHeader(generated, seed)));
    }
}

TEST_F(GeneratedMediaDamageTest, TruncatedAtASpreadOfOffsets) {
    for (int tenth = 1; tenth < 10; ++tenth) {
        SCOPED_TRACE(tenth);
        // Multiplying before dividing keeps the cuts evenly spread: 1005 bytes cut at three tenths
        // leaves 301.
        expectDamaged(judge(testsupport::truncated(generated, generated.size() * tenth / 10)));
    }
    // The mildest cut: only the last byte, which belongs to the end record, is lost.
    expectDamaged(judge(testsupport::truncated(generated, generated.size() - 1)));
}

TEST_F(GeneratedMediaDamageTest, RandomBytesAfterAZipSignature) {
    // The largest, 12 MiB or 12582912 bytes, is still under the cap of 16777216, so all three are
    // refused for what they contain. The 50 MiB below is past it: 52428800 random bytes and the
    // four of the signature make the 52428804 in the message.
    for (size_t bytes : {size_t(100), size_t(4) << 20, size_t(12) << 20}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(judge(testsupport::randomAfterSignature(bytes, 5)),
                  (dir / "media.zip").string() + " is damaged: it is not a zip archive; run ./play.sh to regenerate it.");
    }
    // Past the cap nothing of it is read.
    EXPECT_EQ(judge(testsupport::randomAfterSignature(size_t(50) << 20, 5)),
              (dir / "media.zip").string() + " is 52428804 bytes, more than the game's media could be (16777216); "
                                             "run ./play.sh to regenerate it.");
}

// Entries heavier than any of the game's, which libzip takes seconds to minutes and hundreds
// of megabytes to open: each is refused in one line, before libzip reads the directory
// (bench/LargeArchiveBench times them). What zip tools write stays well inside the bounds,
// which hold to the byte.
TEST_F(GeneratedMediaDamageTest, HeavyEntriesAreRefusedBeforeLibzipReadsThem) {
    using testsupport::EntryLoad;
    using testsupport::loaded;
    // Where every member carries the same load, the first one in the directory is the one the
    // message names.
    const std::string first = testsupport::memberName(generated, 0);
    const std::string tail = "; run ./play.sh to regenerate it.";
    const std::string damaged = (dir / "media.zip").string() + " is damaged: ";
    const std::string most = ", more than a member of the game's media has (";
    // A load is a number of extra fields, four bytes each, and a length of comment. At the bounds
    // 64 fields make 256 bytes and pass; 65 make 260 and are refused. The archives are built by
    // functions, so each exists only while its case runs.
    const struct {
        const char* name;
        std::function<std::string()> archive;
        std::string line; // empty: the archive passes
    } cases[] = {
        {"16,383 extra fields in every header",
         [&] { return loaded(generated, {testsupport::kMostExtraFields, 0}); },
         damaged + first + " has extra fields in its directory entry of 65532 bytes" + most + "256)" + tail},
        {"100 more members with 65,535-byte names", [&] { return loaded(generated, {}, 100, 65535); },
         damaged + "a member has a name in its directory entry of 65535 bytes" + most + "255)" + tail},
        {"65,535-byte comments", [&] { return loaded(generated, {0, 65535}); },
         damaged + first + " has a comment of 65535 bytes" + most + "256)" + tail},
        {"all three on 20 more members", [&] { return loaded(generated, {testsupport::kMostExtraFields, 65535}, 20, 65535); },
         damaged + first + " has extra fields in its directory entry of 65532 bytes" + most + "256)" + tail},
        {"only in the local headers",
         [&] {
             // Each field is a two-byte id and a two-byte length of zero. The 16383 of them make
             // 65532 bytes, the most whole fields that the header's 16-bit length can count.
             std::string extra;
             for (size_t i = 0; i < testsupport::kMostExtraFields; ++i)
                 extra += std::string("\x01\xA0\0\0", 4);
             return testsupport::withLocalHeader(generated, "walls.b3d", 0, -1, extra);
         },
         damaged + "walls.b3d has extra fields in its local header of 65532 bytes" + most + "256)" + tail},
        {"at the bounds", [&] { return loaded(generated, {64, 256}, 2, 255); }, ""},
        {"a byte of extra fields more", [&] { return loaded(generated, {65, 0}); },
         damaged + first + " has extra fields in its directory entry of 260 bytes" + most + "256)" + tail},
        {"a byte of comment more", [&] { return loaded(generated, {0, 257}); },
         damaged + first + " has a comment of 257 bytes" + most + "256)" + tail},
        {"a byte of name more", [&] { return loaded(generated, {}, 1, 256); },
         damaged + "a member has a name in its directory entry of 256 bytes" + most + "255)" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(dir / "media.zip", c.archive());
        MediaCheck media((dir / "media.zip").string(), testsupport::mediaPath("sfx"));
        // An empty expected line stands for a pass, and the next expectation then also checks that
        // a pass leaves no problem behind.
        EXPECT_EQ(media.run(), c.line.empty());
        EXPECT_EQ(media.problem(), c.line);
    }
}

// The manifest may not give the files the game loads more bytes in all than it keeps in
// memory, each file within its own cap.
TEST_F(GeneratedMediaDamageTest, AManifestClaimingMoreThanTheMediaHoldIsRefused) {
    ZipMembers members = testsupport::readZip(testsupport::mediaPath("media.zip"));
    MediaManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.parse(members[MediaManifest::kFileName], &error)) << error;
    uint64_t total = 0; // of what the game loads
    // A reference into the map, so each line replaced in the loop ends up in the archive packed
    // afterwards.
    std::string& text = members[MediaManifest::kFileName];
    const std::vector<std::string> loads = GameAssets::names();
    for (const MediaManifest::Entry& entry : manifest.entries()) {
        // Files the game does not load keep their true entries and stay out of the total, as the
        // message counts only the game's media.
        if (std::find(loads.begin(), loads.end(), entry.name) == loads.end())
            continue;
        char crc[9];
        // Padded to eight digits, because the parser refuses a shorter CRC. With the closing NUL
        // that takes the nine characters of the buffer.
        std::snprintf(crc, sizeof crc, "%08x", entry.crc);
        // Each file claims the most one file may have until the sum reaches the bound for all of
        // them, and its true size from then on. No single claim breaks its own cap, so only the
        // sum can be refused.
        const uint64_t size = total < GameAssets::kMaxMediaBytes ? GameAssets::kMaxFileBytes : entry.size;
        total += size;
        text = withManifestLine(text, entry.name, entry.name + " " + std::to_string(size) + " " + crc);
    }
    // The claimed sizes no longer fit the real members either. That the sum is reported shows it
    // is checked before any member is compared.
    EXPECT_EQ(judge(packed(members)), (dir / "media.zip").string() + " is damaged: manifest.txt gives the game's media " +
                                          std::to_string(total) + " bytes in all, more than they could hold (16777216); "
                                                                  "run ./play.sh to regenerate it.");
}

// The archive is read once: what is judged and served is what that read gave, whatever is
// written over media.zip in place between the read and the judgement (here: a zip64 end
// record and locator that would have libzip allocate for millions of members, and another
// title picture).
TEST_F(GeneratedMediaDamageTest, ARewriteInPlaceAfterTheReadChangesNothingJudged) {
    // Static, so that the hook below can use it without capturing anything.
    static fs::path archive;
    archive = dir / "media.zip";
    spit(archive, generated);
    // The check calls this hook between reading the archive and judging it. It belongs to the
    // class and not to one object, so it stays in force for every later check until it is cleared.
    MediaCheck::afterArchiveRead = [] {
        std::string other = slurp(archive);
        const size_t intro = other.find("intro.png");
        ASSERT_NE(intro, std::string::npos);
        // Every byte of the member's data after its name, and the end record, rewritten.
        for (size_t i = intro + 9; i < intro + 9 + 4096; ++i)
            other[i] = static_cast<char>(i * 7);
        const std::string trap = testsupport::zip64EndRecord(60000000, 0x7FFFFFFF, 0) + testsupport::zip64Locator(0);
        // The trap takes the place of the bytes just before the 22-byte end record, where a zip64
        // reader looks for the locator. The file keeps its length.
        other.replace(other.size() - 22 - trap.size(), trap.size(), trap);
        // Opening for both reading and writing does not truncate, so the same file is overwritten
        // byte for byte, never passing through an empty state as it would with spit.
        std::fstream out(archive, std::ios::binary | std::ios::in | std::ios::out);
        out.write(other.data(), static_cast<std::streamsize>(other.size()));
    };
    MediaCheck media(archive.string(), testsupport::mediaPath("sfx"));
    const bool passed = media.run();
    // Cleared before the fatal assertion below, which could leave the test early and let later
    // checks rewrite their archives.
    MediaCheck::afterArchiveRead = nullptr;
    ASSERT_TRUE(passed) << media.problem();
    // Proves that the hook ran and changed the file; without this the test could pass with nothing
    // rewritten.
    ASSERT_NE(slurp(archive), generated) << "the file was rewritten";
    const ZipMembers original = testsupport::readZip(testsupport::mediaPath("media.zip"));
    for (const MediaCheck::JudgedMember& member : media.judged())
        EXPECT_TRUE(member.bytes == original.at(member.entry.name)) << member.entry.name;
    // Every asset that is not a sound must have been judged. The count also keeps the loop above
    // from passing on an empty or shortened list.
    EXPECT_EQ(media.judged().size(), static_cast<size_t>(std::count_if(GameAssets::all().begin(), GameAssets::all().end(),
                                                                        [](const GameAssets::Asset& a) {
                                                                            return a.kind != GameAssets::Kind::Sound;
                                                                        })));
}

TEST_F(GeneratedMediaDamageTest, AMemberClaimingGigabytes) {
    // The true size is read from the generated archive, so the expected line stays right when
    // walls.b3d is generated with another size.
    const std::string walls = std::to_string(testsupport::readZip(testsupport::mediaPath("media.zip"))["walls.b3d"].size());
    EXPECT_EQ(judge(testsupport::withClaimedSize(generated, "walls.b3d", 0xF0000000u)),
              (dir / "media.zip").string() + " is damaged: walls.b3d is 4026531840 bytes, not " + walls +
                  "; run ./play.sh to regenerate it.");
}

} // namespace
