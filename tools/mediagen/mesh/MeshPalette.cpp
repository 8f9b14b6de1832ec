#include "MeshPalette.h"

#include <algorithm>
#include <cstdio>

namespace mesh {

namespace {
constexpr int kPalettePixels = kPaletteCellsPerRow * kPaletteCellPixels;

irr::u32 channel(float value) { return static_cast<irr::u32>(std::clamp(value, 0.f, 1.f) * 255.f + 0.5f); }
} // namespace

vector2df paletteUv(int material) {
    const float cell = 1.f / kPaletteCellsPerRow;
    return {(material % kPaletteCellsPerRow + 0.5f) * cell, (material / kPaletteCellsPerRow + 0.5f) * cell};
}

bool writePaletteImage(const Model& model, irr::video::IVideoDriver* driver, const std::string& path) {
    if (model.materials().size() > static_cast<size_t>(kPaletteCellsPerRow * kPaletteCellsPerRow)) {
        std::fprintf(stderr, "mediagen: %s: too many materials for one palette\n", path.c_str());
        return false;
    }
    irr::video::IImage* image = driver->createImage(
        irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(kPalettePixels, kPalettePixels));
    image->fill(irr::video::SColor(255, 128, 128, 128));
    for (size_t m = 0; m < model.materials().size(); ++m) {
        const Colour& c = model.materials()[m].colour;
        const irr::video::SColor colour(255, channel(c.r), channel(c.g), channel(c.b));
        const int x0 = static_cast<int>(m % kPaletteCellsPerRow) * kPaletteCellPixels;
        const int y0 = static_cast<int>(m / kPaletteCellsPerRow) * kPaletteCellPixels;
        for (int y = 0; y < kPaletteCellPixels; ++y)
            for (int x = 0; x < kPaletteCellPixels; ++x)
                image->setPixel(x0 + x, y0 + y, colour);
    }
    const bool written = driver->writeImageToFile(image, path.c_str());
    image->drop();
    if (!written)
        std::fprintf(stderr, "mediagen: cannot write %s\n", path.c_str());
    return written;
}

} // namespace mesh
