#pragma once
// Palette textures for .x meshes. Irrlicht's .x loader leaves a material's ambient colour
// white and the game's light has a 0.8 ambient part, so plain material colours come out
// pale. A model with a palette instead gets dark grey materials (a little shading) that
// modulate a texture of one colour swatch per material.
#include "MeshBuilder.h"

#include <irrlicht.h>

#include <string>

namespace mesh {

constexpr int kPaletteCellsPerRow = 8;
constexpr int kPaletteCellPixels = 8;
// Colour of a palette model's materials: the light's diffuse part scaled by this is all
// the shading left on top of the ambient part.
constexpr float kPaletteShade = 0.3f;

// Texture coordinates of the middle of a material's swatch.
vector2df paletteUv(int material);

// Writes the swatches of the model's material colours. False, with a message, on failure.
bool writePaletteImage(const Model& model, irr::video::IVideoDriver* driver, const std::string& path);

} // namespace mesh
