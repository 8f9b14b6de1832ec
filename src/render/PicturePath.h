#pragma once
#include <irrlicht.h>

#include <string>

// How a finished frame reaches the window. Pure choice, no device: the caller gathers the
// facts (which driver, what OpenGL calls its renderer, whether the display takes shared-memory
// images from us, how big the window is).
class PicturePath {
public:
    enum class Route {
        Direct,       // the window is the picture's size: drawn straight into it, nothing scaled
        GpuScaled,    // the picture drawn scaled into the window as a textured quad
        SharedMemory, // read back once, scaled by the CPU, put on the window as a shared image
    };

    struct Facts {
        irr::video::E_DRIVER_TYPE driver = irr::video::EDT_OPENGL;
        std::string glRenderer;    // GL_RENDERER; empty for the engine's own renderers
        bool sharedMemory = false; // the display takes our MIT-SHM images (false when remote)
        irr::core::dimension2d<irr::u32> window;
    };

    static Route choose(const Facts& facts);

    // The frame is drawn by the CPU: the engine's own renderers, or Mesa's llvmpipe and
    // softpipe (virtual machines, remote desktops, no working GPU driver). There a textured
    // quad costs tens of instructions per shown pixel; on a GPU it is next to free.
    static bool drawnInSoftware(irr::video::E_DRIVER_TYPE driver, const std::string& glRenderer);
};
