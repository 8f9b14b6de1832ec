#pragma once
// The band: each instrument renders one note (or hit) as a mono buffer at full level.
#include "Synth.h"

namespace music {

// Two slightly detuned reeds, as in a musette accordion; brightness scales the tone
// filter's cutoff in multiples of the note's frequency.
synth::Buffer reed(int midi, double gateSeconds, double brightness);
// A tuba-like "oom": a brassy blat that darkens quickly over a round fundamental.
synth::Buffer tuba(int midi, double gateSeconds);
synth::Buffer glockenspiel(int midi);
synth::Buffer kick();
synth::Buffer snare(SeededRandom& random);
synth::Buffer hiHat(SeededRandom& random);
synth::Buffer crash(SeededRandom& random);

} // namespace music
