// The game on a Wayland desktop through Xwayland: Weston 10 with its x11 backend nested in a
// 1920x1080 Xvfb. The window covers the output at (0,0) from the first whole frame (the
// host's pointer starts on a bar, where the old pointer warp made Weston put the window
// below its panel); the pointer that Weston moves stays on the picture while the game has
// the focus, another client's keyboard grab keeps the game, a real focus move ends it with
// 0, and the pointer is free after.
//
// What the rig shows: Weston's own pointer confinement (pointer constraints, asked for by
// Xwayland when the game grabs the pointer) on motion Weston gets from its host window, as it
// gets a mouse's motion from the kernel. What it cannot: a mouse's relative motion itself
// (the x11 backend sends absolute positions), other compositors (mutter, kwin, sway), and
// a real GPU's presentation.
#include "Eventually.h"
#include "GameProcess.h"
#include "PrivateDisplay.h"
#include "WestonDesktop.h"
#include "XwaylandDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::isBlack;
using testsupport::eventually;
using testsupport::KeyGrab;
using testsupport::OtherWindow;
using testsupport::Screenshot;
using testsupport::WestonDesktop;
using testsupport::XWindow;
using testsupport::kBar;
using testsupport::kPictureLeft;
using testsupport::kPictureRight;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;

namespace {

constexpr double kStartSeconds = 40.0;
constexpr double kExitSeconds = 20.0;
// After the first whole frame, the start is still watched this long (Weston moved the window
// below its panel some 0.7 s after the map).
constexpr double kWatchAfterFirstFrameSeconds = 2.0;

using WestonXwaylandTest = testsupport::XwaylandDesktopTest<WestonDesktop>;

// Where the host pointer waits during the start: on the left bar.
constexpr int kPointerX = 100, kPointerY = 900;
// Weston draws its own pointer into the output, wherever its pointer is (until the game's
// window hides it; Weston may not have seen the host's pointer move yet): the sampled pixels
// its sprite covers may differ from what each test below expects: a sprite of up to 16x24
// pixels covers at most 3x4 samples of the 8-pixel grid, and at most one of the bars' columns.
constexpr int kPointerSamples = 12;
constexpr int kPointerSamplesOnBars = 4;

// The whole frame on the whole output: black bars to the top row, the picture's edge columns
// never black.
bool isWholeFrame(const Screenshot& shot) {
    int odd = 0;
    for (int y = 0; y < kScreenHeight; y += 8) {
        for (int x : {0, kBar - 1, kScreenWidth - kBar, kScreenWidth - 1})
            odd += isBlack(shot.pixel(x, y)) ? 0 : 1;
        for (int x : {kBar + 1, kScreenWidth - kBar - 2})
            if (isBlack(shot.pixel(x, y)))
                return false;
    }
    return odd <= kPointerSamplesOnBars;
}

bool isAllBlack(const Screenshot& shot) {
    int odd = 0;
    for (int y = 0; y < kScreenHeight; y += 8)
        for (int x = 0; x < kScreenWidth; x += 8)
            odd += isBlack(shot.pixel(x, y)) ? 0 : 1;
    return odd <= kPointerSamples;
}

// The clock on the right of Weston's panel may turn a minute meanwhile.
bool onPanelClock(int x, int y) { return y < 32 && x >= kScreenWidth - 240; }

// The desktop once Weston has drawn its pointer where the host's last went: two grabs agree.
Screenshot settledDesktop(const GameProcess& game) {
    Screenshot desktop = WestonDesktop::grabHost(game.path("desktop.png"));
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Screenshot again = WestonDesktop::grabHost(game.path("desktop.png"));
        bool same = again.valid();
        for (int y = 0; same && y < kScreenHeight; y += 8)
            for (int x = 0; same && x < kScreenWidth; x += 8)
                same = again.pixel(x, y) == desktop.pixel(x, y);
        desktop = again;
        if (same)
            break;
    }
    return desktop;
}

TEST_F(WestonXwaylandTest, TheWindowCoversTheOutputFromTheFirstWholeFrame) {
    ASSERT_TRUE(WestonDesktop::moveHostPointer(kPointerX, kPointerY));
    GameProcess game;
    const Screenshot desktop = settledDesktop(game);
    ASSERT_TRUE(desktop.valid());
    // Weston's pointer may be drawn in the desktop and elsewhere in a later capture: twice
    // its samples may differ.
    const auto isDesktop = [&desktop](const Screenshot& shot) {
        int odd = 0;
        for (int y = 0; y < kScreenHeight; y += 8)
            for (int x = 0; x < kScreenWidth; x += 8)
                odd += shot.pixel(x, y) == desktop.pixel(x, y) || onPanelClock(x, y) ? 0 : 1;
        return odd <= 2 * kPointerSamples;
    };

    ASSERT_TRUE(game.start());
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); };
    const Clock::time_point deadline = Clock::now() + seconds(kStartSeconds);
    Clock::time_point watchEnd = deadline;
    int captures = 0, desktops = 0, blacks = 0, wholes = 0;
    while (Clock::now() < std::min(deadline, watchEnd) && game.running()) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        const Screenshot shot = WestonDesktop::grabHost(game.path("start-" + std::to_string(captures++) + ".png"));
        ASSERT_TRUE(shot.valid());
        const std::string& path = shot.path();
        if (isWholeFrame(shot)) {
            if (wholes++ == 0)
                watchEnd = Clock::now() + seconds(kWatchAfterFirstFrameSeconds);
        } else if (wholes > 0) {
            ADD_FAILURE() << "after the first whole frame, one that is not: " << path << (shot.write() ? "" : " (not written)");
        } else if (isDesktop(shot)) {
            ++desktops;
        } else if (isAllBlack(shot)) {
            ++blacks;
        } else {
            ADD_FAILURE() << "neither the desktop, black nor a whole frame: " << path << (shot.write() ? "" : " (not written)");
        }
        std::this_thread::sleep_until(next);
    }
    EXPECT_GT(wholes, 1) << "no whole frames in " << captures << " captures";
    std::printf("Weston start: %d captures, %d desktop, %d black, %d whole\n", captures, desktops, blacks, wholes);

    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid());
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(window.geometry(&x, &y, &width, &height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, kScreenWidth);
    EXPECT_EQ(height, kScreenHeight);
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

// The window wears an invisible cursor from its creation: from its map to the first frame,
// while it shows black, Weston draws no arrow over it, but for the very first capture that
// shows the window: Weston picks the pointer's new focus only after composing the output
// with it, and the window's cursor reaches Weston only in answer to that (measured: the
// first capture of the window, never a later one, in every start).
TEST_F(WestonXwaylandTest, NoArrowShowsOverTheWindowFromItsMapToTheFirstFrame) {
    constexpr int kArrowX = kScreenWidth / 2, kArrowY = kScreenHeight / 2;
    constexpr int kArrowBox = 32; // the sprite lies within this of the pointer
    ASSERT_TRUE(WestonDesktop::moveHostPointer(kArrowX, kArrowY));
    GameProcess game;
    // A window closed just before may leave black behind for a moment: the desktop is back
    // once it has settled and is not black.
    Screenshot desktop;
    for (int i = 0; i < 20 && !(desktop.valid() && !isAllBlack(desktop)); ++i)
        desktop = settledDesktop(game);
    ASSERT_TRUE(desktop.valid() && !isAllBlack(desktop)) << "the desktop never came back";
    ASSERT_TRUE(game.start());
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(static_cast<int>(kStartSeconds));
    int captures = 0, arrows = 0, covered = 0;
    bool framed = false;
    std::string sequence; // one letter a capture: desktop, black, arrow, whole frame
    while (Clock::now() < deadline && game.running() && !framed) {
        const auto next = Clock::now() + std::chrono::milliseconds(50);
        const Screenshot shot = WestonDesktop::grabHost(game.path("arrow-" + std::to_string(captures++) + ".png"));
        ASSERT_TRUE(shot.valid());
        framed = isWholeFrame(shot);
        // The window shows, black, once the screen's edges are black to the top row.
        bool windowShown = !framed;
        for (int y = 0; windowShown && y < kScreenHeight; y += 8)
            windowShown = isBlack(shot.pixel(0, y)) && isBlack(shot.pixel(kScreenWidth - 1, y));
        if (windowShown)
            ++covered;
        int odd = 0;
        for (int y = kArrowY - 4; windowShown && y < kArrowY + kArrowBox; ++y)
            for (int x = kArrowX - 4; x < kArrowX + kArrowBox; ++x)
                odd += isBlack(shot.pixel(x, y)) ? 0 : 1;
        sequence += framed ? 'W' : !windowShown ? 'D' : odd > 0 ? 'A' : 'B';
        if (odd > 0 && covered > 1) {
            ++arrows;
            ADD_FAILURE() << "an arrow over the window: " << shot.path() << (shot.write() ? "" : " (not written)");
        }
        std::this_thread::sleep_until(next);
    }
    std::printf("Weston start: %d captures, %d of the black window, %d with an arrow after the first: %s\n", captures, covered, arrows,
                sequence.c_str());
    EXPECT_TRUE(framed) << "no whole frame in " << captures << " captures";
    EXPECT_GT(covered, 0) << "the black window was never seen";
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
}

TEST_F(WestonXwaylandTest, ThePointerWestonMovesStaysOnThePictureWhileTheGameHasTheFocusAndIsFreeAfter) {
    // A window of another client, under the game, to take the focus and the pointer after it.
    // Wider than the picture, so some of it lies beside it.
    OtherWindow other("1800x900");
    ASSERT_TRUE(other.valid());
    ASSERT_TRUE(WestonDesktop::moveHostPointer(kScreenWidth / 2, kScreenHeight / 2));
    GameProcess game;
    ASSERT_TRUE(game.start());
    const XWindow window = game.findWindow(kStartSeconds);
    ASSERT_TRUE(window.valid()) << game.lastExit().describe() << "; " << game.terminalStderr();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no frame drawn";
    ASSERT_TRUE(eventually([&window] { return window.hasFocus(); }, kStartSeconds)) << "Weston never focused it";

    const struct {
        int x, y;
    } moves[] = {{100, 900}, {5, 5}, {1900, 20}, {1919, 1079}, {kScreenWidth / 2, kScreenHeight - 1}, {700, 400}};
    for (const auto& m : moves) {
        ASSERT_TRUE(WestonDesktop::moveHostPointer(m.x, m.y));
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // through Weston to Xwayland
        int x = -1, y = -1;
        ASSERT_TRUE(testsupport::mouseLocation(&x, &y));
        EXPECT_TRUE(x >= kPictureLeft && x < kPictureRight && y >= 0 && y < kScreenHeight)
            << "moved to " << m.x << "," << m.y << " on the output, the pointer is at " << x << "," << y;
    }

    EXPECT_TRUE(KeyGrab::keyboardFor(1.0)) << "no keyboard grab";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(game.running()) << "a grab ended the game: " << game.lastExit().describe();

    other.focus();
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();

    // Free: over the other window, wherever Weston put it, the pointer goes onto a bar.
    int ox = 0, oy = 0, ow = 0, oh = 0;
    ASSERT_TRUE(other.window().geometry(&ox, &oy, &ow, &oh));
    ASSERT_TRUE(ox < kPictureLeft || ox + ow > kPictureRight) << "the other window lies on the picture only";
    const int freeX = ox < kPictureLeft ? ox + 2 : ox + ow - 3, freeY = oy + oh / 2;
    int x = -1, y = -1;
    EXPECT_TRUE(eventually(
        [&] {
            // Off the picture is free; Weston may land it a few pixels from the host's point.
            return WestonDesktop::moveHostPointer(freeX, freeY) && testsupport::mouseLocation(&x, &y) &&
                   (x < kPictureLeft || x >= kPictureRight);
        },
        5.0))
        << "the pointer is still held: at " << x << "," << y << ", moved to " << freeX << "," << freeY;
}

} // namespace
