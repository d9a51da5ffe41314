// Where an action in the score works: the staff an element keeps to, the tick held to the
// track's parts, the pitch under the point and the grid's x of a drag.
#include "score/editor/ScoreDragTracking.h"
#include "score/editor/ScoreFrame.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "score/settings/ScSettingsSets.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ScoreDragTrackingTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        ScStatusSet::global().initDefaults();
        upper = addTrack("Upper");
        lower = addTrack("Lower");
        upperPart = addPart(upper, kPartStart, kPartLength);
        lowerPart = addPart(lower, 0, 1920 * 4);
        items.setOwnershipMode(CmContainer::kModeShared);
        items.add(contextOf(upper, upperPart));
        items.add(contextOf(lower, lowerPart));
        frame = new ScoreFrame(items, nullptr);
        score = frame->getScore();
        ASSERT_NE(score, nullptr);
        first = score->firstStaff;
        ASSERT_NE(first, nullptr);
        second = first->nextStaff;
        ASSERT_NE(second, nullptr);
        ASSERT_NE(first->trackIndex, second->trackIndex);
    }
    void TearDown() override
    {
        frame->release();
        items.removeAll();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    // A view y in the middle of the staff's lines.
    static int32_t middleOf(const Voice& staff) { return staff.staffToDeviceY(4 * staff.stepHeight); }

    static constexpr int32_t kPartStart = 1920;
    static constexpr int32_t kPartLength = 1920 * 2;
    MMidiTrackEvent* upper = nullptr;
    MMidiTrackEvent* lower = nullptr;
    MMidiPartEvent* upperPart = nullptr;
    MMidiPartEvent* lowerPart = nullptr;
    CmArray items{0, 4};
    ScoreFrame* frame = nullptr;
    Score* score = nullptr;
    Voice* first = nullptr;
    Voice* second = nullptr;
};

// An element that keeps to the current staff (operation 12) stays there unless the staff under
// the mouse stands in the current one's vertical slot; any other follows the mouse.
TEST_F(ScoreDragTrackingTest, AnElementThatKeepsToTheCurrentStaffLeavesItOnlyForAStaffOfItsSlot)
{
    score->setCurrentStaff(second, false);
    ASSERT_EQ(score->currentStaff, second);
    test::Probe keeps(kElScGrafic);
    keeps.supported = 12;
    test::Probe follows(kElScGrafic);
    struct Case {
        const char* what;
        El* element;
        Voice* under;
        bool sameSlot;
        Voice* expected;
    };
    const std::vector<Case> cases = {
        {"no element, the first staff", nullptr, first, false, first},
        {"an element that follows, the first staff", &follows, first, false, first},
        {"an element that keeps, the first staff in another slot", &keeps, first, false, second},
        {"an element that keeps, the first staff in the current one's slot", &keeps, first, true, first},
        {"an element that keeps, the current staff itself", &keeps, second, false, second},
        {"an element that follows, the current staff", &follows, second, false, second},
    };
    const int16_t firstSlot = first->verticalSlot;
    ASSERT_NE(firstSlot, second->verticalSlot);
    for (const Case& c : cases) {
        first->verticalSlot = c.sameSlot ? second->verticalSlot : firstSlot;
        EXPECT_EQ(ScoreDragTracking::staffForAction(*score, middleOf(*c.under), c.element), c.expected) << c.what;
    }
    first->verticalSlot = firstSlot;
}

// The tick of an action is held to the parts of the staff's track: one below the first part's
// start comes to the start, the last tick of the last part stays, one more comes back to it.
// A track without parts has no range to hold to (its first tick lies after its last).
TEST_F(ScoreDragTrackingTest, TheTickIsHeldToTheTracksPartsAtBothEnds)
{
    const int32_t end = kPartStart + kPartLength;
    const std::vector<std::pair<int32_t, int32_t>> ticks = {
        {kPartStart - 1, kPartStart}, {kPartStart, kPartStart}, {kPartStart + 1, kPartStart + 1},
        {end - 2, end - 2},           {end - 1, end - 1},       {end, end - 1},
    };
    for (auto [tick, held] : ticks)
        EXPECT_EQ(clampToTrackRange(*first, tick), held) << tick;
    const int16_t own = first->trackIndex;
    first->trackIndex = 100;
    for (int32_t tick : {INT32_MIN, -1, 0, kPartStart, INT32_MAX})
        EXPECT_EQ(clampToTrackRange(*first, tick), tick) << "no parts: " << tick;
    first->trackIndex = own;

    // A point left of the part's start, and far right of its end, on the staff.
    ScoreAction action;
    action.score = score;
    ScoreDragTracking::computeTickAndLine(action, *first, UPoint(first->staffToDeviceX(-400), middleOf(*first)));
    EXPECT_EQ(action.tick, kPartStart);
    EXPECT_EQ(action.staff, first);
    EXPECT_EQ(action.staffPoint.x, first->deviceToStaffX(first->staffToDeviceX(-400)));
    ScoreDragTracking::computeTickAndLine(action, *first, UPoint(first->staffToDeviceX(first->length + 4000), 0));
    EXPECT_EQ(action.tick, end - 1);
}

// The line of an action is the pitch under the point: on a treble staff the top line F, a step
// below E, a step above G, two steps below D.
TEST_F(ScoreDragTrackingTest, TheLineOfAnActionIsThePitchUnderThePointOnTheStaff)
{
    const int32_t s = first->stepHeight;
    ASSERT_GT(s, 0);
    const int16_t clef = staffStateAt(first, kPartStart).clef;
    ASSERT_EQ(clefReferenceStep(clef, false), clefReferenceStep(0, false)) << "a treble staff";
    struct Case {
        int32_t y;
        int16_t pitch;
    };
    for (const Case c : {Case{0, 77}, Case{s, 76}, Case{-s, 79}, Case{-2 * s, 81}, Case{2 * s, 74}}) {
        ScoreAction action;
        action.score = score;
        // A quarter step below the line, above the top line as under it: a point belongs to the
        // step at or above it, and a view pixel holds several staff units.
        const int32_t y = c.y + s / 4;
        ScoreDragTracking::computeTickAndLine(
            action, *first, UPoint(first->staffToDeviceX(first->length / 2), first->staffToDeviceY(y)));
        EXPECT_EQ(action.pitchLine, c.pitch) << "staff y " << c.y;
    }
}

// A drag's x snaps to the x of the grid's ticks: across a bar it takes no more places than the
// grid has steps there, always the same for the same step, never going back as the mouse goes
// right, and a grid tick's own x stays.
TEST_F(ScoreDragTrackingTest, ADragsXTakesTheXOfTheGridTickUnderIt)
{
    const int32_t grid = int32_t(ScoreFrame::getQuantizeTicks());
    ASSERT_GT(grid, 0);
    const int32_t from = second->staffToDeviceX(mapTickToX(ScoreRef(second), 1920, second));
    const int32_t to = second->staffToDeviceX(mapTickToX(ScoreRef(second), 3840, second));
    ASSERT_GT(to - from, 1920 / grid) << "the bar is wider than its grid steps";
    std::set<int32_t> places;
    int32_t last = INT32_MIN;
    for (int32_t x = from; x < to; ++x) {
        const int32_t snapped = ScoreDragTracking::snapDragX(*frame, *second, x);
        EXPECT_GE(snapped, last) << x;
        last = snapped;
        places.insert(snapped);
    }
    EXPECT_LE(int32_t(places.size()), 1920 / grid + 1);
    EXPECT_GE(int32_t(places.size()), 1920 / grid - 1);
    const int32_t onGrid = second->staffToDeviceX(mapTickToX(ScoreRef(second), 1920 + grid, second));
    EXPECT_EQ(ScoreDragTracking::snapDragX(*frame, *second, onGrid), onGrid);
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra
