// The real game played through its window, without a single shot: the people who land fill
// the meter and end the game by themselves, a score of 0 beats a stored -5, a click after the
// restart delay opens a new game in a clean room, and Escape leads from the game-over screen
// to the title screen and out. Screens are told apart by their colours in screenshots.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::isWhite;
using testsupport::Screenshot;
using testsupport::XWindow;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Waits, all generous: under llvmpipe a screenshot alone can take two seconds.
constexpr double kStartSeconds = 30.0;    // launch until the title screen shows
constexpr double kScreenSeconds = 20.0;   // an input until the next screen shows
constexpr double kGameSeconds = 120.0;    // a game nobody plays until it ends (about 25 s)
constexpr double kExitSeconds = 20.0;
constexpr auto kPollPeriod = std::chrono::seconds(1);
// A click on the game-over screen counts only 3 s after the game ended; the margin covers
// a screenshot that shows the screen late.
constexpr auto kRestartWait = std::chrono::seconds(4);

// The pointer rests over the sky, where nothing but the crosshair is white, and far from
// every screen element. Nobody shoots: the only clicks are on the title and game-over screens.
constexpr int kPointerX = 900;
constexpr int kPointerY = 35;

// Regions of the 1024 x 768 screen, right and bottom edges excluded.
struct Box {
    int left, top, right, bottom;
    int area() const { return (right - left) * (bottom - top); }
};

constexpr Box kSplashMiddle = {432, 314, 592, 414}; // the game-over splash around (512, 364)
// The four game-over lines, centred at heights 264, 334, 404 and 474; the last one is small.
constexpr Box kGameOverLines[] = {
    {300, 249, 724, 279}, {300, 319, 724, 349}, {300, 389, 724, 419}, {192, 464, 832, 484}};
constexpr Box kScoreText = {40, 20, 240, 70};      // "SCORE 0" at (40, 20)
constexpr Box kShellBases = {810, 730, 1004, 746}; // brass ends of the eight shell icons
constexpr Box kTitlePrompt = {280, 480, 745, 512}; // the title's white start line
constexpr Box kCrosshair = {kPointerX - 20, kPointerY - 20, kPointerX + 21, kPointerY + 21};
// The lawn where the people land, clear of the fullness bar (left) and the shell icons.
constexpr Box kLawn[] = {{80, 600, 800, 768}, {800, 605, 1024, 690}};

// Smallest counts of pixels that make an element present, largest that leave it absent.
constexpr int kLinePresent = 100;  // a game-over line ("0" alone has a few hundred)
constexpr int kScorePresent = 500;
constexpr int kShellsPresent = 300;
constexpr int kPromptPresent = 500;
constexpr int kCrosshairPresent = 40;
constexpr int kAbsent = 20;
constexpr int kCrosshairAbsent = 5;
constexpr int kSplatsAfterTenLandings = 1000; // blood on the lawn once ten people have landed

bool isBlood(irr::video::SColor c) {
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    return r >= 70 && g <= 60 && b <= 60 && r >= 2 * g + 20 && r >= 2 * b + 20;
}
// The game's text colour (255, 100, 100), smoothed at the letter edges.
bool isPink(irr::video::SColor c) {
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    return r > 220 && g >= 70 && g <= 150 && b >= 70 && b <= 150;
}
bool isBrass(irr::video::SColor c) {
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    return r > 190 && g >= 150 && g <= 215 && b < 110;
}

template <typename Test>
int count(const Screenshot& shot, const Box& box, Test test) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (test(shot.pixel(x, y)))
                ++n;
    return n;
}

// What one screenshot shows, measured once.
struct Screen {
    Screenshot shot;
    int splashBlood = 0;
    int linePink[4] = {};
    int scorePink = 0;
    int shellBrass = 0;
    int promptWhite = 0;
    int crosshairWhite = 0;
    int lawnBlood = 0;

    explicit Screen(Screenshot s) : shot(std::move(s)) {
        if (!shot.valid())
            return;
        splashBlood = count(shot, kSplashMiddle, isBlood);
        for (int i = 0; i < 4; ++i)
            linePink[i] = count(shot, kGameOverLines[i], isPink);
        scorePink = count(shot, kScoreText, isPink);
        shellBrass = count(shot, kShellBases, isBrass);
        promptWhite = count(shot, kTitlePrompt, isWhite);
        crosshairWhite = count(shot, kCrosshair, isWhite);
        for (const Box& box : kLawn)
            lawnBlood += count(shot, box, isBlood);
    }

    bool splash() const { return splashBlood > kSplashMiddle.area() / 2; }
    bool gameOverLines() const {
        for (int pink : linePink)
            if (pink < kLinePresent)
                return false;
        return true;
    }
    bool hudShown() const { return scorePink >= kScorePresent && shellBrass >= kShellsPresent; }
    bool hudGone() const { return scorePink < kAbsent && shellBrass < kAbsent; }

    bool gameOver() const { return splash() && gameOverLines() && hudGone(); }
    bool playing() const { return hudShown() && !splash(); }
    bool title() const { return promptWhite >= kPromptPresent && hudGone() && !splash(); }

    std::string describe() const {
        char text[300];
        std::snprintf(text, sizeof text,
                      "%s: splash %d/%d, lines %d %d %d %d, score %d, shells %d, prompt %d, crosshair %d, lawn blood %d",
                      shot.path().c_str(), splashBlood, kSplashMiddle.area(), linePink[0], linePink[1], linePink[2],
                      linePink[3], scorePink, shellBrass, promptWhite, crosshairWhite, lawnBlood);
        return text;
    }
};

std::string highScoreBytes(int value) {
    std::string bytes(4, '\0');
    const unsigned u = static_cast<unsigned>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return bytes;
}

std::string hex(const std::string& bytes) {
    std::string text;
    char byte[4];
    for (unsigned char c : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", c);
        text += byte;
    }
    return text;
}

// Drives one game process through its screens.
class Player {
public:
    explicit Player(GameProcess& game) : game_(game) {}

    // Screenshots about once a second until `wanted` holds; the last screen either way.
    // `seenAt` is when the matching screenshot was finished, so the screen was up by then.
    template <typename Wanted>
    Screen waitFor(const char* name, Wanted wanted, double timeoutSeconds, Clock::time_point* seenAt = nullptr) {
        const auto begin = Clock::now();
        const auto deadline = begin + std::chrono::duration<double>(timeoutSeconds);
        const std::string file = std::string(name) + "-" + std::to_string(++shots_) + ".png";
        for (;;) {
            const auto started = Clock::now();
            Screen screen(game_.screenshot(file));
            if (seenAt)
                *seenAt = Clock::now();
            if (wanted(screen) || Clock::now() >= deadline || !game_.running()) {
                const double waited = std::chrono::duration<double>(Clock::now() - begin).count();
                std::printf("%s (%s after %.1f s)\n", screen.describe().c_str(), wanted(screen) ? name : "no match",
                            waited);
                return screen;
            }
            std::this_thread::sleep_until(started + kPollPeriod);
        }
    }

    // The game quits when it loses the focus, so each input first makes sure it has it.
    bool focused() const { return window_.valid() && window_.hasFocus(); }
    bool findWindow() {
        window_ = game_.findAndFocusWindow();
        return focused();
    }

    std::string why() {
        if (game_.running())
            return "the game is still running";
        return "the game " + game_.lastExit().describe() + "; errlog.txt: " + game_.readFile("errlog.txt");
    }

private:
    GameProcess& game_;
    XWindow window_;
    int shots_ = 0;
};

// Copies a screenshot next to the test binary, to look at after the run.
void keepCopy(const Screenshot& shot, const std::string& name) {
    std::error_code error;
    fs::copy_file(shot.path(), name, fs::copy_options::overwrite_existing, error);
    if (error)
        std::fprintf(stderr, "cannot copy %s to %s: %s\n", shot.path().c_str(), name.c_str(), error.message().c_str());
}

} // namespace

TEST(GameplayTest, UnshotPeopleEndTheGameAndARestartOpensACleanRoom) {
    GameProcess::Options options;
    options.files["woo.yay"] = highScoreBytes(-5);
    GameProcess game(options);
    Player player(game);
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(player.findWindow()) << player.why();

    const Screen title = player.waitFor("title", [](const Screen& s) { return s.title(); }, kStartSeconds);
    ASSERT_TRUE(title.title()) << title.describe() << "; " << player.why();

    // Start with a click over the sky, where the crosshair then stays.
    ASSERT_TRUE(testsupport::moveMouse(kPointerX, kPointerY));
    ASSERT_TRUE(player.focused());
    ASSERT_TRUE(testsupport::clickMouse());
    const Screen firstGame = player.waitFor("first-game", [](const Screen& s) { return s.playing(); }, kScreenSeconds);
    ASSERT_TRUE(firstGame.playing()) << firstGame.describe() << "; " << player.why();
    EXPECT_GE(firstGame.crosshairWhite, kCrosshairPresent) << firstGame.describe();

    // Nobody shoots: the landings alone fill the meter.
    Clock::time_point gameOverSeen;
    const Screen gameOver =
        player.waitFor("game-over", [](const Screen& s) { return s.gameOver(); }, kGameSeconds, &gameOverSeen);
    ASSERT_TRUE(gameOver.gameOver()) << gameOver.describe() << "; " << player.why();
    keepCopy(gameOver.shot, "gameplay_gameover.png");
    EXPECT_LT(gameOver.crosshairWhite, kCrosshairAbsent) << gameOver.describe();
    EXPECT_GE(gameOver.lawnBlood, firstGame.lawnBlood + kSplatsAfterTenLandings) << gameOver.describe();

    // The score of 0 beats the stored -5 and is written at the game end.
    EXPECT_EQ(hex(game.readFile("woo.yay")), hex(highScoreBytes(0)));

    // The screen stays until a click after the restart delay; the room keeps its splats.
    std::this_thread::sleep_until(gameOverSeen + kRestartWait);
    const Screen beforeRestart =
        player.waitFor("before-restart", [](const Screen& s) { return s.gameOver(); }, 0.0);
    ASSERT_TRUE(beforeRestart.gameOver()) << beforeRestart.describe() << "; " << player.why();
    ASSERT_TRUE(player.focused());
    ASSERT_TRUE(testsupport::clickMouse());
    const Screen secondGame =
        player.waitFor("second-game", [](const Screen& s) { return s.playing(); }, kScreenSeconds);
    ASSERT_TRUE(secondGame.playing()) << secondGame.describe() << "; " << player.why();
    keepCopy(secondGame.shot, "gameplay_restart.png");
    EXPECT_GE(secondGame.crosshairWhite, kCrosshairPresent) << secondGame.describe();
    // Repainted clean: at most a trace of a first new landing, against ten old ones.
    EXPECT_LT(secondGame.lawnBlood * 10, beforeRestart.lawnBlood)
        << secondGame.describe() << " against " << beforeRestart.describe();

    // The second game ends the same way; 0 does not beat 0, so the file keeps its value.
    const Screen secondGameOver =
        player.waitFor("second-game-over", [](const Screen& s) { return s.gameOver(); }, kGameSeconds);
    ASSERT_TRUE(secondGameOver.gameOver()) << secondGameOver.describe() << "; " << player.why();
    EXPECT_EQ(hex(game.readFile("woo.yay")), hex(highScoreBytes(0)));

    // Escape: game over to the title screen at once, then out of the program.
    ASSERT_TRUE(player.focused());
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const Screen backToTitle =
        player.waitFor("back-to-title", [](const Screen& s) { return s.title(); }, kScreenSeconds);
    ASSERT_TRUE(backToTitle.title()) << backToTitle.describe() << "; " << player.why();
    ASSERT_TRUE(player.focused());
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && status.code == 0 && !status.timedOut) << status.describe();

    EXPECT_NE(game.readFile("log.txt").find("FPS: "), std::string::npos) << game.readFile("log.txt");
}
