#pragma once
// The passes that follow every rebuild of a score range, in their order: accidentals, beam
// groups and the links of simultaneous chords, stem and tie directions, and after a full
// rebuild the hiding of elements by HideEl; then, until bars are spaced, the heads and
// accidentals of each chord and the unbeamed stems.

#include <cstdint>

namespace lumetra {

class Score;

// Raises ScoreError as the passes do: 1 for a chord directly followed by a chord, 999 for a
// tick that no beat of its bar reaches.
void runRebuildPasses(Score& score, const uint32_t* staffMask, int32_t from, int32_t to, bool fullRebuild);
// Head displacement, accidental columns and the stems of every group over the masked staves.
void layOutChords(Score& score, const uint32_t* staffMask);

} // namespace lumetra
