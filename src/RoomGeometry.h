#pragma once
// The room's shared facts, in world units with y up: the floor is the plane y = 0, the back
// wall the plane z = 0, and the fixed camera looks at it from +z. The game places, moves
// and paints by them; mediagen builds the room mesh and its pictures from them.
#include <vector3d.h>

namespace room {

constexpr double kPi = 3.14159265358979323846;

constexpr float kFloorY = 0.0f;

// The back wall: x from kWallLeft to kWallRight, y from the floor up to kWallTop. Its canvas
// shows all of it, x from left to right and y from bottom to top.
constexpr float kWallLeft = -8.0f, kWallRight = 8.0f, kWallTop = 12.0f;
// The floor: x from kFloorLeft to kFloorRight, z from kFloorFar (behind the wall) to
// kFloorNear (behind the camera). Its canvas shows all of it, x from right to left as the
// camera sees it and z from bottom (near) to top (far).
constexpr float kFloorLeft = -11.0f, kFloorRight = 11.0f, kFloorFar = -4.0f, kFloorNear = 18.0f;
// Both canvases are square, pixels a side.
constexpr int kCanvasSize = 512;

// Three openings in the back wall, kWindowHalfWidth either side of each centre, from
// kWindowBottom up to kWindowTop; people are thrown out of them.
constexpr float kWindowCentres[] = {-4.4f, 0.0f, 4.4f};
constexpr float kWindowHalfWidth = 1.0f, kWindowBottom = 6.5f, kWindowTop = 10.0f;

// Ducks and demons enter this far left or right of the middle, and are gone once they are
// further out than kSideExitX.
constexpr float kEntrySideX = 9.0f;
constexpr float kSideExitX = 10.0f;

// Debris and thrown shells fall with this acceleration, units/s^2.
const irr::core::vector3df kGravity(0.0f, -5.0f, 0.0f);

// The fixed camera: where it stands and the point it looks at.
const irr::core::vector3df kEye(0.0f, 1.0f, 10.0f);
const irr::core::vector3df kLookAt(0.0f, 4.0f, 0.0f);

} // namespace room
