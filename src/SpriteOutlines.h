#pragma once
// Where each particle sprite shows anything: mediagen paints every sprite inside its outline
// (and refuses to write one that strays out of it), and the sprays draw only the outline
// instead of the sprite's whole square. Outside the outline every texel is fully transparent,
// with at least kMarginTexels clear texels between it and any painted one, so neither the
// texture filter nor the mipmaps bring anything in from beyond it.
//
// An outline is the sprite's rectangle with its four corners cut off at 45 degrees, an
// octagon, in texel edges of the picture: x from 0 (left) to size (right), y from 0 (top) to
// size (bottom). Nothing cut leaves the plain rectangle; the whole square is {0, 0, size,
// size, 0, 2 * size, -size, size}.
#include <cstring>

namespace sprite {

constexpr int kMarginTexels = 1;

struct Outline {
    const char* name; // the picture in media.zip
    int size;         // texels a side
    int left, top, right, bottom;
    int sumMin, sumMax;   // x + y between these: the top-left and bottom-right corners cut
    int diffMin, diffMax; // x - y between these: the bottom-left and top-right corners cut

    bool contains(float x, float y) const {
        return x >= left && x <= right && y >= top && y <= bottom && x + y >= sumMin && x + y <= sumMax &&
               x - y >= diffMin && x - y <= diffMax;
    }
};

// Plain rectangles, no corner cut: an octagon (6 triangles a particle, against a rectangle's
// 2) saves fill that the software rasteriser pays back and more in triangle set-up: a heavy
// frame cost 373.3 M instructions with octagons, 310.0 M with these and 358.7 M with the
// engine's whole squares (callgrind, the same seeded scene).
constexpr Outline kOutlines[] = {
    {"blood.tga", 32, 5, 1, 27, 30, 6, 57, -25, 26},
    {"tubing0.tga", 48, 0, 0, 48, 48, 0, 96, -48, 48},
    {"tubing1.tga", 48, 0, 7, 48, 41, 7, 89, -41, 41},
    {"feather.tga", 48, 6, 4, 44, 44, 10, 88, -38, 40},
    {"spider.tga", 32, 0, 0, 32, 31, 0, 63, -31, 32},
};

// A picture drawn whole.
constexpr Outline kWholeSquare = {"", 1, 0, 0, 1, 1, 0, 2, -1, 1};

// The outline of the named picture (its file name, any folder before it ignored); null for
// a picture that has none, which is drawn whole.
inline const Outline* findOutline(const char* path) {
    if (!path)
        return nullptr;
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    for (const Outline& outline : kOutlines)
        if (std::strcmp(outline.name, name) == 0)
            return &outline;
    return nullptr;
}

struct Corner {
    float x, y; // texels
};

// The outline's corners, clockwise on the picture (left to right along the top first), with
// no corner twice; returns how many (3 to 8).
inline int outlineCorners(const Outline& o, Corner (&out)[8]) {
    auto clampTo = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    const Corner all[8] = {
        {float(clampTo(o.sumMin - o.top, o.left, o.right)), float(o.top)},
        {float(clampTo(o.diffMax + o.top, o.left, o.right)), float(o.top)},
        {float(o.right), float(clampTo(o.right - o.diffMax, o.top, o.bottom))},
        {float(o.right), float(clampTo(o.sumMax - o.right, o.top, o.bottom))},
        {float(clampTo(o.sumMax - o.bottom, o.left, o.right)), float(o.bottom)},
        {float(clampTo(o.diffMin + o.bottom, o.left, o.right)), float(o.bottom)},
        {float(o.left), float(clampTo(o.left - o.diffMin, o.top, o.bottom))},
        {float(o.left), float(clampTo(o.sumMin - o.left, o.top, o.bottom))},
    };
    int count = 0;
    for (const Corner& c : all) {
        const bool repeat = count > 0 && out[count - 1].x == c.x && out[count - 1].y == c.y;
        if (!repeat)
            out[count++] = c;
    }
    if (count > 1 && out[count - 1].x == out[0].x && out[count - 1].y == out[0].y)
        --count;
    return count;
}

} // namespace sprite
