#pragma once
// Sound on SDL2_mixer: every file is decoded whole into a chunk once and cached by path;
// each play takes a free mixer channel, adding channels when all are busy. A limiter on the
// final mix keeps overlapping sounds from clipping.
#include "sound/ISoundEngine.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace sound {

class MixLimiter;
class SdlSound;

class SdlSoundEngine : public ISoundEngine {
public:
    // Opens the default audio device (SDL_AUDIODRIVER picks another). Null when that fails,
    // with SDL's reason in *error. Without limitMix the mix goes out as the mixer sums it, as
    // it did before the limiter (for measuring what the limiter does).
    static SdlSoundEngine* open(std::string* error, bool limitMix = true);

    ISound* play2D(const char* soundFileName, bool playLooped = false, bool startPaused = false,
                   bool track = false, E_STREAM_MODE streamMode = ESM_AUTO_DETECT,
                   bool enableSoundEffects = false) override;
    void silence(const char* soundFileName) override;

    // Files decoded so far (each is decoded once, whatever the number of plays).
    size_t decodedFileCount() const { return chunks_.size(); }
    // Mixer channels that are playing now (paused ones count).
    int playingChannelCount() const;
    // Mixer channels allocated now; grows when more sounds overlap than there were channels.
    int allocatedChannelCount() const;
    // The limiter on the mix; null when it was not asked for or the output format is not its.
    const MixLimiter* limiter() const { return limiter_; }

private:
    friend class SdlSound;

    SdlSoundEngine() = default;
    // Stops every sound, frees every chunk and closes the device. Handles still held by the
    // game become inert: stop/setVolume do nothing and isFinished is true.
    ~SdlSoundEngine() override;

    // The decoded file, or null when it cannot be decoded (said once on stderr per file).
    Mix_Chunk* chunkFor(const std::string& file);
    // A channel that plays nothing, adding channels when all are busy; -1 on failure.
    int freeChannel();
    // True while the handle's play still owns its channel: a later play on the same channel
    // bumps the channel's generation, which cuts the old handle off.
    bool owns(int channel, uint64_t generation) const;
    // Fades the channel out and then halts it (at once when it is paused).
    void fadeOut(int channel);
    void forget(SdlSound* sound) { handles_.erase(sound); }

    MixLimiter* limiter_ = nullptr;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> failedFiles_; // never played again: failed to decode, or silenced
    std::vector<uint64_t> generations_; // per channel: plays started on it
    std::set<SdlSound*> handles_;       // live handles, cut off when the engine goes
};

// A tracked play: knows its channel and which play on that channel it was.
class SdlSound : public ISound {
public:
    void setVolume(float volume) override;
    float getVolume() const override { return volume_; }
    void stop() override;
    bool isFinished() const override;

    // The mixer channel it played on (it may belong to another sound by now).
    int channel() const { return channel_; }

private:
    friend class SdlSoundEngine;

    SdlSound(SdlSoundEngine* engine, int channel, uint64_t generation)
        : engine_(engine), channel_(channel), generation_(generation) {}
    ~SdlSound() override;
    bool ownsChannel() const { return engine_ && engine_->owns(channel_, generation_); }

    SdlSoundEngine* engine_; // null once the engine is gone
    int channel_;
    uint64_t generation_;
    float volume_ = 1.0f;
    bool stopped_ = false;
};

} // namespace sound
