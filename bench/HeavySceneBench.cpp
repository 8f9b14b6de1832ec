// A seeded heavy scene on OpenGL: many targets in flight, bursts, pinned bodies sliding
// down the wall and painting stains. Reports the work time of a playing frame against the
// 16.67 ms budget, the splats painted per frame and the peak memory.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/HeavySceneBench [frames]
#include "BenchSupport.h"
#include "TestDevices.h"
#include "TestGame.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace irr;

namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;

size_t pendingSplats(const TargetManager& manager) {
    size_t count = 0;
    for (const Target* target : manager.targets)
        count += target->splatters.size();
    return count;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    IrrlichtDevice* device = bench::createBenchDevice("HeavySceneBench");
    if (!device)
        return 1;
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::ICameraSceneNode* camera = testsupport::addLightAndCamera(smgr);

    sound::RecordingSoundEngine sounds;
    srand(1234);
    auto* game = new testsupport::TestGame(device, &sounds);
    game->highScoreFile = "/dev/null/none"; // never written: the bench ends no game
    game->start();

    std::vector<double> workMs;
    std::vector<double> logicMs; // collect and update, without drawing
    std::vector<size_t> splatsPerFrame;
    const double step = 1.0 / 60.0;
    u32 now = 1000;
    for (int frame = 0; frame < frames; ++frame) {
        TargetManager& manager = *game->targetManager;
        bench::stirHeavyScene(frame, device, &sounds, manager, camera);
        game->fullness = 0; // the bench never ends the game

        now += 17;
        device->getTimer()->setTime(now);
        const auto start = std::chrono::steady_clock::now();
        game->frameSeconds = step;
        game->collectYields();
        manager.update(game->totalTime, step);
        const auto updated = std::chrono::steady_clock::now();
        splatsPerFrame.push_back(pendingSplats(manager));
        game->drawPlayingFrame();
        const auto drawn = std::chrono::steady_clock::now();
        workMs.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
        logicMs.push_back(std::chrono::duration<double, std::milli>(updated - start).count());
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    size_t maxSplats = 0, totalSplats = 0;
    for (size_t s : splatsPerFrame) {
        maxSplats = std::max(maxSplats, s);
        totalSplats += s;
    }
    std::printf("frames %d, live targets at the end %zu (renderer: %ls)\n", frames,
                game->targetManager->targets.size(), device->getVideoDriver()->getName());
    std::printf("frame work p50 %.2f ms, p99 %.2f ms, max %.2f ms (budget %.2f ms)\n",
                bench::percentile(workMs, 0.5), bench::percentile(workMs, 0.99), bench::percentile(workMs, 1.0), kBudgetMs);
    std::printf("of which collect + update: p50 %.2f ms, p99 %.2f ms\n", bench::percentile(logicMs, 0.5),
                bench::percentile(logicMs, 0.99));
    std::printf("splats handed to the canvases per frame: mean %.1f, max %zu\n",
                static_cast<double>(totalSplats) / frames, maxSplats);
    std::printf("peak memory (max RSS): %.1f MiB\n", usage.ru_maxrss / 1024.0);

    delete game;
    device->drop();
    return 0;
}
