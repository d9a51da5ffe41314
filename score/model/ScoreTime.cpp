/*
 * Does the integer tick arithmetic for bar lengths, note values and beaming positions.
 * normalizeLength splits a length into a plain base and a kind, and the index, denominator and
 * tool lookups build on that pair. The palette lookup instead compares the length itself with the
 * rows of a shared table.
 */
#include "score/model/ScoreTime.h"

#include <cstdio>

namespace lumetra {

int32_t scoreBarLength(int32_t numerator, int32_t denominator)
{
    if (denominator == 0 || numerator == 0)
        return kScoreTicksPerWhole;
    // The division comes first and truncates; 6/8 gives 240 * 6 = 1440. The product is 64 bits
    // wide so that an overflow is seen below and, like a negative or zero length, becomes a whole
    // note.
    const int64_t length = int64_t{kScoreTicksPerWhole / denominator} * numerator;
    return length > 0 && length <= INT32_MAX ? int32_t(length) : kScoreTicksPerWhole;
}

int32_t ScNoteValueRow::length() const
{
    const int32_t base = kScoreTicksPerWhole / denominator;
    switch (kind) {
    case kNoteTriplet: return base * 2 / 3;
    case kNoteDotted: return base * 3 / 2;
    case kNoteDoubleDotted: return base * 7 / 4;
    default: return base;
    }
}

namespace {

struct NoteValueTable {
    ScNoteValueRow rows[kNoteValueRows];
    NoteValueTable()
    {
        // i equals 3 * log2 + kind, while the palette groups by kind. The dotted quarter (log2 2,
        // kind 2) gets tool id 6008 and palette index 1 + 2 + 16 = 19.
        int32_t i = 0;
        for (int16_t log2 = 0; log2 < 8; ++log2)
            for (int16_t kind = 0; kind < 3; ++kind, ++i)
                rows[i] = {int16_t(1 << log2), kind, int16_t(6000 + i), int16_t(1 + log2 + 8 * kind)};
    }
};

} // namespace

const ScNoteValueRow* noteValueTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the row
    // pointers.
    static const NoteValueTable table;
    return table.rows;
}

int32_t normalizeLength(int32_t len, int16_t& kind)
{
    if (len == 0) {
        kind = kNotePlain;
        return 60;
    }
    // The order of the tests matters: 630 is a multiple of both 45 and 210 and counts as dotted,
    // with base 420. 840 fails here and becomes double dotted, with base 480.
    if (len % 45 == 0) {
        kind = kNoteDotted;
        return len * 2 / 3;
    }
    if (len % 210 == 0) {
        kind = kNoteDoubleDotted;
        return len * 4 / 7;
    }
    if (isTripletLength(len)) {
        kind = kNoteTriplet;
        // Adds the missing third back: 320 + 160 = 480.
        return len + len / 2;
    }
    kind = kNotePlain;
    return len;
}

int16_t getNoteValueIndex(int32_t len)
{
    if (len > kScoreTicksPerWhole)
        return 0;
    int16_t kind = 0;
    int32_t base = normalizeLength(len, kind);
    int16_t index = 8;
    // Each halving that stays at 15 or more moves one value up from the 128th at index 8. A
    // quarter takes five, 480 down to 15, and ends at index 3.
    while (index > 1 && base / 2 >= 15) {
        base /= 2;
        --index;
    }
    return index;
}

int16_t getNoteValueDenominator(int32_t len)
{
    if (len >= 2 * kScoreTicksPerWhole)
        return 0;
    if (len >= kScoreTicksPerWhole)
        return 1;
    int16_t kind = 0;
    const int32_t base = normalizeLength(len, kind);
    return base > 0 ? int16_t(kScoreTicksPerWhole / base) : 0;
}

void formatNoteValue(int32_t len, std::string& text)
{
    const int16_t index = getNoteValueIndex(len);
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%ld", index > 0 ? 1L << (index - 1) : 0L);
    text = buffer;
    // 720 reads "4." and 320 reads "4T". Zero is a multiple of 45 as well, hence its exclusion.
    if (len != 0 && isDottedLength(len))
        text += ".";
    else if (isTripletLength(len))
        text += "T";
}

int16_t getNoteValueToolId(int32_t len)
{
    int16_t kind = 0;
    const int32_t base = normalizeLength(len, kind);
    const ScNoteValueRow* rows = noteValueTable();
    // The product must match exactly, so a base that is no table value finds no row and gives -1.
    for (int32_t i = 0; i < kNoteValueRows; ++i)
        if (rows[i].kind == kind && rows[i].denominator * base == kScoreTicksPerWhole)
            return rows[i].toolId;
    return -1;
}

int16_t getNoteValuePaletteIndex(int32_t len)
{
    const ScNoteValueRow* rows = noteValueTable();
    for (int32_t i = 0; i < kNoteValueRows; ++i)
        if (rows[i].length() == len)
            return rows[i].paletteIndex;
    return 0;
}

bool isGroupBoundaryAfter(int32_t d, int32_t len, int32_t groupLength, bool shortFlag)
{
    if (len <= 0 || groupLength <= 0 || len >= groupLength)
        return false;
    // The chord ends exactly at the end of a group.
    if ((d + len) % groupLength == 0)
        return true;
    if (groupLength % len != 0)
        return false;
    // Below 120 ticks the break comes after every fourth position, otherwise after every second:
    // length 60 breaks at d = 180, length 120 at d = 120.
    if (shortFlag)
        return len < 120 ? d % (4 * len) == 3 * len : d % (2 * len) == len;
    if (isTripletLength(len))
        return d % (3 * len) == 2 * len;
    if (isDottedLength(groupLength))
        return false;
    return d % (4 * len) == 3 * len;
}

bool isOffBeat(int32_t d, int32_t len)
{
    if (len <= 0)
        return false;
    // Every place but the first of three is off the beat; adding 3 * len keeps the remainder from
    // going negative for a d down to -3 * len.
    if (isTripletLength(len))
        return (d + 3 * len) % (3 * len) > 0;
    return d % (2 * len) == len;
}

} // namespace lumetra
