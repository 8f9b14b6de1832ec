/*
 * Checks a thrown piece's flight step by step: start time, position, velocity, acceleration and
 * spin go into an animator, chosen millisecond times go to animateNode, and the results are read
 * from both the node and the animator's own fields. Most tests build the animator on the stack and
 * call it directly, so the clock is just a number; one attaches it and lets the scene's frame do
 * the calling. Deletion below the floor plane is queued, so it shows only after a drawAll, and the
 * tests hold their own reference to the node to look at it then.
 */
#include "ParabolaAnimator.h"
#include "TestDevices.h"

#include <vector>

using namespace irr;
using testsupport::NullDeviceTest;

namespace {

// A point on the plane, then its normal: the floor lies at y = -1 and faces up, so "below" means y
// under -1.
const core::plane3df kFloor(core::vector3df(0, -1, 0), core::vector3df(0, 1, 0));
const core::vector3df kGravity(0, -5, 0);

class ParabolaAnimatorTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        node = smgr->addEmptySceneNode();
        node->grab(); // kept readable after the scene manager deletes it
    }
    void TearDown() override {
        // TearDown also runs when SetUp fails early, and node is still null then. The reference
        // goes back before the base fixture is torn down.
        if (node)
            node->drop();
        NullDeviceTest::TearDown();
    }

    // The animator is driven by hand, not attached, so drawAll only empties the deletion queue.
    bool deletedAfterFrame() {
        smgr->drawAll();
        return node->getParent() == nullptr;
    }

    scene::ISceneNode* node = nullptr;
};

void expectNear(const core::vector3df& actual, const core::vector3df& expected) {
    EXPECT_NEAR(actual.X, expected.X, 1e-4f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-4f);
    EXPECT_NEAR(actual.Z, expected.Z, 1e-4f);
}

TEST_F(ParabolaAnimatorTest, FirstStepIntegratesTheWholeTimeSinceCreationSoALateFrameGoesFurther) {
    struct Case {
        u32 firstStepMs;
        core::vector3df position;
        core::vector3df velocity;
    };
    // Start (0,5,0) at 1000 ms with velocity (1,2,0): the position moves with the velocity
    // from before the step, then the velocity takes the acceleration.
    const std::vector<Case> cases = {
        {1000, {0, 5, 0}, {1, 2, 0}},
        {1500, {0.5f, 6, 0}, {1, -0.5f, 0}},
        {2000, {1, 7, 0}, {1, -3, 0}},
    };
    for (const Case& c : cases) {
        // A new animator for each case, because a step moves lastTime, position and velocity on.
        ParabolaAnimator animator(smgr, 1000, {0, 5, 0}, {1, 2, 0}, kGravity, {0, 0, 0}, kFloor);
        animator.animateNode(node, c.firstStepMs);
        SCOPED_TRACE(c.firstStepMs);
        expectNear(animator.position, c.position);
        expectNear(animator.velocity, c.velocity);
        expectNear(node->getPosition(), c.position);
        EXPECT_EQ(animator.lastTime, c.firstStepMs);
    }
}

TEST_F(ParabolaAnimatorTest, StepsChainFromTheLastStep) {
    ParabolaAnimator animator(smgr, 1000, {0, 5, 0}, {1, 2, 0}, kGravity, {0, 0, 0}, kFloor);
    animator.animateNode(node, 1500);
    animator.animateNode(node, 2000);
    // The first half second gives y = 5 + 2 * 0.5 = 6 and velocity -0.5, the second y = 6 - 0.5 *
    // 0.5 = 5.75. One step of a whole second would reach 7 instead.
    expectNear(node->getPosition(), {1, 5.75f, 0});
    expectNear(animator.velocity, {1, -3, 0});
}

TEST_F(ParabolaAnimatorTest, TimerWrapBetweenStepsGivesTheTrueShortStep) {
    const u32 beforeWrap = 0xFFFFFF00u; // 256 ms before the 32-bit timer wraps
    ParabolaAnimator animator(smgr, beforeWrap, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, kFloor);
    // Unsigned subtraction carries over the wrap: 100 - 0xFFFFFF00 is 356 modulo 2^32, so the step
    // is 0.356 s.
    animator.animateNode(node, 100);
    expectNear(node->getPosition(), {0.356f, 0, 0});
}

TEST_F(ParabolaAnimatorTest, SpinAddsToTheNodesOwnRotation) {
    node->setRotation({10, 0, 5});
    ParabolaAnimator animator(smgr, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {90, -45, 0}, kFloor);
    animator.animateNode(node, 500);
    expectNear(node->getRotation(), {55, -22.5f, 5});
}

TEST_F(ParabolaAnimatorTest, OnlyAPointClearlyBelowThePlaneIsDeleted) {
    struct Case {
        f32 y;
        bool deleted;
    };
    // The plane test has a tolerance of about a millionth, so -1.0000005 still counts as on the
    // plane, while -1.00001 is below it.
    const std::vector<Case> cases = {
        {0.0f, false}, {-1.0f, false}, {-1.0000005f, false}, {-0.9999995f, false}, {-1.00001f, true}, {-3.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        scene::ISceneNode* piece = smgr->addEmptySceneNode();
        piece->grab();
        ParabolaAnimator animator(smgr, 0, {0, c.y, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, kFloor);
        animator.animateNode(piece, 16);
        smgr->drawAll();
        EXPECT_EQ(piece->getParent() == nullptr, c.deleted);
        EXPECT_FLOAT_EQ(piece->getPosition().Y, c.y); // moved in that step all the same
        piece->drop();
    }
}

TEST_F(ParabolaAnimatorTest, ThrownPieceRisesFallsAndIsDeletedAtTheFirstStepBelowTheFloorPlane) {
    ParabolaAnimator animator(smgr, 0, {0, 0.01f, 0}, {0, 2, 0}, kGravity, {0, 0, 0}, kFloor);
    f32 highest = 0.01f;
    u32 timeMs = 0;
    bool deleted = false;
    while (!deleted && timeMs < 5000) {
        const f32 before = animator.position.Y;
        timeMs += 16;
        animator.animateNode(node, timeMs);
        const f32 after = node->getPosition().Y;
        // Each 16 ms step takes 0.08 off the velocity, which reaches zero after 25 steps. Moving
        // with the velocity from before the step puts the top near 0.426, a little over the exact
        // 0.41.
        highest = after > highest ? after : highest;
        deleted = deletedAfterFrame();
        EXPECT_EQ(deleted, after < -1.000001f) << "at " << timeMs << " ms, y " << after;
        if (deleted) {
            // The step before was not yet below, so deletion came at the first step that was.
            EXPECT_GE(before, -1.000001f);
        }
    }
    EXPECT_TRUE(deleted);
    EXPECT_GT(highest, 0.4f); // 0.01 + 2^2 / (2 * 5) in the limit
    // Falls from its top near 0.41 to -1 in about 0.75 s after rising for 0.4 s.
    EXPECT_GT(timeMs, 1000u);
    // In 16 ms steps the piece is first below the plane at step 73, 1168 ms.
    EXPECT_LT(timeMs, 1300u);
}

TEST_F(ParabolaAnimatorTest, NullNodeLeavesTheTimeSoTheNextStepTakesTheWholeInterval) {
    ParabolaAnimator animator(smgr, 1000, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, kFloor);
    animator.animateNode(nullptr, 1500);
    EXPECT_EQ(animator.lastTime, 1000u);
    expectNear(animator.position, {0, 0, 0});
    animator.animateNode(node, 2000);
    expectNear(node->getPosition(), {2, 0, 0});
}

TEST_F(ParabolaAnimatorTest, AttachedAnimatorFliesItsNodeDuringTheScenesFrame) {
    scene::ISceneNodeAnimator* animator =
        new ParabolaAnimator(smgr, 0, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}, {0, 0, 0}, kFloor);
    node->addAnimator(animator);
    // The node holds its own reference after addAnimator, so this gives up the creator's and
    // leaves the node as the owner.
    animator->drop();
    setTime(250);
    smgr->drawAll();
    expectNear(node->getPosition(), {0, 3, 1});
}

TEST_F(ParabolaAnimatorTest, CloneIsAnIndependentCopyOfTheFlight) {
    ParabolaAnimator original(smgr, 1000, {0, 2, 0}, {1, 0, 0}, kGravity, {0, 30, 0}, kFloor);
    scene::ISceneNodeAnimator* clone = original.createClone(node);
    ASSERT_NE(clone, nullptr);
    ParabolaAnimator* copy = static_cast<ParabolaAnimator*>(clone);
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->lastTime, 1000u);
    // The clone took over lastTime 1000, so this is a step of one second: x goes from 0 to 1, and
    // y stays 2 because gravity changes only the velocity in the first step.
    copy->animateNode(node, 2000);
    expectNear(copy->position, {1, 2, 0});
    expectNear(original.position, {0, 2, 0});
    expectNear(copy->angularVelocity, {0, 30, 0});
    EXPECT_EQ(copy->floorPlane, kFloor);
    clone->drop();
}

} // namespace
