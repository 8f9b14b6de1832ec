#include "DesktopWindow.h"

#include "WindowIcons.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <string>

using namespace irr;

namespace {

constexpr long kNetWmStateAdd = 1;     // _NET_WM_STATE action
constexpr long kSourceApplication = 1; // the request comes from an application

// Xlib's default handler ends the process on any error: while one of these lives, errors
// are counted instead, so a refused request leaves the game in its window.
class TrappedErrors {
public:
    explicit TrappedErrors(Display* display) : display_(display) {
        XSync(display_, False);
        count_ = 0;
        previous_ = XSetErrorHandler(&TrappedErrors::count);
    }
    ~TrappedErrors() { XSetErrorHandler(previous_); }
    // Waits for the server's answer to everything sent so far; true when none was an error.
    bool allAccepted() {
        XSync(display_, False);
        return count_ == 0;
    }

private:
    static int count(Display*, XErrorEvent*) {
        ++count_;
        return 0;
    }
    static int count_;
    Display* display_;
    XErrorHandler previous_;
};
int TrappedErrors::count_ = 0;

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

} // namespace

DesktopWindow::DesktopWindow(IrrlichtDevice* device) : device_(device), display_(nullptr), window_(0) {
    video::IVideoDriver* driver = device->getVideoDriver();
    // Only the OpenGL driver fills in these handles; the others leave them zero.
    if (driver->getDriverType() != video::EDT_OPENGL)
        return;
    const video::SExposedVideoData& data = driver->getExposedVideoData();
    display_ = data.OpenGLLinux.X11Display;
    window_ = data.OpenGLLinux.X11Window;
}

std::vector<long> DesktopWindow::iconProperty(const std::vector<video::IImage*>& pictures) {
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

bool DesktopWindow::nameToDesktop() {
    if (!available())
        return false;
    Display* display = static_cast<Display*>(display_);
    TrappedErrors errors(display);

    XClassHint classHint;
    char instance[] = "gorvane";
    char className[] = "Gorvane";
    classHint.res_name = instance;
    classHint.res_class = className;
    XSetClassHint(display, window_, &classHint);

    // _NET_WM_PID means something only together with the machine it runs on.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* hostList[] = {host};
        XTextProperty machine;
        if (XStringListToTextProperty(hostList, 1, &machine)) {
            XSetWMClientMachine(display, window_, &machine);
            XFree(machine.value);
        }
        const long pid = static_cast<long>(getpid());
        XChangeProperty(display, window_, atom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
    }

    std::vector<video::IImage*> pictures;
    for (const windowicons::Icon& icon : windowicons::kIcons)
        if (video::IImage* picture = device_->getVideoDriver()->createImageFromFile(icon.name))
            pictures.push_back(picture);
    const std::vector<long> icon = iconProperty(pictures);
    for (video::IImage* picture : pictures)
        picture->drop();
    if (!icon.empty())
        XChangeProperty(display, window_, atom(display, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    return errors.allAccepted();
}

unsigned long DesktopWindow::windowManager() const {
    if (!available())
        return 0;
    Display* display = static_cast<Display*>(display_);
    // A manager that died leaves its property behind: the check window must name itself too.
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    const Window candidate = windowProperty(display, DefaultRootWindow(display), check);
    if (!candidate)
        return 0;
    TrappedErrors errors(display); // the window may be gone
    const Window self = windowProperty(display, candidate, check);
    return errors.allAccepted() && self == candidate ? candidate : 0;
}

DesktopWindow::FullScreen DesktopWindow::fillScreen() {
    if (!available())
        return FullScreen::NotPossible;
    Display* display = static_cast<Display*>(display_);
    const Window root = DefaultRootWindow(display);
    const Atom state = atom(display, "_NET_WM_STATE");
    const Atom fullScreen = atom(display, "_NET_WM_STATE_FULLSCREEN");

    if (windowManager()) {
        TrappedErrors errors(display);
        // The request the EWMH asks of a mapped window. A manager that has not taken the
        // window in yet reads the state property instead when it does.
        XChangeProperty(display, window_, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&fullScreen), 1);
        XEvent request = {};
        request.xclient.type = ClientMessage;
        request.xclient.window = window_;
        request.xclient.message_type = state;
        request.xclient.format = 32;
        request.xclient.data.l[0] = kNetWmStateAdd;
        request.xclient.data.l[1] = static_cast<long>(fullScreen);
        request.xclient.data.l[2] = 0;
        request.xclient.data.l[3] = kSourceApplication;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        return errors.allAccepted() ? FullScreen::AskedTheManager : FullScreen::NotPossible;
    }

    // Nobody manages the window: it is mapped by now (the server did so at once), so it can
    // be sized, raised and focused directly.
    XWindowAttributes screen;
    if (!XGetWindowAttributes(display, root, &screen))
        return FullScreen::NotPossible;
    TrappedErrors errors(display);
    XMoveResizeWindow(display, window_, 0, 0, static_cast<unsigned>(screen.width),
                      static_cast<unsigned>(screen.height));
    XRaiseWindow(display, window_);
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    return errors.allAccepted() ? FullScreen::SizedItself : FullScreen::NotPossible;
}
