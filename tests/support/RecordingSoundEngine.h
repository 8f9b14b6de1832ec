#pragma once
#include "sound/ISoundEngine.h"

#include <string>
#include <vector>

namespace sound {

// A sound engine for tests: plays nothing, remembers every play2D call and the state
// of every handle it gave out.
class RecordingSoundEngine : public ISoundEngine {
public:
    struct Play {
        std::string file;
        bool looped = false;
        bool startPaused = false;
        bool track = false;
        E_STREAM_MODE streamMode = ESM_AUTO_DETECT;
        bool enableSoundEffects = false;
    };

    // What the engine knows of a handle it gave out, kept after the handle is dropped.
    struct HandleState {
        std::string file;
        float volume = 1.0f;
        bool stopped = false;
        bool released = false; // the game dropped its reference
    };

    ~RecordingSoundEngine() override;

    ISound* play2D(const char* soundFileName, bool playLooped = false, bool startPaused = false,
                   bool track = false, E_STREAM_MODE streamMode = ESM_AUTO_DETECT,
                   bool enableSoundEffects = false) override;

    const std::vector<Play>& plays() const { return plays_; }
    // Just the file names, in order of play.
    std::vector<std::string> files() const;
    // Handles given out, in order (index 0 is the first tracked play).
    const HandleState& handle(size_t index) const { return *handles_.at(index); }
    size_t handleCount() const { return handles_.size(); }
    // Files that cannot be "played" (no handle, as with a missing file).
    void addMissingFile(const std::string& file) { missing_.push_back(file); }
    void clear() { plays_.clear(); }

private:
    std::vector<Play> plays_;
    std::vector<HandleState*> handles_;
    std::vector<std::string> missing_;
};

} // namespace sound
