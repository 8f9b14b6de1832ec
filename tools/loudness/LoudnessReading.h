#pragma once
// A programme's loudness and true peak as EBU R 128 meters read them, through libebur128, the
// implementation media tools rely on. For the media generator, the tests and the benchmarks;
// the game itself never measures.
#include <vector>

namespace loudness {

class LoudnessReading {
public:
    // Reads planar channels of equal length (1 = full scale; the shortest sets the length) at
    // sampleRate. A single channel is
    // a mono file, which the game plays on both speakers: it counts twice, as it is heard.
    LoudnessReading(const std::vector<std::vector<float>>& channels, int sampleRate);

    // Integrated (gated) loudness in LUFS; minus infinity when nothing passes the gates.
    double integrated() const { return integrated_; }
    // The loudest 3 s window (short-term) and 400 ms window (momentary), their ends stepped by
    // 100 ms, in LUFS; minus infinity when the programme is shorter than the window.
    double loudestShortTerm() const { return loudestShortTerm_; }
    double loudestMomentary() const { return loudestMomentary_; }
    // The largest true peak of the channels (4x oversampled), 1 = full scale; 0 when silent.
    double truePeak() const { return truePeak_; }
    double truePeakDb() const;

private:
    double integrated_;
    double loudestShortTerm_;
    double loudestMomentary_;
    double truePeak_ = 0.0;
};

} // namespace loudness
