#pragma once
// The whole shown range of a score made from its tracks at once: the staves, each staff's
// voice, its notes, its start elements and the passes that follow a full rebuild, with the
// chords' heads, accidental columns and stems laid out. The command line's score listing
// and the score window both open a score this way.

#include <string>
#include <vector>

namespace lumetra {

class Score;

// Builds the staves of a score that `init` has placed; what went wrong, one line each
// ("Staff 2: Score Error 0", "Score Error 1"), the build going on past a staff's error.
std::vector<std::string> buildWholeScore(Score& score);

} // namespace lumetra
