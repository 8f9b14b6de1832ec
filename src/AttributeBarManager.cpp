#include "AttributeBarManager.h"
#include "BarFrame.h"

#include <cstdio>

using namespace irr;

namespace abm {

namespace {

constexpr int kMarginPx = 30;
constexpr int kBorderPx = bar::kFrameBorderPx;
constexpr int kFullPercent = 100;
constexpr double kUnitsPerSecond = 100.0; // how fast a shown value runs toward its value
// Dark red on the left to bright red on the right.
const video::SColor kFillLeft(255, 100, 0, 0);
const video::SColor kFillRight(255, 255, 0, 0);

// Moves shown toward target by step without passing it.
int approach(int shown, int target, int step) {
    if (shown < target)
        return shown + step > target ? target : shown + step;
    if (shown > target)
        return shown - step < target ? target : shown - step;
    return shown;
}

} // namespace

AttributeBarManager::AttributeBarManager(IrrlichtDevice* device)
    : driver(device->getVideoDriver()), margin(kMarginPx), border(kBorderPx) {}

void AttributeBarManager::add(video::ITexture* texture, int* value) {
    if (!value) {
        std::fprintf(stderr, "AttributeBarManager::add: no value to watch, bar not added\n");
        return;
    }
    if (!texture)
        std::fprintf(stderr, "AttributeBarManager::add: no frame texture, the bar will not be drawn\n");
    barList.push_back(AttributeBar{texture, value, *value});
}

void AttributeBarManager::render(double dt) {
    // At least one unit per frame, so short frames still move the bar.
    int step = static_cast<int>(dt * kUnitsPerSecond);
    if (step <= 0)
        step = 1;

    // Drawn into the picture, which is a render target when the window is scaled.
    const core::dimension2d<u32> screen = driver->getCurrentRenderTargetSize();
    const int screenHeight = static_cast<int>(screen.Height);
    for (AttributeBar& bar : barList) {
        bar.shown = approach(bar.shown, *bar.value, step);
        if (!bar.texture)
            continue;

        const int fill = bar.shown > kFullPercent ? kFullPercent : bar.shown;
        const core::dimension2d<u32> image = bar.texture->getOriginalSize();
        const int width = static_cast<int>(image.Width);
        const int height = static_cast<int>(image.Height);

        // The fill rises from the bottom of the frame's inner area.
        const int fillBottom = screenHeight - margin - border;
        const int fillTop = fillBottom - (height - 2 * border) * fill / kFullPercent;
        const core::rect<s32> fillRect(margin + border, fillTop, margin + width - border, fillBottom);
        driver->draw2DRectangle(fillRect, kFillLeft, kFillRight, kFillLeft, kFillRight, nullptr);

        // The frame on top; its transparent parts let the fill show through.
        const core::rect<s32> frameRect(margin, screenHeight - margin - height, margin + width,
                                        screenHeight - margin);
        const core::rect<s32> sourceRect(0, 0, width, height);
        driver->draw2DImage(bar.texture, frameRect, sourceRect, nullptr, nullptr, true);
    }
}

bool AttributeBarManager::notChanging(int index) const {
    // Taken as unsigned, a negative index lies past the end as well.
    if (static_cast<unsigned>(index) >= barList.size())
        return true;
    const AttributeBar& bar = barList[static_cast<unsigned>(index)];
    return bar.shown == *bar.value;
}

void AttributeBarManager::clear() { barList.clear(); }

} // namespace abm
