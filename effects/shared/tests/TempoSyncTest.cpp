#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "effects/shared/TempoSync.h"

namespace { namespace LUMETRA_UNIT {

using namespace tempo;

TEST(TempoSync, TablesPairTextsWithQuarterLengths) {
    struct Row { int index; const char* text; double quarters; };
    const Row rows[] = {{0, "1/1", 4},        {2, "1/4", 1},          {5, "1/32", 0.125},
                        {6, "1/1 T", 8.0 / 3}, {11, "1/32 T", 1.0 / 12}, {12, "1/1 D", 6},
                        {17, "1/32 D", 0.1875}};
    for (const Row& r : rows) {
        EXPECT_STREQ(tempoTextTab[r.index], r.text);
        EXPECT_NEAR(tempoValueTab[r.index], r.quarters, 1e-7) << r.text;
        EXPECT_EQ(findBeatText(r.text), r.index);
    }
    EXPECT_EQ(findBeatText("1/8 T"), 9);
    EXPECT_EQ(findBeatText("1/8t"), -1);
    EXPECT_EQ(findBeatText(nullptr), -1);
}

TEST(TempoSync, BeatIndexIsHeldInsideTheTables) {
    const struct { float value; int index; } rows[] = {
        {0.0f, 0}, {2.9f, 2}, {17.0f, 17}, {17.5f, 17}, {1e9f, 17}, {-0.4f, 0}, {-5.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& r : rows) EXPECT_EQ(beatIndex(r.value), r.index) << r.value;
}

TEST(TempoSync, CorrectTempoSyncMapsOldStepsToNewNoteValues) {
    // Old host values over 21 steps; the result is the host value of the new index (n / 17).
    const struct { float old; int index; } rows[] = {
        {0.5f, 8},             // n = 11, minus 3: "1/4 T"
        {2.0f / 21, 0},        // n = 2 -> 0
        {8.0f / 21, 6},        // n = 8, minus 2
        {9.0f / 21, 6},        // n = 9, minus 3
        {15.0f / 21, 12},      // n = 15, minus 3
        {16.0f / 21, 12},      // n = 16, minus 4
        {1.0f, 17},            // n = 21, minus 4
        {0.0f, 0},             // no sync: would be -2/17, held at the first note value
        {1.0f / 21, 0},        // one step: would be -1/17
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(correctTempoSync(r.old), r.index / 17.0f) << r.old;
}

TEST(TempoSync, ConvEndianReadsABigEndianWord) {
    // 1.0f stored big-endian is the byte sequence 3F 80 00 00.
    const uint8_t bytes[4] = {0x3F, 0x80, 0x00, 0x00};
    uint32_t word;
    static_assert(sizeof word == sizeof bytes);
    __builtin_memcpy(&word, bytes, 4);
    EXPECT_EQ(convEndian(std::bit_cast<float>(word)), 1.0f);
    EXPECT_EQ(convEndian(convEndian(0.183673f)), 0.183673f);
}

}}  // namespace
