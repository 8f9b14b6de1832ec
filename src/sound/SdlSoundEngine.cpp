#include "sound/SdlSoundEngine.h"

#include "sound/AlsaQuiet.h"
#include "sound/MixLimiter.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sound {
namespace {

const int kSampleRateHz = 44100;
const int kOutputChannels = 2;          // stereo
const int kDeviceBufferSamples = 1024;  // ~23 ms at 44.1 kHz
const int kLoopForever = -1;
// A stopped sound fades out over this long instead of being cut mid-wave, which ticks.
const int kStopFadeMs = 30;
// Then the channel is halted. SDL_mixer checks that once per device buffer, on its tick clock:
// the margin of about three buffers lets the fade, counted in samples, finish first.
const int kHaltAfterStopMs = kStopFadeMs + 70;

// A linear fade to silence over the channel's next samples, then silence. Runs on the mixer
// thread as a channel effect, on the channel's own samples in the device format (S16).
struct StopFade {
    int outputChannels;
    int totalFrames;
    int framesLeft;
};

void SDLCALL applyStopFade(int /*channel*/, void* stream, int bytes, void* data) {
    auto* fade = static_cast<StopFade*>(data);
    auto* samples = static_cast<Sint16*>(stream);
    const int frames = bytes / static_cast<int>(sizeof(Sint16)) / fade->outputChannels;
    for (int frame = 0; frame < frames; ++frame) {
        const float gain = static_cast<float>(fade->framesLeft) / static_cast<float>(fade->totalFrames);
        if (fade->framesLeft > 0)
            --fade->framesLeft;
        for (int c = 0; c < fade->outputChannels; ++c) {
            Sint16& sample = samples[frame * fade->outputChannels + c];
            sample = static_cast<Sint16>(std::lround(sample * gain));
        }
    }
}

void SDLCALL freeStopFade(int /*channel*/, void* data) { delete static_cast<StopFade*>(data); }

int mixerVolume(float volume) {
    const float clamped = std::min(1.0f, std::max(0.0f, volume));
    return static_cast<int>(std::lround(clamped * MIX_MAX_VOLUME));
}

} // namespace

SdlSoundEngine* SdlSoundEngine::open(std::string* error, bool limitMix) {
    // Until the device is open or SDL's audio is shut down again (SDL's reason says why).
    AlsaQuiet quietAlsa;
    // SDL would take SIGINT and SIGTERM for a quit event that nobody reads; the game has its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    // Ogg support is optional: without it .ogg files fail to decode one by one, .wav still plays.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kSampleRateHz, AUDIO_S16SYS, kOutputChannels, kDeviceBufferSamples) != 0) {
        *error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL_mixer marks a channel paused with the SDL tick count, which is 0 during the first
    // millisecond after SDL starts: a pause then would not hold.
    while (SDL_GetTicks() == 0)
        SDL_Delay(1);
    auto* engine = new SdlSoundEngine;
    engine->generations_.assign(static_cast<size_t>(Mix_AllocateChannels(-1)), 0);
    if (limitMix)
        engine->limiter_ = MixLimiter::install();
    return engine;
}

SdlSoundEngine::~SdlSoundEngine() {
    Mix_HaltChannel(-1);
    delete limiter_;
    for (SdlSound* sound : handles_)
        sound->engine_ = nullptr;
    handles_.clear();
    for (auto& entry : chunks_)
        Mix_FreeChunk(entry.second);
    chunks_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

ISound* SdlSoundEngine::play2D(const char* soundFileName, bool playLooped, bool startPaused,
                               bool track, E_STREAM_MODE /*streamMode*/, bool /*enableSoundEffects*/) {
    // Every stream mode decodes the whole file: the game's files are short and played often.
    if (!soundFileName)
        return nullptr;
    Mix_Chunk* chunk = chunkFor(soundFileName);
    if (!chunk)
        return nullptr;
    const int channel = freeChannel();
    if (channel < 0) {
        std::fprintf(stderr, "Sound: no mixer channel for %s (%s)\n", soundFileName, Mix_GetError());
        return nullptr;
    }
    // Channel volume outlives the sound that set it: every play starts at full scale.
    Mix_Volume(channel, MIX_MAX_VOLUME);
    if (Mix_PlayChannel(channel, chunk, playLooped ? kLoopForever : 0) < 0) {
        std::fprintf(stderr, "Sound: cannot play %s (%s)\n", soundFileName, Mix_GetError());
        return nullptr;
    }
    const uint64_t generation = ++generations_[static_cast<size_t>(channel)];
    if (startPaused)
        Mix_Pause(channel);
    if (!track)
        return nullptr;
    auto* sound = new SdlSound(this, channel, generation);
    handles_.insert(sound);
    return sound;
}

int SdlSoundEngine::playingChannelCount() const { return Mix_Playing(-1); }

int SdlSoundEngine::allocatedChannelCount() const { return Mix_AllocateChannels(-1); }

void SdlSoundEngine::silence(const char* soundFileName) {
    if (soundFileName)
        failedFiles_.insert(soundFileName);
}

Mix_Chunk* SdlSoundEngine::chunkFor(const std::string& file) {
    // Silenced files may have been decoded before: the refusal comes first.
    if (failedFiles_.count(file))
        return nullptr;
    auto found = chunks_.find(file);
    if (found != chunks_.end())
        return found->second;
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
        std::fprintf(stderr, "Sound: cannot load %s (%s)\n", file.c_str(), Mix_GetError());
        failedFiles_.insert(file);
        return nullptr;
    }
    chunks_[file] = chunk;
    return chunk;
}

int SdlSoundEngine::freeChannel() {
    const int available = Mix_GroupAvailable(-1);
    if (available >= 0)
        return available;
    // All busy: double the channels, so a burst of overlapping sounds costs few reallocations.
    const int before = Mix_AllocateChannels(-1);
    const int after = Mix_AllocateChannels(std::max(1, before * 2));
    if (after <= before)
        return -1;
    generations_.resize(static_cast<size_t>(after), 0);
    return before;
}

void SdlSoundEngine::fadeOut(int channel) {
    int rate = 0, outputChannels = 0;
    Uint16 format = 0;
    // A paused channel makes no sound to fade; the fade works on the S16 samples asked for.
    if (Mix_Paused(channel) || !Mix_QuerySpec(&rate, &format, &outputChannels) || format != AUDIO_S16SYS) {
        Mix_HaltChannel(channel);
        return;
    }
    const int frames = std::max(1, rate * kStopFadeMs / 1000);
    auto* fade = new StopFade{outputChannels, frames, frames};
    if (!Mix_RegisterEffect(channel, applyStopFade, freeStopFade, fade)) {
        delete fade;
        Mix_HaltChannel(channel);
        return;
    }
    // Halting runs freeStopFade.
    Mix_ExpireChannel(channel, kHaltAfterStopMs);
}

bool SdlSoundEngine::owns(int channel, uint64_t generation) const {
    return generations_[static_cast<size_t>(channel)] == generation;
}

SdlSound::~SdlSound() {
    if (engine_)
        engine_->forget(this);
}

void SdlSound::setVolume(float volume) {
    volume_ = volume;
    if (ownsChannel())
        Mix_Volume(channel_, mixerVolume(volume));
}

void SdlSound::stop() {
    if (stopped_ || !ownsChannel())
        return;
    stopped_ = true;
    engine_->fadeOut(channel_);
}

bool SdlSound::isFinished() const { return stopped_ || !ownsChannel() || !Mix_Playing(channel_); }

} // namespace sound
