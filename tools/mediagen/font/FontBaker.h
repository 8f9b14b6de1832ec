#pragma once
// Text through FreeType: glyph coverage painted into an ImageCanvas, for the fonts and
// for the words on the pictures. DejaVu fonts come from the system font folder.
#include "image/ImageCanvas.h"

#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;

class FontFace {
public:
    // fileName inside the font folder, e.g. "DejaVuSans-Bold.ttf"; pixelSize is the em size.
    FontFace(const std::string& fileName, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool ok() const { return face_ != nullptr; }
    int ascender() const;   // pixels above the baseline
    int descender() const;  // pixels below the baseline (positive)
    int advance(char c) const;
    int textWidth(const std::string& text) const;
    // Horizontal ink extent of a glyph relative to the pen position.
    void inkSpan(char c, int& left, int& right) const;

    // Paints text with its pen starting at (x, baseline); the coverage goes into alpha.
    void draw(ImageCanvas& canvas, float x, float baseline, const std::string& text, const Rgba& colour) const;

private:
    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
};

// The folder holding the DejaVu fonts.
std::string fontFolder();
