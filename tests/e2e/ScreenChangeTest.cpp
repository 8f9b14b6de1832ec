// A screen change during play with no window manager (xrandr -s, 1920x1080 down to 1280x1024
// and back): the window takes the monitor's new rectangle, the picture is fitted to it
// between black bars, and the fence keeps the pointer on it, each time.
//
// Xvfb frees a mode made by `xrandr --newmode` when that xrandr exits, before `--addmode`
// can name it: the test makes the mode on a connection of its own that it keeps open.
#include "Eventually.h"
#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::eventually;
using testsupport::Screenshot;
using testsupport::XWindow;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kFollowSeconds = 20.0;
constexpr double kExitSeconds = 20.0;

// A 1280x1024 mode (VESA timings) on the screen's output, held while this lives.
class ExtraMode {
public:
    ExtraMode() : display_(XOpenDisplay(nullptr)) {
        if (!display_)
            return;
        const Window root = DefaultRootWindow(display_);
        XRRScreenResources* resources = XRRGetScreenResources(display_, root);
        if (!resources || resources->noutput < 1)
            return;
        char name[] = "1280x1024";
        XRRModeInfo mode = {};
        mode.width = 1280;
        mode.height = 1024;
        mode.dotClock = 108000000;
        mode.hSyncStart = 1328;
        mode.hSyncEnd = 1440;
        mode.hTotal = 1688;
        mode.vSyncStart = 1025;
        mode.vSyncEnd = 1028;
        mode.vTotal = 1066;
        mode.name = name;
        mode.nameLength = static_cast<unsigned>(std::strlen(name));
        const RRMode id = XRRCreateMode(display_, root, &mode);
        XRRAddOutputMode(display_, resources->outputs[0], id);
        XRRFreeScreenResources(resources);
        XSync(display_, False);
        added_ = id != 0;
    }
    ~ExtraMode() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool added() const { return added_; }

private:
    Display* display_;
    bool added_ = false;
};

TEST(ScreenChangeTest, WithNoWindowManagerTheWindowPictureAndFenceFollowBothWays) {
    ASSERT_TRUE(testsupport::PrivateDisplay::start(kScreenWidth, kScreenHeight));
    ExtraMode mode;
    ASSERT_TRUE(mode.added());
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no frame drawn";
    ASSERT_TRUE(eventually([&window] { return window.hasFocus(); }, kStartSeconds));
    ASSERT_TRUE(testsupport::moveMouse(kScreenWidth / 2, kScreenHeight / 2));
    ASSERT_TRUE(testsupport::clickMouse()); // a game in progress

    const struct {
        int width, height;
        int left, top, right, bottom; // the picture, right and bottom one past its last pixel
    } screens[] = {
        {1280, 1024, 0, 32, 1280, 992},   // 1280x960 between bars above and below
        {1920, 1080, 240, 0, 1680, 1080}, // 1440x1080 between bars left and right
    };
    for (const auto& s : screens) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        SCOPED_TRACE(size);
        ASSERT_TRUE(testsupport::runCommand({"xrandr", "-s", size}).ok());
        int x = -1, y = -1, width = 0, height = 0;
        window.waitToCover(0, 0, s.width, s.height, kFollowSeconds, &x, &y, &width, &height);
        EXPECT_TRUE(x == 0 && y == 0 && width == s.width && height == s.height)
            << "the window is " << width << "x" << height << " at " << x << "," << y;

        // The bars black, the picture's edge rows and columns not.
        int shots = 0;
        const auto fitted = [&](const Screenshot& shot) {
            if (shot.width() != s.width || shot.height() != s.height)
                return false;
            for (int i = 0; i < 64; ++i) {
                const int across = s.left + (s.right - s.left - 1) * i / 63, down = s.top + (s.bottom - s.top - 1) * i / 63;
                if ((s.top > 0 && (!isBlack(shot.pixel(across, s.top - 1)) || !isBlack(shot.pixel(across, s.bottom)) ||
                                   isBlack(shot.pixel(across, s.top + 1)) || isBlack(shot.pixel(across, s.bottom - 2)))) ||
                    (s.left > 0 && (!isBlack(shot.pixel(s.left - 1, down)) || !isBlack(shot.pixel(s.right, down)) ||
                                    isBlack(shot.pixel(s.left + 1, down)) || isBlack(shot.pixel(s.right - 2, down)))))
                    return false;
            }
            return true;
        };
        std::string last;
        EXPECT_TRUE(eventually(
            [&] {
                last = "screen-" + size + "-" + std::to_string(shots++) + ".png";
                return fitted(game.screenshot(last));
            },
            kFollowSeconds))
            << "the picture is not fitted between black bars: " << game.path(last);

        const struct {
            int dx, dy;
            int x, y;
        } pushes[] = {{-5000, -5000, s.left, s.top}, {5000, 5000, s.right - 1, s.bottom - 1}};
        for (const auto& p : pushes) {
            ASSERT_TRUE(testsupport::moveMouseBy(p.dx, p.dy));
            ASSERT_TRUE(testsupport::mouseLocation(&x, &y));
            EXPECT_EQ(x, p.x) << "pushed by " << p.dx << "," << p.dy;
            EXPECT_EQ(y, p.y) << "pushed by " << p.dx << "," << p.dy;
        }
    }
    EXPECT_TRUE(game.running()) << game.lastExit().describe();
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const auto status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

} // namespace
