// The game's sound effects, synthesised from fixed seeds, and the music (Music.cpp).
#include "MediaOutput.h"
#include "Music.h"
#include "Synth.h"
#include "WavWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace synth;

namespace {

// Every effect peaks here. With the music (Music.cpp) this sets the loudness of play: a
// seeded session measures about -23 LUFS (bench/SoundSessionBench). Where sounds pile up past
// full scale, the limiter on the game's mix takes them down.
constexpr double kEffectPeakDb = -14.0;
constexpr double kEdgeFadeSeconds = 0.001;
constexpr double kTailFadeSeconds = 0.02;

// Calls sampleAt(t) for every sample of a buffer of the given length.
template <typename SampleFunction>
Buffer render(double seconds, SampleFunction sampleAt) {
    Buffer buffer(samplesFor(seconds));
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = sampleAt(timeAt(i));
    return buffer;
}

// A sine whose pitch glides exponentially from startHz to endHz over glideSeconds,
// under an attack/decay envelope: thumps, bubbles and blips.
Buffer pitchedBlip(double seconds, double startHz, double endHz, double glideSeconds, double decayTau) {
    Oscillator osc;
    return render(seconds, [&](double t) {
        return osc.sine(expGlide(startHz, endHz, t / glideSeconds)) * attackDecay(t, 0.002, decayTau);
    });
}

// A struck piece of metal: a few inharmonic partials with short decays plus a noise tick.
Buffer metalClink(SeededRandom& random, double baseHz, double decayTau, double seconds) {
    static const double kRatios[] = {1.0, 1.47, 2.09, 2.56, 3.39};
    static const double kLevels[] = {0.8, 0.6, 0.45, 0.3, 0.2};
    Oscillator partials[5];
    for (auto& partial : partials)
        partial = Oscillator(random.uniform());
    Biquad tickFilter;
    tickFilter.setBandpass(baseHz * 1.8, 1.5);
    Buffer clink = render(seconds, [&](double t) {
        double ring = 0.0;
        for (int p = 0; p < 5; ++p)
            ring += kLevels[p] * partials[p].sine(baseHz * kRatios[p]) * attackDecay(t, 0.0005, decayTau / (1.0 + 0.4 * p));
        const double tick = tickFilter.process(static_cast<float>(random.bipolar())) * attackDecay(t, 0.0003, 0.004);
        return static_cast<float>(0.5 * ring + 1.5 * tick);
    });
    fadeEdges(clink, 0.0, seconds * 0.3);
    return clink;
}

// One stroke of the pump slide: a noisy double "ch-k" with a short steel ring and a
// wooden body knock under it.
Buffer pumpClack(SeededRandom& random, double brightHz) {
    Biquad scrape, bodyFilter;
    scrape.setBandpass(brightHz, 1.3);
    bodyFilter.setBandpass(brightHz * 0.25, 2.0);
    Buffer clack = render(0.07, [&](double t) {
        const float noise = static_cast<float>(random.bipolar());
        const double hit = attackDecay(t, 0.0004, 0.006) + 0.6 * attackDecay(t - 0.009, 0.0004, 0.005);
        return static_cast<float>(2.2 * scrape.process(noise) * hit + 1.6 * bodyFilter.process(noise) * attackDecay(t, 0.001, 0.012));
    });
    mixInto(clack, metalClink(random, brightHz * 1.2, 0.012, 0.06), 0, 0.35f);
    fadeEdges(clack, 0.0, 0.01);
    return clack;
}

// The gun: a noise crack, a low-passed roar falling away, a low thump, then the pump.
Buffer shotgunBlast() {
    SeededRandom random(101);
    OnePoleLowpass roarFilter, roarFilter2;
    OnePoleHighpass crackFilter;
    Oscillator thump;
    Buffer blast = render(0.62, [&](double t) {
        const float noise = static_cast<float>(random.bipolar());
        const double crack = crackFilter.process(noise, 2500.0) * attackDecay(t, 0.0005, 0.012);
        const double cutoff = expGlide(5000.0, 250.0, t / 0.35);
        const double roar = roarFilter2.process(roarFilter.process(noise, cutoff), cutoff) *
                            (attackDecay(t, 0.001, 0.09) * 0.8 + attackDecay(t, 0.001, 0.25) * 0.35);
        const double boom = thump.sine(expGlide(85.0, 52.0, t / 0.15)) * attackDecay(t, 0.003, 0.13);
        return softClip(static_cast<float>(1.1 * crack + 2.2 * roar + 1.0 * boom), 2.0f);
    });
    fadeEdges(blast, kEdgeFadeSeconds, 0.15);

    // The pump, ~0.45 s after the shot: pulled back (duller), then pushed home (brighter).
    Buffer sound = blast;
    mixInto(sound, pumpClack(random, 1900.0), samplesFor(0.47), 0.8f);
    mixInto(sound, pumpClack(random, 2900.0), samplesFor(0.61), 0.9f);
    sound.resize(samplesFor(0.74), 0.0f);
    return sound;
}

// The hammer falling on an empty chamber: one dry tick with a tiny metallic ring.
Buffer emptyClick() {
    SeededRandom random(202);
    Biquad body;
    body.setBandpass(3200.0, 2.0);
    Oscillator ring1, ring2;
    return render(0.07, [&](double t) {
        const double tick = body.process(static_cast<float>(random.bipolar())) * attackDecay(t, 0.0003, 0.0035);
        const double ring = (ring1.sine(1870.0) * 0.6 + ring2.sine(4310.0) * 0.4) * attackDecay(t, 0.0005, 0.009);
        // The hammer's small rebound.
        const double lateTick = t > 0.012 ? random.bipolar() * attackDecay(t - 0.012, 0.0002, 0.0015) * 0.3 : 0.0;
        return static_cast<float>(2.5 * tick + 0.35 * ring + lateTick);
    });
}

// Cash register: a ratcheting mechanical "cha" ending in a knock, then a bright bell of
// inharmonic partials.
Buffer cashRegister() {
    SeededRandom random(303);
    static const double kTickTimes[] = {0.0, 0.016, 0.03, 0.043, 0.055};
    Buffer sound(samplesFor(0.95), 0.0f);
    for (double tickTime : kTickTimes) {
        Biquad tickFilter;
        tickFilter.setBandpass(random.range(3500.0, 5000.0), 2.0);
        const Buffer tick = render(0.02, [&](double t) {
            return tickFilter.process(static_cast<float>(random.bipolar())) * attackDecay(t, 0.0003, 0.003);
        });
        mixInto(sound, tick, samplesFor(tickTime), 1.6f);
    }
    // The drawer's knock.
    Biquad knockFilter;
    knockFilter.setBandpass(850.0, 1.5);
    const Buffer knock = render(0.05, [&](double t) {
        return knockFilter.process(static_cast<float>(random.bipolar())) * attackDecay(t, 0.0005, 0.012);
    });
    mixInto(sound, knock, samplesFor(0.07), 1.4f);
    mixInto(sound, pitchedBlip(0.05, 200.0, 120.0, 0.03, 0.012), samplesFor(0.07), 0.35f);

    static const double kBellRatios[] = {1.0, 1.006, 2.32, 2.98, 4.16, 5.43, 6.79};
    static const double kBellLevels[] = {1.0, 0.7, 0.65, 0.4, 0.35, 0.2, 0.12};
    static const double kBellDecays[] = {0.26, 0.26, 0.17, 0.13, 0.09, 0.06, 0.045};
    const double bellHz = 1568.0;
    Oscillator partials[7];
    Buffer bell = render(0.84, [&](double t) {
        double sum = 0.0;
        for (int p = 0; p < 7; ++p)
            sum += kBellLevels[p] * partials[p].sine(bellHz * kBellRatios[p]) * attackDecay(t, 0.001, kBellDecays[p]);
        return static_cast<float>(sum);
    });
    fadeEdges(bell, 0.0, 0.25);
    mixInto(sound, bell, samplesFor(0.1), 0.45f);
    // The striker's own tick on the bell.
    mixInto(sound, metalClink(random, 3100.0, 0.006, 0.02), samplesFor(0.1), 0.3f);
    sound.resize(samplesFor(0.94), 0.0f);
    return sound;
}

// Shells dropped into a pocket: four small clinks, each a little different.
Buffer shellClinks() {
    SeededRandom random(404);
    static const double kTimes[] = {0.0, 0.055, 0.125, 0.19};
    static const double kPitches[] = {2900.0, 3500.0, 2600.0, 3200.0};
    static const float kLevels[] = {0.9f, 0.7f, 0.8f, 0.55f};
    Buffer sound(samplesFor(0.28), 0.0f);
    for (int i = 0; i < 4; ++i)
        mixInto(sound, metalClink(random, kPitches[i] * random.range(0.97, 1.03), 0.022, 0.07), samplesFor(kTimes[i]),
                kLevels[i]);
    sound.resize(samplesFor(0.28), 0.0f);
    return sound;
}

// Low bubbling blips scattered over a span: the wet part of the squelches.
void addBubbles(Buffer& sound, SeededRandom& random, int count, double from, double to, float level) {
    for (int i = 0; i < count; ++i) {
        const double start = random.range(from, to);
        const double hz = random.range(110.0, 260.0);
        // One draw a statement, so every compiler draws in this order.
        const float gain = level * static_cast<float>(random.range(0.5, 1.0));
        const double endHz = hz * random.range(1.8, 2.6);
        mixInto(sound, pitchedBlip(0.05, hz, endHz, 0.03, 0.012), samplesFor(start), gain);
    }
}

// A wet burst: noise through a falling band-pass, a soft low thud and bubbling blips.
Buffer wetBurst() {
    SeededRandom random(505);
    Biquad wetFilter;
    OnePoleLowpass smooth;
    Oscillator thud;
    Buffer sound = render(0.42, [&](double t) {
        wetFilter.setBandpass(expGlide(2600.0, 180.0, t / 0.32), 2.5);
        // Gurgle: the noise level flutters unevenly.
        const double flutter = 0.6 + 0.4 * std::sin(kTwoPi * 23.0 * t + 3.0 * std::sin(kTwoPi * 7.0 * t));
        const double burst = wetFilter.process(static_cast<float>(random.bipolar())) *
                             attackDecay(t, 0.004, 0.11) * flutter;
        const double low = thud.sine(expGlide(95.0, 45.0, t / 0.2)) * attackDecay(t, 0.004, 0.08);
        return softClip(static_cast<float>(3.0 * smooth.process(static_cast<float>(burst), 6000.0) + 0.9 * low), 1.5f);
    });
    addBubbles(sound, random, 8, 0.04, 0.33, 0.5f);
    sound.resize(samplesFor(0.42), 0.0f);
    return sound;
}

// A wet slap: a sharp mid-band smack, a low thud and a short sloppy tail.
Buffer wetSlap() {
    SeededRandom random(606);
    Biquad smackFilter, tailFilter;
    smackFilter.setBandpass(1300.0, 0.9);
    Oscillator thud;
    Buffer sound = render(0.26, [&](double t) {
        const float noise = static_cast<float>(random.bipolar());
        const double smack = smackFilter.process(noise) * attackDecay(t, 0.0008, 0.018);
        tailFilter.setBandpass(expGlide(1400.0, 300.0, t / 0.2), 3.0);
        const double tail = tailFilter.process(noise) * attackDecay(t, 0.01, 0.06) * 0.8;
        const double low = thud.sine(expGlide(120.0, 55.0, t / 0.1)) * attackDecay(t, 0.002, 0.05);
        return softClip(static_cast<float>(2.5 * smack + 2.0 * tail + 1.0 * low), 1.8f);
    });
    addBubbles(sound, random, 3, 0.05, 0.17, 0.25f);
    sound.resize(samplesFor(0.26), 0.0f);
    return sound;
}

// One nasal quack: a falling buzzy sawtooth/pulse pushed through two narrow formants.
Buffer quack(SeededRandom& random, double startHz, double endHz, double seconds) {
    Oscillator saw, pulse;
    Biquad formant1, formant2, nasalDip;
    formant1.setBandpass(1100.0, 4.0);
    formant2.setBandpass(2600.0, 5.0);
    nasalDip.setPeak(1800.0, 2.0, -10.0);
    const double jitter = random.range(0.0, kTwoPi);
    return render(seconds, [&](double t) {
        const double x = t / seconds;
        // A quick scoop up, then the fall: "waak".
        const double scoop = 1.0 - 0.12 * std::exp(-t / 0.012);
        const double wobble = 1.0 + 0.03 * std::sin(kTwoPi * 33.0 * t + jitter);
        const double hz = expGlide(startHz, endHz, x) * scoop * wobble;
        const float raw = static_cast<float>(0.6 * saw.saw(hz) + 0.4 * pulse.square(hz, 0.18));
        const float voiced = nasalDip.process(2.2f * formant1.process(raw) + 1.8f * formant2.process(raw) + 0.08f * raw);
        const double envelope = attackHoldRelease(t, 0.01, seconds, seconds * 0.5) * (0.7 + 0.3 * std::exp(-t / 0.04));
        return softClip(static_cast<float>(voiced * envelope), 1.8f);
    });
}

Buffer duckSquawk() {
    SeededRandom random(707);
    Buffer sound(samplesFor(0.52), 0.0f);
    mixInto(sound, quack(random, 520.0, 350.0, 0.13), samplesFor(0.0), 1.0f);
    mixInto(sound, quack(random, 580.0, 390.0, 0.12), samplesFor(0.16), 0.95f);
    mixInto(sound, quack(random, 500.0, 300.0, 0.18), samplesFor(0.31), 1.0f);
    sound.resize(samplesFor(0.52), 0.0f);
    return sound;
}

struct GrowlShape {
    double startHz, endHz, seconds;
    double wobbleHz, wobbleDepth; // slow pitch wobble
    double rollHz;                // the rolled "rrr" flutter of the throat
    double vowelStartHz, vowelEndHz;
    std::uint64_t seed;
};

// A demon's growl: a wobbling low sawtooth with a sub-octave, saturated, rasped by
// pitch-synced noise, fluttered, and darkened through a moving vowel resonance.
Buffer growl(const GrowlShape& shape) {
    SeededRandom random(shape.seed);
    Oscillator main, sub, buzz, lfo, roll;
    Biquad vowel, darken1, darken2;
    OnePoleLowpass raspFilter;
    return render(shape.seconds, [&](double t) {
        const double x = t / shape.seconds;
        const double wobble = lfo.sine(shape.wobbleHz);
        const double jitter = 1.0 + 0.015 * random.bipolar();
        const double hz = expGlide(shape.startHz, shape.endHz, x) * (1.0 + shape.wobbleDepth * wobble) * jitter;
        const double voice = main.saw(hz) + 0.6 * sub.saw(hz * 0.5) + 0.3 * buzz.square(hz * 1.01, 0.3);
        const double rasp = raspFilter.process(static_cast<float>(random.bipolar()), 1800.0) *
                            (0.5 + 0.5 * std::sin(kTwoPi * main.phase()));
        const float driven = softClip(static_cast<float>(0.7 * voice + 1.2 * rasp), 3.0f);
        const double vowelHz = expGlide(shape.vowelStartHz, shape.vowelEndHz, x);
        vowel.setPeak(vowelHz, 4.0, 9.0);
        darken1.setLowpass(vowelHz * 1.8, 0.7);
        darken2.setLowpass(vowelHz * 1.8, 0.7);
        const double shaped = darken2.process(darken1.process(vowel.process(driven)));
        const double flutter = 0.65 + 0.35 * roll.sine(shape.rollHz);
        const double envelope = attackHoldRelease(t, 0.05, shape.seconds, 0.35) * (0.85 + 0.15 * wobble) * flutter;
        return static_cast<float>(shaped * envelope);
    });
}

// The dying shriek: a bright saw/square voice sweeping from high to low with fast vibrato.
Buffer demonShriek() {
    SeededRandom random(1000);
    const double seconds = 0.9;
    Oscillator saw, square, vibrato;
    Biquad formant;
    OnePoleLowpass breathFilter;
    return render(seconds, [&](double t) {
        const double x = t / seconds;
        const double hz = expGlide(1500.0, 140.0, std::pow(x, 0.8)) * (1.0 + 0.035 * vibrato.sine(13.0));
        const double voice = 0.7 * saw.saw(hz) + 0.4 * square.square(hz * 1.005, 0.3);
        formant.setPeak(expGlide(3000.0, 600.0, x), 2.0, 10.0);
        const double breath = breathFilter.process(static_cast<float>(random.bipolar()), 4000.0);
        const double shaped = formant.process(static_cast<float>(voice + 0.4 * breath));
        const double envelope = attackHoldRelease(t, 0.02, seconds, 0.45);
        return softClip(static_cast<float>(0.5 * shaped * envelope), 3.0f);
    });
}

bool writeEffect(MediaOutput& out, const std::string& name, Buffer sound) {
    // DC first: the fades then bring both ends to exactly zero.
    removeDc(sound);
    fadeEdges(sound, kEdgeFadeSeconds, kTailFadeSeconds);
    normaliseTruePeak(sound, kEffectPeakDb);
    return writeWav(out.soundPath(name), sound);
}

} // namespace

void generateSounds(MediaOutput& out) {
    bool ok = true;
    ok &= writeEffect(out, "shotgun2.wav", shotgunBlast());
    ok &= writeEffect(out, "shotgunempty.wav", emptyClick());
    ok &= writeEffect(out, "chaching.wav", cashRegister());
    ok &= writeEffect(out, "shells.wav", shellClinks());
    ok &= writeEffect(out, "squelch0.wav", wetBurst());
    ok &= writeEffect(out, "squelch2.wav", wetSlap());
    ok &= writeEffect(out, "squawk.wav", duckSquawk());
    ok &= writeEffect(out, "demon0.wav", growl({58.0, 110.0, 0.85, 6.5, 0.05, 27.0, 380.0, 1300.0, 808}));
    ok &= writeEffect(out, "demon1.wav", growl({125.0, 50.0, 0.92, 4.2, 0.08, 19.0, 1200.0, 320.0, 909}));
    ok &= writeEffect(out, "demondie.wav", demonShriek());
    ok &= writeMusic(out.soundPath("funtime.ogg"));
    if (!ok)
        std::fprintf(stderr, "mediagen: some sounds were not written\n");
}
