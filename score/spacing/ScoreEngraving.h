#pragma once
// The beams of a beam group: the line through the first and last stems with its slope rules,
// the stem lengths and the middle-line rule; how many beams each chord carries on either
// side, broken beams and stubs; the thickness and stacking of beams; the stems drawn to the
// beam; and the rests under a beam. One state per score, reused for every group; laying out
// and drawing a group allocate nothing.

#include "score/model/El.h"

#include <algorithm>
#include <cstdint>

namespace lumetra {

class Chord;
class Score;

// What a group's drawing hands to the device: beam segments and stems, in score units of the
// staff (x from the staff's origin, y from its top line).
class BeamSink {
public:
    virtual ~BeamSink() = default;
    // `direction` +1 spreads the beam downwards (stems up), -1 upwards; `level` 0 is the main
    // beam; `thickness` in score units.
    virtual void beamSegment(ScPoint from, ScPoint to, int32_t direction, int32_t level, int32_t thickness,
                             int32_t gap) = 0;
    virtual void stem(const Chord& chord, int32_t x, int32_t base, int32_t end) = 0;
    // A y rounded to the device's pixels and back (page mode rounds the beam's ends so).
    virtual int32_t throughDevice(int32_t y) { return y; }
};

class ScoreEngraving {
public:
    static constexpr int32_t kMaxChords = 1024;
    // shapeFlags.
    enum : uint16_t {
        kRestBeforeLast = 0x2,
        kShortRest = 0x4,
        kStemsDown = 0x8,
        kStemsUp = 0x10,
        kFalling = 0x20,
        kRising = 0x40,
        kSecondBeam = 0x80,
        kThirdBeam = 0x100,
        kFourthBeam = 0x200,
        kFifthBeam = 0x400,
        kRest128 = 0x800,
    };
    // Beam settings: keep slightly slanted beams; flatter slopes.
    enum : int16_t { kKeepSlanted = 0x10, kFlatterSlopes = 0x20 };
    // The staff's quantize flags: flat beams, secondary beams broken at beat groups.
    enum : int16_t { kStaffFlatBeams = 0x80, kStaffBreakAtBeats = 0x1 };

    struct Record {
        uint8_t rightBeams = 0;
        uint8_t leftBeams = 0;
        uint8_t breakAfter = 0;
        uint8_t offBeat = 0;
        uint8_t ownBeams = 0;
        uint8_t stemUp = 0;
        uint8_t slashed = 0;
    };

    explicit ScoreEngraving(Score* owner);

    // Stems and the beam line of the group `head` heads (unbeamed groups: their own stems).
    void layoutGroup(Chord& head);
    // Beams and stems of a beamed group; nothing for 1024 chords or more.
    void drawGroup(Chord& head, BeamSink& sink);

    // The steps, public for the tests.
    Chord* collect(Chord& first, bool record);
    void recordChord(Chord& chord, bool isTremoloHead);
    void limitBeamCounts(bool breakAtBeats);
    void setBeamLengths(const Chord& first);
    // Sets the beam line from the first to the last note chord.
    void beamLine(Chord& first, Chord& last);
    // Answers whether the beam became horizontal.
    bool limitSlope(bool flatStaff);
    int32_t snapFlatBeam(int32_t y) const;
    int32_t stackHeight() const;
    int32_t beamThickness(float factor) const;
    // A beam's thickness in scaled units for the chord: 2.0, 1.2 for small or grace notes, one
    // more with the beam settings' thick beams (type 3).
    static float thicknessFactorOf(const Chord& chord, bool grace, int16_t beamType);
    void drawBeams(BeamSink& sink, ScPoint from, ScPoint to);
    // The y of the beam line at x.
    int32_t lineYAt(int32_t x) const;
    // Where the stem of the recorded chord `i` ends, after drawBeams.
    int32_t stemEnd(int32_t i) const { return stemReach_[std::clamp<int32_t>(i, 0, kMaxChords - 1)]; }

    Score* score = nullptr;
    uint8_t isGrace = 0;
    uint8_t tremolo = 0;
    int16_t minSlopeRatio = 300;
    int16_t flatSlopeRatio = 800;
    int32_t beamStemLen = 0;
    int32_t minStemLen = 0;
    int32_t middleGap = 0;
    int32_t firstNoteY = 0;
    int32_t lastNoteY = 0;
    int16_t innerNoteY = 0;
    float thicknessFactor = 2.0f;
    int32_t columnWidth = 0;
    uint8_t collision = 0;
    ScPoint line[2];
    int16_t count = 0;
    Record chords[kMaxChords];
    ScPoint stemBase[kMaxChords];
    int16_t stemShift[kMaxChords] = {};
    int16_t upLevel = 0;
    int16_t downLevel = 0;
    int16_t upLevelKey = 0;
    int16_t downLevelKey = 0;
    uint16_t shapeFlags = 0;
    // The beam settings ("Type" and its flags word) in force; the caller sets them.
    int8_t beamType = 0;
    int16_t beamFlags = 0;
    // The staff's scaled unit, by which the drawing stacks the further beams (drawGroup sets it).
    int32_t stackUnit = 1;

private:
    uint16_t styleSwitches() const;
    bool stemsUp() const { return (shapeFlags & kStemsUp) != 0; }
    // Hands a segment to the sink; in a group whose stems point both ways it also moves the
    // ends of the stems from `firstChord` to `lastChord` that it crosses.
    void segment(BeamSink& sink, ScPoint from, ScPoint to, int32_t direction, int32_t level, int32_t thickness,
                 int32_t gap, int32_t firstChord, int32_t lastChord);
    Chord* recorded_[kMaxChords] = {};
    int32_t stemReach_[kMaxChords] = {};
    bool mixedStems_ = false;
};

// The engraving state of the score, made on first use.
ScoreEngraving& engravingOf(Score& score);
// Stems and beam lines of every group over the masked staves (null: all), with the beam
// settings in force.
void layOutBeams(Score& score, const uint32_t* staffMask);

} // namespace lumetra
