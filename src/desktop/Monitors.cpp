/*
 * Finds the rectangle the game window should cover and tells whether the server is Xwayland.
 * toCover gathers a point, the RandR monitor list and the current screen size, all asked from the
 * server anew on each call, and leaves the decision to choose, which talks to no server. Where
 * RandR is missing or too old the list is simply empty, and the whole screen is covered.
 */
#include "Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

using namespace irr;

namespace {

// Monitor objects came with RandR 1.5, so 1.4 yields an empty list while 1.5 and 2.0 pass.
std::vector<Monitors::Monitor> randrMonitors(Display* display, Window root) {
    std::vector<Monitors::Monitor> monitors;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5))
        return monitors;
    int count = 0;
    // True asks for active monitors only. The result may be null, which the loop and the free
    // below both allow for.
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; info && i < count; ++i)
        monitors.push_back({core::rect<s32>(info[i].x, info[i].y, info[i].x + info[i].width,
                                            info[i].y + info[i].height),
                            info[i].primary != 0});
    if (info)
        XRRFreeMonitors(info);
    return monitors;
}

// The screen's size now: DisplayWidth and DisplayHeight keep the size at connection time
// unless the connection reads RandR's events, which the engine's does not pass on.
core::rect<s32> wholeScreen(Display* display, Window root) {
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, root, &rootReturn, &x, &y, &width, &height, &border, &depth);
    return core::rect<s32>(0, 0, static_cast<s32>(width), static_cast<s32>(height));
}

} // namespace

core::rect<s32> Monitors::choose(const std::vector<Monitor>& monitors, const core::position2d<s32>& pointer,
                                 const core::rect<s32>& screen) {
    // Right and lower edges are exclusive, so neighbours never share a pixel: with monitors
    // spanning 0 to 1920 and 1920 to 3840, X = 1920 belongs to the second alone. Where areas
    // overlap, the first in the list wins.
    for (const Monitor& m : monitors)
        if (pointer.X >= m.area.UpperLeftCorner.X && pointer.X < m.area.LowerRightCorner.X &&
            pointer.Y >= m.area.UpperLeftCorner.Y && pointer.Y < m.area.LowerRightCorner.Y)
            return m.area;
    for (const Monitor& m : monitors)
        if (m.primary)
            return m.area;
    return monitors.empty() ? screen : monitors.front().area;
}

core::rect<s32> Monitors::toCover(Display* display, const core::position2d<s32>* point) {
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0, child = 0;
    int x = -1, y = -1, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    // False when the pointer is on another screen: then no monitor holds it.
    if (!point && !XQueryPointer(display, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &buttons))
        x = y = -1;
    const core::position2d<s32> at = point ? *point : core::position2d<s32>(x, y);
    return choose(randrMonitors(display, root), at, wholeScreen(display, root));
}

// Xwayland 23.1 and later announce themselves with an extension; earlier ones only by the
// names of their RandR outputs.
bool Monitors::xwayland(Display* display) {
    int opcode = 0, eventBase = 0, errorBase = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &eventBase, &errorBase))
        return true;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return false;
    bool found = false;
    // The Current variant returns the configuration the server already holds, without the slow
    // probing of outputs for changes.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    for (int i = 0; resources && i < resources->noutput && !found; ++i)
        if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
            // Only the first eight characters count, so a numbered name such as XWAYLAND0 matches
            // too. The first match ends the loop, after its output info is freed.
            found = std::strncmp(output->name, "XWAYLAND", 8) == 0;
            XRRFreeOutputInfo(output);
        }
    if (resources)
        XRRFreeScreenResources(resources);
    return found;
}
