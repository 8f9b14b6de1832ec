/*
 * Copies a rectangle of a framebuffer object's colours to the window, scaling when the sizes
 * differ. The constructor looks up the GL functions at run time and gives up early without an
 * OpenGL driver that has framebuffer objects; boundFramebuffer() gives an id that copyToWindow()
 * can take as its source.
 */
#include "platform/FramebufferBlit.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

using namespace irr;

namespace {

using GetProcAddress = void* (*)(const GLubyte*);

template <typename F>
F lookUp(GetProcAddress getProc, const char* name) {
    return reinterpret_cast<F>(getProc(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

FramebufferBlit::FramebufferBlit(video::IVideoDriver* driver) {
    if (!driver || driver->getDriverType() != video::EDT_OPENGL ||
        !driver->queryFeature(video::EVDF_FRAMEBUFFER_OBJECT))
        return;
    // The engine has loaded libGL; ask it rather than linking it a second time.
    auto getProc = reinterpret_cast<GetProcAddress>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    if (!getProc)
        return;
    getIntegerv_ = lookUp<GetIntegerv>(getProc, "glGetIntegerv");
    bind_ = lookUp<BindFramebuffer>(getProc, "glBindFramebuffer");
    BlitFramebuffer blit = lookUp<BlitFramebuffer>(getProc, "glBlitFramebuffer");
    // Stored only when the other two were found, so a partial set never leaves a usable blit.
    if (getIntegerv_ && bind_)
        blit_ = blit;
}

unsigned FramebufferBlit::boundFramebuffer() const {
    if (!available())
        return 0;
    GLint framebuffer = 0;
    getIntegerv_(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return static_cast<unsigned>(framebuffer);
}

bool FramebufferBlit::copyToWindow(unsigned source, s32 sourceHeight, const core::rect<s32>& from,
                                   s32 windowHeight, const core::rect<s32>& to, bool linear) const {
    // Framebuffer 0 is the window itself, and also what boundFramebuffer() gives when blitting is
    // unavailable.
    if (!available() || source == 0)
        return false;
    // GL counts rows from the bottom.
    bind_(GL_READ_FRAMEBUFFER, source);
    bind_(GL_DRAW_FRAMEBUFFER, 0);
    // Top and bottom swap in the flip: with a source height of 600, Y 100 to 400 becomes rows 200
    // to 500.
    blit_(from.UpperLeftCorner.X, sourceHeight - from.LowerRightCorner.Y, from.LowerRightCorner.X,
          sourceHeight - from.UpperLeftCorner.Y, to.UpperLeftCorner.X, windowHeight - to.LowerRightCorner.Y,
          to.LowerRightCorner.X, windowHeight - to.UpperLeftCorner.Y, GL_COLOR_BUFFER_BIT,
          linear ? GL_LINEAR : GL_NEAREST);
    // Both bindings end at 0, whatever they were before.
    bind_(GL_READ_FRAMEBUFFER, 0);
    return true;
}
