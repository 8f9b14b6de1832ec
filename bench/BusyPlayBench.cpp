// Busy play as a player on a software renderer pays for it: the game's own loop on an OpenGL
// window, seeded, with a fixed plan of clicks at the live targets. See bench/README.md.
//
//   BusyPlayBench [seconds]             real time (60 s unless told): the game's CPU per
//                                       wall-clock second (all its threads) and its frame rate
//   BusyPlayBench count [from] [frames] the game's clock moved 17 ms a frame: frames from..
//                                       from+frames-1 counted under callgrind (900 and 10
//                                       unless told), the instructions per frame;
//                                       BENCH_HOLD_SECONDS=s leaves the last on the screen
#include "BenchSupport.h"
#include "TestGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace irr;

namespace {

constexpr unsigned kSeed = 2024;
constexpr u32 kStartClickMs = 500;  // the title screen's click
constexpr u32 kShotEveryMs = 450;   // then a shot, or a new game once one is over
constexpr u32 kFrameMs = 17;        // the counted run's step
constexpr double kSettleSeconds = 1.0;

// The plan, on the game's clock (ms since the session began): clicks whatever is due.
class ClickPlan {
public:
    explicit ClickPlan(Game& game) : game_(game) {}

    void at(u32 sessionMs) {
        if (!started_) {
            if (sessionMs >= kStartClickMs) {
                game_.OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
                started_ = true;
                nextMs_ = kStartClickMs + kShotEveryMs;
            }
            return;
        }
        if (sessionMs < nextMs_)
            return;
        const core::position2d<s32> aim = bench::aimFor(clicks_++, game_);
        game_.device->getCursorControl()->setPosition(aim);
        game_.OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, aim.X, aim.Y));
        nextMs_ += kShotEveryMs;
    }
    int clicks() const { return clicks_; }

private:
    Game& game_;
    bool started_ = false;
    u32 nextMs_ = 0;
    int clicks_ = 0;
};

testsupport::TestGame* newGame(IrrlichtDevice* device, sound::ISoundEngine* sounds) {
    testsupport::addLightAndCamera(device->getSceneManager());
    srand(kSeed);
    auto* game = new testsupport::TestGame(device, sounds);
    game->highScoreFile = "/dev/null/none"; // never written
    return game;
}

// The loop of Game::run, the plan's clicks handed to OnEvent as input would be.
int realTime(double seconds) {
    IrrlichtDevice* device = bench::createBenchDevice("BusyPlayBench");
    if (!device)
        return 1;
    device->getTimer()->setSpeed(1.0f); // the real clock
    sound::RecordingSoundEngine sounds;
    testsupport::TestGame* game = newGame(device, &sounds);
    ClickPlan plan(*game);
    ITimer* timer = device->getTimer();
    const u32 startMs = timer->getRealTime();
    game->lastFrameTime = timer->getTime();

    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    auto measuredFrom = begin;
    double cpuFrom = 0.0;
    int frames = 0, fps = 0;
    bool measuring = false;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        if (elapsed >= seconds || !device->run())
            break;
        if (!measuring && elapsed >= kSettleSeconds) {
            measuring = true;
            measuredFrom = Clock::now();
            cpuFrom = bench::processCpuSeconds();
            frames = 0;
        }
        plan.at(timer->getRealTime() - startMs);
        if (game->runOnce())
            ++frames;
        fps = device->getVideoDriver()->getFPS();
        const double left = game->msUntilNextFrame();
        if (left > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left > 1.1 ? left - 1.0 : 0.1));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    const double cpu = bench::processCpuSeconds() - cpuFrom;
    std::printf("busy play: %.1f s measured after %.1f s, %d clicks, score %d: cpu %.3f per wall-clock second, "
                "%.1f frames a second (the game's last frame-rate %d)\n",
                wall, kSettleSeconds, plan.clicks(), game->score, cpu / wall, frames / wall, fps);
    delete game;
    device->drop();
    return 0;
}

// The same plan on a clock moved one frame at a time, so every run draws the same frames.
int counted(int from, int frames) {
    IrrlichtDevice* device = bench::createBenchDevice("BusyPlayBench");
    if (!device)
        return 1;
    sound::RecordingSoundEngine sounds;
    testsupport::TestGame* game = newGame(device, &sounds);
    ClickPlan plan(*game);
    ITimer* timer = device->getTimer();
    const u32 startMs = timer->getTime();
    game->lastFrameTime = startMs;
    int drawn = 0;
    for (int n = 1; n < from + frames; ++n) {
        if (n == from)
            bench::beginCountedFrames();
        const u32 sessionMs = static_cast<u32>(n) * kFrameMs;
        timer->setTime(startMs + sessionMs);
        device->run();
        plan.at(sessionMs);
        if (game->runOnce() && n >= from)
            ++drawn;
    }
    bench::endCountedFrames();
    std::printf("busy play counted: frames %d to %d (%d drawn), %d clicks, score %d, %zu live targets\n", from,
                from + frames - 1, drawn, plan.clicks(), game->score,
                game->targetManager ? game->targetManager->targets.size() : size_t{0});
    std::fflush(stdout);
    bench::holdLastFrameIfAsked();
    delete game;
    device->drop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "count") == 0)
        return counted(argc > 2 ? std::atoi(argv[2]) : 900, argc > 3 ? std::atoi(argv[3]) : 10);
    return realTime(argc > 1 ? std::atof(argv[1]) : 60.0);
}
