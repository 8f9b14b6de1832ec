#pragma once
// Drives the real game binary for end-to-end tests and benchmarks: a scratch run directory,
// the child process, its X window (through xdotool), screenshots (ImageMagick's import of
// the root window) and the files it writes. Every wait has a timeout; the destructor
// kills what is still running and removes the scratch directory. While it drives the
// display, this process holds one X connection open, so the server never resets (and
// refuses connections) between one client closing and the next starting.
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace testsupport {

// Result of a helper command such as xdotool.
struct CommandResult {
    int exitCode = -1;  // -1 when it did not exit by itself
    bool timedOut = false;
    std::string output; // standard output
    bool ok() const { return exitCode == 0; }
};

// Runs argv[0] (looked up in PATH) with a timeout, capturing its standard output, and its
// standard error too when withStderr is set (else that goes to this process's standard error).
CommandResult runCommand(const std::vector<std::string>& argv, double timeoutSeconds = 10.0,
                         bool withStderr = false);
// A command's output cut into lines, without their line ends.
std::vector<std::string> outputLines(const std::string& output);
// Whether a program of that name is on PATH.
bool onPath(const std::string& program);
// A file's whole contents; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// Starts argv (looked up in PATH) in its own process group, with standard input and error on
// /dev/null and standard output on stdoutFd (-1: /dev/null), for as long as the caller needs
// it. -1 when it cannot start.
pid_t startBackground(const std::vector<std::string>& argv, int stdoutFd = -1);
// SIGTERM to its process group, SIGKILL if it has not gone within a second; reaps it.
void stopBackground(pid_t pid);

// How a child process ended.
struct ExitStatus {
    bool exited = false;   // exited by itself with `code`
    int code = -1;
    int signal = 0;        // the signal that ended it, if any
    bool timedOut = false; // did not end in time and was killed by us
    std::string describe() const;
};

// Black as the window's background and bars are, allowing for a scaler's rounding.
inline bool isBlack(irr::video::SColor c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }

// A PNG screenshot, read into memory.
class Screenshot {
public:
    Screenshot() = default;
    // Loads a PNG (or any image the engine reads); invalid() when it cannot.
    explicit Screenshot(const std::string& path);

    bool valid() const { return width_ > 0 && height_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& path() const { return path_; }
    // Writes the picture to path() as PNG (for one grabbed with grabScreen).
    bool write() const;
    // Pixel at (x, y), y down; black outside the image.
    irr::video::SColor pixel(int x, int y) const;
    // How many pixels of the whole image pass the test.
    template <typename Test>
    int count(Test test) const {
        int n = 0;
        for (irr::u32 argb : argb_)
            n += test(irr::video::SColor(argb)) ? 1 : 0;
        return n;
    }

private:
    friend Screenshot grabScreen(const std::string& pngPath, _XDisplay* from);
    std::string path_;
    int width_ = 0;
    int height_ = 0;
    std::vector<irr::u32> argb_;
};

// An X window, found by its title through xdotool.
class XWindow {
public:
    XWindow() = default;
    explicit XWindow(unsigned long id) : id_(id) {}
    bool valid() const { return id_ != 0; }
    unsigned long id() const { return id_; }

    // Polls `xdotool search --onlyvisible --name <titleRegex>` until a window shows up.
    static XWindow find(const std::string& titleRegex, double timeoutSeconds);
    // Gives it the keyboard focus and waits until the server reports it (no window manager).
    bool focus() const;
    // Whether it holds the keyboard focus now.
    bool hasFocus() const;
    // Position and size on the screen; false when the window is gone.
    bool geometry(int* x, int* y, int* width, int* height) const;
    // Polls the geometry until the window sits at (x, y) with that size, the window is gone or
    // `seconds` pass; the last geometry read is in the out-parameters either way.
    void waitToCover(int x, int y, int width, int height, double seconds, int* seenX, int* seenY, int* seenWidth,
                     int* seenHeight) const;
    // How many of its children are mapped and cover it whole (where the game shows a picture
    // put through shared memory).
    int coveringChildren() const;

private:
    unsigned long id_ = 0;
};

// Pointer and keyboard through XTEST (xdotool), to whatever has the focus.
bool moveMouse(int x, int y);
bool clickMouse(int button = 1);
bool pressKey(const std::string& keyName); // xdotool key names: "Escape", "space", "a"
// Relative pointer motion, as a mouse makes it (pointer barriers hold it; absolute moves pass).
bool moveMouseBy(int dx, int dy);
// Where the pointer is now, in screen pixels.
bool mouseLocation(int* x, int* y);
// A left button press at (x, y) delivered to the window through the server by the given
// connection, as input arrives (no XTEST: the pointer stays where it is). Sent, not waited for.
bool sendLeftButtonPress(_XDisplay* from, unsigned long window, int x, int y);
// The title's and the HUD's white text, smoothed at the letter edges.
inline bool isWhite(irr::video::SColor c) { return c.getRed() >= 235 && c.getGreen() >= 235 && c.getBlue() >= 235; }

// Screenshot of the whole screen with ImageMagick's import; the pointer is never in it.
Screenshot takeScreenshot(const std::string& pngPath);
// The whole screen read straight from the X server through this process's connection, some
// tens of times faster than takeScreenshot (a 1920x1080 import takes most of a second): for
// polls that must not miss a short moment. Nothing is written until write() is called.
// from: another connection to read the screen of (its root window); null: $DISPLAY's.
Screenshot grabScreen(const std::string& pngPath, _XDisplay* from = nullptr);
// True when the pointer currently shows no visible pixel (the window under it hid it).
// Asks the X server for the cursor image through XFixes; false without a display.
bool pointerIsHidden();

// A new empty folder named prefix-XXXXXX under $TMPDIR (or /tmp); empty when it cannot be made.
std::string makeScratchDirectory(const std::string& prefix);

// A DISPLAY value naming an X server that is not running (for starts without a display).
std::string unusedDisplay();

// A second client window that can take the focus away from the game.
class OtherWindow {
public:
    // Starts xmessage with a unique title and waits for its window; size: its WIDTHxHEIGHT,
    // empty for xmessage's own.
    explicit OtherWindow(const std::string& size = "");
    ~OtherWindow(); // closes it
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    bool valid() const { return window_.valid(); }
    bool focus() const { return window_.focus(); }
    const XWindow& window() const { return window_; }

private:
    pid_t pid_ = -1;
    XWindow window_;
};

// Another client grabbing the keyboard, as desktops do for volume, media or screenshot keys
// and window switchers (the keygrab tool). The grab is in place once the constructor returns.
class KeyGrab {
public:
    // The whole keyboard for that long.
    static bool keyboardFor(double seconds);
    // One key (an X keysym name such as "F12"), any modifiers, for that long: pressing it
    // then grabs the keyboard until it is released.
    KeyGrab(const std::string& keysym, double seconds);
    ~KeyGrab(); // waits for the tool to let go
    KeyGrab(const KeyGrab&) = delete;
    KeyGrab& operator=(const KeyGrab&) = delete;
    bool grabbed() const { return grabbed_; }

private:
    pid_t pid_ = -1;
    bool grabbed_ = false;
};

class GameProcess {
public:
    struct Options {
        std::string program = GORVANE_GAME_BINARY;
        std::vector<std::string> args;
        bool copyMediaZip = true; // false: the run directory has no media.zip
        bool copySfx = true;
        // Files written into the run directory before the start: name -> bytes.
        std::map<std::string, std::string> files;
        // Environment on top of this process's; SDL_AUDIODRIVER is "dummy" unless set here.
        std::map<std::string, std::string> env;
        std::vector<std::string> unsetEnv; // removed from the child's environment
        // The child's working directory; empty: the scratch run directory.
        std::string workingDir;
    };

    // Prepares the scratch run directory; start() launches the program in it.
    GameProcess();
    explicit GameProcess(Options options);
    ~GameProcess(); // kills the child if it still runs; removes the directory unless kept
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Keep the run directory after the test, to look at its screenshots and logs.
    void keepDirectory() { keep_ = true; }

    // Launches the program with the run directory as working directory. Its standard output
    // and error before it redirects them go to terminal-stdout.txt and terminal-stderr.txt.
    // A second call after the first has ended starts it again in the same directory.
    bool start();
    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the end; kills the child when it is not done in time.
    ExitStatus waitForExit(double timeoutSeconds);
    // SIGTERM, then SIGKILL if it does not go within a second.
    ExitStatus kill();
    // Status of the last run that ended (default-constructed while none has).
    const ExitStatus& lastExit() const { return lastExit_; }

    // The game's window, found by its caption.
    XWindow findWindow(double timeoutSeconds = 20.0, const std::string& titleRegex = "^Gorvane$");
    // Finds the window and focuses it.
    XWindow findAndFocusWindow(double timeoutSeconds = 20.0);
    // Starts the game and waits until its window is found and has drawn a frame (each within
    // startSeconds) and holds the focus, which the game or the desktop gives it (within
    // focusSeconds); *window, when given, gets the window. The failure says which did not come.
    ::testing::AssertionResult startFocused(XWindow* window, double startSeconds, double focusSeconds);

    // Screenshot into the run directory (name without directory, e.g. "title.png").
    Screenshot screenshot(const std::string& name) { return takeScreenshot(path(name)); }

    bool fileExists(const std::string& name) const;
    std::string readFile(const std::string& name) const; // empty when missing
    std::string terminalStdout() const { return readFile("terminal-stdout.txt"); }
    std::string terminalStderr() const { return readFile("terminal-stderr.txt"); }
    // Polls until the file holds the text; false on timeout.
    bool waitForText(const std::string& name, const std::string& text, double timeoutSeconds);

    // CPU time (user + system) the running child has used so far, in seconds; -1 if unknown.
    double cpuSeconds() const;
    // The same for the main thread alone (the one that runs the game loop).
    double mainThreadCpuSeconds() const;

private:
    void prepareDirectory();

    Options options_;
    std::string dir_;
    bool keep_ = false;
    pid_t pid_ = -1;
    ExitStatus lastExit_;
};

} // namespace testsupport
