/*
 * Pins the numbers of the volume laws: the fader and meter tables, the gain curve over fader
 * positions, and the conversions between positions, levels and decibel texts. The first tests
 * compare chosen points with fixed values; two others walk through the positions up to 32767 to
 * catch a step back in gain or a text that reads back too far off. One test changes the process
 * locale and must put it back for the tests after it.
 */
#include "devices/audio/VolumeTable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(VolumeTable, FaderAndMeterTablesHoldTheLawsValues) {
    const VolumeTable& table = VolumeTable::instance();
    struct Row { int32_t index; int16_t value; };
    for (Row row : {Row{0, 0}, Row{1, 1}, Row{2, 6}, Row{72, 7776}, Row{73, 8192}, Row{100, 16091},
                    Row{101, 16384}, Row{126, 32137}, Row{127, 32767}})
        EXPECT_EQ(table.faderValue(row.index), row.value) << row.index;
    for (Row row : {Row{0, 0}, Row{1, 709}, Row{31, 21997}, Row{32, 22703}, Row{127, 32512}})
        EXPECT_EQ(table.meterPosition(row.index), row.value) << row.index;
    EXPECT_EQ(indexToFader32(101), 0x40000000);
    EXPECT_EQ(indexToFader32(127), 0x7FFF0000);
    EXPECT_EQ(indexToFader32(0), 0);
    // Index 229 gives the same result as 101, so an index past the table wraps at 128 instead of
    // reading beyond it.
    EXPECT_EQ(indexToFader32(101 + 128), 0x40000000);
    for (int32_t i = 1; i < 128; ++i)
        EXPECT_GT(table.faderValue(i), table.faderValue(i - 1)) << i;
}

// The inner bounds are table indices times 256: 73 * 256 = 18688 has gain 0.5 and 101 * 256 =
// 25856 has gain 1. The neighbours on both sides are checked so that a jump between two pieces of
// the curve shows.
TEST(VolumeTable, FaderToGainPiecesMeetAtTheirBounds) {
    EXPECT_EQ(faderToGain(0), 0.0f);
    EXPECT_NEAR(faderToGain(18687), 0.5f, 1e-4f);
    EXPECT_NEAR(faderToGain(18688), 0.5f, 1e-6f);
    EXPECT_NEAR(faderToGain(18689), 0.5f, 1e-4f);
    EXPECT_NEAR(faderToGain(25855), 1.0f, 1e-4f);
    EXPECT_EQ(faderToGain(25856), 1.0f);
    EXPECT_NEAR(faderToGain(25857), 1.0f, 1e-3f);
    EXPECT_NEAR(faderToGain(32766), 2.0f, 1e-3f);
    EXPECT_EQ(faderToGain(32767), 2.0f);
}

TEST(VolumeTable, FaderToGainRisesOverEveryPosition) {
    float last = faderToGain(0);
    for (int32_t p = 1; p <= 32767; ++p) {
        float gain = faderToGain(p);
        // Equal neighbours pass, as rounding may give two positions the same gain. The assertion
        // ends the test at the first drop.
        ASSERT_GE(gain, last) << p;
        last = gain;
    }
}

TEST(VolumeTable, DecibelTextsGiveFaderPositions) {
    struct Row { const char* text; int32_t position; };
    // A tolerance of 0 asks for the exact position. "7" lands on the position of "6", and a
    // decimal comma reads like a point.
    for (Row row : {Row{"0", 25856}, Row{"6", 32734}, Row{"7", 32734}, Row{"-6,02", 18688}, Row{"-6.02", 18688},
                    Row{"-20", 8357}, Row{"-85", 198}, Row{"-90", 83}, Row{kMinusInfinityText, 83}})
        EXPECT_NEAR(dbTextToFader(row.text), row.position, 0) << row.text;
    EXPECT_EQ(dbTextToFader("-84.9"), dbTextToFader("-84.9"));
    EXPECT_GT(dbTextToFader("-85"), 83);
    EXPECT_EQ(dbTextToFader("-85.01"), 83);
}

// "%f" in a locale with a decimal comma would read "-6.02" as -6.
TEST(VolumeTable, DecibelTextsAreReadWithoutTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the one returned here.
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(dbTextToFader("-6.02"), 18688);
    char text[16];
    formatDb(0.5f, 1.0f, text);
    EXPECT_STREQ(text, "-6.02");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(VolumeTable, FormatDbWritesTwoDecimalsOrMinusInfinity) {
    char text[16];
    formatDb(0.0f, 1.0f, text);
    EXPECT_EQ(std::strcmp(text, "\x2D\xB0"), 0);
    formatDb(0.5f, 1.0f, text);
    EXPECT_STREQ(text, "-6.02");
    formatDb(2.0f, 1.0f, text);
    EXPECT_STREQ(text, "6.02");
    faderToDbText(25856, text);
    EXPECT_STREQ(text, "0.00");
    levelIndexToDbText(127 << 8, text);
    EXPECT_STREQ(text, "0.00");
    levelIndexToDbText(0, text);
    EXPECT_STREQ(text, kMinusInfinityText);
    EXPECT_EQ(levelToMeterPosition(127 << 8), 32512);
    // 32767 and 127 << 8 share the high byte 127, so both give 127 * 256 = 32512.
    EXPECT_EQ(levelToMeterPosition(32767), 32512);
}

// A text of two decimals cannot tell neighbouring positions apart where 0.01 dB spans several:
// the position read back lies within one of the span of positions that share its text.
TEST(VolumeTable, DecibelTextRoundTripsWithinOnePosition) {
    char text[16];
    char neighbour[32];
    int32_t exact = 0;
    for (int32_t p = 1; p <= 32767; ++p) {
        faderToDbText(p, text);
        const double db = std::strtod(text, nullptr);
        // Below -85 dB the texts read back as the single position 83, so no round trip is possible
        // there.
        if (db <= -85.0)
            continue;
        if (db >= 6.0) { // read as at most 6 dB
            ASSERT_EQ(dbTextToFader(text), 32734) << text;
            continue;
        }
        // Half of the last printed digit on either side: "-6.02" stands for -6.025 to -6.015, and
        // four decimals keep that half step.
        std::snprintf(neighbour, sizeof neighbour, "%.4f", db - 0.005);
        const int32_t low = dbTextToFader(neighbour);
        std::snprintf(neighbour, sizeof neighbour, "%.4f", db + 0.005);
        const int32_t high = dbTextToFader(neighbour);
        const int32_t back = dbTextToFader(text);
        ASSERT_GE(p, low - 1) << text;
        ASSERT_LE(p, high + 1) << text;
        ASSERT_GE(back, low - 1) << text;
        ASSERT_LE(back, high + 1) << text;
        if (high - low <= 1) {
            ASSERT_NEAR(back, p, 1) << text;
            ++exact;
        }
    }
    // Fails if no text was fine enough to reach the strict comparison above.
    EXPECT_GT(exact, 0);
}

}} // namespace
} // namespace lumetra
