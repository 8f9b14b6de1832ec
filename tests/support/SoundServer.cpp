/*
 * Runs a private PulseAudio or PipeWire setup as background processes and drives it with pactl and
 * parec. withEnv gives servers and tools the same runtime folder, which is how they find each
 * other. A pid above 0 marks a process as started and -1 as not: launch() uses this to bring back
 * just the PipeWire processes that were killed, then ready() waits for the sink. Recording and
 * event watching are separate child processes, each with its own start and stop.
 */
#include "SoundServer.h"

#include "GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

const double kAnswerSeconds = 10.0; // a server starting on a busy machine
const char* const kSinkName = "null";

// Polls until done() holds; false after the timeout.
template <typename Done>
bool pollUntil(Done done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // done() is tried at least once, and a slow one, such as a pactl call with its own 5 seconds,
    // can carry the wait past the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace

SoundServer::SoundServer(Kind kind) : kind_(kind) {
    dir_ = makeScratchDirectory(std::string("gorvane-") + name(kind));
    runtime_ = dir_ + "/runtime";
    fs::create_directories(runtime_);
    fs::create_directories(dir_ + "/home");
    chmod(runtime_.c_str(), 0700); // the servers refuse a runtime folder others can enter
}

// The watcher and recorder are clients, so they end before the servers. The folder goes last, as
// it holds the sockets and logs in use until then.
SoundServer::~SoundServer() {
    stopWatching();
    stopRecording();
    stopAll();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

const char* SoundServer::name(Kind kind) { return kind == Kind::PulseAudio ? "pulseaudio" : "pipewire"; }

bool SoundServer::installed(Kind kind) {
    if (kind == Kind::PulseAudio)
        return onPath("pulseaudio") && onPath("pactl") && onPath("parec");
    return onPath("dbus-daemon") && onPath("pipewire") && onPath("wireplumber") && onPath("pipewire-pulse") && onPath("pactl") &&
           onPath("parec");
}

std::map<std::string, std::string> SoundServer::clientEnv(Driver driver) const {
    return {{"XDG_RUNTIME_DIR", runtime_}, {"PULSE_SERVER", "unix:" + runtime_ + "/pulse/native"},
            {"SDL_AUDIODRIVER", driver == Driver::PulseAudio ? "pulseaudio" : "pipewire"}};
}

std::vector<std::string> SoundServer::withEnv(const std::vector<std::string>& argv) const {
    // The servers and tools find each other through the runtime folder; PipeWire's session
    // manager also wants a bus, which is the rig's own, never the desktop's.
    std::vector<std::string> full = {"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + runtime_,
                                     "HOME=" + dir_ + "/home", "PULSE_SERVER=unix:" + runtime_ + "/pulse/native"};
    if (kind_ == Kind::PipeWire)
        full.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime_ + "/bus");
    // env runs the first word that is neither an option nor an assignment, so the command has to
    // follow all the settings.
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

// sh takes the word after its script as $0, here the log's path, and the rest as "$@", the command
// to run. The log is appended to, so what a killed server wrote is still there after a restart.
pid_t SoundServer::startLogged(const std::vector<std::string>& argv, const std::string& logName) {
    // The shell's exec keeps the process id: signals reach the server itself.
    std::vector<std::string> shell = {"sh", "-c", "exec \"$@\" >>\"$0\" 2>&1", dir_ + "/" + logName};
    const std::vector<std::string> full = withEnv(argv);
    shell.insert(shell.end(), full.begin(), full.end());
    return startBackground(shell);
}

namespace {

// By its exact name: WirePlumber makes a dummy sink of its own, "auto_null".
bool listsSink(const std::string& shortSinks) {
    for (const std::string& line : outputLines(shortSinks)) {
        // Without a tab, find gives npos and adding 1 wraps to 0, hence the check that follows. In
        // "1\tnull\tmodule" the name starts at 2 and the next tab is at 6, so 4 characters are
        // compared.
        const size_t nameAt = line.find('\t') + 1; // index, name, driver, ...
        if (nameAt > 0 && line.compare(nameAt, line.find('\t', nameAt) - nameAt, kSinkName) == 0)
            return true;
    }
    return false;
}

} // namespace

bool SoundServer::start() { return launch() && ready(); }

// Overwrites protocol_ whatever it holds, so a running server has to be ended with kill() or
// killAll() before another launch.
bool SoundServer::launch() {
    if (kind_ == Kind::PulseAudio) {
        // With -n the default startup script is skipped, so the two -L modules are the sink and
        // the socket clients use. The idle time of -1 keeps the server up while no client is
        // connected.
        protocol_ = startLogged({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--log-target=stderr",
                                 "-L", std::string("module-null-sink sink_name=") + kSinkName + " rate=44100",
                                 "-L", "module-native-protocol-unix"},
                                "pulseaudio.log");
        return protocol_ > 0;
    }
    // After kill() the bus and the daemon are still up and both blocks are skipped. On a full
    // start, the wait for each socket file comes before the next program that connects to it.
    if (bus_ <= 0) {
        bus_ = startLogged({"dbus-daemon", "--session", "--address=unix:path=" + runtime_ + "/bus", "--nofork",
                            "--nopidfile"},
                           "dbus.log");
        if (bus_ <= 0 || !pollUntil([this] { return fs::exists(runtime_ + "/bus"); }, kAnswerSeconds))
            return false;
    }
    if (pipewire_ <= 0) {
        pipewire_ = startLogged({"pipewire"}, "pipewire.log");
        if (pipewire_ <= 0 || !pollUntil([this] { return fs::exists(runtime_ + "/pipewire-0"); }, kAnswerSeconds))
            return false;
        wireplumber_ = startLogged({"wireplumber"}, "wireplumber.log");
    }
    protocol_ = startLogged({"pipewire-pulse"}, "pipewire-pulse.log");
    return protocol_ > 0;
}

bool SoundServer::ready() {
    const auto hasSink = [this] {
        const CommandResult sinks = runCommand(withEnv({"pactl", "list", "short", "sinks"}), 5.0, true);
        return sinks.ok() && listsSink(sinks.output);
    };
    // PulseAudio got its sink on the command line in launch(), so waiting for it is enough.
    if (kind_ == Kind::PulseAudio)
        return pollUntil(hasSink, kAnswerSeconds);
    const auto answers = [this] { return runCommand(withEnv({"pactl", "info"}), 5.0, true).ok(); };
    if (!pollUntil(answers, kAnswerSeconds))
        return false;
    // The sink is the PulseAudio interface's module: a new one with each start of it. The
    // session manager would keep its dummy sink the default.
    if (!hasSink())
        runCommand(withEnv({"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kSinkName}), 5.0);
    // The result of load-module is not looked at; what counts is whether the sink shows up in the
    // list.
    if (!pollUntil(hasSink, kAnswerSeconds))
        return false;
    // Clients that name no sink play into the default one, and startRecording() listens to the
    // monitor of this sink, so the two have to match.
    return runCommand(withEnv({"pactl", "set-default-sink", kSinkName}), 5.0).ok();
}

bool SoundServer::listening() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = runtime_ + "/pulse/native";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // The kernel queues the connection without the server's help, so a server held by pause() can
    // still count as listening. A socket file left by a dead one refuses the connection.
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

void SoundServer::pause() {
    if (protocol_ > 0)
        ::kill(protocol_, SIGSTOP);
}

void SoundServer::resume() {
    if (protocol_ > 0)
        ::kill(protocol_, SIGCONT);
}

// SIGKILL also ends a server held by pause(), with no need to resume it first.
void SoundServer::kill() {
    if (protocol_ <= 0)
        return;
    ::kill(protocol_, SIGKILL);
    stopBackground(protocol_); // reaps it
    protocol_ = -1;
}

// The bus is left running, so the next launch() begins with the pipewire daemon.
void SoundServer::killAll() {
    kill();
    for (pid_t* pid : {&wireplumber_, &pipewire_}) {
        if (*pid > 0) {
            ::kill(*pid, SIGKILL);
            stopBackground(*pid);
        }
        *pid = -1;
    }
    // What a killed daemon leaves behind; start() waits for a new socket.
    std::error_code ignored;
    fs::remove(runtime_ + "/pipewire-0", ignored);
    fs::remove(runtime_ + "/pipewire-0.lock", ignored);
}

int SoundServer::streams() const {
    const CommandResult inputs = runCommand(withEnv({"pactl", "list", "short", "sink-inputs"}), 5.0, true);
    return inputs.ok() ? static_cast<int>(outputLines(inputs.output).size()) : -1;
}

bool SoundServer::startWatching() {
    stopWatching();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // Line by line: into a pipe pactl would hold its lines back.
    watcher_ = startBackground(withEnv({"stdbuf", "-oL", "pactl", "subscribe"}), ends[1]);
    // With our write end closed, the end of pactl shows as end of file, and newStream() returns
    // without waiting out its time.
    close(ends[1]);
    // Kept even when the watcher did not start, so that stopWatching() closes it.
    events_ = ends[0];
    return watcher_ > 0;
}

bool SoundServer::newStream(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (events_ >= 0) {
        // Lines already read are used up before the clock is checked: if one read brings two new
        // streams, the second call returns at once. A partial line stays in eventsRead_ until its
        // rest arrives.
        for (size_t end = eventsRead_.find('\n'); end != std::string::npos; end = eventsRead_.find('\n')) {
            const std::string line = eventsRead_.substr(0, end);
            eventsRead_.erase(0, end + 1);
            if (line.find("'new' on sink-input") != std::string::npos)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd readable = {events_, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char bytes[512];
        const ssize_t got = read(events_, bytes, sizeof bytes);
        // The watcher has ended or the read failed, so false can come well before the given
        // seconds are over.
        if (got <= 0)
            return false;
        eventsRead_.append(bytes, static_cast<size_t>(got));
    }
    return false;
}

void SoundServer::stopWatching() {
    if (watcher_ > 0)
        stopBackground(watcher_);
    watcher_ = -1;
    if (events_ >= 0)
        close(events_);
    events_ = -1;
    // Events left from this watch must not answer a newStream() call of the next one.
    eventsRead_.clear();
}

bool SoundServer::startRecording(const std::string& rawPath) {
    const int fd = open(rawPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // parec writes straight into the file, 44100 x 2 channels x 2 bytes = 176400 bytes for each
    // second of sound. The pid replaces the one in recorder_, so an earlier recording has to be
    // stopped first.
    recorder_ = startBackground(withEnv({"parec", "-d", std::string(kSinkName) + ".monitor", "--raw",
                                         "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20"}),
                                fd);
    close(fd);
    return recorder_ > 0;
}

void SoundServer::stopRecording() {
    stopBackground(recorder_);
    recorder_ = -1;
}

// Joins the logs that exist, each under its name; those of the other kind of server are passed
// over.
std::string SoundServer::log() const {
    std::string all;
    for (const char* name : {"pulseaudio.log", "dbus.log", "pipewire.log", "wireplumber.log", "pipewire-pulse.log"}) {
        std::ifstream in(dir_ + "/" + name);
        if (in)
            all += std::string("--- ") + name + "\n" +
                   std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return all;
}

void SoundServer::stopAll() {
    // Clients go before what they connect to: the protocol server and session manager, then the
    // daemon, then the bus.
    for (pid_t* pid : {&protocol_, &wireplumber_, &pipewire_, &bus_}) {
        if (*pid > 0) {
            ::kill(*pid, SIGCONT); // a stopped server would not see the end
            stopBackground(*pid);
        }
        *pid = -1;
    }
}

} // namespace testsupport
