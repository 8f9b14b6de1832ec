#include "PicturePath.h"

#include "PictureFit.h"

using namespace irr;

namespace {

// What Mesa's software rasterisers call themselves in GL_RENDERER ("llvmpipe (LLVM 15.0.6,
// 256 bits)", "softpipe", and the old classic "Software Rasterizer").
const char* const kSoftwareGlRenderers[] = {"llvmpipe", "softpipe", "Software Rasterizer"};

} // namespace

bool PicturePath::drawnInSoftware(video::E_DRIVER_TYPE driver, const std::string& glRenderer) {
    if (driver == video::EDT_BURNINGSVIDEO || driver == video::EDT_SOFTWARE)
        return true;
    if (driver != video::EDT_OPENGL)
        return false;
    for (const char* name : kSoftwareGlRenderers)
        if (glRenderer.find(name) != std::string::npos)
            return true;
    return false;
}

PicturePath::Route PicturePath::choose(const Facts& facts) {
    if (PictureFit(facts.window).direct())
        return Route::Direct;
    if (facts.sharedMemory && drawnInSoftware(facts.driver, facts.glRenderer))
        return Route::SharedMemory;
    return Route::GpuScaled;
}
