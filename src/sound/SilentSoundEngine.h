#pragma once
#include "sound/ISoundEngine.h"

namespace sound {

// Stands in when there is no audio device: plays nothing, hands out no handles.
class SilentSoundEngine : public ISoundEngine {
public:
    ISound* play2D(const char*, bool, bool, bool, E_STREAM_MODE, bool) override { return nullptr; }
};

} // namespace sound
