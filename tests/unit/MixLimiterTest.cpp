// The limiter on the final mix, on the game's sound engine recorded through SDL's disk driver:
// sounds piling up stay under its ceiling; a single sound passes as it is.
#include "RoomGeometry.h"
#include "TestDevices.h"
#include "TestSounds.h"
#include "loudness/LoudnessReading.h"
#include "sound/MixLimiter.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::kSoundRate;
using testsupport::MixRecording;

namespace {

class MixLimiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/gorvane-limiter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

int loudestSample(const MixRecording& mix) {
    int peak = 0;
    for (const std::vector<int16_t>* channel : {&mix.left, &mix.right})
        for (int16_t sample : *channel)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

double truePeakDb(const MixRecording& mix) {
    std::vector<std::vector<float>> channels(2);
    for (size_t i = 0; i < mix.left.size(); ++i) {
        channels[0].push_back(mix.left[i] / 32768.0f);
        channels[1].push_back(mix.right[i] / 32768.0f);
    }
    return loudness::LoudnessReading(channels, kSoundRate).truePeakDb();
}

// Three shot-like bursts at once (seeded noise falling away over a low thump, each peaking at
// 0.6 of full scale): their sum passes full scale.
TEST_F(MixLimiterTest, APileUpStaysUnderTheCeiling) {
    const std::string burst = dir + "/burst.wav";
    srand(2718);
    testsupport::writeWav(burst, 0.5, [](uint32_t i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double noise = 2.0 * rand() / RAND_MAX - 1.0;
        return 0.6 * std::exp(-t / 0.08) * (0.6 * noise + 0.4 * std::sin(2 * room::kPi * 80.0 * t));
    });
    const double ceiling = 32768.0 * std::pow(10.0, sound::MixLimiter::kCeilingDb / 20.0);
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited" : "as the mixer sums it");
        const MixRecording mix = testsupport::recordMix(0.8, limited, [&](sound::SdlSoundEngine& engine) {
            for (int i = 0; i < 3; ++i)
                sound::playOnce(&engine, burst.c_str());
        });
        ASSERT_EQ(mix.error, "");
        const int peak = loudestSample(mix);
        std::printf("%s: peak %d, %.2f dBTP, %llu frames turned down\n", limited ? "limited" : "unlimited", peak,
                    truePeakDb(mix), static_cast<unsigned long long>(mix.framesReduced));
        if (!limited) {
            EXPECT_GE(peak, 32767) << "the pile-up clips without the limiter";
            continue;
        }
        EXPECT_LE(peak, ceiling + 1.0);
        EXPECT_LE(truePeakDb(mix), -1.0) << "between the samples too";
        EXPECT_GT(truePeakDb(mix), sound::MixLimiter::kCeilingDb - 1.0) << "turned down to the ceiling, not far below";
        EXPECT_GT(mix.framesReduced, 0u);
    }
}

// A quiet tone and the game's loudest single effect come out as the mixer decodes them, to the
// lowest bit (the mixer sums at half level for the limiter's sake), never turned down.
TEST_F(MixLimiterTest, ASingleSoundPassesUnchanged) {
    const std::string quiet = dir + "/quiet.wav";
    testsupport::writeWav(quiet, 0.3, [](uint32_t i) { return 0.1 * std::cos(2 * room::kPi * 1000.0 * i / kSoundRate); });
    for (const std::string& file : {quiet, testsupport::mediaPath("sfx/shotgun2.wav")}) {
        SCOPED_TRACE(file);
        std::vector<int16_t> decoded; // interleaved, as the mixer holds it
        const MixRecording mix = testsupport::recordMix(1.2, true, [&](sound::SdlSoundEngine& engine) {
            if (Mix_Chunk* chunk = Mix_LoadWAV(file.c_str())) {
                const auto* data = reinterpret_cast<const int16_t*>(chunk->abuf);
                decoded.assign(data, data + chunk->alen / sizeof(int16_t));
                Mix_FreeChunk(chunk);
            }
            sound::playOnce(&engine, file.c_str());
        });
        ASSERT_EQ(mix.error, "");
        ASSERT_FALSE(decoded.empty());
        EXPECT_EQ(mix.framesReduced, 0u);
        // Both start at their first sound.
        const auto soundStart = [](auto begin, auto end, size_t step) {
            size_t at = 0;
            for (auto it = begin; it < end && std::abs(*it) <= 1; it += static_cast<long>(step))
                ++at;
            return at;
        };
        const size_t fileAt = soundStart(decoded.begin(), decoded.end(), 2);
        const size_t mixAt = soundStart(mix.left.begin(), mix.left.end(), 1);
        const size_t frames = decoded.size() / 2 - fileAt;
        ASSERT_LE(mixAt + frames, mix.left.size());
        int largestChange = 0;
        for (size_t i = 0; i < frames; ++i) {
            largestChange = std::max(largestChange, std::abs(mix.left[mixAt + i] - decoded[2 * (fileAt + i)]));
            largestChange = std::max(largestChange, std::abs(mix.right[mixAt + i] - decoded[2 * (fileAt + i) + 1]));
        }
        EXPECT_LE(largestChange, 1);
    }
}

// On any output format but the 16-bit one it was written for, the limiter stays out and the
// mixer keeps its full level.
TEST(MixLimiterFormatTest, StaysOutOnOtherFormats) {
    const struct {
        SDL_AudioFormat format;
        bool installed;
    } cases[] = {{AUDIO_S16SYS, true}, {AUDIO_F32SYS, false}, {AUDIO_S32SYS, false}};
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(kSoundRate, c.format, 2, 1024), 0) << Mix_GetError();
        sound::MixLimiter* limiter = sound::MixLimiter::install();
        EXPECT_EQ(limiter != nullptr, c.installed);
        EXPECT_EQ(Mix_MasterVolume(-1), c.installed ? MIX_MAX_VOLUME / 2 : MIX_MAX_VOLUME);
        delete limiter;
        EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME) << "the mixer's level restored";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
