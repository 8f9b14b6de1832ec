// The game shell on the NULL driver: screens and their transitions, the main loop's frame
// gate and log, music, the collect step, shooting, the HUD, the game end and the high score.
#include "TestDevices.h"
#include "TestGame.h"
#include "platform/QuitSignals.h"
#include "RecordingSoundEngine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace irr;
using testsupport::keyEvent;
using testsupport::mouseEvent;
using testsupport::StubTarget;
using testsupport::TestGame;
namespace fs = std::filesystem;

namespace {

constexpr u32 kStartTime = 100000;

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string text(gui::IGUIElement* element) { return core::stringc(element->getText()).c_str(); }

// Time moves only through setTime, unless a test sets the timer's speed itself; sounds are
// recorded and the high score goes to a scratch folder. A test steps the loop with frameAfter or
// calls the game's methods directly, and then reads its fields.
class GameTest : public testsupport::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        // The loop starts a stopped timer; a running timer at speed 0 still stands still
        // until the test moves it.
        device->getTimer()->setSpeed(0.0f);
        device->getTimer()->start();
        setTime(kStartTime);
        smgr->addCameraSceneNode(nullptr, core::vector3df(0, 1, 10), core::vector3df(0, 4, 0));
        // Process id and test name make the folder its own for each test, so tests run side by
        // side do not share a high score.
        scratch = fs::temp_directory_path() / ("gorvane-game-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        game = new TestGame(device, &sounds);
        game->highScoreFile = scorePath();
        // With the last frame at the clock's present time, no frame is due until a test advances
        // the clock, and frameAfter(17) then measures exactly 17 ms.
        game->lastFrameTime = kStartTime;
    }

    void TearDown() override {
        delete game;
        NullDeviceTest::TearDown();
        fs::remove_all(scratch);
    }

    std::string scorePath() const { return (scratch / "woo.yay").string(); }

    // Starts a game with no targets but the ones the test adds.
    void startEmptyGame() {
        // The click only starts a game from the title, or more than three seconds after a game
        // over. Whatever targets the new game brings are removed at once, as they could disturb
        // scores and hits. A failed assertion ends only this helper, not the test.
        ASSERT_TRUE(game->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN)));
        clearTargets();
    }

    void clearTargets() {
        // The list holds owning raw pointers: each target is deleted and the list emptied in the
        // same step, or the manager would later use deleted targets.
        for (Target* target : game->targetManager->targets)
            delete target;
        game->targetManager->targets.clear();
    }

    StubTarget* addStub() {
        auto* stub = new StubTarget(device, &sounds);
        game->targetManager->targets.push_back(stub);
        return stub;
    }

    // Advances the clock by ms and runs one pass of the loop.
    bool frameAfter(u32 ms) {
        // The result is runOnce's: true when a frame was processed, false when the gate was still
        // shut or the window lost focus.
        setTime(device->getTimer()->getTime() + ms);
        return game->runOnce();
    }

    // Ends the current game at the present time with the given score.
    void endGameWithScore(int score) {
        game->score = score;
        game->endGame();
    }

    // Muzzle-flash images in the GUI.
    int flashesShown() const {
        // The driver hands out the same texture for the same name, so comparing pointers tells the
        // muzzle flash from other images. Only direct children of the root are counted.
        video::ITexture* bang = driver->getTexture("bang.tga");
        int count = 0;
        for (gui::IGUIElement* child : guienv->getRootGUIElement()->getChildren())
            if (child->getType() == gui::EGUIET_IMAGE && static_cast<gui::IGUIImage*>(child)->getImage() == bang)
                ++count;
        return count;
    }

    bool played(const std::string& file) const {
        const std::vector<std::string> files = sounds.files();
        return std::find(files.begin(), files.end(), file) != files.end();
    }

    sound::RecordingSoundEngine sounds;
    TestGame* game = nullptr;
    fs::path scratch;
};

// ---------------------------------------------------------------------------
// Screens and transitions

TEST_F(GameTest, TitleScreenStartsOnClickOrAnyKeyButEscape) {
    struct Case {
        const char* name;
        SEvent event;
    };
    const Case cases[] = {
        {"left click", mouseEvent(EMIE_LMOUSE_PRESSED_DOWN)},
        {"space down", keyEvent(KEY_SPACE, true)},
        {"A down", keyEvent(KEY_KEY_A, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->showFirstScreen();
        ASSERT_FALSE(game->playing);
        EXPECT_TRUE(game->OnEvent(c.event));
        EXPECT_TRUE(game->playing);
        EXPECT_FALSE(game->gameOver);
        EXPECT_NE(game->targetManager, nullptr);
        EXPECT_EQ(game->shells, 8);
        EXPECT_EQ(game->bars->barList.size(), 1u);
        EXPECT_EQ(game->titleImage, nullptr);
        // Clears the bar by hand, so that the next pass, which starts from showFirstScreen and not
        // through Escape, again counts one.
        game->bars->clear();
    }
}

TEST_F(GameTest, InputThatDoesNothingIsNotUsed) {
    // The same events are tried on the title and during play. Releases, the right button, wheel
    // and plain movement must be reported as unused in both.
    const SEvent ignored[] = {
        keyEvent(KEY_SPACE, false),      keyEvent(KEY_ESCAPE, false),
        mouseEvent(EMIE_RMOUSE_PRESSED_DOWN), mouseEvent(EMIE_MOUSE_WHEEL),
        mouseEvent(EMIE_MOUSE_MOVED),    mouseEvent(EMIE_LMOUSE_LEFT_UP),
    };
    for (const SEvent& event : ignored)
        EXPECT_FALSE(game->OnEvent(event));
    EXPECT_FALSE(game->playing);

    startEmptyGame();
    const int shells = game->shells;
    for (const SEvent& event : ignored)
        EXPECT_FALSE(game->OnEvent(event));
    EXPECT_FALSE(game->OnEvent(keyEvent(KEY_SPACE, true))); // keys do nothing during play
    EXPECT_EQ(game->shells, shells);
    EXPECT_TRUE(game->playing);
}

TEST_F(GameTest, EscapeOnTheTitleScreenClosesTheDevice) {
    EXPECT_TRUE(game->OnEvent(keyEvent(KEY_ESCAPE, true)));
    EXPECT_FALSE(device->run());
}

// SIGINT, SIGTERM or SIGHUP during play: the loop ends at its next pass, as if the window
// had been closed, and the high-score file is not touched.
TEST_F(GameTest, QuitSignalEndsTheLoopAtItsNextPass) {
    ASSERT_TRUE(QuitSignals::install());
    startEmptyGame();
    game->score = 900;
    for (int signal : {SIGINT, SIGHUP, SIGTERM}) { // each is caught, none ends the process
        // Reset before each signal, so that requested() shows this signal was caught and not an
        // earlier one.
        QuitSignals::reset();
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(QuitSignals::requested()) << signal;
    }
    // The request from the last signal is still set, so the loop must stop on it. A run() that
    // missed it would keep the test from ending.
    game->run(); // returns at once
    EXPECT_FALSE(device->run()) << "the device is closed";
    EXPECT_FALSE(fs::exists(scorePath()));
}

// During start-up a quit signal ends the process at once with status 0, whatever it was
// doing; in a child, for each signal.
TEST(QuitSignalsStartTest, DuringStartUpASignalEndsTheProcessWithStatusZero) {
    for (int signal : {SIGINT, SIGHUP, SIGTERM}) {
        const pid_t child = fork();
        if (child == 0) {
            // The child leaves by _exit, so the test program's own exit steps and the buffers
            // copied by fork are not run twice. Statuses 2 and 3 tell a failed install from a
            // signal that did not end the process.
            if (!QuitSignals::install())
                _exit(2);
            QuitSignals::endAtOnce(true);
            std::raise(signal);
            _exit(3); // not reached when the signal ended it
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal << ": " << status;
    }
}

TEST_F(GameTest, EscapeDuringPlayReturnsToTheTitleWithoutAGameOver) {
    startEmptyGame();
    game->score = 500;
    // A frame is run first so the HUD is up when Escape comes; the checks that it is gone would
    // otherwise prove nothing.
    ASSERT_TRUE(frameAfter(17));
    ASSERT_NE(game->scoreText, nullptr);

    EXPECT_TRUE(game->OnEvent(keyEvent(KEY_ESCAPE, true)));
    EXPECT_FALSE(game->playing);
    EXPECT_FALSE(game->gameOver);
    EXPECT_EQ(game->targetManager, nullptr);
    EXPECT_EQ(game->scoreText, nullptr);
    EXPECT_TRUE(game->shellImages.empty());
    EXPECT_TRUE(game->gameOverElements.empty());
    EXPECT_TRUE(game->bars->barList.empty());
    EXPECT_NE(game->titleImage, nullptr);
    EXPECT_FALSE(fs::exists(scorePath()));
    ASSERT_EQ(sounds.handleCount(), 1u);
    EXPECT_TRUE(sounds.handle(0).stopped);
    EXPECT_TRUE(sounds.handle(0).released);
    EXPECT_EQ(game->music, nullptr);

    // The next game has exactly one bar again.
    startEmptyGame();
    EXPECT_EQ(game->bars->barList.size(), 1u);
}

TEST_F(GameTest, GameOverScreenWaitsMoreThanThreeSecondsBeforeARestart) {
    struct Case {
        const char* name;
        SEvent event;
        bool usedEarly; // a click is always reported as used
    };
    const Case cases[] = {
        {"left click", mouseEvent(EMIE_LMOUSE_PRESSED_DOWN), true},
        {"key", keyEvent(KEY_KEY_X, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startEmptyGame();
        endGameWithScore(0);
        const u32 endedAt = game->gameOverTime;
        TargetManager* finished = game->targetManager;
        sounds.clear();

        // Exactly 3000 ms is still too early and 3001 is enough; the comparison is strict. The
        // early click is reported as used but does nothing, the early key is not used.
        setTime(endedAt + 3000);
        EXPECT_EQ(game->OnEvent(c.event), c.usedEarly);
        EXPECT_TRUE(game->gameOver);
        EXPECT_EQ(game->targetManager, finished);
        EXPECT_TRUE(sounds.files().empty()) << "a click on the game-over screen never shoots";

        setTime(endedAt + 3001);
        EXPECT_TRUE(game->OnEvent(c.event));
        EXPECT_FALSE(game->gameOver);
        EXPECT_TRUE(game->playing);
        EXPECT_TRUE(game->gameOverElements.empty());
        EXPECT_EQ(game->bars->barList.size(), 1u);
        EXPECT_TRUE(played("sfx/funtime.ogg"));
        // Back to the title, where the click in startEmptyGame starts the next case's game without
        // the three-second wait.
        game->OnEvent(keyEvent(KEY_ESCAPE, true));
    }
}

TEST_F(GameTest, EscapeOnTheGameOverScreenReturnsToTheTitleAtOnce) {
    startEmptyGame();
    endGameWithScore(0);
    ASSERT_FALSE(game->gameOverElements.empty());
    EXPECT_TRUE(game->OnEvent(keyEvent(KEY_ESCAPE, true)));
    EXPECT_FALSE(game->playing);
    EXPECT_TRUE(game->gameOverElements.empty());
    EXPECT_EQ(game->targetManager, nullptr);
}

// ---------------------------------------------------------------------------
// Main loop

TEST_F(GameTest, FrameGateProcessesAFrameAfter17MsNotAfter16) {
    const u32 last = device->getTimer()->getTime();
    // At 60 frames a second the period is 1000 / 60 = 16.67 ms, so in whole milliseconds 16 is
    // short of it and 17 is the first that passes. frameSeconds is then the measured 17 ms, not
    // the nominal period.
    game->lastFrameTime = last;
    setTime(last + 16);
    EXPECT_FALSE(game->runOnce());
    setTime(last + 17);
    EXPECT_TRUE(game->runOnce());
    EXPECT_DOUBLE_EQ(game->frameSeconds, 0.017);
    EXPECT_EQ(game->lastFrameTime, last + 17);
}

TEST_F(GameTest, TheLoopKnowsHowLongToSleepUntilTheGateOpens) {
    const struct {
        u32 since;   // ms after the previous frame
        double left; // ms until the next one is due
    } cases[] = {{0, 1000.0 / 60.0}, {10, 1000.0 / 60.0 - 10}, {16, 1000.0 / 60.0 - 16}, {17, 0.0}, {500, 0.0}};
    for (const auto& c : cases) {
        game->lastFrameTime = 0xFFFFFFF8u; // 8 ms before the wrap
        // The sum wraps: with since 10 the clock reads 2. Unsigned subtraction of the last frame
        // time still gives 10, leaving 6.67 ms.
        setTime(game->lastFrameTime + c.since);
        // Asked before runOnce, which moves lastFrameTime when a frame is due and would change the
        // answer.
        EXPECT_NEAR(game->msUntilNextFrame(), c.left, 1e-9) << c.since << " ms after the last frame";
        EXPECT_EQ(game->runOnce(), c.left == 0.0) << "a frame is due exactly when nothing is left to wait";
    }
}

// With the engine's clock running, as in the game: the time a frame takes to draw counts
// towards the wait, and a frame slower than the period leaves nothing to wait for.
TEST_F(GameTest, TheWaitUntilTheGateOpensCountsTheTimeTheFrameTook) {
    ITimer* timer = device->getTimer();
    timer->setSpeed(1.0f);
    timer->start();
    // The engine's timer keeps returning one value until it is ticked, so this brings it up to
    // date before it is taken as the last frame's time.
    timer->tick();
    game->lastFrameTime = timer->getTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Nothing in the test ticks the timer after the sleep, so msUntilNextFrame has to get a fresh
    // time itself. The sleep can take longer than asked, so this is an upper bound.
    EXPECT_LE(game->msUntilNextFrame(), 1000.0 / 60.0 - 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(game->msUntilNextFrame(), 0.0);
    timer->stop();
}

TEST_F(GameTest, FrameGateSurvivesTheTimerWrap) {
    // 0xFFFFFFF0 is 16 ms before the wrap, and 5 ms after it make 21. A subtraction in a wider
    // type would give a negative step.
    setTime(5);
    game->lastFrameTime = 0xFFFFFFF0u; // 21 ms before
    EXPECT_TRUE(game->runOnce());
    EXPECT_DOUBLE_EQ(game->frameSeconds, 0.021);
}

TEST_F(GameTest, FirstActiveIterationWritesTheFrameRate) {
    ::testing::internal::CaptureStdout();
    // The clock stands at lastFrameTime, so no frame is due yet: the line must come from the pass
    // itself, not from a processed frame.
    game->runOnce();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("FPS: ", 0), 0u) << log;
}

// Some window managers focus a new window only when the player clicks it: the title must
// show before that.
TEST_F(GameTest, WindowThatWasNeverActiveIsDrawnAndOneThatLosesFocusEndsTheGame) {
    game->active = false;
    EXPECT_TRUE(frameAfter(100)) << "the title is drawn before the window is first active";
    EXPECT_TRUE(frameAfter(100));
    EXPECT_TRUE(device->run()) << "a window not yet active must not end the program";
    EXPECT_FALSE(device->getTimer()->isStopped());

    game->active = true;
    // One active pass is what makes the difference: from here on a loss of focus stops the timer
    // and closes the device, while the same state changed nothing before.
    EXPECT_TRUE(frameAfter(100));
    game->active = false;
    EXPECT_FALSE(frameAfter(100));
    EXPECT_TRUE(device->getTimer()->isStopped());
    EXPECT_FALSE(device->run());
}

TEST_F(GameTest, MusicPlaysLoopedTrackedWholeAtAQuarterVolumeAndStops) {
    game->setMusic("sfx/funtime.ogg");
    ASSERT_EQ(sounds.plays().size(), 1u);
    const auto& play = sounds.plays()[0];
    EXPECT_EQ(play.file, "sfx/funtime.ogg");
    EXPECT_TRUE(play.looped);
    EXPECT_FALSE(play.startPaused);
    EXPECT_TRUE(play.track);
    EXPECT_EQ(play.streamMode, sound::ESM_NO_STREAMING);
    EXPECT_FALSE(play.enableSoundEffects);
    EXPECT_FLOAT_EQ(sounds.handle(0).volume, 0.25f);

    game->setMusic(nullptr);
    EXPECT_TRUE(sounds.handle(0).stopped);
    EXPECT_TRUE(sounds.handle(0).released);
    EXPECT_EQ(game->music, nullptr);
    EXPECT_EQ(sounds.plays().size(), 1u) << "no file starts nothing";

    sounds.addMissingFile("sfx/missing.ogg");
    game->setMusic("sfx/missing.ogg");
    EXPECT_EQ(game->music, nullptr);
}

// ---------------------------------------------------------------------------
// Game play

TEST_F(GameTest, CollectStepClampsFullnessAndCapsShellsWithTheRightSound) {
    struct Case {
        int shells, gained, fullness, fullnessChange;
        int expectedShells, expectedFullness;
        const char* sound; // null: none
    };
    // 5 + 3 reaches the cap of 8 and 7 + 5 = 12 is cut to it: both play chaching.wav. A gain that
    // stays below 8 plays shells.wav, and no gain plays nothing, even with 8 shells. Fullness is
    // held to 0..100: 95 + 10 gives 100, 20 - 50 gives 0.
    const Case cases[] = {
        {5, 3, 95, 10, 8, 100, "sfx/chaching.wav"},
        {7, 5, 20, -50, 8, 0, "sfx/chaching.wav"},
        {3, 2, 50, 0, 5, 50, "sfx/shells.wav"},
        {6, 1, 0, -50, 7, 0, "sfx/shells.wav"},
        {8, 0, 40, 10, 8, 50, nullptr},
    };
    startEmptyGame();
    StubTarget* stub = addStub();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shells << " shells + " << c.gained);
        game->shells = c.shells;
        game->fullness = c.fullness;
        stub->shellsGiven = c.gained;
        stub->fullnessIncrease = c.fullnessChange;
        stub->score = 200;
        const int scoreBefore = game->score;
        sounds.clear();
        // collectYields is called without the loop, so the frame time it adds to totalTime is set
        // by hand.
        game->frameSeconds = 0.02;
        const double clockBefore = game->totalTime;
        game->collectYields();
        EXPECT_EQ(game->shells, c.expectedShells);
        EXPECT_EQ(game->fullness, c.expectedFullness);
        EXPECT_EQ(game->score, scoreBefore + 200);
        EXPECT_DOUBLE_EQ(game->totalTime, clockBefore + 0.02);
        if (c.sound)
            EXPECT_EQ(sounds.files(), std::vector<std::string>{c.sound});
        else
            EXPECT_TRUE(sounds.files().empty());
    }
}

TEST_F(GameTest, FullMeterEndsTheGameOnlyOnceTheBarHasCaughtUp) {
    startEmptyGame();
    addStub()->fullnessIncrease = 100;
    game->score = 40;
    ASSERT_TRUE(frameAfter(500)); // the bar moves 50 a frame at this step
    EXPECT_EQ(game->fullness, 100);
    EXPECT_FALSE(game->gameOver);
    EXPECT_NE(game->scoreText, nullptr);

    // The second step of 50 brings the bar level with the fullness of 100, and only then does the
    // game end.
    ASSERT_TRUE(frameAfter(500));
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(game->gameOverTime, device->getTimer()->getTime());
    EXPECT_EQ(game->scoreText, nullptr);
    EXPECT_TRUE(game->shellImages.empty());
    EXPECT_EQ(game->music, nullptr);
    EXPECT_TRUE(game->bars->barList.empty());
    EXPECT_EQ(game->gameOverElements.size(), 5u);

    // Behind the game-over screen the targets go on, nothing is collected any more.
    StubTarget* late = addStub();
    late->score = 999;
    const double clock = game->totalTime;
    ASSERT_TRUE(frameAfter(17));
    EXPECT_EQ(game->score, 40);
    EXPECT_EQ(late->score, 999);
    EXPECT_DOUBLE_EQ(game->totalTime, clock);
    EXPECT_GT(late->age, 0.0);
}

// ---------------------------------------------------------------------------
// Shooting

TEST_F(GameTest, LastShellFiresThenTheEmptyGunOnlyClicks) {
    startEmptyGame();
    device->getCursorControl()->setPosition(300, 200);
    const core::line3df ray = smgr->getSceneCollisionManager()->getRayFromScreenCoordinates(
        core::position2d<s32>(300, 200), smgr->getActiveCamera());
    // The stub is put 8 units along the ray through the clicked point, so the shot passes through
    // it wherever the camera stands. normalize makes the direction one unit long first.
    StubTarget* stub = new StubTarget(device, &sounds, ray.start + ray.getVector().normalize() * 8.0f);
    game->targetManager->targets.push_back(stub);
    game->shells = 1;
    sounds.clear();

    EXPECT_TRUE(game->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 300, 200)));
    EXPECT_EQ(game->shells, 0);
    EXPECT_EQ(stub->hits, 1);
    EXPECT_NE(game->gunFlash, nullptr);
    EXPECT_EQ(sounds.files(), std::vector<std::string>{"sfx/shotgun2.wav"});
    // No frame runs between the two clicks, so the flash is removed by hand; otherwise the null
    // check after the second click would see the first shot's flash.
    game->removeGunFlash();
    // The stub is made alive again, so hits staying at 1 comes from the empty gun and not from a
    // dead target.
    stub->dead = false;

    sounds.clear();
    EXPECT_TRUE(game->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 300, 200)));
    EXPECT_EQ(game->shells, 0);
    EXPECT_EQ(stub->hits, 1) << "an empty gun casts no ray";
    EXPECT_EQ(game->gunFlash, nullptr);
    EXPECT_EQ(sounds.files(), std::vector<std::string>{"sfx/shotgunempty.wav"});
}

TEST_F(GameTest, TwoShotsBetweenFramesShowOneFlashForOneFrame) {
    startEmptyGame();
    game->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
    game->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
    // 8 - 2 = 6: both shots count although the second found a flash already on screen. That flash
    // must be replaced or kept, since gunFlash can track one image and a second would stay in the
    // GUI.
    EXPECT_EQ(game->shells, 6);
    EXPECT_EQ(flashesShown(), 1);
    ASSERT_TRUE(frameAfter(17));
    EXPECT_EQ(game->gunFlash, nullptr);
    EXPECT_EQ(flashesShown(), 0);
}

// A shot and then Escape before the next frame: the flash leaves with the game.
TEST_F(GameTest, FlashOfAShotJustBeforeEscapeIsGoneFromTheTitleAndTheNextGame) {
    startEmptyGame();
    game->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
    ASSERT_EQ(flashesShown(), 1);
    game->OnEvent(keyEvent(KEY_ESCAPE, true));
    EXPECT_FALSE(game->playing);
    EXPECT_EQ(game->gunFlash, nullptr);
    EXPECT_EQ(flashesShown(), 0) << "on the title screen";
    ASSERT_TRUE(frameAfter(17));
    EXPECT_EQ(flashesShown(), 0) << "after a title frame";

    startEmptyGame();
    EXPECT_EQ(flashesShown(), 0) << "in the next game";
    ASSERT_TRUE(frameAfter(17));
    EXPECT_EQ(flashesShown(), 0) << "after its first frame";
}

// ---------------------------------------------------------------------------
// HUD and game-over screen

TEST_F(GameTest, HudShowsTheScoreAndFillsShellSlotsFromTheRight) {
    startEmptyGame();
    video::ITexture* loaded = driver->getTexture("shell.png");
    video::ITexture* empty = driver->getTexture("shell2.png");
    for (int shells : {8, 3, 0}) {
        SCOPED_TRACE(shells);
        game->shells = shells;
        game->score = 0;
        // The HUD is rebuilt for each count; removing first keeps the old images from staying
        // behind. With 3 shells, slots 0 to 2 show shell.png and 3 to 7 shell2.png.
        game->removeHUD();
        game->createHUD();
        ASSERT_EQ(game->shellImages.size(), 8u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(game->shellImages[i]->getImage(), i < shells ? loaded : empty) << "slot " << i;
        EXPECT_EQ(text(game->scoreText), "SCORE 0");
        EXPECT_EQ(game->scoreText->getRelativePosition().UpperLeftCorner, core::position2d<s32>(40, 20));
    }
}

TEST_F(GameTest, GameOverLinesCompareTheScoreWithTheHighScore) {
    const char* adjectives[] = {"Beautiful", "Delightful", "Shiny", "Marvellous", "Delectable"};
    struct Case {
        const char* name;
        int stored;   // -1: no file
        int score;
        const char* first;
        const char* fourthStart;
        const char* fourthEnd;
    };
    const Case cases[] = {
        {"new high score", 100, 250, "New High Score!!", "you beat the previous score of 100 ", " points :)"},
        {"equal score", 250, 250, "Game Over!! You scored", "but you didn't beat the high score of 250 ", " points :("},
        {"first game, zero", -1, 0, "Game Over!! You scored", "but you didn't beat the high score of 0 ", " points :("},
        {"first game, positive", -1, 30, "New High Score!!", "you beat the previous score of 0 ", " points :)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(scorePath());
        if (c.stored >= 0) {
            // The stored score goes through the game's own saveScore, which writes the score
            // field; endGameWithScore sets the field again later.
            game->score = c.stored;
            game->saveScore();
        }
        startEmptyGame();
        // The same seed is used twice: the first run predicts the two draws, the second lets
        // endGame repeat them. The game has to be started before this, as any rand() call in
        // between would shift the words. The first draw chooses the word in element 3, the second
        // that in element 4.
        srand(77);
        const int first = rand() % 5, second = rand() % 5;
        srand(77);
        endGameWithScore(c.score);
        ASSERT_EQ(game->gameOverElements.size(), 5u);
        EXPECT_EQ(text(game->gameOverElements[1]), c.first);
        EXPECT_EQ(text(game->gameOverElements[2]), std::to_string(c.score));
        EXPECT_EQ(text(game->gameOverElements[3]), std::string(adjectives[first]) + " points");
        EXPECT_EQ(text(game->gameOverElements[4]),
                  std::string(c.fourthStart) + adjectives[second] + c.fourthEnd);
        game->OnEvent(keyEvent(KEY_ESCAPE, true));
    }
}

// ---------------------------------------------------------------------------
// High-score file

TEST_F(GameTest, HighScoreIsStoredAsFourLittleEndianBytesOnlyWhenBeaten) {
    EXPECT_EQ(game->loadScore(), 0) << "no file";

    startEmptyGame();
    endGameWithScore(0);
    EXPECT_FALSE(fs::exists(scorePath())) << "a score of 0 does not beat the missing file";

    // restart() starts the next game directly, without the wait that input on the game-over screen
    // is held to.
    game->restart();
    endGameWithScore(1000);
    // 1000 is 0x03E8, so the low byte E8 comes first.
    EXPECT_EQ(fileBytes(scorePath()), (std::vector<unsigned char>{0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(game->loadScore(), 1000);

    game->restart();
    endGameWithScore(1000);
    EXPECT_EQ(text(game->gameOverElements[1]), "Game Over!! You scored");
    EXPECT_EQ(game->loadScore(), 1000);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(scorePath()).parent_path()), {}), 1)
        << "no temporary file left beside it";
}

TEST_F(GameTest, NegativeStoredScoreIsBeatenByZero) {
    writeBytes(scorePath(), {0xFB, 0xFF, 0xFF, 0xFF}); // -5
    EXPECT_EQ(game->loadScore(), -5);
    startEmptyGame();
    // 0 is greater than -5, so it counts as a new high score, unlike with a missing file, which
    // reads as 0 and is not beaten by 0.
    endGameWithScore(0);
    EXPECT_EQ(fileBytes(scorePath()), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST_F(GameTest, ShortOrLongFilesReadAsExpected) {
    // Fewer than four bytes count as no score: the result is 0, not the 0x2010 that the two bytes
    // would make.
    writeBytes(scorePath(), {0x10, 0x20});
    EXPECT_EQ(game->loadScore(), 0);
    writeBytes(scorePath(), {0x10, 0x00, 0x00, 0x00, 0x99});
    EXPECT_EQ(game->loadScore(), 16) << "bytes after the first four are ignored";
}

TEST_F(GameTest, UnwritableHighScoreKeepsItsValueAndLogsAWarning) {
    // A file size limit of 2 bytes: the write cannot be finished; errlog.txt gets the reason.
    writeBytes(scorePath(), {0x64, 0, 0, 0});
    game->score = 500;
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Only the soft limit is lowered; the hard one stays, so that the old limit can be put back
    // without special rights.
    const rlimit tiny{2, before.rlim_max};
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error the game
    // can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    // stderr into a pipe, which the limit does not touch (a capture file would be cut short).
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    game->saveScore();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    // Flushed while stderr is still the pipe, or buffered text would go to the real terminal.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    // Both write ends are closed now, the other by the dup2 above, so the read returns at once if
    // nothing was written instead of waiting for ever.
    close(errPipe[1]);
    char said[512] = {};
    (void)!read(errPipe[0], said, sizeof said - 1);
    close(errPipe[0]);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: error saving high score.\n");
    EXPECT_EQ(std::string(said),
              "Gorvane: the high score 500 was not saved in " + scorePath() + ": File too large; the old one stays.\n");
    EXPECT_EQ(game->loadScore(), 100) << "an interrupted write leaves the old score whole";

    // A read-only "woo.yay" keeps its value too, even for root, who could write it.
    fs::permissions(scorePath(), fs::perms::owner_read);
    ::testing::internal::CaptureStdout();
    game->saveScore();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: error saving high score.\n");
    EXPECT_EQ(game->loadScore(), 100);
    fs::permissions(scorePath(), fs::perms::owner_all);
    fs::remove(scorePath());
    // A folder in the file's place makes the save fail in a way no permission can lift, this time
    // from inside endGame.
    fs::create_directory(scorePath());
    startEmptyGame();
    ::testing::internal::CaptureStdout();
    endGameWithScore(700);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: error saving high score.\n");
    EXPECT_TRUE(fs::is_directory(scorePath()));
    EXPECT_EQ(game->gameOverElements.size(), 5u) << "the game goes on to its game-over screen";
}

} // namespace
