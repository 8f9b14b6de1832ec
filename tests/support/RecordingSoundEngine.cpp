/*
 * Logs every play2D call and, for a tracked play of a file not marked missing, returns a handle
 * that plays nothing. The handle writes volume, stop and release into a HandleState owned by the
 * engine, so a test can still read them after the handle is gone.
 */
#include "RecordingSoundEngine.h"

#include <algorithm>

namespace sound {
namespace {

class RecordedSound : public ISound {
public:
    explicit RecordedSound(RecordingSoundEngine::HandleState* state) : state_(state) {}
    ~RecordedSound() override { state_->released = true; }
    void setVolume(float volume) override { state_->volume = volume; }
    float getVolume() const override { return state_->volume; }
    void stop() override { state_->stopped = true; }
    bool isFinished() const override { return state_->stopped; }

private:
    RecordingSoundEngine::HandleState* state_; // owned by the engine, outlives the handle
};

} // namespace

// Frees the states but not the handles. Handles write to their state even when destroyed, so they
// have to go before the engine.
RecordingSoundEngine::~RecordingSoundEngine() {
    for (HandleState* state : handles_)
        delete state;
}

ISound* RecordingSoundEngine::play2D(const char* soundFileName, bool playLooped, bool startPaused,
                                     bool track, E_STREAM_MODE streamMode, bool enableSoundEffects) {
    const std::string file = soundFileName ? soundFileName : "";
    plays_.push_back({file, playLooped, startPaused, track, streamMode, enableSoundEffects});
    // The play is logged before this check, so plays() can hold more entries than there are
    // handles, and the two indexes differ.
    if (!track || file.empty() || std::find(missing_.begin(), missing_.end(), file) != missing_.end())
        return nullptr;
    auto* state = new HandleState;
    state->file = file;
    handles_.push_back(state);
    return new RecordedSound(state);
}

std::vector<std::string> RecordingSoundEngine::files() const {
    std::vector<std::string> names;
    for (const Play& play : plays_)
        names.push_back(play.file);
    return names;
}

} // namespace sound
