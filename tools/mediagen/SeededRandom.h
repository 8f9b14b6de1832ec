#pragma once
// Seeded randomness for every generator. Never the C library's rand(): the media must come
// out the same on every run and on every machine, whatever else draws numbers.
#include <cstdint>

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    // splitmix64: every seed, 0 included, gives a full-quality sequence.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), from the top 53 bits.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [-1, 1).
    double bipolar() { return 2.0 * uniform() - 1.0; }
    // Uniform in [low, high).
    double range(double low, double high) { return low + (high - low) * uniform(); }
    // The same in single precision, for picture coordinates and colours.
    float rangef(float low, float high) { return static_cast<float>(range(low, high)); }
    // A whole number in [0, n).
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::uint64_t state_;
};
