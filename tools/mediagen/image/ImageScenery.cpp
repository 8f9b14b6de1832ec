// The room's pictures: the back facade, the lawn and the shared fine-grain detail map.
#include "ImagePainters.h"
#include "Noise.h"
#include "RoomGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using room::kCanvasSize;
using room::kWindowBottom;
using room::kWindowCentres;
using room::kWindowHalfWidth;
using room::kWindowTop;

// Back wall canvas: the wall's width across (centred on x = 0), its height from bottom to top.
constexpr float kWallPixelsPerUnit = kCanvasSize / (room::kWallRight - room::kWallLeft);
float wallPixelX(float worldX) { return worldX * kWallPixelsPerUnit + kCanvasSize / 2.0f; }
float wallPixelY(float worldY) { return kCanvasSize - worldY * kCanvasSize / room::kWallTop; }

constexpr float kPi = static_cast<float>(room::kPi);
constexpr float kPlinthTop = 1.0f;
constexpr float kDrainpipeX = 7.1f;

constexpr int kBrickCourses = 48;     // a quarter unit each
constexpr float kBrickLength = 24.0f; // pixels, three quarters of a unit

void paintBricks(ImageCanvas& c) {
    const PerlinNoise blotches(11), grain(12);
    const Rgba brick = rgb(214, 128, 80), mortar = rgb(226, 200, 164);
    const float courseHeight = static_cast<float>(kCanvasSize) / kBrickCourses;
    for (int y = 0; y < kCanvasSize; ++y) {
        const int course = static_cast<int>(y / courseHeight);
        const float inCourse = y + 0.5f - course * courseHeight;
        const float shift = (course % 2) * kBrickLength * 0.5f;
        for (int x = 0; x < kCanvasSize; ++x) {
            const float along = x + 0.5f + shift;
            const int index = static_cast<int>(std::floor(along / kBrickLength));
            const float inBrick = along - index * kBrickLength;
            // Distance to the nearest joint, for a soft mortar line about 1.6 px wide.
            const float joint = std::min({inCourse, courseHeight - inCourse, inBrick, kBrickLength - inBrick});
            const float mortarAmount = 1.0f - smoothstep(0.5f, 1.6f, joint);
            const float variation = noiseHash(index, course, 7) * 0.16f - 0.08f;
            const float large = blotches.fractal(x / 90.0f, y / 90.0f, 3) * 0.07f;
            const float fine = grain.at(x / 2.5f, y / 2.5f) * 0.05f;
            // A lit top edge and a shaded bottom edge give each brick some relief.
            const float relief = inCourse < 2.5f ? 0.05f : (inCourse > courseHeight - 2.5f ? -0.06f : 0.0f);
            Rgba colour = scaled(brick, 1.0f + variation + large + fine + relief);
            colour = mix(colour, scaled(mortar, 1.0f + large + fine), mortarAmount);
            c.at(x, y) = colour;
        }
    }
}

void paintPlinth(ImageCanvas& c) {
    const PerlinNoise stone(21);
    const int top = static_cast<int>(wallPixelY(kPlinthTop));
    const Rgba base = rgb(128, 104, 92);
    for (int y = top; y < kCanvasSize; ++y)
        for (int x = 0; x < kCanvasSize; ++x) {
            const int row = (y - top) / 22;
            const float shift = row % 2 ? 32.0f : 0.0f;
            const float inBlock = std::fmod(x + shift, 64.0f);
            const float jointV = std::min(inBlock, 64.0f - inBlock);
            const float jointH = std::min(float(y - top - row * 22), float((row + 1) * 22 - (y - top)));
            const float joint = 1.0f - smoothstep(0.4f, 1.5f, std::min(jointV, jointH));
            const float n = stone.fractal(x / 14.0f, y / 14.0f, 4) * 0.12f;
            c.at(x, y) = mix(scaled(base, 1.0f + n), rgb(70, 58, 52), joint * 0.8f);
        }
    // A projecting ledge: lit top, shadow below it.
    c.roundedRect(0, top - 3.0f, kCanvasSize, top + 3.0f, 0.0f, rgb(160, 138, 122));
    c.line(0, top - 3.0f, kCanvasSize, top - 3.0f, 1.5f, rgb(196, 178, 160));
    c.line(0, top + 4.0f, kCanvasSize, top + 4.0f, 2.0f, rgb(60, 48, 42, 0.5f), 2.0f);
}

void paintWindow(ImageCanvas& c, float centre) {
    const float x0 = wallPixelX(centre - kWindowHalfWidth), x1 = wallPixelX(centre + kWindowHalfWidth);
    const float y0 = wallPixelY(kWindowTop), y1 = wallPixelY(kWindowBottom);
    const Rgba white = rgb(244, 242, 236), shade = rgb(196, 194, 190);
    constexpr float kFrame = 6.0f;

    // Soft shadow the frame casts on the bricks, then a soldier-course lintel above.
    c.roundedRect(x0 - kFrame - 1, y0 - kFrame, x1 + kFrame + 3, y1 + kFrame + 4, 2.0f, rgb(70, 40, 30, 0.35f), 4.0f);
    for (int i = 0; i < 9; ++i) {
        const float bx = x0 - kFrame - 4 + i * (x1 - x0 + 2 * kFrame + 8) / 9.0f;
        const float bw = (x1 - x0 + 2 * kFrame + 8) / 9.0f;
        c.roundedRect(bx + 0.6f, y0 - kFrame - 16, bx + bw - 0.6f, y0 - kFrame - 1, 1.0f,
                      scaled(rgb(170, 98, 70), 0.92f + 0.16f * noiseHash(i, int(centre * 10), 3)));
    }
    // The frame, shaded on its lower and right inner edges.
    c.roundedRect(x0 - kFrame, y0 - kFrame, x1 + kFrame, y1 + kFrame, 1.5f, white);
    c.line(x0 - kFrame, y0 - kFrame + 0.5f, x1 + kFrame, y0 - kFrame + 0.5f, 1.0f, rgb(255, 255, 255));
    c.roundedRect(x1 + 1, y0 - 1, x1 + kFrame, y1 + kFrame, 0.0f, withAlpha(shade, 0.6f));
    // Dark interior with a hint of a curtain (the room mesh cuts this part away).
    c.roundedRect(x0, y0, x1, y1, 0.0f, rgb(34, 38, 52));
    c.roundedRect(x0, y0, x0 + (x1 - x0) * 0.3f, y1, 0.0f, rgb(120, 60, 70, 0.6f));
    c.line(x0 - 1, y0 - 1, x1 + 1, y0 - 1, 1.2f, shade);
    // The sill juts out beyond the frame, with a strong shadow beneath.
    const float sillTop = y1 + kFrame - 1, sillBottom = sillTop + 9;
    c.roundedRect(x0 - kFrame - 8, sillBottom - 1, x1 + kFrame + 8, sillBottom + 7, 3.0f, rgb(50, 30, 25, 0.45f), 4.0f);
    c.roundedRect(x0 - kFrame - 9, sillTop, x1 + kFrame + 9, sillBottom, 1.5f, white);
    c.roundedRect(x0 - kFrame - 9, sillBottom - 3, x1 + kFrame + 9, sillBottom, 1.0f, shade);
    // Rain streaks below the sill.
    SeededRandom rng(static_cast<std::uint64_t>(centre * 100 + 1000));
    for (int i = 0; i < 4; ++i) {
        const float sx = rng.rangef(x0 - 4, x1 + 4);
        // One draw a statement, so every compiler draws in this order.
        const float width = rng.rangef(2, 5);
        const float length = rng.rangef(25, 70);
        const float drift = rng.rangef(-2, 2);
        c.line(sx, sillBottom + 2, sx + drift, sillBottom + length, width,
               rgb(90, 60, 45, 0.12f), 3.0f);
    }
}

void paintDrainpipe(ImageCanvas& c) {
    const float cx = wallPixelX(kDrainpipeX);
    constexpr float kHalf = 4.5f;
    // Shadow on the wall, then the pipe shaded like a cylinder.
    c.roundedRect(cx - kHalf + 3, 6, cx + kHalf + 4, kCanvasSize, 2.0f, rgb(60, 35, 25, 0.35f), 3.0f);
    for (int x = static_cast<int>(cx - kHalf); x < static_cast<int>(cx + kHalf); ++x) {
        const float across = (x + 0.5f - cx) / kHalf; // -1..1
        const float light = 0.75f + 0.45f * std::cos((across + 0.35f) * 1.5f);
        for (int y = 6; y < kCanvasSize; ++y)
            c.at(x, y) = scaled(rgb(132, 140, 146), light);
    }
    for (int y = 40; y < kCanvasSize; y += 78)
        c.roundedRect(cx - kHalf - 2, y, cx + kHalf + 2, y + 4, 1.0f, rgb(88, 92, 98));
    // The gutter along the top edge, the pipe's swan neck running into it.
    c.roundedRect(0, 0, kCanvasSize, 7, 0.0f, rgb(120, 126, 132));
    c.line(0, 6.5f, kCanvasSize, 6.5f, 1.5f, rgb(70, 74, 80));
    c.line(0, 1.0f, kCanvasSize, 1.0f, 1.2f, rgb(180, 186, 190));
}

void paintCracks(ImageCanvas& c) {
    SeededRandom rng(31);
    const Point starts[] = {{wallPixelX(-3.2f), wallPixelY(6.2f)}, {wallPixelX(1.3f), wallPixelY(3.0f)},
                            {wallPixelX(-6.5f), wallPixelY(2.0f)}, {wallPixelX(5.6f), wallPixelY(10.6f)}};
    for (const Point& start : starts) {
        std::vector<Point> path{start};
        float angle = rng.rangef(1.2f, 1.9f); // mostly downwards
        for (int i = 0; i < 9; ++i) {
            angle += rng.rangef(-0.6f, 0.6f);
            const float step = rng.rangef(4.0f, 9.0f);
            path.push_back({path.back().x + std::cos(angle) * step, path.back().y + std::sin(angle) * step});
        }
        c.polyline(path, 1.3f, rgb(96, 58, 42, 0.85f), 1.0f);
        // A lit lip beside the crack sells the depth.
        for (Point& p : path)
            p.x += 1.2f;
        c.polyline(path, 0.8f, rgb(236, 190, 150, 0.4f), 1.0f);
    }
}

void paintGrime(ImageCanvas& c) {
    // Rising damp above the plinth and a few darker weather stains.
    const PerlinNoise damp(41);
    const float plinth = wallPixelY(kPlinthTop);
    for (int y = 0; y < kCanvasSize; ++y)
        for (int x = 0; x < kCanvasSize; ++x) {
            const float height = plinth - y;
            if (height < 0.0f)
                continue;
            const float edge = 30.0f + damp.fractal(x / 40.0f, 0.5f, 3) * 14.0f;
            const float amount = (1.0f - smoothstep(edge - 14.0f, edge, height)) * 0.3f;
            c.blend(x, y, rgb(70, 55, 45), amount);
        }
}

} // namespace

ImageCanvas paintWall() {
    ImageCanvas c(kCanvasSize, kCanvasSize);
    paintBricks(c);
    paintGrime(c);
    paintCracks(c);
    for (float centre : kWindowCentres)
        paintWindow(c, centre);
    paintPlinth(c);
    paintDrainpipe(c);
    return c;
}

ImageCanvas paintGrass() {
    ImageCanvas c(kCanvasSize, kCanvasSize);
    const PerlinNoise patches(51), blades(52), bladesFine(53);
    const Rgba grass = rgb(72, 170, 48);
    constexpr float kStripeWidth = 32.0f; // pixels, about 1.4 units of lawn
    for (int y = 0; y < kCanvasSize; ++y)
        for (int x = 0; x < kCanvasSize; ++x) {
            // Stripes run along Z (canvas columns), the way a mower walks away from the house.
            const float stripe = std::sin((x + 0.5f) / kStripeWidth * kPi);
            const float stripeLight = (stripe > 0 ? 1.0f : -1.0f) * smoothstep(0.0f, 0.35f, std::fabs(stripe)) * 0.06f;
            const float large = patches.fractal(x / 70.0f, y / 70.0f, 3) * 0.12f;
            // Stretched noise reads as blades leaning one way.
            const float blade = blades.at(x / 1.6f, y / 4.0f) * 0.12f + bladesFine.at(x / 0.9f, y / 0.9f) * 0.06f;
            Rgba colour = scaled(grass, 1.0f + stripeLight + large + blade);
            // Warmer, yellower tips in the bright patches.
            colour.r += std::max(0.0f, large) * 0.25f;
            c.at(x, y) = colour;
        }
    SeededRandom rng(54);
    // Daisies about a fifth of a unit across; seen at a grazing angle they flatten a lot.
    for (int i = 0; i < 36; ++i) {
        const float cx = rng.rangef(12, kCanvasSize - 12), cy = rng.rangef(12, kCanvasSize - 12);
        const float turn = rng.rangef(0, 1), size = rng.rangef(0.8f, 1.2f);
        for (int petal = 0; petal < 9; ++petal) {
            const float a = (petal + turn) * 2.0f * kPi / 9.0f;
            c.ellipse(cx + std::cos(a) * 3.0f * size, cy + std::sin(a) * 3.0f * size, 2.8f * size, 1.2f * size, a,
                      rgb(252, 252, 248), 0.8f);
        }
        c.disc(cx, cy, 1.7f * size, rgb(252, 204, 30), 0.8f);
    }
    return c;
}

ImageCanvas paintWallDetail() {
    constexpr int kSize = 256;
    constexpr float kSpread = 9.0f; // grey levels per standard deviation
    constexpr float kLimit = 24.0f; // never more than this far from mid-grey
    const PerlinNoise coarse(61, 16), fine(62, 64);
    std::vector<float> values(kSize * kSize);
    double sum = 0.0, sumSquares = 0.0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Periods match the canvas, so the map tiles without seams.
            const float v = coarse.fractal(x * 16.0f / kSize, y * 16.0f / kSize, 4) +
                            0.5f * fine.at(x * 64.0f / kSize, y * 64.0f / kSize);
            values[y * kSize + x] = v;
            sum += v;
            sumSquares += v * v;
        }
    const double mean = sum / values.size();
    const double deviation = std::sqrt(std::max(1e-12, sumSquares / values.size() - mean * mean));
    ImageCanvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float offset = std::clamp(static_cast<float>((values[y * kSize + x] - mean) / deviation) * kSpread,
                                            -kLimit, kLimit);
            const float grey = (128.0f + offset) / 255.0f;
            c.at(x, y) = Rgba{grey, grey, grey, 1.0f};
        }
    return c;
}
