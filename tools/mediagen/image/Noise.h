#pragma once
// Noise for the picture generators, all of it seeded.
#include "SeededRandom.h"

#include <cstdint>

// Gradient noise on a lattice of unit cells, about -1..1. With a period (in cells) the
// noise tiles: noise(x + period, y) == noise(x, y).
class PerlinNoise {
public:
    explicit PerlinNoise(std::uint64_t seed, int period = 256);
    float at(float x, float y) const;
    // Octaves of halving amplitude and doubling frequency, scaled back to about -1..1.
    float fractal(float x, float y, int octaves) const;

private:
    float gradientDot(int ix, int iy, float dx, float dy) const;

    int period_;
    unsigned char permutation_[256];
};

// A hash of a lattice point to [0, 1), for per-brick or per-tuft variation.
float noiseHash(int x, int y, std::uint32_t seed);
