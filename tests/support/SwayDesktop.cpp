#include "SwayDesktop.h"

#include "GameProcess.h"

#include <X11/Xlib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

constexpr double kStartSeconds = 30.0;
// Who runs sway: a user with no rights of its own.
constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;

pid_t sway = -1;
pid_t pointer = -1;
std::string runtimeDir;
std::string socketPath;
Display* held = nullptr; // keeps a client on Xwayland between the test's clients

// Registered before any connection of the tests to Xwayland, so it runs after they closed.
void stopAll() {
    if (held)
        XCloseDisplay(held);
    held = nullptr;
    stopBackground(pointer);
    pointer = -1;
    stopBackground(sway); // its process group holds Xwayland
    sway = -1;
    if (!runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir, ignored);
    }
}

// The first socket in sway's runtime folder whose name begins so (sway names its IPC socket
// after its process, its Wayland socket after the first free number).
std::string findSocket(const std::string& prefix) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeDir, ignored))
        if (entry.is_socket(ignored) && entry.path().filename().string().rfind(prefix, 0) == 0)
            return entry.path().filename().string();
    return "";
}

std::string swaymsg(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"env", "SWAYSOCK=" + socketPath, "swaymsg"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const CommandResult result = runCommand(argv, 10.0);
    return result.ok() ? result.output : "";
}

// This process's user name, for Xwayland's access list.
std::string userName() {
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "root";
}

} // namespace

bool SwayDesktop::installed() {
    return onPath("sway") && onPath("swaymsg") && onPath("Xwayland") && onPath("setpriv") && onPath("xhost");
}

bool SwayDesktop::start(int width, int height, std::string* problem) {
    if (held)
        return true;
    std::atexit(&stopAll);
    // Wayland wants a runtime folder that only its user can read.
    runtimeDir = makeScratchDirectory("gorvane-sway");
    if (runtimeDir.empty() || chown(runtimeDir.c_str(), kUser, kGroup) != 0 || chmod(runtimeDir.c_str(), 0700) != 0) {
        *problem = "no runtime folder for sway";
        return false;
    }
    // Xwayland at once (not at its first client) and kept; the first thing run on it lets
    // this process's user in, then says which display it is.
    const std::string config = runtimeDir + "/config";
    const std::string announced = runtimeDir + "/display";
    {
        std::ofstream out(config);
        out << "xwayland force\n"
            << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0\n"
            << "exec sh -c 'xhost +si:localuser:" << userName() << " >/dev/null && echo \"$DISPLAY\" > "
            << announced << ".new && mv " << announced << ".new " << announced << "'\n";
    }
    if (chown(config.c_str(), kUser, kGroup) != 0) {
        *problem = "cannot hand sway its configuration";
        return false;
    }
    const std::string log = runtimeDir + "/sway.log";
    sway = startBackground({"sh", "-c",
                            "exec setpriv --reuid=" + std::to_string(kUser) + " --regid=" + std::to_string(kGroup) +
                                " --clear-groups env -i PATH=/usr/bin:/bin HOME=" + runtimeDir +
                                " XDG_RUNTIME_DIR=" + runtimeDir +
                                " WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c " +
                                config + " 2>" + log});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    std::string display;
    while ((display = readWholeFile(announced)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (!display.empty() && display.back() == '\n')
        display.pop_back();
    const std::string ipc = findSocket("sway-ipc."), wayland = findSocket("wayland-");
    if (display.empty() || ipc.empty() || wayland.empty()) {
        *problem = "sway did not start Xwayland: " + readWholeFile(log);
        return false;
    }
    socketPath = runtimeDir + "/" + ipc;
    // Headless, the seat has no pointer until a client makes one.
    pointer = startBackground({"env", "XDG_RUNTIME_DIR=" + runtimeDir, "WAYLAND_DISPLAY=" + wayland,
                               GORVANE_VIRTUALPOINTER_BINARY});
    while (swaymsg({"-t", "get_inputs"}).find("virtual_pointer") == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            *problem = "sway's seat got no pointer";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!(held = XOpenDisplay(display.c_str()))) {
        *problem = "Xwayland did not let us in on " + display;
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

bool SwayDesktop::command(const std::string& command) { return !swaymsg({command}).empty(); }

bool SwayDesktop::movePointerBy(int dx, int dy) {
    return !swaymsg({"seat", "-", "cursor", "move", "--", std::to_string(dx), std::to_string(dy)}).empty();
}

} // namespace testsupport
