#pragma once
#include "PictureFit.h"

#include <irrlicht.h>

union pixman_image;

// Shows the finished 1024x768 picture in a bigger window without a scaling pass through the
// renderer, for renderers that draw in software: the picture is scaled bilinear by pixman
// (SIMD) into a MIT-SHM image of the shown size, which the X server copies onto the window.
//
// The image goes into a child window that covers the engine's window: the engine's own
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
    bool makeImage(const irr::core::dimension2d<irr::s32>& size);
    void releaseImage();
    // Waits until the server has read the image put last, so it can be written again.
    void waitForLastPut();

    void* display_;        // Display*, borrowed
    unsigned long parent_; // the engine's window
    bool usable_ = false;

    unsigned long cover_ = 0; // the child window shown over the engine's, 0 before the first frame
    bool coverMapped_ = false;
    irr::core::dimension2d<irr::u32> coverSize_;

    void* image_ = nullptr;   // XImage* in shared memory, of the shown size
    void* segment_ = nullptr; // its XShmSegmentInfo*
    void* gc_ = nullptr;      // GC for the puts
    pixman_image* target_ = nullptr; // pixman's view of the image
    bool putPending_ = false;
};
