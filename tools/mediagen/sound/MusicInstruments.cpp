/*
 * Synthesises the instruments, one call per note or hit, each returning a new buffer for the
 * caller to place and scale in the mix. Pitched voices sum oscillators under an envelope; the
 * cymbals and the snare's rattle are filtered noise. Oscillators and filters carry state from
 * sample to sample and are local to a call, so every note starts afresh. The noise draws on the
 * caller's generator, so the order of the calls decides how each hit sounds.
 */
#include "MusicInstruments.h"

#include <algorithm>
#include <cmath>

using namespace synth;

namespace music {

namespace {

// Equal temperament around note 69 at 440 Hz: twelve semitones double the frequency, so 81 gives
// 880 Hz and 57 gives 220 Hz.
double hzOf(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Metal: noise through a high-pass (airHz) and a band-pass, shaped by envelope(seconds).
template <typename Envelope>
Buffer noiseHit(SeededRandom& random, double seconds, double airHz, double bandHz, double bandQ,
                double fadeOutSeconds, Envelope envelope) {
    OnePoleHighpass air;
    Biquad band;
    band.setBandpass(bandHz, bandQ);
    Buffer note(samplesFor(seconds));
    for (std::size_t i = 0; i < note.size(); ++i)
        note[i] = band.process(air.process(static_cast<float>(random.bipolar()), airHz)) * envelope(timeAt(i));
    fadeEdges(note, 0.0, fadeOutSeconds);
    return note;
}

} // namespace

// The buffer outlasts the gate by the release time, so the note fades after its gate instead of
// being cut.
Buffer reed(int midi, double gateSeconds, double brightness) {
    const double hz = hzOf(midi);
    const double release = 0.05;
    Oscillator reed1, reed2, body;
    Biquad tone;
    // The cutoff follows the pitch up to a ceiling: at brightness 7, note 69 gets 3080 Hz, while
    // note 81 would reach 6160 and is held at 5000.
    tone.setLowpass(std::min(hz * brightness, 5000.0), 0.8);
    Buffer note(samplesFor(gateSeconds + release));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        // The two reeds are detuned by a quarter of a percent either way, which makes them beat:
        // at 440 Hz they run at 441.1 and 438.9, about 2.2 beats a second.
        const double raw = 0.5 * reed1.saw(hz * 1.0025) + 0.35 * reed2.square(hz * 0.9975, 0.4) + 0.3 * body.sine(hz);
        const double accent = 0.8 + 0.2 * std::exp(-t / 0.08);
        note[i] = tone.process(static_cast<float>(raw)) *
                  static_cast<float>(accent * attackHoldRelease(t, 0.008, gateSeconds + release, release));
    }
    return note;
}

Buffer tuba(int midi, double gateSeconds) {
    const double hz = hzOf(midi);
    const double release = 0.06;
    Oscillator brass, round;
    OnePoleLowpass tone1, tone2;
    Buffer note(samplesFor(gateSeconds + release));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        // The filter opens at 1320 Hz and closes towards 220 within a few hundredths of a second,
        // giving the brassy attack. Two one-pole stages in a row make the slope steeper.
        const double cutoff = 220.0 + 1100.0 * std::exp(-t / 0.035);
        const float blat = tone2.process(tone1.process(brass.saw(hz), cutoff), cutoff);
        const double envelope =
            attackHoldRelease(t, 0.012, gateSeconds + release, release) * (0.55 + 0.45 * std::exp(-t / 0.12));
        // The sine keeps the fundamental full once the filter has closed on the saw.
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
        // The upper partials are not whole multiples of the pitch, which sounds like a struck bar,
        // and they die away sooner than the fundamental.
        note[i] = static_cast<float>(partial1.sine(hz) * attackDecay(t, 0.001, 0.22) +
                                     0.35 * partial2.sine(hz * 2.76) * attackDecay(t, 0.001, 0.06) +
                                     0.15 * partial3.sine(hz * 5.40) * attackDecay(t, 0.001, 0.025));
    }
    fadeEdges(note, 0.0, 0.05);
    return note;
}

// No noise is involved, so every call gives the same samples and one rendering can serve all
// beats.
Buffer kick() {
    Oscillator body;
    Buffer note(samplesFor(0.25));
    for (std::size_t i = 0; i < note.size(); ++i) {
        const double t = timeAt(i);
        // The pitch drops from 140 Hz towards 48 on a 60 ms scale, which makes the thump.
        note[i] = body.sine(expGlide(140.0, 48.0, t / 0.06)) * attackDecay(t, 0.002, 0.07);
    }
    fadeEdges(note, 0.0, 0.03);
    return note;
}

// Each call takes one random value per sample, so a change of length here also alters the noise of
// every later hit.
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
    return noiseHit(random, 0.06, 6000.0, 9000.0, 1.0, 0.01, [](double t) { return attackDecay(t, 0.0005, 0.014); });
}

Buffer crash(SeededRandom& random) {
    // Two decays are added: a long wash and a brief, quieter splash at the strike.
    return noiseHit(random, 2.0, 3000.0, 5500.0, 0.6, 0.3, [](double t) {
        return attackDecay(t, 0.002, 0.5) * 0.8 + attackDecay(t, 0.002, 0.06) * 0.4;
    });
}

} // namespace music
