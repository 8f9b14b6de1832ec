// Start-up time and idle cost of the real game on the title screen, under a display, and
// the cost of the media check that runs before the window opens.
// Run: xvfb-run -a -s "-screen 0 1024x768x24" build/bench/StartupBench [runs]
#include "GameProcess.h"
#include "media/MediaCheck.h"
#include "TestDevices.h"

#include <algorithm>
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
    std::string fpsLine;           // the last frame-rate line written by then
};

bool measure(Run* run) {
    GameProcess game;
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

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "StartupBench needs a display: run it under xvfb-run (see bench/README.md)\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!measureMediaCheck())
        return 1;
    std::vector<double> window, frame, idle, mainThread;
    std::printf("run  window(s)  first frame(s)  idle CPU (share of one core)  main thread  last frame-rate line\n");
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!measure(&run)) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        std::printf("%3d  %9.3f  %14.3f  %28.2f  %11.2f  %s\n", i + 1, run.windowSeconds, run.firstFrameSeconds,
                    run.idleCpuShare, run.mainThreadShare, run.fpsLine.c_str());
        window.push_back(run.windowSeconds);
        frame.push_back(run.firstFrameSeconds);
        idle.push_back(run.idleCpuShare);
        mainThread.push_back(run.mainThreadShare);
    }
    std::printf("median  window %.3f s, first frame %.3f s, idle CPU %.2f of a core, main thread %.2f\n",
                median(window), median(frame), median(idle), median(mainThread));
    return 0;
}
