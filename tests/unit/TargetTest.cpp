/*
 * Drives Target through PlainTarget, a subclass that does little more than record the calls it
 * receives. The fixture's make() builds targets on the scene supplied by its base class and keeps
 * them until TearDown deletes them. Each target test then sets public fields directly, calls
 * shoot, update or one of the take operations, and checks the fields, the recorded calls and the
 * nodes left in the scene graph. The last test needs no target: it checks the meshes that the
 * static ownCopy hands out.
 */
#include "Target.h"
#include "TestDevices.h"
#include "RecordingSoundEngine.h"

#include <cstdlib>
#include <vector>

using namespace irr;
using core::line3df;
using core::vector3df;

namespace {

// The smallest kind: an invisible node that scores 200 and remembers what reached it.
class PlainTarget : public Target {
public:
    // With no parent given, Irrlicht hangs the node under the scene root, which is where
    // countRootChildren looks for it.
    PlainTarget(IrrlichtDevice* device, sound::ISoundEngine* engine, const vector3df& at)
        : Target(device, engine) {
        sn = smgr->addEmptySceneNode(nullptr, -1);
        sn->setPosition(at);
    }
    void secondUpdate(double) override { ++secondUpdates; }
    void hitScore() override { score += 200; }
    void hitEffects(line3df ray) override { rays.push_back(ray); }

    int secondUpdates = 0;
    std::vector<line3df> rays;
};

// Looks at direct children of the root only; nodes deeper in the tree are not counted.
int countRootChildren(scene::ISceneManager* smgr, scene::ESCENE_NODE_TYPE type) {
    int count = 0;
    for (scene::ISceneNode* node : smgr->getRootSceneNode()->getChildren())
        if (node->getType() == type)
            ++count;
    return count;
}

class TargetTest : public testsupport::NullDeviceTest {
protected:
    // The fixture owns the target. A test that deletes one itself must first take it out of the
    // list.
    PlainTarget* make(const vector3df& at = vector3df(0, 0, 0)) {
        targets.push_back(new PlainTarget(device, &sound, at));
        return targets.back();
    }
    // Targets go before the base class tears down, because a target's destructor takes its node
    // out of the scene and needs the scene manager alive for that.
    void TearDown() override {
        for (PlainTarget* target : targets)
            delete target;
        NullDeviceTest::TearDown();
    }

    sound::RecordingSoundEngine sound;
    std::vector<PlainTarget*> targets;
};

// The target is a sphere of radius 0.5 around the node; the ray is a segment.
TEST_F(TargetTest, HitsOnlyWithinHalfAUnitOfTheSegment) {
    // The limit is strict: a ray passing at 0.49 hits, one at exactly 0.5 does not. The third ray
    // is slanted but crosses the centre halfway along. The last one starts 0.6 behind the centre
    // and leads away, so its nearest point is its own start, out of reach.
    struct Case {
        line3df ray;
        bool hit;
    } cases[] = {
        {line3df(0.49f, 0, 10, 0.49f, 0, -10), true},
        {line3df(0.5f, 0, 10, 0.5f, 0, -10), false},
        {line3df(0, 0.3f, 10, 0, -0.3f, -10), true},
        {line3df(0, 0, 10, 0, 0, 0.4f), true},  // ends short, but within reach
        {line3df(0, 0, 10, 0, 0, 0.6f), false}, // the infinite line would pass through
        {line3df(0, 0, -0.6f, 0, 0, -10), false},
    };
    for (const Case& c : cases) {
        // A fresh target for each ray, so score and rays start at nothing and show this shot
        // alone.
        PlainTarget* t = make();
        EXPECT_EQ(t->shoot(c.ray), c.hit) << c.ray.start.X << "," << c.ray.end.Z;
        EXPECT_EQ(t->score, c.hit ? 200 : 0);
        EXPECT_EQ(t->rays.size(), c.hit ? 1u : 0u);
    }
}

TEST_F(TargetTest, DeadTargetIsNeverHit) {
    PlainTarget* t = make();
    t->dead = true;
    // This ray runs through the centre and would hit a live target, so only the dead flag can stop
    // it.
    EXPECT_FALSE(t->shoot(line3df(0, 0, 10, 0, 0, -10)));
    EXPECT_EQ(t->score, 0);
    EXPECT_TRUE(t->splatters.empty());
    EXPECT_TRUE(t->rays.empty());
}

TEST_F(TargetTest, HitSplatsWhereTheShotLineMeetsTheBackWall) {
    PlainTarget* t = make(vector3df(1, 3, 2));
    // The direction is (2, 4, -16). Half of it leads to the target's centre, and 10/16 = 0.625 of
    // it leads to z = 0, giving x = 1.25 and y = 1 + 2.5 = 3.5.
    const line3df ray(0, 1, 10, 2, 5, -6); // passes (1, 3, 2), meets z = 0 at (1.25, 3.5, 0)
    ASSERT_TRUE(t->shoot(ray));
    ASSERT_EQ(t->splatters.size(), 1u);
    EXPECT_TRUE(t->splatters[0].position.equals(vector3df(1.25f, 3.5f, 0)));
    // The driver keeps one texture per file name, so asking again yields the same pointer to
    // compare with.
    EXPECT_EQ(t->splatters[0].texture, driver->getTexture("blood_dark.tga"));
    ASSERT_EQ(t->rays.size(), 1u);
    // hitEffects must receive the ray as it was fired, not one cut short at the target or the
    // wall.
    EXPECT_EQ(t->rays[0].start, ray.start);
    EXPECT_EQ(t->rays[0].end, ray.end);
}

TEST_F(TargetTest, ShotParallelToTheWallScoresWithoutASplat) {
    PlainTarget* t = make();
    // The ray runs along x within z = 0, so it has no single point where it crosses the wall. The
    // hit itself must still count in full.
    ASSERT_TRUE(t->shoot(line3df(-5, 0, 0, 5, 0, 0)));
    EXPECT_TRUE(t->splatters.empty());
    EXPECT_EQ(t->score, 200);
    EXPECT_EQ(t->rays.size(), 1u);
}

TEST_F(TargetTest, MovesWithTheVelocityFromBeforeTheStep) {
    PlainTarget* t = make(vector3df(1, 2, 3));
    t->acceleration = vector3df(0, -4, 0);
    t->angularVelocity = vector3df(10, 20, -30);
    // The first step moves by the old velocity, zero, so the node stays; only then does the
    // velocity become -4 * 0.5 = -2. The second step moves y by -2 * 0.5, from 2 to 1. Rotation
    // turns by the angular velocity at once: (10, 20, -30) * 0.5.
    EXPECT_TRUE(t->update(0.5));
    EXPECT_EQ(t->sn->getPosition(), vector3df(1, 2, 3));
    EXPECT_EQ(t->velocity, vector3df(0, -2, 0));
    EXPECT_EQ(t->sn->getRotation(), vector3df(5, 10, -15));
    EXPECT_TRUE(t->update(0.5));
    EXPECT_EQ(t->sn->getPosition(), vector3df(1, 1, 3));
    EXPECT_EQ(t->age, 1.0);
    EXPECT_EQ(t->secondUpdates, 2);
}

TEST_F(TargetTest, FinishedTargetNeitherMovesNorUpdates) {
    PlainTarget* t = make(vector3df(1, 2, 3));
    // Without the finished flag, this velocity would carry the node to (1.5, 2.5, 3.5) in the step
    // below.
    t->velocity = vector3df(1, 1, 1);
    t->finished = true;
    EXPECT_FALSE(t->update(0.5));
    EXPECT_EQ(t->sn->getPosition(), vector3df(1, 2, 3));
    EXPECT_EQ(t->age, 0.0);
    EXPECT_EQ(t->secondUpdates, 0);
}

// Removal comes 6 s after the first removeSoon; exactly 6 s is still kept. A target asked to
// go before its first update (age 0) goes like any other.
TEST_F(TargetTest, RemovedMoreThanSixSecondsAfterTheFirstRemoveSoon) {
    // Asking at age 0 makes removeTime 0.0, so zero has to work as a real time and cannot stand
    // for "not asked".
    for (double askedAt : {1.0, 0.0}) {
        SCOPED_TRACE(askedAt);
        PlainTarget* t = make();
        if (askedAt > 0.0)
            t->update(askedAt);
        t->removeSoon();
        EXPECT_EQ(t->removeTime, askedAt);
        for (int step = 0; step < 12; ++step) { // six seconds in steps of 0.5
            // Two seconds after the first call. If this one restarted the wait, removal would move
            // to 8 s and the update after the loop, at 6.5 s, would still return true.
            if (step == 4)
                t->removeSoon(); // a later call changes nothing
            EXPECT_TRUE(t->update(0.5)) << "age " << t->age;
        }
        // Steps of 0.5 add up exactly in binary, so the age lands on the limit itself and not just
        // beside it.
        EXPECT_EQ(t->age, askedAt + 6.0);
        EXPECT_EQ(t->removeTime, askedAt);
        EXPECT_FALSE(t->update(0.5));
        EXPECT_TRUE(t->finished);
    }
}

TEST_F(TargetTest, TakeOperationsHandOutEachYieldOnce) {
    PlainTarget* t = make();
    t->unhit = true;
    t->fullnessIncrease = -40;
    t->score = 200;
    // Only the difference matters, so text nodes already in the scene do no harm.
    const int textsBefore = countRootChildren(smgr, scene::ESNT_TEXT);

    EXPECT_EQ(t->takeScore(), 200);
    EXPECT_EQ(countRootChildren(smgr, scene::ESNT_TEXT), textsBefore + 1);
    EXPECT_EQ(t->takeScore(), 0);
    EXPECT_EQ(countRootChildren(smgr, scene::ESNT_TEXT), textsBefore + 1); // nothing shown for 0

    EXPECT_TRUE(t->takeUnhitFlag());
    EXPECT_FALSE(t->takeUnhitFlag());
    EXPECT_EQ(t->takeFullnessIncrease(), -40);
    EXPECT_EQ(t->takeFullnessIncrease(), 0);
}

TEST_F(TargetTest, GetNewSplattersReturnsThemOnceInOrder) {
    PlainTarget* t = make();
    ASSERT_TRUE(t->shoot(line3df(0, 0, 10, 0, 0, -10)));
    // Halfway along, at z = 0, this ray is at (0.1, 0.1, 0). That is about 0.14 from the centre,
    // well within reach, and far enough from the first splat to tell their order.
    ASSERT_TRUE(t->shoot(line3df(0, 0, 10, 0.2f, 0.2f, -10)));
    const std::vector<Splatter> first = t->getNewSplatters();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].position.equals(vector3df(0, 0, 0)));
    EXPECT_TRUE(first[1].position.equals(vector3df(0.1f, 0.1f, 0)));
    EXPECT_TRUE(t->getNewSplatters().empty());
}

// Shells fly towards the camera at 4 units/s, with 4.5 units/s up, from their own start
// points around the node (two draws each, after each piece's three signed spins).
TEST_F(TargetTest, TakeShellsGivenThrowsThemTowardsTheCamera) {
    // The camera stands at the target's height and z, so "towards the camera" is simply +x. It
    // looks at a point above the target, so its line of sight differs from that direction.
    smgr->addCameraSceneNode(nullptr, vector3df(10, 1, 0), vector3df(0, 4, 0));
    PlainTarget* t = make(vector3df(0, 1, 0));
    t->shellsGiven = 3;
    scene::IAnimatedMesh* shell = smgr->getMesh("shell.b3d");
    ASSERT_NE(shell, nullptr);

    // The same seed is used twice: here to work out the start points in advance, then again for
    // the real call. The draws below must therefore match the target's in number and order.
    srand(7);
    std::vector<vector3df> starts;
    for (int i = 0; i < 3; ++i) {
        // Six draws per piece go to its spins. Their values are not needed, but skipping them
        // would shift those that follow.
        for (int axis = 0; axis < 3; ++axis) {
            rand();
            rand();
        }
        // z is drawn before x, in separate statements to fix the order. Each offset runs from -0.5
        // to 0.495: a draw of 250 leaves 50, then -50, then -0.25.
        const int dz = rand() % 200 - 100;
        const int dx = rand() % 200 - 100;
        starts.push_back(vector3df(0, 1, 0) + vector3df(dx / 200.0f, 0, dz / 200.0f));
    }
    srand(7);
    setTime(0);
    EXPECT_EQ(t->takeShellsGiven(), 3);
    // The second call must throw nothing either; the count of three pieces below would show it.
    EXPECT_EQ(t->takeShellsGiven(), 0);

    setTime(100);
    // Runs the animators as they stand at 100 ms without drawing a frame.
    smgr->getRootSceneNode()->OnAnimate(100);
    std::vector<vector3df> pieces;
    // Shells are recognised by their shared mesh pointer. Children are listed in the order they
    // were added, which lets pieces[i] be compared with starts[i].
    for (scene::ISceneNode* node : smgr->getRootSceneNode()->getChildren())
        if (node->getType() == scene::ESNT_ANIMATED_MESH &&
            static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh() == shell)
            pieces.push_back(node->getPosition());
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) // 0.1 s at (4, 4.5, 0)
        EXPECT_TRUE(pieces[i].equals(starts[i] + vector3df(0.4f, 0.45f, 0), 1e-4f)) << i;
}

TEST_F(TargetTest, EmptySceneNodeKeepsThePlaceAndDropsTheChildren) {
    PlainTarget* t = make();
    scene::ISceneNode* body = smgr->addCubeSceneNode();
    // The target is about to point at another node, so the one from the constructor has to leave
    // the scene here; nothing would refer to it afterwards.
    t->sn->remove();
    t->sn = body;
    body->setPosition(vector3df(2, 3, 4));
    body->setRotation(vector3df(10, 20, 30));
    // The id lets the test look for this child later without keeping a pointer to a node that
    // should be gone.
    smgr->addEmptySceneNode(body, 4711);

    t->emptySceneNode();
    EXPECT_EQ(t->sn->getType(), scene::ESNT_EMPTY);
    EXPECT_EQ(t->sn->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(t->sn->getPosition(), vector3df(2, 3, 4));
    EXPECT_EQ(t->sn->getRotation(), vector3df(0, 0, 0));
    EXPECT_EQ(smgr->getSceneNodeFromId(4711), nullptr);
    EXPECT_EQ(countRootChildren(smgr, scene::ESNT_CUBE), 0);
}

TEST_F(TargetTest, DestructorRemovesTheNode) {
    PlainTarget* t = make();
    const int before = countRootChildren(smgr, scene::ESNT_EMPTY);
    // Emptied first, or TearDown would delete the same target a second time.
    targets.clear();
    delete t;
    EXPECT_EQ(countRootChildren(smgr, scene::ESNT_EMPTY), before - 1);
}

} // namespace

// A body whose skinned mesh is animated gets a mesh of its own, so that the pose the engine
// makes for the node's box is still there when it draws the node; a still mesh is shared.
TEST_F(TargetTest, AnimatedBodiesGetAMeshOfTheirOwn) {
    struct Case {
        const char* mesh;
        bool own;
    } cases[] = {{"person.b3d", true}, {"duck.x", true}, {"demon.b3d", true}, {"shell.b3d", false},
                 {"interior.b3d", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        scene::IAnimatedMesh* shared = smgr->getMesh(c.mesh);
        ASSERT_NE(shared, nullptr);
        // Both results carry a reference that the caller drops, even when they are the shared mesh
        // itself. The pointer from getMesh is only borrowed and is not dropped.
        scene::IAnimatedMesh* first = Target::ownCopy(smgr, c.mesh);
        scene::IAnimatedMesh* second = Target::ownCopy(smgr, c.mesh);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first != shared, c.own);
        EXPECT_EQ(first != second, c.own);
        // The same mesh all the same: as many frames and vertices.
        EXPECT_EQ(first->getFrameCount(), shared->getFrameCount());
        // Must hold before the loop, which uses one index for the buffers of both meshes.
        ASSERT_EQ(first->getMeshBufferCount(), shared->getMeshBufferCount());
        for (u32 b = 0; b < shared->getMeshBufferCount(); ++b)
            EXPECT_EQ(first->getMeshBuffer(b)->getVertexCount(), shared->getMeshBuffer(b)->getVertexCount());
        first->drop();
        second->drop();
    }
    // A mesh that cannot be loaded yields null, not an empty copy.
    EXPECT_EQ(Target::ownCopy(smgr, "nothing.b3d"), nullptr);
}
