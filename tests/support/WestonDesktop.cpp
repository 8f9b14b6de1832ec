#include "WestonDesktop.h"

#include "GameProcess.h"
#include "PrivateDisplay.h"

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace testsupport {
namespace {

constexpr double kStartSeconds = 30.0;
const char* const kListening = "xserver listening on display :";

pid_t hostServer = -1;
pid_t weston = -1;
std::string host;
std::string runtimeDir;
Display* held = nullptr;       // keeps Xwayland up between the test's clients
Display* hostDisplay = nullptr; // reads the host's screen

// Registered before any connection of the tests to Xwayland, so it runs after they closed.
void stopAll() {
    if (held)
        XCloseDisplay(held);
    if (hostDisplay)
        XCloseDisplay(hostDisplay);
    held = hostDisplay = nullptr;
    stopBackground(weston); // its process group holds Xwayland and the shell's clients
    stopBackground(hostServer);
    weston = hostServer = -1;
    if (!runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir, ignored);
    }
}

// The Xwayland display Weston announced in its log, or empty.
std::string announcedDisplay(const std::string& log) {
    const std::string text = readWholeFile(log);
    const size_t at = text.find(kListening);
    if (at == std::string::npos)
        return "";
    const size_t number = at + std::string(kListening).size();
    const size_t end = text.find('\n', number);
    return end == std::string::npos ? "" : ":" + text.substr(number, end - number);
}

} // namespace

bool WestonDesktop::installed() { return onPath("weston") && onPath("Xwayland"); }

bool WestonDesktop::start(int width, int height, std::string* problem) {
    if (held)
        return true;
    std::atexit(&stopAll);
    hostServer = startXvfb(width, height, true, &host);
    if (hostServer < 0) {
        *problem = "the host Xvfb did not start";
        return false;
    }
    // Weston refuses a runtime folder others can read.
    runtimeDir = makeScratchDirectory("gorvane-weston");
    if (runtimeDir.empty() || chmod(runtimeDir.c_str(), 0700) != 0) {
        *problem = "no runtime folder for Weston";
        return false;
    }
    const std::string log = runtimeDir + "/weston.log";
    weston = startBackground({"env", "DISPLAY=" + host, "XDG_RUNTIME_DIR=" + runtimeDir, "weston",
                              "--backend=x11-backend.so", "--xwayland", "--idle-time=0",
                              "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                              "--socket=gorvane-test", "--log=" + log});
    // Weston takes the first free display number for Xwayland and says which in its log.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    std::string xwayland;
    while ((xwayland = announcedDisplay(log)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (xwayland.empty()) {
        *problem = "Weston did not start Xwayland: " + readWholeFile(log);
        return false;
    }
    // The first client starts Xwayland; until it is up, connections fail.
    while (!(held = XOpenDisplay(xwayland.c_str())) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!held) {
        *problem = "Xwayland did not accept a connection on " + xwayland;
        return false;
    }
    setenv("DISPLAY", xwayland.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    // Weston fades its output in after the start (through a red tint with its software
    // renderer): the desktop is ready once two screenshots a second apart agree.
    const std::string shotPath = runtimeDir + "/settle.png"; // written only on request
    Screenshot last;
    while (std::chrono::steady_clock::now() < deadline) {
        const Screenshot shot = grabHost(shotPath);
        if (!shot.valid()) {
            *problem = "no screenshot of the host display";
            return false;
        }
        bool same = last.valid() && shot.valid();
        for (int y = 0; same && y < shot.height(); y += 8)
            for (int x = 0; same && x < shot.width(); x += 8)
                same = shot.pixel(x, y) == last.pixel(x, y);
        if (same)
            return true;
        last = shot;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    *problem = "Weston's output never settled";
    return false;
}

bool WestonDesktop::moveHostPointer(int x, int y) {
    return runCommand({"env", "DISPLAY=" + host, "xdotool", "mousemove", std::to_string(x), std::to_string(y)}, 10.0)
        .ok();
}

Screenshot WestonDesktop::grabHost(const std::string& pngPath) {
    if (!hostDisplay)
        hostDisplay = XOpenDisplay(host.c_str());
    return hostDisplay ? grabScreen(pngPath, hostDisplay) : Screenshot();
}

} // namespace testsupport
