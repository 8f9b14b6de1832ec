// "funtime": a cheerful polka in C major, 2/4 at about 130 beats per minute, 48 bars
// (A, B in the subdominant, A again with a harmony voice).
#include "MusicScore.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace music {

namespace {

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


// Returns false so that a parser can report and give up in one statement.
bool failed(const std::string& what) {
    std::fprintf(stderr, "mediagen: music score: %s\n", what.c_str());
    return false;
}

// Gives semitones above C. The table starts at a, so 'c' picks index 2, which holds 0.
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
    // Exactly one octave digit must be left. The length is tested before the digit, so an empty or
    // one-letter name is refused without reading past its end.
    if (pitchClass < -1 || i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
        return false;
    // Octave 4 starts at 12 * 5 = 60, so "f#4" is 60 + 6 = 66. A flattened c has pitch class -1
    // and lands on the b below: "cb4" is 59.
    midi = 12 * (name[i] - '0' + 1) + pitchClass;
    return true;
}

} // namespace

// The last bar climbs back into the theme's first note for the loop.
const Bar kLoopTurnaround = {"C", "c5.2 g4.2 e4.2 f#4.2"};

// The first and third sections point at the same array, so an edit to kThemeA is heard in both.
const Section kForm[kSections] = {{&kThemeA, false, false}, {&kThemeB, false, true}, {&kThemeA, true, true}};

// Reads a letter, an optional accidental and an optional 7, in that order. The seventh flag is
// written before the name is checked, so chord may be partly changed when this returns false.
bool parseChord(const std::string& name, Chord& chord) {
    int root = name.empty() ? -1 : pitchClassOf(name[0]);
    std::size_t i = 1;
    if (i < name.size() && (name[i] == 'b' || name[i] == '#'))
        root += name[i++] == 'b' ? -1 : 1;
    chord.seventh = i < name.size() && name[i] == '7';
    if (chord.seventh)
        ++i;
    // Characters left over after the optional 7 mean a chord type this parser does not know, such
    // as "Cm".
    if (root < -1 || i != name.size())
        return failed("bad chord \"" + name + "\"");
    // Adding 12 first keeps the remainder from going negative: "Cb" is -1 and becomes 11, while
    // "B#" is 12 and becomes 0.
    chord.root = (root + 12) % 12;
    return true;
}

// Appends to notes, so successive bars can share one vector; notes read before a bad token stay in
// it. With firstStep 88, "e5.2 g5.2 c5.4" gives notes at steps 88, 90 and 92. Rests are stored
// too, with midi -1.
bool parseMelody(const Bar& bar, int firstStep, std::vector<Note>& notes) {
    std::istringstream tokens(bar.melody);
    std::string token;
    int step = firstStep;
    while (tokens >> token) {
        const std::size_t dot = token.find('.');
        Note note{};
        if (dot == std::string::npos || !parsePitch(token.substr(0, dot), note.midi))
            return failed("bad note \"" + token + "\"");
        // A missing or non-numeric length reads as 0 and is refused just below.
        note.steps = std::atoi(token.c_str() + dot + 1);
        if (note.steps <= 0)
            return failed("bad length in \"" + token + "\"");
        note.step = step;
        step += note.steps;
        notes.push_back(note);
    }
    // Lengths must fill the bar exactly, or its notes would leave a gap or run into the next bar's
    // steps.
    if (step - firstStep != kStepsPerBar)
        return failed(std::string("bar \"") + bar.melody + "\" is not " + std::to_string(kStepsPerBar) + " steps");
    return true;
}

// Expects a real pitch, not a rest: -1 matches no scale tone and would come back as -5.
int thirdBelow(int midi) {
    static const int kScale[] = {0, 2, 4, 5, 7, 9, 11};
    const int pitchClass = midi % 12;
    for (int degree = 0; degree < 7; ++degree) {
        if (kScale[degree] == pitchClass) {
            // Five degrees up modulo seven is two degrees down. From c4 (60) the target is a, 9,
            // and (0 - 9 + 12) % 12 = 3 gives 57; from e4 (64) the drop is 4, giving 60.
            const int target = kScale[(degree + 5) % 7];
            return midi - ((pitchClass - target + 12) % 12);
        }
    }
    return midi - 4;
}

} // namespace music
