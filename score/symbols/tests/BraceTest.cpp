// Braces and brackets: made per system from the score's two slot masks, measured from their
// first and last staff, drawn as a bar with hooks, a filled outline or a polyline, and hit
// only in page mode.

#include "model/commands/MAttributeCommand.h"
#include "score/data/StaffAttributeAccess.h"
#include "score/elements/SysName.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/Braces.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::test {
namespace {

// Fixture shared by the brace tests here and, by inheritance, by the staff name tests. A test
// calls layOut first, since that call builds the score the other helpers walk, and then checks
// either the elements in the staff lists or what the painter recorded.
class Braces : public BuiltScore {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the painter is installed only
        // while the base's state exists.
        BuiltScore::SetUp();
        setScorePainter(&painter);
    }
    void TearDown() override
    {
        // The painter is a member of this fixture and dies with it, so the registered pointer is
        // cleared before that.
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // Three tracks of quarters over 16 bars (slots 0, 2 and 4), broken into several lines,
    // with the masks' bits set. With `split` the third track's lines stand on slot 3 as the
    // lower staff of the second track's (a track split into two staves) and the braces are
    // made again.
    void layOut(const std::vector<int32_t>& bracketBits, const std::vector<int32_t>& braceBits, bool split = false)
    {
        // A test may lay out several scores in a row, as the table of mask cases does. The
        // previous score is released and the pointer cleared before build makes the next one.
        if (score) {
            score->release();
            score = nullptr;
        }
        std::vector<Played> quarters;
        // 16 bars of 1920 ticks with a note each 480 give four quarters a bar, 64 notes a track,
        // the last at 30240.
        for (int32_t t = 0; t < 16 * 1920; t += 480)
            quarters.push_back({t, 480, 67});
        build({quarters, quarters, quarters}, 4, 16);
        // The bits go in after build, which supplies the score they belong to, and before
        // relayOut, so that the layout already sees them.
        for (const int32_t bit : bracketBits)
            setSlotBit(score->bracketMask, bit, true);
        for (const int32_t bit : braceBits)
            setSlotBit(score->braceMask, bit, true);
        // Outside page mode a brace has no bounds without this flag, so tests that measure there
        // depend on it.
        score->displayFlags |= Brace::kShowBraces;
        relayOut();
        if (split) {
            // nextStaff runs on from one system into the next, so this walk moves the third
            // track's line in each system, not just in the first.
            for (Voice* line = score->firstStaff; line; line = line->nextStaff)
                if (line->verticalSlot == 4)
                    line->verticalSlot = 3;
            // The braces from relayOut were made with the old slots. Only the brace step is
            // repeated, so the lines keep the slots just assigned.
            placeSystemBraces(*score);
        }
    }
    void relayOut()
    {
        std::vector<std::string> errors;
        // A fatal assertion returns from this helper only. That is also why the helper is void:
        // ASSERT_TRUE and FAIL cannot be used in a function that returns a value.
        ASSERT_TRUE(buildWholeScore(*score, errors));
        try {
            // Layout reports failure by throwing. Catching the error here turns it into a test
            // failure that shows its code.
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code;
        }
    }
    // Per system, its braces as "bracket 2-4" / "curly 0-5", each checked to stand at the
    // start of its first slot's line.
    std::vector<std::vector<std::string>> bracesBySystem()
    {
        std::vector<std::vector<std::string>> systems;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff) {
            // A system's first line points to itself, which opens a new entry. A system without
            // braces therefore still gives an empty list, and the size of the result is the number
            // of systems.
            if (line == line->systemFirst)
                systems.emplace_back();
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (auto* brace = dynamic_cast<Brace*>(e)) {
                    EXPECT_EQ(brace->time, line->time);
                    EXPECT_EQ(line->verticalSlot, brace->firstSlot);
                    EXPECT_TRUE(brace->flags & Brace::kGenerated);
                    // The strings follow the order of the staff's list, so comparing them also
                    // checks that a bracket comes before a curly brace starting at the same slot.
                    systems.back().push_back(std::string(brace->isCurly() ? "curly " : "bracket ") +
                                             std::to_string(brace->firstSlot) + "-" + std::to_string(brace->lastSlot));
                }
        }
        return systems;
    }
    // Gives null when no brace is found, so the caller asserts the result before using it.
    Brace* firstBrace()
    {
        for (El* e = score->firstStaff->next; e && !e->isListEnd(); e = e->next)
            if (auto* brace = dynamic_cast<Brace*>(e))
                return brace;
        for (Voice* line = score->firstStaff; line && line != line->systemLast->nextStaff; line = line->nextStaff)
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (auto* brace = dynamic_cast<Brace*>(e))
                    return brace;
        return nullptr;
    }
    // Changes one bit and keeps the other view flags. Nothing is laid out again: bounds, hits and
    // drawing asked for afterwards follow the new mode.
    void setPageMode(bool on)
    {
        frame.viewFlags = on ? frame.viewFlags | ScoreFrameState::kPageMode : frame.viewFlags & ~ScoreFrameState::kPageMode;
    }

    // Records the calls it receives in lists that grow until a test clears them. A test that
    // checks a second drawing must empty the lists it compares first.
    SymbolPainter painter;
};

TEST_F(Braces, TheMasksMakeOneGroupAPerSystemFromItsStartToItsEndSlot)
{
    struct Case {
        const char* what;
        std::vector<int32_t> brackets, braces;
        bool split;
        std::vector<std::string> made;
    };
    // In these rows an even bit opens a group and an odd bit closes it. The last slot is the
    // highest occupied one not above the closing bit: bits 0 and 3 over slots 0, 2 and 4 give 0-2,
    // but with the third line moved to slot 3 they give 0-3.
    const Case cases[] = {
        {"a bracket from slot 2 closed at slot 4", {2, 5}, {}, false, {"bracket 2-4"}},
        {"a bracket from slot 0 closed at slot 2", {0, 3}, {}, false, {"bracket 0-2"}},
        {"the same over a split track", {0, 3}, {}, true, {"bracket 0-3"}},
        {"a brace over all three tracks", {}, {0, 5}, false, {"curly 0-4"}},
        {"a brace over two tracks", {}, {0, 3}, false, {"curly 0-2"}},
        {"a bracket on one staff", {2, 3}, {}, false, {"bracket 2-2"}},
        {"a brace on one staff is refused", {}, {2, 3}, false, {}},
        {"a brace over the two staves of a split track", {}, {2, 3}, true, {"curly 2-3"}},
        {"a bracket and a brace from one slot", {0, 3}, {0, 5}, false, {"bracket 0-2", "curly 0-4"}},
        {"two groups", {0, 1, 2, 5}, {}, false, {"bracket 0-0", "bracket 2-4"}},
        {"a group never closed", {2}, {}, false, {}},
        {"a group opened below the last staff", {6, 7}, {}, false, {}},
        {"an end bit alone", {5}, {}, false, {}},
        {"empty masks", {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layOut(c.brackets, c.braces, c.split);
        const auto first = bracesBySystem();
        // With a single system the comparison below could not show that the braces are repeated
        // for each system.
        ASSERT_GT(first.size(), 1u) << "the score must break into several systems";
        for (const auto& system : first)
            EXPECT_EQ(system, c.made);
        // Laid out again, as after an edit: the same braces, none doubled.
        if (c.split)
            placeSystemBraces(*score);
        else
            relayOut();
        // Compares with the first result rather than the table, so an element left over from the
        // first run would show up as an extra string.
        EXPECT_EQ(bracesBySystem(), first);
    }
}

TEST_F(Braces, SlotBitsHoldAtTheWordBordersAndEndAtSlot127)
{
    // Four words of 32 bits hold slots 0 to 127. Slot s is bit s % 32 of word s / 32, so slot 63
    // is bit 31 of word 1.
    uint32_t mask[4] = {0, 0, 0, 0};
    for (const int32_t slot : {0, 31, 32, 63, 64, 126, 127})
        setSlotBit(mask, slot, true);
    // Writes at 128 and -1 must be ignored. The exact word values below would show a bit that had
    // wrapped into the mask.
    setSlotBit(mask, 128, true);
    setSlotBit(mask, -1, true);
    EXPECT_EQ(mask[0], 0x80000001u);
    EXPECT_EQ(mask[1], 0x80000001u);
    EXPECT_EQ(mask[2], 1u);
    // Slots 126 and 127 are bits 30 and 31 of the last word, 0x40000000 + 0x80000000.
    EXPECT_EQ(mask[3], 0xC0000000u);
    const std::tuple<int32_t, bool> reads[] = {{-1, false}, {0, true},   {1, false},  {30, false}, {31, true},
                                               {32, true},  {33, false}, {125, false}, {126, true}, {127, true},
                                               {128, false}};
    // Reading outside 0 to 127 gives false, just as writing there has no effect.
    for (const auto& [slot, set] : reads)
        EXPECT_EQ(slotBit(mask, slot), set) << slot;
    // Clearing one slot must leave its neighbour alone: without bit 31 only slot 126 remains, as
    // 0x40000000.
    setSlotBit(mask, 127, false);
    EXPECT_EQ(mask[3], 0x40000000u);
}

TEST_F(Braces, BoundsRunFromTheFirstStaffsTopLineToTheLastStaffsBottomLine)
{
    // The bracket covers slots 2-4 and the brace 0-4. They share the last staff but start on
    // different ones, so each must be measured from its own first staff.
    layOut({2, 5}, {0, 5}, false);
    Brace* bracket = nullptr;
    Brace* curly = nullptr;
    // Stops after the first system, so both pointers belong to the same system.
    for (Voice* line = score->firstStaff; line != score->firstStaff->systemLast->nextStaff; line = line->nextStaff)
        for (El* e = line->next; e && !e->isListEnd(); e = e->next)
            if (auto* brace = dynamic_cast<Brace*>(e))
                (brace->isCurly() ? curly : bracket) = brace;
    ASSERT_TRUE(bracket && curly);
    Voice* top = bracket->firstStaff();
    Voice* last = bracket->lastStaff();
    ASSERT_TRUE(top && last && top != last);
    ASSERT_GT(last->y, top->y);
    // A staff may carry its own dimensions; without them the current set applies. The expected
    // values have to choose in the same way.
    const int32_t u = top->dims ? top->dims->dims[ScDimInfo::kSpaceUnit] : ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
    const int32_t t = int32_t(scoreUnit()) * score->sizePercent / 100;
    const ScDimInfo* dims = top->dims ? top->dims : ScDimInfo::current();
    // The staff line counts at the padding's bounds: none, one, three, four and five lines.
    const std::tuple<int16_t, int32_t> pads[] = {{0, 18 * u}, {1, 6 * u}, {3, 6 * u}, {4, 0}, {5, 0}};
    // Staves with few lines are low, so the brace is extended at both ends: by 18 units with no
    // lines, by 6 with one to three, and not at all from four lines on.
    for (const auto& [lines, pad] : pads) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        // Both end staves get the same count, so the padding is equal above and below.
        top->numLines = last->numLines = lines;
        int32_t topBottom = 0, lastBottom = 0;
        // staffTop returns the top line and hands back the bottom line through its argument, both
        // relative to the staff's own y.
        const int32_t topLine = top->staffTop(topBottom);
        last->staffTop(lastBottom);
        // Bounds are relative to the first staff, so the last staff's bottom line is shifted by
        // the difference between the two y positions.
        const int32_t bottomLine = lastBottom + int32_t(last->y) - int32_t(top->y);
        ScRect r;
        // The result 2 means that the rectangle was filled in; a brace that has no bounds gives 0.
        ASSERT_EQ(bracket->getBounds(r, 1), 2);
        EXPECT_EQ(r, (ScRect{dims->scaleValue(-5 * 16), topLine - pad - 8 * t, dims->scaleValue(-16) + 8 * t,
                             bottomLine + pad + 8 * t}));
        // A curly brace has no bracket's overhang and stands 20 units further left.
        Voice* curlyLast = curly->lastStaff();
        int32_t curlyBottom = 0;
        curlyLast->staffTop(curlyBottom);
        curlyLast->numLines = lines;
        curlyLast->staffTop(curlyBottom);
        curly->firstStaff()->numLines = lines;
        const int32_t curlyTop = curly->firstStaff()->staffTop(topBottom);
        ASSERT_EQ(curly->getBounds(r, 1), 2);
        // The 20 units are taken off after scaling, so they do not change with the staff's
        // dimensions.
        EXPECT_EQ(r, (ScRect{dims->scaleValue(-5 * 16) - 20, curlyTop - pad, dims->scaleValue(-16) - 20,
                             curlyBottom + int32_t(curlyLast->y) - int32_t(curly->firstStaff()->y) + pad}));
    }
    // Puts back five lines, which need no padding, before the rectangles of the two view modes are
    // compared.
    for (Voice* line = score->firstStaff; line; line = line->nextStaff)
        line->numLines = 5;
    // In page mode the distance moves them: the brace's own, else the score's for the kind.
    ScRect plain;
    // Measured before page mode is switched on, as the base from which the shift is counted.
    ASSERT_EQ(bracket->getBounds(plain, 1), 2);
    setPageMode(true);
    // Index 0 is the distance for curly braces and index 1 the one for brackets.
    score->braceDistances[0] = -30.0f;
    score->braceDistances[1] = -12.0f;
    bracket->coord.y = 7.0f;
    ScRect moved;
    ASSERT_EQ(bracket->getBounds(moved, 1), 2);
    // The two axes come from different places here: the score's -12 moves the rectangle sideways,
    // while the bracket's own 7 moves it down.
    EXPECT_EQ(moved, (ScRect{plain.left - 12, plain.top + 7, plain.right - 12, plain.bottom + 7}));
    EXPECT_EQ(curly->getDistance(), -30.0f);
    bracket->coord.x = -40.0f;
    // Once the brace has a distance of its own, the score's -12 no longer counts.
    EXPECT_EQ(bracket->getDistance(), -40.0f);
    // Mode 0 the default rectangle, modes 2 and 3 the palette's height.
    const ScRect scaled{dims->scaleValue(-5 * 16), 0, dims->scaleValue(-16), dims->scaleValue(40 * 16)};
    ScRect other;
    ASSERT_EQ(bracket->getBounds(other, 0), 2);
    // Page mode is still on and the bracket has its own offsets, yet this rectangle is not moved:
    // those offsets belong to mode 1.
    EXPECT_EQ(other, scaled);
    for (const int16_t mode : {2, 3}) {
        ASSERT_EQ(bracket->getBounds(other, mode), 2);
        // The height comes from the current dimensions, even when the staff has its own set.
        EXPECT_EQ(other, (ScRect{scaled.left, 0, scaled.right, ScDimInfo::current()->dims[3]})) << mode;
    }
    setPageMode(false);
    // Neither page mode nor the display flag: braces have no bounds.
    score->displayFlags &= ~uint32_t(Brace::kShowBraces);
    EXPECT_EQ(bracket->getBounds(moved, 1), 0);
    EXPECT_EQ(curly->getBounds(moved, 0), 0);
}

TEST_F(Braces, DrawingIsABarWithHooksAFilledOutlineOrAPolyline)
{
    // Both groups open at slot 0, so looking through the first staff's list is enough to find
    // them.
    layOut({0, 3}, {0, 5}, false);
    Brace* bracket = nullptr;
    Brace* curly = nullptr;
    for (El* e = score->firstStaff->next; e && !e->isListEnd(); e = e->next)
        if (auto* brace = dynamic_cast<Brace*>(e))
            (brace->isCurly() ? curly : bracket) = brace;
    ASSERT_TRUE(bracket && curly);
    const int32_t t = int32_t(scoreUnit()) * score->sizePercent / 100;
    // Drawing takes the rectangle from its caller, so plain numbers serve here and no bounds are
    // needed.
    const ScRect r{-80, -40, -20, 200};

    bracket->draw(r);
    ASSERT_EQ(painter.filled.size(), 1u);
    // The bar stands at the left edge, 2t wide, and stops 4t short of the top and the bottom. The
    // hooks are placed at those two ends.
    EXPECT_EQ(painter.filled[0], (ScRect{-80, -40 + 4 * t, -80 + 2 * t, 200 - 4 * t}));
    using Glyph = std::tuple<int16_t, int32_t, int32_t>;
    EXPECT_EQ(painter.drawn, (std::vector<Glyph>{{Brace::kUpperHook, -80, -40 + 4 * t}, {Brace::kLowerHook, -80, 200 - 4 * t}}));
    // In page mode the bar is a line 2.7 wide.
    painter.filled.clear();
    setPageMode(true);
    bracket->draw(r);
    EXPECT_TRUE(painter.filled.empty());
    // The line runs between the same two ends as the filled bar.
    EXPECT_EQ(painter.lines, (std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>{{-80, -40 + 4 * t, -80, 200 - 4 * t}}));
    setPageMode(false);

    // The outline in a 60 x 240 rectangle: the ends of both halves at the top and the bottom,
    // two thirds across; the tips at the middle.
    const ScRect box{100, 1000, 160, 1240};
    curly->draw(box);
    ASSERT_EQ(painter.braceHalves.size(), 2u);
    ScPoint outline[16];
    // Fills 16 points, 0 to 7 for one half and 8 to 15 for the other; draw passes each half on
    // separately.
    braceOutline(box, outline);
    EXPECT_EQ(painter.braceHalves[0], std::vector<ScPoint>(outline, outline + 8));
    EXPECT_EQ(painter.braceHalves[1], std::vector<ScPoint>(outline + 8, outline + 16));
    // Two thirds of the width 60 is 40, so x is 100 + 40 = 140.
    EXPECT_EQ(outline[1], (ScPoint{140, 1000}));
    EXPECT_EQ(outline[9], (ScPoint{140, 1240}));
    // x scales with the width, 60 * -32 / 96 = -20, which gives 80. The tip thus lies left of the
    // rectangle, at half its height.
    EXPECT_EQ(outline[0], (ScPoint{100 + 60 * -32 / 96, 1120}));
    // Here only y scales: 240 * 160 / 640 = 60 gives 1060. The 160 in x is a fixed offset, so the
    // point lies outside the rectangle.
    EXPECT_EQ(outline[3], (ScPoint{100 - 160, 1000 + 240 * 160 / 640}));
    EXPECT_EQ(outline[15], (ScPoint{100 + 160, 1000 + 240 * 400 / 640}));

    // With the score's option 0x20 a polyline of three strokes instead.
    painter.lines.clear();
    painter.braceHalves.clear();
    score->scoreOptions |= Brace::kPolylineBraces;
    curly->draw(box);
    EXPECT_TRUE(painter.braceHalves.empty());
    // One path from the top right to the left edge, straight down, and back out to the right. The
    // outer ends lie 2t above and below the rectangle.
    EXPECT_EQ(painter.lines, (std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>{
                                 {160, 1000 - 2 * t, 100, 1000}, {100, 1000, 100, 1240}, {100, 1240, 160, 1240 + 2 * t}}));
}

TEST_F(Braces, TheyAreHitAndEditedOnlyInPageMode)
{
    layOut({0, 3}, {}, false);
    Brace* bracket = firstBrace();
    ASSERT_TRUE(bracket);
    // Answers outside page mode. Code 6 is supported even there, but handling it still fails, as
    // the last check shows.
    const std::tuple<int16_t, bool> codes[] = {{0, false}, {1, false}, {2, false}, {3, true},  {6, true},
                                               {7, true},  {9, false}, {10, true}, {11, false}, {17, true}};
    for (const auto& [code, yes] : codes)
        EXPECT_EQ(bracket->supports(code) != 0, yes) << code;
    setPageMode(true);
    // Code 0 was refused above; page mode alone makes the difference.
    EXPECT_TRUE(bracket->supports(0));
    ScRect r;
    ASSERT_EQ(bracket->getBounds(r, 1), 2);
    // The area that can be hit goes two score units past the right edge of the bounds, while the
    // other sides keep to the rectangle.
    const int32_t reach = r.right + 2 * int32_t(scoreUnit());
    const int32_t middle = (r.top + r.bottom) / 2;
    const std::tuple<int32_t, int32_t, bool> points[] = {
        {r.left - 1, middle, false}, {r.left, middle, true},        {reach - 1, middle, true},
        {reach, middle, false},      {r.left, r.top - 1, false},    {r.left, r.bottom - 1, true}};
    // The area is half open: the left edge and the row above the bottom count, the point at reach
    // does not.
    for (const auto& [px, py, hit] : points) {
        ScoreAction action;
        action.code = 6;
        action.score = score;
        action.staffPoint = {px, py};
        EXPECT_EQ(bracket->handleAction(action) != 0, hit) << px << ", " << py;
    }
    setPageMode(false);
    ScoreAction outside;
    outside.code = 6;
    outside.score = score;
    // This point lies inside the area hit above, so only the view mode can be the reason for the
    // refusal.
    outside.staffPoint = {r.left + 1, middle};
    EXPECT_EQ(bracket->handleAction(outside), 0);
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

// Staff names beside the staves: in page mode with the split-names option a name ends 6 units
// left of its system's braces, centred on its staff, or on the pair of a split staff.
class StaffNamesBeside : public Braces {
protected:
    // The name is inserted at the line's start time, and the pointer returned is only for looking
    // at it: the tests do not release it.
    SysName* nameOn(Voice* line)
    {
        auto* name = new SysName();
        name->insertInStaff(line, line->time);
        return name;
    }
    // Takes over the caller's reference: the command is executed once and then released, so it
    // must not be used afterwards. A null command fails before it is touched.
    void perform(MCommand* command)
    {
        ASSERT_NE(command, nullptr);
        command->execute();
        command->release();
    }
};

TEST_F(StaffNamesBeside, ANameEndsLeftOfTheBracesCentredOnItsStaff)
{
    layOut({0, 5}, {}, false);
    Voice* line = score->firstStaff;
    SysName* name = nameOn(line);
    const int32_t unit = int32_t(scoreUnit());
    int32_t bottom = 0;
    // Only the bottom line is wanted; half of it is the staff's middle, from which the name is
    // centred.
    line->staffTop(bottom);
    // "Staff": 50 wide, 20 high above its baseline in the test painter.
    setPageMode(true);
    score->displayOptions |= SysName::kSplitNames;
    // Taken from the braces rather than written as a number, because names are placed from this
    // edge.
    const int32_t braces = braceLeftEdge(line);
    EXPECT_LT(braces, 0) << "the bracket stands left of the system";
    for (const ScPoint& offset : {ScPoint{0, 0}, ScPoint{-30, 12}}) {
        name->coord.x = float(offset.x);
        name->coord.y = float(offset.y);
        // The name is fixed at its right end, so a longer text grows to the left. An offset of -30
        // moves that end 30 further left.
        const int32_t right = offset.x + braces - 6 * unit;
        const int32_t top = offset.y + bottom / 2 - 10;
        for (const int16_t mode : {1, 2}) {
            ScRect r;
            ASSERT_EQ(name->getBounds(r, mode), 2);
            EXPECT_EQ(r, (ScRect{right - 50, top, right, top + 20})) << "mode " << mode;
        }
    }
    // Without braces the system's left edge is the line's start.
    name->coord = ScoreCoord{};
    name->coord.y = 0.0f;
    std::fill(std::begin(score->bracketMask), std::end(score->bracketMask), 0u);
    // Emptying the mask does not remove braces already made. Making them again does, and the edge
    // goes back to 0.
    placeSystemBraces(*score);
    EXPECT_EQ(braceLeftEdge(line), 0);
    ScRect r;
    ASSERT_EQ(name->getBounds(r, 1), 2);
    EXPECT_EQ(r.right, -6 * unit);
    // Without the option: above the staff by the score's offsets, the first system's pair on
    // the first system, the other pair on later systems in page mode.
    score->displayOptions &= ~uint32_t(SysName::kSplitNames);
    const int32_t u = symbols::staffSize(line);
    // Two pairs of x and y: 10 and -4 for the first system, 100 and 40 for later ones. The values
    // differ so that a mixed-up pair would show.
    score->staffNameOffsets[0] = 10;
    score->staffNameOffsets[1] = -4;
    score->staffNameOffsets[2] = 100;
    score->staffNameOffsets[3] = 40;
    ASSERT_EQ(name->getBounds(r, 1), 2);
    // The text's baseline is 22u above the staff, moved by the offset -4. With a height of 20 the
    // top is -20 - 22u - 4, and the width of 50 gives 10 + 50 = 60 on the right.
    EXPECT_EQ(r, (ScRect{int32_t(name->x) + 2 * u + 10, -20 - 22 * u - 4, int32_t(name->x) + 2 * u + 60, -22 * u - 4}));
    // The line after a system's last one is the first line of the next system.
    Voice* later = line->systemLast->nextStaff;
    ASSERT_TRUE(later);
    SysName* second = nameOn(later);
    ASSERT_EQ(second->getBounds(r, 1), 2);
    EXPECT_EQ(r.left, int32_t(second->x) + 2 * u + 100);
    EXPECT_EQ(r.top, -20 - 22 * u + 40);
    setPageMode(false);
    ASSERT_EQ(second->getBounds(r, 1), 2);
    EXPECT_EQ(r.left, int32_t(second->x) + 2 * u + 10) << "outside page mode every system takes the first pair";
}

// Beside the staves the first system shows the long name and the later ones the short name,
// when the staff has one; over the staves every system shows the long name.
TEST_F(StaffNamesBeside, LaterSystemsShowTheShortName)
{
    layOut({}, {}, false);
    Voice* first = score->firstStaff;
    Voice* later = first->systemLast->nextStaff;
    ASSERT_NE(later, nullptr);
    SysName* top = nameOn(first);
    SysName* next = nameOn(later);
    MRenameCommand* rename = ScoreStaffAccess(*first).setTrackName("Violin");
    ASSERT_NE(rename, nullptr);
    rename->execute();
    rename->release();
    setPageMode(true);
    struct Case {
        bool beside;
        const char* shortName; // none: not set
        const char* firstShows;
        const char* laterShows;
    };
    // The order of the rows matters. The short name set in the second row stays for the third,
    // which shows that it is ignored over the staves; the first row must run before any is set.
    const Case cases[] = {
        {true, nullptr, "Violin", "Violin"},
        {true, "Vl.", "Violin", "Vl."},
        {false, "Vl.", "Violin", "Violin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.beside ? "beside " : "over ") + (c.shortName ? c.shortName : "-"));
        if (c.shortName)
            perform(ScoreStaffAccess(*first).setShortName(c.shortName));
        score->displayOptions = c.beside ? score->displayOptions | SysName::kSplitNames
                                         : score->displayOptions & ~uint32_t(SysName::kSplitNames);
        EXPECT_EQ(top->shownText(), c.firstShows);
        EXPECT_EQ(next->shownText(), c.laterShows);
        // The short name changes only what is shown; getText is the same in each row.
        EXPECT_EQ(next->getText(), "Violin") << "the track's name stays the staff's name";
        painter.names.clear();
        ScRect r;
        ASSERT_EQ(next->getBounds(r, 1), 2);
        // The test painter counts 10 a letter: "Violin" gives 60 and "Vl." 30, so measuring the
        // wrong text would be noticed.
        EXPECT_EQ(r.right - r.left, 10 * int32_t(std::string(c.laterShows).size())) << "measured as shown";
        next->draw(r);
        ASSERT_EQ(painter.names.size(), 1u);
        EXPECT_EQ(painter.names[0].first, c.laterShows);
    }
}

TEST_F(StaffNamesBeside, ASplitStaffsNameSpansThePairWidenedForItsParts)
{
    layOut({}, {}, false);
    // The first track split: its lower staff is the second line of each system.
    Polyphonic split;
    split.splitNote = Polyphonic::kDefaultSplit;
    perform(ScoreStaffAccess(context, 0).setPolyphonic(split));
    Voice* upper = score->firstStaff;
    Voice* lower = upper->nextStaff;
    // The score was laid out before the split, so the second line is made the lower staff by hand:
    // the slot next to the upper one's and the same track.
    lower->verticalSlot = 1;
    lower->trackIndex = upper->trackIndex;
    ASSERT_GT(lower->y, upper->y);
    setPageMode(true);
    score->displayOptions |= SysName::kSplitNames;
    SysName* name = nameOn(upper);
    const int32_t unit = int32_t(scoreUnit());
    const int32_t u = symbols::staffSize(upper);
    int32_t lowerBottom = 0;
    lower->staffTop(lowerBottom);
    // Distance from the upper staff's y to the lower staff's bottom line, the height over which
    // the name is centred.
    const int32_t pair = lowerBottom + int32_t(lower->y) - int32_t(upper->y);
    struct Case {
        const char* text;
        int32_t width;   // part 1, widened by part 2 or 3
        bool top, bottom; // part 2 and part 3 given
    };
    // "@" or "," separates the parts. Parts 2 and 3 stand one above the other, so only the longer
    // one adds width: "Pno@R@Left" is 30 + 40. In "Pno@@L" part 2 is empty and counts as not
    // given.
    const Case cases[] = {
        {"Piano", 50, false, false},
        {"Pno@RH", 30 + 20, true, false},
        {"Pno@R@Left", 30 + 40, true, true},
        {"Pno,Right,L", 30 + 50, true, true},
        {"Pno@@L", 30 + 10, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MRenameCommand* rename = ScoreStaffAccess(*upper).setTrackName(c.text);
        ASSERT_NE(rename, nullptr);
        rename->execute();
        rename->release();
        ScRect r;
        ASSERT_EQ(name->getBounds(r, 1), 2);
        // The right end stays put whatever the parts are, so the extra width goes to the left.
        EXPECT_EQ(r.right, -6 * unit);
        EXPECT_EQ(r.right - r.left, c.width);
        const int32_t centredTop = pair / 2 - 10;
        // Each edge is decided separately. With part 2 the top moves to 3u below the upper staff's
        // start, otherwise it stays 10 above the pair's middle.
        EXPECT_EQ(r.top, c.top ? 3 * u : centredTop);
        // Part 3 does the same for the bottom, so "Pno@@L" keeps a centred top but reaches down to
        // 3u above the pair's end.
        EXPECT_EQ(r.bottom, c.bottom ? pair - 3 * u : centredTop + 20);
        // Mode 2 places it as one staff's.
        ASSERT_EQ(name->getBounds(r, 2), 2);
        int32_t upperBottom = 0;
        upper->staffTop(upperBottom);
        // Centred on the upper staff alone, whatever parts the text has.
        EXPECT_EQ(r.top, upperBottom / 2 - 10);
    }
}

} // namespace
} // namespace lumetra::test
