// "funtime": a cheerful polka in C major, 2/4 at about 130 beats per minute, 48 bars
// (A, B in the subdominant, A again with a harmony voice). Accordion-like lead, oom-pah
// tuba and chords, glockenspiel sparkle and light drums. Every note's tail is wrapped
// around to the start and the reverb runs in its steady state, so the file loops
// without a seam.
#include "Music.h"

#include "OggEncoder.h"
#include "Synth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

using namespace synth;

namespace {

// A sixteenth note in whole samples, so bars and the loop land exactly on samples:
// 5088 samples per sixteenth is 130.01 beats per minute.
constexpr std::size_t kSamplesPerStep = 5088;
constexpr int kStepsPerBar = 8; // 2/4
constexpr int kBarsPerSection = 16;
constexpr int kSections = 3;
constexpr int kBars = kBarsPerSection * kSections;
constexpr std::size_t kLoopSamples = kSamplesPerStep * kStepsPerBar * kBars;
constexpr double kStepSeconds = static_cast<double>(kSamplesPerStep) / kSampleRate;
constexpr float kVorbisQuality = 0.3f;
constexpr double kMusicPeakDb = -15.5; // just under the effects (Sounds.cpp); room for the encoder's ringing

struct Bar {
    const char* chord;
    const char* melody; // "pitch.steps" tokens, "r" is a rest; eight steps a bar
};

// Theme: a chromatic neighbour figure, answered a sixth higher.
const std::array<Bar, kBarsPerSection> kThemeA = {{
    {"C", "g4.1 f#4.1 g4.1 a4.1 g4.2 e4.2"},
    {"C", "c5.2 g4.2 e4.2 c4.2"},
    {"G7", "f4.1 e4.1 f4.1 g4.1 f4.2 d4.2"},
    {"C", "e4.2 c4.2 e4.2 g4.2"},
    {"C", "g4.1 f#4.1 g4.1 a4.1 g4.2 e4.2"},
    {"F", "a4.2 c5.2 f5.2 c5.2"},
    {"G", "b4.2 a4.2 g4.2 f#4.2"},
    {"G7", "g4.2 a4.2 b4.2 d5.2"},
    {"C", "e5.1 d#5.1 e5.1 f5.1 e5.2 c5.2"},
    {"C", "g5.2 e5.2 c5.2 g4.2"},
    {"G7", "d5.1 c#5.1 d5.1 e5.1 f5.2 d5.2"},
    {"C", "e5.2 g5.2 c5.4"},
    {"F", "a4.1 g#4.1 a4.1 b4.1 c5.2 a4.2"},
    {"C", "g4.1 f#4.1 g4.1 a4.1 g4.2 e4.2"},
    {"G7", "d4.2 f4.2 b4.2 d5.2"},
    {"C", "c5.2 g4.2 c5.2 r.2"},
}};

// Trio in F: running arpeggios, back to C through G7.
const std::array<Bar, kBarsPerSection> kThemeB = {{
    {"F", "f4.1 a4.1 c5.1 a4.1 f4.1 a4.1 c5.1 a4.1"},
    {"F", "f5.2 e5.2 d5.2 c5.2"},
    {"C7", "e4.1 g4.1 bb4.1 g4.1 e4.1 g4.1 bb4.1 g4.1"},
    {"F", "a4.2 c5.2 f4.4"},
    {"F", "f4.1 a4.1 c5.1 a4.1 f4.1 a4.1 c5.1 a4.1"},
    {"Bb", "d5.2 f5.2 d5.2 bb4.2"},
    {"C7", "c5.2 bb4.2 a4.2 g4.2"},
    {"C7", "e4.2 g4.2 bb4.2 c5.2"},
    {"F", "f4.1 a4.1 c5.1 a4.1 f4.1 a4.1 c5.1 a4.1"},
    {"F", "f5.2 e5.2 d5.2 c5.2"},
    {"C7", "e4.1 g4.1 bb4.1 g4.1 e4.1 g4.1 bb4.1 g4.1"},
    {"F", "a4.2 c5.2 f5.4"},
    {"Bb", "d5.1 c#5.1 d5.1 e5.1 f5.2 d5.2"},
    {"F", "c5.1 b4.1 c5.1 d5.1 c5.2 a4.2"},
    {"G7", "b4.2 d5.2 f5.2 d5.2"},
    {"G7", "b4.1 c5.1 d5.1 c5.1 b4.1 a4.1 g4.1 f4.1"},
}};

// The last bar climbs back into the theme's first note for the loop.
const Bar kLoopTurnaround = {"C", "c5.2 g4.2 e4.2 f#4.2"};

struct Note {
    int midi; // -1 for a rest
    int step; // from the start of the loop
    int steps;
};

struct Chord {
    int root;      // pitch class
    bool seventh;  // dominant seventh
};

struct Section {
    const std::array<Bar, kBarsPerSection>* bars;
    bool harmony;
    bool glockenspiel;
};

const Section kForm[kSections] = {{&kThemeA, false, false}, {&kThemeB, false, true}, {&kThemeA, true, true}};

bool failed(const std::string& what) {
    std::fprintf(stderr, "mediagen: music score: %s\n", what.c_str());
    return false;
}

int pitchClassOf(char letter) {
    static const int kClasses[] = {9, 11, 0, 2, 4, 5, 7}; // a..g
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return lower >= 'a' && lower <= 'g' ? kClasses[lower - 'a'] : -1;
}

// "f#4" -> 66, "bb4" -> 70, "r" -> -1; false on anything else.
bool parsePitch(const std::string& name, int& midi) {
    if (name == "r") {
        midi = -1;
        return true;
    }
    int pitchClass = name.empty() ? -1 : pitchClassOf(name[0]);
    std::size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++pitchClass;
        ++i;
    } else if (i < name.size() && name[i] == 'b') {
        --pitchClass;
        ++i;
    }
    if (pitchClass < -1 || i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
        return false;
    midi = 12 * (name[i] - '0' + 1) + pitchClass;
    return true;
}

bool parseChord(const std::string& name, Chord& chord) {
    int root = name.empty() ? -1 : pitchClassOf(name[0]);
    std::size_t i = 1;
    if (i < name.size() && (name[i] == 'b' || name[i] == '#'))
        root += name[i++] == 'b' ? -1 : 1;
    chord.seventh = i < name.size() && name[i] == '7';
    if (chord.seventh)
        ++i;
    if (root < -1 || i != name.size())
        return false;
    chord.root = (root + 12) % 12;
    return true;
}

bool parseMelody(const Bar& bar, int firstStep, std::vector<Note>& notes) {
    std::istringstream tokens(bar.melody);
    std::string token;
    int step = firstStep;
    while (tokens >> token) {
        const std::size_t dot = token.find('.');
        Note note{};
        if (dot == std::string::npos || !parsePitch(token.substr(0, dot), note.midi))
            return failed("bad note \"" + token + "\"");
        note.steps = std::atoi(token.c_str() + dot + 1);
        if (note.steps <= 0)
            return failed("bad length in \"" + token + "\"");
        note.step = step;
        step += note.steps;
        notes.push_back(note);
    }
    if (step - firstStep != kStepsPerBar)
        return failed(std::string("bar \"") + bar.melody + "\" is not " + std::to_string(kStepsPerBar) + " steps");
    return true;
}

double hzOf(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Diatonic third below in C major; a major third below for chromatic notes.
int thirdBelow(int midi) {
    static const int kScale[] = {0, 2, 4, 5, 7, 9, 11};
    const int pitchClass = midi % 12;
    for (int degree = 0; degree < 7; ++degree) {
        if (kScale[degree] == pitchClass) {
            const int target = kScale[(degree + 5) % 7];
            return midi - ((pitchClass - target + 12) % 12);
        }
    }
    return midi - 4;
}

// --- instruments ----------------------------------------------------------------

// Two slightly detuned reeds, as in a musette accordion.
Buffer reed(int midi, double gateSeconds, double brightness) {
    const double hz = hzOf(midi);
    const double release = 0.05;
    Oscillator reed1, reed2, body;
    Biquad tone;
    tone.setLowpass(std::min(hz * brightness, 5000.0), 0.8);
    Buffer note(samplesFor(gateSeconds + release));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        const double raw = 0.5 * reed1.saw(hz * 1.0025) + 0.35 * reed2.square(hz * 0.9975, 0.4) + 0.3 * body.sine(hz);
        const double accent = 0.8 + 0.2 * std::exp(-t / 0.08);
        note[i] = tone.process(static_cast<float>(raw)) *
                  static_cast<float>(accent * attackHoldRelease(t, 0.008, gateSeconds + release, release));
    }
    return note;
}

// A tuba-like "oom": a brassy blat that darkens quickly over a round fundamental.
Buffer tuba(int midi, double gateSeconds) {
    const double hz = hzOf(midi);
    const double release = 0.06;
    Oscillator brass, round;
    OnePoleLowpass tone1, tone2;
    Buffer note(samplesFor(gateSeconds + release));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        const double cutoff = 220.0 + 1100.0 * std::exp(-t / 0.035);
        const float blat = tone2.process(tone1.process(brass.saw(hz), cutoff), cutoff);
        const double envelope =
            attackHoldRelease(t, 0.012, gateSeconds + release, release) * (0.55 + 0.45 * std::exp(-t / 0.12));
        note[i] = static_cast<float>((1.2 * blat + 0.7 * round.sine(hz)) * envelope);
    }
    return note;
}

Buffer glockenspiel(int midi) {
    const double hz = hzOf(midi);
    Oscillator partial1, partial2, partial3;
    Buffer note(samplesFor(0.7));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        note[i] = static_cast<float>(partial1.sine(hz) * attackDecay(t, 0.001, 0.22) +
                                     0.35 * partial2.sine(hz * 2.76) * attackDecay(t, 0.001, 0.06) +
                                     0.15 * partial3.sine(hz * 5.40) * attackDecay(t, 0.001, 0.025));
    }
    fadeEdges(note, 0.0, 0.05);
    return note;
}

Buffer kick() {
    Oscillator body;
    Buffer note(samplesFor(0.25));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        note[i] = body.sine(expGlide(140.0, 48.0, t / 0.06)) * attackDecay(t, 0.002, 0.07);
    }
    fadeEdges(note, 0.0, 0.03);
    return note;
}

Buffer snare(SeededRandom& random) {
    Biquad rattle;
    rattle.setBandpass(3000.0, 0.7);
    Oscillator body;
    Buffer note(samplesFor(0.18));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        note[i] = static_cast<float>(rattle.process(static_cast<float>(random.bipolar())) * attackDecay(t, 0.001, 0.045) +
                                     0.35 * body.sine(195.0) * attackDecay(t, 0.001, 0.03));
    }
    fadeEdges(note, 0.0, 0.03);
    return note;
}

Buffer hiHat(SeededRandom& random) {
    OnePoleHighpass air;
    Biquad shimmer;
    shimmer.setBandpass(9000.0, 1.0);
    Buffer note(samplesFor(0.06));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        note[i] = shimmer.process(air.process(static_cast<float>(random.bipolar()), 6000.0)) * attackDecay(t, 0.0005, 0.014);
    }
    fadeEdges(note, 0.0, 0.01);
    return note;
}

Buffer crash(SeededRandom& random) {
    OnePoleHighpass air;
    Biquad body;
    body.setBandpass(5500.0, 0.6);
    Buffer note(samplesFor(2.0));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        note[i] = body.process(air.process(static_cast<float>(random.bipolar()), 3000.0)) *
                  (attackDecay(t, 0.002, 0.5) * 0.8 + attackDecay(t, 0.002, 0.06) * 0.4);
    }
    fadeEdges(note, 0.0, 0.3);
    return note;
}

// --- mixing -------------------------------------------------------------------

// A stereo loop: whatever is added past the end continues at the start.
struct LoopTrack {
    Buffer left = Buffer(kLoopSamples, 0.0f);
    Buffer right = Buffer(kLoopSamples, 0.0f);

    // pan from -1 (left) to 1 (right), constant power.
    void add(const Buffer& sound, int step, float level, double pan) {
        const double angle = (pan + 1.0) * kPi / 4.0;
        const float gainLeft = level * static_cast<float>(std::cos(angle)) * 1.41421356f;
        const float gainRight = level * static_cast<float>(std::sin(angle)) * 1.41421356f;
        std::size_t at = (static_cast<std::size_t>(step) * kSamplesPerStep) % kLoopSamples;
        for (float sample : sound) {
            left[at] += gainLeft * sample;
            right[at] += gainRight * sample;
            if (++at == kLoopSamples)
                at = 0;
        }
    }
};

// A small Schroeder-style room: parallel damped combs into series all-passes.
class Room {
public:
    explicit Room(std::size_t spread) {
        static const std::size_t kCombs[] = {1116, 1188, 1277, 1356};
        static const std::size_t kAllPasses[] = {556, 441};
        for (std::size_t length : kCombs)
            combs_.push_back({Buffer(length + spread, 0.0f), 0, 0.0f});
        for (std::size_t length : kAllPasses)
            allPasses_.push_back({Buffer(length + spread, 0.0f), 0, 0.0f});
    }

    float process(float input) {
        constexpr float kFeedback = 0.8f;
        constexpr float kDamping = 0.35f;
        constexpr float kAllPassGain = 0.5f;
        float sum = 0.0f;
        for (Line& comb : combs_) {
            const float delayed = comb.samples[comb.position];
            comb.filtered = delayed * (1.0f - kDamping) + comb.filtered * kDamping;
            comb.samples[comb.position] = input + comb.filtered * kFeedback;
            comb.position = (comb.position + 1) % comb.samples.size();
            sum += delayed;
        }
        float output = sum * 0.25f;
        for (Line& allPass : allPasses_) {
            const float delayed = allPass.samples[allPass.position];
            allPass.samples[allPass.position] = output + delayed * kAllPassGain;
            allPass.position = (allPass.position + 1) % allPass.samples.size();
            output = delayed - output;
        }
        return output;
    }

private:
    struct Line {
        Buffer samples;
        std::size_t position;
        float filtered;
    };
    std::vector<Line> combs_;
    std::vector<Line> allPasses_;
};

// Adds the room to a looping signal: a first pass fills the reverb, the second pass
// (the one kept) then carries the end's reverb over into the start.
void addLoopedReverb(Buffer& channel, std::size_t spread, float wet) {
    Room room(spread);
    Buffer reverb(channel.size());
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < channel.size(); ++i)
            reverb[i] = room.process(channel[i]);
    for (std::size_t i = 0; i < channel.size(); ++i)
        channel[i] += wet * reverb[i];
}

// --- arrangement ----------------------------------------------------------------

struct BarPlan {
    Bar bar;
    Chord chord;
    const Section* section;
    int firstStep;
    bool fill; // last bar of a section: a snare run into the next
};

bool planBars(std::vector<BarPlan>& plan) {
    for (int index = 0; index < kBars; ++index) {
        const Section& section = kForm[index / kBarsPerSection];
        const int inSection = index % kBarsPerSection;
        BarPlan bar{(*section.bars)[inSection], {}, &section, index * kStepsPerBar, inSection == kBarsPerSection - 1};
        if (index == kBars - 1)
            bar.bar = kLoopTurnaround;
        if (!parseChord(bar.bar.chord, bar.chord))
            return failed(std::string("bad chord \"") + bar.bar.chord + "\"");
        plan.push_back(bar);
    }
    return true;
}

void addMelody(LoopTrack& track, const BarPlan& bar, const std::vector<Note>& notes) {
    for (const Note& note : notes) {
        if (note.midi < 0)
            continue;
        // Running sixteenths are legato; longer notes bounce (detached).
        const double gate = note.steps * kStepSeconds * (note.steps == 1 ? 0.95 : 0.7);
        track.add(reed(note.midi, gate, 7.0), note.step, 0.30f, 0.05);
        if (bar.section->harmony && note.steps >= 2)
            track.add(reed(thirdBelow(note.midi), gate, 5.0), note.step, 0.17f, -0.35);
        if (bar.section->glockenspiel)
            track.add(glockenspiel(note.midi + 12), note.step, 0.10f, 0.3);
    }
}

void addAccompaniment(LoopTrack& track, const BarPlan& bar) {
    const int root = bar.chord.root;
    // Oom: the root on the first beat, the fifth on the second.
    const int bassRoot = 40 + (root - 4 + 12) % 12;
    const int bassFifth = bassRoot + 7 <= 52 ? bassRoot + 7 : bassRoot - 5;
    track.add(tuba(bassRoot, 2.5 * kStepSeconds), bar.firstStep, 0.42f, 0.0);
    track.add(tuba(bassFifth, 2.5 * kStepSeconds), bar.firstStep + 4, 0.40f, 0.0);

    // Pah: short chords on the off-beats, voiced between F3 and E4.
    const int intervals[] = {0, 4, bar.chord.seventh ? 10 : 7};
    for (int offbeat : {2, 6}) {
        for (int interval : intervals) {
            const int pitchClass = (root + interval) % 12;
            const int midi = 53 + (pitchClass - 53 % 12 + 12) % 12;
            track.add(reed(midi, 0.6 * 2 * kStepSeconds, 4.0), bar.firstStep + offbeat, 0.085f, -0.3);
        }
    }
}

void addDrums(LoopTrack& track, const BarPlan& bar, SeededRandom& random, const Buffer& kickSound) {
    track.add(kickSound, bar.firstStep, 0.30f, 0.0);
    track.add(kickSound, bar.firstStep + 4, 0.25f, 0.0);
    for (int offbeat : {2, 6})
        track.add(snare(random), bar.firstStep + offbeat, 0.16f, 0.15);
    for (int step = 1; step < kStepsPerBar; step += 2)
        track.add(hiHat(random), bar.firstStep + step, 0.07f, 0.45);
    if (bar.fill)
        for (int step = 4; step < kStepsPerBar; ++step)
            track.add(snare(random), bar.firstStep + step, 0.12f + 0.05f * (step - 4), 0.15);
    if ((bar.firstStep / kStepsPerBar) % kBarsPerSection == 0)
        track.add(crash(random), bar.firstStep, 0.10f, -0.2);
}

} // namespace

bool writeMusic(const std::string& path) {
    std::vector<BarPlan> plan;
    if (!planBars(plan))
        return false;
    LoopTrack track;
    SeededRandom random(4242);
    const Buffer kickSound = kick();
    for (const BarPlan& bar : plan) {
        std::vector<Note> notes;
        if (!parseMelody(bar.bar, bar.firstStep, notes))
            return false;
        addMelody(track, bar, notes);
        addAccompaniment(track, bar);
        addDrums(track, bar, random, kickSound);
    }
    addLoopedReverb(track.left, 0, 0.12f);
    addLoopedReverb(track.right, 23, 0.12f);

    // Gentle saturation tames drum peaks so the mix can sit louder, then one gain for both sides.
    const float peak = std::max(peakOf(track.left), peakOf(track.right));
    for (Buffer* channel : {&track.left, &track.right})
        for (float& sample : *channel)
            sample = softClip(sample / peak, 1.4f);
    const float finalPeak = std::max(peakOf(track.left), peakOf(track.right));
    const float gain = static_cast<float>(std::pow(10.0, kMusicPeakDb / 20.0)) / finalPeak;
    for (Buffer* channel : {&track.left, &track.right})
        for (float& sample : *channel)
            sample *= gain;
    return writeOggVorbis(path, {track.left, track.right}, kVorbisQuality);
}
