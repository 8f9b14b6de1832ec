#pragma once
#include "PictureFit.h"
#include "PicturePath.h"
#include "desktop/GameWindow.h"

#include <irrlicht.h>

#include <vector>

class SoftwarePresenter;

// The 1024x768 picture the player sees and how it reaches the window. A window of exactly
// that size is drawn into straight; any other gets the picture drawn into a render target
// and shown at the largest 4:3 size that fits, centred, with black bars in the rest.
// The window's size is read at each frame, so a resize is followed at the next one: the
// size of the window the player sees where the game made it (asked of the X server once a
// frame, and kept for the input in between), else the driver's.
// Where the renderer draws in software and the display takes shared-memory images, the
// scaled picture is read back once and shown by a SoftwarePresenter instead of a scaling
// pass through the renderer (PicturePath chooses).
class Picture {
public:
    // How the render target is shown at the window's size. The game's is the 2D draw with
    // bilinear filtering: the nearest pixel is a quarter cheaper on the software rasteriser
    // but draws the crosshair's and the letters' strokes one or two pixels wide at 1.40625x.
    // (A GL framebuffer blit was measured too: it costs the same as the 2D draw there.)
    // bench/scaling-costs.sh compares them.
    enum class Scaling { Bilinear, Nearest };

    // The depth buffer's bits the device is made with. The engine gives the picture's render
    // target a depth buffer of exactly this size: at 16 bits the building's window frames
    // tie in depth with the rooms behind them, and which shows depends on the order they
    // are drawn in.
    static constexpr irr::u8 kDepthBits = 24;

    explicit Picture(irr::IrrlichtDevice* device);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Opens a frame with the picture bound and cleared.
    void beginScene(irr::video::SColor clear);
    // Binds the picture again, cleared, after drawing into another render target.
    void drawOnPicture(irr::video::SColor clear);
    // The GUI, laid out in picture pixels.
    void drawGUI();
    // Shows the picture in the window and ends the frame.
    void endScene();

    // Fits the picture to this window from now on (borrowed; it outlives the picture).
    // Its connection and window also take the picture shown through shared memory, for
    // every renderer (the software renderer exposes none of its own).
    void fitTo(const GameWindow* window);

    // The mapping for the window as it is now; one to one where there is nothing to scale
    // into (no render targets on this driver).
    PictureFit fit() const;
    // A mouse event with its position moved into picture pixels.
    irr::SEvent mouseInPicture(const irr::SEvent& event) const;
    // The pick ray from the camera through a picture pixel, as the engine casts it for a
    // view of the picture's size.
    static irr::core::line3df rayThrough(const irr::core::position2d<irr::s32>& at,
                                         const irr::scene::ICameraSceneNode* camera);

    // The frame being drawn goes through the render target.
    bool scaledFrame() const { return scaledFrame_; }
    irr::video::ITexture* target() const { return target_; }
    // How the frame being drawn reaches the window.
    PicturePath::Route route() const { return route_; }
    Scaling scaling = Scaling::Bilinear;
    // Scaled frames may go through the software presenter where PicturePath allows it;
    // false keeps the renderer's own scaling everywhere.
    bool sharedMemory = true;
    // There the X server scales the picture where it can; false: the game scales it.
    bool serverScales = true;

private:
    irr::core::dimension2d<irr::u32> windowSize() const;
    PictureFit fitIn(const irr::core::dimension2d<irr::u32>& window) const;
    bool makeTarget();
    PicturePath::Route chooseRoute();
    void present();
    bool presentShared();

    irr::IrrlichtDevice* device_;
    irr::video::IVideoDriver* driver_;
    irr::video::ITexture* target_ = nullptr; // made when first needed; one reference held
    bool targetFailed_ = false;
    bool scaledFrame_ = false;
    irr::core::dimension2d<irr::u32> frameWindow_; // the window's size for the frame being drawn
    PictureFit frameFit_;
    const GameWindow* window_ = nullptr;
    irr::core::dimension2d<irr::u32> windowSize_; // window_'s at the last frame begun
    PicturePath::Route route_ = PicturePath::Route::Direct;

    // The driver and GL_RENDERER, read once (empty for the engine's renderers); the window and
    // the display's shared memory are filled in at each frame.
    PicturePath::Facts renderer_;
    void* display_ = nullptr; // Display* the engine draws on, borrowed; null: none known
    unsigned long xWindow_ = 0; // the X window the engine draws into
    SoftwarePresenter* presenter_ = nullptr; // owned; made at the first frame that may use it
    bool presenterTried_ = false;
    std::vector<irr::u32> readBack_; // the picture read back from OpenGL, bottom row first
};
