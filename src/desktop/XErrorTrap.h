#pragma once

struct _XDisplay; // Xlib's Display

// Xlib's default handler ends the process on any error: while one of these lives, errors
// are counted instead, so a refused request can be answered in the game's own way.
class XErrorTrap {
public:
    explicit XErrorTrap(_XDisplay* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server's answer to everything sent so far; true when none was an error.
    bool allAccepted();

private:
    _XDisplay* display_;
    int (*previous_)(_XDisplay*, void*);
};
