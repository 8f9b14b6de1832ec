#pragma once
#include "PictureFit.h"

#include <irrlicht.h>

union pixman_image;

// Shows the finished 1024x768 picture in a bigger window without a scaling pass through the
// renderer, for renderers that draw in software. The picture goes to the X server once, as a
// MIT-SHM image, and is scaled bilinear by pixman (SIMD) on its way to the window: by the X
// server (RENDER's transform and bilinear filter, pixman inside the server) where it can,
// which leaves the game's thread free for the next frame while the server works, else by
// the game into an image of the shown size.
//
// The picture goes into a child window that covers the engine's window: the engine's own
// buffer swap then lands on a window nobody sees and the server clips it away, and the
// black bars are the child's background, painted by the server on expose, not every frame.
// The child takes no input: pointer and keys go on to the engine's window as before.
class SoftwarePresenter {
public:
    // display: the Display* of the connection the window belongs to (borrowed);
    // window: the X window the engine draws into.
    SoftwarePresenter(void* display, unsigned long window);
    ~SoftwarePresenter();
    SoftwarePresenter(const SoftwarePresenter&) = delete;
    SoftwarePresenter& operator=(const SoftwarePresenter&) = delete;

    // The display takes shared-memory images from this process: MIT-SHM is there and a
    // segment of ours attached. False on a remote display.
    bool usable() const { return usable_; }

    enum class Scaler { Game, Server };
    // Who scales: the server where it can, unless told.
    Scaler scaler = Scaler::Server;

    // Shows the picture scaled into fit.shown() of a window of the given size. pixels: the
    // picture as 32-bit xRGB, rows pitch bytes apart, its first row the picture's bottom row
    // when bottomUp (as OpenGL reads it back). False when it could not be shown (no image of
    // that size could be made): nothing was drawn.
    bool show(const irr::u32* pixels, int pitch, bool bottomUp, const PictureFit& fit,
              const irr::core::dimension2d<irr::u32>& window);
    // The engine's window shows again (the picture is drawn straight into it).
    void hide();

private:
    bool makeCover(const irr::core::dimension2d<irr::u32>& window);
    // The shared image, of the picture's size for the server to scale, else of the shown size.
    bool makeImage(const irr::core::dimension2d<irr::s32>& size, bool forServer);
    void releaseImage();
    // Waits until the server has read the image put last, so it can be written again.
    void waitForLastPut();
    void scaleInGame(const irr::u32* pixels, int pitch, bool bottomUp, const irr::core::rect<irr::s32>& shown);
    void scaleInServer(const irr::u32* pixels, int pitch, bool bottomUp, const irr::core::rect<irr::s32>& shown);

    void* display_;        // Display*, borrowed
    unsigned long parent_; // the engine's window
    bool usable_ = false;
    bool serverCanScale_ = false; // the X server can scale the picture itself (RENDER 0.10 or later)

    unsigned long cover_ = 0; // the child window shown over the engine's, 0 before the first frame
    bool coverMapped_ = false;
    irr::core::dimension2d<irr::u32> coverSize_;
    void* gc_ = nullptr; // GC for the puts

    void* image_ = nullptr;   // XImage* in shared memory
    void* segment_ = nullptr; // its XShmSegmentInfo*
    bool imageForServer_ = false;
    pixman_image* target_ = nullptr; // the game's scaling: pixman's view of the image
    // The server's scaling: the picture in a pixmap, RENDER pictures of it and of the cover,
    // and the shown size the pixmap's transform was set for.
    unsigned long pixmap_ = 0;
    unsigned long pixmapPicture_ = 0;
    unsigned long coverPicture_ = 0;
    irr::core::dimension2d<irr::s32> transformFor_;
    bool putPending_ = false;
};
