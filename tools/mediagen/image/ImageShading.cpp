/*
 * Makes a flat shape bulge: a blurred copy of its alpha serves as a height map, the map's slopes
 * give each visible pixel a normal, and diffuse light plus a highlight rewrite the colour in
 * place, leaving alpha alone.
 */
#include "ImageShading.h"

#include <cmath>

void shadeGlossy(ImageCanvas& canvas, float sigma, float gloss) {
    ImageCanvas height(canvas);
    height.blur(sigma);
    const float lx = -0.45f, ly = -0.6f, lz = 0.66f; // light from the upper left, towards the viewer
    const float hx = lx, hy = ly, hz = lz + 1.0f;     // halfway vector to a viewer straight ahead
    const float hLength = std::sqrt(hx * hx + hy * hy + hz * hz);
    constexpr float kBulge = 6.0f;
    auto alphaAt = [&](int x, int y) {
        // Clamping repeats the border pixels, so neighbours can be read at the canvas edge.
        x = x < 0 ? 0 : (x >= height.width() ? height.width() - 1 : x);
        y = y < 0 ? 0 : (y >= height.height() ? height.height() - 1 : y);
        return height.at(x, y).a;
    };
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            Rgba& p = canvas.at(x, y);
            if (p.a <= 0.0f)
                continue;
            const float gx = (alphaAt(x + 1, y) - alphaAt(x - 1, y)) * 0.5f * kBulge;
            const float gy = (alphaAt(x, y + 1) - alphaAt(x, y - 1)) * 0.5f * kBulge;
            const float nLength = std::sqrt(gx * gx + gy * gy + 1.0f);
            const float nx = -gx / nLength, ny = -gy / nLength, nz = 1.0f / nLength;
            const float diffuse = std::fmax(0.0f, nx * lx + ny * ly + nz * lz);
            const float specular = std::pow(std::fmax(0.0f, (nx * hx + ny * hy + nz * hz) / hLength), 24.0f) * gloss;
            // On level ground the normal is (0, 0, 1), so diffuse is 0.66 and light about 0.95:
            // flat interiors nearly keep their colour before the highlight is added.
            const float light = 0.45f + 0.75f * diffuse;
            p.r = clamp01(p.r * light + specular);
            p.g = clamp01(p.g * light + specular);
            p.b = clamp01(p.b * light + specular);
        }
}
