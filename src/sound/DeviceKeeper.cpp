#include "sound/DeviceKeeper.h"

#include "sound/AudioDevice.h"
#include "sound/Backoff.h"

#include <chrono>
#include <cstdio>

namespace sound {
namespace {

// The lines for the player (errlog.txt): one when the sound goes and one when it comes back,
// or one when it starts later than the game.
const char* const kNoAnswerLine = "Sound: the sound server does not answer; playing silently until it does.\n";
const char* const kGoneLine = "Sound: the sound server or device went away; playing silently until it is back.\n";
const char* const kBackLine = "Sound: the sound is back.\n";
const char* const kLateLine = "Sound: the sound server answered; the sound has started.\n";
// A device that opened but was not found playing: its server went as it opened.
const char* const kStoppedAtOnce = "the device stopped as it opened";

// Seconds for the destructor's stop when the owner did not stop the keeper itself.
const double kLastStopSeconds = 0.1;

std::chrono::duration<double> seconds(double s) { return std::chrono::duration<double>(s); }

} // namespace

std::atomic<bool> DeviceKeeper::leftBehind_{false};

enum class DeviceState { Closed, Opening, Open, Closing };
// What the player has last been told about the sound.
enum class Told { Nothing, NotStarted, Gone };

struct DeviceKeeper::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<AudioDevice> device;
    DeviceState state = DeviceState::Closed;
    int attempts = 0;         // tries to open that have returned
    bool everOpened = false;
    std::string firstError;   // why the first try failed
    Told told = Told::Nothing;
    bool stopping = false;
    bool abandoned = false;   // the owner has gone: the listener must not be called again
    bool finished = false;
};

DeviceKeeper::DeviceKeeper(AudioDevice* device, Listener* listener, Timing timing)
    : shared_(std::make_shared<Shared>()), listener_(listener), timing_(timing) {
    shared_->device.reset(device);
}

DeviceKeeper::DeviceKeeper(AudioDevice* device, Listener* listener) : DeviceKeeper(device, listener, Timing()) {}

DeviceKeeper::~DeviceKeeper() { stop(kLastStopSeconds); }

DeviceKeeper::Start DeviceKeeper::start(double deadlineSeconds, std::string* error) {
    thread_ = std::thread(&DeviceKeeper::run, shared_, listener_, timing_);
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->changed.wait_for(lock, seconds(deadlineSeconds), [this] { return shared_->attempts > 0; });
    if (shared_->everOpened)
        return Start::Open;
    shared_->told = Told::NotStarted;
    if (shared_->attempts > 0) {
        *error = shared_->firstError; // the owner tells the player
        return Start::Failed;
    }
    std::fputs(kNoAnswerLine, stderr);
    return Start::Pending;
}

bool DeviceKeeper::stop(double deadlineSeconds) {
    if (!thread_.joinable())
        return true;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
    if (shared_->changed.wait_for(lock, seconds(deadlineSeconds), [this] { return shared_->finished; })) {
        lock.unlock();
        thread_.join();
        return true;
    }
    // Stuck in the server's library: the thread keeps only the shared state alive.
    shared_->abandoned = true;
    lock.unlock();
    thread_.detach();
    leftBehind_ = true;
    return false;
}

std::unique_lock<std::mutex> DeviceKeeper::lock() { return std::unique_lock<std::mutex>(shared_->mutex); }

bool DeviceKeeper::isOpen() const { return shared_->state == DeviceState::Open; }

// The thread: open, watch, close, again, until stopped. The lock is held except around the
// device's own calls, which may wait on the server.
void DeviceKeeper::run(std::shared_ptr<Shared> shared, Listener* listener, Timing timing) {
    Shared& s = *shared;
    Backoff backoff(timing.firstRetry, timing.longestRetry);
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping) {
        s.state = DeviceState::Opening;
        lock.unlock();
        std::string error;
        bool opened = s.device->open(&error);
        if (opened && s.device->lost()) {
            s.device->close();
            opened = false;
            error = kStoppedAtOnce;
        }
        if (!opened && error.empty())
            error = "no reason given";
        lock.lock();
        if (s.abandoned) {
            lock.unlock();
            if (opened)
                s.device->close();
            s.device->finish();
            return;
        }
        if (++s.attempts == 1 && !opened)
            s.firstError = error;
        if (!opened) {
            s.state = DeviceState::Closed;
            s.changed.notify_all();
            s.changed.wait_for(lock, seconds(backoff.next()), [&s] { return s.stopping; });
            continue;
        }
        listener->deviceOpened();
        s.state = DeviceState::Open;
        s.everOpened = true;
        if (s.told != Told::Nothing)
            std::fputs(s.told == Told::Gone ? kBackLine : kLateLine, stderr);
        s.told = Told::Nothing;
        backoff.reset();
        s.changed.notify_all();

        while (!s.stopping && !s.device->lost())
            s.changed.wait_for(lock, seconds(timing.watchEvery));
        if (!s.stopping) {
            std::fputs(kGoneLine, stderr);
            s.told = Told::Gone;
        }
        listener->deviceClosing();
        s.state = DeviceState::Closing;
        lock.unlock();
        s.device->close();
        lock.lock();
        if (s.abandoned) {
            lock.unlock();
            s.device->finish();
            return;
        }
        s.state = DeviceState::Closed;
        s.changed.notify_all();
    }
    lock.unlock();
    s.device->finish();
    lock.lock();
    s.finished = true;
    s.changed.notify_all();
}

} // namespace sound
