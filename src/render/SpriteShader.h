#pragma once
#include <irrlicht.h>

// The material the sprays draw with where the driver runs GLSL: the engine's
// EMT_TRANSPARENT_ALPHA_CHANNEL (its blending, alpha test and place among the transparent
// nodes) with a fragment program that only looks the texel up. The engine's fixed-function
// program also multiplies the texel by the vertex colour; sprites are drawn white, so the
// product is the texel itself and the picture stays the same, while the software rasteriser
// no longer interpolates a colour and multiplies by it at every pixel of every particle.
class SpriteShader {
public:
    // The scene manager parameter (an int) that holds the material type once it is made.
    // Set to EMT_TRANSPARENT_ALPHA_CHANNEL before the first spray, it keeps the engine's own.
    static constexpr const char* kParameter = "Gorvane.SpriteMaterial";

    // The material type for sprites on this scene manager's driver, built once and then
    // found again; EMT_TRANSPARENT_ALPHA_CHANNEL where there is no GLSL or it would not build.
    static irr::video::E_MATERIAL_TYPE materialType(irr::scene::ISceneManager* smgr);

    // `material`, an EMT_TRANSPARENT_ALPHA_CHANNEL one, made to draw with `type` exactly as
    // it draws now. Left as it is where `type` is the engine's own.
    static void use(irr::video::SMaterial& material, irr::video::E_MATERIAL_TYPE type);
};
