// The archive's tail, where libzip looks for its end record: the start-up check looks at
// every place libzip looks, and no further, and refuses what would make libzip read a
// directory more than once or allocate for a zip64 directory, however large the file.
#include "DamagedArchives.h"
#include "media/EndRecordScan.h"
#include "media/GameAssets.h"
#include "media/MediaCheck.h"
#include "media/MediaManifest.h"
#include "ZipFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using testsupport::ZipMembers;
using testsupport::Zip64Trap;

namespace {

const std::string kZip64 = "it is in the zip64 format, which the game does not read";
const std::string kTwoEndRecords = "it has 2 end records, where a zip archive has one";

TEST(EndRecordScanTest, TheWindowAndTheCandidatesAreLibzips) {
    EXPECT_EQ(EndRecordScan::kWindowBytes, 65578u); // 65,536 + 22 + 20
    const struct {
        uint64_t fileBytes, windowStart, firstCandidate;
    } cases[] = {
        {22, 0, 0},                                     // an empty archive: its end record alone
        {65577, 0, 0},                                  // shorter than the window: all of it
        {65578, 0, 20},                                 // a full window leaves room for a locator
        {2361183241ull, 2361183241ull - 65578, 2361183241ull - 65558},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileBytes);
        EXPECT_EQ(EndRecordScan::windowStart(c.fileBytes), c.windowStart);
        EXPECT_EQ(EndRecordScan::firstCandidate(c.fileBytes), c.firstCandidate);
        EXPECT_EQ(EndRecordScan::lastCandidate(c.fileBytes), c.fileBytes - 22);
    }
}

TEST(EndRecordScanTest, OnlyRecordsThatPassLibzipsFirstLookAreEndRecords) {
    std::string tail(200, '.');
    const auto place = [&tail](size_t at, const std::string& bytes) { tail.replace(at, bytes.size(), bytes); };
    place(10, std::string("PK\x05\x06") + " in a comment"); // text after it: disk numbers not 0
    place(40, testsupport::emptyEndRecord());                 // an end record
    place(90 - 20, testsupport::zip64Locator(0));             // a locator before a record
    place(90, testsupport::emptyEndRecord());
    place(tail.size() - 10, "PK\x05\x06"); // no room for a whole record after it
    const auto found = EndRecordScan::scan(reinterpret_cast<const unsigned char*>(tail.data()), tail.size());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].offset, 10u);
    EXPECT_FALSE(found[0].endRecord);
    EXPECT_EQ(found[1].offset, 40u);
    EXPECT_TRUE(found[1].endRecord);
    EXPECT_FALSE(found[1].zip64Locator);
    EXPECT_EQ(found[2].offset, 90u);
    EXPECT_TRUE(found[2].zip64Locator);
}

// A small run directory: three members, all needed, no sounds.
class ArchiveTailTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gorvane-tail-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sfx");
        ZipMembers members = {{"a.b3d", std::string(3000, 'a')}, {"b.png", "picture bytes"}, {"c.xml", "<font/>"}};
        MediaManifest manifest;
        for (const auto& member : members)
            manifest.add(member.first, member.second);
        members[MediaManifest::kFileName] = manifest.text();
        ASSERT_TRUE(testsupport::writeZip(archive(), members));
        std::ifstream in(archive(), std::ios::binary);
        zip.assign(std::istreambuf_iterator<char>(in), {});
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string archive() const { return (dir / "media.zip").string(); }
    MediaCheck check() const { return MediaCheck(archive(), (dir / "sfx").string(), {"a.b3d", "b.png", "c.xml"}, 4096); }
    // The check's line after "<archive> is damaged: ", or "plays".
    std::string judged(const std::string& bytes) {
        std::ofstream(archive(), std::ios::binary | std::ios::trunc) << bytes;
        return judgedOnDisk();
    }
    std::string judgedOnDisk() {
        MediaCheck media = check();
        if (media.run())
            return "plays";
        const std::string start = archive() + " is damaged: ", end = "; run ./play.sh to regenerate it.";
        const std::string& line = media.problem();
        if (line.rfind(start, 0) != 0 || line.size() < start.size() + end.size() ||
            line.compare(line.size() - end.size(), end.size(), end) != 0)
            return "(not one line about a damaged archive) " + line;
        return line.substr(start.size(), line.size() - start.size() - end.size());
    }

    fs::path dir;
    std::string zip; // the archive as packed, without a comment
};

// Where the window's edge falls: a locator hidden in front of an end record behind a comment
// of 65,516 bytes or more, and an end record 65,558 bytes from the end, lie where libzip looks
// and the check once did not.
struct Tail {
    const char* name;
    std::string directoryTail; // just before the end record
    size_t commentBytes;       // after it
    std::string verdict;
};

void PrintTo(const Tail& c, std::ostream* out) { *out << c.name; }

class ArchiveTailBoundaryTest : public ArchiveTailTest, public ::testing::WithParamInterface<Tail> {};

TEST_P(ArchiveTailBoundaryTest, JudgedAsLibzipWouldReadIt) {
    const Tail& c = GetParam();
    EXPECT_EQ(judged(testsupport::withTail(zip, c.directoryTail, std::string(c.commentBytes, '.'))), c.verdict);
}

const std::string kLocator = testsupport::zip64Locator(0);
const std::string kEndRecord = testsupport::emptyEndRecord();

INSTANTIATE_TEST_SUITE_P(
    Check, ArchiveTailBoundaryTest,
    ::testing::Values(
        Tail{"Comment65514Locator", kLocator, 65514, kZip64}, Tail{"Comment65515Locator", kLocator, 65515, kZip64},
        Tail{"Comment65516Locator", kLocator, 65516, kZip64}, Tail{"Comment65535Locator", kLocator, 65535, kZip64},
        Tail{"Comment65535NoLocator", std::string(20, '.'), 65535, "plays"},
        // A second end record at size - (comment + 44).
        Tail{"EndRecordAtSizeMinus65557", kEndRecord, 65513, kTwoEndRecords},
        Tail{"EndRecordAtSizeMinus65558", kEndRecord, 65514, kTwoEndRecords},
        Tail{"EndRecordAtSizeMinus65559", kEndRecord, 65515, "plays"}), // before the first place libzip tries
    [](const ::testing::TestParamInfo<Tail>& info) { return info.param.name; });

TEST_F(ArchiveTailTest, ACommentThatMerelyHoldsTheSignatureIsNoEndRecord) {
    EXPECT_EQ(judged(testsupport::withTail(zip, "", "this comment holds PK\x05\x06, and is only a comment")), "plays");
}

TEST_F(ArchiveTailTest, AnExactTwinIsInItMoreThanOnce) {
    // Two members of one name, which a zip writer refuses to make: written under another
    // name of the same length, then renamed in both headers.
    ZipMembers members = testsupport::readZip(archive());
    members["a.b3e"] = "the twin";
    ASSERT_TRUE(testsupport::writeZip(archive(), members));
    std::ifstream in(archive(), std::ios::binary);
    std::string twins((std::istreambuf_iterator<char>(in)), {});
    for (size_t at = twins.find("a.b3e"); at != std::string::npos; at = twins.find("a.b3e", at))
        twins.replace(at, 5, "a.b3d");
    EXPECT_EQ(judged(twins), "a.b3d is in it more than once");
}

// Gigabytes on a megabyte of disk, for each way into libzip's zip64 reading: refused for
// their size before anything is read, with the one line that names the size (a 32-bit
// build must see it too), without allocating for the millions of members claimed.
struct LargeArchive {
    const char* name;
    Zip64Trap trap;
    uint64_t fileBytes;
};

void PrintTo(const LargeArchive& c, std::ostream* out) { *out << c.name; }

class LargeArchiveTest : public ArchiveTailTest, public ::testing::WithParamInterface<LargeArchive> {
protected:
    // Far below what the claimed directories would take (800 MB at 1.1 GiB).
    static constexpr long kPeakKb = 200 * 1024;
    static constexpr long kMaxDiskKb = 2 * 1024;
};

TEST_P(LargeArchiveTest, RefusedForTheirSizeAlone) {
    const LargeArchive& c = GetParam();
    ASSERT_TRUE(testsupport::writeZip64Trap(archive(), zip, c.fileBytes, c.trap));
    struct stat info {};
    ASSERT_EQ(stat(archive().c_str(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), c.fileBytes);
    EXPECT_LT(info.st_blocks / 2, kMaxDiskKb) << "a sparse file";
    MediaCheck media = check();
    EXPECT_FALSE(media.run());
    EXPECT_EQ(media.problem(), archive() + " is " + std::to_string(c.fileBytes) +
                                   " bytes, more than the game's media could be (" +
                                   std::to_string(GameAssets::kMaxArchiveBytes) + "); run ./play.sh to regenerate it.");
#ifndef __SANITIZE_ADDRESS__ // its shadow memory and quarantine would be counted too
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, kPeakKb);
#endif
}

constexpr uint64_t kGiB = uint64_t(1) << 30;

INSTANTIATE_TEST_SUITE_P(
    Check, LargeArchiveTest,
    ::testing::Values(LargeArchive{"HiddenLocator1_1GiB", Zip64Trap::HiddenLocator, kGiB * 11 / 10},
                      LargeArchive{"HiddenLocator2_2GiB", Zip64Trap::HiddenLocator, kGiB * 22 / 10},
                      LargeArchive{"EarlyEndRecord1_1GiB", Zip64Trap::EarlyEndRecord, kGiB * 11 / 10},
                      LargeArchive{"EarlyEndRecord2_2GiB", Zip64Trap::EarlyEndRecord, kGiB * 22 / 10},
                      LargeArchive{"Zip64Claim4GiB", Zip64Trap::Zip64Claim, kGiB * 4 + (1u << 20)}),
    [](const ::testing::TestParamInfo<LargeArchive>& info) { return info.param.name; });

} // namespace
