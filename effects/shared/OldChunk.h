#pragma once
// Chunks of the older effect generation: programs of a few big-endian floats followed by a
// 64-byte name. The phaser and the twin-tap delay convert them into today's programs.

#include <cstdint>

namespace oldchunk {

inline constexpr int kMaxValues = 16;
inline constexpr int kMaxPrograms = 8;
inline constexpr int kNameLength = 64;

struct OldProgram {
    float values[kMaxValues];
    char name[kNameLength];  // always terminated
};

// Reads up to min(programs, 8) old programs of `values` floats each (one when isProgram) from
// size bytes; bytes the chunk does not hold read as 0. Answers the number of programs read.
int readOldPrograms(const void* data, int32_t size, bool isProgram, int values, int programs,
                    OldProgram* out);

// Writes a program in today's layout: big-endian floats, then the 64-byte name.
void writeProgram(uint8_t* program, const float* values, int count, const char* name);

}  // namespace oldchunk
