#pragma once

struct _XDisplay; // Xlib's Display

// Whether the game's window still holds the keyboard focus, asked of the X server. The
// engine counts its window inactive on every FocusOut, also when another client only grabs
// the keyboard for a moment (a volume key, a screenshot key, a window switcher just
// started): then the focus itself has not moved and the window is still the active one.
class WindowFocus {
public:
    WindowFocus(_XDisplay* display, unsigned long window) : display_(display), window_(window) {}

    // The X input focus is the window or one of its children.
    bool held() const;

private:
    _XDisplay* display_;   // borrowed
    unsigned long window_;
};
