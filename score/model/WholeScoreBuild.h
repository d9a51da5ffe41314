#pragma once
// The whole shown range of a score made from its tracks at once: the staves with their
// voices, their notes, their start elements and the passes that follow a full rebuild, with the
// chords' heads, accidental columns and stems laid out. The command line's score listing
// and the score window both open a score this way.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class Score;

// Builds the staves of a score that `init` has placed, appending what went wrong to `errors`,
// one line each ("Staff 2: Score Error 0", "Score Error 1"); the build goes on past a staff's
// error; with `codes`, each error's code is appended there too. False when the passes after the
// build gave up (nothing may be spaced then).
bool buildWholeScore(Score& score, std::vector<std::string>& errors, std::vector<int16_t>* codes = nullptr);

} // namespace lumetra
