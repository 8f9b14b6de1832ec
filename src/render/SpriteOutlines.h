#pragma once
// Where each particle sprite shows anything: mediagen paints every sprite inside its outline
// (and refuses to write one that strays out of it), and the sprays draw only the outline
// instead of the sprite's whole square. Outside the outline every texel is fully transparent,
// with at least kMarginTexels clear texels between it and any painted one, so neither the
// texture filter nor the mipmaps bring anything in from beyond it.
//
// An outline is a rectangle in texel edges of the picture: x from 0 (left) to size (right), y
// from 0 (top) to size (bottom); the whole square is {0, 0, size, size}.
#include <array>
#include <cstring>

namespace sprite {

constexpr int kMarginTexels = 1;

struct Outline {
    const char* name; // the picture in media.zip
    int size;         // texels a side
    int left, top, right, bottom;

    bool contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Rectangles, not shapes closer to the sprites: an octagon (6 triangles a particle, against a
// rectangle's 2) saves fill that the software rasteriser pays back and more in triangle
// set-up: a heavy frame cost 373.3 M instructions with octagons, 310.0 M with rectangles and
// 358.7 M with the engine's whole squares (callgrind, the same seeded scene).
constexpr Outline kOutlines[] = {
    {"blood.tga", 32, 5, 1, 27, 30},
    {"tubing0.tga", 48, 0, 0, 48, 48},
    {"tubing1.tga", 48, 0, 7, 48, 41},
    {"feather.tga", 48, 6, 4, 44, 44},
    {"spider.tga", 32, 0, 0, 32, 31},
};

// A picture drawn whole.
constexpr Outline kWholeSquare = {"", 1, 0, 0, 1, 1};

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

// The outline's corners, clockwise on the picture, from the top left.
inline std::array<Corner, 4> outlineCorners(const Outline& o) {
    return {{{float(o.left), float(o.top)},
             {float(o.right), float(o.top)},
             {float(o.right), float(o.bottom)},
             {float(o.left), float(o.bottom)}}};
}

} // namespace sprite
