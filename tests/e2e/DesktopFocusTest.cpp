// The focus on a real desktop (1920x1080, with no window manager and under openbox): another
// client's keyboard grab never ends the game, a focus that really moves does; the window
// manager's close ends it like Escape on the title; the pointer stays on the picture while the
// game has the focus, is put back on it after an absolute move onto a bar, and is free once
// the game has not the focus.
#include "Eventually.h"
#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <ostream>
#include <thread>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::eventually;
using testsupport::KeyGrab;
using testsupport::OtherWindow;
using testsupport::WindowManager;
using testsupport::XWindow;
using testsupport::kPictureLeft;
using testsupport::kPictureRight;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kExitSeconds = 20.0;
constexpr double kFocusSeconds = 20.0;
constexpr double kGrabSeconds = 1.0;

bool exitedWith(const ExitStatus& status, int code) { return status.exited && !status.timedOut && status.code == code; }

struct Desktop {
    const char* name;
    bool windowManager;
};

void PrintTo(const Desktop& d, std::ostream* out) { *out << d.name; }

class DesktopFocusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::PrivateDisplay::start(kScreenWidth, kScreenHeight)); }

    // Starts the game and waits until it draws and its window has the focus, which nothing
    // but the game (no window manager) or the manager gives it.
    void startFocused(GameProcess& game) { ASSERT_TRUE(game.startFocused(&window, kStartSeconds, kFocusSeconds)); }

    XWindow window;
};

class DesktopFocusOnEachDesktopTest : public DesktopFocusTest, public ::testing::WithParamInterface<Desktop> {};

TEST_P(DesktopFocusOnEachDesktopTest, GrabsByOtherClientsNeverEndTheGameAnotherWindowTakingTheFocusDoes) {
    std::unique_ptr<WindowManager> manager;
    if (GetParam().windowManager) {
        manager = std::make_unique<WindowManager>();
        ASSERT_TRUE(manager->running()) << "openbox did not start";
    }
    GameProcess game;
    startFocused(game);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    ASSERT_TRUE(testsupport::clickMouse()); // a game in progress

    EXPECT_TRUE(KeyGrab::keyboardFor(kGrabSeconds)) << "no keyboard grab";
    {
        KeyGrab f12("F12", kGrabSeconds);
        ASSERT_TRUE(f12.grabbed());
        ASSERT_TRUE(testsupport::pressKey("F12"));
    }
    // Frames go on meanwhile; the game is asked about its focus in every one.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(game.running()) << "a grab ended the game: " << game.lastExit().describe();
    EXPECT_TRUE(window.hasFocus());

    OtherWindow other;
    ASSERT_TRUE(other.valid());
    other.focus();
    EXPECT_TRUE(exitedWith(game.waitForExit(kExitSeconds), 0)) << game.lastExit().describe();
}

// Absolute motion (a tablet, a touch screen, another client's warp) passes the barriers: the
// game puts the pointer back on the picture's nearest point at its next frame. Moved and read
// on a connection of the test's own, so the time it takes is the game's, not a tool's start.
TEST_P(DesktopFocusOnEachDesktopTest, AnAbsoluteMoveOntoABarEndsOnThePicturesNearestPoint) {
    std::unique_ptr<WindowManager> manager;
    if (GetParam().windowManager) {
        manager = std::make_unique<WindowManager>();
        ASSERT_TRUE(manager->running()) << "openbox did not start";
    }
    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    GameProcess game;
    startFocused(game);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testsupport::clickMouse()); // a game in progress
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    const auto pointer = [display, root](int* x, int* y) {
        Window r = 0, child = 0;
        int wx = 0, wy = 0;
        unsigned int buttons = 0;
        return XQueryPointer(display, root, &r, &child, x, y, &wx, &wy, &buttons) != 0;
    };
    const struct {
        int x, y;   // moved to
        int bx, by; // put back to
    } moves[] = {{5, 540, kPictureLeft, 540},
                 {kScreenWidth - 1, 20, kPictureRight - 1, 20},
                 {kPictureLeft - 1, kScreenHeight - 1, kPictureLeft, kScreenHeight - 1}};
    for (const auto& m : moves) {
        XWarpPointer(display, 0, root, 0, 0, 0, 0, m.x, m.y);
        XSync(display, False);
        const auto moved = std::chrono::steady_clock::now();
        int x = -1, y = -1;
        const auto back = [&] { return pointer(&x, &y) && x == m.bx && y == m.by; };
        while (!back() && std::chrono::steady_clock::now() - moved < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(back()) << "moved to " << m.x << "," << m.y << ", the pointer is at " << x << "," << y;
        // The time against the frame rate the game last logged: the loop looks once a frame.
        const std::string log = game.readFile("log.txt");
        const size_t fps = log.rfind("FPS: ");
        std::printf("moved to %d,%d: back on the picture after %.1f ms; last logged %s", m.x, m.y,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - moved).count(),
                    fps == std::string::npos ? "no frame rate\n" : log.substr(fps, log.find('\n', fps) + 1 - fps).c_str());
    }
    XCloseDisplay(display);
    EXPECT_TRUE(game.running()) << game.lastExit().describe();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFocusOnEachDesktopTest,
                         ::testing::Values(Desktop{"NoWindowManager", false}, Desktop{"Openbox", true}),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

// Alt+Tab starts as a grab by the window manager and ends on the other window.
TEST_F(DesktopFocusTest, AltTabToAnotherWindowUnderOpenboxEndsTheGame) {
    WindowManager manager;
    ASSERT_TRUE(manager.running());
    OtherWindow other;
    ASSERT_TRUE(other.valid());
    GameProcess game;
    startFocused(game);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testsupport::pressKey("alt+Tab"));
    EXPECT_TRUE(exitedWith(game.waitForExit(kExitSeconds), 0)) << game.lastExit().describe();
    EXPECT_TRUE(other.window().hasFocus());
}

TEST_F(DesktopFocusTest, TheWindowManagersCloseEndsTheGame) {
    WindowManager manager;
    ASSERT_TRUE(manager.running());
    GameProcess game;
    startFocused(game);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testsupport::pressKey("alt+F4")); // openbox's Close
    EXPECT_TRUE(exitedWith(game.waitForExit(kExitSeconds), 0)) << game.lastExit().describe();
    EXPECT_EQ(game.readFile("errlog.txt"), "");
}

TEST_F(DesktopFocusTest, ThePointerStaysOnThePictureWhileTheGameHasTheFocus) {
    // Where the left bar will be: moved onto the picture when the game takes the focus.
    ASSERT_TRUE(testsupport::moveMouse(10, 10));
    GameProcess game;
    startFocused(game);
    if (HasFatalFailure())
        return;
    int x = -1, y = -1;
    EXPECT_TRUE(eventually([&] { return testsupport::mouseLocation(&x, &y) && x == kPictureLeft && y == 10; }, 10.0))
        << "the pointer is at " << x << "," << y;

    const struct {
        int dx, dy;
        int x, y; // where it stops
    } moves[] = {
        {-500, 300, kPictureLeft, 310},            // onto the left bar
        {3000, 0, kPictureRight - 1, 310},         // across the picture onto the right bar
        {0, 5000, kPictureRight - 1, kScreenHeight - 1},
        {-700, -5000, kPictureRight - 701, 0},
    };
    for (const auto& m : moves) {
        ASSERT_TRUE(testsupport::moveMouseBy(m.dx, m.dy));
        ASSERT_TRUE(testsupport::mouseLocation(&x, &y));
        EXPECT_EQ(x, m.x) << "moved by " << m.dx << "," << m.dy;
        EXPECT_EQ(y, m.y) << "moved by " << m.dx << "," << m.dy;
    }

    OtherWindow other;
    ASSERT_TRUE(other.valid());
    other.focus();
    EXPECT_TRUE(exitedWith(game.waitForExit(kExitSeconds), 0)) << game.lastExit().describe();
    ASSERT_TRUE(testsupport::moveMouseBy(-3000, 0));
    ASSERT_TRUE(testsupport::mouseLocation(&x, &y));
    EXPECT_EQ(x, 0) << "the pointer is still held";
}

// One jump far past a corner, as a fast flick or a pointer with high acceleration makes it,
// from near each edge and corner of the picture: the pointer ends on the picture every time.
TEST_F(DesktopFocusTest, NoJumpHoweverLargeLeavesThePicture) {
    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    GameProcess game;
    startFocused(game);
    if (HasFatalFailure())
        return;
    // Absolute moves pass the fence: they put the pointer at each start.
    const int left = kPictureLeft + 5, right = kPictureRight - 6, top = 5, bottom = kScreenHeight - 6;
    const int middleX = kScreenWidth / 2, middleY = kScreenHeight / 2;
    const struct {
        int x, y;
    } starts[] = {{left, middleY}, {right, middleY}, {middleX, top}, {middleX, bottom},
                  {left, top},     {right, top},     {left, bottom}, {right, bottom}};
    const int jumps[] = {1500, 5000};
    int outside = 0;
    for (const auto& start : starts)
        for (int jump : jumps)
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    ASSERT_TRUE(testsupport::moveMouse(start.x, start.y));
                    ASSERT_TRUE(testsupport::moveMouseBy(sx * jump, sy * jump));
                    int x = -1, y = -1;
                    ASSERT_TRUE(testsupport::mouseLocation(&x, &y));
                    if (x < kPictureLeft || x >= kPictureRight || y < 0 || y >= kScreenHeight) {
                        ++outside;
                        ADD_FAILURE() << "from " << start.x << "," << start.y << " by " << sx * jump << ","
                                      << sy * jump << " the pointer left the picture: " << x << "," << y;
                    }
                }
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(game.running()) << game.lastExit().describe();
}

} // namespace
