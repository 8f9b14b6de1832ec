#include "GameWindow.h"

#include "platform/ErrorReport.h"
#include "Monitors.h"
#include "WindowIcons.h"
#include "XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

using namespace irr;

namespace {

// Everything the engine reads from its window; selected here because the engine, given a
// window with IgnoreInput, selects nothing itself.
constexpr long kInputMask = StructureNotifyMask | FocusChangeMask | ExposureMask | PointerMotionMask |
                            ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask;

// The connection the engine's next XOpenDisplay gets instead of a new one.
Display* handedOver = nullptr;
ErrorReport* lossReport = nullptr;

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The single WINDOW a property holds, or 0.
Window windowProperty(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        value = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data)
        XFree(data);
    return value;
}

// A window manager runs: its check window (EWMH _NET_SUPPORTING_WM_CHECK) exists and names
// itself; a manager that died leaves the root's property behind.
bool windowManagerRuns(Display* display) {
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    const Window candidate = windowProperty(display, DefaultRootWindow(display), check);
    if (!candidate)
        return false;
    XErrorTrap errors(display); // the window may be gone
    const Window self = windowProperty(display, candidate, check);
    return errors.allAccepted() && self == candidate;
}

// The visual the engine picks for OpenGL with these parameters: its GLX 1.3 attribute list,
// first match. A different one makes its GLX window fail on ours.
XVisualInfo* openGLVisual(Display* display, int screen, const SIrrlichtCreationParameters& params) {
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase) || !glXQueryVersion(display, &major, &minor) ||
        !(major == 1 && minor > 2))
        return nullptr;
    const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_RED_SIZE, 4,
                              GLX_GREEN_SIZE, 4,
                              GLX_BLUE_SIZE, 4,
                              GLX_ALPHA_SIZE, params.WithAlphaChannel ? 1 : 0,
                              GLX_DEPTH_SIZE, params.ZBufferBits,
                              GLX_DOUBLEBUFFER, params.Doublebuffer ? True : False,
                              GLX_STENCIL_SIZE, params.Stencilbuffer ? 1 : 0,
                              GLX_SAMPLE_BUFFERS, params.AntiAlias < 2 ? 0 : 1,
                              GLX_SAMPLES, params.AntiAlias < 2 ? 0 : params.AntiAlias,
                              GLX_STEREO, params.Stereobuffer ? True : False,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs)
        return nullptr;
    XVisualInfo* visual = count > 0 ? glXGetVisualFromFBConfig(display, configs[0]) : nullptr;
    XFree(configs);
    return visual;
}

// The engine's plain visual for its software renderers: the first of the deepest it takes.
XVisualInfo* softwareVisual(Display* display, int screen, const SIrrlichtCreationParameters& params) {
    XVisualInfo wanted = {};
    wanted.screen = screen;
    for (wanted.depth = params.WithAlphaChannel ? 32 : 24; wanted.depth >= 16; wanted.depth -= 8) {
        int count = 0;
        if (XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &wanted, &count))
            return visuals;
    }
    return nullptr;
}

// A cursor with no visible pixel: the window wears it from its creation, so the desktop's
// arrow never shows over it, not even before the engine's first frame.
Cursor invisibleCursor(Display* display, Window root) {
    const char noBits[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(display, root, noBits, 1, 1);
    XColor black = {};
    const Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
    return cursor;
}

// The window manager's hint of where the window wants to be.
void setPlace(Display* display, Window window, const core::rect<s32>& monitor) {
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = USPosition | USSize;
        hints->x = monitor.UpperLeftCorner.X;
        hints->y = monitor.UpperLeftCorner.Y;
        hints->width = monitor.getWidth();
        hints->height = monitor.getHeight();
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
}

// What the desktop reads when the window is mapped: class, process, close protocol, the
// full-screen state (EWMH: a property set before mapping is the initial state), the wish to
// bypass the compositor and where it asked to be.
void describeToDesktop(Display* display, Window window, const core::rect<s32>& monitor) {
    XClassHint classHint;
    char instance[] = "gorvane";
    char className[] = "Gorvane";
    classHint.res_name = instance;
    classHint.res_class = className;
    XSetClassHint(display, window, &classHint);

    // _NET_WM_PID means something only together with the machine it runs on.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* hostList[] = {host};
        XTextProperty machine;
        if (XStringListToTextProperty(hostList, 1, &machine)) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
        const long pid = static_cast<long>(getpid());
        XChangeProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
    }

    // The engine takes any message whose type begins with W for this one: offer no other.
    Atom deleteWindow = atom(display, "WM_DELETE_WINDOW");
    XSetWMProtocols(display, window, &deleteWindow, 1);

    const long fullScreen = static_cast<long>(atom(display, "_NET_WM_STATE_FULLSCREEN"));
    XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    // Compositors then show the window unredirected, not composited frame by frame (mutter
    // still plays its own open animation first).
    const long bypassCompositor = 1;
    XChangeProperty(display, window, atom(display, "_NET_WM_BYPASS_COMPOSITOR"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&bypassCompositor), 1);

    setPlace(display, window, monitor);
}

// Xlib calls this when the server is gone; it must not return.
int displayLost(Display*) {
    if (lossReport)
        lossReport->failAtOnce("lost the connection to the X display; the game ends.");
    _exit(1);
}

} // namespace

// The engine's connection is the game's while the device is made; every other call opens a
// new one as usual.
extern "C" Display* XOpenDisplay(const char* name) {
    if (Display* display = handedOver) {
        handedOver = nullptr;
        return display;
    }
    using Open = Display* (*)(const char*);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    return real ? real(name) : nullptr;
}

GameWindow::GameWindow(Display* display, unsigned long window, unsigned long colormap, const core::rect<s32>& monitor)
    : display_(display), window_(window), colormap_(colormap), monitor_(monitor) {}

GameWindow::~GameWindow() {
    XDestroyWindow(display_, window_);
    XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
}

GameWindow* GameWindow::open(Renderer renderer, const SIrrlichtCreationParameters& params, const char** problem) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *problem = "no X display";
        return nullptr;
    }
    const int screen = DefaultScreen(display);
    XVisualInfo* visual = renderer == Renderer::OpenGL ? openGLVisual(display, screen, params)
                                                       : softwareVisual(display, screen, params);
    if (!visual) {
        XCloseDisplay(display);
        *problem = "no suitable visual";
        return nullptr;
    }
    const core::rect<s32> monitor = Monitors::toCover(display);
    const Window root = RootWindow(display, screen);

    XErrorTrap errors(display);
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.background_pixel = 0; // black in every true-colour visual
    attributes.border_pixel = 0;
    attributes.event_mask = kInputMask;
    attributes.cursor = invisibleCursor(display, root);
    const Window window =
        XCreateWindow(display, root, monitor.UpperLeftCorner.X, monitor.UpperLeftCorner.Y,
                      static_cast<unsigned>(monitor.getWidth()), static_cast<unsigned>(monitor.getHeight()), 0,
                      visual->depth, InputOutput, visual->visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWCursor,
                      &attributes);
    XFreeCursor(display, attributes.cursor); // the window keeps it
    XFree(visual);
    describeToDesktop(display, window, monitor);
    if (!errors.allAccepted()) {
        XDestroyWindow(display, window);
        XFreeColormap(display, attributes.colormap);
        XSync(display, False);
        XCloseDisplay(display);
        *problem = "the X server refused the window";
        return nullptr;
    }
    return new GameWindow(display, window, attributes.colormap, monitor);
}

void GameWindow::handTo(SIrrlichtCreationParameters& params) const {
    params.WindowId = reinterpret_cast<void*>(window_);
    params.IgnoreInput = true;
    handedOver = display_;
}

void GameWindow::endHandOver() { handedOver = nullptr; }

bool GameWindow::show(const std::vector<long>& icon) {
    XErrorTrap errors(display_);
    if (!icon.empty())
        XChangeProperty(display_, window_, atom(display_, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    const bool managed = windowManagerRuns(display_);
    XMapRaised(display_, window_);
    // Nobody else gives the focus; the map is done by the time the server reads this.
    if (!managed)
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    return errors.allAccepted();
}

core::dimension2d<u32> GameWindow::size() const {
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display_, window_, &root, &x, &y, &width, &height, &border, &depth);
    return core::dimension2d<u32>(width, height);
}

core::position2d<s32> GameWindow::screenPosition() const {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return core::position2d<s32>(x, y);
}

core::rect<s32> GameWindow::screenArea() const {
    return core::rect<s32>(screenPosition(), core::dimension2d<s32>(size()));
}

bool GameWindow::managed() const { return windowManagerRuns(display_); }

void GameWindow::askFullScreenAgain() {
    const Window root = DefaultRootWindow(display_);
    for (long action : {0L, 1L}) { // _NET_WM_STATE_REMOVE, then _NET_WM_STATE_ADD
        XEvent message = {};
        message.xclient.type = ClientMessage;
        message.xclient.window = window_;
        message.xclient.message_type = atom(display_, "_NET_WM_STATE");
        message.xclient.format = 32;
        message.xclient.data.l[0] = action;
        message.xclient.data.l[1] = static_cast<long>(atom(display_, "_NET_WM_STATE_FULLSCREEN"));
        message.xclient.data.l[3] = 1; // from an application
        XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    }
    XFlush(display_);
}

void GameWindow::followScreen() {
    if (windowManagerRuns(display_))
        return;
    const core::rect<s32> area = screenArea();
    const core::position2d<s32> middle = area.getCenter();
    const core::rect<s32> monitor = Monitors::toCover(display_, &middle);
    if (monitor == area)
        return;
    monitor_ = monitor;
    XMoveResizeWindow(display_, window_, monitor.UpperLeftCorner.X, monitor.UpperLeftCorner.Y,
                      static_cast<unsigned>(monitor.getWidth()), static_cast<unsigned>(monitor.getHeight()));
    setPlace(display_, window_, monitor);
    XFlush(display_);
}

std::vector<long> GameWindow::iconProperty(const std::vector<video::IImage*>& pictures) {
    std::vector<long> property;
    for (video::IImage* picture : pictures) {
        const core::dimension2d<u32> size = picture->getDimension();
        property.push_back(static_cast<long>(size.Width));
        property.push_back(static_cast<long>(size.Height));
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x)
                property.push_back(static_cast<long>(picture->getPixel(x, y).color));
    }
    return property;
}

std::vector<long> GameWindow::gameIcons(video::IVideoDriver* driver) {
    std::vector<video::IImage*> pictures;
    for (const windowicons::Icon& icon : windowicons::kIcons)
        if (video::IImage* picture = driver->createImageFromFile(icon.name))
            pictures.push_back(picture);
    const std::vector<long> property = iconProperty(pictures);
    for (video::IImage* picture : pictures)
        picture->drop();
    return property;
}

void GameWindow::reportDisplayLoss(ErrorReport* report) {
    lossReport = report;
    XSetIOErrorHandler(&displayLost);
}
