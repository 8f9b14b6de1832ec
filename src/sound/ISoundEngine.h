#pragma once
// The game's sound interface: the few operations it needs of a sound library.
// Objects are reference counted like the engine's: whoever created or was handed
// a pointer with a reference calls drop() once when done.

#include <string>

namespace sound {

enum E_STREAM_MODE {
    ESM_AUTO_DETECT = 0,  // the engine decides; ours decodes whole files, cached
    ESM_STREAMING = 1,    // decode while playing
    ESM_NO_STREAMING = 2, // decode the whole file into memory first
};

class RefCounted {
public:
    void grab() { ++refs_; }
    // Releases one reference; deletes the object when it was the last. Returns true then.
    bool drop() {
        if (--refs_ == 0) {
            delete this;
            return true;
        }
        return false;
    }
    int getReferenceCount() const { return refs_; }

protected:
    virtual ~RefCounted() = default;

private:
    int refs_ = 1;
};

// A tracked, playing sound. Handed out only for tracked plays.
class ISound : public RefCounted {
public:
    // 0 is silent, 1 full scale (linear).
    virtual void setVolume(float volume) = 0;
    virtual float getVolume() const = 0;
    // Stops playback: a fade of a few tens of milliseconds, so that it ends without a click.
    // The sound counts as finished from the call on; the handle stays valid until dropped.
    virtual void stop() = 0;
    virtual bool isFinished() const = 0;
};

class ISoundEngine : public RefCounted {
public:
    // Plays a file (".wav" or ".ogg") on its own. Returns a handle with one reference
    // for the caller only when track is true and the file could be played; otherwise null.
    // Any number of sounds may play at once.
    virtual ISound* play2D(const char* soundFileName, bool playLooped = false,
                           bool startPaused = false, bool track = false,
                           E_STREAM_MODE streamMode = ESM_AUTO_DETECT,
                           bool enableSoundEffects = false) = 0;

    // From now on plays of this file (same path as given to play2D) are silent and say
    // nothing: it failed the media check at start, which has already said so.
    virtual void silence(const char* /*soundFileName*/) {}

    // The file's bytes, as the media check read and judged them: plays of that name (the path
    // given to play2D) are decoded from these, and the file is never opened.
    virtual void provide(const char* /*soundFileName*/, std::string /*bytes*/) {}
};

// A one-shot effect: not looped, not paused, no handle, whole file, no effects.
inline void playOnce(ISoundEngine* engine, const char* soundFileName) {
    engine->play2D(soundFileName, false, false, false, ESM_AUTO_DETECT, false);
}

// The engine for this machine: SDL2_mixer on the default audio device. When no device
// opens at the start it plays silently (after one line on stderr) and keeps trying, so a
// sound server that comes later is used. Never null.
ISoundEngine* createSoundEngine();

// True when the engine's close gave up waiting for a sound server that does not answer and
// left a thread stuck in the server's library: the process must then end with _exit after
// flushing its logs, as exit's handlers and static destructors could wait on that thread.
bool soundThreadLeftBehind();

} // namespace sound
