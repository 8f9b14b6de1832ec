/*
 * Keeps a picture as rows of float pixels and paints, filters and saves it. Each shape method
 * hands fillShape a bounding box and a signed-distance function; fillShape turns distance into
 * coverage and blend composites the colour, as it also does for drawOver. Stored colour is
 * straight alpha, so blur and downscaled weight colour by alpha while averaging and divide it out
 * afterwards. save turns the result into 8-bit pixels and passes them to writeImageFile.
 */
#include "ImageCanvas.h"

#include "ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace irr;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float smoothstep(float edge0, float edge1, float v) {
    // The edges must differ, since their difference is the divisor. With edges 0 and 10, v = 2.5
    // gives t = 0.25 and a result of 0.15625; edges given in falling order make a falling ramp.
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

Rgba rgb(int r, int g, int b, float alpha) { return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, alpha}; }

Rgba mix(const Rgba& from, const Rgba& to, float t) {
    return Rgba{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
}

Rgba scaled(const Rgba& colour, float factor) {
    return Rgba{colour.r * factor, colour.g * factor, colour.b * factor, colour.a};
}

Rgba withAlpha(const Rgba& colour, float alpha) { return Rgba{colour.r, colour.g, colour.b, alpha}; }

float distanceToSegment(Point p, Point a, Point b) {
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float apx = p.x - a.x, apy = p.y - a.y;
    const float lengthSquared = abx * abx + aby * aby;
    // t is where p projects onto the segment, held to its ends. For a = (0, 0), b = (10, 0), p =
    // (13, 4), t is clamped from 1.3 to 1 and the distance is 5. A segment of no length takes t =
    // 0, which measures to the point a.
    const float t = lengthSquared > 0.0f ? clamp01((apx * abx + apy * aby) / lengthSquared) : 0.0f;
    const float dx = apx - abx * t, dy = apy - aby * t;
    return std::sqrt(dx * dx + dy * dy);
}

float polygonDistance(const std::vector<Point>& v, Point p) {
    // Distance to the nearest edge, negative when an even-odd crossing test says inside.
    float best = 1e30f;
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the closing edge is included. With no
    // vertices the loop never runs and the result stays 1e30, far outside.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        best = std::min(best, distanceToSegment(p, v[j], v[i]));
        // Only an edge with its ends on different sides of the horizontal through p can flip the
        // flag. The strict comparison puts a vertex lying on that line on one side, so two edges
        // meeting there are not miscounted, and it keeps the division below from meeting a level
        // edge.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -best : best;
}

ImageCanvas::ImageCanvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void ImageCanvas::blend(int x, int y, const Rgba& c, float coverage) {
    if (!contains(x, y))
        return;
    const float sa = clamp01(c.a * coverage);
    // Leaving here for zero alpha also keeps outA above zero for the divisions below.
    if (sa <= 0.0f)
        return;
    Rgba& d = at(x, y);
    // The old pixel shows through only where the new one does not cover it. Half-covering red on
    // opaque blue gives keep = 0.5, outA = 1 and an even mix; on a fully transparent pixel keep is
    // 0, so the new colour is taken unmixed.
    const float keep = d.a * (1.0f - sa);
    const float outA = sa + keep;
    d.r = (c.r * sa + d.r * keep) / outA;
    d.g = (c.g * sa + d.g * keep) / outA;
    d.b = (c.b * sa + d.b * keep) / outA;
    d.a = outA;
}

void ImageCanvas::fillShape(float x0, float y0, float x1, float y1, const Distance& distance,
                            const Rgba& colour, float softness) {
    // The lower bound keeps the divisor of the ramp above zero when softness is 0.
    const float soft = std::max(softness, 0.05f);
    // The ramp reaches half of soft beyond the shape, so the box is widened before it is clipped
    // to the canvas. A shape wholly off the canvas leaves an empty range.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - soft)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - soft)));
    const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1 + soft)));
    const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1 + soft)));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Distances are taken at the pixel's centre, hence the half pixel.
            const float d = distance(x + 0.5f, y + 0.5f);
            // The edge itself gets half coverage. With soft = 4, d = -2 is full, d = 1 gives 0.25
            // and d = 2 gives nothing.
            const float coverage = clamp01(0.5f - d / soft);
            if (coverage > 0.0f)
                blend(x, y, colour, coverage);
        }
}

void ImageCanvas::disc(float cx, float cy, float radius, const Rgba& colour, float softness) {
    fillShape(cx - radius, cy - radius, cx + radius, cy + radius,
              [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; }, colour, softness);
}

void ImageCanvas::ellipse(float cx, float cy, float rx, float ry, float angle, const Rgba& colour,
                          float softness) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The larger radius bounds the ellipse at any angle, so the box needs no rotation.
    const float reach = std::max(rx, ry);
    fillShape(cx - reach, cy - reach, cx + reach, cy + reach,
              [=](float x, float y) {
                  // The point is turned back by the angle into the ellipse's own axes, then
                  // divided by the radii, which must not be zero. For radii 20 and 10, a point 30
                  // along the long axis has u = 1.5 and distance 5 rather than the true 10, so
                  // soft edges spread wider there.
                  const float u = ((x - cx) * c + (y - cy) * s) / rx;
                  const float v = (-(x - cx) * s + (y - cy) * c) / ry;
                  // Scaled radial distance: exact on circles, close enough on ellipses.
                  return (std::sqrt(u * u + v * v) - 1.0f) * std::min(rx, ry);
              },
              colour, softness);
}

void ImageCanvas::line(float x0, float y0, float x1, float y1, float thickness, const Rgba& colour,
                       float softness) {
    const float r = thickness * 0.5f;
    fillShape(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
              [=](float x, float y) { return distanceToSegment({x, y}, {x0, y0}, {x1, y1}) - r; }, colour,
              softness);
}

void ImageCanvas::polyline(const std::vector<Point>& points, float thickness, const Rgba& colour,
                           float softness) {
    // A single point paints nothing here, whereas line() with equal ends paints a dot.
    if (points.size() < 2)
        return;
    const float r = thickness * 0.5f;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    fillShape(x0 - r, y0 - r, x1 + r, y1 + r,
              [&points, r](float x, float y) {
                  // The nearest segment decides, and each pixel is blended once. Drawing the
                  // segments one by one would darken the joints of a translucent stroke.
                  float best = 1e30f;
                  for (size_t i = 1; i < points.size(); ++i)
                      best = std::min(best, distanceToSegment({x, y}, points[i - 1], points[i]));
                  return best - r;
              },
              colour, softness);
}

void ImageCanvas::polygon(const std::vector<Point>& points, const Rgba& colour, float softness) {
    // This also keeps the untouched 1e30 limits below from reaching fillShape.
    if (points.size() < 3)
        return;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    fillShape(x0, y0, x1, y1, [&points](float x, float y) { return polygonDistance(points, {x, y}); },
              colour, softness);
}

void ImageCanvas::roundedRect(float x0, float y0, float x1, float y1, float radius, const Rgba& colour,
                              float softness) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // Half sizes of the inner rectangle left after taking the corner radius off each side. They
    // stay non-negative while radius is at most half the shorter side.
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    fillShape(x0, y0, x1, y1,
              [=](float x, float y) {
                  // qx and qy say how far the point lies beyond that inner rectangle. For a box of
                  // 100 by 60 with radius 10, the point (95, 30) gives qx = 5, qy = -20 and a
                  // distance of -5, five pixels inside the right edge.
                  const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
                  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
                  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
              },
              colour, softness);
}

void ImageCanvas::blur(float sigma) {
    if (sigma <= 0.0f)
        return;
    // Weights past three sigmas are negligible. A sigma of 1.5 gives radius 5 and 11 weights.
    const int radius = static_cast<int>(std::ceil(sigma * 3.0f));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-0.5f * i * i / (sigma * sigma));
    // The cut-off, sampled curve does not sum to 1 by itself; without this, flat areas would
    // change brightness and alpha.
    for (float& k : kernel)
        k /= sum;

    // Premultiplied, so transparent pixels do not bleed their (meaningless) colour.
    std::vector<Rgba> pre(pixels_.size()), tmp(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Rgba& p = pixels_[i];
        pre[i] = Rgba{p.r * p.a, p.g * p.a, p.b * p.a, p.a};
    }
    // src and dst must be different buffers, because later pixels still need their neighbours'
    // unblurred values.
    auto pass = [&](const std::vector<Rgba>& src, std::vector<Rgba>& dst, bool horizontal) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                Rgba acc;
                for (int k = -radius; k <= radius; ++k) {
                    // Repeating the border pixel keeps the weights summing to 1, so the picture
                    // does not fade at its edges.
                    const int sx = horizontal ? std::clamp(x + k, 0, width_ - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + k, 0, height_ - 1);
                    const Rgba& s = src[static_cast<size_t>(sy) * width_ + sx];
                    const float w = kernel[k + radius];
                    acc.r += s.r * w, acc.g += s.g * w, acc.b += s.b * w, acc.a += s.a * w;
                }
                dst[static_cast<size_t>(y) * width_ + x] = acc;
            }
    };
    // One pass along rows and one along columns equal the full square kernel: at radius 5 that is
    // 22 samples a pixel instead of 121. The second pass writes back into pre, where the result is
    // read.
    pass(pre, tmp, true);
    pass(tmp, pre, false);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Rgba& p = pre[i];
        // Back to straight alpha. Nearly transparent pixels become clear black instead of being
        // divided by almost nothing.
        pixels_[i] = p.a > 1e-6f ? Rgba{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : Rgba{};
    }
}

ImageCanvas ImageCanvas::dilatedAlpha(float radius) const {
    // Reads come from this canvas and writes go to the copy, so growth does not feed on itself.
    // Colours stay as they were; only alpha changes.
    ImageCanvas out(*this);
    const int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float best = 0.0f;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    // The canvas does not grow, so a shape closer to the border than radius has
                    // its rim cut off there.
                    if (!contains(sx, sy))
                        continue;
                    // Coverage falls off over the last pixel of the radius, for a smooth rim.
                    const float reach = clamp01(radius + 0.5f - std::sqrt(float(dx * dx + dy * dy)));
                    // With radius 2.5, a neighbour 2 pixels away counts in full, one at distance
                    // 2.24 by about 0.76 and one at 3 not at all.
                    best = std::max(best, at(sx, sy).a * reach);
                }
            out.at(x, y).a = best;
        }
    return out;
}

ImageCanvas ImageCanvas::tinted(const Rgba& colour) const {
    ImageCanvas out(*this);
    // The tint's own alpha multiplies the pixel's: 0.5 under a tint of 0.8 becomes 0.4.
    for (Rgba& p : out.pixels_)
        p = Rgba{colour.r, colour.g, colour.b, p.a * colour.a};
    return out;
}

void ImageCanvas::drawOver(const ImageCanvas& top, int dx, int dy, float opacity) {
    for (int y = 0; y < top.height_; ++y)
        for (int x = 0; x < top.width_; ++x) {
            // Any offset will do, negative ones included, since blend drops pixels that land
            // outside.
            const Rgba& p = top.at(x, y);
            if (p.a > 0.0f)
                blend(x + dx, y + dy, p, opacity);
        }
}

void ImageCanvas::scaleAlpha(float factor) {
    for (Rgba& p : pixels_)
        p.a = clamp01(p.a * factor);
}

ImageCanvas ImageCanvas::downscaled(int width, int height) const {
    ImageCanvas out(width, height);
    // Source pixels per new pixel, often a fraction; width and height must be above zero. From 5
    // pixels to 2, sx is 2.5, and the first new pixel takes source pixels 0, 1 and 2 with weights
    // 1, 1 and 0.5.
    const float sx = float(width_) / width, sy = float(height_) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float left = x * sx, right = left + sx, top = y * sy, bottom = top + sy;
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
            // The test against height_ stops rounding in bottom from reading past the last row;
            // the column loop does the same with width_.
            for (int v = int(top); v < height_ && v < bottom; ++v)
                for (int u = int(left); u < width_ && u < right; ++u) {
                    // The part of source pixel (u, v) inside the new pixel's footprint.
                    const float w = (std::min(right, u + 1.0f) - std::max(left, float(u))) *
                                    (std::min(bottom, v + 1.0f) - std::max(top, float(v)));
                    const Rgba& p = at(u, v);
                    r += p.r * p.a * w;
                    g += p.g * p.a * w;
                    b += p.b * p.a * w;
                    a += p.a * w;
                }
            // Colour is divided by the summed alpha but alpha by the area. One opaque white pixel
            // among four clear ones' worth of area stays white, with alpha 0.25.
            if (a > 0.0f)
                out.at(x, y) = Rgba{r / a, g / a, b / a, a / (sx * sy)};
        }
    return out;
}

ImageCanvas ImageCanvas::withOutline(float radius, const Rgba& colour) const {
    // The grown silhouette is filled, not hollow, so its colour also shows through translucent
    // parts of the picture drawn over it.
    ImageCanvas out = dilatedAlpha(radius).tinted(colour);
    out.drawOver(*this);
    return out;
}

bool ImageCanvas::save(video::IVideoDriver* driver, const std::string& path, int quality) const {
    // The comparison is exact, so the extension must be in lower case.
    const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    const bool keepAlpha = ext == ".png" || ext == ".tga";
    auto byte = [](float v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0f)); };
    const ImageCanvas bled = keepAlpha ? withColourBledOut() : *this;
    RgbaPixels pixels(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Rgba& p = bled.at(x, y);
            unsigned char* out = pixels.at(x, y);
            out[0] = byte(p.r);
            out[1] = byte(p.g);
            out[2] = byte(p.b);
            // Without alpha, colours are stored as they are and not composited on a background, so
            // a canvas meant for .jpg or .bmp should be painted opaque first.
            out[3] = keepAlpha ? byte(p.a) : 255;
        }
    return writeImageFile(driver, pixels, path, quality);
}

ImageCanvas ImageCanvas::withColourBledOut() const {
    // Filtered textures mix the colour of transparent neighbours into the edge: give the
    // transparent pixels the colour of the shape next to them instead of black.
    constexpr float kVisible = 0.5f / 255.0f;
    // Each pass extends the colour by one pixel, so it reaches six pixels out. kVisible is half an
    // 8-bit step: alpha below it is written as 0 by save.
    constexpr int kPasses = 6;
    ImageCanvas out(*this);
    std::vector<char> known(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i)
        known[i] = pixels_[i].a > kVisible;
    for (int pass = 0; pass < kPasses; ++pass) {
        // Pixels filled in this pass are marked in next only, so they lend no colour until the
        // following pass and the ring grows evenly whatever the scan order.
        std::vector<char> next = known;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const size_t i = static_cast<size_t>(y) * width_ + x;
                if (known[i])
                    continue;
                Rgba sum;
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sx = x + dx, sy = y + dy;
                        if (!contains(sx, sy) || !known[static_cast<size_t>(sy) * width_ + sx])
                            continue;
                        const Rgba& n = out.at(sx, sy);
                        sum.r += n.r, sum.g += n.g, sum.b += n.b;
                        ++count;
                    }
                if (count > 0) {
                    // Only colour is lent; alpha stays 0, so the visible shape does not grow.
                    out.pixels_[i] = Rgba{sum.r / count, sum.g / count, sum.b / count, 0.0f};
                    next[i] = 1;
                }
            }
        known.swap(next);
    }
    // Pixels the passes did not reach all become clear black, dropping any leftover colour.
    for (size_t i = 0; i < pixels_.size(); ++i)
        if (!known[i])
            out.pixels_[i] = Rgba{};
    return out;
}
