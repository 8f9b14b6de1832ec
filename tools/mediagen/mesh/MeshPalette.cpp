/*
 * Paints each material's colour into one cell of a square grid and gives the texture coordinates
 * that hit that cell. Both sides number the cells by material index, row by row, so they must
 * change together.
 */
#include "MeshPalette.h"

#include "image/ImageFiles.h"

#include <algorithm>
#include <cstdio>

namespace mesh {

namespace {
constexpr int kPalettePixels = kPaletteCellsPerRow * kPaletteCellPixels;
// Cells no material uses.
constexpr Colour kUnusedCell{128.f / 255.f, 128.f / 255.f, 128.f / 255.f, 1.f};

unsigned char channel(float value) { return static_cast<unsigned char>(std::clamp(value, 0.f, 1.f) * 255.f + 0.5f); }
} // namespace

vector2df paletteUv(int material) {
    const float cell = 1.f / kPaletteCellsPerRow;
    // Material 9 sits in column 1, row 1, giving (0.1875, 0.1875). Aiming at the middle keeps
    // filtering away from the neighbouring swatches.
    return {(material % kPaletteCellsPerRow + 0.5f) * cell, (material / kPaletteCellsPerRow + 0.5f) * cell};
}

bool writePaletteImage(const Model& model, irr::video::IVideoDriver* driver, const std::string& path) {
    if (model.materials().size() > static_cast<size_t>(kPaletteCellsPerRow * kPaletteCellsPerRow)) {
        std::fprintf(stderr, "mediagen: %s: too many materials for one palette\n", path.c_str());
        return false;
    }
    RgbaPixels pixels(kPalettePixels, kPalettePixels);
    for (int y = 0; y < kPalettePixels; ++y)
        for (int x = 0; x < kPalettePixels; ++x) {
            // The inverse of paletteUv's layout: pixels 8 to 15 in both directions belong to
            // material 9.
            const size_t m = static_cast<size_t>(y / kPaletteCellPixels * kPaletteCellsPerRow + x / kPaletteCellPixels);
            const Colour c = m < model.materials().size() ? model.materials()[m].colour : kUnusedCell;
            unsigned char* out = pixels.at(x, y);
            out[0] = channel(c.r);
            out[1] = channel(c.g);
            out[2] = channel(c.b);
            out[3] = 255;
        }
    return writeImageFile(driver, pixels, path);
}

} // namespace mesh
