// The update engine's decisions over a recording score: what a pass does and in which order,
// when a range is updated in place and when whole, how pending changes merge and how far an
// edited event widens its range.
#include "score/editor/ScoreUpdateEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A score of 4/4 bars (1920 ticks) broken into lines of four bars, with staves 0 to 2; every
// step of a pass is written to `log`.
class RecordingScore : public ScoreUpdateModel {
public:
    std::vector<std::string> log;
    int32_t shownFrom = 0;
    int32_t shownTo = 1920 * 16;
    bool pending = false;
    bool pages = false;
    bool buildsInPlace = true;
    bool breaksMoved = false;
    uint16_t passFlags = 0;
    ScMask lastRange;
    std::vector<ScRect> invalidated;
    // Elements of other staves that show the masked staves' events: (staff, tick).
    std::vector<SharedEvent> shared;
    int32_t sharedLast = 0;
    std::vector<WalkedElement> walk;
    int32_t shownTick = 0;
    int32_t tieChain = 0;

    static constexpr int32_t kBar = 1920;
    static constexpr int32_t kLine = 4 * kBar;

    int32_t firstTick() const override { return 0; }
    int32_t lastTick() const override { return kBar * 16; }
    int32_t displayedStart() const override { return shownFrom; }
    int32_t displayedEnd() const override { return shownTo; }
    bool pageMode() const override { return pages; }
    bool printing() const override { return false; }
    bool rebuildPending() const override { return pending; }
    void clearRebuildPending() override { pending = false; }
    int32_t barStart(int32_t tick) override { return tick - ((tick % kBar) + kBar) % kBar; }
    int32_t barEnd(int32_t tick) override { return barStart(tick) + kBar; }
    void allStaves(uint32_t out[4]) const override
    {
        out[0] = 0x7;
        out[1] = out[2] = out[3] = 0;
    }
    int32_t lineCount() const override { return (shownTo - shownFrom + kLine - 1) / kLine; }
    int32_t lineOf(int32_t tick) const override
    {
        return tick >= shownFrom && tick < shownTo ? (tick - shownFrom) / kLine : -1;
    }
    int32_t lineStart(int32_t line) const override { return shownFrom + line * kLine; }
    int32_t lineEnd(int32_t line) const override { return shownFrom + (line + 1) * kLine; }
    ScRect lineRect(int32_t line) const override { return {0, line * 100, 800, line * 100 + 100}; }
    ScRect elementArea(const ScMask& mask) const override
    {
        return {mask.from / 20, 10, mask.to / 20, 20};
    }

    void step(const std::string& s) { log.push_back(s); }
    void resetLayoutMarkers() override { step("resetMarkers"); }
    void splitVoices(const ScMask&) override { step("splitVoices"); }
    void layOutLinesFrom(int32_t tick) override { step("layOutLines " + std::to_string(tick)); }
    bool recountLines() override
    {
        step("recount");
        return false;
    }
    void tellStaves(const ScMask& outside) override { step("tellStaves " + std::to_string(outside.staffMask[0])); }
    bool rebuildStaves(const ScMask& mask) override
    {
        step("rebuildStaves");
        passFlags = mask.flags;
        lastRange = mask;
        return buildsInPlace;
    }
    void relinkElements() override { step("relink"); }
    void updateLayoutMarkers(const ScMask& mask) override
    {
        step("markers");
        passFlags = mask.flags;
        lastRange = mask;
    }
    void spaceRange(const ScMask&, int32_t line, bool around) override
    {
        step("space " + std::to_string(line) + (around ? " around" : ""));
    }
    bool linesChanged() override { return breaksMoved; }
    void replaceRange(const ScMask&, bool extra) override { step(extra ? "replace+" : "replace"); }
    void respaceDisplayed() override { step("respaceDisplayed"); }
    bool breaksStale() override { return false; }
    int32_t fitToView() override
    {
        step("fit");
        return 1;
    }
    void relayoutDisplayed() override { step("relayoutDisplayed"); }
    void rebuildAll(const ScMask* mask, uint16_t flags) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "rebuildAll %s 0x%x", mask ? "mask" : "none", unsigned(flags));
        step(text);
    }
    void invalidate(const ScRect& rect) override
    {
        invalidated.push_back(rect);
        step("invalidate");
    }
    void invalidateAll() override { step("invalidateAll"); }
    void holdUpdates(bool hold) override { step(hold ? "hold" : "release"); }
    void selectionChanged() override { step("selection"); }
    void redrawNow() override { step("redraw"); }
    void announceUpdateDone(const ScMask&) override { step("updateDone"); }
    void replaceElement(El*) override { step("replaceElement"); }
    El* visibleAtSameTick(El*) override { return nullptr; }
    bool filtersOn() const override { return false; }
    ScRect elementRect(El*) const override { return {1, 2, 3, 4}; }
    void forEachSharedEvent(const ScMask&, int32_t& last, void (*visit)(void*, const SharedEvent&), void* data) override
    {
        last = sharedLast;
        for (const SharedEvent& s : shared)
            visit(data, s);
    }
    El* elementOfEvent(const ScEventRef&) override { return shownElement; }
    int32_t elementTickOfEvent(const ScEventRef&) override { return shownTick; }
    void walkStaff(El*, int32_t from, bool (*visit)(void*, const WalkedElement&), void* data) override
    {
        for (const WalkedElement& w : walk)
            if (w.tick >= from && !visit(data, w))
                return;
    }
    void widenToAnchors(ScMask&, El*) override { step("anchors"); }
    int32_t tieChainLength(El*) override { return tieChain; }

    El* shownElement = nullptr;
};

ScMask rangeOf(int32_t from, int32_t to, uint32_t staves = 0x1)
{
    ScMask mask;
    mask.staffMask[0] = staves;
    mask.from = from;
    mask.to = to;
    return mask;
}

using Steps = std::vector<std::string>;

TEST(ScoreUpdateEngine, APassRebuildsItsStavesThenSpacesPlacesInvalidatesAndDescribesTheSelection)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    ScMask mask = rangeOf(2000, 2100);
    mask.rebuild = 1;
    mask.flags = ScoreUpdateEngine::kInvalidate | ScoreUpdateEngine::kExtraPlace;
    ASSERT_TRUE(engine.update(mask));
    // Staves 1 and 2 (0x6) hear the range; the rebuilt staff 0 is built in place over bar 2.
    EXPECT_EQ(score.log, (Steps{"tellStaves 6", "rebuildStaves", "splitVoices", "relink", "markers", "space 0",
                                "replace+", "invalidate", "hold", "selection", "release"}));
    EXPECT_EQ(score.lastRange.from, 1920);
    EXPECT_EQ(score.lastRange.to, 3840);
    // A rebuild invalidates the whole line it touched: line 0's rectangle.
    ASSERT_EQ(score.invalidated.size(), 1u);
    EXPECT_EQ(score.invalidated[0], (ScRect{0, 0, 800, 100}));
    EXPECT_EQ(engine.statistics().inPlace, 1);
    EXPECT_EQ(engine.statistics().full, 0);

    // A re-spacing without a rebuild in one line redraws only its elements; every staff
    // hears the range, and the class steps come around the spacing.
    score.log.clear();
    score.invalidated.clear();
    mask = rangeOf(8000, 8100);
    mask.flags = ScoreUpdateEngine::kInvalidate;
    ASSERT_TRUE(engine.update(mask));
    EXPECT_EQ(score.log, (Steps{"tellStaves 7", "markers", "space 1", "replace", "invalidate", "hold", "selection",
                                "release"}));
    ASSERT_EQ(score.invalidated.size(), 1u);
    EXPECT_EQ(score.invalidated[0], (ScRect{7680 / 20, 10, 9600 / 20, 20}));

    // Moved line breaks: the markers reset and the displayed range spaced again, the whole
    // view redrawn.
    score.log.clear();
    score.breaksMoved = true;
    mask = rangeOf(8000, 8100);
    mask.flags = ScoreUpdateEngine::kInvalidate | ScoreUpdateEngine::kResetMarkers | ScoreUpdateEngine::kClassSteps;
    ASSERT_TRUE(engine.update(mask));
    EXPECT_EQ(score.log, (Steps{"tellStaves 7", "markers", "space 1 around", "resetMarkers", "respaceDisplayed",
                                "invalidate", "hold", "selection", "release"}))
        << "the class steps always take whole lines";
}

TEST(ScoreUpdateEngine, APassDoesNothingWithoutARangeOrStavesOrFromTheDisplayedEnd)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    struct Case {
        const char* what;
        ScMask mask;
        bool runs;
    } cases[] = {
        {"no start", rangeOf(kScoreNoTime, 100), false},
        {"no end", rangeOf(0, kScoreEmptyEnd), false},
        {"no staff", rangeOf(0, 100, 0), false},
        {"at the displayed end", rangeOf(score.shownTo, score.shownTo + 10), false},
        {"one before it", rangeOf(score.shownTo - 1, score.shownTo + 10), true},
    };
    for (Case& c : cases) {
        score.log.clear();
        EXPECT_EQ(engine.update(c.mask), c.runs) << c.what;
        EXPECT_EQ(score.log.empty(), !c.runs) << c.what;
    }
    // Clipped to the displayed range: a range before the shown page keeps to it.
    score.shownFrom = 1920 * 4;
    ScMask before = rangeOf(0, 1920 * 5);
    ASSERT_TRUE(engine.update(before));
    EXPECT_EQ(score.lastRange.from, 1920 * 4);
    EXPECT_EQ(score.lastRange.to, 1920 * 5);
}

TEST(ScoreUpdateEngine, APendingFullRebuildTurnsThePassIntoOneOfEveryStaffUnlessItIsKept)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    score.pending = true;
    ScMask kept = rangeOf(100, 200);
    kept.flags = ScoreUpdateEngine::kKeepPending;
    ASSERT_TRUE(engine.update(kept));
    EXPECT_TRUE(score.pending);
    EXPECT_EQ(score.lastRange.from, 0);
    EXPECT_EQ(score.lastRange.to, 1920);

    score.log.clear();
    ScMask mask = rangeOf(100, 200);
    mask.flags = ScoreUpdateEngine::kInvalidate;
    ASSERT_TRUE(engine.update(mask));
    EXPECT_FALSE(score.pending);
    EXPECT_EQ(Steps(score.log.begin(), score.log.begin() + 5),
              (Steps{"resetMarkers", "splitVoices", "layOutLines 0", "recount", "invalidateAll"}));
    EXPECT_EQ(score.lastRange.from, score.shownFrom);
    EXPECT_EQ(score.lastRange.to, score.shownTo);
    EXPECT_EQ(score.lastRange.staffMask[0], ~0u);
    EXPECT_EQ(score.passFlags, ScoreUpdateEngine::kInvalidate | 0x0e);
}

TEST(ScoreUpdateEngine, RangesOfFortyQuartersAreUpdatedInPlaceAndLongerOnesWhole)
{
    struct Case {
        int32_t length;
        bool inPlace;
    } cases[] = {{19199, true}, {19200, true}, {19201, false}};
    for (const Case& c : cases) {
        RecordingScore score;
        ScoreUpdateEngine engine(score);
        engine.updateRange(rangeOf(1920, 1920 + c.length), false);
        EXPECT_EQ(engine.statistics().inPlace, c.inPlace ? 1 : 0) << c.length;
        EXPECT_EQ(engine.statistics().full, c.inPlace ? 0 : 1) << c.length;
        if (c.inPlace) {
            EXPECT_EQ(score.passFlags, 0x59) << c.length;
            EXPECT_EQ(score.log.back(), "updateDone");
        } else {
            // A mask of one staff stays a mask; the full pass keeps the edit flag.
            EXPECT_EQ(score.log, (Steps{"resetMarkers", "splitVoices", "rebuildAll mask 0x4e", "invalidateAll"}));
        }
    }
    // With relayout the whole lines are redrawn and the voices split again.
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    engine.updateRange(rangeOf(100, 200), true);
    EXPECT_EQ(score.passFlags, 0x59 | 0x2200);
}

TEST(ScoreUpdateEngine, TheEntriesSetTheirFlagWords)
{
    struct Case {
        const char* what;
        int call;
        bool invalidate, relayout;
        uint16_t flags;
    } cases[] = {
        {"events", 0, false, false, 0x49},         {"events, invalidate", 0, true, false, 0x59},
        {"events, relayout", 0, false, true, 0x224b}, {"layout", 1, false, false, 0x449},
        {"layout, invalidate", 1, true, false, 0x459},
    };
    for (const Case& c : cases) {
        RecordingScore score;
        ScoreUpdateEngine engine(score);
        ScMask mask = rangeOf(100, 200);
        mask.rebuild = 1;
        if (c.call == 0)
            engine.updateEvents(mask, c.invalidate, c.relayout);
        else
            engine.updateLayout(mask, c.invalidate);
        EXPECT_EQ(score.passFlags, c.flags) << c.what;
        EXPECT_EQ(score.log.back() == "updateDone", c.call == 0) << c.what;
    }
}

TEST(ScoreUpdateEngine, AMaskOfEveryStaffIsAWholeUpdateWithALineRecountAndAnEmptyMaskNothing)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    ScMask empty = rangeOf(0, 100, 0);
    engine.updateAll(&empty, true, false, false);
    EXPECT_TRUE(score.log.empty());

    ScMask every = rangeOf(0, 100, 0x7);
    engine.updateAll(&every, false, true, true);
    EXPECT_EQ(score.log, (Steps{"recount", "resetMarkers", "splitVoices", "rebuildAll none 0xc0e"}));

    score.log.clear();
    engine.updateAll(nullptr, true, false, false);
    EXPECT_EQ(score.log, (Steps{"recount", "resetMarkers", "splitVoices", "rebuildAll none 0xe", "invalidateAll"}));

    score.log.clear();
    ScMask two = rangeOf(0, 100, 0x3);
    engine.updateAll(&two, false, false, false);
    EXPECT_EQ(score.log, (Steps{"resetMarkers", "splitVoices", "rebuildAll mask 0x4e"}));
}

TEST(ScoreUpdateEngine, AStaffTheModelCannotBuildInPlaceMakesTheScoreWholeOnce)
{
    RecordingScore score;
    score.buildsInPlace = false;
    ScoreUpdateEngine engine(score);
    ScMask mask = rangeOf(100, 200);
    mask.rebuild = 1;
    engine.updateRange(mask, false);
    EXPECT_EQ(std::count(score.log.begin(), score.log.end(), "rebuildAll mask 0x4e"), 1);
    EXPECT_EQ(std::count_if(score.log.begin(), score.log.end(),
                            [](const std::string& s) { return s.rfind("rebuildAll", 0) == 0; }),
              1);
    EXPECT_EQ(engine.statistics().full, 1);
    EXPECT_EQ(engine.statistics().inPlace, 0);
    EXPECT_EQ(std::count(score.log.begin(), score.log.end(), "space 0"), 0) << "nothing spaced after it";
}

TEST(ScoreUpdateEngine, PendingChangesMergeByKind)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    // Kind 5 takes staves and grows the range inside the score; the lowest kind stays.
    ScMask a = rangeOf(-500, 900, 0x1);
    engine.addPending(a, 7);
    ScMask b = rangeOf(3000, 99999999, 0x2);
    b.rebuild = 1;
    engine.addPending(b, 5);
    EXPECT_EQ(engine.pending().kind, 5);
    EXPECT_EQ(engine.pending().mask.staffMask[0], 0x2u) << "kind 7 takes no staves";
    EXPECT_EQ(engine.pending().mask.from, 0);
    EXPECT_EQ(engine.pending().mask.to, score.lastTick());
    EXPECT_EQ(engine.pending().mask.rebuild, 1);
    engine.addPending(rangeOf(10, 20, 0x4), 9);
    EXPECT_EQ(engine.pending().kind, 5) << "a higher kind keeps the lower";
    EXPECT_EQ(engine.pending().rect.left, ScRect::kEmpty) << "no element, no rectangle";

    // Kind 6: the displayed range and the staves.
    engine.clearPending();
    score.shownFrom = 1920;
    engine.addPending(rangeOf(5000, 5100, 0x4), 6);
    EXPECT_EQ(engine.pending().mask.from, 1920);
    EXPECT_EQ(engine.pending().mask.to, score.shownTo);
    EXPECT_EQ(engine.pending().mask.staffMask[0], 0x4u);

    // Kind 8 redraws everything at once.
    score.log.clear();
    engine.addPending(rangeOf(0, 1, 0), 8);
    EXPECT_EQ(score.log, Steps{"invalidateAll"});
}

TEST(ScoreUpdateEngine, AChangeReachesTheOtherStavesThatShowTheSameEventsShiftedByTheirTick)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    // Staff 2 shows the event 960 ticks later (its own staff's tick 3840 against 2880).
    score.sharedLast = 2880;
    score.shared = {{2, 3840}, {1, 2880}};
    engine.addPending(rangeOf(2000, 3000, 0x1), 5);
    EXPECT_EQ(engine.pending().mask.staffMask[0], 0x7u);
    EXPECT_EQ(engine.pending().mask.from, 2000);
    EXPECT_EQ(engine.pending().mask.to, 3960);
}

TEST(ScoreUpdateEngine, AnEventMovedAcrossABarLineWidensByAQuarterOnEachSide)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    El* shown = reinterpret_cast<El*>(&score); // a token: the double never reads it
    struct Case {
        const char* what;
        int32_t start, length;   // the event as it was
        bool withChange;
        ScEventChange change;
        int32_t from, to;         // before the bar start step
    } cases[] = {
        // Inside bar 1 (1920 to 3840): its own range, from its bar's start.
        {"inside its bar", 2400, 480, false, {}, 1920, 2880},
        // From bar 1 into bar 2: a quarter either side.
        {"across a bar line", 3600, 480, false, {}, 1920, 4560},
        // Ends exactly at the bar line: still inside.
        {"to the bar line", 3360, 480, false, {}, 1920, 3840},
        // Moved to bar 2: the old event lies before the new start's bar, a quarter either side.
        {"moved to the next bar", 2400, 480, true, {true, 4000, 480}, 1920, 2880 + 480},
        // The same start, lengthened: the longer of its length plus a quarter and the new one.
        {"lengthened", 2400, 480, true, {true, 2400, 600}, 1920, 2400 + 960},
        {"lengthened a lot", 2400, 480, true, {true, 2400, 1500}, 1920, 2400 + 1500},
        {"shortened", 2400, 480, true, {true, 2400, 240}, 1920, 2880},
        // Not a note: from the new start to one tick past the old start.
        {"not a note", 2400, 480, true, {false, 1000, 0}, 0, 2401},
    };
    for (const Case& c : cases) {
        ScMask mask;
        mask.staffMask[0] = 1;
        score.walk.clear();
        engine.extendForEvent(mask, shown, c.withChange ? &c.change : nullptr, ScEventRef(), c.start,
                              c.start + c.length);
        EXPECT_EQ(mask.from, c.from) << c.what;
        EXPECT_EQ(mask.to, c.to) << c.what;
    }
}

TEST(ScoreUpdateEngine, TheEleventhNestedExtensionGivesUpAndAPendingRebuildTakesTheDisplayedRange)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    El* shown = reinterpret_cast<El*>(&score);
    score.shownFrom = 1920;
    ScMask mask;
    mask.staffMask[0] = 1;
    // The model starts the count at 1: ten extensions widen, the eleventh gives up.
    mask.nesting = 1;
    for (int call = 1; call <= 11; ++call) {
        mask.from = kScoreNoTime;
        mask.to = kScoreEmptyEnd;
        engine.extendForEvent(mask, shown, nullptr, ScEventRef(), 4000, 4100);
        const bool gaveUp = call == 11;
        EXPECT_EQ(mask.from, gaveUp ? 1920 : 3840) << call;
        EXPECT_EQ(mask.to, gaveUp ? score.shownTo : 4100) << call;
    }
    // No limit at 0.
    mask.nesting = 0;
    for (int call = 0; call < 20; ++call)
        engine.extendForEvent(mask, shown, nullptr, ScEventRef(), 4000, 4100);
    EXPECT_EQ(mask.nesting, 0);
    score.pending = true;
    mask = rangeOf(4000, 4100);
    engine.extendForEvent(mask, shown, nullptr, ScEventRef(), 4000, 4100);
    EXPECT_EQ(mask.from, 1920);
    EXPECT_EQ(mask.to, score.shownTo);
    // Without an element that shows the event nothing widens.
    score.pending = false;
    mask = rangeOf(4000, 4100);
    engine.extendForEvent(mask, nullptr, nullptr, ScEventRef(), 9000, 9100);
    EXPECT_EQ(mask.from, 4000);
    EXPECT_EQ(mask.to, 4100);
}

TEST(ScoreUpdateEngine, LinkedElementsUpToTheEventWidenTheRangeToTheirPartners)
{
    RecordingScore score;
    ScoreUpdateEngine engine(score);
    El* shown = reinterpret_cast<El*>(&score);
    El* other = reinterpret_cast<El*>(&engine);
    score.shownTick = 2400;
    // A tie from 2000 to 6000, the event's element at 2400, then a tie that is past the stop.
    score.walk = {{other, 2000, true, 6000, false},
                  {shown, 2400, false, 2400, false},
                  {other, 2500, false, 2500, false},
                  {other, 2600, true, 9000, false}};
    ScMask mask = rangeOf(kScoreNoTime, kScoreEmptyEnd);
    engine.extendForEvent(mask, shown, nullptr, ScEventRef(), 2400, 2880);
    EXPECT_EQ(mask.from, 2000 - 480);
    EXPECT_EQ(mask.to, 6000 + 480);
    EXPECT_EQ(score.log.back(), "anchors");
    // A kind that always widens does not stop the walk.
    score.walk[2].alwaysWidens = true;
    score.walk[2].partnerTick = 7000;
    mask = rangeOf(kScoreNoTime, kScoreEmptyEnd);
    engine.extendForEvent(mask, shown, nullptr, ScEventRef(), 2400, 2880);
    EXPECT_EQ(mask.to, 9000 + 480);
    // A note tied on reaches over its whole chain.
    score.walk.clear();
    score.tieChain = 3000;
    const ScEventChange longer{true, 2400, 600};
    mask = rangeOf(kScoreNoTime, kScoreEmptyEnd);
    engine.extendForEvent(mask, shown, &longer, ScEventRef(), 2400, 2880);
    EXPECT_EQ(mask.to, 2400 + 3000);
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra
