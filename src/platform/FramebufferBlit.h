#pragma once
#include <irrlicht.h>

// A copy from a render target to the window through the OpenGL driver's own framebuffer
// blit, scaled as it goes: cheaper on the software rasteriser than drawing a textured
// quad. Reached through the GL library the engine has loaded; unavailable on other drivers.
class FramebufferBlit {
public:
    explicit FramebufferBlit(irr::video::IVideoDriver* driver);

    bool available() const { return blit_ != nullptr; }
    // The framebuffer bound now (read right after the engine bound a render target).
    unsigned boundFramebuffer() const;
    // Copies `from` (top-down pixels of the framebuffer `source`) into `to` (top-down window
    // pixels) of the window, whose height is windowHeight; false when it cannot.
    bool copyToWindow(unsigned source, irr::s32 sourceHeight, const irr::core::rect<irr::s32>& from,
                      irr::s32 windowHeight, const irr::core::rect<irr::s32>& to, bool linear) const;

private:
    using BindFramebuffer = void (*)(unsigned target, unsigned framebuffer);
    using BlitFramebuffer = void (*)(int, int, int, int, int, int, int, int, unsigned mask, unsigned filter);
    using GetIntegerv = void (*)(unsigned name, int* values);
    BindFramebuffer bind_ = nullptr;
    BlitFramebuffer blit_ = nullptr;
    GetIntegerv getIntegerv_ = nullptr;
};
