// The real game started on archives of gigabytes that take about a megabyte of disk (sparse
// files), each a way into libzip's zip64 reading, then on archives whose directory entries
// carry far more than any real one (extra fields, long names, long comments, many members),
// which libzip is slow to open: how long the game takes to judge each, its peak memory and
// the line it says. Without a display, so that the start ends right after the media check
// either way. Given other game binaries (an older build, say), each is started on the same
// archives too, one row each.
// Run: build/bench/LargeArchiveBench [other game binary...]
#include "DamagedArchives.h"
#include "GameProcess.h"
#include "TestDevices.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::Zip64Trap;

namespace {

constexpr double kKillSeconds = 150.0;
constexpr uint64_t kGiB = uint64_t(1) << 30;

struct Start {
    double seconds = 0;
    double cpuSeconds = 0; // user and system: what the machine's other load does not inflate
    long maxRssKb = 0;
    std::string said; // the game's first line on stderr, or how it ended
};

// Starts the game in dir (media.zip there, no display) and waits for its end.
Start startGame(const std::string& binary, const fs::path& dir) {
    // The child counts this process's pages as its own until it execs: hand back what
    // building the archive left behind, so that the peak is the game's.
    malloc_trim(0);
    const Clock::time_point begin = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int err = open("terminal-stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        setenv("DISPLAY", testsupport::unusedDisplay().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Start start;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::duration<double>(Clock::now() - begin).count() > kKillSeconds) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            start.said = "(still starting after " + std::to_string(int(kKillSeconds)) + " s: killed)";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    start.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    start.maxRssKb = usage.ru_maxrss;
    start.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (start.said.empty()) {
        std::ifstream in(dir / "terminal-stderr.txt");
        std::getline(in, start.said);
        if (WIFSIGNALED(status))
            start.said = "(signal " + std::to_string(WTERMSIG(status)) + ") " + start.said;
    }
    return start;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> binaries = {GORVANE_GAME_BINARY};
    for (int i = 1; i < argc; ++i)
        binaries.push_back(argv[i]);
    std::ifstream in(testsupport::mediaPath("media.zip"), std::ios::binary);
    const std::string zip((std::istreambuf_iterator<char>(in)), {});
    if (zip.empty()) {
        std::fprintf(stderr, "no media in %s: build first\n", testsupport::mediaPath("").c_str());
        return 1;
    }
    const struct {
        const char* name;
        Zip64Trap trap;
        uint64_t fileBytes;
    } cases[] = {
        {"locator behind a 65,535-byte comment, 1.1 GiB", Zip64Trap::HiddenLocator, kGiB * 11 / 10},
        {"locator behind a 65,535-byte comment, 2.2 GiB", Zip64Trap::HiddenLocator, kGiB * 22 / 10},
        {"end record at size-65,558, 1.1 GiB", Zip64Trap::EarlyEndRecord, kGiB * 11 / 10},
        {"end record at size-65,558, 2.2 GiB", Zip64Trap::EarlyEndRecord, kGiB * 22 / 10},
        {"zip64 fields claim 4 GiB, 4 GiB", Zip64Trap::Zip64Claim, kGiB * 4 + (1u << 20)},
    };
    const fs::path dir = fs::temp_directory_path() / ("gorvane-large-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::create_directory_symlink(testsupport::mediaPath("sfx"), dir / "sfx");
    for (const auto& c : cases) {
        if (!testsupport::writeZip64Trap((dir / "media.zip").string(), zip, c.fileBytes, c.trap)) {
            std::fprintf(stderr, "cannot write %s\n", (dir / "media.zip").c_str());
            return 1;
        }
        struct stat info {};
        stat((dir / "media.zip").c_str(), &info);
        std::printf("%s (%lld KB on disk)\n", c.name, static_cast<long long>(info.st_blocks / 2));
        for (const std::string& binary : binaries) {
            const Start s = startGame(binary, dir);
            std::printf("  %-40s %7.3f s (CPU %7.3f s) %9ld KB  %s\n", binary.c_str(), s.seconds, s.cpuSeconds,
                        s.maxRssKb, s.said.c_str());
        }
    }
    using testsupport::EntryLoad;
    using testsupport::kMostExtraFields;
    using testsupport::loaded;
    const struct {
        const char* name;
        EntryLoad load;
        size_t added, nameBytes;
    } heavy[] = {
        {"16,383 extra fields in both headers of every member", {kMostExtraFields, 0}, 0, 8},
        {"100 more members with 65,535-byte names", {}, 100, 65535},
        {"65,535-byte comments on every member", {0, 65535}, 0, 8},
        {"all three, on 20 more members", {kMostExtraFields, 65535}, 20, 65535},
        {"all three, on 961 more members (1,000)", {kMostExtraFields, 65535}, 961, 65535},
        {"65,535 more empty members", {}, 65535, 8},
        {"at the bounds, on 961 more members (1,000)", {64, 256}, 961, 255},
    };
    for (const auto& c : heavy) {
        std::ofstream(dir / "media.zip", std::ios::binary | std::ios::trunc) << loaded(zip, c.load, c.added, c.nameBytes);
        std::printf("%s (%llu KB)\n", c.name, static_cast<unsigned long long>(fs::file_size(dir / "media.zip") / 1024));
        for (const std::string& binary : binaries) {
            const Start s = startGame(binary, dir);
            std::printf("  %-40s %7.3f s (CPU %7.3f s) %9ld KB  %s\n", binary.c_str(), s.seconds, s.cpuSeconds,
                        s.maxRssKb, s.said.c_str());
        }
    }
    fs::remove_all(dir);
    return 0;
}
