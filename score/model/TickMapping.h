#pragma once
// Ticks and x positions on a staff line: symbols stored at ticks are drawn between the chord
// columns around them, and a mouse x becomes a tick the same way, by linear interpolation
// between the neighbouring columns.

#include <cstdint>

namespace lumetra {

class Chord;
class El;
class Score;
class Voice;

// Names the score a caller works on: given directly, by a staff or by any element of it.
class ScoreRef {
public:
    explicit ScoreRef(Score* score) : score_(score) {}
    explicit ScoreRef(Voice* staff);
    explicit ScoreRef(El* element);
    Score* score() const { return score_; }

private:
    Score* score_;
};

// The columns left and right of a tick or an x.
struct SyncBracket {
    int16_t x0 = 0;
    int16_t x1 = 0;
    int32_t t0 = 0;
    int32_t t1 = 0;
};

// The chord whose tick the column of `chord` uses, and the column's x: the first chord with a
// note or a visible rest; else the last chord on a visible staff, 2 units right of the
// measure symbol before it.
Chord* columnX(const ScoreRef& ref, Chord* chord, int32_t& x);
// 3 with a bracket, 1 without; mode 0 searches by tick, 1 by x.
int32_t findSyncBracket(const ScoreRef& ref, int32_t value, Voice* staff, SyncBracket& bracket, int16_t mode);
int32_t mapTickToX(const ScoreRef& ref, int32_t tick, Voice* staff);
int32_t mapXToTick(const ScoreRef& ref, int32_t x, Voice* staff);
// The column whose x a device pixel of the staff covers (a click on it: the pixel's left
// edge may lie a little before the column), its x and tick; false when the pixel covers none.
bool columnAtPixel(const ScoreRef& ref, Voice* staff, int32_t deviceX, int32_t& x, int32_t& tick);
// The tick under a device pixel of the staff: the column's that it covers, else that of the
// pixel's left edge.
int32_t tickAtPixel(const ScoreRef& ref, Voice* staff, int32_t deviceX);
// 0x7FFFFFFF with `fromElement` (no element mapping exists); otherwise at most the staff's
// end tick − 1.
int32_t tickAtX(const ScoreRef& ref, Voice* staff, double x, bool fromElement);
// 0.0 with `fromElement`.
double xAtTick(const ScoreRef& ref, Voice* staff, int32_t tick, bool fromElement);

} // namespace lumetra
