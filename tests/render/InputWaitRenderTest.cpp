// The wait between frames on a real X connection: input ends it, whether it arrives during
// the wait or was already read off the socket; without input, and in the blind mode, it lasts.
// The bounds are loose on purpose (the shortest is five times the longest expected wake-up):
// what is measured is whether the wait woke, not how fast (bench/ClickLatencyBench does that).
#include "GameProcess.h"
#include "TestDevices.h"
#include "desktop/InputWait.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLongWaitMs = 3000.0;
constexpr double kWokenWithinMs = 1000.0;
constexpr double kShortWaitMs = 300.0;

// A left button press delivered to the window by another client, as the server delivers input.
void pressButtonFromAnotherClient(unsigned long window) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(testsupport::sendLeftButtonPress(other, window, 100, 120));
    XSync(other, False);
    XCloseDisplay(other);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class InputWaitRenderTest : public testsupport::GLDeviceTest, public IEventReceiver {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        device->setEventReceiver(this);
        display = static_cast<Display*>(driver->getExposedVideoData().OpenGLLinux.X11Display);
        window = driver->getExposedVideoData().OpenGLLinux.X11Window;
        ASSERT_NE(display, nullptr);
        // Draw once and let the window's own events (map, expose) be handled.
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        driver->endScene();
        for (int i = 0; i < 5; ++i) {
            device->run();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        presses = 0;
    }

    bool OnEvent(const SEvent& event) override {
        if (event.EventType == EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
            ++presses;
        return true;
    }

    Display* display = nullptr;
    unsigned long window = 0;
    int presses = 0;
};

TEST_F(InputWaitRenderTest, InputArrivingDuringTheWaitEndsIt) {
    InputWait wait(device);
    ASSERT_TRUE(wait.watchesDisplay());
    std::thread clicker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pressButtonFromAnotherClient(window);
    });
    const auto start = Clock::now();
    wait.upTo(kLongWaitMs);
    const double waited = msSince(start);
    clicker.join();
    EXPECT_LT(waited, kWokenWithinMs) << "the click did not end the wait";
    device->run();
    EXPECT_EQ(presses, 1) << "the click that ended the wait reaches the receiver";
}

// Xlib reads events off the socket whenever it waits for a reply (here XSync): those are
// queued in the process, and the socket itself stays quiet.
TEST_F(InputWaitRenderTest, AnEventAlreadyReadOffTheSocketEndsTheWaitAtOnce) {
    pressButtonFromAnotherClient(window);
    XSync(display, False);
    ASSERT_GT(XEventsQueued(display, QueuedAlready), 0);
    const auto start = Clock::now();
    InputWait(device).upTo(kLongWaitMs);
    EXPECT_LT(msSince(start), kWokenWithinMs);
    device->run();
    EXPECT_EQ(presses, 1);
}

TEST_F(InputWaitRenderTest, WithoutInputOrWhenBlindItWaitsTheTimeAsked) {
    const auto quiet = Clock::now();
    InputWait(device).upTo(kShortWaitMs);
    EXPECT_GE(msSince(quiet), kShortWaitMs - 1.0) << "nothing arrived, yet the wait ended early";

    InputWait blind(device, false);
    EXPECT_FALSE(blind.watchesDisplay());
    pressButtonFromAnotherClient(window);
    const auto start = Clock::now();
    blind.upTo(kShortWaitMs);
    EXPECT_GE(msSince(start), kShortWaitMs - 1.0) << "the blind sleep does not look at input";
    device->run();
    EXPECT_EQ(presses, 1);
}

} // namespace
