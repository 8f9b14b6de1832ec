/*
 * Acts as the X server's window manager, but first maps windows in the wrong place and puts them
 * right only when they ask for full screen. The constructor claims the root window and announces
 * itself, then a thread answers map, configure and state requests until the destructor stops it.
 * Constructor, thread and destructor share one X connection without a lock, so they must use it
 * strictly in turn.
 */
#include "MisplacingWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace testsupport {
namespace {

// Xlib's default handler exits the process on an error, so a request to a window just closed would
// end the whole test run. The handler is process-wide and covers other connections too.
int ignoreErrors(Display*, XErrorEvent*) { return 0; } // a window may go at any time
int redirectTaken(Display*, XErrorEvent*) { return 0; }

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

} // namespace

MisplacingWindowManager::MisplacingWindowManager(int screenWidth, int screenHeight, Slip slip)
    : width_(screenWidth), height_(screenHeight), slip_(slip) {
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return;
    const Window root = DefaultRootWindow(display_);
    // Only one client may redirect the root's children: another manager makes this fail.
    XSetErrorHandler(&redirectTaken);
    XSelectInput(display_, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display_, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root, &attributes);
    // The error handler only swallows a refusal, so the mask the server reports for this client
    // shows whether the redirect was granted.
    if (!(attributes.your_event_mask & SubstructureRedirectMask))
        return;
    XSetErrorHandler(&ignoreErrors);

    // Announced as EWMH asks: a check window naming itself, and the full-screen state supported.
    check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom checkAtom = atom(display_, "_NET_SUPPORTING_WM_CHECK");
    // Xlib reads format 32 data as an array of long, even where long has 64 bits.
    const long check = static_cast<long>(check_);
    XChangeProperty(display_, root, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(display_, check_, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    const long supported[] = {static_cast<long>(atom(display_, "_NET_WM_STATE")),
                              static_cast<long>(atom(display_, "_NET_WM_STATE_FULLSCREEN"))};
    XChangeProperty(display_, root, atom(display_, "_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    XSync(display_, False);
    running_ = true;
    // From here the connection belongs to the thread until it is joined.
    thread_ = std::thread([this] { manage(); });
}

MisplacingWindowManager::~MisplacingWindowManager() {
    stop_ = true;
    // Joined before the connection is used again; not joinable when the constructor returned
    // early.
    if (thread_.joinable())
        thread_.join();
    if (!display_)
        return;
    const Window root = DefaultRootWindow(display_);
    // Properties on the root outlive the connection, so they would go on announcing a manager that
    // has left.
    XDeleteProperty(display_, root, atom(display_, "_NET_SUPPORTING_WM_CHECK"));
    XDeleteProperty(display_, root, atom(display_, "_NET_SUPPORTED"));
    if (check_)
        XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
}

void MisplacingWindowManager::manage() {
    const Atom state = atom(display_, "_NET_WM_STATE");
    const Atom fullScreen = atom(display_, "_NET_WM_STATE_FULLSCREEN");
    pollfd connection = {ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
        // Drained before polling, because events Xlib has already read into its queue no longer
        // make the socket readable.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapRequest) {
                const Window window = event.xmaprequest.window;
                if (slip_ == Slip::BelowPanel) {
                    // Full size but moved down: on a 1920x1080 screen the last kPanel rows fall
                    // below the bottom edge.
                    XMoveResizeWindow(display_, window, 0, kPanel, static_cast<unsigned>(width_),
                                      static_cast<unsigned>(height_));
                } else {
                    XMoveResizeWindow(display_, window, kTileLeft, kTileTop,
                                      static_cast<unsigned>(width_ - kTileLeft - kTileRightGap),
                                      static_cast<unsigned>(height_ - kTileTop - kTileBottomGap));
                    // Zero elements empty the list, so a full-screen state set before mapping is
                    // dropped and the client has to ask by message.
                    XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
                }
                XMapWindow(display_, window);
                XSync(display_, False);
                // Focus comes after mapping, since the server refuses it for a window that is not
                // viewable.
                XSetInputFocus(display_, window, RevertToParent, CurrentTime);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                XWindowChanges changes = {};
                changes.x = request.x;
                changes.y = request.y;
                changes.width = request.width;
                changes.height = request.height;
                // The redirect stops the server from applying the client's request, so it is
                // carried out here. The mask drops border and stacking bits, whose fields are not
                // filled in.
                XConfigureWindow(display_, request.window, static_cast<unsigned>(request.value_mask) &
                                     (CWX | CWY | CWWidth | CWHeight), &changes);
            } else if (event.type == ClientMessage && event.xclient.message_type == state &&
                       static_cast<Atom>(event.xclient.data.l[1]) == fullScreen && event.xclient.data.l[0] == 1) {
                // A first value of 1 asks to add the state; removing (0) and toggling (2) are left
                // unanswered.
                ++asks_;
                XMoveResizeWindow(display_, event.xclient.window, 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_));
                const long held = static_cast<long>(fullScreen);
                XChangeProperty(display_, event.xclient.window, state, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&held), 1);
            }
            XFlush(display_);
        }
        // The 10 ms limit lets the loop notice stop_ even when no event arrives.
        poll(&connection, 1, 10);
    }
}

} // namespace testsupport
