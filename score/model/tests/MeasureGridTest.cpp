// The bar grid: beats and beat groups from the signature, the allowed lengths, the cache.

#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/tests/ScoreTestSupport.h"
#include "score/settings/ScMeasureGrid.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

// A score over the given signatures, without a window or tracks.
class GridScore {
public:
    // The bar map has to be initialised with its score before it is rebuilt from the signatures.
    // The score gets no frame and no context, so these tests exercise the bar map and the grid
    // alone.
    GridScore(std::vector<FakeSignatures::Change> changes, int32_t end) : signatures(std::move(changes))
    {
        score->barMap.init(score);
        ScTimeMapSource source;
        source.signatures = &signatures;
        source.startTick = 0;
        source.endTick = end;
        score->barMap.rebuild(source);
        score->rangeStart = 0;
        score->rangeEnd = end;
        // The grid is one instance shared by all scores, so a bar cached for an earlier score has
        // to be dropped.
        ScMeasureGrid::instance().reset();
    }
    // The score goes first, while the signatures member that its bar map was built from is still
    // alive.
    ~GridScore() { score->release(); }
    // A copy would hold the same score pointer and release it a second time.
    GridScore(const GridScore&) = delete;
    GridScore& operator=(const GridScore&) = delete;

    FakeSignatures signatures;
    Score* score = new Score(nullptr, nullptr);
};

// Collects a list up to its terminator, which is not included, and takes at most 64 entries, the
// number of beats the grid keeps.
std::vector<int32_t> listOf(const int32_t* list, int32_t end)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; list[i] != end && i < 64; ++i)
        out.push_back(list[i]);
    return out;
}

TEST(ScoreMeasureGrid, BeatsAndGroupsFollowTheSignature)
{
    // Boundaries are the ends of beats counted from the bar's start, so the last one equals the
    // bar length. In 7/8 the beats hold 3, 2 and 2 eighths of 240 ticks: 720, 1200, 1680. In 5/4
    // the groups hold 3 and 2 quarters: 1440, 2400.
    struct Case {
        int16_t numerator, denominator;
        std::vector<int32_t> beats, groups;
    } cases[] = {
        {4, 4, {480, 960, 1440, 1920}, {960, 1920}},
        {3, 4, {480, 960, 1440}, {1440}},
        {5, 4, {480, 960, 1440, 1920, 2400}, {1440, 2400}},
        {4, 2, {960, 1920, 2880, 3840}, {1920, 3840}},
        // From denominator 5 the table gives the beats.
        {4, 5, {768, 1536}, {768, 1536}},
        {1, 8, {240}, {240}},
        {2, 8, {480}, {480}},
        {3, 8, {720}, {720}},
        {5, 8, {720, 1200}, {720, 1200}},
        {6, 8, {720, 1440}, {720, 1440}},
        {7, 8, {720, 1200, 1680}, {720, 1200, 1680}},
        {8, 8, {480, 960, 1440, 1920}, {960, 1920}},
        {9, 8, {720, 1440, 2160}, {720, 1440, 2160}},
        {10, 8, {480, 960, 1440, 1920, 2400}, {480, 960, 1440, 1920, 2400}},
        {11, 8, {720, 1440, 2160, 2640}, {720, 1440, 2160, 2640}},
        {12, 8, {720, 1440, 2160, 2880}, {1440, 2880}},
        {13, 8, {720, 1440, 2160, 2640, 3120}, {720, 1440, 2160, 2640, 3120}},
        {14, 8, {480, 960, 1440, 1920, 2400, 2880, 3360}, {480, 960, 1440, 1920, 2400, 2880, 3360}},
        {15, 8, {720, 1440, 2160, 2880, 3600}, {720, 1440, 2160, 2880, 3600}},
        {16, 8, {480, 960, 1440, 1920, 2400, 2880, 3360, 3840}, {480, 960, 1440, 1920, 2400, 2880, 3360, 3840}},
        // Above 16: threes when divisible by 3, else twos and one last single when odd.
        {17, 8, {480, 960, 1440, 1920, 2400, 2880, 3360, 3840, 4080}, {480, 960, 1440, 1920, 2400, 2880, 3360, 3840, 4080}},
        {18, 8, {720, 1440, 2160, 2880, 3600, 4320}, {720, 1440, 2160, 2880, 3600, 4320}},
        {20, 8, {480, 960, 1440, 1920, 2400, 2880, 3360, 3840, 4320, 4800}, {480, 960, 1440, 1920, 2400, 2880, 3360, 3840, 4320, 4800}},
        {6, 16, {360, 720}, {360, 720}},
    };
    for (const Case& c : cases) {
        const int32_t bar = scoreBarLength(c.numerator, c.denominator);
        // Two bars long, so the first bar has a successor inside the range.
        GridScore s({{0, c.numerator, c.denominator}}, 2 * bar);
        const ScMeasureGrid& grid = s.score->barGrid(0);
        const std::string name = std::to_string(c.numerator) + "/" + std::to_string(c.denominator);
        // Zero ends both lists; it cannot be a boundary, because the first beat already ends above
        // it.
        EXPECT_EQ(listOf(grid.beatBoundaries(), 0), c.beats) << name;
        EXPECT_EQ(listOf(grid.groupBoundaries(), 0), c.groups) << name;
        // Checks the expected table itself: its last beat must close the bar.
        EXPECT_EQ(c.beats.back(), bar) << name;
    }
}

TEST(ScoreMeasureGrid, ALookupFindsItsBeatAndGroup)
{
    // 4/4, 6/8, 12/8, 7/8 and 17/8, one bar each.
    GridScore s({{0, 4, 4}, {1920, 6, 8}, {3360, 12, 8}, {6240, 7, 8}, {7920, 17, 8}}, 7920 + 4080);
    // The bars start at 0, 1920, 3360, 6240 and 7920, and the last one ends at 12000. The expected
    // starts are score ticks, not offsets in the bar. At a bar's last beat the next length wraps
    // to the first beat of the same bar: in 7/8 it is 720 after 480, in 17/8 it is 480 after the
    // single 240.
    struct Case {
        int32_t tick, beatStart, beatLength, nextBeat, groupStart, groupEnd;
    } cases[] = {
        {500, 480, 480, 480, 0, 960},
        {1919, 1440, 480, 480, 960, 1920},           // the bar's last beat: the next is the first
        {1920, 1920, 720, 720, 1920, 2640},
        {3359, 2640, 720, 720, 2640, 3360},
        {3360 + 1439, 3360 + 720, 720, 720, 3360, 3360 + 1440},
        {3360 + 1440, 3360 + 1440, 720, 720, 3360 + 1440, 3360 + 2880},
        {6240 + 719, 6240, 720, 480, 6240, 6960},
        {6240 + 720, 6240 + 720, 480, 480, 6960, 7440},
        {6240 + 1679, 6240 + 1200, 480, 720, 7440, 7920},
        {7920 + 3839, 7920 + 3360, 480, 240, 7920 + 3360, 7920 + 3840},
        {7920 + 3840, 7920 + 3840, 240, 480, 7920 + 3840, 7920 + 4080},
        // The score's last tick.
        {kScoreNoTime, 7920 + 3840, 240, 480, 7920 + 3840, 7920 + 4080},
    };
    // The ticks rise on one score, so some lookups step forward inside a cached bar and others
    // build a new one; both ways have to give the same fields.
    for (const Case& c : cases) {
        const ScMeasureGrid& grid = s.score->barGrid(c.tick);
        EXPECT_EQ(grid.beatStart, c.beatStart) << c.tick;
        EXPECT_EQ(grid.beatLength, c.beatLength) << c.tick;
        EXPECT_EQ(grid.keptBeatLength, c.beatLength) << c.tick;
        EXPECT_EQ(grid.beatEnd(), c.beatStart + c.beatLength) << c.tick;
        EXPECT_EQ(grid.nextBeatLength, c.nextBeat) << c.tick;
        EXPECT_EQ(grid.groupStart, c.groupStart) << c.tick;
        EXPECT_EQ(grid.groupEnd, c.groupEnd) << c.tick;
    }
}

TEST(ScoreMeasureGrid, TheCacheRebuildsOnlyWhenItMustAndAfterAReset)
{
    GridScore s({{0, 4, 4}}, 4 * 1920);
    ScMeasureGrid& grid = ScMeasureGrid::instance();
    s.score->barGrid(100);
    // The checks below count from this value, because the first lookup after the constructor's
    // reset has already built the bar once.
    const uint32_t built = grid.builds;
    // Forward inside the bar, in the beat and in the next one: no rebuild.
    s.score->barGrid(200);
    s.score->barGrid(479);
    // Tick 480 is the first of the second beat, so the grid steps on by a beat without building
    // the bar again.
    s.score->barGrid(480);
    EXPECT_EQ(grid.builds, built);
    EXPECT_EQ(grid.beatStart, 480);
    // Back inside the bar, and into the next bar: a rebuild each.
    s.score->barGrid(479);
    EXPECT_EQ(grid.builds, built + 1);
    // Leaving the bar costs a build even though the move is forward.
    s.score->barGrid(1920);
    EXPECT_EQ(grid.builds, built + 2);
    EXPECT_EQ(grid.beatStart, 1920);
    // After a reset even a lookup in the same beat rebuilds.
    grid.reset();
    // The tick is the one just looked up, so the reset alone causes this build.
    s.score->barGrid(1920);
    EXPECT_EQ(grid.builds, built + 3);
    // A lookup without lengths leaves them to the next that asks, in the same beat too.
    s.score->barGrid(1920, true);
    // Entry 7 is the place of 960 in the list, which a 4/4 beat keeps and a 6/8 beat sets to 0.
    // That makes it a probe for whose lengths the grid holds.
    ASSERT_EQ(grid.allowedLengths()[7], 960);
    GridScore compound({{0, 6, 8}}, 4 * 1440);
    // Without the lengths the beat moves to the new score, but the list still describes the old
    // one.
    compound.score->barGrid(0, false);
    EXPECT_EQ(grid.allowedLengths()[7], 960) << "still the 4/4 beat's list";
    // Tick 10 lies in the beat already cached, so the request for lengths is what refreshes the
    // list.
    compound.score->barGrid(10, true);
    EXPECT_EQ(grid.allowedLengths()[7], 0) << "the dotted beat's list";
    // Another score at the same ticks is another bar.
    GridScore other({{0, 6, 8}}, 4 * 1440);
    other.score->barGrid(100);
    EXPECT_EQ(grid.beatLength, 720);
    // The same tick 100 as the lookup before, with only the score changed. If the cache compared
    // ticks alone, the 6/8 beat of 720 would remain.
    s.score->barGrid(100);
    EXPECT_EQ(grid.beatLength, 480);
}

TEST(ScoreMeasureGrid, DottedBeatsTakeOutTheLongLengths)
{
    // With a beat of 720 the plain and double-dotted lengths from 960 up go, while dotted ones
    // such as 1440 stay. With a beat of 360 the plain 480 goes as well.
    struct Case {
        int16_t numerator, denominator;
        int32_t beat;
        std::vector<int32_t> removed;
    } cases[] = {
        {4, 4, 480, {}},
        {6, 8, 720, {3360, 1680, 3840, 1920, 960}},
        {6, 16, 360, {3360, 1680, 3840, 1920, 960, 480}},
        {2, 8, 480, {}},
    };
    // In the order of the grid's own list, since the loop compares by index. There are four runs,
    // each halving from its first value: double-dotted from 3360, plain from 3840, dotted from
    // 5760 and triplet from 640.
    const std::vector<int32_t> all = {3360, 1680, 840, 420, 210, 3840, 1920, 960, 480, 240, 120, 60, 30, 15, 5760,
                                      2880, 1440, 720, 360, 180, 90, 45, 640, 320, 160, 80, 40, 20, 10};
    for (const Case& c : cases) {
        GridScore s({{0, c.numerator, c.denominator}}, 2 * scoreBarLength(c.numerator, c.denominator));
        const ScMeasureGrid& grid = s.score->barGrid(0, true);
        ASSERT_EQ(grid.beatLength, c.beat);
        // The terminator is -1 because 0 already marks a removed entry.
        EXPECT_EQ(grid.allowedLengths()[ScMeasureGrid::kAllowedCount], -1);
        for (size_t i = 0; i < all.size(); ++i) {
            const bool removed = std::find(c.removed.begin(), c.removed.end(), all[i]) != c.removed.end();
            // A removed length becomes 0 in its place, so the entries after it keep their index.
            EXPECT_EQ(grid.allowedLengths()[i], removed ? 0 : all[i]) << c.beat << " " << all[i];
            // Double dots are accepted and no style flag is set, so the beat alone decides here.
            EXPECT_EQ(grid.isAllowedLength(all[i], true, 0), !removed) << c.beat << " " << all[i];
        }
    }
}

TEST(ScoreMeasureGrid, AllowedLengthsByDoubleDotsAndTheStyleFlag)
{
    GridScore s({{0, 4, 4}}, 2 * 1920);
    const ScMeasureGrid& grid = s.score->barGrid(0, true);
    const uint16_t flag = ScMeasureGrid::kNoShortDotted;
    // The style flag refuses dotted lengths below 360, yet 180 passes with it when double dots are
    // accepted. The values 0 and -1 mark a removed entry and the end of the list, so neither may
    // pass as a length.
    struct Case {
        int32_t length;
        bool doubleDots;
        uint16_t flags;
        bool allowed;
    } cases[] = {
        {420, true, 0, true},   {420, false, 0, false}, // double-dotted: only for notes that take them
        {210, false, 0, false}, {240, false, 0, true},
        {180, false, 0, true},  {180, false, flag, false}, {180, true, flag, true},
        {360, false, flag, true},                         // the limit: 360 is not below it
        {45, false, flag, false}, {90, false, flag, false},
        {10, false, flag, true}, {15, false, flag, true}, // not dotted
        {100, false, 0, false}, {0, true, 0, false},    {-1, true, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.isAllowedLength(c.length, c.doubleDots, c.flags), c.allowed)
            << c.length << " " << c.doubleDots << " " << c.flags;
}

TEST(ScoreMeasureGrid, ATickNoBeatReachesIsAScoreError)
{
    // 99/4: the grid keeps 64 beats, so the bar's last 35 quarters have none.
    GridScore s({{0, 99, 4}}, 99 * 480);
    // The 64th beat ends at 64 * 480 = 30720, and the tick before it is still inside that beat.
    const ScMeasureGrid& grid = s.score->barGrid(64 * 480 - 1);
    EXPECT_EQ(grid.beatEnd(), 64 * 480);
    // The end of the last kept beat is tolerated; one tick further raises the error.
    struct Case {
        int32_t tick;
        bool raises;
    } cases[] = {{64 * 480 - 1, false}, {64 * 480, false}, {64 * 480 + 1, true}, {98 * 480, true}};
    for (const Case& c : cases) {
        // Forces a fresh build for each tick, so no case leans on the bar left by the one before.
        ScMeasureGrid::instance().reset();
        testing::internal::CaptureStderr();
        // Stays -1 when nothing is thrown, which tells the quiet cases from code 999.
        int16_t code = -1;
        try {
            s.score->barGrid(c.tick);
        } catch (const ScoreError& e) {
            code = e.code;
        }
        // Fetched after the catch in both outcomes, because a capture has to be closed before the
        // next one can start.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.raises ? 999 : -1) << c.tick;
        EXPECT_EQ(said, c.raises ? "!ScoreError!!\n" : "") << c.tick;
        // The values stand: the last beat.
        EXPECT_EQ(ScMeasureGrid::instance().beatEnd(), 64 * 480) << c.tick;
    }
}

} // namespace
} // namespace lumetra::test
