/*
 * Turns old chunks into float values with a terminated name, and writes programs in the big-endian
 * layout. Reading goes through a zeroed copy, so a short chunk yields zeros instead of a read past
 * its end.
 */
#include "effects/shared/OldChunk.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "effects/shared/TempoSync.h"

namespace oldchunk {

int readOldPrograms(const void* data, int32_t size, bool isProgram, int values, int programs,
                    OldProgram* out) {
    values = std::clamp(values, 0, kMaxValues);
    const int count = isProgram ? 1 : std::clamp(programs, 0, kMaxPrograms);
    const int stride = values * 4 + kNameLength;
    // The work copy: every old program the conversion may read, zeroed, then the chunk.
    uint8_t work[kMaxPrograms * (kMaxValues * 4 + kNameLength)] = {};
    // The clamps bound the copy: 16 values give a stride of 128, so 8 programs fill the 1024 bytes
    // of work exactly, and a negative size copies nothing.
    const int bytes = std::clamp<int64_t>(size, 0, int64_t(count) * stride);
    if (data && bytes > 0) std::memcpy(work, data, size_t(bytes));
    for (int p = 0; p < count; ++p) {
        const uint8_t* at = work + p * stride;
        for (int i = 0; i < values; ++i) {
            float word;
            std::memcpy(&word, at + 4 * i, 4);
            out[p].values[i] = tempo::convEndian(word);
        }
        std::memcpy(out[p].name, at + 4 * values, kNameLength);
        out[p].name[kNameLength - 1] = 0;
    }
    return count;
}

void writeProgram(uint8_t* program, const float* values, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        // Shifting the bits out gives the same byte order on any machine: 1.0f is 0x3F800000 and
        // is stored as 3F 80 00 00.
        const uint32_t word = std::bit_cast<uint32_t>(values[i]);
        program[4 * i] = uint8_t(word >> 24);
        program[4 * i + 1] = uint8_t(word >> 16);
        program[4 * i + 2] = uint8_t(word >> 8);
        program[4 * i + 3] = uint8_t(word);
    }
    char* target = reinterpret_cast<char*>(program + 4 * count);
    std::memset(target, 0, kNameLength);
    std::strncpy(target, name, kNameLength - 1);
}

}  // namespace oldchunk
