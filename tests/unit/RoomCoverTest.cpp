// The back wall and the floor hide a shape only when every line of sight to it crosses them.
#include "render/RoomCover.h"
#include "RoomGeometry.h"

#include <gtest/gtest.h>

#include <array>

using irr::core::vector3df;

namespace {

// A square 0.4 a side facing the room, centred at `at`.
std::array<vector3df, 4> square(vector3df at) {
    // Half the side. The corners go round the outline from the top left, all at the same z, so the
    // square stands upright even when it is placed under the floor.
    const float h = 0.2f;
    return {{at + vector3df(-h, h, 0), at + vector3df(h, h, 0), at + vector3df(h, -h, 0), at + vector3df(-h, -h, 0)}};
}

// Hidden must hold for the whole square, since a shape wrongly called hidden would vanish from
// view. The margin counts from the nearest edge: centred at y = -0.22 the square's top is only
// 0.02 under the floor and it stays visible, while at -0.5 the top is 0.3 under and it is hidden.
// An eye behind the wall or under the floor gets no hiding from that surface.
TEST(RoomCoverTest, HidesOnlyWhatLiesBehindSolidWallOrUnderTheFloor) {
    struct Case {
        const char* what;
        vector3df eye, at;
        bool hidden;
    } cases[] = {
        {"behind the bricks between the windows", room::kEye, {-2.2f, 8, -1}, true},
        {"behind the bricks low down", room::kEye, {3, 2, -3}, true},
        {"in front of the wall", room::kEye, {-2.2f, 8, 1}, false},
        {"behind the plane by less than the margin", room::kEye, {-2.2f, 8, -0.03f}, false},
        {"behind the middle window", room::kEye, {0, 8, -1}, false},
        {"behind the bricks, a window's edge within the margin", room::kEye, {1.26f, 8, -0.2f}, false},
        {"beyond the wall's left edge", room::kEye, {-8.9f, 5, -1}, false},
        {"above the wall", room::kEye, {0, 13.5f, -1}, false},
        {"seen from behind the wall", {0, 1, -10}, {-2.2f, 8, -1}, false},
        {"under the floor, in front of the wall", room::kEye, {2, -0.5f, 4}, true},
        {"under the floor, behind the wall", room::kEye, {3, -0.5f, -2}, true},
        {"under the floor by less than the margin", room::kEye, {2, -0.22f, 4}, false},
        {"under the floor, seen past its left edge", room::kEye, {-14, -0.3f, 4}, false},
        {"under the floor just below the eye, where the near plane cuts it away", room::kEye, {0, -0.5f, 9.2f},
         false},
        {"seen from under the floor", {0, -1, 10}, {2, -0.5f, 4}, false},
    };
    for (const Case& c : cases) {
        const auto corners = square(c.at);
        EXPECT_EQ(RoomCover::hides(c.eye, corners.data(), corners.size()), c.hidden) << c.what;
    }
}

} // namespace
