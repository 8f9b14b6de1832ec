#pragma once
// Writes a mesh model as a Blitz3D .b3d file the way Irrlicht's loader reads it: one
// brush per material, one TRIS chunk per material in material order (each with its own
// vertices), a child NODE per bone with rigid weights and rotation keys.
#include "MeshBuilder.h"

#include <string>

namespace mesh {

// False, with a message on stderr, when the file cannot be written or the model is unfit.
bool writeB3d(const Model& model, const std::string& path);

} // namespace mesh
