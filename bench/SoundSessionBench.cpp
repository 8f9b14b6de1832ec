// The loudness of the game's mix in play: a seeded session driven by a fixed click plan,
// the game's own code and sound engine, recorded through SDL's disk audio driver and measured
// the way loudness meters read a programme. See bench/README.md.
#include "BenchSupport.h"
#include "TestGame.h"
#include "sound/LoudnessMeter.h"
#include "sound/SdlSoundEngine.h"
#include "sound/TruePeak.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace irr;

namespace {

constexpr unsigned kSeed = 1919;
constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;          // the device's s16 stereo
constexpr u32 kFrameMs = 17;            // the game's frames, on the audio clock
constexpr u32 kStartClickMs = 500;      // the title screen's click
constexpr u32 kShotEveryMs = 450;
constexpr u32 kEscapeBeforeEndMs = 4000; // back to the title screen: the music stops
constexpr double kFullScale = 32768.0;

double decibels(double amplitude) { return 20.0 * std::log10(amplitude); }

// Milliseconds of audio the device has written so far.
u32 audioClockMs(const fs::path& raw) {
    std::error_code error;
    const uintmax_t bytes = fs::file_size(raw, error);
    return error ? 0 : static_cast<u32>(bytes * 1000 / (kRate * kFrameBytes));
}

// Where the plan aims its n-th shot: every fourth at the empty sky above the wall, the others
// at a live target chosen by turn, or the middle of the room when there is none.
core::position2d<s32> aimFor(int shot, Game& game) {
    if (shot % 4 == 3 || !game.targetManager)
        return core::position2d<s32>(100 + (shot * 131) % 800, 40);
    std::vector<Target*> live;
    for (Target* target : game.targetManager->targets)
        if (!target->dead && target->sn)
            live.push_back(target);
    if (live.empty())
        return core::position2d<s32>(512, 400);
    Target* target = live[static_cast<size_t>(shot) % live.size()];
    return game.smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
        target->sn->getAbsolutePosition(), game.smgr->getActiveCamera());
}

struct Figures {
    double seconds, integrated, loudest3s, samplePeak, truePeak;
    long fullScale;
};

Figures measure(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frames = bytes.size() / kFrameBytes;
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    Figures f{static_cast<double>(frames) / kRate, 0, 0, 0, 0, 0};
    int peak = 0;
    for (size_t i = 0; i < frames * 2; ++i) {
        int16_t sample;
        std::memcpy(&sample, &bytes[i * 2], 2);
        channels[i % 2][i / 2] = static_cast<float>(sample / kFullScale);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
        if (sample == INT16_MAX || sample == INT16_MIN)
            ++f.fullScale;
    }
    const sound::LoudnessMeter meter(channels, kRate);
    f.integrated = meter.integrated();
    f.loudest3s = meter.loudestShortTerm();
    f.samplePeak = decibels(peak / kFullScale);
    f.truePeak = decibels(std::max(sound::truePeak(channels[0]), sound::truePeak(channels[1])));
    return f;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (seconds < 10.0) {
        std::fprintf(stderr, "SoundSessionBench: give at least 10 seconds\n");
        return 2;
    }
    const u32 sessionMs = static_cast<u32>(seconds * 1000);

    IrrlichtDevice* device = bench::createBenchDevice("SoundSessionBench", video::EDT_NULL);
    if (!device)
        return 1;
    char pattern[] = "/tmp/gorvane-sound-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("SoundSessionBench: mkdtemp");
        return 1;
    }
    const fs::path scratch = pattern;
    const fs::path raw = scratch / "session.raw";
    // The game names its sounds "sfx/..." from its run directory.
    if (chdir(testsupport::mediaPath("").c_str()) != 0) {
        std::perror("SoundSessionBench: chdir to the run directory");
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::string error;
    sound::SdlSoundEngine* sounds = sound::SdlSoundEngine::open(&error);
    if (!sounds) {
        std::fprintf(stderr, "SoundSessionBench: no disk audio device (%s)\n", error.c_str());
        return 1;
    }

    testsupport::addLightAndCamera(device->getSceneManager());
    srand(kSeed);
    auto* game = new testsupport::TestGame(device, sounds);
    game->highScoreFile = (scratch / "woo.yay").string();
    game->lastFrameTime = device->getTimer()->getTime();
    const u32 startMs = device->getTimer()->getTime();

    // The game's clock follows the audio the device has written, frame by frame, so every
    // sound lands where the plan puts it whatever the machine's load. The recording's start,
    // while the game was being set up, is silence, which the loudness gate leaves out.
    const u32 audioStartMs = audioClockMs(raw);
    int shots = 0, games = 0;
    u32 nextShotMs = kStartClickMs + kShotEveryMs;
    bool started = false, escaped = false;
    for (u32 now = kFrameMs; now <= sessionMs; now += kFrameMs) {
        while (audioClockMs(raw) < audioStartMs + now)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device->getTimer()->setTime(startMs + now);
        if (!started && now >= kStartClickMs) {
            game->OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
            started = true;
            ++games;
        } else if (started && !escaped && now >= nextShotMs && now + kEscapeBeforeEndMs < sessionMs) {
            const bool wasOver = game->gameOver;
            const core::position2d<s32> aim = aimFor(shots, *game);
            device->getCursorControl()->setPosition(aim);
            game->OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, aim.X, aim.Y));
            if (wasOver && !game->gameOver)
                ++games;
            ++shots;
            nextShotMs += kShotEveryMs;
        } else if (!escaped && now + kEscapeBeforeEndMs >= sessionMs) {
            game->OnEvent(testsupport::keyEvent(KEY_ESCAPE, true));
            escaped = true;
        }
        game->runOnce();
    }
    const int score = game->score;
    delete game;
    sounds->drop();
    device->drop();

    const Figures f = measure(raw);
    std::printf("session: %.1f s recorded, %d clicks, %d game(s), last score %d (seed %u)\n", f.seconds, shots,
                games, score, kSeed);
    std::printf("  integrated loudness %7.1f LUFS   goal -27 to -21 LUFS   %s\n", f.integrated,
                verdict(f.integrated >= -27.0 && f.integrated <= -21.0));
    std::printf("  loudest 3 s         %7.1f LUFS   (short-term; no goal of its own)\n", f.loudest3s);
    std::printf("  sample peak         %7.1f dBFS   (no goal of its own)\n", f.samplePeak);
    std::printf("  true peak           %7.1f dBTP   goal at most -1 dBTP   %s\n", f.truePeak,
                verdict(f.truePeak <= -1.0));
    std::printf("  full-scale samples  %7ld        goal none              %s\n", f.fullScale,
                verdict(f.fullScale == 0));
    fs::remove_all(scratch);
    return 0;
}
