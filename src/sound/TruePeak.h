#pragma once
// The true peak of a sampled signal: the largest magnitude it reaches between the samples as
// well as at them, read by 4x oversampling the way loudness meters read it. The media generator
// levels every sound on it; the tests and benchmarks check levels with the same reading.
#include <vector>

namespace sound {

constexpr int kTruePeakOversampling = 4;

// Largest absolute value of the signal interpolated to four times its rate (1 = full scale).
// Outside the buffer the signal is taken as silent. 0 for an empty buffer.
double truePeak(const std::vector<float>& samples);

// The signal interpolated to four times its rate: sample i of the input is output 4i, with three
// interpolated values after it. Exposed so that tests can check the interpolation itself.
std::vector<float> oversampled(const std::vector<float>& samples);

} // namespace sound
