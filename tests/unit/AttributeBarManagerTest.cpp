/*
 * Checks how bars follow the integers they watch. A bar keeps a pointer to its value and a shown
 * number that starts equal to it; the tests change the integer after add, call render, and read
 * barList and notChanging to see the shown number catch up.
 */
#include "AttributeBarManager.h"
#include "TestDevices.h"

#include <vector>

using namespace irr;
using testsupport::NullDeviceTest;

namespace {

class AttributeBarManagerTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        // The reference from createImage is dropped once the texture exists; the driver holds the
        // texture, so TearDown deletes only the manager.
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {40, 200});
        frame = driver->addTexture("frame", image);
        image->drop();
        bars = new abm::AttributeBarManager(device);
    }
    void TearDown() override {
        delete bars;
        NullDeviceTest::TearDown();
    }
    abm::AttributeBarManager* bars = nullptr;
    video::ITexture* frame = nullptr;
};

TEST_F(AttributeBarManagerTest, ShownValueStartsAtTheWatchedValue) {
    int fullness = 40;
    bars->add(frame, &fullness);
    ASSERT_EQ(bars->barList.size(), 1u);
    EXPECT_EQ(bars->barList[0].shown, 40);
    EXPECT_EQ(bars->barList[0].texture, frame);
    EXPECT_EQ(bars->barList[0].value, &fullness);
    EXPECT_TRUE(bars->notChanging(0));
}

// The step is 100 units per second of frame time, cut to a whole number and at least 1. At 0.12 s
// it is 12, so 30 falls to 18, then 6, then stops at 0 instead of -6; 1/60 s gives 1.67, cut to 1.
TEST_F(AttributeBarManagerTest, ShownValueRunsTowardTheValueByTheFramesStepWithoutOvershoot) {
    struct Case {
        const char* name;
        int from;
        int to;
        double dt;               // seconds per frame
        std::vector<int> shown;  // after each frame
    };
    const std::vector<Case> cases = {
        {"rise at dt 0.05", 0, 30, 0.05, {5, 10, 15, 20, 25, 30, 30}},
        {"rise at 60 fps", 0, 3, 1.0 / 60, {1, 2, 3, 3}},
        {"dt 0 still moves", 0, 2, 0.0, {1, 2, 2}},
        {"dt below 0.01 still moves", 0, 2, 0.009, {1, 2, 2}},
        {"negative dt still moves", 5, 3, -0.5, {4, 3, 3}},
        {"no overshoot on a big step", 0, 30, 0.25, {25, 30}},
        {"fall", 30, 0, 0.12, {18, 6, 0, 0}},
        {"no undershoot on a big step", 50, 45, 1.0, {45}},
        {"above 100 keeps running", 95, 130, 0.1, {105, 115, 125, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int value = c.from;
        // The previous case's bar points at an integer that is out of scope, so it must go before
        // the next render. The target is set only after add, because add takes the starting number
        // from the value.
        bars->clear();
        bars->add(frame, &value);
        value = c.to;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            bars->render(c.dt);
            EXPECT_EQ(bars->barList[0].shown, c.shown[i]) << "frame " << i;
            EXPECT_EQ(bars->notChanging(0), c.shown[i] == c.to) << "frame " << i;
        }
    }
}

// One step of 3 in both directions: 0 rises to 3 while 10 falls to 7.
TEST_F(AttributeBarManagerTest, EveryBarMovesInOneRender) {
    int a = 0, b = 10;
    bars->add(frame, &a);
    bars->add(frame, &b);
    a = 10;
    b = 0;
    bars->render(0.03);
    EXPECT_EQ(bars->barList[0].shown, 3);
    EXPECT_EQ(bars->barList[1].shown, 7);
    EXPECT_FALSE(bars->notChanging(1));
}

TEST_F(AttributeBarManagerTest, NotChangingIsTrueWhereThereIsNoBar) {
    int value = 0;
    EXPECT_TRUE(bars->notChanging(0)); // no bars
    bars->add(frame, &value);
    value = 10;
    // The last index is the smallest int. Bar 0 is still moving here, so a true result can't come
    // from a wrong index landing on it.
    for (int index : {1, 2, -1, -2147483647 - 1})
        EXPECT_TRUE(bars->notChanging(index)) << index;
    EXPECT_FALSE(bars->notChanging(0));
}

TEST_F(AttributeBarManagerTest, ClearRemovesAllBars) {
    int value = 0;
    bars->add(frame, &value);
    // Leaves the bar unsettled, so notChanging(0) would be false if clear had kept it.
    value = 50;
    bars->clear();
    EXPECT_TRUE(bars->barList.empty());
    EXPECT_TRUE(bars->notChanging(0));
    bars->render(0.016); // draws nothing, touches nothing
    EXPECT_EQ(value, 50);
}

TEST_F(AttributeBarManagerTest, BadBarsAreHandledWithoutACrash) {
    bars->add(frame, nullptr); // refused: nothing to watch
    EXPECT_TRUE(bars->barList.empty());
    int value = 0;
    bars->add(nullptr, &value); // kept, moves, but not drawn
    value = 3;
    bars->render(0.0);
    EXPECT_EQ(bars->barList.at(0).shown, 1);
}

} // namespace
