#pragma once
#include <irrlicht.h>

// The main loop's wait between frames. It waits on the engine's X display connection (the
// one given, else the one the OpenGL driver exposes) and ends as soon as input arrives there,
// so a click is handled at once, not at the end of a blind sleep. Without a connection (the
// NULL driver, the software renderer in a window of the engine's making) it sleeps.
class InputWait {
public:
    // watchDisplay false: always the blind sleep (to measure what waking on input gains).
    explicit InputWait(irr::IrrlichtDevice* device, bool watchDisplay = true, void* display = nullptr);

    bool watchesDisplay() const { return display_ != nullptr; }

    // Waits up to ms milliseconds, less when input arrives or a signal comes. Returns at
    // once when events are already waiting to be handled.
    void upTo(double ms);

private:
    void* display_; // the driver's Display*, borrowed; null: sleep
};
