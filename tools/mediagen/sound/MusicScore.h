#pragma once
// The tune as written: its meter, its bars (a chord name and melody tokens each) in the
// order they are played, and the parsing of those names into pitches.
#include "Synth.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace music {

// A sixteenth note in whole samples, so bars and the loop land exactly on samples:
// 5088 samples per sixteenth is 130.01 beats per minute.
constexpr std::size_t kSamplesPerStep = 5088;
constexpr int kStepsPerBar = 8; // 2/4
constexpr int kBarsPerSection = 16;
constexpr int kSections = 3;
constexpr int kBars = kBarsPerSection * kSections;
constexpr std::size_t kLoopSamples = kSamplesPerStep * kStepsPerBar * kBars;
constexpr double kStepSeconds = static_cast<double>(kSamplesPerStep) / synth::kSampleRate;

struct Bar {
    const char* chord;
    const char* melody; // "pitch.steps" tokens, "r" is a rest; eight steps a bar
};

struct Section {
    const std::array<Bar, kBarsPerSection>* bars;
    bool harmony;
    bool glockenspiel;
};

// The form, section by section; the loop's last bar is replaced by the turnaround.
extern const Section kForm[kSections];
extern const Bar kLoopTurnaround;

struct Note {
    int midi; // -1 for a rest
    int step; // from the start of the loop
    int steps;
};

struct Chord {
    int root;      // pitch class
    bool seventh;  // dominant seventh
};

// False with a message on stderr for a name or bar that does not parse.
bool parseChord(const std::string& name, Chord& chord);
bool parseMelody(const Bar& bar, int firstStep, std::vector<Note>& notes);

// Diatonic third below in C major; a major third below for chromatic notes.
int thirdBelow(int midi);

} // namespace music
