#pragma once
// Beam grouping: every staff's chords split into beam groups by beat, grouping windows and
// note values and linked into beam chains, automatic triplet brackets, the staff's hiding
// options; and the links between the chords that sound at one tick on the first system's
// staves.

#include <cstdint>

namespace lumetra {

class Chord;
class El;
class Grouping;
class Score;
class Tuplet;
class Voice;

// El flags of beam grouping: a chord that starts its own group, and the tremolo beams a
// grouping window sets.
enum : uint32_t {
    kChordOwnGroup = 0x2000,
    kChordTremolo = 0x0100,
    kChordTremolo1 = 0x1000,
    kChordTremolo2 = 0x0800,
    kChordTremolo3 = 0x0400,
};

class BeamGrouping {
public:
    BeamGrouping(Score& score, int32_t from, int32_t to);
    // The staff's groups, triplets, beam cuts and hiding.
    void runStaff(Voice* staff);

    // From the cursor to the next chord, opening grouping windows and explicit tuplets on the
    // way; the cursor stays at the list end when there is none.
    void nextChord();
    void autoTriplet(Chord* chord);
    void applyGroupingMode(Chord* chord) const;
    int32_t groupEnd(int32_t tick, bool& windowed);
    void buildGroup(int32_t end);
    static void cutBeams(Voice* staff);
    void applyHiding(Voice* staff) const;
    bool hidingApplies(Voice* staff) const;

    Score& score;
    Voice* staff = nullptr;
    El* cursor = nullptr;
    int32_t from;
    int32_t to;
    int32_t originalFrom;
    int32_t originalTo;
    bool noBeams = false;
    Tuplet* openTuplet = nullptr;
    int32_t windowStart = -1;
    int32_t windowLength = 0;
    int32_t windowMode = 0;
    int32_t tupletEnd = -1;
    int32_t lastWindowStart = int32_t(0x80000000);
    int32_t beamable = 0;
};

// The chords of one ownership: plain and grace chords that are no placeholders.
bool isBeamChord(const El* e);
// The next such chord after `e` in its list; null at the list end.
Chord* nextBeamChord(const El* e);

void beamPass(Score& score, int32_t from, int32_t to);
void linkSimultaneousChords(Score& score);

} // namespace lumetra
