// The real game against a sound server of the test's own (PulseAudio, or PipeWire through its
// PulseAudio interface or SDL's own PipeWire driver) that hangs, crashes and restarts while it
// plays, or starts after the game, as servers on players' desktops do: the game is never held
// or ended by it, its sound comes back with the server, and what piled up while the server hung
// is not let out at once. The time limits show a hang, nothing finer.
#include "GameProcess.h"
#include "SoundServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::SoundServer;
using testsupport::XWindow;

namespace {

constexpr double kWindowSeconds = 30.0;    // llvmpipe on a busy machine starts slowly
constexpr double kTitleSeconds = 5.0;      // from the start to the first frame, server hung
constexpr double kFirstFrameSeconds = 20.0;
constexpr double kExitSeconds = 3.0;
constexpr double kStreamBackSeconds = 5.0; // the longest retry is 2 s
constexpr int kSweepLastMs = 60;  // the kills during a reconnect: this long after it began
constexpr int kSweepStepMs = 3;
constexpr int kAfterOpenFineMs = 8;   // the kills after the stream is made: ms by ms up to here,
constexpr int kAfterOpenLastMs = 100; // then coarser up to here
// A try of the game's that came while the server was starting is missed; the step is tried
// again, the restart shifted against the game's retries, which count from the kill.
constexpr int kMostMissed = 10;
constexpr double kPhaseShiftSeconds = 0.37;
constexpr int kConnectSeconds = 10; // for a server to start, and the game's next try at it
constexpr double kNormalMargin = 1.25; // over the loudest moment of normal play
constexpr int kRate = 44100;
constexpr int kFrameBytes = 4; // s16 stereo

enum class What {
    StopDuringPlay,
    KillAndRestart,
    StoppedBeforeStart,
    StallWhileClicking,
    SignalWhileStopped,
    KilledDuringReconnect, // at every moment of the game's next try, step by step
    KilledAfterOpen,       // as soon as the game's stream shows, and a little later
    StartedAfterTheGame,
};

struct Case {
    SoundServer::Kind server;
    What what;
    const char* name;
    SoundServer::Driver driver = SoundServer::Driver::PulseAudio;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Whether nobody holds the game's lock file any more.
bool lockFree(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// The loudest stretch, as RMS of the left and right samples over 50 ms windows, between two
// byte offsets of a recording.
double loudest(const std::vector<char>& raw, size_t from, size_t to) {
    const size_t window = kRate / 20 * kFrameBytes;
    to = std::min(to, raw.size());
    double most = 0;
    for (size_t at = from; at + window <= to; at += window / 2) {
        double sum = 0;
        for (size_t i = at; i < at + window; i += 2) {
            int16_t sample;
            std::memcpy(&sample, &raw[i], 2);
            sum += double(sample) * sample;
        }
        most = std::max(most, std::sqrt(sum / (window / 2)));
    }
    return most;
}

// The sockets the process has open now, by inode.
std::set<std::string> socketsOf(pid_t pid) {
    std::set<std::string> sockets;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        char target[PATH_MAX];
        const ssize_t length = readlink(entry.path().c_str(), target, sizeof target - 1);
        if (length > 0 && std::strncmp(target, "socket:", 7) == 0)
            sockets.emplace(target, static_cast<size_t>(length));
    }
    return sockets;
}

std::vector<char> readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
}

int countLines(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

class SoundServerTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!SoundServer::installed(GetParam().server))
            GTEST_SKIP() << SoundServer::name(GetParam().server) << " is not installed";
        server.reset(new SoundServer(GetParam().server));
        if (GetParam().what != What::StartedAfterTheGame) {
            ASSERT_TRUE(server->start()) << server->log();
        }
        GameProcess::Options options;
        options.env = server->clientEnv(GetParam().driver);
        game.reset(new GameProcess(options));
    }
    // The window, focused, and its first frame drawn within the given time.
    void startGame(double firstFrameSeconds) {
        ASSERT_TRUE(game->start());
        window = game->findAndFocusWindow(kWindowSeconds);
        ASSERT_TRUE(window.valid()) << "no window; the program " << game->lastExit().describe();
        ASSERT_TRUE(game->waitForText("log.txt", "FPS: ", firstFrameSeconds))
            << "no frame; errlog: " << game->readFile("errlog.txt");
    }
    // A click on the title screen starts a game (and its music); later clicks are shots at the
    // sky, away from the targets.
    void click() {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(window.geometry(&x, &y, &width, &height));
        ASSERT_TRUE(testsupport::moveMouse(x + width - 124, y + 35));
        ASSERT_TRUE(testsupport::clickMouse());
    }
    void clickFor(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            click();
            sleepSeconds(0.3);
        }
    }
    // What the server hears of a game while the player clicks that long.
    void recordPlay(double seconds, std::vector<char>* heard) {
        const std::string raw = game->path("heard.raw");
        ASSERT_TRUE(server->startRecording(raw));
        clickFor(seconds);
        server->stopRecording();
        *heard = readRaw(raw);
    }
    // Kills the server as the game plays, and brings it back.
    bool killAndRestart() {
        if (GetParam().driver == SoundServer::Driver::PipeWire)
            server->killAll(); // SDL's driver talks to the daemon itself
        else
            server->kill();
        return server->start();
    }
    // Kills the server if it runs and starts it again after the pause, up to the moment it
    // takes connections.
    bool relaunch(double pauseSeconds) {
        server->kill();
        sleepSeconds(pauseSeconds);
        if (!server->launch())
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectSeconds);
        while (!server->listening()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // each check is a connection
        }
        return true;
    }
    // Waits for the game's next try at the server (a new socket): the moment it began. False
    // when none came in time.
    bool catchTheNextTry(std::chrono::steady_clock::time_point* began) {
        std::set<std::string> seen = socketsOf(game->pid());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectSeconds);
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& socket : socketsOf(game->pid()))
                if (seen.insert(socket).second) {
                    *began = std::chrono::steady_clock::now();
                    return true;
                }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }
    // After the kills: the game alive, its stream back with the server, nothing of a library's
    // abort anywhere.
    void expectBackAfterTheLastRestart() {
        ASSERT_TRUE(game->running()) << game->lastExit().describe() << "; log: " << game->readFile("log.txt");
        ASSERT_TRUE(server->start()) << server->log();
        EXPECT_TRUE(waitForStream(kStreamBackSeconds)) << "no stream of ours came back; errlog: "
                                                       << game->readFile("errlog.txt");
        EXPECT_TRUE(game->running()) << game->lastExit().describe();
        for (const char* file : {"errlog.txt", "log.txt"})
            EXPECT_EQ(game->readFile(file).find("Assertion"), std::string::npos) << game->readFile(file);
        quitWithEscapes();
    }
    bool waitForStream(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (server->streams() < 1) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            sleepSeconds(0.1);
        }
        return true;
    }
    // Escape to the title screen, Escape to quit: gone within the limit, with status 0.
    void quitWithEscapes() {
        EXPECT_TRUE(testsupport::pressKey("Escape"));
        sleepSeconds(0.3);
        const auto pressed = std::chrono::steady_clock::now();
        EXPECT_TRUE(testsupport::pressKey("Escape"));
        const ExitStatus status = game->waitForExit(kExitSeconds + 1.0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
        EXPECT_LT(seconds, kExitSeconds);
        std::printf("%s: gone %.2f s after the Escape\n", GetParam().name, seconds);
    }

    std::unique_ptr<SoundServer> server;
    std::unique_ptr<GameProcess> game;
    XWindow window;
};

TEST_P(SoundServerTest, NeverHoldsTheGameAndComesBack) {
    const Case& c = GetParam();
    if (c.what == What::StartedAfterTheGame) {
        ASSERT_NO_FATAL_FAILURE(startGame(kFirstFrameSeconds));
        EXPECT_TRUE(game->waitForText("errlog.txt", "Sound: no sound server", 1.0)) << game->readFile("errlog.txt");
        sleepSeconds(1.0);
        ASSERT_TRUE(server->start()) << server->log();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitForStream(kStreamBackSeconds)) << "the server that came later is not used; errlog: "
                                                       << game->readFile("errlog.txt");
        std::printf("%s: stream %.2f s after the server started\n", c.name,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        std::vector<char> heard;
        ASSERT_NO_FATAL_FAILURE(recordPlay(3.0, &heard)); // a game, its music and shots
        EXPECT_GT(loudest(heard, 0, SIZE_MAX), 300.0) << "the late sound is silent";
        const std::string errlog = game->readFile("errlog.txt");
        EXPECT_EQ(errlog, "Sound: no sound server or sound card to play on; playing silently.\n"
                          "Sound: the sound server answered; the sound has started.\n");
        quitWithEscapes();
        return;
    }
    if (c.what == What::StoppedBeforeStart) {
        server->pause();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(startGame(kTitleSeconds + kWindowSeconds));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: first frame %.2f s after the start\n", c.name, seconds);
        EXPECT_LT(seconds, kTitleSeconds) << "the start waited on the hung server";
        EXPECT_TRUE(game->waitForText("errlog.txt", "does not answer", 1.0)) << game->readFile("errlog.txt");
        quitWithEscapes();
        EXPECT_TRUE(lockFree(game->path("gorvane.lock")));
        return;
    }

    ASSERT_NO_FATAL_FAILURE(startGame(kFirstFrameSeconds));
    ASSERT_TRUE(waitForStream(kStreamBackSeconds)) << "our stream never showed; errlog: " << game->readFile("errlog.txt");
    click(); // a game and its music
    sleepSeconds(1.0);

    switch (c.what) {
    case What::StopDuringPlay: {
        server->pause();
        sleepSeconds(0.5);
        quitWithEscapes();
        EXPECT_TRUE(lockFree(game->path("gorvane.lock"))) << "gorvane.lock still held";
        // A new start in the same folder, the server still hung: it runs, and quits.
        ASSERT_NO_FATAL_FAILURE(startGame(kTitleSeconds + kWindowSeconds));
        EXPECT_EQ(game->terminalStderr().find("already running"), std::string::npos) << game->terminalStderr();
        EXPECT_TRUE(testsupport::pressKey("Escape"));
        const ExitStatus status = game->waitForExit(kExitSeconds + 1.0);
        EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
        break;
    }
    case What::KillAndRestart: {
        ASSERT_TRUE(killAndRestart()) << server->log();
        const auto restarted = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitForStream(kStreamBackSeconds)) << "no stream of ours came back; errlog: "
                                                       << game->readFile("errlog.txt");
        std::printf("%s: stream back %.2f s after the restart\n", c.name,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count());
        std::vector<char> heard;
        ASSERT_NO_FATAL_FAILURE(recordPlay(3.0, &heard));
        EXPECT_GT(heard.size(), size_t(kRate * kFrameBytes / 2)) << "recorded too little";
        const double level = loudest(heard, 0, heard.size());
        EXPECT_GT(level, 300.0) << "the recording after the restart is silent";
        const std::string errlog = game->readFile("errlog.txt");
        EXPECT_EQ(countLines(errlog, "Sound: the sound server or device went away;"), 1) << errlog;
        EXPECT_EQ(countLines(errlog, "Sound: the sound is back."), 1) << errlog;
        quitWithEscapes();
        break;
    }
    case What::StallWhileClicking: {
        // Normal play first: the loudest moment of music, shots and whatever the targets do.
        const std::string raw = game->path("heard.raw");
        ASSERT_TRUE(server->startRecording(raw));
        clickFor(6.0);
        sleepSeconds(0.5);
        server->pause();
        const size_t stalledAt = fileSize(raw);
        clickFor(9.0); // each shot waits on the hung server
        sleepSeconds(1.0);
        server->resume();
        sleepSeconds(1.5); // nothing fired here: only what the stall held up
        server->stopRecording();
        const std::vector<char> heard = readRaw(raw);
        ASSERT_GT(stalledAt, size_t(4 * kRate * kFrameBytes)) << "recorded too little before the stall";
        const double normal = loudest(heard, 0, stalledAt);
        const double resumed = loudest(heard, stalledAt, heard.size());
        std::printf("%s: loudest 50 ms in play %.0f, after the stall %.0f (s16 RMS)\n", c.name, normal, resumed);
        EXPECT_GT(normal, 300.0) << "normal play was not heard";
        // The targets' own sounds go on after the stall as before it, and may meet the music
        // there a little louder than in the stretch measured: a quarter over is still play; what
        // the hung server held up came out at twice to three times the loudest of it.
        EXPECT_LE(resumed, kNormalMargin * normal) << "a burst when the server resumed";
        quitWithEscapes();
        break;
    }
    case What::SignalWhileStopped: {
        // A quit signal ends the game at every moment, the exit from a hung server included.
        server->pause();
        sleepSeconds(0.5);
        ASSERT_EQ(::kill(game->pid(), SIGTERM), 0);
        const ExitStatus status = game->waitForExit(kExitSeconds);
        EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
        EXPECT_TRUE(lockFree(game->path("gorvane.lock")));
        break;
    }
    case What::KilledDuringReconnect: {
        // Each kill takes the game's device; the next try at the restarted server is killed
        // that much later, in small steps, whatever the game is doing then.
        int missed = 0;
        for (int delayMs = 0; delayMs <= kSweepLastMs;) {
            ASSERT_TRUE(relaunch(kPhaseShiftSeconds * missed)) << server->log();
            std::chrono::steady_clock::time_point began;
            if (!catchTheNextTry(&began)) {
                ASSERT_GE(server->streams(), 1) << "the game tries no more; errlog: " << game->readFile("errlog.txt");
                ASSERT_LT(++missed, kMostMissed) << "the game's tries came before they could be seen";
                continue; // the same step again
            }
            std::this_thread::sleep_until(began + std::chrono::milliseconds(delayMs));
            server->kill();
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // an abort takes a moment
            ASSERT_TRUE(game->running()) << "killed " << delayMs << " ms into a reconnect: the game "
                                         << game->lastExit().describe() << "; log: " << game->readFile("log.txt");
            delayMs += kSweepStepMs;
        }
        std::printf("%s: %d kills into reconnects, %d steps repeated\n", c.name, kSweepLastMs / kSweepStepMs + 1,
                    missed);
        expectBackAfterTheLastRestart();
        break;
    }
    case What::KilledAfterOpen: {
        // Killed as the server makes the game's stream, and a little later: each time the game's
        // stream comes back with the restarted server.
        int missed = 0;
        for (int delayMs = 0; delayMs <= kAfterOpenLastMs;) {
            ASSERT_TRUE(relaunch(kPhaseShiftSeconds * (missed + 1))) << server->log();
            ASSERT_TRUE(server->startWatching());
            if (!server->newStream(kStreamBackSeconds)) {
                ASSERT_GE(server->streams(), 1) << "no stream of ours came back; errlog: " << game->readFile("errlog.txt");
                ASSERT_LT(++missed, kMostMissed) << "the game's streams came before they could be seen";
                continue; // it came before the watch: the same step again
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            delayMs += delayMs < kAfterOpenFineMs ? 1 : kAfterOpenLastMs / 4;
        }
        std::printf("%s: steps repeated %d\n", c.name, missed);
        server->kill();
        expectBackAfterTheLastRestart();
        break;
    }
    case What::StoppedBeforeStart:
    case What::StartedAfterTheGame:
        break;
    }
}

// Threads and file descriptors of a process now.
int countEntries(const std::string& folder) {
    int n = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        ++n;
    return n;
}

// A soak, run by hand (about 5 minutes a server): the server restarted at random moments while
// the game plays, many times over; after each series the game plays through it again with the
// threads it had before, and the file descriptors it had after the first series. (SDL's
// PulseAudio driver keeps a connection of its own for hot-plug news, opened with SDL's audio and
// not again after the server's first restart: the count falls by that connection once.)
//   SoundServerTest --gtest_also_run_disabled_tests --gtest_filter='Soak/*'
using SoundServerSoak = SoundServerTest;

TEST_P(SoundServerSoak, DISABLED_RandomRestartsLeaveNothingBehind) {
    constexpr int kSeries = 5, kRestarts = 20;
    constexpr double kShortestGap = 0.2, kLongestGap = 3.0;
    std::srand(37);
    ASSERT_NO_FATAL_FAILURE(startGame(kFirstFrameSeconds));
    ASSERT_TRUE(waitForStream(kStreamBackSeconds));
    click();
    sleepSeconds(1.0);
    const std::string proc = "/proc/" + std::to_string(game->pid());
    const int threads = countEntries(proc + "/task"), fdsAtFirst = countEntries(proc + "/fd");
    int fds = fdsAtFirst;
    for (int series = 1; series <= kSeries; ++series) {
        for (int restart = 0; restart < kRestarts; ++restart) {
            server->kill();
            ASSERT_TRUE(server->start()) << server->log();
            sleepSeconds(kShortestGap + (kLongestGap - kShortestGap) * std::rand() / RAND_MAX);
            ASSERT_TRUE(game->running()) << "series " << series << ", restart " << restart << ": "
                                         << game->lastExit().describe();
        }
        ASSERT_TRUE(waitForStream(kStreamBackSeconds)) << "series " << series << ": no stream came back";
        sleepSeconds(1.0);
        const int threadsNow = countEntries(proc + "/task"), fdsNow = countEntries(proc + "/fd");
        std::printf("series %d: threads %d (before %d), file descriptors %d (before %d)\n", series, threadsNow,
                    threads, fdsNow, fds);
        EXPECT_EQ(threadsNow, threads);
        EXPECT_LE(fdsNow, fdsAtFirst);
        if (series > 1) {
            EXPECT_EQ(fdsNow, fds);
        }
        fds = fdsNow;
    }
    quitWithEscapes();
}

using Kind = SoundServer::Kind;
using Driver = SoundServer::Driver;
INSTANTIATE_TEST_SUITE_P(Soak, SoundServerSoak,
                         ::testing::Values(Case{Kind::PulseAudio, What::KillAndRestart, "PulseAudio"},
                                           Case{Kind::PipeWire, What::KillAndRestart, "PipeWire"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(
    Servers, SoundServerTest,
    ::testing::Values(Case{Kind::PulseAudio, What::StopDuringPlay, "PulseAudioStoppedDuringPlay"},
                      Case{Kind::PulseAudio, What::KillAndRestart, "PulseAudioKilledAndRestarted"},
                      Case{Kind::PulseAudio, What::StoppedBeforeStart, "PulseAudioStoppedBeforeTheStart"},
                      Case{Kind::PulseAudio, What::StallWhileClicking, "PulseAudioStalledWhileClicking"},
                      Case{Kind::PulseAudio, What::SignalWhileStopped, "PulseAudioStoppedThenSigterm"},
                      Case{Kind::PipeWire, What::StopDuringPlay, "PipeWireStoppedDuringPlay"},
                      Case{Kind::PipeWire, What::KillAndRestart, "PipeWireKilledAndRestarted"},
                      Case{Kind::PipeWire, What::StoppedBeforeStart, "PipeWireStoppedBeforeTheStart"},
                      Case{Kind::PulseAudio, What::KilledDuringReconnect, "PulseAudioKilledDuringAReconnect"},
                      Case{Kind::PipeWire, What::KilledDuringReconnect, "PipeWireKilledDuringAReconnect"},
                      Case{Kind::PulseAudio, What::KilledAfterOpen, "PulseAudioKilledRightAfterTheOpen"},
                      Case{Kind::PipeWire, What::KilledAfterOpen, "PipeWireKilledRightAfterTheOpen"},
                      Case{Kind::PipeWire, What::KillAndRestart, "SdlPipeWireKilledAndRestarted", Driver::PipeWire},
                      Case{Kind::PulseAudio, What::StartedAfterTheGame, "PulseAudioStartedAfterTheGame"},
                      Case{Kind::PipeWire, What::StartedAfterTheGame, "PipeWireStartedAfterTheGame"},
                      Case{Kind::PipeWire, What::StartedAfterTheGame, "SdlPipeWireStartedAfterTheGame",
                           Driver::PipeWire}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
