#include "RoomCache.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

// A splat changes the texels it covers and, through the bilinear filter, the pixels beside
// them: the part drawn again reaches this many pixels past the shape's outline.
constexpr s32 kMarginPixels = 2;

template <typename T>
bool load(T& entry, const char* name) {
    entry = reinterpret_cast<T>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    return entry != nullptr;
}

} // namespace

struct RoomCache::Gl {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;

    GLuint framebuffer = 0, colour = 0, depth = 0;
    // What the framebuffer was made for: the frame's size and depth buffer, and whether that
    // frame is the window's (or a texture's, for a picture to be scaled).
    GLint width = 0, height = 0, depthBits = 0, stencilBits = 0;
    bool intoWindow = true;

    bool loaded() {
        return load(genFramebuffers, "glGenFramebuffers") && load(deleteFramebuffers, "glDeleteFramebuffers") &&
               load(bindFramebuffer, "glBindFramebuffer") &&
               load(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               load(checkFramebufferStatus, "glCheckFramebufferStatus") &&
               load(genRenderbuffers, "glGenRenderbuffers") && load(deleteRenderbuffers, "glDeleteRenderbuffers") &&
               load(bindRenderbuffer, "glBindRenderbuffer") && load(renderbufferStorage, "glRenderbufferStorage") &&
               load(blitFramebuffer, "glBlitFramebuffer") && load(framebufferTexture2D, "glFramebufferTexture2D");
    }

    void release() {
        if (framebuffer)
            deleteFramebuffers(1, &framebuffer);
        if (colour)
            glDeleteTextures(1, &colour);
        if (depth)
            deleteRenderbuffers(1, &depth);
        framebuffer = colour = depth = 0;
    }

    // A depth buffer of exactly the frame's format, or the blit of depth would be refused;
    // 0 for one it does not know.
    static GLenum depthFormat(GLint bits, GLint stencil) {
        if (bits == 16 && stencil == 0)
            return GL_DEPTH_COMPONENT16;
        if (bits == 24 && stencil == 0)
            return GL_DEPTH_COMPONENT24;
        if (bits == 24 && stencil == 8)
            return GL_DEPTH24_STENCIL8;
        if (bits == 32 && stencil == 0)
            return GL_DEPTH_COMPONENT32;
        return 0;
    }

    // (Re)made for a frame of this size and depth; false where it cannot be.
    bool make(GLint w, GLint h, GLint bits, GLint stencil, bool window) {
        release();
        const GLenum format = depthFormat(bits, stencil);
        if (!format)
            return false;
        width = w, height = h, depthBits = bits, stencilBits = stencil, intoWindow = window;
        // The colour in a texture laid out as the window's pixels are (B, G, R, A bytes), so that
        // the software rasteriser copies it into the window as plain memory rather than
        // converting every pixel. An unsized GL_RGBA given BGRA pixels gets that layout (as
        // the engine's render targets do); a GL_RGBA8 renderbuffer gets R, G, B, A. The
        // engine's texture binding is put back after.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        genRenderbuffers(1, &depth);
        bindRenderbuffer(GL_RENDERBUFFER, depth);
        renderbufferStorage(GL_RENDERBUFFER, format, w, h);
        bindRenderbuffer(GL_RENDERBUFFER, 0);
        GLint drawnInto = 0, readFrom = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawnInto);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFrom);
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        framebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, depth);
        const bool complete = checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawnInto));
        bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFrom));
        return complete && glGetError() == GL_NO_ERROR;
    }
};

RoomCache::RoomCache(scene::ISceneManager* smgr, scene::ISceneNode* room)
    : smgr_(smgr), driver_(smgr->getVideoDriver()), room_(room) {}

RoomCache::~RoomCache() {
    if (gl_)
        gl_->release();
    delete gl_;
}

void RoomCache::touched(const core::vector3df* corners, std::size_t count) {
    if (failed_)
        return; // the room is drawn afresh each frame
    touched_.insert(touched_.end(), corners, corners + count);
    shapeEnds_.push_back(touched_.size());
}

void RoomCache::drawAll(video::SColor clear) {
    used_ = false;
    if (enabled && room_ && room_->isVisible() && prepare(clear) && update()) {
        // The room is in the frame already, its depth with it.
        room_->setVisible(false);
        smgr_->drawAll();
        room_->setVisible(true);
        used_ = true;
        return;
    }
    smgr_->drawAll();
}

bool RoomCache::prepare(video::SColor clear) {
    if (failed_ || !driver_ || driver_->getDriverType() != video::EDT_OPENGL ||
        !driver_->queryFeature(video::EVDF_FRAMEBUFFER_OBJECT))
        return false;
    if (!gl_) {
        gl_ = new Gl;
        if (!gl_->loaded()) {
            failed_ = true;
            return false;
        }
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    // The window's rows run the other way from a texture's: the copy is kept for one kind.
    GLint frame = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frame);
    const bool intoWindow = frame == 0;
    // The frame bound now: its size, and its depth buffer's format.
    const core::dimension2d<u32> size = driver_->getCurrentRenderTargetSize();
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    const GLint w = static_cast<GLint>(size.Width), h = static_cast<GLint>(size.Height);
    if (!gl_->framebuffer || gl_->width != w || gl_->height != h || gl_->depthBits != depthBits ||
        gl_->stencilBits != stencilBits || intoWindow != gl_->intoWindow) {
        if (!gl_->make(w, h, depthBits, stencilBits, intoWindow)) {
            gl_->release();
            failed_ = true;
            return false;
        }
        whole_ = true;
    }
    if (clear != clear_)
        whole_ = true;
    clear_ = clear;
    return true;
}

// The room is always drawn into the frame itself, never into the copy: the rasteriser
// places pixels in a window's buffer a little differently from an offscreen one, and only
// the same pixels would do. The copy keeps what was drawn.
bool RoomCache::update() {
    scene::ICameraSceneNode* camera = smgr_->getActiveCamera();
    if (!camera)
        return false;
    // The view and projection, as drawAll sets them first; before the first drawAll the
    // camera's own position is not yet worked out.
    camera->updateAbsolutePosition();
    camera->render();
    if (camera->getViewMatrix() != drawnView_ || camera->getProjectionMatrix() != drawnProjection_)
        whole_ = true;

    const core::rect<s32> all(0, 0, gl_->width, gl_->height);
    if (whole_) {
        // The frame has just been cleared.
        prepareRoom();
        room_->render();
        copy(Direction::FrameToCache, all);
    } else {
        copy(Direction::CacheToFrame, all);
        const std::vector<core::rect<s32>> boxes = dirtyBoxes();
        if (!boxes.empty()) {
            const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
            GLint scissor[4] = {};
            glGetIntegerv(GL_SCISSOR_BOX, scissor);
            glEnable(GL_SCISSOR_TEST);
            prepareRoom();
            for (const core::rect<s32>& box : boxes) {
                glScissor(box.UpperLeftCorner.X, box.UpperLeftCorner.Y, box.getWidth(), box.getHeight());
                clearFrame();
                room_->render();
            }
            if (!scissored)
                glDisable(GL_SCISSOR_TEST);
            glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
            for (const core::rect<s32>& box : boxes)
                copy(Direction::FrameToCache, box);
        }
    }
    whole_ = false;
    touched_.clear();
    shapeEnds_.clear();
    drawnView_ = camera->getViewMatrix();
    drawnProjection_ = camera->getProjectionMatrix();
    if (glGetError() != GL_NO_ERROR) {
        failed_ = true; // the room is drawn with the scene from now on
        return false;
    }
    return true;
}

// Clears colour and depth as the engine clears a frame (within the scissor box).
void RoomCache::clearFrame() {
    GLboolean depthMask = GL_TRUE, colourMask[4] = {};
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    const f32 inv = 1.0f / 255.0f;
    glClearColor(clear_.getRed() * inv, clear_.getGreen() * inv, clear_.getBlue() * inv, clear_.getAlpha() * inv);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthMask);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
}

// Colour and depth of a part of the frame, one way or the other; the frame stays bound.
void RoomCache::copy(Direction direction, const core::rect<s32>& box) {
    GLint drawnInto = 0, readFrom = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawnInto);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFrom);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    const GLuint frame = static_cast<GLuint>(drawnInto);
    const bool toCache = direction == Direction::FrameToCache;
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, toCache ? frame : gl_->framebuffer);
    gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, toCache ? gl_->framebuffer : frame);
    const s32 x0 = box.UpperLeftCorner.X, y0 = box.UpperLeftCorner.Y;
    const s32 x1 = box.LowerRightCorner.X, y1 = box.LowerRightCorner.Y;
    // A window's rows are kept top row first, an offscreen buffer's bottom row first: the
    // copy of a window's frame is kept upside down, so that each copy is row for row in
    // memory, which the software rasteriser makes as a plain memory copy where the formats
    // allow it (both, from the copy into the frame).
    const bool flip = gl_->intoWindow;
    const s32 c0 = flip ? gl_->height - y0 : y0, c1 = flip ? gl_->height - y1 : y1;
    gl_->blitFramebuffer(x0, toCache ? y0 : c0, x1, toCache ? y1 : c1, x0, toCache ? c0 : y0, x1, toCache ? c1 : y1,
                         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, frame);
    gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFrom));
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
}

// The lights as drawAll sets them, and the room's place, for the room's draws that follow.
void RoomCache::prepareRoom() {
    driver_->deleteAllDynamicLights();
    driver_->setAmbientLight(smgr_->getAmbientLight());
    for (scene::ISceneNode* node : smgr_->getRootSceneNode()->getChildren()) {
        if (node->getType() != scene::ESNT_LIGHT || !node->isVisible())
            continue;
        node->updateAbsolutePosition();
        video::SLight light = static_cast<scene::ILightSceneNode*>(node)->getLightData();
        if (light.Type == video::ELT_SPOT || light.Type == video::ELT_DIRECTIONAL) {
            light.Direction = core::vector3df(0.0f, 0.0f, 1.0f);
            node->getAbsoluteTransformation().rotateVect(light.Direction);
            light.Direction.normalize();
        }
        if (light.Type == video::ELT_SPOT || light.Type == video::ELT_POINT)
            light.Position = node->getAbsolutePosition();
        driver_->addDynamicLight(light);
    }
    room_->updateAbsolutePosition();
}

// The parts of the frame where the touched shapes lie, in GL's window coordinates (rows from
// the bottom), those that overlap or touch merged into one: each part is copied back on its
// own, so stains far apart cost their own areas rather than the box round them all.
std::vector<core::rect<s32>> RoomCache::dirtyBoxes() const {
    std::vector<core::rect<s32>> boxes;
    std::size_t begin = 0;
    for (std::size_t end : shapeEnds_) {
        core::rect<s32> box;
        if (shapeBox(begin, end, box)) {
            // Whatever the new box reaches is taken into it, until it reaches no other.
            for (auto other = boxes.begin(); other != boxes.end();) {
                const core::rect<s32>& b = *other;
                const bool apart = b.LowerRightCorner.X < box.UpperLeftCorner.X ||
                                   box.LowerRightCorner.X < b.UpperLeftCorner.X ||
                                   b.LowerRightCorner.Y < box.UpperLeftCorner.Y ||
                                   box.LowerRightCorner.Y < b.UpperLeftCorner.Y;
                if (apart) {
                    ++other;
                    continue;
                }
                box.addInternalPoint(b.UpperLeftCorner);
                box.addInternalPoint(b.LowerRightCorner);
                boxes.erase(other);
                other = boxes.begin();
            }
            boxes.push_back(box);
        }
        begin = end;
    }
    return boxes;
}

// The part of the frame where touched_[begin, end) lies; false when none shows. A shape
// reaching behind the camera makes it the whole frame.
bool RoomCache::shapeBox(std::size_t begin, std::size_t end, core::rect<s32>& box) const {
    const core::matrix4 toClip = drawnProjection_ * drawnView_;
    const f32 halfW = 0.5f * static_cast<f32>(gl_->width), halfH = 0.5f * static_cast<f32>(gl_->height);
    f32 left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (std::size_t i = begin; i < end; ++i) {
        const core::vector3df& p = touched_[i];
        f32 at[4] = {p.X, p.Y, p.Z, 1.0f};
        toClip.multiplyWith1x4Matrix(at);
        if (at[3] < 1e-3f) {
            box = core::rect<s32>(0, 0, gl_->width, gl_->height);
            return true;
        }
        const f32 x = halfW + halfW * at[0] / at[3], y = halfH + halfH * at[1] / at[3];
        left = std::min(left, x), right = std::max(right, x);
        bottom = std::min(bottom, y), top = std::max(top, y);
    }
    box = core::rect<s32>(static_cast<s32>(std::floor(left)) - kMarginPixels,
                          static_cast<s32>(std::floor(bottom)) - kMarginPixels,
                          static_cast<s32>(std::ceil(right)) + kMarginPixels,
                          static_cast<s32>(std::ceil(top)) + kMarginPixels);
    box.clipAgainst(core::rect<s32>(0, 0, gl_->width, gl_->height));
    return box.isValid() && box.getArea() > 0;
}
