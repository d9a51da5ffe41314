#pragma once
// The beats and beat groups of a bar, and the note lengths that may be written at a beat,
// for the builder and the beams. One process-wide cache: a lookup inside the beat last found
// is answered without recomputing, a lookup in another bar (or going back) rebuilds.

#include <cstdint>

namespace lumetra {

class El;
class Score;

class ScMeasureGrid {
public:
    static constexpr int32_t kMaxBoundaries = 64;
    static constexpr int32_t kAllowedCount = 29;
    // The "Flags" bit of the half-whole-half style that refuses dotted lengths below a dotted
    // eighth to notes that take no double dots.
    static constexpr uint16_t kNoShortDotted = 0x40;

    // The process-wide grid.
    static ScMeasureGrid& instance();

    // The grid around `tick` in the element's score (kScoreNoTime: the score's last tick);
    // with `withLengths` the allowed lengths follow a new beat length. When no beat reaches
    // the tick, "!ScoreError!!" goes to the diagnostic output, the values stand and
    // ScoreError 999 is raised.
    ScMeasureGrid& get(El* element, int32_t tick, bool withLengths);
    ScMeasureGrid& get(Score& score, int32_t tick, bool withLengths);
    // The next lookup computes everything again.
    void reset();

    int32_t beatEnd() const { return beatEnd_; }
    // Whether a note of `length` may be written at the current beat: a note that allows
    // double dots searches every allowed length, any other skips the double-dotted ones;
    // `styleFlags` is the half-whole-half style's "Flags".
    bool isAllowedLength(int32_t length, bool allowsDoubleDots, uint16_t styleFlags) const;

    // The boundaries, in ticks from the bar's start, each list ended by 0.
    const int32_t* groupBoundaries() const { return groups_; }
    const int32_t* beatBoundaries() const { return beats_; }
    // The allowed lengths, ended by -1 (0 marks a length taken out for a dotted beat).
    const int32_t* allowedLengths() const { return allowed_; }

    int32_t groupStart = 0;
    int32_t groupEnd = 0;
    int32_t beatStart = 0;
    int32_t beatLength = 0;
    int32_t nextBeatLength = 0;
    int32_t keptBeatLength = 0;
    int32_t barStart = 0;
    int32_t barLength = 0;
    int16_t numerator = 0;
    int16_t denominator = 0;
    int32_t beatUnit = 0;
    int32_t lengthsBeat = 0;
    int32_t lastPosition = 0;
    // How many times the groups of a bar were built (a hit builds none).
    uint32_t builds = 0;

    ScMeasureGrid();

private:
    void buildGroups(const int16_t extraGroups[3]);
    bool locateBeat(int32_t tick);
    void locateGroup(int32_t tick);
    void buildAllowedLengths();

    const Score* score_ = nullptr;
    int32_t beatEnd_ = 0;
    bool barValid_ = false;
    int32_t groups_[kMaxBoundaries + 1] = {};
    int32_t beats_[kMaxBoundaries + 1] = {};
    int32_t allowed_[kAllowedCount + 1] = {};
};

} // namespace lumetra
