#pragma once
// What the frame benchmarks share: percentiles, the seeded heavy scene, and the window of
// frames that callgrind counts.
#include "Demon.h"
#include "Duck.h"
#include "Game.h"
#include "Person.h"
#include "RecordingSoundEngine.h"
#include "TargetManager.h"
#include "TestDevices.h"
#include "render/Picture.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

// A device (OpenGL unless told) with the media mounted and the timer held by the program
// (it moves it with setTime); null, with a message naming the program, where there is no
// display or no media.
inline irr::IrrlichtDevice* createBenchDevice(const char* program,
                                              irr::video::E_DRIVER_TYPE driver = irr::video::EDT_OPENGL,
                                              irr::core::dimension2d<irr::u32> windowSize = {1024, 768}) {
    irr::IrrlichtDevice* device = testsupport::createTestDevice(driver, true, windowSize);
    if (!device) {
        std::fprintf(stderr, "%s: no device (OpenGL needs a display: run it under Xvfb)\n", program);
        return nullptr;
    }
    // Without the media the scenes would draw next to nothing and the counts would mislead.
    if (!device->getFileSystem()->existFile("walls.b3d")) {
        std::fprintf(stderr, "%s: no media in %s (build the media first)\n", program,
                     testsupport::mediaPath("media.zip").c_str());
        device->drop();
        return nullptr;
    }
    device->getTimer()->setSpeed(0.0f);
    device->getTimer()->start();
    return device;
}

// CPU time the whole process has used (every thread, llvmpipe's too), seconds.
inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// CPU time (user + system) the X server named by BENCH_XSERVER_PID has used, seconds; -1
// when none is named or it cannot be read. Its share of presenting a frame is real work.
inline double xServerCpuSeconds() {
    const char* pid = std::getenv("BENCH_XSERVER_PID");
    if (!pid)
        return -1.0;
    std::FILE* file = std::fopen((std::string("/proc/") + pid + "/stat").c_str(), "r");
    if (!file)
        return -1.0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    unsigned long utime = 0, stime = 0;
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1.0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time the calling thread has used, seconds.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

// Keeps the room busy: a person every 6 frames, a duck and a demon every 40, and a shot
// every 3 frames that bursts the high people and pins the low ones.
inline void stirHeavyScene(int frame, irr::IrrlichtDevice* device, sound::ISoundEngine* sounds,
                           TargetManager& manager, irr::scene::ICameraSceneNode* camera) {
    if (frame % 6 == 0)
        manager.targets.push_back(new Person(device, sounds));
    if (frame % 40 == 0) {
        manager.targets.push_back(new Duck(device, sounds));
        manager.targets.push_back(new Demon(device, sounds));
    }
    if (frame % 3 == 0) {
        const irr::core::position2d<irr::s32> aim(200 + (frame * 37) % 624, 150 + (frame * 53) % 400);
        // Aimed in picture pixels: the same shots, and so the same scene, at every window size.
        manager.shootTargets(Picture::rayThrough(aim, camera));
    }
}

// Where a click plan aims its n-th shot: every fourth at the empty sky above the wall, the
// others at a live target chosen by turn, or the middle of the room when there is none.
inline irr::core::position2d<irr::s32> aimFor(int shot, Game& game) {
    if (shot % 4 == 3 || !game.targetManager)
        return irr::core::position2d<irr::s32>(100 + (shot * 131) % 800, 40);
    std::vector<Target*> live;
    for (Target* target : game.targetManager->targets)
        if (!target->dead && target->sn)
            live.push_back(target);
    if (live.empty())
        return irr::core::position2d<irr::s32>(512, 400);
    Target* target = live[static_cast<size_t>(shot) % live.size()];
    return game.smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
        target->sn->getAbsolutePosition(), game.smgr->getActiveCamera());
}

// Run under `valgrind --tool=callgrind --instr-atstart=no`: only the frames between begin
// and end are counted; the program's start, warm-up and end run uninstrumented (and fast).
// Outside valgrind both calls do nothing.
inline void beginCountedFrames() {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
}
inline void endCountedFrames() { CALLGRIND_STOP_INSTRUMENTATION; }

// BENCH_HOLD_SECONDS=s: the last frame is left on the screen s seconds, for a screenshot
// (ImageMagick's import; the engine's own reads a black front buffer under Xvfb).
inline void holdLastFrameIfAsked() {
    if (const char* hold = std::getenv("BENCH_HOLD_SECONDS"))
        std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(hold)));
}

// Runs warmUp + frames frames, counting the last `frames` (see above), and prints their
// wall time per frame under the given name.
inline void measureFrames(const char* name, int warmUp, int frames, const std::function<void(int)>& frame) {
    std::vector<double> wallMs;
    double cpuStart = 0.0, serverStart = 0.0;
    for (int n = 0; n < warmUp + frames; ++n) {
        if (n == warmUp) {
            beginCountedFrames();
            cpuStart = processCpuSeconds();
            serverStart = xServerCpuSeconds();
        }
        const auto start = std::chrono::steady_clock::now();
        frame(n);
        if (n >= warmUp)
            wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    endCountedFrames();
    const double cpuMs = (processCpuSeconds() - cpuStart) * 1000.0 / frames;
    // The server may still be working through the last frame's requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double serverEnd = xServerCpuSeconds();
    std::printf("%s: %d frames after %d, wall p50 %.2f ms, p99 %.2f ms, cpu %.2f ms", name, frames, warmUp,
                percentile(wallMs, 0.5), percentile(wallMs, 0.99), cpuMs);
    if (serverStart >= 0.0 && serverEnd >= 0.0)
        std::printf(", X server cpu %.2f ms", (serverEnd - serverStart) * 1000.0 / frames);
    std::printf(" per frame\n");
}

} // namespace bench
