#include "Person.h"
#include "TargetKindTest.h"
#include "RecordingSoundEngine.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;
using core::line3df;
using core::vector3df;

namespace {

class PersonTest : public testsupport::TargetKindTest<Person> {
protected:
    PersonTest() : TargetKindTest("person.b3d") {}
    // Shoots the person along the line from the eye through its node.
    bool shootFromEye(Person* p) {
        const vector3df through = p->sn->getPosition();
        return p->shoot(line3df(kEye, kEye + (through - kEye) * 3.0f));
    }
    static std::vector<scene::ISceneNode*> childrenOf(scene::ISceneNode* node, scene::ESCENE_NODE_TYPE type) {
        std::vector<scene::ISceneNode*> found;
        for (scene::ISceneNode* child : node->getChildren())
            if (child->getType() == type)
                found.push_back(child);
        return found;
    }
    // The extent of person.b3d's vertices posed for frame 0.
    vector3df firstFrameSize() {
        scene::IAnimatedMesh* own = Person::ownCopy(smgr, "person.b3d");
        EXPECT_NE(own, mesh) << "an animated body gets a mesh of its own";
        scene::IMesh* pose = own->getMesh(0);
        core::aabbox3df box(pose->getMeshBuffer(0)->getPosition(0));
        for (u32 b = 0; b < pose->getMeshBufferCount(); ++b)
            for (u32 v = 0; v < pose->getMeshBuffer(b)->getVertexCount(); ++v)
                box.addInternalPoint(pose->getMeshBuffer(b)->getPosition(v));
        own->drop();
        return box.getExtent();
    }
};

// Eleven draws: the animation speed 6000 + r % 3000, the tilt -90 - r % 140 about x, the
// start point (r % 3: left window, middle, right window; the node's centre half its height
// above 7), the sideways speed (r % 1000) / 10000 with a random sign, and the spin about
// x, y and z, each r % 5 with a random sign (negative when the sign's draw is odd).
TEST_F(PersonTest, ConstructorDrawsInTheStatedOrder) {
    struct Case {
        unsigned seed;
        float animationSpeed, tilt, startX, sideways;
        vector3df spin;
    } cases[] = {
        // 2383; 46; 0; 915, odd; 0 even, 2 odd, 1 even
        {1, 8383, -136, -4.4f, -0.0915f, {0, -2, 1}},
        // 1290; 39; 2; 575, odd; 3 even, 2 odd, 2 even
        {2, 7290, -129, 4.4f, -0.0575f, {3, -2, 2}},
        // 301; 3; 1; 326, odd; 2 odd, 3 even, 0 even
        {4, 6301, -93, 0, -0.0326f, {-2, 3, 0}},
        // 1675; 125; 0; 72, even; 2 even, 4 odd, 1 even
        {5, 7675, -215, -4.4f, 0.0072f, {2, -4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // The body's size in its mesh's first frame.
        const vector3df size = firstFrameSize();
        Person* p = make(c.seed);
        ASSERT_EQ(p->sn->getType(), scene::ESNT_ANIMATED_MESH);
        EXPECT_FLOAT_EQ(static_cast<scene::IAnimatedMeshSceneNode*>(p->sn)->getAnimationSpeed(), c.animationSpeed);
        EXPECT_EQ(p->sn->getRotation(), vector3df(c.tilt, 0, 0));
        EXPECT_EQ(p->sn->getPosition(), vector3df(c.startX, 7 + size.Y / 2, -2));
        EXPECT_EQ(p->velocity, vector3df(c.sideways, 3, 2));
        EXPECT_EQ(p->acceleration, vector3df(0, -4, 0));
        EXPECT_EQ(p->angularVelocity, c.spin);
        EXPECT_EQ(p->size, size);
        EXPECT_EQ(p->hitTime, 0.0);
        EXPECT_FALSE(p->sliding || p->bigSprayDone || p->dead);
        EXPECT_TRUE(sound.plays().empty());
    }
}

// A person's size, and so its start height and whether a hit bursts or pins it, comes from
// its mesh's first frame: the same seeds give the same persons whether or not other persons
// were drawn in between, posing the mesh that they all load.
TEST_F(PersonTest, SizeStartAndBurstOrPinDoNotDependOnWhatWasDrawn) {
    const vector3df size = firstFrameSize();
    const unsigned seeds[] = {1, 2, 4, 5};
    struct Made {
        vector3df size, start;
        bool burstJustAbove, burstJustBelow;
    };
    // Shoots the person with its top 0.01 above 7, then another with its top 0.01 below.
    auto burstsWithTopAt = [&](unsigned seed, float topAboveSeven) {
        Person* p = make(seed);
        p->sn->setPosition(vector3df(0, 7.0f - size.Y + topAboveSeven, -1));
        EXPECT_TRUE(shootFromEye(p));
        return p->sn->getType() == scene::ESNT_EMPTY;
    };
    auto makeAll = [&] {
        std::vector<Made> all;
        for (unsigned seed : seeds) {
            Person* p = make(seed);
            all.push_back({p->size, p->sn->getPosition(), burstsWithTopAt(seed, 0.01f), burstsWithTopAt(seed, -0.01f)});
        }
        return all;
    };
    const std::vector<Made> fresh = makeAll();

    // Other persons drawn in other poses; and the shared mesh posed by a node of its own, as
    // the game's bodies once shared it.
    scene::IAnimatedMeshSceneNode* sharing = smgr->addAnimatedMeshSceneNode(mesh);
    sharing->setAnimationSpeed(7000);
    for (unsigned seed : {11u, 12u, 13u})
        make(seed);
    for (u32 t = 1; t <= 20; ++t) {
        setTime(t * 37);
        ASSERT_TRUE(driver->beginScene(true, true, video::SColor(0)));
        smgr->drawAll();
        driver->endScene();
    }
    ASSERT_NE(mesh->getBoundingBox().getExtent(), size) << "drawing must have left the shared mesh in another pose";

    const std::vector<Made> afterDrawing = makeAll();
    for (size_t i = 0; i < fresh.size(); ++i) {
        SCOPED_TRACE(seeds[i]);
        EXPECT_EQ(fresh[i].size, size);
        EXPECT_EQ(afterDrawing[i].size, size);
        EXPECT_EQ(afterDrawing[i].start, fresh[i].start);
        EXPECT_EQ(fresh[i].start.Y, 7.0f + size.Y / 2);
        EXPECT_TRUE(fresh[i].burstJustAbove && afterDrawing[i].burstJustAbove);
        EXPECT_FALSE(fresh[i].burstJustBelow || afterDrawing[i].burstJustBelow);
    }
    sharing->remove();
}

// Whether a hit bursts or pins depends only on p.y + size.y > 7.0.
TEST_F(PersonTest, HighHitBurstsLowHitPins) {
    struct Case {
        float topAboveSeven;
        bool burst;
    } cases[] = {{0.01f, true}, {-0.01f, false}, {-3.0f, false}};
    for (const Case& c : cases) {
        Person* p = make(5);
        p->update(0.1);
        p->sn->setPosition(vector3df(1, 7.0f - p->size.Y + c.topAboveSeven, -1));
        sound.clear();
        const vector3df before = p->sn->getPosition();
        const line3df ray(kEye, kEye + (before - kEye) * 3.0f);
        const float expectedSpin = 23; // srand(11) draws 1989311423: % 360 = 23
        srand(11);
        ASSERT_TRUE(p->shoot(ray));
        EXPECT_TRUE(p->dead);
        EXPECT_EQ(p->score, 200);
        EXPECT_EQ(p->hitTime, p->age);
        EXPECT_EQ(p->angularVelocity, vector3df(0, 0, 0));
        if (c.burst) {
            EXPECT_EQ(sound.files(), std::vector<std::string>{"sfx/squelch0.wav"});
            EXPECT_EQ(p->sn->getType(), scene::ESNT_EMPTY);
            EXPECT_EQ(p->sn->getPosition(), before);
            EXPECT_TRUE(p->velocity.equals(ray.getVector().normalize() * 40.0f));
            EXPECT_EQ(p->acceleration, vector3df(0, -4, 0));
            EXPECT_TRUE(p->bigSprayDone);
            EXPECT_EQ(childrenOf(p->sn, scene::ESNT_PARTICLE_SYSTEM).size(), 3u);
            EXPECT_EQ(p->removeTime, p->age);
        } else {
            EXPECT_EQ(sound.files(), std::vector<std::string>{"sfx/squelch2.wav"});
            ASSERT_EQ(p->sn->getType(), scene::ESNT_ANIMATED_MESH);
            EXPECT_EQ(p->sn->getRotation(), vector3df(0, 0, expectedSpin));
            const vector3df pinned = p->sn->getPosition();
            EXPECT_EQ(pinned.Z, 0.1f);
            // Still on the line from the eye: the body keeps its place on screen.
            const vector3df toPinned = (pinned - kEye).normalize();
            EXPECT_TRUE(toPinned.equals((before - kEye).normalize(), 1e-5f));
            EXPECT_EQ(p->velocity, vector3df(0, 0, 0));
            EXPECT_EQ(p->acceleration, vector3df(0, 0, 0));
            EXPECT_FALSE(p->bigSprayDone);
            EXPECT_EQ(p->removeTime, 0.0);
            const auto inside = childrenOf(p->sn, scene::ESNT_ANIMATED_MESH);
            ASSERT_EQ(inside.size(), 1u);
            auto* interior = static_cast<scene::IAnimatedMeshSceneNode*>(inside[0]);
            EXPECT_EQ(interior->getMesh(), smgr->getMesh("interior.b3d"));
            EXPECT_EQ(interior->getPosition(), vector3df(0, 0, 0));
            EXPECT_FALSE(interior->getMaterial(0).Lighting);
        }
    }
}

TEST_F(PersonTest, AStartingPersonBurstsAndIsHitOnlyOnce) {
    Person* p = make(8);
    ASSERT_TRUE(shootFromEye(p));
    EXPECT_EQ(p->sn->getType(), scene::ESNT_EMPTY);
    EXPECT_FALSE(shootFromEye(p));
    EXPECT_EQ(p->score, 200);
    EXPECT_EQ(sound.plays().size(), 1u);
}

// Hangs still for one second, then slides with a stain every frame.
TEST_F(PersonTest, PinnedBodyHoldsThenSlidesLeavingAStainTrail) {
    static const char* const stains[] = {"bloodstain0.tga", "bloodstain1.tga", "bloodstain2.tga"};
    Person* p = make(21);
    p->update(0.5);
    p->sn->setPosition(vector3df(0, 3, -1));
    ASSERT_TRUE(shootFromEye(p));
    p->getNewSplatters(); // the shot's own splat on the wall
    const double hitAge = p->age;
    const vector3df pinned = p->sn->getPosition();
    for (int frame = 0; frame < 4; ++frame) { // ages up to hit + 1.0
        p->update(0.25);
        EXPECT_EQ(p->sn->getPosition(), pinned);
        EXPECT_FALSE(p->sliding);
        EXPECT_TRUE(p->getNewSplatters().empty());
    }
    ASSERT_EQ(p->age - hitAge, 1.0);

    const int stain = 1; // srand(33) draws 661315303: % 3 = 1
    srand(33);
    p->update(0.25);
    EXPECT_TRUE(p->sliding);
    EXPECT_EQ(p->acceleration, vector3df(0, -0.25f, 0));
    EXPECT_EQ(p->stainTexture, driver->getTexture(stains[stain]));
    std::vector<Splatter> trail = p->getNewSplatters();
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0].position, pinned);
    EXPECT_EQ(trail[0].texture, p->stainTexture);

    // The acceleration changed after this frame's velocity step, so the body moves from
    // the frame after next.
    p->update(0.25);
    EXPECT_EQ(p->sn->getPosition(), pinned);
    EXPECT_EQ(p->velocity, vector3df(0, -0.0625f, 0));
    p->update(0.25);
    EXPECT_LT(p->sn->getPosition().Y, pinned.Y);
    EXPECT_EQ(p->getNewSplatters().size(), 2u);
}

TEST_F(PersonTest, StainTrailStopsAtOneHundredthAboveTheFloor) {
    struct Case {
        float y;
        size_t stains;
    } cases[] = {{0.011f, 1}, {0.01f, 0}, {0.0f, 0}};
    for (const Case& c : cases) {
        Person* p = make(3);
        p->update(0.5);
        p->sn->setPosition(vector3df(0, 3, -1));
        ASSERT_TRUE(shootFromEye(p));
        p->update(1.5);
        ASSERT_TRUE(p->sliding);
        p->getNewSplatters();
        p->velocity = p->acceleration = vector3df(0, 0, 0);
        p->sn->setPosition(vector3df(0, c.y, 0.1f));
        p->update(0.1);
        EXPECT_EQ(p->getNewSplatters().size(), c.stains) << c.y;
    }
}

// Unshot, a person bursts on the floor: unhit, +10 fullness, a dark splat where it
// landed and a shell when r % 100 < 20 for the 42nd draw: the constructor's 11, then
// bigSpray's 30 (three sprays draw 2 each, three thrown gibs 8 each); falling draws none.
TEST_F(PersonTest, LandingUnshotBurstsOnTheFloor) {
    struct Case {
        unsigned seed;
        int shells;
    } cases[] = {{91, 1}, {105, 1}, {7, 0}, {128, 0}}; // 42nd draws % 100: 0, 19, 20, 99
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Person* p = make(c.seed);
        sound.clear();
        int frames = 0;
        while (!p->dead && frames < 1000) {
            p->update(1.0 / 60);
            ++frames;
        }
        ASSERT_TRUE(p->dead);
        const vector3df landed = p->sn->getPosition();
        EXPECT_LT(landed.Y, 0.0f);
        EXPECT_EQ(p->sn->getType(), scene::ESNT_EMPTY);
        EXPECT_TRUE(p->bigSprayDone);
        EXPECT_EQ(sound.files(), std::vector<std::string>{"sfx/squelch0.wav"});
        EXPECT_EQ(p->removeTime, p->age);
        EXPECT_TRUE(p->takeUnhitFlag());
        EXPECT_EQ(p->takeFullnessIncrease(), 10);
        EXPECT_EQ(p->shellsGiven, c.shells);
        const std::vector<Splatter> splats = p->getNewSplatters();
        ASSERT_EQ(splats.size(), 1u);
        EXPECT_EQ(splats[0].position, landed);
        EXPECT_EQ(splats[0].texture, driver->getTexture("blood_dark.tga"));

        // Later frames below the floor change nothing more.
        p->update(1.0 / 60);
        EXPECT_FALSE(p->takeUnhitFlag());
        EXPECT_EQ(p->takeFullnessIncrease(), 0);
        EXPECT_TRUE(p->getNewSplatters().empty());
    }
}

TEST_F(PersonTest, BigSprayRunsOnce) {
    Person* p = make(4);
    p->bigSpray();
    p->bigSpray();
    EXPECT_EQ(childrenOf(p->sn, scene::ESNT_PARTICLE_SYSTEM).size(), 3u);
}

TEST_F(PersonTest, StartPointsAreEquallyLikely) {
    int counts[3] = {0, 0, 0};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Person* p = make(seed);
        const float x = p->sn->getPosition().X;
        ++counts[x < -1 ? 0 : (x > 1 ? 2 : 1)];
        EXPECT_EQ(p->sn->getPosition().Y, 7.0f + p->size.Y / 2);
        delete p;
        made.pop_back();
    }
    for (int count : counts)
        EXPECT_NEAR(count, 100, 25);
}

} // namespace
