// The media check before the window opens: its time on the generated media, and on damaged
// archives its verdict, time and peak memory, each judged in a child process under a 3 GB
// address-space limit and killed after 20 s, as a player's start would be judged. Where the
// check passes, the child also mounts the archive and reads every asset as the game would.
// Run: build/bench/MediaCheckBench [runs] [generated]   ("generated": only the first part,
// e.g. to count its instructions under callgrind)
#include "DamagedArchives.h"
#include "media/JudgedArchive.h"
#include "media/MediaCheck.h"
#include "media/MediaManifest.h"
#include "ZipFiles.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::ZipMembers;

namespace {

// The timeout text in judgeInChild spells out 20 s itself, so the two change together.
constexpr double kKillSeconds = 20.0;
// The cast comes before the shift because 3 << 30 would overflow an int. The limit counts mapped
// address space, not resident pages, so an allocation can fail while the reported peak memory is
// still far below 3 GiB.
constexpr rlim_t kAddressSpace = rlim_t(3) << 30;
const std::string kMedia = GORVANE_MEDIA_DIR;

// A file that cannot be opened gives an empty string, which main takes as missing media.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the generated archive afresh at each call, so one case's change never carries over into
// another. The new archive goes through a scratch file, named by process id and removed before the
// bytes are returned.
std::string repacked(const std::function<void(ZipMembers&)>& change) {
    ZipMembers members = testsupport::readZip(kMedia + "/media.zip");
    change(members);
    const std::string scratch = "/tmp/gorvane-bench-" + std::to_string(getpid()) + ".zip";
    testsupport::writeZip(scratch, members);
    const std::string bytes = slurp(scratch);
    fs::remove(scratch);
    return bytes;
}

// The manifest among the members with the line of `name` replaced (removed when line is empty).
void replaceManifestLine(ZipMembers& members, const std::string& name, const std::string& line) {
    // Only the manifest changes here. The member it names keeps its bytes unless the caller alters
    // them too.
    members[MediaManifest::kFileName] = testsupport::withManifestLine(members[MediaManifest::kFileName], name, line);
}

// What the game then reads: the judged archive mounted on a NULL device and every asset of
// the game's list opened through the engine, each compared with the manifest.
std::string served(MediaCheck& media) {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    // The entries are copied before media goes to mount, so the comparison below does not depend
    // on what media holds afterwards.
    std::vector<MediaManifest::Entry> judged;
    for (const MediaCheck::JudgedMember& member : media.judged())
        judged.push_back(member.entry);
    if (!device || !JudgedArchive::mount(media, device->getFileSystem()))
        return "not mounted";
    size_t whole = 0;
    for (const MediaManifest::Entry& entry : judged) {
        irr::io::IReadFile* file = device->getFileSystem()->createAndOpenFile(entry.name.c_str());
        // An asset that does not open still counts in the total: one failing out of three reads "2
        // of 3 assets served whole".
        if (!file)
            continue;
        std::string bytes(static_cast<size_t>(file->getSize()), '\0');
        file->read(&bytes[0], static_cast<irr::u32>(bytes.size()));
        file->drop();
        // The conditional binds last, so 1 is added only when both the size and the checksum match
        // the manifest entry.
        whole += bytes.size() == entry.size && MediaManifest::crcOf(bytes) == entry.crc ? 1 : 0;
    }
    device->drop();
    return std::to_string(whole) + " of " + std::to_string(judged.size()) + " assets served whole";
}

// An empty outcome means the time limit was not reached; judgeInChild relies on that to decide
// whether to use the child's own words.
struct Verdict {
    std::string outcome;
    double seconds = 0;
    long maxRssKb = 0;
};

// Judges the run directory in a child; what it said, how long it took, its peak memory.
Verdict judgeInChild(const fs::path& dir) {
    int lines[2];
    if (pipe(lines) != 0)
        return {"no pipe"};
    // The clock starts before the fork, so for an archive that passes, the time also covers
    // mounting it and reading its assets.
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(lines[0]);
        // Set in the child alone, so the parent can still build large archives, and before
        // MediaCheck is constructed, so that all its allocations fall under the limit.
        const rlimit limit{kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &limit);
        MediaCheck media((dir / "media.zip").string(), (dir / "sfx").string());
        const std::string said = media.run() ? "passed; " + served(media) : "refused: " + media.problem();
        (void)!write(lines[1], said.data(), said.size());
        // Leaves without flushing stdio: the child inherited the parent's buffered output, and a
        // normal exit could print earlier rows a second time.
        _exit(0);
    }
    // The parent must give up its own write end, or the read below would wait forever when the
    // child dies without writing.
    close(lines[1]);
    Verdict verdict;
    int status = 0;
    rusage usage{};
    // Polls without blocking so that the time limit can be enforced. The pipe is read only after
    // the child has ended, so its message has to fit the pipe's buffer.
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > kKillSeconds) {
            kill(child, SIGKILL);
            // This wait blocks until the killed child is reaped, which also fills in usage for the
            // peak memory.
            wait4(child, &status, 0, &usage);
            verdict.outcome = "still judging after 20 s (killed)";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    verdict.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    verdict.maxRssKb = usage.ru_maxrss;
    // Zero-filled and read one byte short, so the text is terminated whatever arrives; at most 511
    // bytes of the message are kept.
    char text[512] = {};
    (void)!read(lines[0], text, sizeof text - 1);
    close(lines[0]);
    // A timeout keeps the outcome set above; otherwise it would be reported as an ordinary death
    // by the signal sent here.
    if (verdict.outcome.empty())
        verdict.outcome = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : text;
    return verdict;
}

} // namespace

// A nonzero exit means that the generated media are missing or fail their check. Verdicts on the
// damaged archives are only printed and do not affect the exit status.
int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
    const std::string zip = slurp(kMedia + "/media.zip");
    if (zip.empty()) {
        std::fprintf(stderr, "no media in %s: build first\n", kMedia.c_str());
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        // Constructed anew inside the timed span, so each run pays for the whole check.
        MediaCheck media(kMedia + "/media.zip", kMedia + "/sfx");
        const bool passed = media.run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!passed) {
            std::fprintf(stderr, "the generated media fail: %s\n", media.problem().c_str());
            return 1;
        }
    }
    // Sorting puts the median at half the size: with the default 21 runs that is ms[10], ten on
    // either side. An even count gives the upper of the two middle times.
    std::sort(ms.begin(), ms.end());
    std::printf("generated media, %d checks: median %.1f ms, fastest %.1f, slowest %.1f\n", runs, ms[ms.size() / 2],
                ms.front(), ms.back());
    if (argc > 2 && std::string(argv[2]) == "generated")
        return 0;

    const fs::path dir = "/tmp/gorvane-bench-" + std::to_string(getpid());
    fs::create_directories(dir);
    // A link rather than a copy: remove_all at the end deletes the link and leaves the generated
    // sounds alone.
    fs::create_directory_symlink(kMedia + "/sfx", dir / "sfx");
    struct Case {
        std::string name;
        // A function, so that each archive is built when its turn comes instead of all of them
        // being held in memory together.
        std::function<std::string()> bytes;
        std::function<void()> sounds; // changes to sfx/, undone after the case
    };
    std::vector<Case> cases;
    // The lambdas run after this loop has ended, so they take the seed by value; zip outlives the
    // cases and is taken by reference.
    for (unsigned seed = 1; seed <= 12; ++seed)
        cases.push_back({"garbled local header, seed " + std::to_string(seed),
                         [&zip, seed] { return testsupport::garbledLocalHeader(zip, seed); }, nullptr});
    // Multiplies before dividing, so the cut keeps its precision: 1,005 bytes at 5 tenths gives
    // 5,025 / 10 = 502.
    for (int tenth : {1, 5, 9})
        cases.push_back({"cut at " + std::to_string(tenth) + "/10",
                         [&zip, tenth] { return testsupport::truncated(zip, zip.size() * tenth / 10); }, nullptr});
    for (size_t mb : {4, 50})
        cases.push_back({"zip signature + " + std::to_string(mb) + " MB random",
                         [mb] { return testsupport::randomAfterSignature(mb << 20, 7); }, nullptr});
    // 0xF0000000 is 4,026,531,840: it still fits an unsigned 32-bit size field, yet exceeds the
    // child's 3 GiB limit, so a buffer of the claimed size cannot be allocated there.
    cases.push_back({"walls.b3d claims 4 GB",
                     [&zip] { return testsupport::withClaimedSize(zip, "walls.b3d", 0xF0000000u); }, nullptr});
    // The manifest is changed first and the size claimed on the result, because repacking writes
    // the archive anew. The decimal figure in the manifest line equals 0xF0000000.
    cases.push_back({"walls.b3d claims 4 GB, manifest agrees", [] {
                         return testsupport::withClaimedSize(
                             repacked([](ZipMembers& m) {
                                 replaceManifestLine(m, "walls.b3d", "walls.b3d 4026531840 00000000");
                             }),
                             "walls.b3d", 0xF0000000u);
                     }, nullptr});
    cases.push_back({"manifest leaves out walls.b3d, cut to 1000 bytes", [] {
                         return repacked([](ZipMembers& m) {
                             replaceManifestLine(m, "walls.b3d", "");
                             m["walls.b3d"].resize(1000);
                         });
                     }, nullptr});
    cases.push_back({"50,000 empty members", [] { return testsupport::emptyMembers(50000); }, nullptr});
    // Archives made for two zip parsers to read differently.
    cases.push_back({"backslash twin x\\walls.b3d", [] {
                         return repacked([](ZipMembers& m) { m["x\\walls.b3d"] = "another walls.b3d"; });
                     }, nullptr});
    cases.push_back({"unlisted local header walls.b3d, small", [&zip] {
                         return testsupport::withUnlistedLocalHeader(zip, "walls.b3d", testsupport::deflatedZeros(100), 100);
                     }, nullptr});
    // A GiB of zeros deflates to about a megabyte, so the archive stays small and the cost of
    // inflating it would show in time and memory.
    cases.push_back({"unlisted local header walls.b3d, 1 GiB inflated", [&zip] {
                         return testsupport::withUnlistedLocalHeader(zip, "walls.b3d", testsupport::deflatedZeros(1u << 30),
                                                                     1u << 30);
                     }, nullptr});
    cases.push_back({"4 bytes before the second member", [&zip] {
                         return testsupport::withGapBefore(zip, testsupport::memberName(zip, 1), 4);
                     }, nullptr});
    cases.push_back({"walls.b3d local header: encrypted, AES field", [&zip] {
                         return testsupport::withLocalHeader(zip, "walls.b3d", 1, -1, testsupport::winZipAesField());
                     }, nullptr});
    // The padding is built with an explicit length because a literal of zero bytes would convert
    // to an empty string.
    cases.push_back({"walls.b3d local header: encrypted, padded AES field", [&zip] {
                         return testsupport::withLocalHeader(zip, "walls.b3d", 1, -1,
                                                             testsupport::winZipAesField() + std::string(3, '\0'));
                     }, nullptr});
    cases.push_back({"walls.b3d local header: another method", [&zip] {
                         return testsupport::withLocalHeader(zip, "walls.b3d", 0, 12, "");
                     }, nullptr});
    // The archive's own end record and the 2,899 added make 2,900.
    cases.push_back({"2,900 end records, each of 999 members", [] {
                         return testsupport::withEndRecords(testsupport::emptyMembers(999), 2899);
                     }, nullptr});
    // The end record's member count has 16 bits, so 65,537 wraps to 65,537 - 65,536 = 1.
    cases.push_back({"65,537 members, end record claims 1", [] { return testsupport::emptyMembers(65537); }, nullptr});
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the archive is fully
        // written before the child opens it. Opening it also truncates the previous case's
        // archive.
        std::ofstream(dir / "media.zip", std::ios::binary) << c.bytes();
        const Verdict v = judgeInChild(dir);
        std::printf("%-52s %7.3f s %8ld KB  %s\n", c.name.c_str(), v.seconds, v.maxRssKb, v.outcome.c_str());
    }
    fs::remove_all(dir);
    return 0;
}
