// The desktop icon: the game's crosshair aimed at a blood splash on the facade, the lawn below.
#include "ImagePainters.h"

#include <cmath>

namespace {

constexpr int kMaster = 256;       // the largest size; the smaller ones are scaled down from it
constexpr float kTileInset = 10.0f; // room for the dark rim
constexpr float kTileRadius = 44.0f;
constexpr int kHorizon = 184;      // where the lawn begins
constexpr float kCrosshairScale = 3.2f;
const Rgba kPlaster = rgb(200, 135, 90);
const Rgba kLawn = rgb(64, 168, 48);
const Rgba kRim = rgb(22, 8, 8);

// The rounded tile, in one colour, from the given row down.
ImageCanvas tile(const Rgba& colour, int fromRow, float inset = kTileInset, float radius = kTileRadius) {
    ImageCanvas c(kMaster, kMaster);
    c.roundedRect(inset, inset, kMaster - inset, kMaster - inset, radius, colour);
    for (int y = 0; y < fromRow; ++y)
        for (int x = 0; x < kMaster; ++x)
            c.at(x, y).a = 0.0f;
    return c;
}

} // namespace

ImageCanvas paintIcon() {
    ImageCanvas icon = tile(kPlaster, 0);
    // Brick courses, faint, so the wall reads as a wall at the larger sizes.
    for (int course = 0; course < 7; ++course) {
        const float y = 34.0f + course * 22.0f;
        icon.line(kTileInset, y, kMaster - kTileInset, y, 2.0f, rgb(150, 92, 60, 0.35f));
    }
    icon.drawOver(tile(kLawn, kHorizon));
    icon.line(kTileInset, kHorizon, kMaster - kTileInset, kHorizon, 5.0f, rgb(110, 70, 50, 0.8f));
    icon = icon.withOutline(5.0f, kRim);

    const ImageCanvas splash = paintGameOverSplash().downscaled(222, 148);
    icon.drawOver(splash, (kMaster - splash.width()) / 2, 44);
    const ImageCanvas crosshair = paintCrosshair(kCrosshairScale);
    icon.drawOver(crosshair, (kMaster - crosshair.width()) / 2, 118 - crosshair.height() / 2);
    return icon;
}

ImageCanvas paintSmallIcon() {
    // Measured in pixels of the 16-pixel icon; the crosshair's middle is a pixel's middle, so its
    // one-pixel arms stay sharp (half a pixel off the tile's middle).
    constexpr float px = kMaster / 16.0f;
    constexpr float cx = 7.5f * px, cy = 6.5f * px;
    constexpr int horizon = static_cast<int>(12 * px);
    ImageCanvas icon = tile(kPlaster, 0, px, 3 * px);
    icon.drawOver(tile(kLawn, horizon, px, 3 * px));
    icon = icon.withOutline(px, kRim);

    // A plain blot with a few drops: the splash's detail would blur to brown.
    const Rgba blood = rgb(168, 14, 12);
    icon.disc(cx, cy, 6.0f * px, blood);
    const float drops[][3] = {{2.6f, 2.2f, 1.0f}, {13.4f, 3.0f, 0.9f}, {2.8f, 10.6f, 0.9f}, {12.8f, 11.0f, 1.1f}};
    for (const auto& drop : drops)
        icon.disc(drop[0] * px, drop[1] * px, drop[2] * px, blood);

    ImageCanvas crosshair(kMaster, kMaster);
    const Rgba white = rgb(255, 255, 255);
    crosshair.fillShape(0, 0, kMaster, kMaster,
                        [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - 3.6f * px) - 0.6f * px; },
                        white);
    const float arms[][4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& arm : arms)
        crosshair.line(cx + arm[0] * 1.5f * px, cy + arm[1] * 1.5f * px, cx + arm[0] * 5.5f * px,
                       cy + arm[1] * 5.5f * px, 1.0f * px, white);
    icon.drawOver(crosshair.withOutline(0.75f * px, rgb(16, 16, 16, 0.95f)));
    return icon;
}
