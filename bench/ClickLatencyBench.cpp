// How long a click waits before the game handles it, on the idle title screen: Game::run on
// an OpenGL window, another X client pressing the left button in it at spread-out moments
// (a ButtonPress sent through the server, as input arrives), and the time from the send to
// OnEvent. Once with the wait that wakes on input, once with the blind sleep between frames.
// The room and the title picture are hidden so that a frame costs little, as on a graphics
// card: under llvmpipe a full title frame outlasts the frame period and the loop never waits.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/ClickLatencyBench [clicks]
#include "BenchSupport.h"
#include "GameProcess.h"
#include "platform/QuitSignals.h"
#include "RecordingSoundEngine.h"
#include "TestGame.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kClickTimeoutSeconds = 2.0;

// Notes when each click reaches the game and keeps it on the title screen.
class TimedGame : public testsupport::TestGame {
public:
    using TestGame::TestGame;
    bool OnEvent(const SEvent& event) override {
        if (event.EventType == EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN) {
            handledAt = Clock::now();
            ++handled;
            return true;
        }
        return TestGame::OnEvent(event);
    }
    Clock::time_point handledAt;
    std::atomic<int> handled{0};
};

struct Latencies {
    std::vector<double> ms;
    int lost = 0;
};

// Clicks from another connection, each once the one before was handled; then ends the loop.
Latencies clickAndMeasure(TimedGame& game, unsigned long window, int clicks) {
    Latencies result;
    Display* other = XOpenDisplay(nullptr);
    if (!other) {
        result.lost = clicks;
        std::raise(SIGTERM);
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the loop settles
    for (int i = 0; i < clicks; ++i) {
        // Spread over the frame period and beyond, in a fixed order.
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + (i * 7919) % 29000));
        const int before = game.handled;
        const Clock::time_point sent = Clock::now();
        testsupport::sendLeftButtonPress(other, window, 512, 384);
        const Clock::time_point deadline = sent + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(kClickTimeoutSeconds));
        while (game.handled == before && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (game.handled == before)
            ++result.lost;
        else
            result.ms.push_back(std::chrono::duration<double, std::milli>(game.handledAt - sent).count());
    }
    XCloseDisplay(other);
    std::raise(SIGTERM); // ends the loop as a quit signal does
    return result;
}

bool measure(bool wakeOnInput, int clicks) {
    IrrlichtDevice* device = bench::createBenchDevice("ClickLatencyBench");
    if (!device)
        return false;
    device->getTimer()->setSpeed(1.0f); // the game's own clock, in real time
    sound::RecordingSoundEngine sounds;
    auto* game = new TimedGame(device, &sounds);
    game->highScoreFile = "/dev/null/none"; // never written: no game is played
    game->wakeOnInput = wakeOnInput;
    game->walls->setVisible(false);
    game->titleImage->setVisible(false);

    QuitSignals::reset();
    const unsigned long window = device->getVideoDriver()->getExposedVideoData().OpenGLLinux.X11Window;
    Latencies latencies;
    std::thread clicker([&] { latencies = clickAndMeasure(*game, window, clicks); });
    const auto start = Clock::now();
    const double cpuAtStart = bench::threadCpuSeconds();
    game->run();
    const double cpu = bench::threadCpuSeconds() - cpuAtStart;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    clicker.join();

    // A click that arrives while a frame is drawn waits for the frame either way; one that
    // arrives during the wait between frames is what the two ways differ in.
    size_t withinOneMs = 0;
    for (double ms : latencies.ms)
        withinOneMs += ms <= 1.0;
    std::printf("%-21s clicks %zu, within 1 ms %3.0f %%, p50 %6.3f ms, p90 %6.3f ms, max %6.3f ms, lost %d, "
                "main thread %.3f of a core, last FPS %d\n",
                wakeOnInput ? "wait wakes on input:" : "blind sleep:", latencies.ms.size(),
                latencies.ms.empty() ? 0.0 : 100.0 * withinOneMs / latencies.ms.size(),
                bench::percentile(latencies.ms, 0.5), bench::percentile(latencies.ms, 0.9),
                bench::percentile(latencies.ms, 1.0), latencies.lost, cpu / wall, device->getVideoDriver()->getFPS());
    delete game;
    device->closeDevice();
    device->run();
    device->drop();
    return latencies.lost == 0;
}

} // namespace

int main(int argc, char** argv) {
    const int clicks = argc > 1 ? std::atoi(argv[1]) : 100;
    if (!QuitSignals::install())
        return 1;
    const bool blind = measure(false, clicks);
    const bool waking = measure(true, clicks);
    return blind && waking ? 0 : 1;
}
