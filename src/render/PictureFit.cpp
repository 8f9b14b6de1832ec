#include "PictureFit.h"

using namespace irr;

namespace {

s32 clamp(s32 value, s32 low, s32 high) { return value < low ? low : value > high ? high : value; }

// The picture pixel whose span holds the centre of window pixel `at`, counted from the
// start of the shown span of `length` pixels; exact integers, so 1:1 is the identity.
s32 pictureCoordinate(s32 at, s32 length, s32 pictureLength) {
    if (length <= 0)
        return 0;
    const long long centreTimesTwo = 2LL * at + 1;
    long long p = centreTimesTwo * pictureLength / (2LL * length);
    if (centreTimesTwo < 0)
        p = -1; // left of or above the picture; clamped below
    return clamp(static_cast<s32>(p), 0, pictureLength - 1);
}

} // namespace

PictureFit::PictureFit(const core::dimension2d<u32>& window)
    : window_(static_cast<s32>(window.Width), static_cast<s32>(window.Height)) {
    s32 w = window_.Width, h = window_.Height;
    // Wider than 4:3 (or exactly it): full height; taller: full width.
    if (static_cast<long long>(w) * kHeight >= static_cast<long long>(h) * kWidth)
        w = static_cast<s32>(static_cast<long long>(h) * kWidth / kHeight);
    else
        h = static_cast<s32>(static_cast<long long>(w) * kHeight / kWidth);
    const s32 x = (window_.Width - w) / 2;
    const s32 y = (window_.Height - h) / 2;
    shown_ = core::rect<s32>(x, y, x + w, y + h);
}

bool PictureFit::direct() const { return window_.Width == kWidth && window_.Height == kHeight; }

core::position2d<s32> PictureFit::toPicture(const core::position2d<s32>& window) const {
    return core::position2d<s32>(
        pictureCoordinate(window.X - shown_.UpperLeftCorner.X, shown_.getWidth(), kWidth),
        pictureCoordinate(window.Y - shown_.UpperLeftCorner.Y, shown_.getHeight(), kHeight));
}
