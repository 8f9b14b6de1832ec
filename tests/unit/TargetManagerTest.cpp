/*
 * Checks the target manager's spawning, timers, level and mode progression, clean-up, hit handling
 * and collection of yields. No real clock is involved: the first argument to update is the play
 * time that the timers compare against, the second the frame step by which targets age. Timers
 * need two updates before they can fire, so tests about firing begin with two small ones.
 * Randomness comes from the global rand(), which lets a test reseed and draw the same numbers as
 * the manager. The fixture holds one manager at a time and deletes it in TearDown.
 */
#include "TargetManager.h"

#include "Demon.h"
#include "Duck.h"
#include "Person.h"
#include "TestDevices.h"
#include "RecordingSoundEngine.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;
using core::line3df;
using core::vector3df;

namespace {

// A target whose lifetime and yields the test controls.
class ScriptedTarget : public Target {
public:
    ScriptedTarget(IrrlichtDevice* device, sound::ISoundEngine* engine, int* deletions)
        : Target(device, engine), deletions(deletions) {
        sn = smgr->addEmptySceneNode(nullptr, -1);
    }
    ~ScriptedTarget() override { ++*deletions; }
    // Takes effect in the manager's next update, so a test sets finishNow first and then runs a
    // frame.
    void secondUpdate(double) override { finished = finishNow; }
    void hitScore() override {}
    void hitEffects(line3df) override {}

    bool finishNow = false;
    // Points at the fixture's counter, so deletions can still be read once the target itself is
    // gone.
    int* deletions;
};

// Matches by dynamic_cast, so objects of classes derived from Kind count too.
template <class Kind>
int countKind(const TargetManager& manager) {
    int count = 0;
    for (Target* target : manager.targets)
        if (dynamic_cast<Kind*>(target))
            ++count;
    return count;
}

class TargetManagerTest : public testsupport::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        smgr->addCameraSceneNode(nullptr, vector3df(0, 1, 10), vector3df(0, 4, 0));
    }
    void TearDown() override {
        // Comes before the base teardown, while the device handed to the manager and its targets
        // is still up. A test that deletes the manager itself must null the pointer, or this would
        // delete it twice.
        delete manager;
        NullDeviceTest::TearDown();
    }
    TargetManager& make(unsigned seed) {
        // Seeded before construction because the constructor already draws from rand() for its
        // opening ducks. The old pointer is overwritten, so a second call in one test needs a
        // delete first.
        srand(seed);
        manager = new TargetManager(device, &sound);
        return *manager;
    }
    // A manager with no targets at all.
    TargetManager& makeEmpty() {
        make(1);
        for (Target* target : manager->targets)
            delete target;
        // The list still holds the deleted pointers at this point, and update would walk them.
        manager->targets.clear();
        return *manager;
    }
    ScriptedTarget* addScripted() {
        auto* target = new ScriptedTarget(device, &sound, &deletions);
        // From here the manager owns the target and deletes it in the frame where it finishes.
        manager->targets.push_back(target);
        return target;
    }

    sound::RecordingSoundEngine sound;
    TargetManager* manager = nullptr;
    int deletions = 0;
};

TEST_F(TargetManagerTest, OpensWithOneToThreeDucks) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        srand(seed);
        // Repeats the constructor's draw, so the number of ducks has to come from the first rand()
        // after seeding.
        const size_t ducks = 1 + rand() % 3;
        TargetManager& m = make(seed);
        EXPECT_EQ(m.targets.size(), ducks) << seed;
        EXPECT_EQ(countKind<Duck>(m), static_cast<int>(ducks));
        EXPECT_EQ(m.level, 1.0f);
        EXPECT_EQ(m.mode, 0);
        delete manager;
        manager = nullptr;
    }
}

TEST_F(TargetManagerTest, FirstTwoUpdatesOnlyCreateAndStartTheTimers) {
    TargetManager& m = make(3);
    const size_t ducks = m.targets.size();
    m.update(0.5, 0.5);
    // 0.0 marks a timer that exists but has not started; the next update stamps the current time
    // over it. That is why the jump to 100.0 fires nothing.
    EXPECT_EQ(m.stepTimes, std::vector<double>(5, 0.0));
    m.update(100.0, 0.01);
    EXPECT_EQ(m.stepTimes, std::vector<double>(5, 100.0));
    EXPECT_EQ(m.targets.size(), ducks);
    EXPECT_EQ(m.level, 1.0f);
    EXPECT_EQ(m.mode, 0);
}

// In mode 0 at level 1 the first person comes in the first frame more than 1.4 s after
// the timers started, with no random delay.
TEST_F(TargetManagerTest, FirstPersonComesJustAfterItsInterval) {
    TargetManager& m = make(4);
    m.update(0.1, 0.01);
    m.update(0.5, 0.01);
    // Proves that the subtraction is exact in doubles, so the update at 1.9 lands precisely on the
    // interval and shows that the comparison is strict. At 1.9001 the elapsed time is about 1.4001
    // and the timer fires.
    ASSERT_EQ(1.9 - 0.5, 1.4);
    m.update(1.9, 0.01);
    EXPECT_EQ(countKind<Person>(m), 0);
    m.update(1.9001, 0.01);
    EXPECT_EQ(countKind<Person>(m), 1);
    EXPECT_EQ(countKind<Demon>(m), 0);
}

TEST_F(TargetManagerTest, TimerFiresOnlyAfterItsInterval) {
    TargetManager& m = makeEmpty();
    EXPECT_FALSE(m.timeStepped(3, 1.0, 40.0, 0.0)); // created
    EXPECT_FALSE(m.timeStepped(3, 1.0, 40.0, 0.0)); // started at 1.0
    // Asking for slot 3 first also creates slots 0 to 2, which hold -1 until they are used
    // themselves.
    EXPECT_EQ(m.stepTimes, (std::vector<double>{-1, -1, -1, 1.0}));
    EXPECT_FALSE(m.timeStepped(3, 41.0, 40.0, 0.0));
    EXPECT_TRUE(m.timeStepped(3, 41.001, 40.0, 0.0));
}

TEST_F(TargetManagerTest, StartAtZeroWaitsForTheNextCall) {
    TargetManager& m = makeEmpty();
    m.timeStepped(0, 0.0, 1.0, 1.0);
    m.timeStepped(0, 0.0, 1.0, 1.0);
    EXPECT_EQ(m.stepTimes[0], 0.0);
    // A start time of 0.0 looks the same as a timer not yet started, so 5 s elapsed with a 1 s
    // interval still does not fire.
    EXPECT_FALSE(m.timeStepped(0, 5.0, 1.0, 1.0)); // starts now instead of firing
    EXPECT_EQ(m.stepTimes[0], 5.0);
}

// After a firing the timer restarts at now plus a whole-millisecond delay below
// max(1, spread) seconds.
TEST_F(TargetManagerTest, FiringAddsADelayBelowTheSpread) {
    struct Case {
        double spread;
        int ceilingMs;
    } cases[] = {{0.0, 1000}, {0.5, 1000}, {1.0, 1000}, {2.0, 2000}, {4.0, 4000}, {10.0, 10000}, {2.9, 2000}};
    for (const Case& c : cases) {
        TargetManager& m = makeEmpty();
        m.timeStepped(2, 1.0, 3.0, c.spread);
        m.timeStepped(2, 1.0, 3.0, c.spread);
        for (unsigned seed : {5u, 6u, 7u}) {
            // Measured from the stored start, which already includes the previous random delay, so
            // 3.5 s always exceeds the 3 s interval.
            const double now = m.stepTimes[2] + 3.5;
            srand(seed);
            const double expected = now + (rand() % c.ceilingMs) / 1000.0;
            // Seeded again so that timeStepped draws the same number as the line above; an extra
            // rand() before its delay would break the match.
            srand(seed);
            ASSERT_TRUE(m.timeStepped(2, now, 3.0, c.spread));
            EXPECT_EQ(m.stepTimes[2], expected) << c.spread;
            EXPECT_LT(m.stepTimes[2] - now, c.ceilingMs / 1000.0);
        }
        delete manager;
        manager = nullptr;
    }
}

// Jumps of 100 s fire every timer in every frame; the big step also sends every target
// out of the room at once, so the list stays short.
TEST_F(TargetManagerTest, ModeChangesToEachOtherModeAlike) {
    TargetManager& m = make(12);
    m.update(0.1, 0.01);
    m.update(1.0, 0.01);
    int byDistance[4] = {0, 0, 0, 0};
    testing::internal::CaptureStdout();
    double now = 1.0;
    for (int change = 0; change < 600; ++change) {
        const int before = m.mode;
        now += 100.0;
        m.update(now, 100.0);
        // Counts steps around the ring of four modes: from 3 to 1 is (1 - 3 + 4) % 4 = 2. Distance
        // 0 would mean the mode stayed as it was.
        ++byDistance[(m.mode - before + 4) % 4];
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(byDistance[0], 0);
    for (int distance = 1; distance < 4; ++distance)
        EXPECT_NEAR(byDistance[distance], 200, 40) << distance;
    EXPECT_LT(m.targets.size(), 20u);
}

TEST_F(TargetManagerTest, LevelGrowsByPointFourInSinglePrecision) {
    TargetManager& m = make(13);
    m.update(0.1, 0.01);
    m.update(1.0, 0.01);
    float expected = 1.0f;
    testing::internal::CaptureStdout();
    double now = 1.0;
    for (int step = 1; step <= 25; ++step) {
        now += 100.0;
        m.update(now, 100.0);
        // Adds in double and narrows to float at each step, as the exact comparison needs; adding
        // 0.4f could round differently. After 25 steps the level is near 1 + 25 * 0.4 = 11.
        expected = static_cast<float>(expected + 0.4);
        ASSERT_EQ(m.level, expected) << step;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(m.level, 11.0f, 1e-4f);
}

TEST_F(TargetManagerTest, LogsLevelAndModeChanges) {
    TargetManager& m = make(14);
    m.update(0.1, 0.01);
    m.update(1.0, 0.01);
    testing::internal::CaptureStdout();
    m.update(20.5, 0.01); // 19.5 s: nothing yet
    m.update(41.5, 0.01); // both fire, the level first
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "Level Increased: 1.400000\nMode Changed: " + std::to_string(m.mode) + "\n");
}

TEST_F(TargetManagerTest, AdjacentFinishedTargetsGoInOneFrame) {
    TargetManager& m = makeEmpty();
    ScriptedTarget* first = addScripted();
    // Two neighbours finish together, which catches a removal loop that steps past the element
    // sliding into the erased place. The ages below show that the survivors were updated exactly
    // once.
    addScripted()->finishNow = true;
    addScripted()->finishNow = true;
    ScriptedTarget* last = addScripted();
    m.update(0.1, 0.25);
    EXPECT_EQ(deletions, 2);
    ASSERT_EQ(m.targets.size(), 2u);
    EXPECT_EQ(m.targets[0], first);
    EXPECT_EQ(m.targets[1], last);
    EXPECT_EQ(first->age, 0.25);
    EXPECT_EQ(last->age, 0.25);
}

TEST_F(TargetManagerTest, CollectsEveryYieldOnceInListOrder) {
    TargetManager& m = makeEmpty();
    EXPECT_EQ(m.getScoreIncrements(), 0);
    EXPECT_EQ(m.takeShellsGained() + m.takeFullnessIncreases() + m.takeUnhitCount(), 0);
    EXPECT_TRUE(m.getNewSplatters().empty());
    EXPECT_FALSE(m.shootTargets(line3df(0, 0, 10, 0, 0, -10)));

    ScriptedTarget* a = addScripted();
    ScriptedTarget* b = addScripted();
    a->score = 200;
    b->score = 50;
    a->fullnessIncrease = 10;
    b->fullnessIncrease = -50;
    a->unhit = b->unhit = true;
    a->splatters.push_back({vector3df(1, 0, 0), nullptr});
    b->splatters.push_back({vector3df(2, 0, 0), nullptr});
    a->splatters.push_back({vector3df(3, 0, 0), nullptr});
    b->shellsGiven = 2;

    EXPECT_EQ(m.getScoreIncrements(), 250);
    EXPECT_EQ(m.takeFullnessIncreases(), -40);
    EXPECT_EQ(m.takeUnhitCount(), 2);
    EXPECT_EQ(m.takeShellsGained(), 2);
    const std::vector<Splatter> splats = m.getNewSplatters();
    ASSERT_EQ(splats.size(), 3u);
    // Splatters are grouped by target, not by when they were added: both of a's (1 and 3) come
    // before b's (2).
    EXPECT_EQ(splats[0].position.X, 1.0f);
    EXPECT_EQ(splats[1].position.X, 3.0f);
    EXPECT_EQ(splats[2].position.X, 2.0f);

    // Reading a yield also clears it, for the get methods as well as the take ones, so a second
    // read in the same frame finds nothing.
    EXPECT_EQ(m.getScoreIncrements() + m.takeFullnessIncreases() + m.takeUnhitCount() + m.takeShellsGained(), 0);
    EXPECT_TRUE(m.getNewSplatters().empty());
}

TEST_F(TargetManagerTest, OneShotHitsEveryPersonInLine) {
    TargetManager& m = makeEmpty();
    srand(1);
    m.targets.push_back(new Person(device, &sound));
    m.targets.push_back(new Person(device, &sound));
    // The shot climbs 2.5 over 15 units of depth, or 1/6 per unit: it is at height 3 after 12
    // units (z = -2) and at 2 after 6 (z = 4). The first person in the list is thus the farther
    // one.
    m.targets[0]->sn->setPosition(vector3df(0, 3, -2));
    m.targets[1]->sn->setPosition(vector3df(0, 2, 4)); // both on the line from the eye
    EXPECT_TRUE(m.shootTargets(line3df(0, 1, 10, 0, 3.5f, -5)));
    EXPECT_TRUE(m.targets[0]->dead && m.targets[1]->dead);
    EXPECT_EQ(m.getScoreIncrements(), 400);
    // The dead no longer count as hit, so the same shot now misses.
    EXPECT_FALSE(m.shootTargets(line3df(0, 1, 10, 0, 3.5f, -5)));
}

// Once the play clock stops, targets still move and go, but nothing new comes.
TEST_F(TargetManagerTest, StoppedClockSpawnsNothing) {
    TargetManager& m = make(15);
    m.update(0.1, 0.01);
    m.update(1.0, 0.01);
    testing::internal::CaptureStdout();
    m.update(50.0, 0.01); // everything fires once
    testing::internal::GetCapturedStdout();
    const float level = m.level;
    const int mode = m.mode;
    ASSERT_FALSE(m.targets.empty());
    Target* first = m.targets[0];
    const vector3df start = first->sn->getPosition();
    size_t count = m.targets.size();
    for (int frame = 0; frame < 1500; ++frame) { // 25 s
        // The play time stays at 50.0, where the timers last restarted, so no interval can elapse,
        // while the frame step keeps moving the targets.
        m.update(50.0, 1.0 / 60);
        EXPECT_LE(m.targets.size(), count);
        count = m.targets.size();
        // Looked at only in the first frame, since this target is deleted at some point before the
        // loop ends.
        if (frame == 0) {
            EXPECT_NE(first->sn->getPosition(), start);
        }
    }
    EXPECT_TRUE(m.targets.empty());
    EXPECT_EQ(m.level, level);
    EXPECT_EQ(m.mode, mode);
}

} // namespace
