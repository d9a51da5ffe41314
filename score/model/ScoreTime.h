#pragma once
// Score time: int32 ticks, 480 to the quarter and 1920 to the whole note, and the arithmetic
// of note values that every score module leans on.

#include <cstdint>
#include <string>

namespace lumetra {

constexpr int32_t kScoreTicksPerQuarter = 480;
constexpr int32_t kScoreTicksPerWhole = 1920;
// No position, or an open end.
constexpr int32_t kScoreNoTime = 0x7FFFFFFF;
// The end of a range that is still empty.
constexpr int32_t kScoreEmptyEnd = INT32_MIN;

inline int32_t ticksPerQuarter() { return kScoreTicksPerQuarter; }
inline int32_t ticksScale() { return 1; }

// 1920 / d × n. A denominator of 0 and a numerator of 0 (which would make bars of no ticks
// and so an endless walk over them) both give a whole note.
int32_t scoreBarLength(int32_t numerator, int32_t denominator);

// Note-value kinds.
enum : int16_t { kNotePlain = 0, kNoteTriplet = 1, kNoteDotted = 2, kNoteDoubleDotted = 3 };

struct ScNoteValueRow {
    int16_t denominator;
    int16_t kind;
    int16_t toolId;
    int16_t paletteIndex;
    int32_t length() const;
};
// The 24 rows: for each denominator 1 .. 128 the kinds plain, triplet, dotted.
const ScNoteValueRow* noteValueTable();
constexpr int32_t kNoteValueRows = 24;

// The plain note value that len is a variant of, and the variant's kind.
int32_t normalizeLength(int32_t len, int16_t& kind);
int16_t getNoteValueIndex(int32_t len);
int16_t getNoteValueDenominator(int32_t len);
void formatNoteValue(int32_t len, std::string& text);
int16_t getNoteValueToolId(int32_t len);
int16_t getNoteValuePaletteIndex(int32_t len);
inline bool isTripletLength(int32_t len) { return len % 10 == 0 && len % 3 != 0; }
inline bool isDottedLength(int32_t len) { return len % 45 == 0; }

// Rhythmic-position tests of beaming: a chord at d ticks after its beat group's start, of
// length len, in a group of groupLength ticks.
bool isGroupBoundaryAfter(int32_t d, int32_t len, int32_t groupLength, bool shortFlag);
bool isOffBeat(int32_t d, int32_t len);

} // namespace lumetra
