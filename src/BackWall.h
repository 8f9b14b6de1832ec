#pragma once
#include <irrlicht.h>

#include <cstddef>

// The room's back wall as something that hides what is behind it. It is opaque and drawn
// before anything transparent, so a shape it hides from the eye draws no pixel and need not
// be drawn at all.
class BackWall {
public:
    // True when the wall hides the whole convex shape with these corners (world units) from
    // the eye: the shape lies behind the wall's plane, and every line of sight to it crosses
    // the plane on the wall itself, clear of its edges and of the windows by a margin of a
    // few pixels. False whenever in doubt.
    static bool hides(const irr::core::vector3df& eye, const irr::core::vector3df* corners, std::size_t count);
};
