#pragma once
// Builders of every mesh of the game, in the coordinates the game expects of each file.
#include "MeshBuilder.h"

namespace mesh {

// The room: back wall (material 0), floor (material 1), then the rooms behind the windows.
Model buildRoom();
// Cartoon person, 1.8 tall, origin at the middle of the body, facing +z, flailing loop.
Model buildPerson();
// Gore on a pinned person's front, unlit, a child at the person's origin.
Model buildInterior();
// Mallard, origin between its feet, turned so that the game's rotations stand it up.
Model buildDuck();
// Horned demon with bat wings, origin at its centre, facing -z (the game turns it).
Model buildDemon();
// Shotgun shell casing, about 0.15 long.
Model buildShell();
// Three different bloody chunks (index 0, 1, 2).
Model buildGib(int index);

// Frame counts of the animation loops (engine frame units; the loop runs from frame 0
// to the last key minus one, so each cycle's closing pose sits one key before the end).
constexpr int kPersonLoopFrames = 5000;
constexpr int kDuckLoopFrames = 100;
constexpr int kDemonLoopFrames = 2000;

} // namespace mesh
