// Ducks and demons cross the room sideways; past ten units either side they are gone.
#include "Demon.h"
#include "Duck.h"
#include "TargetKindTest.h"

using namespace irr;
using core::vector3df;

namespace {

template <typename Kind>
const char* meshOf();
template <>
const char* meshOf<Duck>() { return "duck.x"; }
template <>
const char* meshOf<Demon>() { return "demon.b3d"; }

template <typename Kind>
class LeavingTheRoomTest : public testsupport::TargetKindTest<Kind> {
protected:
    LeavingTheRoomTest() : testsupport::TargetKindTest<Kind>(meshOf<Kind>()) {}
};

using SidewaysKinds = ::testing::Types<Duck, Demon>;
TYPED_TEST_SUITE(LeavingTheRoomTest, SidewaysKinds);

// Leaving is not a miss: it neither counts as unhit nor scores.
TYPED_TEST(LeavingTheRoomTest, PastTenUnitsEitherSideFinishesWithoutCountingAsUnhit) {
    struct Case {
        float x;
        bool finished;
    } cases[] = {{10.0f, false}, {-10.0f, false}, {10.01f, true}, {-10.01f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        TypeParam* target = this->make(1);
        target->velocity = vector3df(0, 0, 0);
        target->sn->setPosition(vector3df(c.x, 2, 3));
        EXPECT_EQ(target->update(0.1), !c.finished);
        EXPECT_EQ(target->finished, c.finished);
        EXPECT_FALSE(target->takeUnhitFlag());
        EXPECT_EQ(target->score, 0);
    }
}

} // namespace
