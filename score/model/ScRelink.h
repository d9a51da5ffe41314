#pragma once
// The relink pass: after the score is cut into systems, every element of every staff is told
// the staff it now stands on and the staff that continues it in the next system, so that
// beams end at line ends, split bar lines get their start parts and each system opens with a
// bar line.

#include <cstdint>

namespace lumetra {

class El;
class Score;
class Voice;

class ScRelinkContext {
public:
    Score* score = nullptr;
    Voice* staff = nullptr;
    // The staff at the same place of the next system; null in the last system.
    Voice* continuing = nullptr;
    // The clef and key made so far for the continuing staff's start (null when a staff begins).
    El* clef = nullptr;
    El* key = nullptr;
    // An element waiting to be placed at the continuing staff's start.
    El* pending = nullptr;
};

// Relinks every staff's elements in list order; on a hidden staff each element is hidden
// after its relink.
void relinkScore(Score& score);

} // namespace lumetra
