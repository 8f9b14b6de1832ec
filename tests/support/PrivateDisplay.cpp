/*
 * Starts the X server and the openbox manager that desktop tests run on, as background processes,
 * and waits until each answers. startXvfb learns the display number from a pipe, and
 * PrivateDisplay::start puts it into $DISPLAY and keeps the server's pid for the rest of the
 * process. openbox, xprop and xdpyinfo find their screen through that variable, so start() has to
 * come before a WindowManager or screenSize() meant for this server.
 */
#include "PrivateDisplay.h"

#include "GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

// Limits the wait for one byte of the display number: the timeout begins anew at each poll in
// startXvfb.
constexpr int kServerStartMs = 20000;
constexpr double kManagerStartSeconds = 20.0;
const char* const kOpenboxDefaults = "/etc/xdg/openbox/rc.xml";

// Above zero while the shared server is up, which makes a second start() do nothing. A failed
// start leaves -1, so the next call tries again.
pid_t serverPid = -1;

// After every static destructor registered later than this, so this process's own
// connections (closed by those) never see the server go first.
void stopServer() {
    stopBackground(serverPid);
    serverPid = -1;
}

} // namespace

pid_t startXvfb(int width, int height, bool withGlx, std::string* name, bool withSharedMemory) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // -displayfd: the server picks a free display number and writes it once it accepts clients.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    if (!withGlx)
        argv.insert(argv.end(), {"-extension", "GLX"});
    if (!withSharedMemory)
        argv.insert(argv.end(), {"-extension", "MIT-SHM"});
    pid_t pid = startBackground(argv, pipeFds[1]);
    // Our copy of the write end has to go, or read would not see end of file when the server dies
    // early and the loop would sit out its timeout.
    close(pipeFds[1]);
    std::string number;
    pollfd out = {pipeFds[0], POLLIN, 0};
    char c = 0;
    // Takes one byte at a time up to the newline: "99\n" gives the number 99 and the name ":99".
    // End of file, an error or the timeout also ends the loop.
    while (pid > 0 && poll(&out, 1, kServerStartMs) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "PrivateDisplay: Xvfb did not start\n");
        stopBackground(pid);
        return -1;
    }
    *name = ":" + number;
    return pid;
}

bool PrivateDisplay::start(int width, int height, bool withGlx, bool withSharedMemory) {
    // A running server is kept whatever size or extensions this call asks for.
    if (serverPid > 0)
        return true;
    std::string name;
    serverPid = startXvfb(width, height, withGlx, &name, withSharedMemory);
    if (serverPid < 0)
        return false;
    std::atexit(stopServer);
    setenv("DISPLAY", name.c_str(), 1);
    return true;
}

bool PrivateDisplay::screenSize(int* width, int* height) {
    const CommandResult info = runCommand({"xdpyinfo"});
    // The blank in the format matches a run of spaces of any length, so "dimensions:    1920x1080
    // pixels" gives 1920 and 1080.
    const size_t at = info.output.find("dimensions:");
    return info.ok() && at != std::string::npos &&
           std::sscanf(info.output.c_str() + at, "dimensions: %dx%d", width, height) == 2;
}

WindowManager::WindowManager(bool focusNewWindows) {
    // Its defaults as installed, not whatever the user running the tests has configured.
    std::string config = kOpenboxDefaults;
    if (!focusNewWindows) {
        std::ifstream in(kOpenboxDefaults);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string focusNew = "<focusNew>yes</focusNew>";
        const size_t at = text.find(focusNew);
        // Without the setting to change, openbox is not started at all: running() stays false, and
        // no test runs with the wrong focus rule.
        if (at == std::string::npos)
            return;
        text.replace(at, focusNew.size(), "<focusNew>no</focusNew>");
        configCopy_ = makeScratchDirectory("gorvane-openbox");
        config = configCopy_ + "/rc.xml";
        std::ofstream(config) << text;
    }
    pid_ = startBackground({"openbox", "--config-file", config});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kManagerStartSeconds);
    while (pid_ > 0 && !running_ && std::chrono::steady_clock::now() < deadline) {
        const CommandResult check = runCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        running_ = check.ok() && check.output.find("window id #") != std::string::npos;
        if (!running_)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

WindowManager::~WindowManager() {
    stopBackground(pid_);
    // It leaves its check property behind; a later test must not take it for a running manager.
    runCommand({"xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
    if (!configCopy_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(configCopy_, ignored);
    }
}

} // namespace testsupport
