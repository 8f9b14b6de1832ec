#pragma once
// The side of a sound output that can wait on a server for as long as the server likes:
// opening, watching and closing the device. DeviceKeeper calls it from its own thread only,
// never while the game could be waiting for it.
#include <string>

namespace sound {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Opens the device; false with the reason in *error. May block.
    virtual bool open(std::string* error) = 0;
    // True once the open device has stopped for good (its server went away), or when it was
    // not found playing at all. Quick.
    virtual bool lost() = 0;
    // Closes what open opened. May block.
    virtual void close() = 0;
    // The keeper is done with the device and its thread is ending: lets go of the library
    // behind it and frees what the library keeps per thread. May block.
    virtual void finish() {}
};

} // namespace sound
