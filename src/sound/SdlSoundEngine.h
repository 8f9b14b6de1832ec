#pragma once
// Sound on SDL2_mixer: every file is decoded whole into a chunk once and cached by path, from
// the bytes provided for it when there are any (the game's), else from the file;
// each play takes a free mixer channel, adding channels up to the game's needs. A limiter on
// the final mix keeps overlapping sounds from clipping.
//
// The device itself is kept by a DeviceKeeper on its own thread: opening it, noticing that
// it stopped, opening it again and closing it never hold the game. While there is no device,
// plays are dropped, except tracked looped ones (the music), which start from their beginning
// when the device comes (back). A one-shot held up by a stalled device is dropped rather than
// let out late with all the others (LateSoundGuard).
#include "sound/DeviceKeeper.h"
#include "sound/ISoundEngine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace sound {

class MixLimiter;
class SdlSound;

class SdlSoundEngine : public ISoundEngine, private DeviceKeeper::Listener {
public:
    // The most mixer channels: more than the game ever plays at once, so that a pile-up of
    // sounds (a stalled device) cannot grow the mix without end.
    static constexpr int kMaxChannels = 16;

    // Opens the default audio device (SDL_AUDIODRIVER picks another). When the first try
    // fails, SDL's reason is in *error; when the device does not answer within a second,
    // *error stays as it was. Either way the engine comes without the device, plays silently,
    // and the device follows when it can. Without
    // limitMix the mix goes out as the mixer sums it, as it did before the limiter (for
    // measuring what the limiter does).
    static SdlSoundEngine* open(std::string* error, bool limitMix = true);

    ISound* play2D(const char* soundFileName, bool playLooped = false, bool startPaused = false,
                   bool track = false, E_STREAM_MODE streamMode = ESM_AUTO_DETECT,
                   bool enableSoundEffects = false) override;
    void silence(const char* soundFileName) override;
    void provide(const char* soundFileName, std::string bytes) override;

    // Files decoded so far (each is decoded once, whatever the number of plays).
    size_t decodedFileCount();
    // Mixer channels that are playing now (paused ones count); 0 without a device.
    int playingChannelCount();
    // Mixer channels allocated now; grows when more sounds overlap than there were channels.
    int allocatedChannelCount();
    // The limiter on the mix; null when it was not asked for, the output format is not its, or
    // there is no device. A new one comes with each opening of the device.
    const MixLimiter* limiter() const { return limiter_; }

private:
    friend class SdlSound;

    explicit SdlSoundEngine(bool limitMix);
    // Stops every sound and closes the device, waiting for that a second at most. Handles still
    // held by the game become inert: stop/setVolume do nothing and isFinished is true.
    ~SdlSoundEngine() override;

    void deviceOpened() override;
    void deviceClosing() override;

    // The rest run with the keeper's lock held, the device open.
    // The decoded file, or null when it cannot be decoded (said once on stderr per file).
    Mix_Chunk* chunkFor(const std::string& file);
    // A channel that plays nothing, adding channels while under the most; -1 when none.
    int freeChannel();
    // Starts the file on a free channel at full volume. The channel, or -1 (said on stderr
    // unless all channels were busy); *generation tells this play from later ones there.
    // A one-shot (not looped) is dropped if the device holds it up.
    int startPlay(const std::string& file, bool looped, bool paused, uint64_t* generation);
    // True while the handle's play still owns its channel: a later play on the same channel
    // bumps the channel's generation, which cuts the old handle off.
    bool owns(int channel, uint64_t generation) const;
    // Fades the channel out and then halts it (at once when it is paused).
    void fadeOut(int channel);
    // Frees the decoded files (their samples are in the device's format of their time).
    void freeChunks();

    const bool limitMix_;
    std::unique_ptr<DeviceKeeper> keeper_;
    MixLimiter* limiter_ = nullptr;
    std::map<std::string, std::string> provided_; // path -> the file's bytes, kept to decode again
    std::map<std::string, Mix_Chunk*> chunks_;
    int chunkRate_ = 0, chunkChannels_ = 0; // the device format the chunks were decoded for
    std::set<std::string> failedFiles_; // never played again: failed to decode, or silenced
    std::vector<uint64_t> generations_; // per channel: plays started on it
    std::set<SdlSound*> handles_;       // live handles, cut off when the engine goes
};

// A tracked play: knows its file, its channel and which play on that channel it was. Its
// state is the engine's to guard: every call takes the engine's lock.
class SdlSound : public ISound {
public:
    void setVolume(float volume) override;
    float getVolume() const override { return volume_; }
    void stop() override;
    bool isFinished() const override;

    // The mixer channel it plays on (it may belong to another sound by now); -1 while it waits
    // for the device.
    int channel() const;

private:
    friend class SdlSoundEngine;

    SdlSound(SdlSoundEngine* engine, std::string file, bool looped, bool paused)
        : engine_(engine), file_(std::move(file)), looped_(looped), paused_(paused) {}
    ~SdlSound() override;
    bool ownsChannel() const { return engine_->owns(channel_, generation_); }

    SdlSoundEngine* engine_; // null once the engine is gone
    const std::string file_;
    const bool looped_;      // looped sounds start again when the device comes back
    const bool paused_;
    int channel_ = -1;
    uint64_t generation_ = 0;
    float volume_ = 1.0f;
    bool stopped_ = false;
};

} // namespace sound
