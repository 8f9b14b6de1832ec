// The game on a wlroots desktop through Xwayland: sway 1.7, headless, 1920x1080, tiling. The
// window covers the output from the first whole frame (sway tiles a window whose properties
// it has not read at the map, and drops its full-screen state: the game asks again), the
// pointer that sway moves stays on the picture during play, and a switch to another
// workspace (a real focus move) ends the game with 0.
//
// What the rig shows: sway's own full-screen handling and its pointer confinement (pointer
// constraints, asked for by Xwayland when the game grabs the pointer) on relative motion.
// What it cannot: a real GPU's presentation, and the frames sway puts on its output (its
// headless output is read nowhere): the window's own contents are read through Xwayland.
#include "Eventually.h"
#include "GameProcess.h"
#include "PrivateDisplay.h"
#include "SwayDesktop.h"
#include "XwaylandDesktopTest.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using testsupport::eventually;
using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::SwayDesktop;
using testsupport::XWindow;
using testsupport::kBar;
using testsupport::kPictureLeft;
using testsupport::kPictureRight;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kExitSeconds = 20.0;
// After the first picture, the start is still watched this long.
constexpr double kWatchAfterFirstPictureSeconds = 2.0;

using SwayXwaylandTest = testsupport::XwaylandDesktopTest<SwayDesktop>;

// The window as this connection sees it now: its place and size on the screen, and its
// middle row as it last drew it (sway's output itself cannot be read).
struct WindowState {
    bool valid = false;
    int x = 0, y = 0, width = 0, height = 0;
    bool picture = false; // the middle of the row is not black
    bool whole = false;   // a 1920-wide row: black bars of their width, the picture between

    WindowState(Display* display, unsigned long window) {
        Window root = 0, child = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        int wx = 0, wy = 0;
        if (!XGetGeometry(display, window, &root, &wx, &wy, &w, &h, &border, &depth) ||
            !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
            return;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        XImage* row = XGetImage(display, window, 0, height / 2, w, 1, AllPlanes, ZPixmap);
        if (!row)
            return;
        const auto at = [row](int column) {
            const unsigned long p = XGetPixel(row, column, 0);
            return irr::video::SColor(255, (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
        };
        picture = !isBlack(at(width / 2));
        whole = width == kScreenWidth && isBlack(at(0)) && isBlack(at(kBar - 1)) && !isBlack(at(kBar + 1)) &&
                !isBlack(at(kScreenWidth - kBar - 2)) && isBlack(at(kScreenWidth - kBar)) &&
                isBlack(at(kScreenWidth - 1));
        XDestroyImage(row);
        valid = true;
    }
    bool coversOutput() const { return x == 0 && y == 0 && width == kScreenWidth && height == kScreenHeight; }
    std::string describe() const {
        return std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(x) + "," +
               std::to_string(y) + (picture ? (whole ? ", a whole frame" : ", a picture not whole") : ", black");
    }
};

bool fullScreenState(Display* display, unsigned long window) {
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32)
        for (unsigned long i = 0; i < count && !found; ++i)
            found = reinterpret_cast<unsigned long*>(data)[i] == fullScreen;
    if (data)
        XFree(data);
    return found;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; } // the window may go while it is read

TEST_F(SwayXwaylandTest, TheWindowCoversTheOutputFromTheFirstWholeFrame) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(&ignoreErrors);
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(static_cast<int>(kStartSeconds));
    Clock::time_point watchEnd = deadline;
    int polls = 0, blacks = 0, wholes = 0, misplaced = 0, slipped = 0;
    while (Clock::now() < std::min(deadline, watchEnd) && game.running()) {
        const auto next = Clock::now() + std::chrono::milliseconds(50);
        const WindowState seen(display, window.id());
        ++polls;
        if (seen.valid && seen.picture && wholes == 0)
            watchEnd = Clock::now() + std::chrono::milliseconds(static_cast<int>(kWatchAfterFirstPictureSeconds * 1000));
        if (seen.valid && seen.picture && seen.whole && seen.coversOutput()) {
            ++wholes;
        } else if (seen.valid && (seen.picture || wholes > 0)) {
            ++misplaced;
            ADD_FAILURE() << "a picture not on the whole output: " << seen.describe();
        } else {
            ++blacks;
            // Black, but where sway first put it: a slip the game is to mend.
            slipped += seen.valid && !seen.coversOutput() ? 1 : 0;
        }
        std::this_thread::sleep_until(next);
    }
    std::printf("sway start: %d polls, %d black (%d of them not on the whole output), %d whole, %d misplaced\n", polls,
                blacks, slipped, wholes, misplaced);
    EXPECT_GT(wholes, 1) << "no whole frames in " << polls << " polls";
    EXPECT_TRUE(fullScreenState(display, window.id())) << "sway does not hold the window full screen";
    XCloseDisplay(display);

    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

TEST_F(SwayXwaylandTest, ThePointerSwayMovesStaysOnThePictureDuringPlay) {
    ASSERT_TRUE(SwayDesktop::command("seat - cursor set " + std::to_string(kScreenWidth / 2) + " " +
                                     std::to_string(kScreenHeight / 2)));
    GameProcess game;
    ASSERT_TRUE(game.startFocused(nullptr, kStartSeconds, kStartSeconds)) << "under sway";
    ASSERT_TRUE(testsupport::pressKey("space")); // a game in progress

    // From near each edge and corner of the picture, jumps far past it.
    const int left = kPictureLeft + 5, right = kPictureRight - 6, top = 5, bottom = kScreenHeight - 6;
    const int middleX = kScreenWidth / 2, middleY = kScreenHeight / 2;
    const struct {
        int x, y;
    } starts[] = {{left, middleY}, {right, middleY}, {middleX, top}, {middleX, bottom},
                  {left, top},     {right, top},     {left, bottom}, {right, bottom}};
    int outside = 0;
    for (const auto& start : starts)
        for (int jump : {1500, 5000})
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    ASSERT_TRUE(SwayDesktop::command("seat - cursor set " + std::to_string(start.x) + " " +
                                                     std::to_string(start.y)));
                    ASSERT_TRUE(SwayDesktop::movePointerBy(sx * jump, sy * jump));
                    int x = -1, y = -1;
                    // Through sway to Xwayland: wait for it to stop moving.
                    int lastX = -2, lastY = -2;
                    eventually([&] {
                        const bool still = testsupport::mouseLocation(&x, &y) && x == lastX && y == lastY;
                        lastX = x;
                        lastY = y;
                        return still;
                    }, 2.0);
                    if (x < kPictureLeft || x >= kPictureRight || y < 0 || y >= kScreenHeight) {
                        ++outside;
                        ADD_FAILURE() << "from " << start.x << "," << start.y << " by " << sx * jump << ","
                                      << sy * jump << " the pointer left the picture: " << x << "," << y;
                    }
                }
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(game.running()) << game.lastExit().describe();
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

TEST_F(SwayXwaylandTest, AWorkspaceSwitchEndsTheGameWithZero) {
    GameProcess game;
    ASSERT_TRUE(game.startFocused(nullptr, kStartSeconds, kStartSeconds)) << "under sway";
    ASSERT_TRUE(testsupport::pressKey("space")); // a game in progress
    ASSERT_TRUE(SwayDesktop::command("workspace 2"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
    EXPECT_TRUE(SwayDesktop::command("workspace 1"));
}

} // namespace
