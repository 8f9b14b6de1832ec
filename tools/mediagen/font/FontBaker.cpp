/*
 * Opens a font through FreeType, measures its characters and paints their coverage into a canvas.
 * Each loaded character replaces the last one in the face's single glyph slot, so every method
 * loads what it needs and uses it at once. Without a face, measurements are 0 and nothing is
 * drawn.
 */
#include "FontBaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>

std::string fontFolder() { return GORVANE_FONT_DIR; }

FontFace::FontFace(const std::string& fileName, int pixelSize) {
    if (FT_Init_FreeType(&library_) != 0) {
        std::fprintf(stderr, "mediagen: FreeType does not start\n");
        // Handles are null after a failure, which tells ok() and the destructor what exists.
        library_ = nullptr;
        return;
    }
    const std::string path = fontFolder() + "/" + fileName;
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
        std::fprintf(stderr, "mediagen: cannot open the font %s\n", path.c_str());
        face_ = nullptr;
        return;
    }
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
}

FontFace::~FontFace() {
    // The face belongs to the library and has to go first.
    if (face_)
        FT_Done_Face(face_);
    if (library_)
        FT_Done_FreeType(library_);
}

// FreeType measures in 1/64 pixel. Adding 63 before the shift rounds up: 1217 (19.02 pixels) gives
// 20, so no row is cut off.
int FontFace::ascender() const { return face_ ? static_cast<int>((face_->size->metrics.ascender + 63) >> 6) : 0; }

// FreeType's descender is negative below the baseline, hence the sign change.
int FontFace::descender() const { return face_ ? static_cast<int>((-face_->size->metrics.descender + 63) >> 6) : 0; }

int FontFace::advance(char c) const {
    if (!face_ || FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) != 0)
        return 0;
    // Adding 32 rounds to the nearest pixel: 672 (10.5 pixels) gives 11.
    return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
}

int FontFace::textWidth(const std::string& text) const {
    int width = 0;
    for (char c : text)
        width += advance(c);
    return width;
}

void FontFace::inkSpan(char c, int& left, int& right) const {
    left = right = 0;
    if (!face_ || FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0)
        return;
    left = face_->glyph->bitmap_left;
    right = left + static_cast<int>(face_->glyph->bitmap.width);
}

void FontFace::draw(ImageCanvas& canvas, float x, float baseline, const std::string& text,
                    const Rgba& colour) const {
    if (!face_)
        return;
    float pen = x;
    for (char c : text) {
        // A character that fails to load does not move the pen, just as advance() returns 0 for
        // it.
        if (FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face_->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while canvas rows run downwards, so it is
        // subtracted.
        const int top = static_cast<int>(std::lround(baseline)) - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col) {
                // Rows are pitch bytes apart, which may be more than the bitmap's width.
                const unsigned char value = bitmap.buffer[row * bitmap.pitch + col];
                if (value)
                    canvas.blend(left + static_cast<int>(col), top + static_cast<int>(row), colour, value / 255.0f);
            }
        // The same rounding as in advance(), so drawn text is as wide as textWidth() says.
        pen += static_cast<float>((glyph->advance.x + 32) >> 6);
    }
}
