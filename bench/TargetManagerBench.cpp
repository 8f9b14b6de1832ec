// Cost of one frame of the target manager: the three collect calls, update and the
// splat collection, with 10, 100 and 1,000 live targets (a third each of people, ducks
// and demons). NULL driver, play clock held still so the population stays fixed.
#include "Demon.h"
#include "Duck.h"
#include "Person.h"
#include "TargetManager.h"
#include "TestDevices.h"
#include "sound/SilentSoundEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace irr;

namespace {

constexpr double kFrameStep = 1.0 / 60; // seconds
constexpr int kWarmUpFrames = 10;
constexpr int kTimedFrames = 100;       // short enough that no target lands or leaves
constexpr int kRepeats = 5;

Target* makeTarget(int i, IrrlichtDevice* device, sound::ISoundEngine* engine) {
    switch (i % 3) {
    case 0: return new Person(device, engine);
    case 1: return new Duck(device, engine);
    default: return new Demon(device, engine);
    }
}

// Median microseconds of one frame over kTimedFrames, best of kRepeats populations.
double frameMicroseconds(IrrlichtDevice* device, sound::ISoundEngine* engine, int count, size_t* alive) {
    double best = 1e300;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        srand(1 + repeat);
        TargetManager manager(device, engine);
        for (Target* target : manager.targets)
            delete target;
        manager.targets.clear();
        for (int i = 0; i < count; ++i)
            manager.targets.push_back(makeTarget(i, device, engine));
        manager.update(0.5, kFrameStep); // timers created
        manager.update(1.0, kFrameStep); // timers started; the clock stays here

        std::vector<double> frames;
        int sink = 0;
        for (int frame = 0; frame < kWarmUpFrames + kTimedFrames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            sink += manager.getScoreIncrements();
            sink += manager.takeFullnessIncreases();
            sink += manager.takeShellsGained();
            manager.update(1.0, kFrameStep);
            sink += static_cast<int>(manager.getNewSplatters().size());
            const auto end = std::chrono::steady_clock::now();
            if (frame >= kWarmUpFrames)
                frames.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
        best = std::min(best, frames[frames.size() / 2]);
        *alive = manager.targets.size();
        if (sink != 0)
            std::printf("(unexpected yields: %d)\n", sink);
    }
    return best;
}

} // namespace

int main() {
    IrrlichtDevice* device = testsupport::createTestDevice(video::EDT_NULL);
    if (!device) {
        std::fprintf(stderr, "cannot create the NULL device\n");
        return 1;
    }
    device->getLogger()->setLogLevel(ELL_NONE);
    sound::SilentSoundEngine* engine = new sound::SilentSoundEngine;

    std::printf("%8s %8s %14s %14s\n", "targets", "alive", "us/frame", "us/target");
    double previous = 0;
    for (int count : {10, 100, 1000}) {
        size_t alive = 0;
        const double us = frameMicroseconds(device, engine, count, &alive);
        std::printf("%8d %8zu %14.2f %14.3f", count, alive, us, us / count);
        if (previous > 0)
            std::printf("   x%.1f for x10 targets", us / previous);
        std::printf("\n");
        previous = us;
    }
    engine->drop();
    device->drop();
    return 0;
}
