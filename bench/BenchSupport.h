#pragma once
// What the frame benchmarks share: percentiles, the seeded heavy scene, and the window of
// frames that callgrind counts.
#include "Demon.h"
#include "Duck.h"
#include "Person.h"
#include "RecordingSoundEngine.h"
#include "TargetManager.h"
#include "TestDevices.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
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
        manager.shootTargets(device->getSceneManager()->getSceneCollisionManager()->getRayFromScreenCoordinates(
            aim, camera));
    }
}

// Run under `valgrind --tool=callgrind --instr-atstart=no`: only the frames between begin
// and end are counted; the program's start, warm-up and end run uninstrumented (and fast).
// Outside valgrind both calls do nothing.
inline void beginCountedFrames() {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
}
inline void endCountedFrames() { CALLGRIND_STOP_INSTRUMENTATION; }

// Runs warmUp + frames frames, counting the last `frames` (see above), and prints their
// wall time per frame under the given name.
inline void measureFrames(const char* name, int warmUp, int frames, const std::function<void(int)>& frame) {
    std::vector<double> wallMs;
    for (int n = 0; n < warmUp + frames; ++n) {
        if (n == warmUp)
            beginCountedFrames();
        const auto start = std::chrono::steady_clock::now();
        frame(n);
        if (n >= warmUp)
            wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    endCountedFrames();
    std::printf("%s: %d frames after %d, wall p50 %.2f ms, p99 %.2f ms\n", name, frames, warmUp,
                percentile(wallMs, 0.5), percentile(wallMs, 0.99));
}

} // namespace bench
