#include "SpriteShader.h"

using namespace irr;

namespace {

// ftransform() places the vertices exactly where the fixed-function pipeline does.
const char* const kVertexProgram = "void main() {\n"
                                   "    gl_Position = ftransform();\n"
                                   "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                   "}\n";
const char* const kFragmentProgram = "uniform sampler2D sprite;\n"
                                     "void main() { gl_FragColor = texture2DProj(sprite, gl_TexCoord[0]); }\n";

} // namespace

video::E_MATERIAL_TYPE SpriteShader::materialType(scene::ISceneManager* smgr) {
    io::IAttributes* parameters = smgr->getParameters();
    if (parameters->existsAttribute(kParameter))
        return static_cast<video::E_MATERIAL_TYPE>(parameters->getAttributeAsInt(kParameter));

    video::E_MATERIAL_TYPE type = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    video::IVideoDriver* driver = smgr->getVideoDriver();
    video::IGPUProgrammingServices* programs = driver ? driver->getGPUProgrammingServices() : nullptr;
    if (programs && driver->queryFeature(video::EVDF_ARB_GLSL)) {
        const s32 made = programs->addHighLevelShaderMaterial(kVertexProgram, "main", video::EVST_VS_1_1,
                                                              kFragmentProgram, "main", video::EPST_PS_1_1, nullptr,
                                                              video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        if (made >= 0)
            type = static_cast<video::E_MATERIAL_TYPE>(made);
    }
    // Kept either way, so a program that would not build is tried (and logged) only once.
    parameters->addInt(kParameter, type);
    return type;
}

void SpriteShader::use(video::SMaterial& material, video::E_MATERIAL_TYPE type) {
    if (type == video::EMT_TRANSPARENT_ALPHA_CHANNEL)
        return;
    material.MaterialType = type;
    // The driver turns depth writes off only for its own transparent types, and its basic
    // states would turn off the blending that the base material turns on.
    material.ZWriteEnable = false;
    material.BlendOperation = video::EBO_ADD;
}
