/*
 * Collects the intervals above the root in a bit set and returns the name from the first table row
 * with exactly the same set. Rows and lookup share one layout, with bit 0 for the root itself.
 * Keys below the root stay out of the set and only supply the slash name. Nothing is kept between
 * calls.
 */
#include "audio/processing/tones/PChordDetection.h"

#include "midi/setup/PMidiNoteNames.h"

#include <initializer_list>

namespace lumetra {

namespace {

// For {0, 4, 7} this gives 1 + 16 + 128 = 145.
constexpr uint16_t maskOf(std::initializer_list<int> intervals)
{
    uint16_t mask = 0;
    for (int i : intervals)
        mask = uint16_t(mask | (1u << i));
    return mask;
}

const char* pitchName(int32_t key)
{
    // The second modulo brings negative keys into 0 to 11: -3 gives -3, then 9.
    const char* name = getNoteName(((key % 12) + 12) % 12);
    return name ? name : "";
}

} // namespace

// Every row needs interval 0, because detect starts with bit 0 set.
const PChordDetection::Chord PChordDetection::kChords[kChordCount] = {
    {maskOf({0, 4, 7}), ""},
    {maskOf({0, 3, 7}), "min"},
    {maskOf({0, 4, 6}), "-5"},
    {maskOf({0, 3, 6}), "dim"},
    {maskOf({0, 4, 8}), "+5"},
    {maskOf({0, 5, 7}), "sus4"},
    {maskOf({0, 5, 7, 10}), "7 sus4"},
    {maskOf({0, 4, 7, 10}), "7"},
    {maskOf({0, 4, 7, 11}), "maj7"},
    {maskOf({0, 3, 7, 10}), "m7"},
    {maskOf({0, 3, 6, 10}), "m7/-5"},
    {maskOf({0, 2, 4, 7, 10}), "7/9"},
    {maskOf({0, 1, 4, 7, 10}), "7/-9"},
    {maskOf({0, 3, 4, 7, 10}), "7/+9"},
    {maskOf({0, 3, 6, 9}), "0 7"},
    {maskOf({0, 4, 7, 9}), "6"},
    {maskOf({0, 3, 7, 9}), "m6"},
    {maskOf({0, 2, 4, 7, 9}), "6/9"},
    {maskOf({0, 5, 7, 11}), "maj7/4"},
    {maskOf({0, 4, 6, 10}), "7/+11"},
    {maskOf({0, 2, 4, 7}), "9"},
    {maskOf({0, 1, 4, 7}), "-9"},
    {maskOf({0, 3, 4, 7}), "+9"},
    {maskOf({0, 2, 7}), "2"},
    {maskOf({0, 1, 7}), "-2"},
    // Shadowed by "min", which has the same intervals and comes first.
    {maskOf({0, 3, 7}), "+2"},
};

bool PChordDetection::detect(int8_t root, const int8_t* keys, int32_t count, std::string& text) const
{
    uint32_t mask = 1;
    // No int8 key reaches 255, so the first key below the root replaces it, and it can also mean
    // "no bass".
    int32_t bass = 255;
    bool beyond = false;
    for (int32_t n = 0; keys && n < count; ++n) {
        int32_t i = int32_t(keys[n]) - int32_t(root);
        if (i >= 12)
            i -= 12;
        // Bits above 11 match no row; the interval is not shifted in, so a wide one can
        // never wrap round onto a low bit.
        if (i >= 12)
            beyond = true;
        else if (i >= 1)
            mask |= 1u << i;
        else if (i < 0 && keys[n] < bass)
            bass = keys[n];
    }
    if (beyond)
        return false;
    for (const Chord& chord : kChords) {
        if (chord.mask != mask)
            continue;
        text = pitchName(root);
        text += chord.suffix;
        if (bass != 255) {
            text += '/';
            text += pitchName(bass);
        }
        return true;
    }
    return false;
}

} // namespace lumetra
