#pragma once

struct _XDisplay; // Xlib's Display

// Tells when the screen's size or its monitors changed (RandR screen-change events). It reads
// them on a connection of its own: the engine reads every event on the window's connection
// and drops what it does not know.
class ScreenWatch {
public:
    ScreenWatch(); // connects to $DISPLAY; watches nothing when it cannot
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // A change came since the last call. Never waits.
    bool changed();

private:
    _XDisplay* display_ = nullptr; // owned
    int eventBase_ = 0;
};
