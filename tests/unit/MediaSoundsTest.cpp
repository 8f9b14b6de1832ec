// The generated sound effects and music, read back from the run directory.
#include "TestDevices.h"
#include "loudness/LoudnessReading.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads the generated effects and the music back and checks their headers, lengths, levels and
// ends. Effects are taken straight from the file's bytes by wavSamples, while the music goes
// through decodeWithMixer, which opens and closes SDL audio around each call. Both paths yield
// plain int samples in the 16-bit range, which are divided by kFullScale before they become
// decibels. The rows of kEffects feed two parameterized suites, so a new row gets both the format
// test and the level test, and levelCases adds the music to the second.
constexpr int kSampleRate = 44100;
constexpr double kFullScale = 32768.0;
// The true peaks the generator levels the sounds to: the effects, and the music a little under
// them (the game plays it at a quarter). The limiter on the mix catches their pile-ups.
constexpr double kEffectTruePeakDb = -14.0;
constexpr double kMusicTruePeakDb = -14.5;

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size before they index.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Little-endian, with no range check: the caller makes sure that at + 3 is inside. The top byte is
// made unsigned before its shift because 0x80 or more moved up 24 bits would reach the sign bit of
// an int. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
std::uint32_t u32At(const std::vector<unsigned char>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t u16At(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Checks the length first, so a file cut short gives false instead of a read past its end.
bool tagAt(const std::vector<unsigned char>& bytes, std::size_t at, const char* tag) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// An amplitude of 1.0 gives 0 dB and 0.5 about -6 dB. Zero gives minus infinity, which fails a
// "louder than" check and passes a "quieter than" one.
double decibels(double amplitude) { return 20.0 * std::log10(amplitude); }

// The samples of a mono 16-bit file with the plain 44-byte header (empty when it has another).
std::vector<int> wavSamples(const std::vector<unsigned char>& bytes) {
    std::vector<int> samples;
    if (bytes.size() < 44 || !tagAt(bytes, 36, "data"))
        return samples;
    // The at + 1 bound drops an odd last byte. The cast to int16_t brings the sign back: 0xFFFF
    // becomes -1, not 65535.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(u16At(bytes, at)));
    return samples;
}

// A file decoded the way the game's mixer decodes it (s16 stereo at 44.1 kHz), one vector
// per channel; empty, with the mixer's reason in *error, when it cannot be.
std::vector<std::vector<int>> decodeWithMixer(const std::string& path, std::string* error) {
    std::vector<std::vector<int>> channels;
    // The dummy driver lets the decoding run on a machine with no sound device.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return channels;
    }
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, 1024) == 0) {
        // Mix_LoadWAV converts to the format of the open device, so the device must be opened
        // first. A mono file therefore still comes back as two channels.
        if (Mix_Chunk* chunk = Mix_LoadWAV(path.c_str())) {
            const auto* data = reinterpret_cast<const std::int16_t*>(chunk->abuf);
            // alen counts bytes, and a stereo frame of 16-bit samples takes four.
            const std::size_t frames = chunk->alen / 4;
            channels.assign(2, std::vector<int>(frames));
            for (std::size_t i = 0; i < frames; ++i) {
                channels[0][i] = data[2 * i];
                channels[1][i] = data[2 * i + 1];
            }
            // data points into the chunk's own buffer, so the samples are copied out before this
            // frees it.
            Mix_FreeChunk(chunk);
        } else {
            *error = Mix_GetError();
        }
        Mix_CloseAudio();
    } else {
        *error = Mix_GetError();
    }
    SDL_Quit();
    return channels;
}

struct EffectCase {
    const char* file;
    double minSeconds;
    double maxSeconds;
};

// Durations as the game's sound design asks for them.
const EffectCase kEffects[] = {
    {"shotgun2.wav", 0.7, 1.3},   // blast, then the pump ~0.45 s later
    {"shotgunempty.wav", 0.02, 0.099},
    {"chaching.wav", 0.6, 1.1},
    {"shells.wav", 0.2, 0.35},
    {"squelch0.wav", 0.3, 0.5},
    {"squelch2.wav", 0.18, 0.32},
    {"squawk.wav", 0.4, 0.65},
    {"demon0.wav", 0.4, 0.999},
    {"demon1.wav", 0.4, 0.999},
    {"demondie.wav", 0.75, 1.05},
};

class MediaSoundsEffectTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(MediaSoundsEffectTest, IsCleanMonoPcmOfTheRightLength) {
    const EffectCase& effect = GetParam();
    const std::vector<unsigned char> bytes = readBytes(testsupport::mediaPath(std::string("sfx/") + effect.file));
    // Fatal, because the header reads below index up to byte 43 without a check of their own.
    ASSERT_GT(bytes.size(), 44u) << effect.file << " is missing or empty";

    // The plain 44-byte header the game's loader expects.
    EXPECT_TRUE(tagAt(bytes, 0, "RIFF"));
    // The RIFF size leaves out its own first 8 bytes. One second of sound has 88200 data bytes, so
    // the file is 88244 long and this field holds 88236.
    EXPECT_EQ(u32At(bytes, 4), bytes.size() - 8);
    EXPECT_TRUE(tagAt(bytes, 8, "WAVE"));
    EXPECT_TRUE(tagAt(bytes, 12, "fmt "));
    // A 16-byte format block starting at 20 ends at 36, which is where wavSamples looks for the
    // data tag.
    EXPECT_EQ(u32At(bytes, 16), 16u);
    EXPECT_EQ(u16At(bytes, 20), 1u) << "PCM";
    EXPECT_EQ(u16At(bytes, 22), 1u) << "mono";
    EXPECT_EQ(u32At(bytes, 24), static_cast<std::uint32_t>(kSampleRate));
    EXPECT_EQ(u32At(bytes, 28), static_cast<std::uint32_t>(kSampleRate * 2));
    EXPECT_EQ(u16At(bytes, 32), 2u);
    EXPECT_EQ(u16At(bytes, 34), 16u);
    ASSERT_TRUE(tagAt(bytes, 36, "data"));
    // The data must run to the end of the file, since wavSamples takes everything after byte 44 as
    // sound and would read a trailing chunk as noise.
    ASSERT_EQ(u32At(bytes, 40), bytes.size() - 44);

    const std::vector<int> samples = wavSamples(bytes);
    const double seconds = static_cast<double>(samples.size()) / kSampleRate;
    EXPECT_GE(seconds, effect.minSeconds);
    EXPECT_LE(seconds, effect.maxSeconds);

    int peak = 0;
    for (int sample : samples)
        peak = std::max(peak, std::abs(sample));
    // The two bounds below, -17 and -13.9 dBFS, let the peak lie between about 4629 and 6614.
    const double peakDb = decibels(peak / kFullScale);
    // Levelled on the true peak (below): the samples sit at or a little under it.
    EXPECT_GT(peakDb, kEffectTruePeakDb - 3.0) << "too quiet";
    EXPECT_LT(peakDb, kEffectTruePeakDb + 0.1) << "louder than levelled";

    // Faded at both ends: no click when playback starts or stops.
    constexpr int kEdgeSamples = 4;
    constexpr int kNearSilence = 600; // about -35 dBFS
    for (int i = 0; i < kEdgeSamples; ++i) {
        EXPECT_LT(std::abs(samples[i]), kNearSilence) << "sample " << i;
        EXPECT_LT(std::abs(samples[samples.size() - 1 - i]), kNearSilence) << "sample from end " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, MediaSoundsEffectTest, ::testing::ValuesIn(kEffects),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension goes: shotgun2.wav becomes shotgun2.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The music decoded the way the game's mixer decodes it.
class MediaSoundsMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        std::vector<std::vector<int>> channels = decodeWithMixer(testsupport::mediaPath("sfx/funtime.ogg"), &error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on
        // both channels being there.
        ASSERT_EQ(channels.size(), 2u) << error;
        left_ = std::move(channels[0]);
        right_ = std::move(channels[1]);
        frames_ = left_.size();
    }

    std::size_t frames_ = 0;
    std::vector<int> left_, right_;
};

// Reads the raw bytes because the mixer's output is already converted and would not show the
// file's own rate.
TEST_F(MediaSoundsMusicTest, IsAnOggVorbisAt44100Hz) {
    const std::vector<unsigned char> bytes = readBytes(testsupport::mediaPath("sfx/funtime.ogg"));
    ASSERT_GT(bytes.size(), 64u);
    EXPECT_TRUE(tagAt(bytes, 0, "OggS"));
    const char kIdentification[] = "\x01vorbis";
    // Seven bytes are the 0x01 and the six letters; the literal's closing null is left out of the
    // search.
    const auto header = std::search(bytes.begin(), bytes.end(), kIdentification, kIdentification + 7);
    ASSERT_NE(header, bytes.end());
    const std::size_t at = static_cast<std::size_t>(header - bytes.begin()) + 7;
    // The last byte read below is at + 8, the top byte of the rate.
    ASSERT_LT(at + 9, bytes.size());
    EXPECT_GE(bytes[at + 4], 1u);
    EXPECT_LE(bytes[at + 4], 2u) << "mono or stereo";
    EXPECT_EQ(u32At(bytes, at + 5), static_cast<std::uint32_t>(kSampleRate));
}

TEST_F(MediaSoundsMusicTest, LastsHalfAMinuteToAMinuteAndIsLoud) {
    const double seconds = static_cast<double>(frames_) / kSampleRate;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);

    double sumSquares = 0.0;
    int peak = 0;
    for (std::size_t i = 0; i < frames_; ++i) {
        // The casts keep the sum out of int: two full-scale squares of 2^30 each would already
        // overflow it.
        sumSquares += static_cast<double>(left_[i]) * left_[i] + static_cast<double>(right_[i]) * right_[i];
        peak = std::max({peak, std::abs(left_[i]), std::abs(right_[i])});
    }
    const double rms = std::sqrt(sumSquares / (2.0 * frames_)) / kFullScale;
    // Levelled a little under the effects.
    EXPECT_GT(decibels(rms), kMusicTruePeakDb - 18.5) << "mixed at full level";
    EXPECT_GT(decibels(peak / kFullScale), kMusicTruePeakDb - 1.5);
    EXPECT_LT(decibels(peak / kFullScale), kMusicTruePeakDb + 1.5);

    // Music throughout: every second has sound in it.
    for (std::size_t second = 0; second + 1 <= frames_ / kSampleRate; ++second) {
        // Only whole seconds are measured, so 30.5 seconds of music gets 30 checks and the last
        // half second none. The left channel alone stands for the level.
        double energy = 0.0;
        for (std::size_t i = second * kSampleRate; i < (second + 1) * kSampleRate; ++i)
            energy += static_cast<double>(left_[i]) * left_[i];
        EXPECT_GT(decibels(std::sqrt(energy / kSampleRate) / kFullScale), -44.0) << "second " << second;
    }
}

TEST_F(MediaSoundsMusicTest, LoopsWithoutAJumpAtTheSeam) {
    ASSERT_GT(frames_, 2u);
    for (const std::vector<int>* channel : {&left_, &right_}) {
        const std::vector<int>& samples = *channel;
        double sumSteps = 0.0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            sumSteps += std::abs(samples[i] - samples[i - 1]);
        const double typicalStep = sumSteps / (samples.size() - 1);
        // When the music loops, the last sample is followed by the first, so this is the step
        // heard at the seam. With a typical step of 100 it must stay under 300.
        const int seamStep = std::abs(samples.front() - samples.back());
        EXPECT_LT(seamStep, 3.0 * typicalStep) << "typical step " << typicalStep;

        // Level on both sides of the seam matches: nothing stops or starts there.
        constexpr std::size_t kWindow = kSampleRate / 20;
        double before = 0.0, after = 0.0;
        for (std::size_t i = 0; i < kWindow; ++i) {
            before += std::abs(samples[samples.size() - 1 - i]);
            after += std::abs(samples[i]);
        }
        // The 50 ms on each side (2205 samples) must be within a factor of ten of each other. Both
        // comparisons are strict, so silence on both sides fails too.
        EXPECT_GT(before, 0.1 * after);
        EXPECT_GT(after, 0.1 * before);
    }
}

// Every generated sound: no DC, silent first and last samples (the music is a seamless loop
// instead), and the true peak where the generator sets it.
struct LevelCase {
    std::string file;
    double truePeakDb; // as the generator sets it
    // Chooses the mixer for decoding and waives the check for zero samples at the ends.
    bool loop;
};

std::vector<LevelCase> levelCases() {
    std::vector<LevelCase> cases;
    for (const EffectCase& effect : kEffects)
        cases.push_back({effect.file, kEffectTruePeakDb, false});
    cases.push_back({"funtime.ogg", kMusicTruePeakDb, true});
    return cases;
}

class MediaSoundsLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MediaSoundsLevelTest, HasNoDcSilentEndsAndItsTruePeak) {
    const LevelCase& level = GetParam();
    const std::string path = testsupport::mediaPath("sfx/" + level.file);
    std::vector<std::vector<int>> channels;
    std::string error;
    if (level.loop)
        channels = decodeWithMixer(path, &error);
    else
        channels.push_back(wavSamples(readBytes(path)));
    // Catches a failed mixer decode only. The WAV path always adds one vector, so a missing effect
    // shows up as empty samples in the loop.
    ASSERT_FALSE(channels.empty()) << error;
    std::vector<std::vector<float>> scaledChannels;
    for (const std::vector<int>& samples : channels) {
        ASSERT_FALSE(samples.empty()) << level.file << " is missing or unreadable";
        double sum = 0.0;
        std::vector<float> scaled;
        scaled.reserve(samples.size());
        for (int sample : samples) {
            sum += sample;
            scaled.push_back(static_cast<float>(sample / kFullScale));
        }
        // The mean of the samples is the DC offset, and -60 dB allows about 33 steps of 32768. A
        // mean of exactly zero gives minus infinity and passes.
        const double dcDb = decibels(std::fabs(sum / samples.size()) / kFullScale);
        EXPECT_LE(dcDb, -60.0) << "DC offset";
        scaledChannels.push_back(std::move(scaled));
        if (!level.loop) {
            EXPECT_EQ(samples.front(), 0);
            EXPECT_EQ(samples.back(), 0);
        }
        std::printf("%-17s DC %6.1f dBFS\n", level.file.c_str(), dcDb);
    }
    const loudness::LoudnessReading reading(scaledChannels, kSampleRate);
    std::printf("%-17s true peak %6.2f dBTP (set %.1f), loudest 400 ms %6.1f LUFS\n", level.file.c_str(),
                reading.truePeakDb(), level.truePeakDb, reading.loudestMomentary());
    EXPECT_NEAR(reading.truePeakDb(), level.truePeakDb, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Sounds, MediaSoundsLevelTest, ::testing::ValuesIn(levelCases()),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return info.param.file.substr(0, info.param.file.find('.'));
                         });

} // namespace
