#include "Mutter.h"

#include "GameProcess.h"

#include <chrono>
#include <thread>

namespace testsupport {
namespace {

constexpr double kStartSeconds = 30.0;
// After it announces itself it still sets up its compositor: the desktop settles meanwhile.
constexpr std::chrono::milliseconds kSettle{1500};

} // namespace

bool Mutter::installed() {
    return runCommand({"sh", "-c", "command -v mutter && command -v dbus-run-session"}, 5.0).ok();
}

Mutter::Mutter() {
    // Its own session bus: mutter will not start without one.
    pid_ = startBackground({"dbus-run-session", "--", "mutter", "--x11", "--replace"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    while (pid_ > 0 && !running_ && std::chrono::steady_clock::now() < deadline) {
        const CommandResult check = runCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        running_ = check.ok() && check.output.find("window id #") != std::string::npos;
        if (!running_)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (running_)
        std::this_thread::sleep_for(kSettle);
}

Mutter::~Mutter() {
    stopBackground(pid_);
    // Its check property stays behind; a later test must not take it for a running manager.
    runCommand({"xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
}

} // namespace testsupport
