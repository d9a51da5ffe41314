#pragma once
// What a staff line hands on to the same staff's line in the next system once the lines are
// dealt: each element at the line's start may put a copy of itself into the next line (a
// staff's name shown on every line) or into the line before (a time signature changing at a
// line break, announced at the end of the line before).

#include <cstdint>

namespace lumetra {

class Score;
class Voice;

struct ScSystemContext {
    Score* score = nullptr;
    Voice* line = nullptr;
    // The same staff's line in the next system; none on the last.
    Voice* next = nullptr;
    // The same staff's line in the system before; none on the first.
    Voice* previous = nullptr;
};

// The same staff's line in the next system: the first later header at the same place of its
// system; none on the last system.
Voice* nextLineOfStaff(Voice* line);

// Every line's elements asked to continue into the next line, line by line from the first,
// so a copy made goes on to the line after.
void continueOnSystems(Score& score);

// Takes back the continuations of the elements of the kind on the lines of `staff`'s row
// (its track's staff at its place in every system): each element's removeContinuation.
void dropContinuations(Score& score, int16_t kind, const Voice& staff);

} // namespace lumetra
