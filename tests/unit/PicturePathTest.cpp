// How a frame reaches the window, chosen from the renderer, the display and the window's size.
#include "render/PicturePath.h"

#include <gtest/gtest.h>

using namespace irr;
using Route = PicturePath::Route;

namespace {

const char* const kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
const char* const kSoftpipe = "softpipe";
const char* const kHardware = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";

// The facts that the choice is made from and the route they must lead to; what labels a failure.
struct Case {
    const char* what;
    video::E_DRIVER_TYPE driver;
    const char* renderer;
    bool sharedMemory;
    core::dimension2d<u32> window;
    Route route;
};

} // namespace

// The rows fix which fact wins. A window of exactly 1024x768 goes direct whatever the renderer. At
// other sizes, smaller ones included, shared memory needs both a software renderer and MIT-SHM;
// lacking either, the frame is scaled by the GPU route. The NULL driver does not count as
// software, so it takes that route too, even with shared memory there.
TEST(PicturePathTest, SoftwareRenderersScaleThroughSharedMemoryAndEverythingElseKeepsItsWay) {
    const Case cases[] = {
        {"llvmpipe, 1920x1080", video::EDT_OPENGL, kLlvmpipe, true, {1920, 1080}, Route::SharedMemory},
        {"softpipe, 1280x1024", video::EDT_OPENGL, kSoftpipe, true, {1280, 1024}, Route::SharedMemory},
        {"llvmpipe, 3840x2160", video::EDT_OPENGL, kLlvmpipe, true, {3840, 2160}, Route::SharedMemory},
        {"Burning's Video", video::EDT_BURNINGSVIDEO, "", true, {1920, 1080}, Route::SharedMemory},
        {"a hardware renderer", video::EDT_OPENGL, kHardware, true, {1920, 1080}, Route::GpuScaled},
        {"llvmpipe without MIT-SHM", video::EDT_OPENGL, kLlvmpipe, false, {1920, 1080}, Route::GpuScaled},
        {"Burning's Video without MIT-SHM", video::EDT_BURNINGSVIDEO, "", false, {1920, 1080}, Route::GpuScaled},
        {"llvmpipe, exactly 1024x768", video::EDT_OPENGL, kLlvmpipe, true, {1024, 768}, Route::Direct},
        {"hardware, exactly 1024x768", video::EDT_OPENGL, kHardware, true, {1024, 768}, Route::Direct},
        {"llvmpipe, smaller than the picture", video::EDT_OPENGL, kLlvmpipe, true, {800, 600}, Route::SharedMemory},
        {"the NULL driver", video::EDT_NULL, "", true, {1920, 1080}, Route::GpuScaled},
    };
    for (const Case& c : cases) {
        PicturePath::Facts facts;
        facts.driver = c.driver;
        facts.glRenderer = c.renderer;
        facts.sharedMemory = c.sharedMemory;
        facts.window = c.window;
        EXPECT_EQ(PicturePath::choose(facts), c.route) << c.what;
    }
}

// Checks the renderer's name alone, with the driver held at OpenGL. One of the hardware names
// contains "LLVM 15.0.6" just as the llvmpipe one does, so a search for "LLVM" would wrongly send
// that hardware through shared memory.
TEST(PicturePathTest, OnlyMesasSoftwareRasterisersCountAsSoftwareAmongOpenGLRenderers) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {kLlvmpipe, true},
        {kSoftpipe, true},
        {"Software Rasterizer", true},
        {kHardware, false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PicturePath::drawnInSoftware(video::EDT_OPENGL, c.renderer), c.software) << c.renderer;
}
