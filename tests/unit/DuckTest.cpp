#include "Duck.h"
#include "TargetKindTest.h"
#include "RecordingSoundEngine.h"

#include <string>
#include <vector>

using namespace irr;
using core::line3df;
using core::vector3df;

namespace {

// The first seeds whose first draw is even (from the left) and odd (from the right).
constexpr unsigned kSeedFromTheLeft = 2;  // srand(2) draws 1505335290 first
constexpr unsigned kSeedFromTheRight = 1; // srand(1) draws 1804289383 first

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

// Three draws: the side (odd: from the right at x = +9, heading towards -x; even: from
// the left at -9), the depth z = 1 + r % 5, and an extra speed (r % 1000) / 10000 added to
// the heading on either side.
TEST_F(DuckTest, ConstructorDrawsSideDepthAndSpeed) {
    struct Case {
        unsigned seed;
        vector3df position;
        float heading;
        float speed;
    } cases[] = {
        // 1804289383 odd; 846930886 % 5 = 1; 1681692777 % 1000 = 777
        {1, {9, 0.08f, 2}, -1, -1 + 0.0777f},
        // 1505335290 even; 1738766719 % 5 = 4; 190686788 % 1000 = 788
        {2, {-9, 0.08f, 5}, 1, 1 + 0.0788f},
        // 1205554746 even; 483147985 % 5 = 0; 844158168 % 1000 = 168
        {3, {-9, 0.08f, 1}, 1, 1 + 0.0168f},
        // 1968078301 odd; 287724083 % 5 = 3; 410622274 % 1000 = 274
        {4, {9, 0.08f, 4}, -1, -1 + 0.0274f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const vector3df size = smgr->getMesh("duck.x")->getBoundingBox().getExtent(); // as it stands
        Duck* d = make(c.seed);
        ASSERT_EQ(d->sn->getType(), scene::ESNT_ANIMATED_MESH);
        EXPECT_FLOAT_EQ(animationSpeed(d->sn), 100.0f);
        EXPECT_EQ(d->sn->getPosition(), c.position);
        EXPECT_EQ(d->heading, c.heading);
        EXPECT_EQ(d->sn->getRotation(), vector3df(90, c.heading * -90, 0));
        EXPECT_EQ(d->velocity, vector3df(c.speed, 0, 0));
        EXPECT_EQ(d->acceleration, vector3df(0, 0, 0));
        EXPECT_EQ(d->size, size);
        EXPECT_FALSE(d->wounded || d->dead);
    }
}

// First hit: 50 and 2 shells, five-fold speed, bleeding. Second: 100 and 5 shells, dead.
TEST_F(DuckTest, TwoHitsWoundThenKill) {
    struct Case {
        unsigned seed;
        vector3df bleedingAt;
    } cases[] = {{kSeedFromTheLeft, vector3df(0.1f, -0.15f, -0.4f)}, {kSeedFromTheRight, vector3df(-0.1f, -0.1f, -0.4f)}};
    for (const Case& c : cases) {
        Duck* d = make(c.seed);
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

// Two hits before the first update kill the duck at age 0; it still goes 6 s later.
TEST_F(DuckTest, DuckKilledBeforeItsFirstUpdateIsStillRemoved) {
    Duck* d = make(kSeedFromTheLeft);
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
