#include "Duck.h"
#include "TargetKindTest.h"
#include "RecordingSoundEngine.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;
using core::line3df;
using core::vector3df;

namespace {

struct ExpectedDuck {
    int side;
    vector3df position;
    float heading;
    float speed;
};

ExpectedDuck replayConstructor(unsigned seed) {
    srand(seed);
    ExpectedDuck e;
    e.side = rand() % 2;
    const float z = static_cast<float>(1 + rand() % 5);
    e.position = vector3df(e.side == 0 ? -9.0f : 9.0f, 0.08f, z);
    e.heading = e.side == 1 ? -1.0f : 1.0f;
    e.speed = e.heading + (rand() % 1000) / 10000.0f;
    return e;
}

// The first seeds that send a duck towards +x and towards -x.
unsigned seedForSide(int side) {
    unsigned seed = 1;
    while (replayConstructor(seed).side != side)
        ++seed;
    return seed;
}

float animationSpeed(scene::ISceneNode* node) {
    return static_cast<scene::IAnimatedMeshSceneNode*>(node)->getAnimationSpeed();
}

std::vector<scene::ISceneNode*> particleChildren(scene::ISceneNode* node) {
    std::vector<scene::ISceneNode*> found;
    for (scene::ISceneNode* child : node->getChildren())
        if (child->getType() == scene::ESNT_PARTICLE_SYSTEM)
            found.push_back(child);
    return found;
}

class DuckTest : public testsupport::TargetKindTest<Duck> {
protected:
    DuckTest() : TargetKindTest("duck.x") {}
    static line3df rayThrough(const vector3df& p) { return line3df(p + vector3df(0, 0, 5), p - vector3df(0, 0, 5)); }
};

TEST_F(DuckTest, ConstructorDrawsSideDepthAndSpeed) {
    for (unsigned seed : {1u, 2u, 3u, 10u, 777u, 31337u}) {
        const vector3df size = smgr->getMesh("duck.x")->getBoundingBox().getExtent(); // as it stands
        const ExpectedDuck e = replayConstructor(seed);
        Duck* d = make(seed);
        ASSERT_EQ(d->sn->getType(), scene::ESNT_ANIMATED_MESH);
        EXPECT_FLOAT_EQ(animationSpeed(d->sn), 100.0f);
        EXPECT_EQ(d->sn->getPosition(), e.position) << seed;
        EXPECT_EQ(d->heading, e.heading);
        EXPECT_EQ(d->sn->getRotation(), vector3df(90, e.heading * -90, 0));
        EXPECT_EQ(d->velocity, vector3df(e.speed, 0, 0)) << seed;
        EXPECT_EQ(d->acceleration, vector3df(0, 0, 0));
        EXPECT_EQ(d->size, size);
        EXPECT_FALSE(d->wounded || d->dead);
    }
}

// First hit: 50 and 2 shells, five-fold speed, bleeding. Second: 100 and 5 shells, dead.
TEST_F(DuckTest, TwoHitsWoundThenKill) {
    struct Case {
        int side;
        vector3df bleedingAt;
    } cases[] = {{0, vector3df(0.1f, -0.15f, -0.4f)}, {1, vector3df(-0.1f, -0.1f, -0.4f)}};
    for (const Case& c : cases) {
        Duck* d = make(seedForSide(c.side));
        d->update(0.5);
        sound.clear();
        const vector3df p = d->sn->getPosition();
        const float speed = d->velocity.X;

        ASSERT_TRUE(d->shoot(rayThrough(p)));
        EXPECT_TRUE(d->wounded);
        EXPECT_FALSE(d->dead);
        EXPECT_EQ(d->takeScore(), 50);
        EXPECT_EQ(d->shellsGiven, 2);
        d->shellsGiven = 0;
        EXPECT_EQ(d->velocity.X, speed * 5.0f);
        EXPECT_FLOAT_EQ(animationSpeed(d->sn), 200.0f);
        EXPECT_EQ(sound.files(), std::vector<std::string>{"sfx/squawk.wav"});
        const auto bleeding = particleChildren(d->sn);
        ASSERT_EQ(bleeding.size(), 1u);
        EXPECT_EQ(bleeding[0]->getPosition(), c.bleedingAt);
        std::vector<Splatter> splats = d->getNewSplatters();
        ASSERT_EQ(splats.size(), 2u); // the back wall's, then the floor's below the duck
        EXPECT_EQ(splats[1].position, vector3df(p.X, -1.0f, p.Z));
        EXPECT_EQ(splats[1].texture, driver->getTexture("blood_dark.tga"));

        d->update(0.1);
        const vector3df q = d->sn->getPosition();
        ASSERT_TRUE(d->shoot(rayThrough(q)));
        EXPECT_TRUE(d->dead);
        EXPECT_EQ(d->takeScore(), 100);
        EXPECT_EQ(d->shellsGiven, 5);
        EXPECT_EQ(sound.files(), (std::vector<std::string>{"sfx/squawk.wav", "sfx/squelch0.wav"}));
        EXPECT_EQ(d->sn->getType(), scene::ESNT_EMPTY);
        EXPECT_EQ(d->sn->getPosition(), q);
        EXPECT_EQ(particleChildren(d->sn).size(), 2u); // blood and feathers; the bleeding went
        EXPECT_EQ(d->velocity, vector3df(0, 0, 0));
        EXPECT_EQ(d->removeTime, d->age);
        splats = d->getNewSplatters();
        ASSERT_EQ(splats.size(), 2u);
        EXPECT_EQ(splats[1].position, vector3df(q.X, -1.0f, q.Z));

        EXPECT_FALSE(d->shoot(rayThrough(q)));
        EXPECT_EQ(d->score, 0);
    }
}

TEST_F(DuckTest, LeavingTheRoomFinishesWithoutCountingAsUnhit) {
    struct Case {
        float x;
        bool finished;
    } cases[] = {{10.0f, false}, {-10.0f, false}, {10.01f, true}, {-10.01f, true}};
    for (const Case& c : cases) {
        Duck* d = make(1);
        d->wounded = true;
        d->velocity = vector3df(0, 0, 0);
        d->sn->setPosition(vector3df(c.x, 0.08f, 3));
        EXPECT_EQ(d->update(0.1), !c.finished) << c.x;
        EXPECT_EQ(d->finished, c.finished);
        EXPECT_FALSE(d->takeUnhitFlag());
        EXPECT_EQ(d->score, 0);
    }
}

// Two hits before the first update kill the duck at age 0; it still goes 6 s later.
TEST_F(DuckTest, DuckKilledBeforeItsFirstUpdateIsStillRemoved) {
    Duck* d = make(seedForSide(0));
    const vector3df p = d->sn->getPosition();
    ASSERT_TRUE(d->shoot(rayThrough(p)));
    ASSERT_TRUE(d->shoot(rayThrough(d->sn->getPosition())));
    ASSERT_TRUE(d->dead);
    EXPECT_EQ(d->age, 0.0);
    int updates = 0;
    while (d->update(0.5) && updates < 100)
        ++updates;
    EXPECT_EQ(updates, 12) << "kept through 6.0 s, gone at 6.5 s";
}

} // namespace
