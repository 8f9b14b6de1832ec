#pragma once
#include <irrlicht.h>

// Where the game's 1024x768 picture lies in a window of any size: the largest 4:3
// rectangle that fits, centred, with bars in the rest. Pure arithmetic, no device.
class PictureFit {
public:
    static constexpr irr::s32 kWidth = 1024;
    static constexpr irr::s32 kHeight = 768;
    static irr::core::dimension2d<irr::u32> pictureSize() { return {kWidth, kHeight}; }

    explicit PictureFit(const irr::core::dimension2d<irr::u32>& window);

    // The window is exactly the picture's size: drawn straight into it, nothing scaled.
    bool direct() const;
    // The picture's rectangle in window pixels.
    const irr::core::rect<irr::s32>& shown() const { return shown_; }
    // The picture pixel under a window pixel. A point on a bar or outside the window
    // counts as the nearest picture pixel at the edge.
    irr::core::position2d<irr::s32> toPicture(const irr::core::position2d<irr::s32>& window) const;

private:
    irr::core::dimension2d<irr::s32> window_;
    irr::core::rect<irr::s32> shown_;
};
