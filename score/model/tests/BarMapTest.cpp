#include "score/model/ScTimeMap.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

ScTimeMapSource sourceOf(TSignatureMap* map, int32_t start, int32_t end)
{
    ScTimeMapSource source;
    source.signatures = map;
    source.startTick = start;
    source.endTick = end;
    return source;
}

TEST(ScoreBarMap, RegionsAnswerTheirBarsAndNumbers)
{
    // 4/4 for four bars, then 3/4.
    FakeSignatures signatures({{0, 4, 4}, {7680, 3, 4}});
    ScTimeMap map;
    map.init(nullptr);
    ASSERT_TRUE(map.rebuild(sourceOf(&signatures, 0, 7680 + 4 * 1440)));
    EXPECT_EQ(map.count(), 2);
    struct Case {
        int32_t tick, barStart, barLength, barNumber;
        int16_t numerator;
    } cases[] = {
        {0, 0, 1920, 0, 4},        {1919, 0, 1920, 0, 4},       {1920, 1920, 1920, 1, 4},
        {7679, 5760, 1920, 3, 4},  {7680, 7680, 1440, 4, 3},    {9119, 7680, 1440, 4, 3},
        {9120, 9120, 1440, 5, 3},  {-5, 0, 1920, 0, 4},
    };
    for (const Case& c : cases) {
        int32_t length = 0;
        EXPECT_EQ(map.getBarStart(c.tick, &length), c.barStart) << c.tick;
        EXPECT_EQ(length, c.barLength) << c.tick;
        EXPECT_EQ(map.getBarNumber(c.tick), c.barNumber) << c.tick;
        EXPECT_EQ(map.findBar(c.tick)->numerator, c.numerator) << c.tick;
        EXPECT_EQ(map.getBarEnd(c.tick), c.barStart + c.barLength) << c.tick;
    }
    // A signature change marks its region's first bar.
    EXPECT_EQ(map.findBar(7680)->flags & (ScTime::kChangeBar | ScTime::kOccupied),
              ScTime::kChangeBar | ScTime::kOccupied);
    EXPECT_EQ(map.findBar(0)->flags & ScTime::kChangeBar, 0u);
}

TEST(ScoreBarMap, SnapToGridRoundsHalvesUpFromTheBarLine)
{
    FakeSignatures signatures({{0, 4, 4}});
    ScTimeMap map;
    map.init(nullptr);
    map.rebuild(sourceOf(&signatures, 0, 4 * 1920));
    struct Case {
        int32_t tick, snapped;
    } cases[] = {{1979, 1920}, {1980, 2040}, {1981, 2040}, {1920, 1920}, {2039, 2040}};
    for (const Case& c : cases)
        EXPECT_EQ(map.snapToGrid(c.tick, 120), c.snapped) << c.tick;
}

TEST(ScoreBarMap, AMapWithoutSignaturesAnswersOneDefaultBar)
{
    // No signature at all, and a range that holds no bar: lookups still find a 4/4 bar.
    for (TSignatureMap* map : {static_cast<TSignatureMap*>(nullptr)}) {
        ScTimeMap bars;
        bars.init(nullptr);
        bars.rebuild(sourceOf(map, 0, 7680));
        ASSERT_EQ(bars.count(), 1);
        EXPECT_EQ(bars.findBar(5000)->numerator, 4);
        EXPECT_EQ(bars.getBarLength(5000), 1920);
        EXPECT_EQ(bars.getBarStart(5000), 3840);
        EXPECT_NE(bars.findBar(0)->flags & ScTime::kNoSignatureAtStart, 0u);
    }
    FakeSignatures empty({});
    ScTimeMap bars;
    bars.init(nullptr);
    bars.rebuild(sourceOf(&empty, 0, 7680));
    EXPECT_EQ(bars.count(), 1);
    EXPECT_EQ(bars.getBarStart(1921), 1920);
    // Looking up before any rebuild answers a bar too.
    ScTimeMap fresh;
    fresh.init(nullptr);
    EXPECT_EQ(fresh.getBarLength(100), 1920);
}

TEST(ScoreBarMap, AStoredNumeratorOfZeroStepsByAWholeNote)
{
    // Per-bar building (page mode with multi-bar rests) walks bar by bar: a bar of no ticks
    // would never end the walk.
    FakeSignatures signatures({{0, 0, 4}});
    ScTimeMap map;
    map.init(nullptr);
    ScTimeMapSource source = sourceOf(&signatures, 0, 3 * 1920);
    source.pageMode = true;
    source.multiRestThreshold = 2;
    ASSERT_TRUE(map.rebuild(source));
    EXPECT_EQ(map.count(), 3);
    EXPECT_EQ(map.findBar(1920)->time, 1920);
    EXPECT_EQ(map.findBar(1920)->numerator, 0); // the stored values are kept
    EXPECT_EQ(map.findBar(1920)->denominator, 4);
    EXPECT_EQ(map.getBarLength(1920), 1920);
}

TEST(ScoreBarMap, RunsOfEmptyBarsAboveTheThresholdMerge)
{
    struct Case {
        int16_t threshold;
        int32_t emptyBars;
        int32_t elements;       // what the map holds after merging
        int16_t restCount;      // of the bar after the first
    } cases[] = {
        {2, 4, 3, 4}, // four empty bars, threshold 2: one rest of four
        {3, 3, 5, 0}, // three empty bars, threshold 3: nothing merged
        {3, 4, 3, 4}, // one above the threshold
        {2, 2, 4, 0}, // at it
        {2, 3, 3, 3}, // one above
    };
    for (const Case& c : cases) {
        FakeSignatures signatures({{0, 4, 4}});
        ScTimeMap map;
        map.init(nullptr);
        const int32_t bars = c.emptyBars + 2;
        ScTimeMapSource source = sourceOf(&signatures, 0, bars * 1920);
        source.pageMode = true;
        source.multiRestThreshold = c.threshold;
        map.rebuild(source);
        ASSERT_EQ(map.count(), bars);
        map.markOccupied(0, 100);
        map.markOccupied((bars - 1) * 1920, (bars - 1) * 1920 + 100);
        map.mergeMultiRests(c.threshold);
        EXPECT_EQ(map.count(), c.elements) << c.threshold << " " << c.emptyBars;
        int16_t multiRest = -1;
        map.getBarNumber(1920, &multiRest);
        EXPECT_EQ(multiRest, c.restCount);
        if (c.restCount) {
            EXPECT_EQ(map.getBarLength(1920), c.emptyBars * 1920);
            // The bar after the rest says so.
            map.getBarNumber((bars - 1) * 1920, &multiRest);
            EXPECT_EQ(multiRest, 32767);
            EXPECT_EQ(map.getBarNumber((bars - 1) * 1920), bars - 1);
        }
    }
}

TEST(ScoreBarMap, SequentialLookupsMoveTheCursorAStepAtATime)
{
    FakeSignatures signatures({{0, 4, 4}});
    ScTimeMap map;
    map.init(nullptr);
    ScTimeMapSource source = sourceOf(&signatures, 0, 100 * 1920);
    source.pageMode = true;
    source.multiRestThreshold = 1000; // one element per bar
    map.rebuild(source);
    ASSERT_EQ(map.count(), 100);
    for (int32_t bar = 0; bar < 100; ++bar) {
        ScTime* found = map.findBar(bar * 1920 + 7);
        EXPECT_EQ(found->time, bar * 1920);
        EXPECT_EQ(map.cursor, found);
    }
    EXPECT_EQ(map.findBar(0)->time, 0); // and back
}

} // namespace
} // namespace lumetra::test
