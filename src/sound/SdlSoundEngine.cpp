#include "sound/SdlSoundEngine.h"

#include "sound/LateSoundGuard.h"
#include "sound/MixLimiter.h"
#include "sound/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sound {
namespace {

const int kLoopForever = -1;
// A stopped sound fades out over this long instead of being cut mid-wave, which ticks.
const int kStopFadeMs = 30;
// Then the channel is halted. SDL_mixer checks that once per device buffer, on its tick clock:
// the margin of about three buffers lets the fade, counted in samples, finish first.
const int kHaltAfterStopMs = kStopFadeMs + 70;
// How long the start waits for the device, and the exit for its close (seconds). An open
// takes tens of milliseconds; a server that does not answer within these never holds the game.
const double kOpenDeadlineSeconds = 1.0;
const double kCloseDeadlineSeconds = 1.0;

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

uint64_t steadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// On the mixer thread, each time it takes the channel's samples: a one-shot held up past the
// window is silenced and its channel halted soon after (not here: halting removes the effects
// that are being run).
void SDLCALL applyLateGuard(int channel, void* stream, int bytes, void* data) {
    auto* guard = static_cast<LateSoundGuard*>(data);
    const bool wasDropped = guard->dropped();
    if (!guard->dropAt(steadyMs()))
        return;
    std::memset(stream, 0, static_cast<size_t>(bytes)); // silence in the signed 16-bit output
    if (!wasDropped)
        Mix_ExpireChannel(channel, 1);
}

void SDLCALL freeLateGuard(int /*channel*/, void* data) { delete static_cast<LateSoundGuard*>(data); }

int mixerVolume(float volume) {
    const float clamped = std::min(1.0f, std::max(0.0f, volume));
    return static_cast<int>(std::lround(clamped * MIX_MAX_VOLUME));
}

} // namespace

SdlSoundEngine* SdlSoundEngine::open(std::string* error, bool limitMix) {
    auto* engine = new SdlSoundEngine(limitMix);
    engine->keeper_->start(kOpenDeadlineSeconds, error);
    return engine;
}

SdlSoundEngine::SdlSoundEngine(bool limitMix)
    : limitMix_(limitMix), keeper_(new DeviceKeeper(new SdlAudioDevice, this)) {}

SdlSoundEngine::~SdlSoundEngine() {
    // The thread runs deviceClosing, which stops every sound, and closes the device; left
    // behind, it touches nothing of ours again.
    const bool closed = keeper_->stop(kCloseDeadlineSeconds);
    for (SdlSound* sound : handles_)
        sound->engine_ = nullptr;
    handles_.clear();
    if (closed)
        freeChunks(); // else the process is on its way out: what the device had stays
    keeper_.reset();
}

void SdlSoundEngine::deviceOpened() {
    int rate = 0, outputChannels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &outputChannels);
    if (rate != chunkRate_ || outputChannels != chunkChannels_) {
        freeChunks();
        chunkRate_ = rate;
        chunkChannels_ = outputChannels;
    }
    generations_.assign(static_cast<size_t>(Mix_AllocateChannels(-1)), 0);
    if (limitMix_)
        limiter_ = MixLimiter::install();
    // The music starts again from its beginning.
    for (SdlSound* sound : handles_)
        if (sound->looped_ && !sound->stopped_) {
            sound->channel_ = startPlay(sound->file_, true, sound->paused_, &sound->generation_);
            if (sound->channel_ >= 0)
                Mix_Volume(sound->channel_, mixerVolume(sound->volume_));
        }
}

void SdlSoundEngine::deviceClosing() {
    Mix_HaltChannel(-1);
    delete limiter_;
    limiter_ = nullptr;
    generations_.clear();
    for (SdlSound* sound : handles_)
        sound->channel_ = -1;
}

ISound* SdlSoundEngine::play2D(const char* soundFileName, bool playLooped, bool startPaused,
                               bool track, E_STREAM_MODE /*streamMode*/, bool /*enableSoundEffects*/) {
    // Every stream mode decodes the whole file: the game's files are short and played often.
    if (!soundFileName)
        return nullptr;
    const std::string file = soundFileName;
    auto lock = keeper_->lock();
    if (failedFiles_.count(file))
        return nullptr;
    const bool waitsForDevice = !keeper_->isOpen();
    if (waitsForDevice && !(track && playLooped))
        return nullptr;
    int channel = -1;
    uint64_t generation = 0;
    if (!waitsForDevice) {
        channel = startPlay(file, playLooped, startPaused, &generation);
        if (channel < 0)
            return nullptr;
    }
    if (!track)
        return nullptr;
    auto* sound = new SdlSound(this, file, playLooped, startPaused);
    sound->channel_ = channel;
    sound->generation_ = generation;
    handles_.insert(sound);
    return sound;
}

int SdlSoundEngine::startPlay(const std::string& file, bool looped, bool paused, uint64_t* generation) {
    const uint64_t requested = steadyMs();
    Mix_Chunk* chunk = chunkFor(file);
    if (!chunk)
        return -1;
    const int channel = freeChannel();
    if (channel < 0)
        return -1; // as many sounds as the game ever needs are playing: this one is not missed
    // Channel volume outlives the sound that set it: every play starts at full scale.
    Mix_Volume(channel, MIX_MAX_VOLUME);
    if (Mix_PlayChannel(channel, chunk, looped ? kLoopForever : 0) < 0) {
        std::fprintf(stderr, "Sound: cannot play %s (%s)\n", file.c_str(), Mix_GetError());
        return -1;
    }
    *generation = ++generations_[static_cast<size_t>(channel)];
    if (paused)
        Mix_Pause(channel);
    if (!looped) {
        auto* guard = new LateSoundGuard(requested);
        if (!Mix_RegisterEffect(channel, applyLateGuard, freeLateGuard, guard))
            delete guard;
    }
    return channel;
}

size_t SdlSoundEngine::decodedFileCount() {
    auto lock = keeper_->lock();
    return chunks_.size();
}

int SdlSoundEngine::playingChannelCount() {
    auto lock = keeper_->lock();
    return keeper_->isOpen() ? Mix_Playing(-1) : 0;
}

int SdlSoundEngine::allocatedChannelCount() {
    auto lock = keeper_->lock();
    return keeper_->isOpen() ? Mix_AllocateChannels(-1) : 0;
}

void SdlSoundEngine::silence(const char* soundFileName) {
    if (!soundFileName)
        return;
    auto lock = keeper_->lock();
    failedFiles_.insert(soundFileName);
}

void SdlSoundEngine::provide(const char* soundFileName, std::string bytes) {
    if (!soundFileName)
        return;
    auto lock = keeper_->lock();
    provided_[soundFileName] = std::move(bytes);
}

Mix_Chunk* SdlSoundEngine::chunkFor(const std::string& file) {
    // Silenced files may have been decoded before: the refusal comes first.
    if (failedFiles_.count(file))
        return nullptr;
    auto found = chunks_.find(file);
    if (found != chunks_.end())
        return found->second;
    // Provided bytes are decoded again when the device comes back in another format.
    const auto given = provided_.find(file);
    Mix_Chunk* chunk =
        given == provided_.end()
            ? Mix_LoadWAV(file.c_str())
            : Mix_LoadWAV_RW(SDL_RWFromConstMem(given->second.data(), static_cast<int>(given->second.size())), 1);
    if (!chunk) {
        std::fprintf(stderr, "Sound: cannot load %s (%s)\n", file.c_str(), Mix_GetError());
        failedFiles_.insert(file);
        return nullptr;
    }
    chunks_[file] = chunk;
    return chunk;
}

void SdlSoundEngine::freeChunks() {
    for (auto& entry : chunks_)
        Mix_FreeChunk(entry.second);
    chunks_.clear();
}

int SdlSoundEngine::freeChannel() {
    const int available = Mix_GroupAvailable(-1);
    if (available >= 0)
        return available;
    // All busy: double the channels, so a burst of overlapping sounds costs few reallocations.
    const int before = Mix_AllocateChannels(-1);
    if (before >= kMaxChannels)
        return -1;
    const int after = Mix_AllocateChannels(std::min(kMaxChannels, std::max(1, before * 2)));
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
    return channel >= 0 && static_cast<size_t>(channel) < generations_.size() &&
           generations_[static_cast<size_t>(channel)] == generation;
}

SdlSound::~SdlSound() {
    if (!engine_)
        return;
    auto lock = engine_->keeper_->lock();
    engine_->handles_.erase(this);
}

int SdlSound::channel() const {
    if (!engine_)
        return channel_;
    auto lock = engine_->keeper_->lock();
    return channel_;
}

void SdlSound::setVolume(float volume) {
    if (!engine_) {
        volume_ = volume;
        return;
    }
    auto lock = engine_->keeper_->lock();
    volume_ = volume;
    if (engine_->keeper_->isOpen() && ownsChannel())
        Mix_Volume(channel_, mixerVolume(volume));
}

void SdlSound::stop() {
    if (stopped_ || !engine_)
        return;
    auto lock = engine_->keeper_->lock();
    stopped_ = true;
    if (engine_->keeper_->isOpen() && ownsChannel())
        engine_->fadeOut(channel_);
}

bool SdlSound::isFinished() const {
    if (!engine_)
        return true;
    auto lock = engine_->keeper_->lock();
    if (stopped_)
        return true;
    if (!engine_->keeper_->isOpen() || channel_ < 0)
        return !looped_; // a looped sound starts again with the device
    return !ownsChannel() || !Mix_Playing(channel_);
}

} // namespace sound
