// The rest element: its symbol after its chord, the rounding of its shift, what it supports and
// the blocks of a multi-bar rest as painted.

#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Rest.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace {

// A rest chord of `duration` with its rest after it.
struct RestAfterChord {
    // Links the pair by hand in both directions without putting them in a staff's list, which is
    // enough for restSymbol to find the chord as the rest's predecessor.
    explicit RestAfterChord(int32_t duration)
    {
        chord.duration = duration;
        // The fraction is deliberate: the symbol's x is expected as 40, so the chord's position is
        // cut to a whole number; rounding would give 41.
        chord.x = 40.7f;
        rest.prev = &chord;
        chord.next = &rest;
    }
    // Both links are cleared before the members are destroyed, rest first and then chord, so
    // neither destructor meets a pointer to the other.
    ~RestAfterChord()
    {
        rest.prev = nullptr;
        chord.next = nullptr;
    }
    Chord chord;
    Rest rest;
};

// The expected symbols run from 11 for a whole rest to 18 for 15 ticks, one step per halving. A
// dotted length keeps the symbol of its base: 720 gives 13 plus a dot, like 480. A breve of 3840
// stays at 11, and kWholeBar forces 11 without a dot whatever the duration, here 720.
TEST(RestSymbols, TheChordsNoteValueChoosesTheSymbolAndADottedLengthADot)
{
    struct Case {
        int32_t duration;
        uint32_t flags;
        int16_t symbol;
        bool dotted;
    } cases[] = {
        {720, 0, 13, true},   {360, 0, 14, true},   {240, 0, 14, false}, {480, 0, 13, false},
        {1920, 0, 11, false}, {960, 0, 12, false},  {1440, 0, 12, true}, {15, 0, 18, false},
        {3840, 0, 11, false}, {720, Rest::kWholeBar, 11, false},
    };
    for (const Case& c : cases) {
        RestAfterChord r(c.duration);
        r.rest.flags = c.flags;
        // The symbol's position is expected one below this value, so 5 comes back as 4.
        r.rest.position = 5;
        Rest::Symbol s;
        ASSERT_TRUE(r.rest.restSymbol(s, nullptr)) << c.duration;
        EXPECT_EQ(s.symbol, c.symbol) << c.duration;
        EXPECT_EQ(s.dotted, c.dotted) << c.duration;
        EXPECT_EQ(s.x, 40);
        EXPECT_EQ(s.position, 4);
    }
    Rest alone;
    Rest::Symbol s;
    EXPECT_FALSE(alone.restSymbol(s, nullptr)) << "no chord before it";
}

// The small symbols lie 158 above the normal ones: 480 gives 171 instead of 13, and 15 gives 176
// instead of 18. Whole and half rests keep 11 and 12. Both a non-zero `on` and bit 0 of the
// voice's attributes are needed; a further bit, as in 0x03, changes nothing.
TEST(RestSymbols, ACueVoiceShrinksTheShorterRestsOnly)
{
    Polyphonic settings;
    settings.on = 1;
    Voice staff;
    staff.voiceIndex = 1;
    struct Case {
        uint8_t on;
        uint8_t attributes;
        int32_t duration;
        int16_t symbol;
    } cases[] = {
        {1, 0x01, 480, 171}, {1, 0x01, 15, 176}, {1, 0x01, 960, 12}, {1, 0x01, 1920, 11},
        {1, 0x00, 480, 13},  {0, 0x01, 480, 13}, {1, 0x03, 240, 172},
    };
    for (const Case& c : cases) {
        RestAfterChord r(c.duration);
        // Only the chord is given the staff, whose voiceIndex 1 picks the entry of settings.voices
        // that is changed below.
        r.chord.staff = &staff;
        settings.on = c.on;
        settings.voices[1].attributes = c.attributes;
        Rest::Symbol s;
        ASSERT_TRUE(r.rest.restSymbol(s, &settings));
        EXPECT_EQ(s.symbol, c.symbol) << c.duration << " attributes " << int(c.attributes);
    }
}

// Exact halves go towards zero on both sides: 9 with step 6 gives 6, and -9 gives -6, while 10
// gives 12. A step of 0 returns the shift unchanged.
TEST(RestSymbols, AShiftRoundsToTheNearestStepHalfAStepDown)
{
    struct Case {
        int32_t shift, step, rounded;
    } cases[] = {
        {0, 6, 0},   {3, 6, 0},   {4, 6, 6},   {6, 6, 6},    {9, 6, 6},  {10, 6, 12},
        {-3, 6, 0},  {-4, 6, -6}, {-9, 6, -6}, {-10, 6, -12}, {5, 0, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rest::roundedShift(c.shift, c.step), c.rounded) << c.shift << "/" << c.step;
}

TEST(RestSymbols, OnlyAMultiBarRestCanBeEditedAsOne)
{
    Rest rest;
    const std::vector<uint16_t> plain = {0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    for (int16_t op = 0; op < int16_t(plain.size()); ++op)
        EXPECT_EQ(rest.supports(op), plain[size_t(op)]) << op;
    // From a count of 2 on, operations 0 and 11 are supported as well; both were 0 for the plain
    // rest above.
    rest.multiRestCount = 2;
    EXPECT_EQ(rest.supports(0), 1);
    EXPECT_EQ(rest.supports(11), 1);
    ScoreAction action;
    for (int16_t code = 0; code <= 16; ++code) {
        action.code = code;
        const bool own = code == 1 || code == 2 || code == 11;
        // An accepted action returns the rest's own address as an integer, the others 0. Code 0 is
        // not accepted although supports(0) is 1.
        EXPECT_EQ(rest.handleAction(action), own ? reinterpret_cast<intptr_t>(&rest) : 0) << code;
    }
}

// Keeps each paint call as text in call order, so a test compares coordinates and drawing order at
// once.
class RecordingPainter : public ScRestPainter {
public:
    void fillRect(const ScRect& r) override
    {
        calls.push_back("fill " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                        std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    void verticalLine(int32_t x, int32_t top, int32_t bottom) override
    {
        calls.push_back("line " + std::to_string(x) + " " + std::to_string(top) + ".." + std::to_string(bottom));
    }
    std::vector<std::string> calls;
};

// Counts up to 9 are split greedily into blocks of 4, 2 and 1, so 7 gives 4, 2, 1. A single bar is
// the exception with a block of 2, and 0 is treated like it. From 10 on the wide bar, entry 16,
// takes over.
TEST(MultiBarRests, ChurchStyleBlocksFollowTheBarCount)
{
    struct Case {
        int32_t count;
        std::vector<int8_t> blocks;
    } cases[] = {{1, {2}}, {2, {2}},    {3, {2, 1}},    {4, {4}},  {5, {4, 1}}, {6, {4, 2}},
                 {7, {4, 2, 1}}, {8, {4, 4}}, {9, {4, 4, 1}}, {10, {16}}, {11, {16}}, {0, {2}}};
    for (const Case& c : cases) {
        std::vector<int8_t> blocks;
        // The pattern ends with a zero entry, which stops this loop.
        for (const int8_t* b = Rest::multiRestPattern(c.count, true); *b; ++b)
            blocks.push_back(*b);
        EXPECT_EQ(blocks, c.blocks) << c.count;
        EXPECT_EQ(Rest::multiRestPattern(c.count, false)[0], 16) << "without the church style: the wide bar";
    }
}

TEST(MultiBarRests, ASevenBarChurchRestDrawsFourTwoAndOneBarBlocks)
{
    Rest rest;
    rest.multiRestCount = 7;
    // Moves every block down by 1: the tops are at 2s + 1 = 7, and the four-bar block ends at 6s +
    // 1 = 19.
    rest.verticalShift = 1;
    const Rest::MultiRestMetrics m{2, 3, 8, 40, true};
    RecordingPainter painter;
    // u = 2, s = 3: blocks start 8u after the previous one's width, from rect.left - 6u.
    const int32_t end = rest.layoutMultiRest({10, 0, 200, 30}, m, &painter);
    const std::vector<std::string> expected = {
        "fill 14,7 20,19", // four bars: 3u wide, 2s to 6s
        "fill 36,7 42,13", // two bars: 2s to 4s
        "fill 58,7 72,10", // one bar: 7u wide, 2s to 3s, then 9u
    };
    EXPECT_EQ(painter.calls, expected);
    EXPECT_EQ(end, 76);
    EXPECT_EQ(rest.layoutMultiRest({10, 0, 200, 30}, m, nullptr), 76) << "measuring paints nothing";
}

TEST(MultiBarRests, ATwoBarRestWithoutChurchStyleIsTheWideBar)
{
    Rest rest;
    rest.multiRestCount = 2;
    const Rest::MultiRestMetrics m{2, 3, 8, 40, false};
    RecordingPainter painter;
    // Measured from 0 it ends 2u + the wide bar's width on.
    EXPECT_EQ(rest.layoutMultiRest({0, 0, 0, 0}, m, nullptr), 2 * 2 + 40);
    // The rectangle is as wide as the length just measured, so the bar and its right end line both
    // reach 44. The bar is painted before the end lines, which run from 2s to 6s.
    EXPECT_EQ(rest.layoutMultiRest({0, 0, 44, 30}, m, &painter), 44);
    const std::vector<std::string> expected = {"fill 0,8 44,16", "line 0 6..18", "line 44 6..18"};
    EXPECT_EQ(painter.calls, expected);
}

} // namespace
} // namespace lumetra::test
