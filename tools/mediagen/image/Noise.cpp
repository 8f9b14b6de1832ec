/*
 * Turns a seed into repeatable gradient noise, and hashes lattice points to numbers on their own.
 * The constructor shuffles a table of 256 entries; at() looks up a gradient from it at the four
 * corners of a cell and blends them, and fractal() sums at() over several scales. Nothing changes
 * after construction, so equal seeds and periods give equal pictures.
 */
#include "Noise.h"

#include <cmath>
#include <utility>

// A period of zero or less falls back to 256, which also keeps the modulo in gradientDot() from
// dividing by zero.
PerlinNoise::PerlinNoise(std::uint64_t seed, int period) : period_(period > 0 ? period : 256) {
    for (int i = 0; i < 256; ++i)
        permutation_[i] = static_cast<unsigned char>(i);
    SeededRandom rng(seed);
    for (int i = 255; i > 0; --i)
        std::swap(permutation_[i], permutation_[rng.next() % static_cast<std::uint64_t>(i + 1)]);
}

float PerlinNoise::gradientDot(int ix, int iy, float dx, float dy) const {
    // The second modulo handles cells left of zero: with a period of 8, -1 gives -1, then 7, so
    // the tiling carries on through negative coordinates.
    ix = ((ix % period_) + period_) % period_;
    iy = ((iy % period_) + period_) % period_;
    const int h = permutation_[(permutation_[ix & 255] + iy) & 255];
    // Eight gradient directions.
    static const float kGradients[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                           {0.7071f, 0.7071f}, {-0.7071f, 0.7071f},
                                           {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
    return kGradients[h & 7][0] * dx + kGradients[h & 7][1] * dy;
}

float PerlinNoise::at(float x, float y) const {
    // Floor, not a bare cast, keeps the fraction in 0..1 below zero: -0.5 lies in cell -1 at 0.5.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    const float u = fade(fx), v = fade(fy);
    const float n00 = gradientDot(ix, iy, fx, fy);
    const float n10 = gradientDot(ix + 1, iy, fx - 1, fy);
    const float n01 = gradientDot(ix, iy + 1, fx, fy - 1);
    const float n11 = gradientDot(ix + 1, iy + 1, fx - 1, fy - 1);
    const float top = n00 + (n10 - n00) * u, bottom = n01 + (n11 - n01) * u;
    // Mid-cell, four diagonal gradients pointing inwards give 0.7071, which the factor brings to
    // about 0.99.
    return (top + (bottom - top) * v) * 1.4f;
}

// Needs at least one octave, or the final division is 0 / 0. Doubling the frequency keeps a whole
// number of periods, so the sum tiles too.
float PerlinNoise::fractal(float x, float y, int octaves) const {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f, frequency = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += at(x * frequency, y * frequency) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return sum / total;
}

float noiseHash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x27d4eb2du) ^ (static_cast<std::uint32_t>(y) * 0x165667b1u);
    h = (h ^ (h >> 15)) * 0x2c1b3c6du;
    h = (h ^ (h >> 12)) * 0x297a2d39u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the result cannot round up to 1.
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}
