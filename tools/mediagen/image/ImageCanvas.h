#pragma once
// A floating-point RGBA picture with the few painting operations the generated
// pictures need. Colours are straight (not premultiplied) alpha, 0..1 per channel.
// Shapes are painted from signed distances, so every edge is anti-aliased and can
// be made as soft as wanted.
#include <irrlicht.h>

#include <functional>
#include <string>
#include <vector>

struct Rgba {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// 8-bit colour components as written in the art notes, e.g. rgb(200, 135, 90).
Rgba rgb(int r, int g, int b, float alpha = 1.0f);
Rgba mix(const Rgba& from, const Rgba& to, float t);
Rgba scaled(const Rgba& colour, float factor); // rgb times factor, alpha kept
Rgba withAlpha(const Rgba& colour, float alpha);

struct Point {
    float x = 0.0f, y = 0.0f;
};

class ImageCanvas {
public:
    ImageCanvas(int width, int height, Rgba fill = Rgba{});

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Rgba& at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Source-over compositing of colour at the given coverage (0..1) onto one pixel.
    void blend(int x, int y, const Rgba& colour, float coverage);

    // Paints where the signed distance (pixels, negative inside) says the shape is, in
    // the box [x0, x1) x [y0, y1). softness is the width of the edge ramp in pixels.
    using Distance = std::function<float(float x, float y)>;
    void fillShape(float x0, float y0, float x1, float y1, const Distance& distance,
                   const Rgba& colour, float softness = 1.0f);

    void disc(float cx, float cy, float radius, const Rgba& colour, float softness = 1.0f);
    void ellipse(float cx, float cy, float rx, float ry, float angleRadians, const Rgba& colour,
                 float softness = 1.0f);
    // A stroke with round caps.
    void line(float x0, float y0, float x1, float y1, float thickness, const Rgba& colour,
              float softness = 1.0f);
    // A round-capped stroke through the points.
    void polyline(const std::vector<Point>& points, float thickness, const Rgba& colour,
                  float softness = 1.0f);
    void polygon(const std::vector<Point>& points, const Rgba& colour, float softness = 1.0f);
    void roundedRect(float x0, float y0, float x1, float y1, float radius, const Rgba& colour,
                     float softness = 1.0f);

    // Separable Gaussian blur of premultiplied colour; sigma in pixels.
    void blur(float sigma);
    // Alpha of every pixel becomes the largest alpha within radius (a grown silhouette).
    ImageCanvas dilatedAlpha(float radius) const;
    // A copy with every pixel's colour replaced, alpha kept (for outlines and shadows).
    ImageCanvas tinted(const Rgba& colour) const;
    // Composites another canvas over this one with its top-left at (dx, dy).
    void drawOver(const ImageCanvas& top, int dx = 0, int dy = 0, float opacity = 1.0f);
    // Multiplies every alpha by factor.
    void scaleAlpha(float factor);

    // A smaller copy: each new pixel averages the area it covers (premultiplied, so
    // transparent pixels lend no colour to the edges).
    ImageCanvas downscaled(int width, int height) const;

    // The canvas with a dark rim grown around its shape, drawn beneath it.
    ImageCanvas withOutline(float radius, const Rgba& colour) const;

    // Writes through Irrlicht's writers: .png and .tga keep alpha (A8R8G8B8), .jpg and .bmp
    // are 24-bit R8G8B8. quality is the jpeg quality. False with a message on failure.
    bool save(irr::video::IVideoDriver* driver, const std::string& path, int quality = 92) const;

private:
    ImageCanvas withColourBledOut() const;

    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// Signed distances (negative inside), for shapes built from pieces.
float distanceToSegment(Point p, Point a, Point b);
float polygonDistance(const std::vector<Point>& points, Point p);

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);
