// "funtime", arranged: accordion-like lead, oom-pah tuba and chords, glockenspiel sparkle
// and light drums over the score. Every note's tail is wrapped around to the start and
// the reverb runs in its steady state, so the file loops without a seam.
#include "Music.h"

#include "MusicInstruments.h"
#include "MusicMixdown.h"
#include "MusicScore.h"
#include "OggEncoder.h"

#include <vector>

using namespace synth;
using namespace music;

namespace {

constexpr float kVorbisQuality = 0.3f;
constexpr double kMusicPeakDb = -14.5; // just under the effects (Sounds.cpp); room for the encoder's ringing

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
            return false;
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

    masterToPeak(track, kMusicPeakDb);
    return writeOggVorbis(path, {track.left, track.right}, kVorbisQuality);
}
