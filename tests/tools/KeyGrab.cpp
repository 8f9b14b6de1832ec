// Another client's keyboard grab, as a desktop makes one for a volume, media or screenshot key
// or a window switcher:
//   keygrab keyboard SECONDS    grabs the whole keyboard for that long
//   keygrab key KEYSYM SECONDS  grabs one key (any modifiers) for that long; pressing it then
//                               grabs the keyboard until it is released
// Prints "grabbed" once the grab is in place, exits 0 when it has let go, 1 when it could not.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    const bool whole = argc == 3 && std::strcmp(argv[1], "keyboard") == 0;
    const bool oneKey = argc == 4 && std::strcmp(argv[1], "key") == 0;
    if (!whole && !oneKey) {
        std::fprintf(stderr, "usage: keygrab keyboard SECONDS | keygrab key KEYSYM SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "keygrab: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const double seconds = std::atof(argv[argc - 1]);
    KeyCode key = 0;
    if (whole) {
        if (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
            std::fprintf(stderr, "keygrab: the keyboard is grabbed already\n");
            return 1;
        }
    } else {
        key = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
        if (!key) {
            std::fprintf(stderr, "keygrab: no key %s\n", argv[2]);
            return 1;
        }
        XGrabKey(display, key, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    std::printf("grabbed\n");
    std::fflush(stdout);
    // Events reach this client during the grab; reading them keeps the connection healthy.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (whole)
        XUngrabKeyboard(display, CurrentTime);
    else
        XUngrabKey(display, key, AnyModifier, root);
    XCloseDisplay(display);
    return 0;
}
