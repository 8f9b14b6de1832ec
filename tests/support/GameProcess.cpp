/*
 * Runs programs for the desktop tests, above all the game in a scratch directory of its own, and
 * drives the X display around them. Children start through spawn(), which gives each its own
 * process group, so that waitOrKill() can signal a child together with its helpers. Short tools
 * such as xdotool go through runCommand(), whose output the window and pointer functions parse.
 * GameProcess prepares its directory when built; start() sets pid_, and running(), waitForExit()
 * and kill() reset it to -1 once the child is reaped and keep its status in lastExit_.
 */
#include "GameProcess.h"

#include "Eventually.h"
#include "TestDevices.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace irr;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

const double kTermGraceSeconds = 1.0; // after SIGTERM, before SIGKILL
const auto kPollInterval = std::chrono::milliseconds(10);
// Limits a single xdotool call. KeyGrab also uses it, as the wait for its helper's answer and as
// slack on top of the time a grab lasts.
const double kXdotoolTimeoutSeconds = 5.0;
const double kScreenshotTimeoutSeconds = 20.0;

// The cast is needed because a duration in double seconds does not convert implicitly to the
// clock's integer ticks.
Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Polls until done() holds or the time is up; true when it held.
bool pollUntil(const std::function<bool()>& done, double timeoutSeconds,
               std::chrono::milliseconds interval = kPollInterval) {
    const auto deadline = deadlineAfter(timeoutSeconds);
    // done() is asked before the clock, so a timeout of 0 still gives one full try; findWindow()
    // relies on that for its single searches.
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// Turns waitpid's raw status into an exit code or a signal number. Only one of the two is filled
// in, and describe() picks its wording by that.
ExitStatus statusFromWait(int status) {
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Reaps the child if it has ended; true then, with its status.
bool reaped(pid_t pid, ExitStatus* status) {
    int raw = 0;
    // WNOHANG makes waitpid return 0 at once while the child still runs, so this can be called
    // again and again from a polling loop.
    const pid_t r = waitpid(pid, &raw, WNOHANG);
    if (r == pid) {
        *status = statusFromWait(raw);
        return true;
    }
    if (r < 0) { // not our child any more (already reaped elsewhere)
        *status = ExitStatus();
        return true;
    }
    return false;
}

// Waits for the child; kills its process group when the time is up. Always reaps it.
ExitStatus waitOrKill(pid_t pid, double timeoutSeconds) {
    // Three stages: wait out the time, then SIGTERM and kTermGraceSeconds more, then SIGKILL. The
    // signals go to -pid, the group that spawn() made with the child's pid as its id.
    ExitStatus status;
    if (pollUntil([&] { return reaped(pid, &status); }, timeoutSeconds))
        return status;
    ::kill(-pid, SIGTERM);
    if (!pollUntil([&] { return reaped(pid, &status); }, kTermGraceSeconds)) {
        ::kill(-pid, SIGKILL);
        int raw = 0;
        // Blocking is fine here: SIGKILL cannot be caught or ignored, so the child's end is
        // certain to follow.
        waitpid(pid, &raw, 0);
        status = statusFromWait(raw);
    }
    // Set even when the child answered SIGTERM with an ordinary exit, so a caller must look at
    // timedOut before it believes the exit code.
    status.timedOut = true;
    return status;
}

// The pointers refer into the given strings, which must stay alive and unchanged while the array
// is used. The closing null is what the exec family expects at the end of argv and envp.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts argv in its own process group. fds: the child's stdin, stdout and stderr.
// An empty env inherits ours; an empty cwd keeps ours. -1 on failure.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& cwd,
            int stdinFd, int stdoutFd, int stderrFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0, 1 and 2 stay open across exec, while the originals opened with O_CLOEXEC
    // vanish from the child. That matters for pipes: a stray write end in the child would delay
    // the end of output.
    posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals are inherited across exec. The empty mask and the default
    // actions make sure that SIGTERM reaches the child and that writing to a closed pipe ends it,
    // whatever the test runner has set.
    sigset_t noSignals, defaultSignals;
    sigemptyset(&noSignals);
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    sigaddset(&defaultSignals, SIGTERM);
    sigaddset(&defaultSignals, SIGINT);
    posix_spawnattr_setsigmask(&attr, &noSignals);
    posix_spawnattr_setsigdefault(&attr, &defaultSignals);
    // Group 0 means a new group whose id is the child's own pid. Without it kill(-pid) would find
    // no such group.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args = cStrings(argv);
    std::vector<char*> envp = cStrings(env);
    pid_t pid = -1;
    // posix_spawnp looks the program up in PATH and returns the error number itself, so the
    // message below uses err and not errno.
    const int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        std::fprintf(stderr, "GameProcess: cannot start %s: %s\n", args[0], std::strerror(err));
        return -1;
    }
    return pid;
}

int openDevNull() { return open("/dev/null", O_RDWR | O_CLOEXEC); }

// A file that is missing or cannot be opened gives an empty string, which lets waitForText() poll
// for a file that has yet to be created.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return env;
}

// An entry without '=' is returned whole, since find() then gives npos.
std::string envName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// An X server resets when its last client disconnects and refuses connections meanwhile, so
// a game or xdotool started right after another one closed could fail to connect. This
// process keeps one connection open (until it exits) whenever it drives the display.
class HeldDisplay {
public:
    ~HeldDisplay() {
        if (display_)
            XCloseDisplay(display_);
    }
    // Connects on the first call and retries every 50 ms, as the server may be resetting. Without
    // DISPLAY it returns null at once; after a failure display_ stays null, so the next call tries
    // again.
    Display* get() {
        if (!display_ && std::getenv("DISPLAY"))
            pollUntil([&] { return (display_ = XOpenDisplay(nullptr)) != nullptr; }, kConnectTimeoutSeconds,
                      std::chrono::milliseconds(50));
        return display_;
    }

private:
    static constexpr double kConnectTimeoutSeconds = 5.0;
    Display* display_ = nullptr;
};

// The function-local static is built on first use and closed at normal process exit, so all
// callers share one connection.
Display* heldDisplay() {
    static HeldDisplay held;
    return held.get();
}

} // namespace

// Blank lines inside the output are kept, but a final newline adds no empty line: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> outputLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Asks a shell because `command -v` is built into it and is not a program that could be spawned
// directly.
bool onPath(const std::string& program) { return runCommand({"sh", "-c", "command -v " + program}, 5.0).ok(); }

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects the child's output through a pipe while it runs, so a child that writes more than the
// pipe holds does not block. One deadline covers both the reading and the wait for the exit.
CommandResult runCommand(const std::vector<std::string>& argv, double timeoutSeconds, bool withStderr) {
    CommandResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    const int devNull = openDevNull();
    // Without withStderr the child's error output goes to our own stderr, where it shows up in the
    // test log.
    const pid_t pid = spawn(argv, {}, "", devNull, pipeFds[1], withStderr ? pipeFds[1] : 2);
    close(devNull);
    // Our copy of the write end must go before the reading starts: read() reports the end of
    // output only when no write end is open any more.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return result;
    }
    // Read until end of output or the deadline; then reap (or kill) the child.
    const auto deadline = deadlineAfter(timeoutSeconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd fd = {pipeFds[0], POLLIN, 0};
        // Neither a timeout nor an interrupted poll ends the loop here; it goes back to the top,
        // where the time left decides.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    // Closed before the wait, so a child still writing after the deadline gets SIGPIPE instead of
    // blocking on a full pipe.
    close(pipeFds[0]);
    // A child may close its output and run on, so it gets what is left of the time. With nothing
    // left, waitOrKill() checks once and then signals.
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    const ExitStatus status = waitOrKill(pid, left > 0 ? left : 0.0);
    result.timedOut = status.timedOut;
    // A child that was stopped but exited with 0 on SIGTERM must not pass for a success, hence -1
    // on a timeout as well.
    result.exitCode = status.exited && !status.timedOut ? status.code : -1;
    return result;
}

// The timeout comes first and the way the child ended follows, as in "did not end in time and was
// killed; ended by signal 15 (Terminated)".
std::string ExitStatus::describe() const {
    std::ostringstream text;
    if (timedOut)
        text << "did not end in time and was killed; ";
    if (exited)
        text << "exited with status " << code;
    else if (signal)
        text << "ended by signal " << signal << " (" << strsignal(signal) << ")";
    else
        text << "status unknown";
    return text.str();
}

// --- screenshots -------------------------------------------------------------------------

Screenshot::Screenshot(const std::string& path) : path_(path) {
    // The null driver decodes image files without opening a window, so reading a picture does not
    // disturb the display under test.
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device)
        return;
    video::IImage* image = device->getVideoDriver()->createImageFromFile(path.c_str());
    if (image) {
        const core::dimension2d<u32> size = image->getDimension();
        width_ = static_cast<int>(size.Width);
        height_ = static_cast<int>(size.Height);
        // Rows follow one another from the top, so the pixel at (x, y) is at y * width + x;
        // pixel() and grabScreen() use the same layout.
        argb_.resize(size.Width * size.Height);
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x)
                argb_[y * size.Width + x] = image->getPixel(x, y).color;
        // createImageFromFile hands over a reference that the caller must drop, and that has to
        // happen before the device goes.
        image->drop();
    }
    device->drop();
}

// Places outside the picture read as opaque black, so a caller cannot tell them from real black
// pixels without checking the size itself.
video::SColor Screenshot::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return video::SColor(255, 0, 0, 0);
    return video::SColor(argb_[static_cast<size_t>(y) * width_ + x]);
}

// Lets ImageMagick's import write the file and then loads it back. An empty Screenshot means that
// import failed.
Screenshot takeScreenshot(const std::string& pngPath) {
    heldDisplay();
    // PNG24: plain 8-bit RGB, whatever the picture holds.
    const CommandResult shot = runCommand({"import", "-window", "root", "PNG24:" + pngPath}, kScreenshotTimeoutSeconds);
    if (!shot.ok()) {
        std::fprintf(stderr, "GameProcess: screenshot into %s failed\n", pngPath.c_str());
        return Screenshot();
    }
    return Screenshot(pngPath);
}

// Reads the root window straight through Xlib, with no child process and no file. The path is only
// remembered, for write() to use later. A caller may pass its own connection; otherwise the held
// one serves.
Screenshot grabScreen(const std::string& pngPath, Display* from) {
    Screenshot shot;
    Display* display = from ? from : heldDisplay();
    if (!display)
        return shot;
    Window root = DefaultRootWindow(display), rootReturn = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, root, &rootReturn, &x, &y, &width, &height, &border, &depth);
    XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.path_ = pngPath;
    shot.width_ = static_cast<int>(width);
    shot.height_ = static_cast<int>(height);
    shot.argb_.resize(static_cast<size_t>(width) * height);
    // XGetPixel gives the server's pixel value. Its low 24 bits are taken as RGB and the alpha is
    // forced to opaque, so 0x00336699 becomes 0xFF336699. This fits a root visual with 8 bits per
    // colour and red on top.
    for (unsigned int row = 0; row < height; ++row)
        for (unsigned int column = 0; column < width; ++column)
            shot.argb_[static_cast<size_t>(row) * width + column] =
                0xFF000000u | (static_cast<u32>(XGetPixel(image, static_cast<int>(column), static_cast<int>(row))) & 0xFFFFFFu);
    XDestroyImage(image);
    return shot;
}

bool Screenshot::write() const {
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device || !valid())
        return false;
    video::IVideoDriver* driver = device->getVideoDriver();
    // This format has the same 32-bit ARGB layout as argb_, so no colour bits are lost on the way
    // to the file.
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8,
                                               core::dimension2d<u32>(static_cast<u32>(width_), static_cast<u32>(height_)));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            image->setPixel(static_cast<u32>(x), static_cast<u32>(y), pixel(x, y));
    // Irrlicht chooses the file format by the extension of path_.
    const bool written = driver->writeImageToFile(image, path_.c_str());
    image->drop();
    device->drop();
    return written;
}

// --- X windows and input -----------------------------------------------------------------

XWindow XWindow::find(const std::string& titleRegex, double timeoutSeconds) {
    heldDisplay();
    unsigned long id = 0;
    // The timeout is checked only between searches, and one search may itself take up to
    // kXdotoolTimeoutSeconds, so the call can last longer than asked.
    pollUntil(
        [&] {
            const CommandResult found =
                runCommand({"xdotool", "search", "--onlyvisible", "--name", titleRegex}, kXdotoolTimeoutSeconds);
            // xdotool prints one id per line and strtoul stops at the first newline, so the first
            // of several matches wins. An id of 0 stands for no window.
            if (found.ok())
                id = std::strtoul(found.output.c_str(), nullptr, 10);
            return id != 0;
        },
        timeoutSeconds, std::chrono::milliseconds(100));
    return XWindow(id);
}

bool XWindow::focus() const {
    if (!valid())
        return false;
    // The command's result is ignored on purpose: hasFocus() asks the server afterwards, and that
    // answer is the one returned.
    runCommand({"xdotool", "windowfocus", "--sync", std::to_string(id_)}, kXdotoolTimeoutSeconds);
    return hasFocus();
}

bool XWindow::hasFocus() const {
    const CommandResult focused = runCommand({"xdotool", "getwindowfocus"}, kXdotoolTimeoutSeconds);
    return valid() && focused.ok() && std::strtoul(focused.output.c_str(), nullptr, 10) == id_;
}

// Parses the NAME=value lines of --shell: "WIDTH=800" is split at the '=' and stored as 800 under
// WIDTH. The four outputs are left untouched on failure, and a name absent from the output reads
// as 0.
bool XWindow::geometry(int* x, int* y, int* width, int* height) const {
    const CommandResult shell =
        runCommand({"xdotool", "getwindowgeometry", "--shell", std::to_string(id_)}, kXdotoolTimeoutSeconds);
    if (!valid() || !shell.ok())
        return false;
    std::map<std::string, int> values;
    std::istringstream lines(shell.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    *x = values["X"];
    *y = values["Y"];
    *width = values["WIDTH"];
    *height = values["HEIGHT"];
    return true;
}

void XWindow::waitToCover(int x, int y, int width, int height, double seconds, int* seenX, int* seenY, int* seenWidth,
                          int* seenHeight) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition does the work: each round first refreshes the seen values, then compares them,
    // then checks the time. The caller therefore finds the last reading in them whether or not it
    // matched, and a failed reading ends the wait.
    while (geometry(seenX, seenY, seenWidth, seenHeight) &&
           !(*seenX == x && *seenY == y && *seenWidth == width && *seenHeight == height) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Counts the direct children that are viewable, start at the window's top left corner and have
// exactly its size. A failed query also gives 0.
int XWindow::coveringChildren() const {
    Display* display = heldDisplay();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XWindowAttributes own = {};
    if (!display || !valid() || !XGetWindowAttributes(display, id_, &own) ||
        !XQueryTree(display, id_, &root, &parent, &children, &count))
        return 0;
    int covering = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes child = {};
        // The whole && chain is one bool, so each child adds 0 or 1. The attributes are fetched
        // first, as the later terms read them.
        covering += XGetWindowAttributes(display, children[i], &child) && child.map_state == IsViewable &&
                    child.x == 0 && child.y == 0 && child.width == own.width && child.height == own.height;
    }
    // XQueryTree leaves the list null when there are no children.
    if (children)
        XFree(children);
    return covering;
}

bool moveMouse(int x, int y) {
    heldDisplay();
    // No --sync: it waits forever when the pointer is already there. XTEST moves are done by
    // the time xdotool exits; the location read back confirms it.
    if (!runCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, kXdotoolTimeoutSeconds).ok())
        return false;
    const CommandResult where = runCommand({"xdotool", "getmouselocation", "--shell"}, kXdotoolTimeoutSeconds);
    // The newline belongs to the search text: without it, X=12 would also be found in X=123.
    return where.ok() && where.output.find("X=" + std::to_string(x) + "\n") != std::string::npos &&
           where.output.find("Y=" + std::to_string(y) + "\n") != std::string::npos;
}

bool clickMouse(int button) {
    heldDisplay();
    return runCommand({"xdotool", "click", std::to_string(button)}, kXdotoolTimeoutSeconds).ok();
}

bool pressKey(const std::string& keyName) {
    heldDisplay();
    return runCommand({"xdotool", "key", keyName}, kXdotoolTimeoutSeconds).ok();
}

bool moveMouseBy(int dx, int dy) {
    heldDisplay();
    // The "--" ends the options, so that a negative offset such as -5 is not read as one.
    return runCommand({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)},
                      kXdotoolTimeoutSeconds)
        .ok();
}

// xdotool prints "x:12 y:34" followed by more fields; both numbers must be read for success. On
// false the outputs may be unset.
bool mouseLocation(int* x, int* y) {
    const CommandResult where = runCommand({"xdotool", "getmouselocation"}, kXdotoolTimeoutSeconds);
    return where.ok() && std::sscanf(where.output.c_str(), "x:%d y:%d", x, y) == 2;
}

// Sends a synthetic press to one window without moving the pointer or pressing a real button, and
// no release follows. True means that Xlib could send the event, not that the window acted on it.
bool sendLeftButtonPress(Display* from, unsigned long window, int x, int y) {
    XEvent press = {};
    press.xbutton.type = ButtonPress;
    press.xbutton.window = window;
    press.xbutton.button = Button1;
    press.xbutton.x = x;
    press.xbutton.y = y;
    press.xbutton.same_screen = True;
    const bool sent = XSendEvent(from, window, False, ButtonPressMask, &press) != 0;
    // Xlib queues requests, and with no later call on this connection the event could stay in the
    // buffer.
    XFlush(from);
    return sent;
}

// The pointer counts as hidden when its current image has no pixel with any alpha. Without a
// display, the XFixes extension or a cursor image the answer is false.
bool pointerIsHidden() {
    Display* display = heldDisplay();
    if (!display)
        return false;
    bool hidden = false;
    int eventBase = 0, errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        if (XFixesCursorImage* cursor = XFixesGetCursorImage(display)) {
            hidden = true;
            // Each pixel is 32-bit ARGB held in an unsigned long.
            for (int i = 0; i < cursor->width * cursor->height; ++i)
                if ((cursor->pixels[i] >> 24) & 0xFF)
                    hidden = false;
            XFree(cursor);
        }
    }
    return hidden;
}

std::string makeScratchDirectory(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's in place, so pattern itself becomes the new directory's name.
    // An empty TMPDIR is treated like an unset one.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot create a scratch folder from %s: %s\n", pattern.c_str(), std::strerror(errno));
        return "";
    }
    return pattern;
}

// A number is taken only when both its socket and its lock file are absent, as either one points
// to a server. Nothing is reserved, so the caller should start its server soon.
std::string unusedDisplay() {
    // xvfb-run -a counts up from 99; stay well clear of it.
    for (int number = 900;; ++number) {
        const std::string n = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + n) && !fs::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
}

// Output is discarded unless stdoutFd is given, and that descriptor remains the caller's to close.
// The returned pid must later go to stopBackground() or waitOrKill(), or the ended child stays a
// zombie.
pid_t startBackground(const std::vector<std::string>& argv, int stdoutFd) {
    const int devNull = openDevNull();
    const pid_t pid = spawn(argv, {}, "", devNull, stdoutFd >= 0 ? stdoutFd : devNull, devNull);
    close(devNull);
    return pid;
}

void stopBackground(pid_t pid) {
    // The check matters: kill(-pid) with 0 would signal our own process group, and -1 is what a
    // failed start returns.
    if (pid > 0) {
        ::kill(-pid, SIGTERM);
        // waitOrKill() sends SIGTERM once more after its wait, so a stubborn child has about two
        // seconds in all before SIGKILL.
        waitOrKill(pid, kTermGraceSeconds);
    }
}

OtherWindow::OtherWindow(const std::string& size) {
    heldDisplay();
    static int count = 0;
    // The pid and the counter make the title unique among windows and test processes. The ^ and $
    // in the search below keep "-1" from matching "-12".
    const std::string title = "Other window " + std::to_string(getpid()) + "-" + std::to_string(++count);
    std::vector<std::string> argv = {"xmessage", "-title", title, "-name", "otherwindow"};
    if (!size.empty())
        argv.insert(argv.end(), {"-geometry", size});
    argv.push_back("Another window");
    pid_ = startBackground(argv);
    if (pid_ > 0)
        window_ = XWindow::find("^" + title + "$", 10.0);
}

OtherWindow::~OtherWindow() { stopBackground(pid_); }

bool KeyGrab::keyboardFor(double seconds) {
    heldDisplay();
    // Blocks until the helper has ended, so any grab it held is over when this returns.
    const CommandResult grab =
        runCommand({GORVANE_KEYGRAB_BINARY, "keyboard", std::to_string(seconds)}, seconds + kXdotoolTimeoutSeconds);
    return grab.ok() && grab.output == "grabbed\n";
}

KeyGrab::KeyGrab(const std::string& keysym, double seconds) {
    heldDisplay();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    // Unlike keyboardFor(), this leaves the helper running: the constructor returns as soon as the
    // first line is in.
    pid_ = startBackground({GORVANE_KEYGRAB_BINARY, "key", keysym, std::to_string(seconds)}, out[1]);
    // With our write end closed, a helper that ends without a word makes read() return 0 instead
    // of leaving the loop to wait.
    close(out[1]);
    std::string said;
    pollfd ready = {out[0], POLLIN, 0};
    char c = 0;
    // Read byte by byte so that nothing past the newline is awaited. The poll limit applies to
    // each byte, not to the line.
    while (pid_ > 0 && poll(&ready, 1, static_cast<int>(kXdotoolTimeoutSeconds * 1000)) > 0 && read(out[0], &c, 1) == 1 &&
           c != '\n')
        said += c;
    close(out[0]);
    grabbed_ = said == "grabbed";
}

// Lets the helper finish by itself and steps in only after 10 seconds.
KeyGrab::~KeyGrab() {
    if (pid_ > 0)
        waitOrKill(pid_, 10.0);
}

// --- the game process --------------------------------------------------------------------

GameProcess::GameProcess() : GameProcess(Options()) {}

// The directory is ready before start(), so a test can add or change files in between.
GameProcess::GameProcess(Options options) : options_(std::move(options)) { prepareDirectory(); }

GameProcess::~GameProcess() {
    // The game must be gone before its directory is removed, or it could still be writing there.
    if (pid_ > 0)
        kill();
    // After a failed test the directory stays, with the logs and the terminal output of the run.
    if (::testing::Test::HasFailure())
        keep_ = true;
    if (keep_) {
        std::fprintf(stderr, "GameProcess: run directory kept: %s\n", dir_.c_str());
    } else if (!dir_.empty()) {
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

void GameProcess::prepareDirectory() {
    dir_ = makeScratchDirectory("gorvane-run");
    if (dir_.empty())
        return;
    std::error_code error;
    if (options_.copyMediaZip) {
        fs::copy_file(mediaPath("media.zip"), path("media.zip"), error);
        if (error)
            std::fprintf(stderr, "GameProcess: cannot copy media.zip: %s\n", error.message().c_str());
    }
    if (options_.copySfx) {
        fs::copy(mediaPath("sfx"), path("sfx"), fs::copy_options::recursive, error);
        if (error)
            std::fprintf(stderr, "GameProcess: cannot copy sfx/: %s\n", error.message().c_str());
    }
    // Written last, so a file named media.zip replaces the copied one. The stream creates no
    // folders: a name with a folder in it needs that folder to exist already.
    for (const auto& file : options_.files)
        std::ofstream(path(file.first), std::ios::binary) << file.second;
}

bool GameProcess::start() {
    if (dir_.empty())
        return false;
    heldDisplay(); // ours, even when the child is given another DISPLAY
    // running() also reaps a child that has ended, so start() can be called again after the game
    // has closed.
    if (running()) {
        std::fprintf(stderr, "GameProcess: already running\n");
        return false;
    }
    // Inherited entries that are unset or overridden are left out first and the overrides added
    // after, so no name appears twice. A name in both unsetEnv and env ends up set.
    std::vector<std::string> env;
    for (const std::string& entry : currentEnvironment()) {
        const std::string name = envName(entry);
        const bool unset = std::find(options_.unsetEnv.begin(), options_.unsetEnv.end(), name) != options_.unsetEnv.end();
        if (!unset && !options_.env.count(name) && name != "SDL_AUDIODRIVER")
            env.push_back(entry);
    }
    std::map<std::string, std::string> overrides = options_.env;
    // emplace does not replace an existing entry, so a driver chosen in options_.env wins, while
    // one from the surrounding environment was dropped above. It also keeps env from being empty,
    // which spawn() would take as "inherit ours".
    overrides.emplace("SDL_AUDIODRIVER", "dummy"); // tests make no noise unless asked
    for (const auto& entry : overrides)
        env.push_back(entry.first + "=" + entry.second);

    // Truncated on each start, so the files hold the output of the latest run only.
    const int out = open(path("terminal-stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(path("terminal-stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = openDevNull();
    std::vector<std::string> argv = {options_.program};
    argv.insert(argv.end(), options_.args.begin(), options_.args.end());
    pid_ = spawn(argv, env, options_.workingDir.empty() ? dir_ : options_.workingDir, in, out, err);
    // The child has its own copies by now, so ours can go whether or not the start worked.
    close(in);
    close(out);
    close(err);
    lastExit_ = ExitStatus();
    return pid_ > 0;
}

// More than a question: when the child has ended, this call reaps it and stores its status.
// Clearing pid_ then keeps later signals away from a pid the system may have given to another
// process.
bool GameProcess::running() {
    if (pid_ <= 0)
        return false;
    if (reaped(pid_, &lastExit_)) {
        pid_ = -1;
        return false;
    }
    return true;
}

// The process is gone afterwards in either case, by itself or killed at the timeout. If it was
// reaped earlier, the stored status is returned at once.
ExitStatus GameProcess::waitForExit(double timeoutSeconds) {
    if (pid_ > 0) {
        lastExit_ = waitOrKill(pid_, timeoutSeconds);
        pid_ = -1;
    }
    return lastExit_;
}

ExitStatus GameProcess::kill() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        lastExit_ = waitOrKill(pid_, kTermGraceSeconds);
        lastExit_.timedOut = false; // asked for: not a timeout
        pid_ = -1;
    }
    return lastExit_;
}

XWindow GameProcess::findWindow(double timeoutSeconds, const std::string& titleRegex) {
    XWindow window;
    // Stop early when the program ends before it shows a window.
    pollUntil(
        [&] {
            // A timeout of 0 means one search per round. The window is tested before running(),
            // and running() stores the exit status that startFocused() reports when no window
            // came.
            window = XWindow::find(titleRegex, 0.0);
            return window.valid() || !running();
        },
        timeoutSeconds, std::chrono::milliseconds(100));
    return window;
}

XWindow GameProcess::findAndFocusWindow(double timeoutSeconds) {
    XWindow window = findWindow(timeoutSeconds);
    // A missing focus is only reported; the window is returned all the same.
    if (window.valid() && !window.focus())
        std::fprintf(stderr, "GameProcess: window %lu did not take the focus\n", window.id());
    return window;
}

::testing::AssertionResult GameProcess::startFocused(XWindow* window, double startSeconds, double focusSeconds) {
    // Waits in order for the window, the first "FPS: " in log.txt and the focus. startSeconds
    // applies to the window and to the log separately, so the longest wait is about twice that
    // plus focusSeconds. The focus is only observed, not requested.
    if (!start())
        return ::testing::AssertionFailure() << "the game did not start";
    const XWindow found = findWindow(startSeconds);
    // Handed over before the checks, so the caller has the window even when a later step fails.
    if (window)
        *window = found;
    if (!found.valid())
        return ::testing::AssertionFailure() << "no window: " << lastExit().describe() << "; " << terminalStderr();
    if (!waitForText("log.txt", "FPS: ", startSeconds))
        return ::testing::AssertionFailure() << "no frame drawn";
    if (!eventually([&found] { return found.hasFocus(); }, focusSeconds))
        return ::testing::AssertionFailure() << "the window never got the focus";
    return ::testing::AssertionSuccess();
}

bool GameProcess::fileExists(const std::string& name) const { return fs::exists(path(name)); }

std::string GameProcess::readFile(const std::string& name) const { return slurp(path(name)); }

bool GameProcess::waitForText(const std::string& name, const std::string& text, double timeoutSeconds) {
    // Reads the whole file again each time and does not notice when the game ends, so a missing
    // text costs the full timeout.
    return pollUntil([&] { return readFile(name).find(text) != std::string::npos; }, timeoutSeconds);
}

namespace {

// utime + stime of a /proc stat file, in seconds; -1 when it cannot be read.
double cpuSecondsFromStat(const std::string& path) {
    const std::string stat = slurp(path);
    // The search runs from the end because the name may hold a ')' too.
    const size_t close = stat.rfind(')'); // the command name may hold spaces
    if (close == std::string::npos)
        return -1;
    // Skips the ") " after the name: for "42 (my game) S 1 ..." the first value is "S", field 3,
    // so field n is at index n - 3.
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> values;
    for (std::string field; fields >> field;)
        values.push_back(field);
    // From the state (field 3) on: utime is field 14, stime field 15.
    const size_t utime = 14 - 3, stime = 15 - 3;
    if (values.size() <= stime)
        return -1;
    // Both values are in clock ticks: 150 + 50 ticks at 100 per second are 2.0 seconds.
    const double ticks = std::stod(values[utime]) + std::stod(values[stime]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

// Covers all threads of the game together, user and system time; -1 when no child is held.
double GameProcess::cpuSeconds() const {
    return pid_ > 0 ? cpuSecondsFromStat("/proc/" + std::to_string(pid_) + "/stat") : -1;
}

// On Linux the main thread's id equals the process id, hence the same number twice in the path.
double GameProcess::mainThreadCpuSeconds() const {
    const std::string pid = std::to_string(pid_);
    return pid_ > 0 ? cpuSecondsFromStat("/proc/" + pid + "/task/" + pid + "/stat") : -1;
}

} // namespace testsupport
