// The real game on a 1920x1080 desktop of its own (Xvfb), with no window manager, under
// openbox and under mutter (X11, compositing): the window covers the screen without changing its mode, is named to the desktop
// (WM_CLASS, _NET_WM_PID, _NET_WM_ICON) before it is mapped, shows the desktop, then black,
// then whole frames from the start, shows the title without the test focusing it, starts a
// game on a click in the middle and ends with status 0 after Escape twice. On llvmpipe the
// scaled picture is shown through shared memory.
#include "GameProcess.h"
#include "Mutter.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::isWhite;
using testsupport::Screenshot;
using testsupport::WindowManager;
using testsupport::XWindow;
using testsupport::kBar;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 40.0; // llvmpipe at 1920x1080 on a busy machine is slow
constexpr double kScreenSeconds = 30.0;
constexpr double kExitSeconds = 20.0;

// Whole-screen counts of white, whatever the scale: the title's start line and its "Esc quits"
// give thousands of pixels; in play only the crosshair and the daisies on the lawn are white.
constexpr int kTitleWhite = 2000;
constexpr int kNoTitleWhite = 1500;
// Above the lawn (the same rows scaled or stretched): only the title's lines are white there.
constexpr int kLawnTop = 800;

// What a screenshot of the whole screen shows.
struct Screen {
    Screenshot shot;
    int white = 0;
    double whiteCentreX = 0; // where the white pixels above the lawn lie, on average

    explicit Screen(Screenshot s) : shot(std::move(s)), white(shot.count(isWhite)) {
        double sumX = 0;
        int aboveLawn = 0;
        for (int y = 0; y < std::min(kLawnTop, shot.height()); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (isWhite(shot.pixel(x, y))) {
                    sumX += x;
                    ++aboveLawn;
                }
        whiteCentreX = aboveLawn ? sumX / aboveLawn : 0;
    }
    bool title() const { return white >= kTitleWhite; }
    bool noTitle() const { return shot.valid() && white < kNoTitleWhite; }
    std::string describe() const {
        return shot.path() + ": white " + std::to_string(white) + " (centre x above the lawn " +
               std::to_string(whiteCentreX) + ")";
    }
};

// Screenshots until one shows what is asked for; the last one taken either way.
Screen waitForScreen(GameProcess& game, const std::string& name, const std::function<bool(const Screen&)>& shows,
                     double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (int i = 0;; ++i) {
        Screen screen(game.screenshot(name + "-" + std::to_string(i) + ".png"));
        if (shows(screen) || std::chrono::steady_clock::now() >= deadline || !game.running())
            return screen;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

// Properties of a window, read through a connection of the test's own.
class WindowProperties {
public:
    explicit WindowProperties(unsigned long window) : display_(XOpenDisplay(nullptr)), window_(window) {}
    ~WindowProperties() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool connected() const { return display_ != nullptr; }

    // A format-32 property's values (as Xlib hands them over: C longs); empty when unset.
    std::vector<long> values(const char* name, Atom type) const {
        std::vector<long> result;
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window_, XInternAtom(display_, name, False), 0, 1L << 20, False, type,
                               &actualType, &format, &count, &after, &data) == Success &&
            actualType == type && format == 32)
            result.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data)
            XFree(data);
        return result;
    }
    bool hasState(const char* state) const {
        for (long atom : values("_NET_WM_STATE", XA_ATOM))
            if (static_cast<Atom>(atom) == XInternAtom(display_, state, False))
                return true;
        return false;
    }
    std::string wmClass() const {
        XClassHint hint = {};
        if (!XGetClassHint(display_, window_, &hint))
            return "";
        const std::string text = std::string(hint.res_name) + "/" + hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        return text;
    }

private:
    Display* display_;
    unsigned long window_;
};

// Watches, from a connection and thread of its own, every new top-level window: its
// WM_CLASS when it is mapped, and whether WM_CLASS changed after that.
class MapWatch {
public:
    MapWatch() : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            return;
        XSetErrorHandler(&ignoreErrors); // a window may be gone before it is watched
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
        thread_ = std::thread([this] { watch(); });
    }
    ~MapWatch() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (display_)
            XCloseDisplay(display_);
    }
    // The window's WM_CLASS at its map, or why there is none to tell.
    std::string classAtMap(unsigned long window) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto seen = windows_.find(window);
        if (seen == windows_.end() || !seen->second.mapped)
            return "(not seen mapped)";
        return seen->second.classChangedAfterMap ? "(set after the map)" : seen->second.classAtMap;
    }
    // The window's _NET_WM_BYPASS_COMPOSITOR at its map; -1 when unset or not seen mapped.
    long bypassCompositorAtMap(unsigned long window) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto seen = windows_.find(window);
        return seen == windows_.end() || !seen->second.mapped ? -1 : seen->second.bypassAtMap;
    }

private:
    struct Seen {
        bool mapped = false;
        std::string classAtMap;
        bool classChangedAfterMap = false;
        long bypassAtMap = -1;
    };
    static int ignoreErrors(Display*, XErrorEvent*) { return 0; }

    // A single CARDINAL property's value; -1 when unset.
    long cardinal(unsigned long window, const char* name) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            type == XA_CARDINAL && format == 32 && count == 1)
            value = reinterpret_cast<long*>(data)[0];
        if (data)
            XFree(data);
        return value;
    }

    void watch() {
        const Atom wmClass = XInternAtom(display_, "WM_CLASS", False);
        pollfd connection = {ConnectionNumber(display_), POLLIN, 0};
        while (!stop_) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                std::lock_guard<std::mutex> lock(mutex_);
                if (event.type == CreateNotify) {
                    XSelectInput(display_, event.xcreatewindow.window, StructureNotifyMask | PropertyChangeMask);
                    windows_[event.xcreatewindow.window];
                } else if (event.type == MapNotify && windows_.count(event.xmap.window) &&
                           !windows_[event.xmap.window].mapped) {
                    Seen& seen = windows_[event.xmap.window];
                    seen.mapped = true;
                    XClassHint hint = {};
                    if (XGetClassHint(display_, event.xmap.window, &hint)) {
                        seen.classAtMap = std::string(hint.res_name) + "/" + hint.res_class;
                        XFree(hint.res_name);
                        XFree(hint.res_class);
                    }
                    seen.bypassAtMap = cardinal(event.xmap.window, "_NET_WM_BYPASS_COMPOSITOR");
                } else if (event.type == PropertyNotify && event.xproperty.atom == wmClass &&
                           windows_.count(event.xproperty.window) && windows_[event.xproperty.window].mapped) {
                    windows_[event.xproperty.window].classChangedAfterMap = true;
                }
            }
            poll(&connection, 1, 10);
        }
    }

    Display* display_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<unsigned long, Seen> windows_;
};

enum class Manager { Absent, Openbox, Mutter };

struct Desktop {
    const char* name;
    Manager manager;
};

void PrintTo(const Desktop& d, std::ostream* out) { *out << d.name; }

// The desktop's window manager, running for as long as this lives.
struct RunningManager {
    std::unique_ptr<WindowManager> openbox;
    std::unique_ptr<testsupport::Mutter> mutter;
};

class DesktopFullScreenTest : public ::testing::TestWithParam<Desktop> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::PrivateDisplay::start(kScreenWidth, kScreenHeight));
    }

    // Starts the game, waits for its window to cover the screen; the window is not focused
    // by the test.
    void startCoveringTheScreen(GameProcess& game) {
        ASSERT_TRUE(game.start());
        window = game.findWindow(kStartSeconds);
        ASSERT_TRUE(window.valid()) << "no window; the program " << game.lastExit().describe() << "; stderr "
                                    << game.terminalStderr();
        int x = -1, y = -1, width = 0, height = 0;
        window.waitToCover(0, 0, kScreenWidth, kScreenHeight, kStartSeconds, &x, &y, &width, &height);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(width, kScreenWidth);
        EXPECT_EQ(height, kScreenHeight);
        ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no frame drawn";
    }

    // Starts the parameter's window manager, if any.
    void startManager(RunningManager* manager) {
        switch (GetParam().manager) {
        case Manager::Absent: break;
        case Manager::Openbox:
            manager->openbox = std::make_unique<WindowManager>();
            ASSERT_TRUE(manager->openbox->running()) << "openbox did not start";
            break;
        case Manager::Mutter:
            if (!testsupport::Mutter::installed())
                GTEST_SKIP() << "mutter is not installed (scripts/install-deps.sh installs it)";
            manager->mutter = std::make_unique<testsupport::Mutter>();
            ASSERT_TRUE(manager->mutter->running()) << "mutter did not start";
            break;
        }
    }

    XWindow window;
};

TEST_P(DesktopFullScreenTest, CoversTheScreenIsNamedShowsTheTitleAndPlays) {
    RunningManager manager;
    startManager(&manager);
    if (HasFatalFailure() || IsSkipped())
        return;
    GameProcess game;
    startCoveringTheScreen(game);
    if (HasFatalFailure())
        return;

    const WindowProperties properties(window.id());
    ASSERT_TRUE(properties.connected());
    EXPECT_TRUE(properties.hasState("_NET_WM_STATE_FULLSCREEN")) << "full screen is the window's initial state";
    EXPECT_EQ(properties.wmClass(), "gorvane/Gorvane");
    EXPECT_EQ(properties.values("_NET_WM_PID", XA_CARDINAL), std::vector<long>{game.pid()});
    // The icon: 16, 32 and 48 pixels square, each width, height, then its ARGB pixels.
    const std::vector<long> icon = properties.values("_NET_WM_ICON", XA_CARDINAL);
    size_t at = 0;
    for (long size : {16L, 32L, 48L}) {
        ASSERT_LT(at + 1, icon.size()) << "no " << size << " px icon";
        ASSERT_EQ(icon[at], size);
        ASSERT_EQ(icon[at + 1], size);
        const size_t pixels = at + 2;
        at = pixels + static_cast<size_t>(size * size);
        ASSERT_LE(at, icon.size());
        // Xlib hands format-32 values over sign-extended: the alpha is the low word's top byte.
        const auto alpha = [&icon](size_t i) { return (icon[i] & 0xFFFFFFFFL) >> 24; };
        EXPECT_EQ(alpha(pixels), 0) << "a clear corner";
        EXPECT_EQ(alpha(pixels + static_cast<size_t>(size / 2 * size + size / 2)), 255) << "an opaque middle";
    }
    EXPECT_EQ(at, icon.size());

    int width = 0, height = 0;
    ASSERT_TRUE(testsupport::PrivateDisplay::screenSize(&width, &height));
    EXPECT_EQ(width, kScreenWidth) << "the screen's mode was changed";
    EXPECT_EQ(height, kScreenHeight);

    const Screen title = waitForScreen(game, "title", [](const Screen& s) { return s.title(); }, kScreenSeconds);
    EXPECT_TRUE(title.title()) << "the title is not shown; " << title.describe();

    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    ASSERT_TRUE(testsupport::clickMouse());
    const Screen playing = waitForScreen(game, "playing", [](const Screen& s) { return s.noTitle(); }, kScreenSeconds);
    EXPECT_TRUE(playing.noTitle()) << "a click in the middle does not start a game; " << playing.describe();
    EXPECT_TRUE(game.running());
    EXPECT_TRUE(window.hasFocus()) << "playing, the window has the keyboard";

    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const Screen back = waitForScreen(game, "back", [](const Screen& s) { return s.title(); }, kScreenSeconds);
    EXPECT_TRUE(back.title()) << "Escape does not lead back to the title; " << back.describe();
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
}

// From launch to the first frame, screenshots 50 ms apart: each shows the desktop as it was,
// the black window over the whole screen, or a whole frame (the picture to its edges between
// black bars); never a decorated, clipped or uncleared frame. WM_CLASS is on the window when
// it is mapped, so rules that match at map time find it, and so is the wish to bypass the
// compositor. mutter (its own plugin, without a shell) scales every new normal window in over
// a quarter second whatever the window asks, so there those frames are counted, not failed.
TEST_P(DesktopFullScreenTest, TheStartShowsTheDesktopThenBlackThenWholeFrames) {
    RunningManager manager;
    startManager(&manager);
    if (HasFatalFailure() || IsSkipped())
        return;
    GameProcess game;
    const Screenshot desktop = testsupport::grabScreen(game.path("desktop.png"));
    ASSERT_TRUE(desktop.valid());
    constexpr int kStep = 8; // sampled pixels, both ways
    const auto sampled = [](const std::function<bool(int, int)>& test) {
        for (int y = 0; y < kScreenHeight; y += kStep)
            for (int x = 0; x < kScreenWidth; x += kStep)
                if (!test(x, y))
                    return false;
        return true;
    };
    const auto isDesktop = [&](const Screenshot& shot) {
        return sampled([&](int x, int y) { return shot.pixel(x, y) == desktop.pixel(x, y); });
    };
    const auto isAllBlack = [&](const Screenshot& shot) {
        return sampled([&](int x, int y) { return isBlack(shot.pixel(x, y)); });
    };
    const auto isWholeFrame = [&](const Screenshot& shot) {
        for (int y = 0; y < kScreenHeight; y += kStep) {
            for (int x : {0, kBar - 1, kScreenWidth - kBar, kScreenWidth - 1})
                if (!isBlack(shot.pixel(x, y)))
                    return false;
            for (int x : {kBar + 1, kScreenWidth - kBar - 2})
                if (isBlack(shot.pixel(x, y)))
                    return false;
        }
        return true;
    };

    MapWatch watch;
    ASSERT_TRUE(game.start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    const bool compositorAnimatesTheMap = GetParam().manager == Manager::Mutter;
    int captures = 0, desktops = 0, blacks = 0, animated = 0;
    bool whole = false;
    while (!whole && std::chrono::steady_clock::now() < deadline && game.running()) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        // Read straight from the server: an import takes most of a second, longer than a
        // compositor's open animation.
        const Screenshot shot = testsupport::grabScreen(game.path("start-" + std::to_string(captures++) + ".png"));
        ASSERT_TRUE(shot.valid());
        if (isDesktop(shot))
            ++desktops;
        else if (isAllBlack(shot))
            ++blacks;
        else if (isWholeFrame(shot))
            whole = true;
        else if (compositorAnimatesTheMap)
            ++animated;
        else
            ADD_FAILURE() << "neither the desktop, black nor a whole frame: " << shot.path()
                          << (shot.write() ? "" : " (not written)");
        std::this_thread::sleep_until(next);
    }
    EXPECT_TRUE(whole) << "no whole frame after " << captures << " captures";
    std::printf("%s start: %d captures, %d desktop, %d black, %d of the compositor's open animation, then a whole "
                "frame\n",
                GetParam().name, captures, desktops, blacks, animated);
    EXPECT_GT(desktops, 0) << "not one capture before the window showed";

    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid());
    EXPECT_EQ(watch.classAtMap(window.id()), "gorvane/Gorvane");
    EXPECT_EQ(watch.bypassCompositorAtMap(window.id()), 1) << "compositors are not asked to stand aside";
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(kExitSeconds).exited);
}

// The window wears an invisible cursor from its creation: from the moment it shows under the
// pointer, through the black wait for the first frame, the X server shows no arrow.
TEST_P(DesktopFullScreenTest, NoArrowShowsOverTheWindowFromItsMapToTheFirstFrame) {
    RunningManager manager;
    startManager(&manager);
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    GameProcess game;
    ASSERT_TRUE(game.start());
    window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    int polls = 0, arrows = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kStartSeconds));
    // Until a frame is drawn, and a few polls more.
    for (int after = 0; after < 5 && std::chrono::steady_clock::now() < deadline && game.running(); ++polls) {
        if (game.readFile("log.txt").find("FPS: ") != std::string::npos)
            ++after;
        if (!testsupport::pointerIsHidden())
            ++arrows;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(arrows, 0) << "the arrow showed over the window in " << arrows << " of " << polls << " polls";
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(kExitSeconds).exited);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFullScreenTest,
                         ::testing::Values(Desktop{"NoWindowManager", Manager::Absent},
                                           Desktop{"Openbox", Manager::Openbox}, Desktop{"Mutter", Manager::Mutter}),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

// The 1024x768 picture shown at 1440x1080 in the middle, black bars left and right.
TEST_F(DesktopFullScreenTest, ThePictureIsScaledToFitBetweenBlackBars) {
    GameProcess game;
    startCoveringTheScreen(game);
    if (HasFatalFailure())
        return;
    // The first frame or two after the window grows can still be drawn at its old size (the
    // GL drawable follows a frame late): wait for one that reaches the picture's right edge.
    const auto settledTitle = [](const Screen& s) {
        return s.title() && !isBlack(s.shot.pixel(kScreenWidth - kBar - 2, kScreenHeight / 2));
    };
    const Screen title = waitForScreen(game, "bars", settledTitle, kScreenSeconds);
    ASSERT_TRUE(title.title()) << title.describe();

    int barPixels = 0, blackBarPixels = 0, edgePixels = 0, blackEdgePixels = 0;
    for (int y = 0; y < kScreenHeight; y += 9) {
        for (int x : {0, kBar / 2, kBar - 1, kScreenWidth - kBar, kScreenWidth - kBar / 2, kScreenWidth - 1}) {
            ++barPixels;
            blackBarPixels += isBlack(title.shot.pixel(x, y));
        }
        // The picture's own edge columns show the room, never black.
        for (int x : {kBar + 1, kScreenWidth - kBar - 2}) {
            ++edgePixels;
            blackEdgePixels += isBlack(title.shot.pixel(x, y));
        }
    }
    EXPECT_EQ(blackBarPixels, barPixels) << "the bars are not black; " << title.describe();
    EXPECT_EQ(blackEdgePixels, 0) << "the picture does not reach the bars; " << title.describe();
    EXPECT_NEAR(title.whiteCentreX, kScreenWidth / 2.0, 20.0) << "the title is not centred; " << title.describe();
    // llvmpipe draws in software: the picture is scaled by the CPU and shown in a child
    // window over the engine's, through shared memory.
    EXPECT_EQ(window.coveringChildren(), 1) << "not shown through shared memory";

    ASSERT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(kExitSeconds).exited);
}

} // namespace
