#include "Demon.h"
#include "TargetKindTest.h"
#include "RecordingSoundEngine.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;
using core::line3df;
using core::vector3df;

namespace {

struct ExpectedDemon {
    vector3df position, rotation;
    float speed, lift;
    std::string entrySound;
};

ExpectedDemon replayConstructor(unsigned seed) {
    srand(seed);
    ExpectedDemon e;
    const int side = rand() % 2;
    const float y = static_cast<float>(2 + rand() % 2);
    const float z = 2.0f + (rand() % 200) / 100.0f;
    e.position = vector3df(side == 0 ? -9.0f : 9.0f, y, z);
    const float d = side == 1 ? -1.0f : 1.0f;
    e.rotation = vector3df(0, d * -90, 0);
    e.speed = d * (rand() % 400 + 100) / 100.0f;
    e.lift = (rand() % 300 + 200) / 100.0f;
    e.entrySound = rand() % 2 ? "sfx/demon1.wav" : "sfx/demon0.wav";
    return e;
}

class DemonTest : public testsupport::TargetKindTest<Demon> {
protected:
    DemonTest() : TargetKindTest("demon.b3d") {}
};

TEST_F(DemonTest, ConstructorDrawsInOrderAndPlaysOneEntrySound) {
    bool heard[2] = {false, false};
    for (unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u}) {
        const vector3df size = smgr->getMesh("demon.b3d")->getBoundingBox().getExtent(); // as it stands
        const ExpectedDemon e = replayConstructor(seed);
        sound.clear();
        Demon* d = make(seed);
        ASSERT_EQ(d->sn->getType(), scene::ESNT_ANIMATED_MESH);
        EXPECT_FLOAT_EQ(static_cast<scene::IAnimatedMeshSceneNode*>(d->sn)->getAnimationSpeed(), 6000.0f);
        EXPECT_EQ(d->sn->getPosition(), e.position) << seed;
        EXPECT_EQ(d->sn->getRotation(), e.rotation) << seed;
        EXPECT_EQ(d->velocity, vector3df(e.speed, 0, 0)) << seed;
        EXPECT_EQ(d->acceleration, vector3df(0, e.lift, 0)) << seed;
        EXPECT_EQ(d->size, size);
        ASSERT_EQ(sound.plays().size(), 1u);
        const auto& play = sound.plays()[0];
        EXPECT_EQ(play.file, e.entrySound) << seed;
        EXPECT_FALSE(play.looped || play.startPaused || play.track || play.enableSoundEffects);
        EXPECT_EQ(play.streamMode, sound::ESM_AUTO_DETECT);
        heard[play.file == "sfx/demon1.wav"] = true;
    }
    EXPECT_TRUE(heard[0] && heard[1]);
}

TEST_F(DemonTest, HitEmptiesTheMeterAndGivesUpToFourShells) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Demon* d = make(seed);
        d->update(0.2);
        sound.clear();
        const vector3df p = d->sn->getPosition();
        const vector3df lift = d->acceleration;
        srand(seed * 3);
        const int shells = rand() % 5;
        srand(seed * 3);
        ASSERT_TRUE(d->shoot(line3df(p + vector3df(0, 0, 5), p - vector3df(0, 0, 5))));
        EXPECT_EQ(d->score, 100);
        EXPECT_EQ(d->fullnessIncrease, -50);
        EXPECT_EQ(d->shellsGiven, shells) << seed;
        EXPECT_TRUE(d->dead);
        EXPECT_EQ(sound.files(), std::vector<std::string>{"sfx/demondie.wav"});
        EXPECT_EQ(d->sn->getType(), scene::ESNT_EMPTY);
        EXPECT_EQ(d->sn->getPosition(), p);
        EXPECT_EQ(d->sn->getChildren().size(), 2u); // blood and spiders
        EXPECT_EQ(d->velocity, vector3df(0, 0, 0));
        EXPECT_EQ(d->acceleration, lift);
        EXPECT_EQ(d->removeTime, d->age);
    }
}

// Each frame draws a limit L; a vertical speed beyond it is clamped to exactly L and
// the vertical acceleration turns round.
TEST_F(DemonTest, BobbingTurnsAtThisFramesLimit) {
    enum Where { kAbove, kBelow, kInside };
    for (Where where : {kAbove, kBelow, kInside}) {
        Demon* d = make(2);
        const unsigned seed = 99;
        srand(seed);
        const float limit = (rand() % 500 + 100) / 100.0f;
        const float speed = where == kAbove ? limit + 0.5f : (where == kBelow ? -limit - 0.5f : limit * 0.5f);
        d->velocity.Y = speed;
        d->acceleration.Y = 3.0f;
        srand(seed);
        d->update(0.0); // no motion: only the turn
        if (where == kInside) {
            EXPECT_EQ(d->velocity.Y, speed);
            EXPECT_EQ(d->acceleration.Y, 3.0f);
        } else {
            EXPECT_EQ(d->velocity.Y, where == kAbove ? limit : -limit);
            EXPECT_EQ(d->acceleration.Y, -3.0f);
        }
    }
}

TEST_F(DemonTest, LeavingTheRoomFinishesWithoutCountingAsUnhit) {
    struct Case {
        float x;
        bool finished;
    } cases[] = {{9.99f, false}, {10.01f, true}, {-10.01f, true}};
    for (const Case& c : cases) {
        Demon* d = make(4);
        d->velocity = vector3df(0, 0, 0);
        d->sn->setPosition(vector3df(c.x, 2, 3));
        EXPECT_EQ(d->update(0.1), !c.finished) << c.x;
        EXPECT_FALSE(d->takeUnhitFlag());
    }
}

} // namespace
