// What escapes start-up or play: one line on the terminal and in errlog.txt and status 1,
// never an abort. Each case runs in a child whose terminal and errlog.txt are files.
#include "platform/ErrorReport.h"
#include "GameProcess.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs body in a child whose stderr (the terminal) is the file `terminal`; the wait status.
int inChild(const std::string& terminal, const std::function<void()>& body) {
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        body();
        _exit(98); // the body ends the child itself
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

struct Case {
    const char* name;
    std::function<int()> body;
    int status;
    const char* line; // on both, with its newline; "" for none
};

TEST(ErrorReportTest, AnEscapingExceptionBecomesOneLineAndStatusOne) {
    const Case cases[] = {
        {"bad_alloc", []() -> int { throw std::bad_alloc(); }, 1,
         "Gorvane: out of memory; close other programs and start it again.\n"},
        {"runtime_error", []() -> int { throw std::runtime_error("the disk went away"); }, 1,
         "Gorvane: stopped by an unexpected error: the disk went away.\n"},
        {"not an exception class", []() -> int { throw 7; }, 1, "Gorvane: stopped by an unexpected error.\n"},
        {"a normal end", [] { return 0; }, 0, ""},
        {"a status of its own", [] { return 3; }, 3, ""},
    };
    const std::string dir = testsupport::makeScratchDirectory("gorvane-report");
    ASSERT_FALSE(dir.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string terminal = dir + "/terminal.txt", errlog = dir + "/errlog.txt";
        const int status = inChild(terminal, [&] {
            ErrorReport report;
            if (!std::freopen(errlog.c_str(), "wt", stderr))
                _exit(99);
            report.logsOpened();
            std::exit(report.guard(c.body));
        });
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(slurp(terminal), c.line);
        EXPECT_EQ(slurp(errlog), c.line);
    }
    fs::remove_all(dir);
}

// Before the logs are open only the terminal hears of it.
TEST(ErrorReportTest, BeforeTheLogsOnlyTheTerminal) {
    const std::string dir = testsupport::makeScratchDirectory("gorvane-report");
    ASSERT_FALSE(dir.empty());
    const std::string terminal = dir + "/terminal.txt";
    const int status = inChild(terminal, [] {
        ErrorReport report;
        report.failWithLine("Gorvane is already running here.");
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    // The report wrote it once, to the copy of the terminal, not twice through stderr.
    EXPECT_EQ(slurp(terminal), "Gorvane is already running here.\n");
    fs::remove_all(dir);
}

// Once the logs are open, errlog.txt keeps the game's own lines and a library's lines go to
// log.txt, as they came, whichever thread writes them and in however many pieces.
TEST(ErrorReportTest, LibraryLinesGoToTheLogNotTheErrlog) {
    const std::string dir = testsupport::makeScratchDirectory("gorvane-report");
    ASSERT_FALSE(dir.empty());
    const std::string terminal = dir + "/terminal.txt", errlog = dir + "/errlog.txt", log = dir + "/log.txt";
    const int status = inChild(terminal, [&] {
        ErrorReport report;
        if (!std::freopen(log.c_str(), "wt", stdout) || !std::freopen(errlog.c_str(), "wt", stderr))
            _exit(99);
        report.logsOpened();
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
        std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
        std::printf("FPS: 60\n");
        std::fprintf(stderr, "Gorvane: the X server refused part of the window's set-up.\n");
        std::fprintf(stderr, "ALSA lib pcm.c:8570:(snd_pcm_recover) underrun occurred\n");
        std::thread([] {
            std::fputs("Failed to create secure directory ", stderr);
            std::fputs("(/home/x/.config/pulse): Read-only file system\n", stderr);
        }).join();
        std::fprintf(stderr, "Sound: the sound is back.\n");
        report.fail("stopped by an unexpected error.");
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(slurp(errlog), "Gorvane: the X server refused part of the window's set-up.\n"
                             "Sound: the sound is back.\n"
                             "Gorvane: stopped by an unexpected error.\n");
    EXPECT_EQ(slurp(log), "FPS: 60\n"
                          "ALSA lib pcm.c:8570:(snd_pcm_recover) underrun occurred\n"
                          "Failed to create secure directory (/home/x/.config/pulse): Read-only file system\n");
    EXPECT_EQ(slurp(terminal), "Gorvane: stopped by an unexpected error.\n");
    fs::remove_all(dir);
}

} // namespace
