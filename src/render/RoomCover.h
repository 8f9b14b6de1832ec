#pragma once
#include <irrlicht.h>

#include <cstddef>

// The room's back wall and floor as things that hide what lies behind and under them. Both
// are opaque and drawn before anything transparent, so a shape they hide from the eye draws
// no pixel and need not be drawn at all.
class RoomCover {
public:
    // True when the wall or the floor hides the whole convex shape with these corners (world
    // units) from the eye: the shape lies beyond the surface's plane, and every line of sight
    // to it crosses the plane on the surface itself, clear of its edges (and of the wall's
    // windows) by a margin of a few pixels. False whenever in doubt.
    static bool hides(const irr::core::vector3df& eye, const irr::core::vector3df* corners, std::size_t count);

private:
    static bool wallHides(const irr::core::vector3df& eye, const irr::core::vector3df* corners, std::size_t count);
    static bool floorHides(const irr::core::vector3df& eye, const irr::core::vector3df* corners, std::size_t count);
};
