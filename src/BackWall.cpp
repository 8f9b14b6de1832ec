#include "BackWall.h"

#include "RoomGeometry.h"

#include <algorithm>

using namespace irr;

namespace {
// How far behind the plane a corner must be, and how far inside the wall's edges and outside
// its windows a line of sight must cross it, world units. At the wall, seen from the camera,
// 0.05 units is about 2.5 pixels of the 1024x768 picture.
constexpr f32 kMargin = 0.05f;
} // namespace

bool BackWall::hides(const core::vector3df& eye, const core::vector3df* corners, std::size_t count) {
    if (count == 0 || eye.Z <= 0.0f)
        return false; // the wall only hides things from an eye on the room's side
    // Where the lines of sight to the corners cross the plane z = 0: the shape seen on the
    // wall is the convex hull of these points, so their bounding box holds it.
    f32 left = 0, right = 0, bottom = 0, top = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const core::vector3df& c = corners[i];
        if (c.Z > -kMargin)
            return false;
        const f32 t = eye.Z / (eye.Z - c.Z);
        const f32 x = eye.X + t * (c.X - eye.X), y = eye.Y + t * (c.Y - eye.Y);
        left = i ? std::min(left, x) : x;
        right = i ? std::max(right, x) : x;
        bottom = i ? std::min(bottom, y) : y;
        top = i ? std::max(top, y) : y;
    }
    if (left < room::kWallLeft + kMargin || right > room::kWallRight - kMargin || bottom < room::kFloorY + kMargin ||
        top > room::kWallTop - kMargin)
        return false;
    for (f32 centre : room::kWindowCentres)
        if (right > centre - room::kWindowHalfWidth - kMargin && left < centre + room::kWindowHalfWidth + kMargin &&
            top > room::kWindowBottom - kMargin && bottom < room::kWindowTop + kMargin)
            return false;
    return true;
}
