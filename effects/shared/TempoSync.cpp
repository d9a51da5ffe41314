/*
 * Keeps the note values in one shared order, six straight, six triplet and six dotted, and turns
 * parameter values, texts and older settings into positions in it. The tables must stay in step,
 * because an index found in one is used in the others.
 */
#include "effects/shared/TempoSync.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tempo {

const char* const tempoTextTab[kBeatCount] = {
    "1/1",   "1/2",   "1/4",   "1/8",   "1/16",   "1/32",   "1/1 T", "1/2 T", "1/4 T",
    "1/8 T", "1/16 T", "1/32 T", "1/1 D", "1/2 D", "1/4 D", "1/8 D", "1/16 D", "1/32 D"};

// For one note the three groups relate as 1, 2/3 and 3/2: "1/4" is 1, "1/4 T" 2/3, "1/4 D" 1.5.
const float tempoValueTab[kBeatCount] = {
    4.0f,        2.0f,        1.0f,        0.5f,        0.25f,        0.125f,
    8.0f / 3.0f, 4.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 6.0f,  1.0f / 12.0f,
    6.0f,        3.0f,        1.5f,        0.75f,       0.375f,       0.1875f};

const char* const noteMenuTab[kNoteMenuEntries] = {
    "1/1",   "1/2",   "1/4",   "1/8",   "1/16",   "1/32",   "-",     "1/1 T", "1/2 T", "1/4 T", "1/8 T",
    "1/16 T", "1/32 T", "-",     "1/1 D", "1/2 D", "1/4 D", "1/8 D", "1/16 D", "1/32 D"};

int beatIndex(float value) {
    if (!(value > 0.0f)) return 0;  // also NaN
    // Tested before the cast, since converting a float too large for int is undefined.
    if (value >= kBeatCount - 1) return kBeatCount - 1;
    return static_cast<int>(value);
}

int findBeatText(const char* text) {
    if (!text) return -1;
    for (int i = 0; i < kBeatCount; ++i)
        if (std::strcmp(text, tempoTextTab[i]) == 0) return i;
    return -1;
}

float correctTempoSync(float value) {
    // Adding 0.5 rounds to the nearest step. Steps 8 and 9 both give 6, and 15 and 16 both give
    // 12, so the order never reverses.
    int n = static_cast<int>(std::fmaf(21.0f, value, 0.5f));
    if (n < 9)
        n -= 2;
    else if (n < 16)
        n -= 3;
    else
        n -= 4;
    if (n < 0) n = 0;
    if (n > kBeatCount - 1) n = kBeatCount - 1;
    return static_cast<float>(n) / 17.0f;
}

float convEndian(float value) {
    const uint32_t word = std::bit_cast<uint32_t>(value);
    if constexpr (std::endian::native == std::endian::little)
        return std::bit_cast<float>(__builtin_bswap32(word));
    return value;
}

}  // namespace tempo
