// Particle sprites and splats: single shapes on transparent backgrounds, soft edges.
#include "ImagePainters.h"
#include "ImageShading.h"
#include "Noise.h"
#include "RoomGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kPi = static_cast<float>(room::kPi);

const Rgba kBloodRed = rgb(176, 8, 12);
const Rgba kDarkBlood = rgb(112, 0, 6);

// A closed outline whose radius wobbles with noise: the base of every splash.
std::vector<Point> wobblyOutline(float cx, float cy, float radius, float wobble, std::uint64_t seed,
                                 int points = 96) {
    const PerlinNoise noise(seed);
    std::vector<Point> outline;
    for (int i = 0; i < points; ++i) {
        const float a = i * 2.0f * kPi / points;
        const float r = radius * (1.0f + wobble * noise.fractal(1.6f * std::cos(a) + 5.0f, 1.6f * std::sin(a) + 5.0f, 3));
        outline.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return outline;
}

// Scales and moves points so they fill the square [margin, size - margin].
void fitInto(std::vector<Point>& points, float size, float margin) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const float scale = (size - 2 * margin) / std::max(x1 - x0, y1 - y0);
    const float ox = (size - (x1 - x0) * scale) * 0.5f, oy = (size - (y1 - y0) * scale) * 0.5f;
    for (Point& p : points)
        p = {ox + (p.x - x0) * scale, oy + (p.y - y0) * scale};
}

} // namespace

ImageCanvas paintBloodDrop() {
    constexpr int kSize = 32;
    ImageCanvas c(kSize, kSize);
    // A falling drop: round belly, pointed tail.
    c.fillShape(0, 0, kSize, kSize,
                [](float x, float y) {
                    const float belly = std::hypot(x - 16.0f, y - 19.5f) - 9.0f;
                    const float tail = polygonDistance({{16.0f, 2.5f}, {24.6f, 17.0f}, {7.4f, 17.0f}}, {x, y});
                    return std::min(belly, tail);
                },
                kBloodRed, 1.3f);
    shadeGlossy(c, 2.0f, 0.9f);
    return c;
}

ImageCanvas paintTubing(int variant) {
    constexpr int kSize = 48;
    std::vector<Point> path;
    if (variant == 0) {
        // A loose spiral of gut.
        for (int i = 0; i <= 80; ++i) {
            const float t = i / 80.0f;
            const float a = t * 3.3f * kPi, r = 3.0f + 15.0f * t;
            path.push_back({r * std::cos(a), r * std::sin(a)});
        }
    } else {
        // A looping length, like a dropped telephone cord.
        for (int i = 0; i <= 120; ++i) {
            const float t = i / 120.0f * 4.2f * kPi;
            path.push_back({2.4f * t - 6.5f * std::sin(t), -6.5f * std::cos(t) + 0.9f * t});
        }
    }
    fitInto(path, kSize, 6.5f);
    const Rgba pink = variant == 0 ? rgb(226, 112, 124) : rgb(208, 86, 104);
    ImageCanvas c(kSize, kSize);
    c.polyline(path, 8.5f, pink, 1.2f);
    shadeGlossy(c, 1.6f, 0.8f);
    // Creases across the tube every few pixels.
    for (size_t i = 6; i + 1 < path.size(); i += 7) {
        const float dx = path[i + 1].x - path[i].x, dy = path[i + 1].y - path[i].y;
        const float length = std::max(1e-3f, std::hypot(dx, dy));
        const float nx = -dy / length * 3.2f, ny = dx / length * 3.2f;
        c.line(path[i].x - nx, path[i].y - ny, path[i].x + nx, path[i].y + ny, 1.0f, rgb(120, 30, 45, 0.45f));
    }
    return c.withOutline(1.0f, rgb(96, 16, 28));
}

ImageCanvas paintFeather() {
    constexpr int kSize = 48;
    ImageCanvas c(kSize, kSize);
    // The quill runs diagonally with a slight bend; the vane is widest past its middle.
    auto spine = [](float t) { return Point{9.0f + 30.0f * t + 3.0f * std::sin(t * kPi), 41.0f - 34.0f * t + 2.0f * std::sin(t * kPi)}; };
    std::vector<Point> left, right;
    for (int i = 0; i <= 40; ++i) {
        const float t = 0.12f + 0.88f * i / 40.0f;
        const Point p = spine(t), q = spine(std::min(1.0f, t + 0.01f));
        const float dx = q.x - p.x, dy = q.y - p.y, length = std::max(1e-4f, std::hypot(dx, dy));
        const float nx = -dy / length, ny = dx / length;
        const float width = 9.5f * std::pow(std::max(0.0f, std::sin(kPi * (t - 0.12f) / 0.88f)), 0.7f);
        const float notch = (i == 14 || i == 15) ? 0.55f : 1.0f; // a split in the vane
        left.push_back({p.x + nx * width * notch, p.y + ny * width * notch});
        right.push_back({p.x - nx * width * 0.8f, p.y - ny * width * 0.8f});
    }
    std::vector<Point> vane = left;
    vane.insert(vane.end(), right.rbegin(), right.rend());
    c.polygon(vane, rgb(250, 250, 252), 1.4f);
    // Barbs: faint grey strokes sweeping back from the quill.
    for (int i = 3; i < 40; i += 3) {
        const Point p = spine(0.12f + 0.88f * i / 40.0f);
        c.line(p.x, p.y, left[i - 2].x, left[i - 2].y, 0.7f, rgb(190, 196, 210, 0.6f));
        c.line(p.x, p.y, right[i - 2].x, right[i - 2].y, 0.7f, rgb(200, 204, 216, 0.5f));
    }
    std::vector<Point> quill;
    for (int i = 0; i <= 20; ++i)
        quill.push_back(spine(i / 20.0f));
    c.polyline(quill, 1.6f, rgb(214, 206, 184));
    return c.withOutline(0.8f, rgb(150, 156, 170, 0.7f));
}

ImageCanvas paintSpider() {
    constexpr int kSize = 32;
    ImageCanvas c(kSize, kSize);
    const Rgba black = rgb(18, 16, 20);
    // Four bent legs a side: hip on the body, knee raised outwards, foot further out.
    for (int side = -1; side <= 1; side += 2)
        for (int leg = 0; leg < 4; ++leg) {
            const float hipY = 10.5f + leg * 2.2f;
            const float spread = (leg - 1.5f) * 4.2f;
            const Point hip{16.0f + side * 2.5f, hipY};
            const Point knee{16.0f + side * 9.5f, hipY - 5.0f + spread * 0.7f};
            const Point foot{16.0f + side * 14.0f, hipY + 1.5f + spread * 1.6f};
            c.polyline({hip, knee, foot}, 1.5f, black, 1.0f);
        }
    c.ellipse(16.0f, 20.5f, 6.0f, 7.5f, 0.0f, black, 1.2f); // abdomen
    c.disc(16.0f, 10.5f, 4.2f, black, 1.2f);                 // head
    c.ellipse(14.2f, 18.0f, 1.6f, 3.0f, 0.3f, rgb(110, 110, 130, 0.7f), 1.5f); // shine
    c.disc(14.6f, 9.2f, 1.1f, rgb(230, 40, 30));
    c.disc(17.4f, 9.2f, 1.1f, rgb(230, 40, 30));
    return c;
}

ImageCanvas paintDarkSplash() {
    constexpr int kSize = 48;
    ImageCanvas c(kSize, kSize);
    c.polygon(wobblyOutline(24, 24, 12.5f, 0.45f, 71), kDarkBlood, 1.3f);
    SeededRandom rng(72);
    for (int i = 0; i < 9; ++i) {
        const float a = rng.rangef(0, 2 * kPi), d = rng.rangef(14, 21), r = rng.rangef(1.0f, 2.8f);
        const float x = 24 + std::cos(a) * d, y = 24 + std::sin(a) * d;
        // Each droplet trails a thin spatter line back towards the centre.
        c.line(24 + std::cos(a) * (d - 7), 24 + std::sin(a) * (d - 7), x, y, r * 0.8f, kDarkBlood, 1.2f);
        c.disc(x, y, r, kDarkBlood, 1.2f);
    }
    shadeGlossy(c, 1.5f, 0.35f);
    c.scaleAlpha(0.95f);
    return c;
}

ImageCanvas paintBloodSmear(int variant) {
    constexpr int kWidth = 16, kHeight = 24;
    ImageCanvas c(kWidth, kHeight);
    const PerlinNoise edge(81 + variant);
    const float halfWidth = 3.6f + variant * 0.7f;
    const float slant = (variant - 1) * 0.8f;
    c.fillShape(0, 0, kWidth, kHeight,
                [&](float x, float y) {
                    const float centre = 8.0f + slant * (y - 12.0f) / 12.0f;
                    // Each side of the smear wanders on its own.
                    const float side = x < centre ? 0.5f : 7.5f;
                    const float w = halfWidth * (1.0f + 0.35f * edge.fractal(y / 5.0f, side, 2));
                    return std::fabs(x - centre) - w;
                },
                rgb(132, 2, 8), 1.5f);
    // Fade the ends, so stamps a few pixels apart join into one trail.
    for (int y = 0; y < kHeight; ++y) {
        const float fade = smoothstep(0.0f, 5.0f, y + 0.5f) * smoothstep(0.0f, 5.0f, kHeight - y - 0.5f);
        for (int x = 0; x < kWidth; ++x)
            c.at(x, y).a *= 0.8f * fade;
    }
    // Streaks down the smear and a fleck or two beside it.
    SeededRandom rng(84 + variant);
    for (int i = 0; i < 2; ++i) {
        // One draw a statement, so every compiler draws in this order.
        const float radius = rng.rangef(0.7f, 1.2f);
        const float y = rng.rangef(5.0f, 19.0f);
        const bool leftSide = rng.uniform() < 0.5;
        const float x = leftSide ? rng.rangef(1.5f, 3.0f) : rng.rangef(13.0f, 14.5f);
        c.disc(x, y, radius, rgb(132, 2, 8, 0.8f));
    }
    for (int i = 0; i < 3; ++i) {
        const float x = 8.0f + rng.rangef(-halfWidth * 0.7f, halfWidth * 0.7f);
        c.line(x, 3, x + slant, 21, 0.9f, rgb(84, 0, 4, 0.35f));
    }
    return c;
}
