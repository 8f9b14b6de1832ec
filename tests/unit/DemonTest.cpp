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

class DemonTest : public testsupport::TargetKindTest<Demon> {
protected:
    DemonTest() : TargetKindTest("demon.b3d") {}
};

// Six draws: the side (odd: from the right at x = +9, flying towards -x), the height
// y = 2 + r % 2, the depth z = 2 + (r % 200) / 100, the speed (r % 400 + 100) / 100, the
// lift (r % 300 + 200) / 100, and the entry sound (odd: "demon1.wav").
TEST_F(DemonTest, ConstructorDrawsInOrderAndPlaysOneEntrySound) {
    struct Case {
        unsigned seed;
        vector3df position;
        float turn; // about y, degrees
        float speed, lift;
        const char* entrySound;
    } cases[] = {
        // 1804289383 odd; 846930886 % 2 = 0; 1681692777 % 200 = 177; 1714636915 % 400 = 115;
        // 1957747793 % 300 = 293; 424238335 odd
        {1, {9, 2, 2 + 1.77f}, 90, -2.15f, 4.93f, "sfx/demon1.wav"},
        // 1505335290 even; 1738766719 % 2 = 1; 190686788 % 200 = 188; 260874575 % 400 = 175;
        // 747983061 % 300 = 261; 906156498 even
        {2, {-9, 3, 2 + 1.88f}, -90, 2.75f, 4.61f, "sfx/demon0.wav"},
        // 1205554746 even; 483147985 % 2 = 1; 844158168 % 200 = 168; 953350440 % 400 = 40;
        // 612121425 % 300 = 225; 310914940 even
        {3, {-9, 3, 2 + 1.68f}, -90, 1.40f, 4.25f, "sfx/demon0.wav"},
        // 1968078301 odd; 287724083 % 2 = 1; 410622274 % 200 = 74; 558519326 % 400 = 126;
        // 460165363 % 300 = 163; 773440537 odd
        {4, {9, 3, 2 + 0.74f}, 90, -2.26f, 3.63f, "sfx/demon1.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const vector3df size = smgr->getMesh("demon.b3d")->getBoundingBox().getExtent(); // as it stands
        sound.clear();
        Demon* d = make(c.seed);
        ASSERT_EQ(d->sn->getType(), scene::ESNT_ANIMATED_MESH);
        EXPECT_FLOAT_EQ(static_cast<scene::IAnimatedMeshSceneNode*>(d->sn)->getAnimationSpeed(), 6000.0f);
        EXPECT_EQ(d->sn->getPosition(), c.position);
        EXPECT_EQ(d->sn->getRotation(), vector3df(0, c.turn, 0));
        EXPECT_EQ(d->velocity, vector3df(c.speed, 0, 0));
        EXPECT_EQ(d->acceleration, vector3df(0, c.lift, 0));
        EXPECT_EQ(d->size, size);
        ASSERT_EQ(sound.plays().size(), 1u);
        const auto& play = sound.plays()[0];
        EXPECT_EQ(play.file, c.entrySound);
        EXPECT_FALSE(play.looped || play.startPaused || play.track || play.enableSoundEffects);
        EXPECT_EQ(play.streamMode, sound::ESM_AUTO_DETECT);
    }
}

// The hit's one draw gives r % 5 shells.
TEST_F(DemonTest, HitEmptiesTheMeterAndGivesUpToFourShells) {
    struct Case {
        unsigned shotSeed;
        int shells;
    } cases[] = {{2, 0}, {3, 1}, {7, 2}, {1, 3}, {16, 4}}; // srand(16) draws 462648444 first
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shotSeed);
        Demon* d = make(5);
        d->update(0.2);
        sound.clear();
        const vector3df p = d->sn->getPosition();
        const vector3df lift = d->acceleration;
        srand(c.shotSeed);
        ASSERT_TRUE(d->shoot(line3df(p + vector3df(0, 0, 5), p - vector3df(0, 0, 5))));
        EXPECT_EQ(d->score, 100);
        EXPECT_EQ(d->fullnessIncrease, -50);
        EXPECT_EQ(d->shellsGiven, c.shells);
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
        const float limit = 1.72f; // srand(99) draws 988039572: (72 + 100) / 100
        const float speed = where == kAbove ? limit + 0.5f : (where == kBelow ? -limit - 0.5f : limit * 0.5f);
        d->velocity.Y = speed;
        d->acceleration.Y = 3.0f;
        srand(99);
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

} // namespace
