// Bar spacing over built staves: synchronous groups, the widths of the three methods and
// their compression, columns inside a group, bar headers, chord extents and rests of voice
// pairs; the tick and x mapping; beams; and the staves' extents and stacking.

#include "score/data/StaffSettings.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Quantize.h"
#include "score/elements/Rest.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/BeamPass.h"
#include "score/model/ChordLayout.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScorePasses.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Stems.h"
#include "score/model/TickMapping.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/BarSpacer.h"
#include "score/spacing/ScoreEngraving.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/SyncGroup.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/LayoutValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

// Fixed boxes for the header symbols, the dot and rests, so that widths are known.
class BoxPainter : public ScorePainter {
public:
    static constexpr int32_t kBarLine = 4, kClef = 40, kKey = 20, kDot = 8, kRest = 12;
    static constexpr int8_t kDeepStep = 99;
    int32_t deepBottom = 0;
    uint16_t noteBounds(const Note& note, ScRect& out, int16_t mode) override
    {
        // A head on its step (12 units a step); one on kDeepStep reaches down to deepBottom
        // when that is set.
        out = ScRect{0, note.step * 12 - 12, 28, note.step * 12 + 12};
        if (deepBottom != 0 && note.step == kDeepStep)
            out.bottom = deepBottom;
        if (mode > 0)
            shift(out, int32_t(note.x), 0);
        return 1;
    }
    void drawNote(const Note&) override {}
    void drawChord(const Chord&, const ScRect&) override {}
    uint8_t headWidthUnits(const Chord&) override { return 7; }
    uint16_t restBounds(const Rest&, ScRect& out, int16_t) override
    {
        out = ScRect{0, 30, kRest, 66};
        return 1;
    }
    void drawRest(const Rest&, const ScRect&) override {}
    uint16_t measureBounds(const Measure& measure, ScRect& out, int16_t mode) override
    {
        out = ScRect{0, 0, kBarLine, 96};
        if (mode > 0)
            shift(out, int32_t(measure.x), 0);
        return 1;
    }
    void drawMeasure(const Measure&, const ScRect&) override {}
    bool clefBounds(const Clef&, ScRect& out) override
    {
        out = ScRect{0, -20, kClef, 110};
        return true;
    }
    bool keyBounds(Key&, ScRect& out) override
    {
        out = ScRect{0, -10, kKey, 60};
        return true;
    }
    bool symbolBox(int16_t symbol, ScRect& out) override
    {
        if (symbol != Rest::kDot)
            return false;
        out = ScRect{0, -4, kDot, 4};
        return true;
    }
    // Two shapes wider or narrower than the black head; from 99 on, 9 units wider.
    int16_t headWidthDelta(int16_t shape) override { return shape == 4 ? 3 : shape == 6 ? -1 : shape >= 99 ? 9 : 0; }

private:
    static void shift(ScRect& r, int32_t dx, int32_t dy)
    {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
};

class Spacing : public BuiltScore {
protected:
    void TearDown() override
    {
        setScorePainter(nullptr);
        // A page-mode layout sets the module's score unit; the next test starts in edit mode's.
        setScoreUnit(4);
        BuiltScore::TearDown();
    }
    // The bar of the first system from `start`, `width` wide at x 0.
    Xmarker barAt(int32_t start, float width, int16_t numerator = 4)
    {
        Xmarker bar;
        bar.start = start;
        bar.length = numerator * 480;
        bar.width = width;
        return bar;
    }
    static std::vector<SyncGroup*> groupsOf(BarSpacer& spacer)
    {
        std::vector<SyncGroup*> groups;
        for (SyncGroup* g = spacer.groups(); g; g = g->nextGroup())
            groups.push_back(g);
        return groups;
    }
    // The minimum step between two columns of single quarters without accidentals: the
    // previous chord's reach (a column's width) plus "Chord".
    int32_t minimumStep() const
    {
        return staffDim(score->firstStaff, kDimColumnWidth) + ScSpacingSet::global().distances[kSpChord];
    }

    BoxPainter painter;
};

std::vector<Played> quarters(int32_t count, int32_t pitch = 67)
{
    std::vector<Played> notes;
    for (int32_t i = 0; i < count; ++i)
        notes.push_back({i * 480, 480, pitch});
    return notes;
}

// ---- synchronous groups ---------------------------------------------------------------------

TEST_F(Spacing, AGroupPerBeatWithItsColumnsItsGridAndTheStaffEndClosingTheLastBar)
{
    // Eighths in beat 1, a quarter in beat 2, a half over beats 3 and 4.
    Voice* staff = build({{{0, 240, 67}, {240, 240, 69}, {480, 480, 71}, {960, 960, 72}}}, 4, 1);
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    const std::vector<SyncGroup*> groups = groupsOf(spacer);
    ASSERT_EQ(groups.size(), 4u); // three beats' groups and the closing group
    struct Expected {
        int32_t tick, duration, grid;
        int16_t columns;
    };
    const Expected expected[] = {{0, 480, 240, 2}, {480, 480, 480, 1}, {960, 960, 960, 1}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(groups[i]->firstColumn, nullptr);
        EXPECT_EQ(groups[i]->firstColumn->time, expected[i].tick);
        EXPECT_EQ(groups[i]->duration, expected[i].duration);
        EXPECT_EQ(groups[i]->grid, expected[i].grid);
        EXPECT_EQ(groups[i]->columnCount, expected[i].columns);
        EXPECT_FALSE(groups[i]->isIrregular());
    }
    // The last group ends at the staff's end, not at the open end of the column chain.
    EXPECT_EQ(groups[2]->firstColumn->time + groups[2]->duration, staff->end);
    EXPECT_EQ(groups[0]->getKind(), kElSyncGroup);
    EXPECT_TRUE(groups[0]->isKindOf(kElSyncGroup));
    EXPECT_FALSE(groups[0]->isKindOf(kElChord));
}

TEST_F(Spacing, ATripletOnsetAmongEighthsMakesItsBeatIrregularAndCountsGridSteps)
{
    // Eighths on one staff, triplet eighths on the other: onsets 0, 160, 240, 320.
    Voice* staff = build({{{0, 240, 67}, {240, 240, 69}, {480, 1440, 71}},
                          {{0, 160, 60}, {160, 160, 62}, {320, 160, 64}, {480, 1440, 65}}},
                         4, 1);
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    const std::vector<SyncGroup*> groups = groupsOf(spacer);
    ASSERT_GE(groups.size(), 2u);
    EXPECT_TRUE(groups[0]->isIrregular());
    // The shortest onset distance is 80 (160 to 240): six grid steps, whatever the columns.
    EXPECT_EQ(groups[0]->grid, 80);
    EXPECT_EQ(groups[0]->columnCount, 480 / 80);
}

// ---- widths ---------------------------------------------------------------------------------

TEST_F(Spacing, MethodZeroSharesTheSpareSpaceInWholeUnitsPerWeight)
{
    // Ten quarters in 10/4: ten groups of weight 3, each as wide as one minimum step.
    Voice* staff = build({quarters(10)}, 10, 1);
    Xmarker bar = barAt(0, 0, 10);
    BarSpacer spacer(*score, staff, bar);
    spacer.prepareExtents();
    const BarSpacer::Minimum m = spacer.minimumWidths();
    const int32_t step = minimumStep();
    EXPECT_EQ(m.total, 10 * step);
    EXPECT_EQ(m.weightSum, 30.0);
    // 100 spare: 3 per weight (9 per group), 10 left over.
    spacer.editWidths(m.total + 100);
    double used = 0.0;
    for (SyncGroup* g = spacer.groups(); g && g->nextGroup(); g = g->nextGroup()) {
        EXPECT_EQ(g->width, step + 9.0);
        used += g->width;
    }
    EXPECT_EQ(m.total + 100 - used, 10.0);
}

TEST_F(Spacing, MethodOneKeepsAGroupsMinimumAndSharesTheRestByWeight)
{
    // Four sixteenths in beat 1 (four columns), quarters after: 4 groups of weight 3.
    Voice* staff = build({{{0, 120, 67}, {120, 120, 69}, {240, 120, 71}, {360, 120, 72}, {480, 480, 67},
                           {960, 480, 69}, {1440, 480, 71}}},
                         4, 1);
    Xmarker bar = barAt(0, 0);
    BarSpacer spacer(*score, staff, bar, 1);
    ASSERT_EQ(spacer.method, BarSpacer::kSettling);
    spacer.prepareExtents();
    const int32_t step = minimumStep();
    const BarSpacer::Minimum m = spacer.minimumWidths();
    ASSERT_EQ(m.total, 7 * step);
    // A share of 3 / 12 of the available width is less than the first group's minimum.
    const double available = 3.5 * step * 4;
    ASSERT_LT(available / 12 * 3, 4 * step);
    spacer.editWidths(available);
    const std::vector<SyncGroup*> groups = groupsOf(spacer);
    EXPECT_EQ(groups[0]->width, 4.0 * step);
    EXPECT_TRUE(groups[0]->flags & SyncGroup::kSettled);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(groups[i]->width, (available - 4 * step) / 9 * 3) << i;
}

TEST_F(Spacing, ANarrowBarShrinksByWeightAndFallsBackToColumnCounts)
{
    Voice* staff = build({{{0, 120, 67}, {120, 120, 69}, {240, 120, 71}, {360, 120, 72}, {480, 480, 67},
                           {960, 480, 69}, {1440, 480, 71}}},
                         4, 1);
    const int32_t step = minimumStep();
    const int32_t column = staffDim(staff, kDimColumnWidth);
    struct Case {
        double available;
        bool byCounts;
    };
    // 12 below the minimum: every group loses 1 per weight and none falls below a column;
    // far below it the quarters' groups would, so all are sized by their column counts.
    const Case cases[] = {{7.0 * step - 12, false}, {100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        Xmarker bar = barAt(0, 0);
        BarSpacer spacer(*score, staff, bar);
        spacer.prepareExtents();
        spacer.editWidths(c.available);
        const std::vector<SyncGroup*> groups = groupsOf(spacer);
        if (!c.byCounts) {
            EXPECT_DOUBLE_EQ(groups[0]->width, 4.0 * step - 3);
            EXPECT_DOUBLE_EQ(groups[1]->width, double(step) - 3);
            EXPECT_GE(groups[1]->width, column);
        } else {
            EXPECT_DOUBLE_EQ(groups[0]->width, c.available / 7 * 4);
            EXPECT_DOUBLE_EQ(groups[1]->width, c.available / 7);
        }
    }
}

TEST_F(Spacing, PageWidthsFollowTheDurationsAndGiveNothingWhenNoGroupReachesEightTicks)
{
    Voice* staff = build({quarters(4)}, 4, 1);
    Xmarker bar = barAt(0, 0);
    BarSpacer spacer(*score, staff, bar);
    // Four quarters: shares of 60, ratio 300 × 100 / 240 = 125, 75 each.
    spacer.pageWidths(300);
    for (SyncGroup* g = spacer.groups(); g && g->nextGroup(); g = g->nextGroup())
        EXPECT_EQ(g->width, 75.0);
    // Groups shorter than 8 ticks add up to a total of 0: every width is 0, nothing divides.
    for (SyncGroup* g = spacer.groups(); g && g->nextGroup(); g = g->nextGroup())
        g->duration = 7;
    spacer.pageWidths(300);
    for (SyncGroup* g = spacer.groups(); g && g->nextGroup(); g = g->nextGroup())
        EXPECT_EQ(g->width, 0.0);
}

// ---- columns --------------------------------------------------------------------------------

TEST_F(Spacing, ColumnsOfOneTickShareTheirXAndAGroupSpreadsItsColumnsEvenly)
{
    Voice* staff = build({{{0, 240, 67}, {240, 240, 69}, {480, 480, 71}, {960, 960, 72}}, quarters(4, 60)}, 4, 1);
    Xmarker bar = barAt(0, 800);
    BarSpacer spacer(*score, staff, bar);
    spacer.prepareExtents();
    spacer.spaceBar(true);
    Voice* second = staff->nextStaff;
    ASSERT_NE(second, nullptr);
    for (const int32_t tick : {0, 480, 960})
        EXPECT_EQ(chordAt(staff, tick)->x, chordAt(second, tick)->x) << tick;
    // The first group's two columns split its width in two.
    const std::vector<SyncGroup*> groups = groupsOf(spacer);
    const float first = chordAt(staff, 0)->x, half = chordAt(staff, 240)->x, beat = chordAt(staff, 480)->x;
    EXPECT_FLOAT_EQ(beat - first, float(groups[0]->width));
    EXPECT_NEAR(half - first, (beat - first) / 2, 1.0);
}

TEST_F(Spacing, AColumnPushedByItsNeighboursReachIsFixedAndTheFreeColumnsGiveUpTheirSlack)
{
    Voice* staff = build({{{0, 120, 67}, {120, 120, 69}, {240, 120, 71}, {360, 120, 72}, {480, 1440, 67}}}, 4, 1);
    Xmarker bar = barAt(0, 0);
    BarSpacer spacer(*score, staff, bar);
    spacer.prepareExtents();
    SyncGroup& group = *spacer.groups();
    ASSERT_EQ(group.columnCount, 4);
    const int32_t reach = chordAt(staff, 0)->rightExtent; // a column's width
    const int32_t chord = ScSpacingSet::global().distances[kSpChord];
    ASSERT_EQ(reach, staffDim(staff, kDimColumnWidth));
    // The second sixteenth needs 90 more on its left: it is pushed to 126 (28 + 90 + 8),
    // past its even step of 100, and keeps that offset from the first.
    Chord* pushed = chordAt(staff, 120);
    pushed->leftExtent = 90;
    const double at = reach + 90 + chord;
    spacer.placeGroup(group, 0, 400);
    EXPECT_EQ(pushed->fixedOffset, int16_t(at));
    // The others step by 100 from it and run 26 past the group's end; the three free columns
    // after it (and the next group's) had 64 of slack each, the first none: each free column
    // gives up its slack above the average (192 − 26) / 4.
    const double average = (3 * 64.0 - (at + 300 - 400)) / 4;
    ASSERT_EQ(64, 100 - reach - chord);
    EXPECT_FLOAT_EQ(chordAt(staff, 0)->x, 0.0f);
    EXPECT_FLOAT_EQ(pushed->x, float(at));
    EXPECT_FLOAT_EQ(chordAt(staff, 240)->x, float(at + 100 - (64 - average)));
    EXPECT_FLOAT_EQ(chordAt(staff, 360)->x, float(at + 200 - 2 * (64 - average)));
    // Too little room for the push: the group falls back to its plain even steps.
    for (Chord* c : chordsOf(staff))
        c->fixedOffset = 0;
    spacer.placeGroup(group, 0, 120);
    for (const int32_t tick : {0, 120, 240, 360})
        EXPECT_FLOAT_EQ(chordAt(staff, tick)->x, float(tick / 120 * 30)) << tick;
}

// Proportional placement steps by the onset distance in grid steps; a placeholder column
// steps by the previous column's duration instead.
TEST_F(Spacing, AProportionalGroupStepsByDistanceAndAPlaceholderByThePreviousDuration)
{
    // Eighths on one staff, sixteenths on the other: columns 0, 120, 240, 360 (grid 120).
    Voice* staff = build({{{0, 240, 67}, {240, 240, 69}, {480, 1440, 71}},
                          {{0, 120, 60}, {120, 120, 62}, {240, 120, 64}, {360, 120, 65}, {480, 1440, 67}}},
                         4, 1);
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    SyncGroup& group = *spacer.groups();
    ASSERT_EQ(group.grid, 120);
    Chord* second = static_cast<Chord*>(group.firstColumn->nextColumn);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->time, 120);
    auto xs = [&] {
        std::vector<float> out;
        for (Chord* c = group.firstColumn; c && c->time < 480; c = static_cast<Chord*>(c->nextColumn))
            out.push_back(c->x);
        return out;
    };
    // 400 over 480 / 120 = 4 steps of 100.
    spacer.proportional(group, 0, 400);
    EXPECT_EQ(xs(), (std::vector<float>{0, 100, 200, 300}));
    // The column at 120 as a placeholder: the eighth before it lasts two grid steps.
    second->flags |= Chord::kPlaceholder;
    spacer.proportional(group, 0, 400);
    EXPECT_EQ(xs(), (std::vector<float>{0, 200, 300, 400}));
    second->flags &= ~uint32_t(Chord::kPlaceholder);
}

TEST_F(Spacing, TheTrailingBarLineTakesRoomOnlyInTheBarWhereTheStaffEnds)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(8)}, 4, 2);
    staff->length = 1200;
    Xmarker first = barAt(0, 600), last = barAt(1920, 600);
    last.x = 600;
    BarSpacer inner(*score, staff, first);
    EXPECT_EQ(inner.trailingWidth(false, staff->length), BoxPainter::kBarLine);
    inner.spaceBar(true);
    EXPECT_EQ(inner.width, 600.0);
    BarSpacer closing(*score, staff, last);
    closing.spaceBar(false);
    EXPECT_EQ(closing.width, 600.0 - BoxPainter::kBarLine);
    // The final bar line stands right-aligned at the end of the staff's lines.
    El* end = staff->lastElement()->prev;
    while (end && end->getKind() != kElMeasure)
        end = end->prev;
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->time, staff->end);
    EXPECT_EQ(end->x, float(staff->length - BoxPainter::kBarLine));
}

// ---- headers and extents --------------------------------------------------------------------

TEST_F(Spacing, HeaderSlotsLineUpAcrossStavesAndAMissingElementKeepsTheDistanceBeforeIt)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4), quarters(4, 60)}, 4, 1);
    Voice* second = staff->nextStaff;
    auto find = [](Voice* s, int16_t kind) -> El* {
        for (El* e = s->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kind)
                return e;
        return nullptr;
    };
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    HeaderRecord full;
    full.staff = staff;
    const int16_t withAll = spacer.measureHeader(full);
    EXPECT_EQ(withAll, BoxPainter::kBarLine + BoxPainter::kClef + BoxPainter::kKey + spacer.measureToClef +
                           spacer.clefToKey);
    // The second staff shows no clef: the clef's slot keeps its width, the keys line up.
    El* clef = find(second, kElClef);
    ASSERT_NE(clef, nullptr);
    clef->flags |= El::kHidden;
    HeaderRecord record;
    record.staff = staff;
    EXPECT_EQ(spacer.measureHeader(record), withAll);
    spacer.placeHeader(record, 10);
    EXPECT_EQ(find(staff, kElKey)->x, find(second, kElKey)->x);
    EXPECT_EQ(find(staff, kElKey)->x,
              float(10 + BoxPainter::kBarLine + spacer.measureToClef + BoxPainter::kClef + spacer.clefToKey));
    // Without keys the run ends at the clef: no key width and no distance after the clef.
    find(staff, kElKey)->flags |= El::kHidden;
    find(second, kElKey)->flags |= El::kHidden;
    HeaderRecord noKey;
    noKey.staff = staff;
    EXPECT_EQ(spacer.measureHeader(noKey), withAll - BoxPainter::kKey - spacer.clefToKey);
    // A line's first bar with no clef on any staff keeps room for one (a hidden clef is
    // still a clef).
    for (Voice* s : {staff, second}) {
        El* c = find(s, kElClef);
        c->unlink();
        c->release();
    }
    HeaderRecord opening;
    opening.staff = staff;
    opening.isFirstBar = 1;
    EXPECT_EQ(spacer.measureHeader(opening),
              BoxPainter::kBarLine + spacer.measureToClef + spacer.clefToKey + 15 * score->unitCopy);
}

// A repeat bar line at a line's start splits: its start part takes the last slot's room, its
// end part its own; elsewhere it is one bar line.
TEST_F(Spacing, ASplittingBarLineAtALinesStartTakesTheLastSlotToo)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 1);
    int16_t splitting = -1, endPart = 0, startPart = 0;
    for (int16_t kind = 0; kind < Measure::kKindCount && splitting < 0; ++kind)
        if (Measure::splitKind(kind, endPart, startPart))
            splitting = kind;
    ASSERT_GE(splitting, 0);
    Measure* opening = nullptr;
    for (El* e = staff->next; e && !opening; e = e->next)
        if (e->getKind() == kElMeasure)
            opening = static_cast<Measure*>(e);
    ASSERT_NE(opening, nullptr);
    opening->barline = splitting;
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    HeaderRecord inner, first;
    inner.staff = first.staff = staff;
    first.isFirstBar = 1;
    const int16_t plain = spacer.measureHeader(inner);
    EXPECT_EQ(spacer.measureHeader(first), plain + BoxPainter::kBarLine);
    EXPECT_EQ(first.slotWidth[5], BoxPainter::kBarLine);
    EXPECT_EQ(opening->barline, splitting);
}

TEST_F(Spacing, AHeaderWithoutElementsOrWithMoreThanSixRaisesScoreError6)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 1);
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    HeaderRecord record;
    record.staff = staff;
    record.time = 480; // a chord's tick: no header element
    try {
        spacer.measureHeader(record);
        ADD_FAILURE() << "no error";
    } catch (const ScoreError& error) {
        EXPECT_EQ(error.code, ScoreError::kBarHeader);
    }
    // Six header elements are the most: a bar line in every slot position after the clef's
    // change slot still fits up to six, a seventh does not.
    El* opening = staff->next;
    while (opening->getKind() != kElMeasure)
        opening = opening->next;
    for (const int32_t extra : {4, 5}) {
        SCOPED_TRACE(extra);
        std::vector<Measure*> added;
        for (int32_t i = 0; i < extra; ++i) {
            auto* m = new Measure;
            m->time = 0;
            m->insertAfter(opening);
            added.push_back(m);
        }
        HeaderRecord many;
        many.staff = staff;
        bool raised = false;
        try {
            spacer.measureHeader(many);
        } catch (const ScoreError& error) {
            raised = error.code == ScoreError::kBarHeader;
        }
        // The bar line, the added ones, the clef and the key: 6 or 7 elements.
        EXPECT_EQ(raised, 3 + extra > 6);
        for (Measure* m : added) {
            m->unlink();
            m->release();
        }
    }
}

TEST_F(Spacing, DotsAndAnUnbeamedFlagWidenAChordToTheRight)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 1);
    const int32_t dot = ScSpacingSet::global().distances[kSpDot] + BoxPainter::kDot;
    const int32_t column = staffDim(staff, kDimColumnWidth);
    struct Case {
        int32_t length;
        bool up;
        int32_t extra;
        int32_t noteExtra;
    };
    // A dotted quarter one dot's room, a double-dotted quarter two; a single eighth with its
    // stem up a flag's room (a column width, not the note's own); down, or a quarter: none.
    const Case cases[] = {{720, true, dot, dot},  {840, true, 2 * dot, 2 * dot}, {240, true, column, 0},
                          {240, false, 0, 0},     {480, true, 0, 0},             {1680, true, 2 * dot, 2 * dot}};
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    Chord* chord = chordAt(staff, 0);
    ASSERT_NE(chord, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.up ? " up" : " down"));
        chord->duration = c.length;
        chord->chordFlags = uint16_t(Chord::kNoteChord | Chord::kBeamGroupHead | (c.up ? Chord::kStemUp : 0));
        chord->nextInBeam = nullptr;
        chord->rightExtent = chord->leftExtent = 0;
        spacer.chordExtents(*chord);
        EXPECT_EQ(chord->rightExtent, column + c.extra);
        EXPECT_EQ(static_cast<Note*>(chord->next)->rightExtent, column + c.noteExtra);
    }
}

TEST_F(Spacing, AHeadShapeWiderOrNarrowerThanTheBlackHeadMovesTheChordsRightExtent)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 1);
    const int32_t column = staffDim(staff, kDimColumnWidth);
    const int32_t u = staff->scaledUnit();
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    Chord* chord = chordAt(staff, 0);
    ASSERT_NE(chord, nullptr);
    auto* note = static_cast<Note*>(chord->next);
    // The automatic head of a quarter (the black head), two other shapes, and the last head
    // type that has a width delta against the first that has none.
    const std::pair<int8_t, int32_t> cases[] = {{-1, 0}, {4, 3 * u}, {6, -u}, {99, 9 * u}, {100, 0}};
    for (const auto& [head, extra] : cases) {
        SCOPED_TRACE(int(head));
        note->head = head;
        chord->rightExtent = chord->leftExtent = 0;
        spacer.chordExtents(*chord);
        EXPECT_EQ(chord->rightExtent, column + extra);
        EXPECT_EQ(note->rightExtent, column + extra);
    }
}

TEST_F(Spacing, GraceChordsStackLeftOfTheirMainChord)
{
    Voice* staff = build({quarters(4)}, 4, 1);
    Chord* main = chordAt(staff, 480);
    ASSERT_NE(main, nullptr);
    // Two grace eighths before the second quarter, the farther one first in the list.
    std::vector<Chord*> graces;
    for (int32_t i = 0; i < 2; ++i) {
        auto* g = new GraceChord;
        g->time = main->time;
        g->duration = 240;
        g->chordFlags = Chord::kNoteChord;
        g->staff = staff;
        auto* n = new Note;
        n->time = main->time;
        n->step = 6;
        g->insertAfter(main->prev);
        n->insertAfter(g);
        graces.push_back(g);
    }
    Chord* farther = graces[0];
    Chord* nearer = graces[1];
    ASSERT_EQ(nearer->next->next, main);
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    main->leftExtent = main->rightExtent = 0;
    spacer.chordExtents(*main);
    ASSERT_EQ(main->leftExtent, 0);
    spacer.graceExtents(*main);
    const int32_t extra = spacer.setting(kSpGraceExtraDst);
    const int32_t grace = staffDim(staff, kDimGraceColumnWidth);
    EXPECT_EQ(nearer->rightExtent, grace);
    // The nearer: its own reach, the main chord's left extent (none yet) and the distance;
    // the farther one also the nearer one's whole width.
    EXPECT_EQ(nearer->graceOffset, extra + grace);
    EXPECT_EQ(farther->graceOffset, extra + grace + (extra + grace));
    EXPECT_EQ(main->leftExtent, 2 * (extra + grace));
    // Placed before the main chord by their offsets; in page mode a spacer symbol of the
    // grace chords' type at their notes' tick moves them by its whole units, one of the
    // chord's type does not.
    main->x = 300.0f;
    auto* chordType = new Spacer();
    chordType->value = Spacer::kMovesChord;
    chordType->coord.x = 50.0f;
    chordType->insertAt(staff, main->time, true);
    auto* graceType = new Spacer();
    graceType->value = Spacer::kMovesGraceChords;
    graceType->coord.x = 12.7f;
    graceType->insertAt(staff, main->time, true);
    for (const auto& [page, offset] : {std::pair{false, 0.0f}, std::pair{true, 12.0f}}) {
        SCOPED_TRACE(page);
        frame.viewFlags = page ? uint32_t(ScoreFrameState::kPageMode) : 0u;
        ScoreRespacer(*score).measureStaffExtents(0, 1920);
        EXPECT_EQ(nearer->x, 300.0f - float(nearer->graceOffset) + offset);
        EXPECT_EQ(farther->x, 300.0f - float(farther->graceOffset) + offset);
    }
    // The tick that counts is that of the grace note's event, not where the note is shown:
    // the nearer one's event at 0 takes the spacer there, the farther one keeps its own.
    El* firstNote = chordAt(staff, 0)->next;
    ASSERT_TRUE(firstNote && firstNote->hasEvent());
    nearer->next->eventRef = new ScEventRef(*firstNote->eventRef);
    auto* atEvent = new Spacer();
    atEvent->value = Spacer::kMovesGraceChords;
    atEvent->coord.x = 5.0f;
    atEvent->insertAt(staff, 0, true);
    frame.viewFlags = uint32_t(ScoreFrameState::kPageMode);
    ScoreRespacer(*score).measureStaffExtents(0, 1920);
    EXPECT_EQ(nearer->x, 300.0f - float(nearer->graceOffset) + 5.0f);
    EXPECT_EQ(farther->x, 300.0f - float(farther->graceOffset) + 12.0f);
    frame.viewFlags = 0;
}

// A HideEl that searches from a line's start (0x80) and stands at a later line's first tick
// hides what the staff's previous line shows at the break (its closing bar line), not the
// line's own opening bar line; elsewhere, or without the bit, it hides the element at its
// own place.
TEST_F(Spacing, AHideElAtALinesStartHidesWhatThePreviousLineShowsAtTheBreak)
{
    constexpr int32_t kBreak = 4 * 1920; // four bars a line
    Voice* staff = build({quarters(24)}, 4, 6);
    auto hideAt = [&](int32_t tick, int32_t value) {
        auto* hide = new HideEl();
        hide->value = value;
        hide->insertAt(staff, tick, true);
        return hide;
    };
    hideAt(kBreak, HideEl::kFromLineStart | kElMeasure);
    hideAt(1920, HideEl::kFromLineStart | kElMeasure);
    layOutScore(*score);
    Voice* second = score->firstStaff->nextStaff;
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->time, kBreak);
    auto barLineAt = [](Voice* s, int32_t tick) -> El* {
        for (El* e = s->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElMeasure && e->time == tick)
                return e;
        return nullptr;
    };
    El* closing = barLineAt(staff, kBreak);
    El* opening = barLineAt(second, kBreak);
    El* inside = barLineAt(staff, 1920);
    ASSERT_TRUE(closing && opening && inside);
    EXPECT_TRUE(closing->isHidden());
    EXPECT_FALSE(opening->isHidden());
    EXPECT_TRUE(inside->isHidden()) << "not at a line's start: its own bar line";
    EXPECT_FALSE(barLineAt(staff, 3 * 1920)->isHidden());
    // Without the bit the line's own opening bar line.
    closing->flags &= ~El::kHidden;
    HideEl plain;
    plain.value = kElMeasure;
    plain.insertAt(second, kBreak, true);
    EXPECT_EQ(applyHideEl(plain), opening);
    EXPECT_FALSE(closing->isHidden());
    plain.unlink();
}

// A page-mode line just made shares its width by its bars' natural widths: spare room equally
// (to the unit: a sum one below, at and one above the line), an overfull line in proportion;
// the first bar carries the line's header, and the line always keeps its width.
TEST_F(Spacing, ANewPageModeLineSharesItsWidthByWhatItsBarsHold)
{
    build(std::vector<std::vector<Played>>(1), 4, 4);
    ScoreLayout& engine = score->layout;
    engine.prepareTree();
    LayoutMarkerTree& tree = *engine.tree;
    GrandStaff& line = *tree.firstSystem();
    ASSERT_EQ(line.barCount, 4);
    struct Case {
        std::vector<float> natural;
        float header;
        std::vector<float> widths;
    } cases[] = {
        {{400, 100, 100, 100}, 0, {400, 100, 100, 100}},   // exactly the line
        {{400, 100, 100, 99}, 0, {400, 100, 100, 100}},    // one unit to spare, to the last bar
        {{300, 100, 100, 100}, 0, {325, 125, 125, 125}},   // room shared equally
        {{400, 100, 100, 101}, 0, {399, 100, 100, 101}},     // one over: in proportion
        {{1200, 200, 200, 200}, 0, {466, 78, 78, 78}},     // far over
        {{250, 100, 100, 100}, 50, {325, 125, 125, 125}},  // the header counts in the first bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.natural));
        std::vector<float> equal(4, 175.0f);
        tree.setBarWidths(line, equal, 0.0f);
        size_t i = 0;
        LayoutMarkerTree::forEachBar(line, [&](Xmarker& bar) { bar.naturalWidth = c.natural[i++]; });
        fitLineToNaturalWidths(tree, line, c.header);
        std::vector<float> widths;
        float x = 0.0f;
        LayoutMarkerTree::forEachBar(line, [&](const Xmarker& bar) {
            EXPECT_EQ(bar.x, x);
            x += bar.width;
            widths.push_back(bar.width);
        });
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(x, 700.0f);
    }
}

// A new page-mode layout gives a dense bar room by its natural width instead of an equal
// share of the line, and keeps a line's widths once they are measured (a bar the user moved
// stays where it was put).
TEST_F(Spacing, ANewPageModeLayoutGivesADenseBarItsRoomAndKeepsMeasuredWidths)
{
    std::vector<Played> notes;
    for (int32_t t = 0; t < 1920; t += 120)
        notes.push_back({t, 120, 60 + (t / 120) % 12});
    for (int32_t bar = 1; bar < 4; ++bar)
        notes.push_back({bar * 1920, 1920, 67});
    frame.viewFlags |= ScoreFrameState::kPageMode;
    build({notes}, 4, 4);
    score->pageRect = score->paperRect = ScRect{0, 0, 11000, 16000};
    // An equal share (3000) is less than the chromatic sixteenths of the first bar need.
    score->pageContentWidth = 12000;
    score->pageContentHeight = 16000;
    score->layout.attach();
    ASSERT_NE(score->layout.layout, nullptr);
    layOutScore(*score);
    LayoutMarkerTree& tree = *score->layout.tree;
    GrandStaff& line = *tree.firstSystem();
    ASSERT_EQ(line.barCount, 4);
    std::vector<Xmarker*> bars;
    LayoutMarkerTree::forEachBar(line, [&](Xmarker& bar) { bars.push_back(&bar); });
    float total = 0.0f;
    for (Xmarker* bar : bars)
        total += bar->width;
    EXPECT_EQ(total, 12000.0f);
    // Every bar gets what it holds and an equal part of the rest (to the unit).
    ASSERT_GT(bars[1]->naturalWidth, 0.0f);
    const float extra = bars[1]->width - bars[1]->naturalWidth;
    EXPECT_GT(extra, 0.0f);
    EXPECT_GT(bars[0]->width, bars[0]->naturalWidth + extra - 1.0f);
    EXPECT_NEAR(bars[2]->width - bars[2]->naturalWidth, extra, 1.0f);
    // Its columns do not overlap: each one's accidental and heads clear of the one before.
    Voice* staff = score->firstStaff;
    std::vector<Chord*> dense;
    for (Chord* c : chordsOf(staff))
        if (c->time < 1920)
            dense.push_back(c);
    ASSERT_EQ(dense.size(), 16u);
    for (size_t i = 1; i < dense.size(); ++i)
        EXPECT_GE(dense[i]->x - dense[i]->accidentalWidth - dense[i]->leftExtent,
                  dense[i - 1]->x + dense[i - 1]->rightExtent)
            << i;
    // Measured lines keep what they were given.
    const float moved = bars[1]->width + 40.0f;
    tree.moveBar(*bars[1], bars[1]->x, moved, nullptr);
    tree.moveBar(*bars[2], bars[2]->x + 40.0f, bars[2]->width - 40.0f, nullptr);
    layOutScore(*score);
    EXPECT_EQ(score->layout.tree->firstSystem()->firstBar->following()->width, moved);
    frame.viewFlags &= ~uint32_t(ScoreFrameState::kPageMode);
}

// A quantize event at a later line's first tick is that line's one display quantize: the
// staff settings' one the line opens with gives way to it; lines without one keep their own.
TEST_F(Spacing, AQuantizeEventAtALinesStartReplacesTheOneTheLineOpensWith)
{
    constexpr int32_t kBreak = 4 * 1920; // four bars a line
    Voice* staff = build({quarters(24)}, 4, 6);
    El* note = chordAt(staff, 0)->next;
    ASSERT_TRUE(note && note->hasEvent());
    auto* marked = new Quantize();
    marked->eventRef = new ScEventRef(*note->eventRef);
    marked->noteValue = 60;
    marked->insertAt(staff, kBreak, true);
    layOutScore(*score);
    Voice* second = score->firstStaff->nextStaff;
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->time, kBreak);
    auto quantizesAtStart = [](Voice* s) {
        std::vector<Quantize*> found;
        for (El* e = s->next; e && !e->isListEnd() && e->time == s->time; e = e->next)
            if (e->getKind() == kElQuantize)
                found.push_back(static_cast<Quantize*>(e));
        return found;
    };
    const std::vector<Quantize*> atBreak = quantizesAtStart(second);
    ASSERT_EQ(atBreak.size(), 1u);
    EXPECT_EQ(atBreak[0], marked);
    EXPECT_EQ(quantizesAtStart(score->firstStaff).size(), 1u);
    if (Voice* third = second->nextStaff) {
        ASSERT_EQ(quantizesAtStart(third).size(), 1u);
        EXPECT_FALSE(quantizesAtStart(third)[0]->hasEvent());
    }
}

TEST_F(Spacing, RespacingARangeSpacesOnlyTheBarsItTouches)
{
    Voice* staff = build({quarters(8)}, 4, 2);
    layOutScore(*score);
    LayoutMarkerTree& tree = *score->layout.tree;
    ASSERT_EQ(tree.systemCount(), 1);
    GrandStaff& system = *tree.firstSystem();
    ASSERT_EQ(system.barCount, 2);
    const float secondBar = system.lastBar->x;
    for (Chord* c : chordsOf(staff))
        c->x = -1.0f;
    ScoreRespacer respacer(*score);
    respacer.respaceRange(staff, system, 1920 + 480, 1920 + 960);
    for (Chord* c : chordsOf(staff)) {
        if (c->time < 1920)
            EXPECT_EQ(c->x, -1.0f) << c->time;
        else
            EXPECT_GT(c->x, secondBar) << c->time;
    }
}

TEST_F(Spacing, RestsOfAVoicePairMoveApartUnlessShared)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 1);
    auto* restChord = new Chord;
    restChord->duration = 480;
    restChord->staff = staff;
    auto* r = new Rest;
    r->time = restChord->time = 0;
    struct Case {
        uint8_t voiceFlags;
        int8_t position;
    };
    // A quarter rest sits at 4; the upper voice of a pair 4 higher, the lower 4 lower; a
    // lower voice that shares its rests stays.
    // An upper voice that shares its rests with no partner staff below keeps them shared.
    const Case cases[] = {{0, 4},
                          {kVoicePairUpper, 0},
                          {kVoiceFurther, 8},
                          {kVoiceFurther | kVoiceSharesRests, 4},
                          {kVoicePairUpper | kVoiceSharesRests, 4}};
    for (const Case& c : cases) {
        staff->voiceFlags = c.voiceFlags;
        restPosition(*r, *restChord);
        EXPECT_EQ(r->position, c.position) << int(c.voiceFlags);
    }
    // Under an upper-voice note on step 6 a lower voice's quarter rest takes the offset 4
    // (6 − 3 rounded to an even number), then its 4 lower.
    Chord* upper = chordAt(staff, 0);
    ASSERT_NE(upper, nullptr);
    static_cast<Note*>(upper->next)->step = 6;
    restChord->insertAfter(upper->attachAnchor ? upper->attachAnchor : upper->next);
    r->insertAfter(restChord);
    staff->voiceFlags = kVoiceFurther;
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    spacer.voicePairAdjust(*upper, *restChord);
    EXPECT_EQ(r->position, 4);
    EXPECT_TRUE(r->flags & 0x4000);
    restPosition(*r, *restChord);
    EXPECT_EQ(r->position, 4 + 4 + 4);
    EXPECT_FALSE(r->flags & 0x4000);
    // Rest rows past a whole note use the whole note's row.
    EXPECT_EQ(lowerRestLimit(0), lowerRestLimit(1));
    EXPECT_EQ(upperRestLimit(0), upperRestLimit(1));
    r->unlink();
    restChord->unlink();
    r->release();
    restChord->release();
    staff->voiceFlags = 0;
}

// An upper voice that shares its rests with a partner below (which hides whole-bar rests,
// starts with it and stands on its slot) shares them only while the bar's first chord has no
// partner chord or only a hidden flagged rest beside it.
TEST_F(Spacing, AnUpperVoiceSharesItsRestsByItsPartnersChordAtTheBarsStart)
{
    Voice* upper = build({quarters(8), quarters(8, 55)}, 4, 2);
    Voice* lower = upper->nextStaff;
    ASSERT_NE(lower, nullptr);
    Chord* k = chordAt(upper, 1920 + 480);
    Chord* opening = chordAt(upper, 1920);
    Chord* partnerNotes = chordAt(lower, 1920);
    ASSERT_TRUE(k && opening && partnerNotes);
    El* const linked = opening->nextSimultaneous;
    auto* restChord = new Chord;
    auto* rest = new Rest;
    restChord->next = rest;
    rest->prev = restChord;
    constexpr uint32_t kFlagged = 0x2000;
    struct Case {
        const char* what;
        uint8_t lowerFlags;
        int32_t lowerTime;
        int16_t lowerSlot;
        bool withPartnerStaff;
        Chord* beside;
        uint32_t restFlags;
        bool shared;
    };
    const uint8_t pair = kVoiceFurther | kVoiceHidesBarRests;
    const int32_t t = upper->time;
    const int16_t slot = upper->verticalSlot;
    const Case cases[] = {
        {"a note chord beside the bar's first chord", pair, t, slot, true, partnerNotes, 0, false},
        {"nothing beside it", pair, t, slot, true, nullptr, 0, true},
        {"a hidden flagged rest", pair, t, slot, true, restChord, El::kHidden | kFlagged, true},
        {"a flagged rest not hidden", pair, t, slot, true, restChord, kFlagged, false},
        {"a hidden rest not flagged", pair, t, slot, true, restChord, El::kHidden, false},
        {"a partner that keeps its bar rests", kVoiceFurther, t, slot, true, partnerNotes, 0, true},
        {"a partner starting later", pair, t + 1, slot, true, partnerNotes, 0, true},
        {"a partner on another slot", pair, t, int16_t(slot + 1), true, partnerNotes, 0, true},
        {"no staff after it", pair, t, slot, false, partnerNotes, 0, true},
    };
    upper->voiceFlags = kVoicePairUpper | kVoiceSharesRests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lower->voiceFlags = c.lowerFlags;
        lower->time = c.lowerTime;
        lower->verticalSlot = c.lowerSlot;
        upper->nextStaff = c.withPartnerStaff ? lower : nullptr;
        opening->nextSimultaneous = c.beside;
        rest->flags = c.restFlags;
        EXPECT_EQ(restIsShared(*k), c.shared);
    }
    // Without the sharing flag an upper voice never shares.
    upper->nextStaff = lower;
    upper->voiceFlags = kVoicePairUpper;
    opening->nextSimultaneous = nullptr;
    EXPECT_FALSE(restIsShared(*k));
    opening->nextSimultaneous = linked;
    lower->time = t;
    lower->verticalSlot = slot;
    lower->voiceFlags = 0;
    upper->voiceFlags = 0;
    restChord->next = nullptr;
    rest->prev = nullptr;
    rest->release();
    restChord->release();
}

// Two voices on one staff: a second apart the lower chord stands a column right (3 units
// more after a dotted upper chord); a unison of like values shares its head, of unlike values
// shifts the lower chord; an upper voice a third below the lower moves 2 units right.
TEST_F(Spacing, TheVoicesOfAPairMakeRoomForEachOther)
{
    Voice* staff = build({quarters(1)}, 4, 1);
    Xmarker bar = barAt(0, 600);
    BarSpacer spacer(*score, staff, bar);
    const int32_t w = staffDim(staff, kDimColumnWidth), u = staff->scaledUnit();
    struct Case {
        std::vector<int8_t> upper, lower; // steps, lowest first
        int32_t upperLength, lowerLength;
        int16_t lowerOffset, upperOffset, upperGrowth;
    };
    const Case cases[] = {
        {{6}, {7}, 480, 480, int16_t(w), 0, int16_t(w)},
        {{6}, {7}, 720, 480, int16_t(w + 3 * u), 0, int16_t(w + 3 * u)},
        {{6}, {6}, 480, 480, 0, 0, 0},
        {{6}, {6}, 960, 480, int16_t(w + 2 * u), 0, int16_t(w + 2 * u)},
        {{10}, {6}, 480, 480, 0, int16_t(2 * u), 0},
        {{9, 5}, {7}, 480, 480, int16_t(w + 2 * u), 0, int16_t(w + 2 * u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.upper.front()) << " " << int(c.lower.front()) << " " << c.upperLength);
        Chord upper, lower;
        std::vector<std::unique_ptr<Note>> notes;
        auto fill = [&](Chord& chord, const std::vector<int8_t>& steps, int32_t length) {
            chord.staff = staff;
            chord.duration = length;
            chord.chordFlags = Chord::kNoteChord | Chord::kStemUp;
            El* last = &chord;
            for (const int8_t step : steps) {
                notes.push_back(std::make_unique<Note>());
                Note* n = notes.back().get();
                n->step = step;
                last->next = n;
                n->prev = last;
                last = n;
            }
        };
        fill(upper, c.upper, c.upperLength);
        fill(lower, c.lower, c.lowerLength);
        spacer.voicePairAdjust(upper, lower);
        EXPECT_EQ(lower.graceOffset, c.lowerOffset);
        EXPECT_EQ(upper.graceOffset, c.upperOffset);
        EXPECT_EQ(upper.rightExtent, c.upperGrowth);
        EXPECT_TRUE(upper.chordFlags & kChordAccidentalsMeasured);
        for (auto& n : notes)
            n->next = n->prev = nullptr;
        upper.next = lower.next = nullptr;
        for (auto& n : notes)
            (void)n.release()->release();
    }
}

TEST_F(Spacing, AWholeBarRestIsCentredBetweenTheHeaderAndTheBarsEnd)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 2);
    staff->length = 2000;
    Xmarker bar = barAt(1920, 500);
    bar.x = 700;
    BarSpacer spacer(*score, staff, bar);
    spacer.spaceBar(false);
    Chord* rest = chordAt(staff, 1920);
    ASSERT_NE(rest, nullptr);
    ASSERT_TRUE(rest->restMember() && (rest->restMember()->flags & Rest::kWholeBar));
    const double s = std::trunc(spacer.headerWidthValue - spacer.setting(kSpSpaceAtBegin));
    EXPECT_EQ(rest->x, float(700 + s + (500 - s) * 0.5 - BoxPainter::kRest / 2));
}

// In page mode a spacer symbol of type 3 at a chord's tick moves the chord by its horizontal
// offset and a whole-bar rest also by its vertical one; deleted, of another type, or outside
// page mode it moves nothing.
TEST_F(Spacing, APageModeSpacerMovesTheChordAtItsTick)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 2);
    Chord* chord = chordAt(staff, 480);
    Chord* barRest = chordAt(staff, 1920);
    ASSERT_TRUE(chord && barRest && barRest->restMember());
    auto* spacer = new Spacer();
    spacer->coord.x = 30.0f;
    spacer->insertAt(staff, 480, true);
    auto* restSpacer = new Spacer();
    restSpacer->value = Spacer::kMovesChord;
    restSpacer->coord = ScCoord{-10.0f, 7.6f, 0};
    restSpacer->insertAt(staff, 1920, true);
    staff->length = 4000;
    auto spaced = [&](bool page) {
        frame.viewFlags = page ? frame.viewFlags | ScoreFrameState::kPageMode
                               : frame.viewFlags & ~uint32_t(ScoreFrameState::kPageMode);
        Xmarker first = barAt(0, 900);
        BarSpacer(*score, staff, first).spaceBar(true);
        Xmarker second = barAt(1920, 900);
        second.x = 900;
        BarSpacer(*score, staff, second).spaceBar(false);
        return std::pair<float, float>{chord->x, barRest->x};
    };
    struct Case {
        const char* what;
        bool page;
        int32_t type;
        bool deleted;
        float moved;
    };
    const Case cases[] = {{"type 3 in page mode", true, Spacer::kMovesChord, false, 30.0f},
                          {"outside page mode", false, Spacer::kMovesChord, false, 0.0f},
                          {"the grace chords' type", true, Spacer::kMovesGraceChords, false, 0.0f},
                          {"deleted", true, Spacer::kMovesChord, true, 0.0f}};
    restSpacer->flags |= El::kDeleted;
    const float plain = spaced(true).first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spacer->value = c.type;
        spacer->flags = c.deleted ? spacer->flags | El::kDeleted : spacer->flags & ~El::kDeleted;
        EXPECT_EQ(spaced(c.page).first, plain + c.moved);
        EXPECT_EQ((chord->chordFlags & kChordMovedBySpacer) != 0, c.moved != 0.0f);
    }
    auto* rest = static_cast<Rest*>(barRest->restMember());
    const float centred = spaced(true).second;
    EXPECT_EQ(rest->verticalShift, 0);
    restSpacer->flags &= ~El::kDeleted;
    EXPECT_EQ(spaced(true).second, centred - 10.0f);
    EXPECT_EQ(rest->verticalShift, 7);
    frame.viewFlags &= ~uint32_t(ScoreFrameState::kPageMode);
}

// ---- tick and x mapping ---------------------------------------------------------------------

TEST_F(Spacing, TicksAndXMapBetweenTheNeighbouringColumns)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4)}, 4, 1);
    chordAt(staff, 0)->x = 100;
    chordAt(staff, 480)->x = 300;
    chordAt(staff, 960)->x = 400;
    chordAt(staff, 1440)->x = 500;
    El* barLine = staff->lastElement()->prev;
    while (barLine->getKind() != kElMeasure)
        barLine = barLine->prev;
    barLine->x = 700;
    const ScoreRef ref(staff);
    struct Case {
        int32_t tick;
        int32_t x;
    };
    // On a column, between two, and after the last: up to the bar line that follows it.
    const Case ticks[] = {{0, 100}, {480, 300}, {240, 200}, {1440, 500}, {1680, 600}};
    for (const Case& c : ticks)
        EXPECT_EQ(mapTickToX(ref, c.tick, staff), c.x) << c.tick;
    EXPECT_EQ(mapXToTick(ref, 150, staff), 120);
    EXPECT_EQ(mapXToTick(ref, 300, staff), 480);
    EXPECT_EQ(xAtTick(ref, staff, 240, false), 200.0);
    EXPECT_EQ(xAtTick(ref, staff, 240, true), 0.0);
    // tickAtX never answers the staff's end or later; from an element it answers none.
    EXPECT_EQ(tickAtX(ref, staff, 699, false), 1440 + (699 - 500) * 480 / 200);
    EXPECT_EQ(tickAtX(ref, staff, 5000, false), staff->end - 1);
    EXPECT_EQ(tickAtX(ref, staff, 150, true), kScoreNoTime);
    SyncBracket bracket;
    EXPECT_EQ(findSyncBracket(ref, 240, staff, bracket, 0), 3);
    EXPECT_EQ(bracket.t0, 0);
    EXPECT_EQ(bracket.t1, 480);
    EXPECT_EQ(findSyncBracket(ref, 0, staff, bracket, 0), 1);
}

// A column of whole-bar rests maps 2 units right of the bar line before it, not at the rest
// centred in its bar.
TEST_F(Spacing, AColumnOfBarRestsTakesItsXBesideTheBarLine)
{
    setScorePainter(&painter);
    Voice* staff = build({quarters(4), quarters(4, 60)}, 4, 2);
    Chord* rest = chordAt(staff, 1920);
    ASSERT_NE(rest, nullptr);
    ASSERT_TRUE(rest->restMember() && (rest->restMember()->flags & Rest::kWholeBar));
    rest->x = 900;
    // The bar lines stand at one x on both staves, as the spacing puts them.
    for (Voice* s : {staff, staff->nextStaff})
        for (El* e = s->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElMeasure && e->time == 1920)
                e->x = 650;
    int32_t x = 0;
    const Chord* used = columnX(ScoreRef(staff), rest, x);
    EXPECT_EQ(x, 650 + BoxPainter::kBarLine + 2 * int32_t(scoreUnit()));
    // The last chord of the column on a visible staff answers: the second staff's.
    EXPECT_EQ(used, rest->nextSimultaneous);
    // A column with a note answers its own x.
    Chord* note = chordAt(staff, 480);
    note->x = 321;
    EXPECT_EQ(columnX(ScoreRef(staff), note, x), note);
    EXPECT_EQ(x, 321);
}

// ---- beams ----------------------------------------------------------------------------------

// The beam segments and stems a group hands to its drawing.
class RecordingSink : public BeamSink {
public:
    struct Segment {
        ScPoint from, to;
        int32_t direction, level;
    };
    void beamSegment(ScPoint from, ScPoint to, int32_t direction, int32_t level, int32_t, int32_t) override
    {
        segments.push_back({from, to, direction, level});
    }
    void stem(const Chord&, int32_t, int32_t base, int32_t end) override { stems.push_back({base, end}); }
    std::vector<Segment> segments;
    std::vector<std::pair<int32_t, int32_t>> stems;
};

TEST_F(Spacing, ABeamsSlopeIsFlattenedOrLimitedByTheSlopeRatios)
{
    build({quarters(1)}, 4, 1);
    ScoreEngraving& e = engravingOf(*score);
    struct Case {
        ScPoint a, b;
        int16_t flags;
        int32_t a2, b2;
        bool flat;
    };
    // Ratio 5000 is flatter than 800: horizontal at the higher end (stems up) unless slight
    // slants are kept; a rise of 200 over 300 (ratio 150) is limited to 100 (ratio 300), or
    // to 30 with the flatter slopes (ratio 1000); level ends stay (nothing divides by 0).
    const int16_t keep = ScoreEngraving::kKeepSlanted, flatter = ScoreEngraving::kFlatterSlopes;
    const Case cases[] = {{{0, 40}, {500, 30}, 0, 30, 30, true},
                          {{0, 40}, {500, 30}, keep, 40, 30, false},
                          {{0, 300}, {300, 100}, keep, 200, 100, false},
                          {{0, 300}, {300, 100}, 0, 200, 100, false},
                          {{0, 300}, {300, 100}, int16_t(keep | flatter), 130, 100, false},
                          {{0, 50}, {300, 50}, 0, 50, 50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.y << " " << c.b.y << " flags " << c.flags);
        e.beamFlags = c.flags;
        e.minSlopeRatio = (c.flags & flatter) ? 1000 : 300;
        e.flatSlopeRatio = 800;
        e.shapeFlags = ScoreEngraving::kStemsUp;
        e.line[0] = c.a;
        e.line[1] = c.b;
        EXPECT_EQ(e.limitSlope(false), c.flat);
        EXPECT_EQ(e.line[0].y, c.a2);
        EXPECT_EQ(e.line[1].y, c.b2);
    }
    // A flat-beam staff flattens even a kept slant.
    e.beamFlags = keep;
    e.minSlopeRatio = 300;
    e.line[0] = {0, 40};
    e.line[1] = {500, 30};
    e.flatSlopeRatio = 0;
    EXPECT_TRUE(e.limitSlope(true));
    EXPECT_EQ(e.line[0].y, 30);
}

TEST_F(Spacing, AnEighthSixteenthEighthGivesTheSixteenthAStubAndBeatBreaksKeepTheMainBeam)
{
    build({quarters(1)}, 4, 1);
    ScoreEngraving& e = engravingOf(*score);
    const int32_t k = 7 * score->unitCopy;
    struct Case {
        bool offBeat;
        bool toTheLeft;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.offBeat);
        e.count = 3;
        e.tremolo = 0;
        e.isGrace = 0;
        e.shapeFlags = ScoreEngraving::kStemsUp | ScoreEngraving::kSecondBeam;
        const uint8_t own[] = {1, 2, 1};
        for (int32_t i = 0; i < 3; ++i) {
            e.chords[i] = ScoreEngraving::Record();
            e.chords[i].ownBeams = e.chords[i].leftBeams = e.chords[i].rightBeams = own[i];
            e.chords[i].offBeat = i == 1 && c.offBeat;
            e.stemBase[i] = ScPoint{100 * i, 80};
            e.stemShift[i] = 0;
        }
        e.limitBeamCounts(false);
        e.line[0] = ScPoint{0, 0};
        e.line[1] = ScPoint{200, 0};
        RecordingSink sink;
        e.drawBeams(sink, ScPoint{0, 0}, ScPoint{200, 0});
        ASSERT_EQ(sink.segments.size(), 2u);
        EXPECT_EQ(sink.segments[0].level, 0);
        EXPECT_EQ(sink.segments[1].level, 1);
        EXPECT_EQ(sink.segments[1].from.x, c.toTheLeft ? 100 - k : 100);
        EXPECT_EQ(sink.segments[1].to.x, c.toTheLeft ? 100 : 100 + k);
        // Stems of one direction end at the main beam, past the stub between it and the heads.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(e.stemEnd(i), 0) << i;
    }
    // Sixteenths with stems up, then down: the second beam of the up chords stacks below the
    // main beam (+1), that of the down chords above it (-1).
    e.count = 4;
    e.shapeFlags = ScoreEngraving::kStemsUp | ScoreEngraving::kSecondBeam;
    for (int32_t i = 0; i < 4; ++i) {
        e.chords[i] = ScoreEngraving::Record();
        e.chords[i].ownBeams = e.chords[i].leftBeams = e.chords[i].rightBeams = 2;
        e.chords[i].stemUp = i < 2;
        e.stemBase[i] = ScPoint{100 * i, 80};
    }
    e.limitBeamCounts(false);
    e.line[0] = ScPoint{0, 0};
    e.line[1] = ScPoint{300, 0};
    e.stackUnit = 3;
    RecordingSink mixed;
    e.drawBeams(mixed, ScPoint{0, 0}, ScPoint{300, 0});
    ASSERT_EQ(mixed.segments.size(), 4u);
    EXPECT_EQ(mixed.segments[0].direction, 1); // the main beam, by the first stem
    const RecordingSink::Segment expected[] = {{{0, 0}, {100, 0}, 1, 1}, {{100, 0}, {200, 0}, 1, 1}, {{200, 0}, {300, 0}, -1, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mixed.segments[i + 1].from, expected[i].from) << i;
        EXPECT_EQ(mixed.segments[i + 1].direction, expected[i].direction) << i;
        EXPECT_EQ(mixed.segments[i + 1].level, expected[i].level) << i;
    }
    // Each stem runs to the farthest beam over it on its side: the up stems to the main beam's
    // top; the third, down, through the main beam to the bottom of the second beam that the
    // up chords stack below it; the last, whose own second beam stacks above, to the main
    // beam's bottom.
    const int32_t t = e.beamThickness(e.thicknessFactor);
    const int32_t ends[] = {0, 0, 2 * t + 2 * e.stackUnit, t};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(e.stemEnd(i), ends[i]) << i;
    // Sixteenths over two beats broken at the beat: the second beam breaks, the main runs on.
    e.count = 8;
    for (int32_t i = 0; i < 8; ++i) {
        e.chords[i] = ScoreEngraving::Record();
        e.chords[i].ownBeams = e.chords[i].leftBeams = e.chords[i].rightBeams = 2;
        e.chords[i].breakAfter = i == 3;
    }
    e.limitBeamCounts(true);
    EXPECT_EQ(e.chords[3].rightBeams, 1);
    EXPECT_EQ(e.chords[4].leftBeams, 1);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_GE(std::min(e.chords[i].rightBeams, e.chords[i + 1].leftBeams), 1) << i;
    EXPECT_EQ(e.chords[2].rightBeams, 2);
}

TEST_F(Spacing, EighthsOfABeatShareOneBeamAndTheirStemsMeetIt)
{
    Voice* staff = build({{{0, 240, 60}, {240, 240, 64}, {480, 240, 62}, {720, 240, 60}, {960, 960, 60}}}, 4, 1);
    layOutScore(*score);
    Chord* head = chordAt(staff, 0);
    ASSERT_TRUE(head->chordFlags & Chord::kBeamGroupHead);
    ASSERT_EQ(head->nextInBeam, chordAt(staff, 240));
    EXPECT_TRUE(head->inDrawnBeam);
    EXPECT_TRUE(head->nextInBeam->inDrawnBeam);
    EXPECT_FALSE(chordAt(staff, 960)->inDrawnBeam);
    ScoreEngraving& e = engravingOf(*score);
    RecordingSink sink;
    e.drawGroup(*head, sink);
    ASSERT_EQ(sink.segments.size(), 1u);
    ASSERT_EQ(sink.stems.size(), 2u);
    // Rising notes: the beam does not fall; each stem ends on the beam.
    EXPECT_LE(sink.segments[0].to.y, sink.segments[0].from.y);
    EXPECT_EQ(sink.stems[0].second, head->stem.y);
    EXPECT_EQ(sink.stems[1].second, head->nextInBeam->stem.y);
    // Beams keep their gap from the middle line: up beams above, down beams below.
    const int32_t gap = 2 * staffDim(staff, kDimLineDistance);
    if (head->chordFlags & Chord::kStemUp)
        EXPECT_LE(std::max(head->stem.y, head->nextInBeam->stem.y), staffDim(staff, kDimStaffHeight) - gap);
    else
        EXPECT_GE(std::min(head->stem.y, head->nextInBeam->stem.y), gap);
}

// With rests in beams a sixteenth rest between beamed notes moves away from the beam by an
// even number of steps; a rest that breaks the beam stays where rests stand.
TEST_F(Spacing, ARestUnderABeamMovesClearOfItInEvenSteps)
{
    setScorePainter(&painter);
    for (const uint16_t style : {uint16_t(0), uint16_t(kStyleRestsInBeams)}) {
        SCOPED_TRACE(style);
        if (score)
            score->release();
        score = nullptr;
        frame.style = style;
        Voice* staff = build({{{0, 120, 60}, {240, 120, 60}, {360, 120, 60}}}, 4, 1);
        layOutScore(*score);
        Chord* restChord = nullptr;
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElChord && e->time == 120)
                restChord = static_cast<Chord*>(e);
        ASSERT_NE(restChord, nullptr);
        auto* rest = static_cast<Rest*>(restChord->restMember());
        ASSERT_NE(rest, nullptr);
        if (!style) {
            EXPECT_EQ(rest->position, 4);
            continue;
        }
        ASSERT_TRUE(restChord->inDrawnBeam);
        // The box stands 30 below the top line; the stems' end plus the clearance of a
        // sixteenth (3u, a beam, a beam and a gap, 2u more for a beamed rest) is below it.
        const int32_t u = staff->scaledUnit();
        ScoreEngraving& e = engravingOf(*score);
        const int32_t t = e.beamThickness(e.thicknessFactor);
        const int32_t clearance = 3 * u + t + 2 * u + t + e.beamThickness(1.0f);
        const int32_t d = restChord->stem.y + clearance - 30;
        ASSERT_GT(d, 0);
        int32_t steps = (d + staff->stepHeight - 1) / staff->stepHeight;
        steps += steps % 2;
        EXPECT_EQ(rest->position, 4 + steps);
    }
    frame.style = 0;
}

TEST_F(Spacing, TremoloBeamsStopShortOfTheStemsAndMixedStemsMoveTheEnd)
{
    Voice* staff = build({quarters(2)}, 4, 1);
    Chord* a = chordAt(staff, 0);
    Chord* b = chordAt(staff, 480);
    a->nextInBeam = b;
    b->nextInBeam = nullptr;
    a->flags |= kChordTremolo;
    static_cast<Note*>(a->next)->head = 2; // the black head
    a->stem = ScPoint{100, 0};
    b->stem = ScPoint{300, 0};
    ScoreEngraving& e = engravingOf(*score);
    const int32_t u = staff->scaledUnit();
    RecordingSink sink;
    e.drawGroup(*a, sink);
    ASSERT_FALSE(sink.segments.empty());
    EXPECT_EQ(sink.segments[0].from.x, 100 + 5 * u);
    EXPECT_EQ(sink.segments[0].to.x, 300 - 5 * u);
    // Without the tremolo, stems up then down: the end moves by one beam thickness.
    a->flags &= ~uint32_t(kChordTremolo);
    a->duration = b->duration = 240;
    a->chordFlags |= Chord::kStemUp;
    b->chordFlags &= uint16_t(~Chord::kStemUp);
    RecordingSink mixed;
    e.drawGroup(*a, mixed);
    ASSERT_FALSE(mixed.segments.empty());
    EXPECT_EQ(mixed.segments[0].to.y, 0 - e.beamThickness(e.thicknessFactor));
    EXPECT_EQ(mixed.stems.size(), 2u);
}

// The stack of a group's beams is the main beam and a beam and a gap for each further level;
// a level beam inside the staff snaps to the nearest line, one outside whose stack reaches
// into the staff to a step of a beam and two units, one whose stack stays outside keeps its y.
TEST_F(Spacing, AFlatBeamSnapsToALineInsideTheStaffOrToAStackStepWhereItsStackReachesIn)
{
    Voice* staff = build({{{0, 240, 60}, {240, 240, 64}}}, 4, 1);
    layOutScore(*score);
    Chord* head = chordAt(staff, 0);
    ASSERT_TRUE(head->chordFlags & Chord::kBeamGroupHead);
    ScoreEngraving& e = engravingOf(*score);
    e.collect(*head, true);
    e.setBeamLengths(*head);
    // unitCopy 4 with thick beams: t 12, g 4; lines 24 apart, the staff 96 high (unit 4).
    ASSERT_EQ(score->unitCopy, 4);
    ASSERT_EQ(e.beamThickness(e.thicknessFactor), 12);
    ASSERT_EQ(e.beamThickness(1.0f), 4);
    ASSERT_EQ(staffDim(staff, kDimLineDistance), 24);
    ASSERT_EQ(staffDim(staff, kDimStaffHeight), 100);
    const uint16_t secondary[] = {ScoreEngraving::kSecondBeam, ScoreEngraving::kThirdBeam, ScoreEngraving::kFourthBeam,
                                  ScoreEngraving::kFifthBeam};
    uint16_t bits = 0;
    for (int32_t n = 0; n <= 4; ++n) {
        e.shapeFlags = uint16_t(ScoreEngraving::kStemsUp | bits);
        EXPECT_EQ(e.stackHeight(), 12 + n * 16) << n;
        if (n < 4)
            bits = uint16_t(bits | secondary[n]);
    }
    struct Case {
        bool up;
        int32_t y;
        int32_t snapped;
    };
    // Two beams: a stack of 28; steps of 12 + 2 x 4 = 20.
    const Case cases[] = {
        {true, 1, 0},     {true, 11, 0},    {true, 12, 24},  {true, 100, 96},  {true, 0, 0},
        {true, -27, -20}, {true, -28, -28}, {true, -29, -29}, {true, -9, 0},   {true, -10, -20},
        {false, 99, 96},  {false, 100, 100 + 0 - 4}, {false, 127, 100 + 20 - 4}, {false, 128, 128},
        {false, 0, 0},    {false, 110, 100 + 20 - 4}, {false, 109, 100 + 0 - 4}, {false, 113, 100 + 20 - 4},
    };
    for (const Case& c : cases) {
        e.shapeFlags = uint16_t((c.up ? ScoreEngraving::kStemsUp : ScoreEngraving::kStemsDown) | ScoreEngraving::kSecondBeam);
        EXPECT_EQ(e.snapFlatBeam(c.y), c.snapped) << (c.up ? "up " : "down ") << c.y;
    }
}

// A stub is 7 units long, 6 with 32nds, 5 with 64ths and 3 on a tremolo.
TEST_F(Spacing, AStubIsShorterWithMoreBeamsAndShortestOnATremolo)
{
    build({quarters(1)}, 4, 1);
    ScoreEngraving& e = engravingOf(*score);
    const int32_t unit = score->unitCopy;
    struct Case {
        uint16_t bits;
        uint8_t tremolo;
        int32_t length;
    };
    const Case cases[] = {{ScoreEngraving::kSecondBeam, 0, 7},
                          {ScoreEngraving::kSecondBeam | ScoreEngraving::kThirdBeam, 0, 6},
                          {ScoreEngraving::kSecondBeam | ScoreEngraving::kThirdBeam | ScoreEngraving::kFourthBeam, 0, 5},
                          {ScoreEngraving::kSecondBeam | ScoreEngraving::kThirdBeam | ScoreEngraving::kFourthBeam |
                               ScoreEngraving::kFifthBeam, 0, 5},
                          {ScoreEngraving::kSecondBeam, 1, 3}};
    for (const Case& c : cases) {
        e.count = 2;
        e.isGrace = 0;
        e.tremolo = c.tremolo;
        e.shapeFlags = uint16_t(ScoreEngraving::kStemsUp | c.bits);
        for (int32_t i = 0; i < 2; ++i) {
            e.chords[i] = ScoreEngraving::Record();
            e.chords[i].stemUp = 1;
            e.stemBase[i] = ScPoint{200 * i, 80};
            e.stemShift[i] = 0;
        }
        // The first chord carries a second beam that its neighbour lacks: a stub to its right.
        e.chords[0].ownBeams = e.chords[0].rightBeams = 2;
        e.chords[1].ownBeams = e.chords[1].leftBeams = 1;
        e.line[0] = ScPoint{0, 0};
        e.line[1] = ScPoint{200, 0};
        RecordingSink sink;
        e.drawBeams(sink, ScPoint{0, 0}, ScPoint{200, 0});
        ASSERT_EQ(sink.segments.size(), 2u) << c.bits;
        EXPECT_EQ(sink.segments[1].from.x, 0) << c.bits;
        EXPECT_EQ(sink.segments[1].to.x, c.length * unit) << c.bits << " tremolo " << int(c.tremolo);
    }
}

// In page mode the ends of a beam go to the device's pixels and back before the rule that
// levels ends less than 4 units apart; outside page mode they stay where they are.
TEST_F(Spacing, InPageModeTheBeamsEndsAreRoundedThroughTheDeviceBeforeTheyAreLevelled)
{
    build({quarters(1)}, 4, 1);
    ScoreEngraving& e = engravingOf(*score);
    // A device of ten-unit pixels.
    struct TenUnitPixels : RecordingSink {
        int32_t throughDevice(int32_t y) override { return (y + 5) / 10 * 10; }
    };
    struct Case {
        bool page;
        int32_t from, to;
        int32_t drawnFrom, drawnTo;
    };
    const Case cases[] = {{false, 13, 27, 13, 27}, {true, 13, 27, 10, 30}, {false, 13, 16, 16, 16},
                          {true, 13, 16, 10, 20},  {true, 16, 22, 20, 20}};
    for (const Case& c : cases) {
        frame.viewFlags = c.page ? uint32_t(ScoreFrameState::kPageMode) : 0u;
        e.count = 2;
        e.tremolo = 0;
        e.shapeFlags = ScoreEngraving::kStemsUp;
        for (int32_t i = 0; i < 2; ++i) {
            e.chords[i] = ScoreEngraving::Record();
            e.chords[i].ownBeams = 1;
            e.chords[i].stemUp = 1;
            e.stemBase[i] = ScPoint{200 * i, 80};
        }
        TenUnitPixels sink;
        e.drawBeams(sink, ScPoint{0, c.from}, ScPoint{200, c.to});
        ASSERT_EQ(sink.segments.size(), 1u);
        EXPECT_EQ(sink.segments[0].from.y, c.drawnFrom) << c.page << " " << c.from << " " << c.to;
        EXPECT_EQ(sink.segments[0].to.y, c.drawnTo) << c.page << " " << c.from << " " << c.to;
    }
    frame.viewFlags = 0;
}

// Inner stems too short for the beam line turn it about an end; squeezed into a narrow bar
// that turn would stand the beam almost upright, so a turned line steeper than the steepest
// slope allowed is made level instead, clear of every inner note by the beamed length.
TEST_F(Spacing, ABeamTurnedForItsInnerStemsIsNeverSteeperThanTheSteepestSlope)
{
    struct Case {
        int32_t length;
        int32_t first, step; // pitches
        int32_t apart;
    };
    const Case cases[] = {{60, 79, 0, 2},  {60, 84, -1, 11}, {60, 84, -1, 4}, {60, 84, -1, 40},
                          {120, 72, 1, 20}, {120, 72, 1, 79}, {60, 79, 0, 120}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.length) + " " + std::to_string(k.first) + " " + std::to_string(k.apart));
        const int32_t apart = k.apart;
        if (score)
            score->release();
        score = nullptr;
        std::vector<Played> notes;
        for (int32_t i = 0; i < 480 / k.length; ++i)
            notes.push_back({k.length * i, k.length, k.step == 0 ? (i == 0 || i == 480 / k.length - 1 ? 79 : 84 - i) : k.first + k.step * i});
        Voice* staff = build({notes}, 4, 1);
        layOutScore(*score);
        Chord* head = chordAt(staff, 0);
        ASSERT_TRUE(head && (head->chordFlags & Chord::kBeamGroupHead));
        int32_t i = 0;
        for (Chord* c = head; c; c = c->nextInBeam, ++i)
            c->x = float(100 + apart * i);
        ScoreEngraving& e = engravingOf(*score);
        e.layoutGroup(*head);
        const int32_t dx = e.line[1].x - e.line[0].x, dy = std::abs(e.line[1].y - e.line[0].y);
        ASSERT_GT(dx, 0);
        EXPECT_GE(100LL * dx, int64_t(e.minSlopeRatio) * dy) << "dx " << dx << " dy " << dy;
        // Every inner stem keeps the beamed length; a level beam lies about as far as the
        // nearest inner note or the ends' own stems ask, not where the turned far end was.
        const bool up = (head->chordFlags & Chord::kStemUp) != 0;
        if (e.line[0].y == e.line[1].y) {
            const int32_t ends = up ? std::min(e.firstNoteY, e.lastNoteY) - e.minStemLen
                                    : std::max(e.firstNoteY, e.lastNoteY) + e.minStemLen;
            const int32_t inner = up ? e.innerNoteY - e.beamStemLen : e.innerNoteY + e.beamStemLen;
            const int32_t farthest = up ? std::min(ends, inner) : std::max(ends, inner);
            EXPECT_LE(std::abs(e.line[0].y - farthest), std::max(e.beamStemLen - e.minStemLen, 0) + 2 * staff->stepHeight)
                << e.line[0].y << " " << farthest;
        }
        for (Chord* c = head->nextInBeam; c && c->nextInBeam; c = c->nextInBeam) {
            int32_t top = INT32_MAX, bottom = INT32_MIN;
            for (El* n = c->next; n && n->isKind(kElNote); n = n->next) {
                top = std::min(top, static_cast<Note*>(n)->step * staff->stepHeight);
                bottom = std::max(bottom, static_cast<Note*>(n)->step * staff->stepHeight);
            }
            // A level beam snaps to the nearest line inside the staff: half a line either way.
            const int32_t snap = e.line[0].y == e.line[1].y ? staffDim(staff, kDimLineDistance) / 2 : 0;
            if (up)
                EXPECT_LE(c->stem.y, top - e.beamStemLen + snap) << c->time;
            else
                EXPECT_GE(c->stem.y, bottom + e.beamStemLen - snap) << c->time;
        }
    }
}

TEST_F(Spacing, AGroupOf1024ChordsIsNotDrawnAndOneOf1023Is)
{
    Voice* staff = build({quarters(1)}, 4, 1);
    ScoreEngraving& e = engravingOf(*score);
    for (const int32_t n : {1023, 1024, 1025}) {
        SCOPED_TRACE(n);
        std::vector<Chord*> chain;
        for (int32_t i = 0; i < n; ++i) {
            auto* c = new Chord;
            c->chordFlags = Chord::kNoteChord | Chord::kStemUp;
            c->duration = 240;
            c->staff = staff;
            c->x = float(i * 10);
            if (!chain.empty())
                chain.back()->nextInBeam = c;
            chain.push_back(c);
        }
        chain.front()->chordFlags |= Chord::kBeamGroupHead;
        RecordingSink sink;
        e.drawGroup(*chain.front(), sink);
        EXPECT_EQ(sink.segments.empty(), n >= 1024);
        EXPECT_EQ(e.count, std::min(n, 1024));
        for (Chord* c : chain)
            c->release();
    }
}

// ---- extents and stacking -------------------------------------------------------------------

TEST_F(Spacing, StavesStackBelowTheirExtentsAtLeastTheGapBelowTheBottomLine)
{
    setScorePainter(&painter);
    build({quarters(4), quarters(4, 60), {}}, 4, 1);
    Voice* first = score->firstStaff;
    Voice* second = first->nextStaff;
    Voice* third = second->nextStaff;
    ASSERT_NE(third, nullptr);
    ScoreRespacer respacer(*score);
    respacer.measureStaffExtents(score->rangeStart, score->rangeEnd);
    // The notes' bounds, not the lines; a staff of rests only keeps its rests'.
    EXPECT_NE(first->extentTop, ScoreRespacer::kExtentTop);
    EXPECT_LT(first->extentTop, first->extentBottom);
    respacer.stackStaves();
    int32_t bottomLine = 0;
    first->staffTop(bottomLine);
    EXPECT_GE(second->y, first->y + bottomLine + 40 * int32_t(scoreUnit()));
    EXPECT_GE(third->y, second->y + bottomLine + 40 * int32_t(scoreUnit()));
    EXPECT_EQ(first->y, float(40 - first->extentTop));
}

// The automatic layout stacks a staff as close below the one above as their outlines allow:
// a deep note at the bar's start above and a high note at its end below do not meet, so the
// staff comes closer than their extents would put it; under the deep note the high note
// would keep it away.
TEST_F(Spacing, TheAutomaticLayoutStacksAStaffAsCloseAsTheOutlinesAllow)
{
    setScorePainter(&painter);
    build({{{0, 480, 36}, {480, 480, 67}, {960, 480, 67}, {1440, 480, 67}},
           {{0, 480, 67}, {480, 480, 67}, {960, 480, 67}, {1440, 480, 96}}},
          4, 1);
    layOutScore(*score);
    Voice* upper = score->firstStaff;
    Voice* lower = upper->nextStaff;
    ASSERT_NE(lower, nullptr);
    // The test's heads stand at their notes' x: at their chords', as drawn.
    for (Voice* staff : {upper, lower})
        for (Chord* c : chordsOf(staff))
            for (El* n = c->next; n && n->getKind() == kElNote; n = n->next)
                n->x = c->x;
    ScoreRespacer respacer(*score);
    respacer.measureStaffExtents(score->rangeStart, score->rangeEnd);
    auto* deep = static_cast<Note*>(chordAt(upper, 0)->next);
    Chord* highChord = chordAt(lower, 1440);
    auto* high = static_cast<Note*>(highChord->next);
    ScRect d, h;
    ASSERT_TRUE(deep->getBounds(d, 2) && high->getBounds(h, 2));
    ASSERT_LT(d.right, h.left);
    int32_t upperLines = 0, lowerLines = 0;
    upper->staffTop(upperLines);
    const int32_t lowerTop = lower->staffTop(lowerLines);
    const int32_t unit = score->unitCopy;
    const int32_t apart = respacer.outlineDistance(*upper, *lower);
    EXPECT_EQ(apart % unit, 0);
    EXPECT_GE(apart, d.bottom - lowerTop) << "the deep note over the lower staff's lines";
    EXPECT_GE(apart, upperLines - h.top) << "the high note under the upper staff's lines";
    EXPECT_LT(apart, d.bottom - h.top);
    EXPECT_LT(apart, upper->extentBottom - lower->extentTop);
    const int32_t gap = 40 * int32_t(scoreUnit());
    const int32_t autoSpace = ScSpacingSet::global().distances[kSpAddAutoSpace];
    for (const int16_t mode : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(mode);
        score->layout.mode = mode;
        respacer.stackStaves();
        const double stacked = mode ? double(upper->y) + apart + autoSpace
                                    : std::trunc(double(upper->y) + upper->extentBottom - lower->extentTop);
        EXPECT_EQ(lower->y, float(std::max(stacked, std::trunc(double(upper->y) + upperLines + gap))));
    }
    score->layout.mode = 0;
    // The high note moved under the deep note.
    const float x = chordAt(upper, 0)->x;
    highChord->x = x;
    high->x = deep->x;
    ASSERT_TRUE(high->getBounds(h, 2));
    const int32_t under = respacer.outlineDistance(*upper, *lower);
    EXPECT_GE(under, d.bottom - h.top);
    EXPECT_LT(under, d.bottom - h.top + unit);
    // A head that reaches far down: the shift in whole units, at most 12000.
    deep->step = BoxPainter::kDeepStep;
    for (const auto& [reach, expected] : {std::pair{12000 - unit, 12000 - unit}, std::pair{12000, 12000},
                                          std::pair{12000 + 1, 12000}}) {
        SCOPED_TRACE(reach);
        painter.deepBottom = h.top + reach;
        EXPECT_EQ(respacer.outlineDistance(*upper, *lower), expected);
    }
    painter.deepBottom = 0;
}

TEST_F(Spacing, AStaffWithoutBoundsKeepsItsOpenExtentsAndAVoicePairSharesOne)
{
    // The second staff holds only whole-bar rests, which have no bounds without the drawing
    // layer's symbols: it stays open.
    Voice* staff = build({quarters(4), {}}, 4, 1);
    Voice* second = staff->nextStaff;
    ScoreRespacer respacer(*score);
    respacer.measureStaffExtents(score->rangeStart, score->rangeEnd);
    EXPECT_EQ(second->extentTop, ScoreRespacer::kExtentTop);
    EXPECT_EQ(second->extentBottom, ScoreRespacer::kExtentBottom);
    // The notes' bounds make the first staff's extents, not its lines.
    EXPECT_NE(staff->extentTop, ScoreRespacer::kExtentTop);
    setScorePainter(&painter);
    // The second staff as the first's lower voice: their extents become one.
    second->voiceFlags |= kVoiceFurther;
    respacer.measureStaffExtents(score->rangeStart, score->rangeEnd);
    EXPECT_EQ(staff->extentTop, second->extentTop);
    EXPECT_EQ(staff->extentBottom, second->extentBottom);
    EXPECT_NE(second->extentTop, ScoreRespacer::kExtentTop);
    second->voiceFlags &= uint8_t(~kVoiceFurther);
}

} // namespace
} // namespace lumetra::test
