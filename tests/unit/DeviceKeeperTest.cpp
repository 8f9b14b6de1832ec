// The keeper of the audio device, with a device that answers as the test tells it and blocks
// until the test lets it go, as a stopped sound server does. The deadlines here are short;
// what is checked is the outcome (opened, pending, left behind), never how long it took.
#include "sound/AudioDevice.h"
#include "sound/DeviceKeeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using sound::DeviceKeeper;

namespace {

const double kShortDeadline = 0.05;   // seconds: for a device that is told to block
const double kLongDeadline = 10.0;    // for one that answers at once
const char* const kNoAnswer = "Sound: the sound server does not answer; playing silently until it does.\n";
const char* const kGone = "Sound: the sound server or device went away; playing silently until it is back.\n";
const char* const kBack = "Sound: the sound is back.\n";
const char* const kLate = "Sound: the sound server answered; the sound has started.\n";

// What the fake device does and has done; shared with the test, so it outlives a keeper that
// leaves its thread behind.
struct DeviceControl {
    std::mutex mutex;
    std::condition_variable changed;
    bool openBlocks = false, closeBlocks = false, opens = true, isLost = false;
    int openingsLostAtOnce = 0; // the next openings that are found stopped right away
    bool lostAtOnce = false;     // the open device is one of them
    int openTries = 0, openings = 0, closings = 0;
    bool destroyed = false;

    void set(const std::function<void(DeviceControl&)>& change) {
        std::lock_guard<std::mutex> lock(mutex);
        change(*this);
        changed.notify_all();
    }
    // Waits until the condition holds; false after ten seconds (a hang).
    bool waitUntil(const std::function<bool(const DeviceControl&)>& done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return done(*this); });
    }
};

class FakeDevice : public sound::AudioDevice {
public:
    explicit FakeDevice(std::shared_ptr<DeviceControl> control) : control_(std::move(control)) {}
    ~FakeDevice() override { control_->set([](DeviceControl& c) { c.destroyed = true; }); }
    bool open(std::string* error) override {
        std::unique_lock<std::mutex> lock(control_->mutex);
        ++control_->openTries;
        control_->changed.notify_all();
        control_->changed.wait(lock, [this] { return !control_->openBlocks; });
        if (!control_->opens) {
            *error = "refused";
            return false;
        }
        ++control_->openings;
        control_->lostAtOnce = control_->openingsLostAtOnce > 0;
        if (control_->lostAtOnce)
            --control_->openingsLostAtOnce;
        control_->changed.notify_all();
        return true;
    }
    bool lost() override {
        std::lock_guard<std::mutex> lock(control_->mutex);
        return control_->isLost || control_->lostAtOnce;
    }
    void close() override {
        std::unique_lock<std::mutex> lock(control_->mutex);
        ++control_->closings;
        control_->lostAtOnce = false;
        control_->changed.notify_all();
        control_->changed.wait(lock, [this] { return !control_->closeBlocks; });
    }

private:
    std::shared_ptr<DeviceControl> control_;
};

// Counts the engine's work; called with the keeper's lock held, read with it.
struct CountingListener : DeviceKeeper::Listener {
    int opened = 0, closing = 0;
    bool openWhenOpened = false; // the keeper calls deviceOpened before it counts as open
    DeviceKeeper* keeper = nullptr;
    void deviceOpened() override {
        ++opened;
        openWhenOpened = keeper && keeper->isOpen();
    }
    void deviceClosing() override { ++closing; }
};

class DeviceKeeperTest : public ::testing::Test {
protected:
    void make(DeviceKeeper::Timing timing = DeviceKeeper::Timing()) {
        keeper.reset(new DeviceKeeper(new FakeDevice(control), &listener, timing));
        listener.keeper = keeper.get();
    }
    // The listener's counts, read under the keeper's lock.
    int opened() {
        auto lock = keeper->lock();
        return listener.opened;
    }
    int closing() {
        auto lock = keeper->lock();
        return listener.closing;
    }
    bool isOpen() {
        auto lock = keeper->lock();
        return keeper->isOpen();
    }

    std::shared_ptr<DeviceControl> control = std::make_shared<DeviceControl>();
    CountingListener listener;
    std::unique_ptr<DeviceKeeper> keeper;
};

// Waits until the keeper holds an open device; false after ten seconds.
bool waitOpen(DeviceKeeper& keeper) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            auto lock = keeper.lock();
            if (keeper.isOpen())
                return true;
        }
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

DeviceKeeper::Timing quickTiming() {
    DeviceKeeper::Timing quick;
    quick.watchEvery = 0.001;
    quick.firstRetry = 0.001;
    quick.longestRetry = 0.004;
    return quick;
}

TEST_F(DeviceKeeperTest, ADeviceThatAnswersOpensAndClosesWithoutAWord) {
    make();
    testing::internal::CaptureStderr();
    std::string error;
    EXPECT_EQ(keeper->start(kLongDeadline, &error), DeviceKeeper::Start::Open);
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(opened(), 1);
    EXPECT_FALSE(listener.openWhenOpened) << "the engine's set-up comes before the first play";
    EXPECT_TRUE(keeper->stop(kLongDeadline));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(listener.closing, 1);
    EXPECT_EQ(control->closings, 1);
    EXPECT_EQ(control->openTries, 1);
}

TEST_F(DeviceKeeperTest, AFirstFailureIsToldWithItsReason) {
    control->opens = false;
    make();
    testing::internal::CaptureStderr();
    std::string error;
    EXPECT_EQ(keeper->start(kLongDeadline, &error), DeviceKeeper::Start::Failed);
    EXPECT_EQ(error, "refused");
    EXPECT_TRUE(keeper->stop(kLongDeadline));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the owner words it for the player";
    EXPECT_EQ(listener.opened, 0);
    EXPECT_EQ(control->closings, 0);
}

// A server that does not answer at the start: the start goes on after the deadline, and the
// device comes when the server does, with one line for each.
TEST_F(DeviceKeeperTest, TheStartGoesOnWithoutAnAnswerAndTheDeviceFollows) {
    control->openBlocks = true;
    make();
    testing::internal::CaptureStderr();
    std::string error;
    EXPECT_EQ(keeper->start(kShortDeadline, &error), DeviceKeeper::Start::Pending);
    EXPECT_FALSE(isOpen());
    control->set([](DeviceControl& c) { c.openBlocks = false; });
    ASSERT_TRUE(control->waitUntil([](const DeviceControl& c) { return c.openings == 1; }));
    EXPECT_TRUE(waitOpen(*keeper));
    EXPECT_TRUE(keeper->stop(kLongDeadline));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kNoAnswer) + kLate);
    EXPECT_EQ(listener.opened, 1);
}

// A server that stops answering: the exit leaves after its deadline, wherever the thread is
// stuck, and the thread never calls the engine again, whatever the server does later.
TEST_F(DeviceKeeperTest, TheExitLeavesAThreadStuckOnTheServerBehind) {
    const struct {
        const char* name;
        bool stuckInOpen; // else in the close
    } cases[] = {{"stuck opening", true}, {"stuck closing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control = std::make_shared<DeviceControl>();
        control->openBlocks = c.stuckInOpen;
        control->closeBlocks = !c.stuckInOpen;
        listener = CountingListener();
        make();
        testing::internal::CaptureStderr();
        std::string error;
        keeper->start(c.stuckInOpen ? kShortDeadline : kLongDeadline, &error);
        // On a busy machine the thread may not have reached the server by the deadline.
        ASSERT_TRUE(control->waitUntil([](const DeviceControl& c) { return c.openTries == 1; }));
        const int openedBefore = opened();
        EXPECT_FALSE(keeper->stop(kShortDeadline)) << "left behind";
        EXPECT_TRUE(DeviceKeeper::threadLeftBehind());
        keeper.reset(); // the engine goes; the thread keeps only what it shares with it
        // The server answers again: the thread ends by itself, closing what it opened.
        control->set([](DeviceControl& c) { c.openBlocks = c.closeBlocks = false; });
        EXPECT_TRUE(control->waitUntil([](const DeviceControl& c) { return c.destroyed; }));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(listener.opened, openedBefore) << "no call after it was left";
        EXPECT_EQ(listener.closing, c.stuckInOpen ? 0 : 1);
        EXPECT_EQ(control->closings, control->openings) << "what opened is closed";
    }
}

// A device that stops (its server killed) is closed and tried again, with a back-off, until
// the server is back: one line when it goes, one when it comes back, none per try.
TEST_F(DeviceKeeperTest, ALostDeviceIsOpenedAgainWhenItsServerIsBack) {
    make(quickTiming());
    testing::internal::CaptureStderr();
    std::string error;
    ASSERT_EQ(keeper->start(kLongDeadline, &error), DeviceKeeper::Start::Open);
    control->set([](DeviceControl& c) {
        c.isLost = true;
        c.opens = false;
    });
    ASSERT_TRUE(control->waitUntil([](const DeviceControl& c) { return c.openTries >= 6; }));
    EXPECT_EQ(closing(), 1);
    EXPECT_FALSE(isOpen());
    control->set([](DeviceControl& c) {
        c.isLost = false;
        c.opens = true;
    });
    ASSERT_TRUE(control->waitUntil([](const DeviceControl& c) { return c.openings == 2; }));
    EXPECT_TRUE(waitOpen(*keeper));
    EXPECT_EQ(opened(), 2);
    EXPECT_TRUE(keeper->stop(kLongDeadline));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kGone) + kBack);
    EXPECT_EQ(control->closings, 2);
}

// A server that was not there at the start: the keeper goes on trying with its back-off, and
// says once when the sound starts; the owner has told the player of the failure.
TEST_F(DeviceKeeperTest, AFailedStartIsTriedAgainUntilTheSoundStarts) {
    control->opens = false;
    make(quickTiming());
    testing::internal::CaptureStderr();
    std::string error;
    ASSERT_EQ(keeper->start(kLongDeadline, &error), DeviceKeeper::Start::Failed);
    ASSERT_TRUE(control->waitUntil([](const DeviceControl& c) { return c.openTries >= 4; }));
    control->set([](DeviceControl& c) { c.opens = true; });
    EXPECT_TRUE(waitOpen(*keeper));
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(keeper->stop(kLongDeadline));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kLate);
}

// A device that opens but is not found playing (its server went as it opened) is no device: it
// is closed unused and tried again, and the sound counts as back only when one plays.
TEST_F(DeviceKeeperTest, ADeviceStoppedAsItOpenedIsNotBack) {
    make(quickTiming());
    testing::internal::CaptureStderr();
    std::string error;
    ASSERT_EQ(keeper->start(kLongDeadline, &error), DeviceKeeper::Start::Open);
    control->set([](DeviceControl& c) {
        c.openingsLostAtOnce = 3;
        c.isLost = true;
    });
    ASSERT_TRUE(control->waitUntil([](const DeviceControl& c) { return c.closings >= 1; }));
    control->set([](DeviceControl& c) { c.isLost = false; });
    EXPECT_TRUE(waitOpen(*keeper));
    EXPECT_EQ(opened(), 2) << "the engine set up only on the devices that played";
    EXPECT_TRUE(keeper->stop(kLongDeadline));
    EXPECT_GE(control->openings, 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kGone) + kBack);
    EXPECT_EQ(control->closings, control->openings);
}

} // namespace
