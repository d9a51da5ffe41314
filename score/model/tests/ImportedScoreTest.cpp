// The score over a project imported from a Standard MIDI File: three tracks, 4/4 then 3/4 from
// bar 5, the first track playing in bar 1 and in bars 9 to 12.

#include "score/model/tests/ImportedProject.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

TEST_F(ImportedScore, TheContextTheRangeAndTheBarsFollowTheFile)
{
    ASSERT_EQ(context->trackCount(), 3);
    for (int16_t i = 0; i < 3; ++i)
        EXPECT_EQ(context->trackAt(i), tracks[size_t(i)]);
    // Three tracks give four contexts, because a track can hold more than one part: Piano has
    // notes in bar 1 and then none until bar 9.
    ASSERT_EQ(context->contexts().size(), 4u);
    EXPECT_EQ(context->rangeStart, 0);
    // 7680 + 8 * 1440 = 19200, the end of bar 12; the last note already ends at 19100.
    EXPECT_EQ(context->rangeEnd, 19200);
    Score score(&frame, context);
    score.init(0);
    EXPECT_EQ(score.rangeEnd, 19200);
    struct Bar {
        // 7679 and 7680 are the two sides of the signature change, so the bar length drops from
        // 1920 to 1440 between them.
        int32_t tick, start, length;
    } bars[] = {{7679, 5760, 1920}, {7680, 7680, 1440}, {9119, 7680, 1440}, {19199, 17760, 1440}};
    for (const Bar& b : bars) {
        int32_t length = 0;
        EXPECT_EQ(score.barMap.getBarStart(b.tick, &length), b.start) << b.tick;
        EXPECT_EQ(length, b.length) << b.tick;
    }
    score.createStaves(0);
    score.setCurrentStaff(score.firstStaff);
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test.
    EXPECT_EQ(score.title().rfind("Scores: Piano, ", 0), 0u) << score.title();
}

TEST_F(ImportedScore, BarsFiveToEightOfTheFirstTrackYieldNoEvent)
{
    // The end tick is exclusive: the note at 13440 is missed with an end of 13440 and found with
    // 13441. A range of -1 to -1 sets no limits and yields all three notes.
    struct Case {
        int32_t from, to;
        size_t events;
    } cases[] = {{7680, 13440, 0}, {7680, 13441, 1}, {7679, 13440, 0}, {-1, -1, 3}, {0, 1, 1}};
    for (const Case& c : cases) {
        size_t events = 0;
        for (ScoreEventIterator it(context, 0, c.from, c.to); it.isValid(); it.next())
            ++events;
        EXPECT_EQ(events, c.events) << c.from << ".." << c.to;
    }
}

} // namespace
} // namespace lumetra::test
