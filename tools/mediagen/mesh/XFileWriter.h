#pragma once
// Writes a mesh model as a DirectX text .x file: one Frame per bone holding its own
// rigid Mesh, and an AnimationSet with rotation and position keys for every animated
// frame (a frame with rotation keys only would lose its offset in Irrlicht).
#include "MeshBuilder.h"

#include <string>

namespace mesh {

bool writeXFile(const Model& model, const std::string& path);

} // namespace mesh
