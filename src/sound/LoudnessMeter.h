#pragma once
// Loudness as broadcast and game-audio meters read it: K-weighted power over 400 ms blocks,
// gated at -70 LUFS and then 10 LU below the ungated mean (integrated), and the loudest
// 3 s window (short-term). Used by the tests and the benchmarks to check the game's mix.
#include <cstddef>
#include <vector>

namespace sound {

class LoudnessMeter {
public:
    // One buffer per channel (left and right are weighted alike), equal lengths, 1 = full scale.
    LoudnessMeter(const std::vector<std::vector<float>>& channels, int sampleRate);

    // Integrated loudness in LUFS; minus infinity when no block reaches the absolute gate.
    double integrated() const;
    // The loudest 3 s window, its start stepped by 100 ms, in LUFS; minus infinity when the
    // signal is shorter than 3 s.
    double loudestShortTerm() const;

    // One second-order section of the K-weighting filter (a0 = 1).
    struct Section {
        double b0, b1, b2, a1, a2;
    };
    // The head's high shelf, then the high-pass, at a sample rate.
    static Section shelf(int sampleRate);
    static Section highPass(int sampleRate);

private:
    // Mean power of the 100 ms segments [first, first + count).
    double windowPower(size_t first, size_t count) const;

    std::vector<double> segmentPower_; // K-weighted mean square per whole 100 ms, channels summed
};

} // namespace sound
