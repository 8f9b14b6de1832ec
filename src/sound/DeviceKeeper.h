#pragma once
// Keeps an audio device open for the sound engine, on a thread of its own, so that a sound
// server that hangs or goes away never holds the game: the start waits for the device only
// up to a deadline and goes on silently after it; a device that stops (its server killed or
// restarted), or one not found playing as it opened, is closed and opened again with a
// back-off, as is one whose first try failed; the close at exit waits only up to a
// deadline, after which the thread is left behind, stuck in the server's library, and the
// process ends without it.
//
// One lock covers the device's state and everything the engine does with the mixer: the engine
// takes it for each of its calls, and the thread takes it for the engine's work on open and
// close (the listener), but never while it waits on the server. So the game never waits for
// longer than a mixer call.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sound {

class AudioDevice;

class DeviceKeeper {
public:
    // The engine's work around the device, called on the keeper's thread with the lock held.
    class Listener {
    public:
        // The device has just opened: set the mixer up and restart what should be playing.
        virtual void deviceOpened() = 0;
        // The device is about to close: stop using it.
        virtual void deviceClosing() = 0;

    protected:
        ~Listener() = default;
    };

    // Seconds.
    struct Timing {
        double watchEvery = 0.1;   // how often an open device is asked whether it still plays
        double firstRetry = 0.25;  // then doubling up to the longest retry
        double longestRetry = 2.0;
    };

    enum class Start {
        Open,    // the device opened within the deadline
        Failed,  // the first try failed within the deadline (the thread keeps trying)
        Pending, // no answer within the deadline: the device comes when it can
    };

    // Takes the device; the listener must outlive the keeper's stop().
    DeviceKeeper(AudioDevice* device, Listener* listener, Timing timing);
    DeviceKeeper(AudioDevice* device, Listener* listener);
    // Stops the thread if stop() has not (with its shortest deadline).
    ~DeviceKeeper();
    DeviceKeeper(const DeviceKeeper&) = delete;
    DeviceKeeper& operator=(const DeviceKeeper&) = delete;

    // Starts the thread and waits up to the deadline for its first try to open the device.
    // *error gets the reason for Failed (the owner tells the player). Says on stderr when the
    // device keeps the start waiting, and once when a device comes after a start without it.
    Start start(double deadlineSeconds, std::string* error);
    // Closes the device on the thread and waits up to the deadline for it. False when the
    // thread did not finish: it is left behind and never calls the listener again.
    bool stop(double deadlineSeconds);

    // The lock over the device's state and the mixer.
    std::unique_lock<std::mutex> lock();
    // Whether the device is open now; only with the lock held.
    bool isOpen() const;

    // True once any keeper in this process has left its thread behind: static destructors and
    // exit handlers must not run then, as they could wait for it.
    static bool threadLeftBehind() { return leftBehind_.load(); }

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared, Listener* listener, Timing timing);

    std::shared_ptr<Shared> shared_; // also held by the thread, which may outlive us
    Listener* listener_;
    Timing timing_;
    std::thread thread_;
    static std::atomic<bool> leftBehind_;
};

} // namespace sound
