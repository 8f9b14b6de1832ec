// The loudness of the game's mix in play: a seeded session driven by a fixed click plan,
// the game's own code and sound engine, recorded through SDL's disk audio driver and measured
// the way loudness meters read a programme; run with and without the mix limiter, and on the
// sounds of an older run directory when one is given, side by side. See bench/README.md.
#include "BenchSupport.h"
#include "TestGame.h"
#include "loudness/LoudnessReading.h"
#include "sound/MixLimiter.h"
#include "sound/SdlSoundEngine.h"

#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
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

// One session's figures, in dB where a level.
struct Figures {
    double seconds = 0, integrated = 0, loudest3s = 0, loudest400ms = 0, samplePeak = 0, truePeak = 0;
    long fullScale = 0;
    double reducedShare = -1; // of the frames played, with the gain turned down; -1: no limiter
    double musicAlone = 0;    // the music at the game's volume, alone, integrated
    int clicks = 0, games = 0, score = 0;
    int mostPlaying = 0; // sounds playing at once, at the most (sampled each frame)
};

// The recording: every sample counted against full scale, then read by the loudness library.
void measure(const fs::path& raw, Figures& f) {
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frames = bytes.size() / kFrameBytes;
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    int peak = 0;
    for (size_t i = 0; i < frames * 2; ++i) {
        int16_t sample;
        std::memcpy(&sample, &bytes[i * 2], 2);
        channels[i % 2][i / 2] = static_cast<float>(sample / kFullScale);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
        if (sample == INT16_MAX || sample == INT16_MIN)
            ++f.fullScale;
    }
    const loudness::LoudnessReading reading(channels, kRate);
    f.seconds = static_cast<double>(frames) / kRate;
    f.integrated = reading.integrated();
    f.loudest3s = reading.loudestShortTerm();
    f.loudest400ms = reading.loudestMomentary();
    f.samplePeak = decibels(peak / kFullScale);
    f.truePeak = reading.truePeakDb();
}

// The music file decoded by the open mixer (in its output format) and read at the volume the
// game plays it at, one lap.
double musicAloneLufs() {
    Mix_Chunk* chunk = Mix_LoadWAV("sfx/funtime.ogg");
    if (!chunk)
        return NAN;
    const auto* data = reinterpret_cast<const int16_t*>(chunk->abuf);
    const size_t frames = chunk->alen / kFrameBytes;
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    for (size_t i = 0; i < frames * 2; ++i)
        channels[i % 2][i / 2] = static_cast<float>(Game::kMusicVolume * data[i] / kFullScale);
    Mix_FreeChunk(chunk);
    return loudness::LoudnessReading(channels, kRate).integrated();
}

// Plays the session from a run directory (the game names its sounds "sfx/..." from there).
bool playSession(const fs::path& runDir, bool limitMix, u32 sessionMs, Figures& f) {
    IrrlichtDevice* device = bench::createBenchDevice("SoundSessionBench", video::EDT_NULL);
    if (!device)
        return false;
    char pattern[] = "/tmp/gorvane-sound-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("SoundSessionBench: mkdtemp");
        return false;
    }
    const fs::path scratch = pattern;
    const fs::path raw = scratch / "session.raw";
    if (chdir(runDir.c_str()) != 0) {
        std::perror(("SoundSessionBench: chdir to " + runDir.string()).c_str());
        return false;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    std::string error;
    sound::SdlSoundEngine* sounds = sound::SdlSoundEngine::open(&error, limitMix);
    if (!sounds) {
        std::fprintf(stderr, "SoundSessionBench: no disk audio device (%s)\n", error.c_str());
        return false;
    }
    f.musicAlone = musicAloneLufs();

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
    u32 nextShotMs = kStartClickMs + kShotEveryMs;
    bool started = false, escaped = false;
    for (u32 now = kFrameMs; now <= sessionMs; now += kFrameMs) {
        while (audioClockMs(raw) < audioStartMs + now)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device->getTimer()->setTime(startMs + now);
        if (!started && now >= kStartClickMs) {
            game->OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
            started = true;
            ++f.games;
        } else if (started && !escaped && now >= nextShotMs && now + kEscapeBeforeEndMs < sessionMs) {
            const bool wasOver = game->gameOver;
            const core::position2d<s32> aim = bench::aimFor(f.clicks, *game);
            device->getCursorControl()->setPosition(aim);
            game->OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, aim.X, aim.Y));
            if (wasOver && !game->gameOver)
                ++f.games;
            ++f.clicks;
            nextShotMs += kShotEveryMs;
        } else if (!escaped && now + kEscapeBeforeEndMs >= sessionMs) {
            game->OnEvent(testsupport::keyEvent(KEY_ESCAPE, true));
            escaped = true;
        }
        game->runOnce();
        f.mostPlaying = std::max(f.mostPlaying, sounds->playingChannelCount());
    }
    f.score = game->score;
    if (const sound::MixLimiter* limiter = sounds->limiter())
        f.reducedShare = static_cast<double>(limiter->framesReduced()) / std::max<uint64_t>(1, limiter->framesPlayed());
    delete game;
    sounds->drop();
    device->drop();
    measure(raw, f);
    fs::remove_all(scratch);
    return true;
}

struct Column {
    const char* name;
    fs::path runDir;
    bool limitMix;
    Figures figures;
};

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (seconds < 10.0) {
        std::fprintf(stderr, "usage: SoundSessionBench [seconds, at least 10] [older run directory]\n");
        return 2;
    }
    const u32 sessionMs = static_cast<u32>(seconds * 1000);
    const fs::path current = testsupport::mediaPath("");
    std::vector<Column> columns;
    if (argc > 2)
        columns.push_back({"before", fs::absolute(argv[2]), false, {}});
    columns.push_back({"no limiter", current, false, {}});
    columns.push_back({"limited", current, true, {}});
    for (Column& column : columns)
        if (!playSession(column.runDir, column.limitMix, sessionMs, column.figures))
            return 1;

    std::printf("\nsession of %.0f s, seed %u; the last column is the game as it plays\n", seconds, kSeed);
    if (argc > 2)
        std::printf("before: the sounds of %s, no limiter\n", argv[2]);
    std::printf("%-28s", "");
    for (const Column& column : columns)
        std::printf("%12s", column.name);
    std::printf("   goal\n");
    const Figures& last = columns.back().figures;
    auto row = [&](const char* label, const char* format, auto value, const char* goal) {
        std::printf("%-28s", label);
        for (const Column& column : columns)
            std::printf(format, value(column.figures));
        std::printf("   %s\n", goal);
    };
    row("recorded s", "%12.1f", [](const Figures& f) { return f.seconds; }, "");
    row("clicks", "%12d", [](const Figures& f) { return f.clicks; }, "");
    row("games", "%12d", [](const Figures& f) { return f.games; }, "");
    row("last score", "%12d", [](const Figures& f) { return f.score; }, "");
    row("integrated LUFS", "%12.1f", [](const Figures& f) { return f.integrated; }, "-23 +/- 1");
    row("loudest 3 s LUFS", "%12.1f", [](const Figures& f) { return f.loudest3s; }, "");
    row("loudest 400 ms LUFS", "%12.1f", [](const Figures& f) { return f.loudest400ms; }, "");
    row("sample peak dBFS", "%12.1f", [](const Figures& f) { return f.samplePeak; }, "");
    row("true peak dBTP", "%12.1f", [](const Figures& f) { return f.truePeak; }, "at most -1");
    row("full-scale samples", "%12ld", [](const Figures& f) { return f.fullScale; }, "none");
    std::printf("%-28s", "gain reduced, % of time");
    for (const Column& column : columns) {
        if (column.figures.reducedShare < 0)
            std::printf("%12s", "off");
        else
            std::printf("%12.2f", column.figures.reducedShare * 100);
    }
    std::printf("   (by 0.1 dB or more)\n");
    row("most sounds at once", "%12d", [](const Figures& f) { return f.mostPlaying; },
        "under the engine's channels");
    row("music alone LUFS", "%12.1f", [](const Figures& f) { return f.musicAlone; }, "(at its volume, one lap)");
    std::printf("last column: integrated %s, true peak %s, full scale %s\n",
                verdict(std::fabs(last.integrated + 23.0) <= 1.0), verdict(last.truePeak <= -1.0),
                verdict(last.fullScale == 0));
    return 0;
}
