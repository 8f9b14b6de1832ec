// The game's fonts, baked from DejaVu Sans Bold: two XML bitmap fonts with alpha pages
// (score and small text) and the marker-pixel bitmap font of the floating scores.
//
// The game tints text by multiplying the glyph colour with its own colour, so glyphs are
// white with a dark rim: the tint shows on the white, the rim keeps it readable anywhere.
#include "FontBaker.h"
#include "FileWriting.h"
#include "image/ImageCanvas.h"
#include "MediaOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kFirstChar = 32;
constexpr char kLastChar = 126;
const char* const kFontFile = "DejaVuSans-Bold.ttf";
const Rgba kGlyphFill = rgb(255, 255, 255);
const Rgba kGlyphRim = rgb(24, 10, 10);

struct GlyphStyle {
    int pixelSize;
    float outline;     // rim width, pixels
    int shadowOffset;  // drop shadow down and right, pixels (0: none)
    int letterSpacing; // pixels added to the face's advance
};

// One character drawn into its own cell, rim and shadow included. The pen starts at
// (left, baseline) inside the cell, and the cell is as wide as the glyph's advance plus
// the room its ink, rim and shadow need.
struct GlyphCell {
    char c;
    ImageCanvas image;
    int underhang; // draw the cell this far right of the pen (negative: left)
    int overhang;  // then move the pen this much further than the cell's width
};

GlyphCell bakeGlyph(const FontFace& face, char c, const GlyphStyle& style) {
    const int rim = static_cast<int>(std::ceil(style.outline));
    int inkLeft = 0, inkRight = 0;
    face.inkSpan(c, inkLeft, inkRight);
    const int left = rim + std::max(0, -inkLeft);
    const int width = left + std::max(face.advance(c), inkRight) + rim + style.shadowOffset;
    const int height = rim + face.ascender() + face.descender() + rim + style.shadowOffset;
    ImageCanvas ink(width, height);
    face.draw(ink, static_cast<float>(left), static_cast<float>(rim + face.ascender()), std::string(1, c), kGlyphFill);

    ImageCanvas cell(width, height);
    if (style.shadowOffset > 0) {
        ImageCanvas shadow = ink.dilatedAlpha(style.outline).tinted(rgb(0, 0, 0, 0.6f));
        shadow.blur(0.8f);
        cell.drawOver(shadow, style.shadowOffset, style.shadowOffset);
    }
    cell.drawOver(ink.withOutline(style.outline, kGlyphRim));
    // The pen steps by the face's advance plus the spacing: rims and shadows spill into the
    // side bearings and overlap the neighbours' cells instead of spreading the letters.
    const int step = face.advance(c) + style.letterSpacing;
    return {c, cell, -left, step - width + left};
}

std::vector<GlyphCell> bakePrintableAscii(const GlyphStyle& style) {
    const FontFace face(kFontFile, style.pixelSize);
    std::vector<GlyphCell> cells;
    for (char c = kFirstChar; c <= kLastChar; ++c)
        cells.push_back(bakeGlyph(face, c, style));
    return cells;
}

int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

std::string xmlEscaped(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return std::string(1, c);
    }
}

// An XML font: one alpha page and the list of glyph rectangles on it.
void writeXmlFont(MediaOutput& out, const std::string& xmlName, const std::string& pageName,
                  const GlyphStyle& style) {
    constexpr int kPageWidth = 512;
    constexpr int kGap = 1; // keeps filtering from pulling in the neighbour's rim
    const std::vector<GlyphCell> cells = bakePrintableAscii(style);
    const int rowHeight = cells.front().image.height();

    struct Placement {
        int x, y;
    };
    std::vector<Placement> places;
    int x = 0, y = 0;
    for (const GlyphCell& cell : cells) {
        if (x + cell.image.width() > kPageWidth) {
            x = 0;
            y += rowHeight + kGap;
        }
        places.push_back({x, y});
        x += cell.image.width() + kGap;
    }
    ImageCanvas page(kPageWidth, nextPowerOfTwo(y + rowHeight));
    for (size_t i = 0; i < cells.size(); ++i)
        page.drawOver(cells[i].image, places[i].x, places[i].y);
    page.save(out.driver(), out.archivePath(pageName));

    std::string xml = "<?xml version=\"1.0\"?>\n<font type=\"bitmap\">\n";
    xml += "<Texture index=\"0\" filename=\"" + pageName + "\" hasAlpha=\"true\" />\n";
    for (size_t i = 0; i < cells.size(); ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "<c c=\"%s\" r=\"%d,%d,%d,%d\" u=\"%d\" o=\"%d\" />\n",
                      xmlEscaped(cells[i].c).c_str(), places[i].x, places[i].y,
                      places[i].x + cells[i].image.width(), places[i].y + rowHeight, cells[i].underhang,
                      cells[i].overhang);
        xml += line;
    }
    xml += "</font>\n";
    writeWholeFile(out.archivePath(xmlName), xml);
}

// The marker-pixel bitmap font: glyph k is character 32 + k, its rectangle opened by a
// top-left marker pixel and closed by a lower-right marker one past its far corner.
// Ink is grey (white core, dark rim), so it never matches the coloured markers.
void writeMarkerFont(MediaOutput& out, const std::string& name, const GlyphStyle& style) {
    constexpr int kImageWidth = 512;
    const Rgba topLeftMarker = rgb(255, 0, 255);
    const Rgba lowerRightMarker = rgb(0, 255, 255);
    const Rgba background = rgb(0, 0, 160);
    constexpr float kInkThreshold = 0.4f;

    const std::vector<GlyphCell> cells = bakePrintableAscii(style);
    const int glyphHeight = cells.front().image.height();
    const int rowStride = glyphHeight + 1; // the row below a glyph row holds its lower-right markers

    std::vector<Point> places;
    int x = 0, y = 0;
    for (const GlyphCell& cell : cells) {
        if (x + cell.image.width() + 1 > kImageWidth) {
            x = 0;
            y += rowStride;
        }
        places.push_back({static_cast<float>(x), static_cast<float>(y)});
        x += cell.image.width() + 1;
    }
    ImageCanvas image(kImageWidth, nextPowerOfTwo(y + rowStride), background);
    for (size_t i = 0; i < cells.size(); ++i) {
        const int gx = static_cast<int>(places[i].x), gy = static_cast<int>(places[i].y);
        const ImageCanvas& glyph = cells[i].image;
        for (int py = 0; py < glyph.height(); ++py)
            for (int px = 0; px < glyph.width(); ++px) {
                const Rgba& p = glyph.at(px, py);
                if (p.a < kInkThreshold)
                    continue;
                // Opaque grey: the glyph colour as seen over its own dark rim.
                const float grey = (p.r + p.g + p.b) / 3.0f * p.a + kGlyphRim.r * (1.0f - p.a);
                image.at(gx + px, gy + py) = Rgba{grey, grey, grey, 1.0f};
            }
        image.at(gx, gy) = topLeftMarker;
        image.at(gx + glyph.width(), gy + glyphHeight) = lowerRightMarker;
    }
    // The reference pixels: (1, 0) names the lower-right colour, (2, 0) the background.
    // Both lie inside the space glyph, which has no ink.
    image.at(1, 0) = lowerRightMarker;
    image.at(2, 0) = background;
    image.save(out.driver(), out.archivePath(name));
}

} // namespace

void generateFonts(MediaOutput& out) {
    writeXmlFont(out, "scorefont.xml", "scorefont0.png", GlyphStyle{40, 3.5f, 3, 2});
    writeXmlFont(out, "smallfont.xml", "smallfont0.png", GlyphStyle{21, 3.0f, 2, 2});
    writeMarkerFont(out, "font1.bmp", GlyphStyle{19, 1.0f, 0, 1});
}
