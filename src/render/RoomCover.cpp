#include "RoomCover.h"

#include "RoomGeometry.h"

#include <algorithm>

using namespace irr;

namespace {

// How far beyond a surface's plane a corner must be, and how far inside its edges (and outside
// the windows) a line of sight must cross it, world units. At the wall, seen from the camera,
// 0.05 units is about 2.5 pixels of the 1024x768 picture; the floor is nearer.
constexpr f32 kMargin = 0.05f;
// The camera's near plane (1 unit, the engine's default) cuts away what is nearer, surfaces
// included. A crossing at least this far from the eye is beyond it in any direction the
// camera shows (up to about 50 degrees off its axis).
constexpr f32 kNearestCrossing = 2.0f;

// A box on a plane, in the plane's two axes (u, v).
struct Crossings {
    f32 uMin, uMax, vMin, vMax;
};

// Where the lines of sight from the eye to the corners cross a plane across one axis, as the
// bounding box of the crossings in the other two (u, v); the shape seen on the plane is their
// convex hull, which the box holds. False when a corner is not beyond the plane by the margin,
// the eye is not on the near side or a crossing is too near the eye to be drawn: distance(p)
// is how far p is in front of the plane.
template <typename Distance, typename U, typename V>
bool crossings(const core::vector3df& eye, const core::vector3df* corners, std::size_t count, Distance distance,
               U u, V v, Crossings& box) {
    const f32 eyeDistance = distance(eye);
    if (count == 0 || eyeDistance <= 0.0f)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const f32 d = distance(corners[i]);
        if (d > -kMargin)
            return false;
        const core::vector3df at = eye + (corners[i] - eye) * (eyeDistance / (eyeDistance - d));
        if (at.getDistanceFromSQ(eye) < kNearestCrossing * kNearestCrossing)
            return false;
        box.uMin = i ? std::min(box.uMin, u(at)) : u(at);
        box.uMax = i ? std::max(box.uMax, u(at)) : u(at);
        box.vMin = i ? std::min(box.vMin, v(at)) : v(at);
        box.vMax = i ? std::max(box.vMax, v(at)) : v(at);
    }
    return true;
}

bool within(const Crossings& box, f32 uMin, f32 uMax, f32 vMin, f32 vMax) {
    return box.uMin >= uMin + kMargin && box.uMax <= uMax - kMargin && box.vMin >= vMin + kMargin &&
           box.vMax <= vMax - kMargin;
}

f32 x(const core::vector3df& p) { return p.X; }
f32 y(const core::vector3df& p) { return p.Y; }
f32 z(const core::vector3df& p) { return p.Z; }

} // namespace

bool RoomCover::hides(const core::vector3df& eye, const core::vector3df* corners, std::size_t count) {
    return wallHides(eye, corners, count) || floorHides(eye, corners, count);
}

bool RoomCover::wallHides(const core::vector3df& eye, const core::vector3df* corners, std::size_t count) {
    Crossings box{};
    if (!crossings(eye, corners, count, z, x, y, box) ||
        !within(box, room::kWallLeft, room::kWallRight, room::kFloorY, room::kWallTop))
        return false;
    for (f32 centre : room::kWindowCentres)
        if (box.uMax > centre - room::kWindowHalfWidth - kMargin && box.uMin < centre + room::kWindowHalfWidth + kMargin &&
            box.vMax > room::kWindowBottom - kMargin && box.vMin < room::kWindowTop + kMargin)
            return false;
    return true;
}

bool RoomCover::floorHides(const core::vector3df& eye, const core::vector3df* corners, std::size_t count) {
    Crossings box{};
    const auto aboveFloor = [](const core::vector3df& p) { return p.Y - room::kFloorY; };
    return crossings(eye, corners, count, aboveFloor, x, z, box) &&
           within(box, room::kFloorLeft, room::kFloorRight, room::kFloorFar, room::kFloorNear);
}
