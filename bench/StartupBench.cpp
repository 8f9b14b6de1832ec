// Start-up time, memory and idle cost of the real game on the title screen, under a display,
// and the cost of the media check that runs before the window opens. Given another game
// binary (an older build, say), its runs alternate with this build's, the columns stand side
// by side, and the title frames of the two are compared pixel by pixel.
// Run: xvfb-run -a -s "-screen 0 1024x768x24" build/bench/StartupBench [runs] [other game binary]
#include "GameProcess.h"
#include "media/MediaCheck.h"
#include "TestDevices.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using testsupport::GameProcess;
using testsupport::XWindow;
using Clock = std::chrono::steady_clock;

namespace {

const double kTimeoutSeconds = 30.0;
const double kSettleSeconds = 1.0;   // after the first frame, before measuring idle cost
const double kIdleSeconds = 5.0;     // idle measuring window
const int kCheckRuns = 21;           // media checks timed in this process

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
    double windowSeconds = -1;     // launch until the window is mapped
    double firstFrameSeconds = -1; // launch until the first frame-rate line is in log.txt
    double idleCpuShare = -1;      // CPU seconds per second on the title screen
    double mainThreadShare = -1;   // the same for the main thread alone
    double rssMb = -1;             // resident memory on the title screen (VmRSS)
    double peakMb = -1;            // the most it was by then (VmHWM)
    std::string fpsLine;           // the last frame-rate line written by then
    testsupport::Screenshot title; // the title screen after the idle window
};

// A "VmRSS:"-style line of /proc/<pid>/status, in MB; -1 when it cannot be read.
double statusMb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    return -1;
}

bool measure(const std::string& program, Run* run) {
    GameProcess::Options options;
    options.program = program;
    GameProcess game(options);
    const Clock::time_point launch = Clock::now();
    if (!game.start())
        return false;
    // Poll fast: the time to find it is part of what we measure.
    XWindow window;
    while (!window.valid() && game.running() && secondsSince(launch) < kTimeoutSeconds)
        window = XWindow::find("^Gorvane$", 0.0);
    if (!window.valid()) {
        std::fprintf(stderr, "no window: %s\n%s", game.lastExit().describe().c_str(), game.terminalStderr().c_str());
        return false;
    }
    run->windowSeconds = secondsSince(launch);
    // The game draws only while it has the focus.
    window.focus();
    while (game.readFile("log.txt").find("FPS: ") == std::string::npos) {
        if (secondsSince(launch) > kTimeoutSeconds || !game.running()) {
            std::fprintf(stderr, "no frame: %s\n", game.lastExit().describe().c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run->firstFrameSeconds = secondsSince(launch);

    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const double cpuBefore = game.cpuSeconds(), mainBefore = game.mainThreadCpuSeconds();
    const Clock::time_point idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const double cpuAfter = game.cpuSeconds(), mainAfter = game.mainThreadCpuSeconds();
    const double idleSeconds = secondsSince(idleStart);
    run->idleCpuShare = (cpuAfter - cpuBefore) / idleSeconds;
    run->mainThreadShare = (mainAfter - mainBefore) / idleSeconds;
    run->rssMb = statusMb(game.pid(), "VmRSS:");
    run->peakMb = statusMb(game.pid(), "VmHWM:");
    run->title = game.screenshot("title.png");
    const std::string log = game.readFile("log.txt");
    const size_t lastFps = log.rfind("FPS: ");
    run->fpsLine = log.substr(lastFps, log.find('\n', lastFps) - lastFps);

    testsupport::pressKey("Escape");
    const testsupport::ExitStatus status = game.waitForExit(10.0);
    if (!status.exited || status.code != 0)
        std::fprintf(stderr, "the game %s\n", status.describe().c_str());
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The check the game runs at start, on the generated run directory (files in the page cache
// after the first run); false when the media do not pass.
bool measureMediaCheck() {
    {
        MediaCheck check(testsupport::mediaPath("media.zip"), testsupport::mediaPath("sfx"));
        size_t bytes = 0;
        if (check.run())
            for (const MediaCheck::JudgedMember& member : check.judged())
                bytes += member.bytes.size();
        std::printf("judged bytes the game is served from memory: %zu members, %.1f KB\n", check.judged().size(),
                    bytes / 1024.0);
    }
    std::vector<double> ms;
    for (int i = 0; i < kCheckRuns; ++i) {
        MediaCheck check(testsupport::mediaPath("media.zip"), testsupport::mediaPath("sfx"));
        const Clock::time_point start = Clock::now();
        const bool passed = check.run();
        ms.push_back(secondsSince(start) * 1000.0);
        if (!passed || !check.badSounds().empty()) {
            std::fprintf(stderr, "the generated media fail the check: %s\n", check.problem().c_str());
            return false;
        }
    }
    std::printf("media check: median %.1f ms, fastest %.1f ms, slowest %.1f ms over %d runs\n", median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), kCheckRuns);
    return true;
}

// Pixels of the two pictures that differ, and the largest difference in a channel.
void compareTitles(const testsupport::Screenshot& a, const testsupport::Screenshot& b) {
    if (!a.valid() || !b.valid() || a.width() != b.width() || a.height() != b.height()) {
        std::printf("title frames: cannot compare (no screenshot, or sizes differ)\n");
        return;
    }
    int differing = 0, largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const irr::video::SColor p = a.pixel(x, y), q = b.pixel(x, y);
            const int move = std::max({std::abs(int(p.getRed()) - int(q.getRed())),
                                       std::abs(int(p.getGreen()) - int(q.getGreen())),
                                       std::abs(int(p.getBlue()) - int(q.getBlue()))});
            differing += move > 0 ? 1 : 0;
            largest = std::max(largest, move);
        }
    std::printf("title frames (%dx%d): %d pixels differ, largest channel difference %d\n", a.width(), a.height(),
                differing, largest);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "StartupBench needs a display: run it under xvfb-run (see bench/README.md)\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::string> programs = {GORVANE_GAME_BINARY};
    if (argc > 2)
        programs.push_back(argv[2]);
    if (!measureMediaCheck())
        return 1;
    struct Column {
        std::vector<double> window, frame, idle, mainThread, rss, peak;
        testsupport::Screenshot title;
    };
    std::vector<Column> columns(programs.size());
    std::printf("run  game  window(s)  first frame(s)  idle CPU  main thread  RSS(MB)  peak(MB)  last frame-rate line\n");
    for (int i = 0; i < runs; ++i) {
        // Alternating, so that a change in the machine's load falls on both alike.
        for (size_t p = 0; p < programs.size(); ++p) {
            Run run;
            if (!measure(programs[p], &run)) {
                std::fprintf(stderr, "run %d of %s failed\n", i + 1, programs[p].c_str());
                return 1;
            }
            std::printf("%3d  %4zu  %9.3f  %14.3f  %8.2f  %11.2f  %7.1f  %8.1f  %s\n", i + 1, p + 1, run.windowSeconds,
                        run.firstFrameSeconds, run.idleCpuShare, run.mainThreadShare, run.rssMb, run.peakMb,
                        run.fpsLine.c_str());
            Column& column = columns[p];
            column.window.push_back(run.windowSeconds);
            column.frame.push_back(run.firstFrameSeconds);
            column.idle.push_back(run.idleCpuShare);
            column.mainThread.push_back(run.mainThreadShare);
            column.rss.push_back(run.rssMb);
            column.peak.push_back(run.peakMb);
            if (i == 0)
                column.title = run.title;
        }
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        const Column& c = columns[p];
        std::printf("game %zu (%s), medians: window %.3f s, first frame %.3f s, idle CPU %.2f of a core, main thread "
                    "%.2f, RSS %.1f MB, peak %.1f MB\n",
                    p + 1, programs[p].c_str(), median(c.window), median(c.frame), median(c.idle),
                    median(c.mainThread), median(c.rss), median(c.peak));
    }
    if (programs.size() > 1)
        compareTitles(columns[0].title, columns[1].title);
    return 0;
}
