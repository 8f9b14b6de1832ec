#pragma once
// A sound server of the test's own, as players' desktops have one: PulseAudio, or PipeWire
// with its PulseAudio interface (pipewire, wireplumber on a bus of the rig's own, pipewire-pulse), each in a private
// XDG_RUNTIME_DIR with one null sink, so no other program's sound meets ours. The test can
// stop (SIGSTOP) and resume it, kill and restart it, see our stream in it (pactl) and record
// what the player hears from the sink's monitor (parec). Every wait has a timeout; the
// destructor ends what it started and removes its folder.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

class SoundServer {
public:
    enum class Kind { PulseAudio, PipeWire };

    explicit SoundServer(Kind kind);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    static const char* name(Kind kind);
    // Whether this machine has the programs for the kind (else the test skips).
    static bool installed(Kind kind);

    // Starts the server and waits until it answers and has its sink; false when it does not.
    bool start();
    // The same in two halves: the server's processes started, then the wait.
    bool launch();
    bool ready();
    // SDL's driver that plays through it: PulseAudio's (either server), or SDL's own PipeWire.
    enum class Driver { PulseAudio, PipeWire };
    // What the game's environment needs to play through it.
    std::map<std::string, std::string> clientEnv(Driver driver = Driver::PulseAudio) const;

    // Whether the PulseAudio interface takes connections now (one connection, closed at once):
    // quicker to tell than start()'s own checks.
    bool listening() const;

    // SIGSTOP / SIGCONT to the process that speaks the PulseAudio protocol: it hangs its clients.
    void pause();
    void resume();
    // SIGKILL to it, as a crash or an update does; start() brings a new one.
    void kill();
    // The same to every server process (PipeWire's daemon and session manager too); start()
    // brings them all back.
    void killAll();

    // Playback streams in the server now (`pactl list short sink-inputs`, which shows PipeWire's
    // own streams too); -1 when it does not answer.
    int streams() const;
    // Follows the server's events (`pactl subscribe`) from now on, until stopWatching or the
    // server's end; newStream then waits for the next playback stream to be made.
    bool startWatching();
    bool newStream(double seconds);
    void stopWatching();
    // Records the sink's monitor as raw s16le stereo 44.1 kHz into the file until stopRecording.
    bool startRecording(const std::string& rawPath);
    void stopRecording();

    const std::string& dir() const { return dir_; }
    // The server's own output (its log), for messages.
    std::string log() const;

private:
    // Runs a client tool against this server.
    std::vector<std::string> withEnv(const std::vector<std::string>& argv) const;
    pid_t startLogged(const std::vector<std::string>& argv, const std::string& logName);
    void stopAll();

    Kind kind_;
    std::string dir_;     // scratch folder: the runtime dir, the home and the logs
    std::string runtime_; // XDG_RUNTIME_DIR
    pid_t protocol_ = -1; // pulseaudio, or pipewire-pulse
    pid_t pipewire_ = -1, wireplumber_ = -1, bus_ = -1; // bus_: the rig's own D-Bus, for wireplumber
    pid_t recorder_ = -1;
    pid_t watcher_ = -1;
    int events_ = -1;          // the watcher's output
    std::string eventsRead_;   // what came of it, not yet a whole line
};

} // namespace testsupport
