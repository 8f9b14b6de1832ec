// The desktop icon: the game's crosshair aimed at a blood splash on the facade, the lawn below.
#include "ImagePainters.h"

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
ImageCanvas tile(const Rgba& colour, int fromRow) {
    ImageCanvas c(kMaster, kMaster);
    c.roundedRect(kTileInset, kTileInset, kMaster - kTileInset, kMaster - kTileInset, kTileRadius, colour);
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
