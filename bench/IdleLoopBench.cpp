// What the main loop costs between frames: Game::run on the title screen for some seconds
// on the NULL driver, where drawing a frame costs next to nothing, as it nearly does on a
// graphics card. Prints the main thread's CPU time per wall-clock second and the game's last
// frame-rate line. A loop that spins between frames keeps a core busy; one that sleeps until
// the next frame is due costs next to nothing, at the same 60 frames a second.
//
//   build/bench/IdleLoopBench [seconds]
#include "BenchSupport.h"
#include "platform/QuitSignals.h"
#include "RecordingSoundEngine.h"
#include "TestGame.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace irr;

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    IrrlichtDevice* device = bench::createBenchDevice("IdleLoopBench", video::EDT_NULL);
    if (!device)
        return 1;
    device->getTimer()->setSpeed(1.0f); // the game's own clock, running in real time
    sound::RecordingSoundEngine sounds;
    auto* game = new testsupport::TestGame(device, &sounds);
    game->highScoreFile = "/dev/null/none"; // never written: no game is played

    // The loop ends as it does on a quit signal, sent from another thread when time is up.
    if (!QuitSignals::install())
        return 1;
    std::thread stopper([seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        std::raise(SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    const double cpuAtStart = bench::threadCpuSeconds();
    game->run(); // prints its "FPS: " lines as the game does
    const double cpu = bench::threadCpuSeconds() - cpuAtStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stopper.join();

    std::printf("main thread: %.3f of a core over %.1f s on the title screen; last FPS: %d\n", cpu / wall, wall,
                device->getVideoDriver()->getFPS());
    delete game;
    device->drop();
    return 0;
}
