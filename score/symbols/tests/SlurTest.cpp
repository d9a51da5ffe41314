// Slurs: the curve arithmetic, the element a slur event makes on a built and laid-out score
// (by hand, shaped over its chords, cut at a system break), inserting one from the palette and
// deleting it.

#include "model/commands/MInsertCommand.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScAttribCommands.h"
#include "score/elements/Measure.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/Slurs.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace lumetra::test {
namespace {

// Boxes for bar lines and clefs too, so that lines lay out; the slurs' curves recorded.
class SlurPainter : public SymbolPainter {
public:
    uint16_t measureBounds(const Measure& measure, ScRect& out, int16_t mode) override
    {
        out = ScRect{0, 0, 4, 96};
        if (mode > 0)
            out.offset(int32_t(measure.x), 0);
        return 1;
    }
    bool clefBounds(const Clef&, ScRect& out) override
    {
        out = ScRect{0, -20, 40, 110};
        return true;
    }
    void drawSlurCurve(const ScPoint p[3], int32_t width, bool byHand) override
    {
        curves.push_back({{p[0], p[1], p[2]}, width, byHand});
    }
    struct Curve {
        std::array<ScPoint, 3> points;
        int32_t width;
        bool byHand;
    };
    std::vector<Curve> curves;
};

TEST(SlurCurves, TheMidpointAndTheControlPointHalveByIntegersAndTheControlIsHeldNearTheEnds)
{
    const int32_t u = scoreUnit();
    // A zero control offset: the control point is the ends' midpoint, the curve a straight line.
    const ScPoint straight[3] = {{0, 10}, {101, 31}, {50, 20}};
    EXPECT_EQ(slurMidpoint(straight), (ScPoint{50, 20}));
    // (P1 + (P0 + P2) / 2) / 2, each halving truncated: (7 + 3) / 2, (-9 + -2) / 2.
    const ScPoint odd[3] = {{0, 0}, {7, -5}, {7, -9}};
    EXPECT_EQ(slurMidpoint(odd), (ScPoint{5, -5}));

    struct Case {
        const char* what;
        ScPoint mid;
        ScPoint control;
    } cases[] = {
        {"inside", {100, -20 * u}, {100, -40 * u}},
        {"at the reach", {100, -(127 * u) / 2}, {100, -(127 * u) / 2 * 2}},
        {"200 above", {100, -200 * u}, {100, -127 * u}},
        {"200 below", {100, 200 * u}, {100, 127 * u}},
        {"far right", {100 + 200 * u, 0}, {100 + 127 * u, 0}},
    };
    for (const Case& c : cases) {
        SlurShape shape;
        shape.start = {0, 0};
        shape.end = {200, 0};
        slurControlFromMid(c.mid, shape);
        EXPECT_EQ(shape.control, c.control) << c.what;
    }
    // A wanted offset one step inside the reach and at it is kept, one step past it is held
    // (the midpoint moves the control by twice its own step).
    for (const int32_t step : {-1, 0, 1}) {
        SlurShape shape;
        shape.end = {200, 0};
        const int32_t wanted = 2 * ((127 * u) / 2 + step);
        slurControlFromMid({(200 + wanted) / 2, 0}, shape);
        EXPECT_EQ(shape.control.x - 100, std::min(wanted, 127 * u)) << step;
    }
}

TEST(SlurCurves, HeightsScaleToTheStaffSizeAndBack)
{
    struct Case {
        int32_t stored, size, laidOut;
    } cases[] = {{32, 12, 24}, {32, 16, 32}, {-33, 12, -24}, {7, 12, 5}, {32, 20, 40}};
    for (const Case& c : cases) {
        EXPECT_EQ(slurHeightToStaff(c.stored, c.size), c.laidOut) << c.stored << " at " << c.size;
    }
    EXPECT_EQ(slurHeightToStored(24, 12), 32);
    EXPECT_EQ(slurHeightToStored(-24, 12), -32);
    EXPECT_EQ(slurHeightToStored(40, 20), 32);
}

TEST(SlurPalette, FourSlursTwoStylesEachBelowAndAbove)
{
    std::vector<const ScSlurPaletteSymbol*> slurs;
    ScSymbolPalette::instance().findSymbol([&slurs](const ScSymbol& s) {
        if (const auto* slur = dynamic_cast<const ScSlurPaletteSymbol*>(&s))
            slurs.push_back(slur);
        return false;
    });
    ASSERT_EQ(slurs.size(), 4u);
    const int8_t styles[4] = {84, 84, 87, 87};
    for (int16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(slurs[size_t(i)]->glyph, 8562 + i);
        EXPECT_EQ(slurs[size_t(i)]->group, 2);
        EXPECT_EQ(slurs[size_t(i)]->subtype, i);
        EXPECT_EQ(slurs[size_t(i)]->style(), styles[i]);
        EXPECT_EQ(slurs[size_t(i)]->above(), i % 2 == 1);
        EXPECT_STREQ(slurs[size_t(i)]->getElementClass(), "NewSlur");
        EXPECT_EQ(slurs[size_t(i)]->getEventKind(), 10);
        EXPECT_EQ(slurs[size_t(i)]->getInsertStyle(), 8);
    }
}

class SlurLayout : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // One track of quarters over `bars` bars of 4/4, stems chosen by pitch.
    void makeScore(int32_t bars, int32_t pitch = 67)
    {
        std::vector<Played> quarters;
        for (int32_t t = 0; t < bars * 1920; t += 480)
            quarters.push_back({t, 480, pitch});
        build({quarters}, 4, bars);
    }
    MMidiPartEvent* part() const
    {
        auto* track = dynamic_cast<MMidiTrackEvent*>(root->getNode()->getEvent(0));
        return track ? dynamic_cast<MMidiPartEvent*>(track->getNode()->getEvent(0)) : nullptr;
    }
    // A slur event from `from` for `length` ticks with its record (released here).
    MLineEvent* addSlur(int32_t from, int32_t length, SlurData* record)
    {
        auto* event = new MLineEvent();
        event->setKind(MScoreEvent::kSlur);
        event->setStart(from);
        event->setLength(length);
        setScoreAttributes(event, record);
        record->release();
        auto* command = new MInsertCommand(event, part()->getNode());
        command->execute();
        command->release();
        return event;
    }
    void layOut()
    {
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code;
        }
    }
    std::vector<NewSlur*> slurs() const
    {
        std::vector<NewSlur*> found;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElNewSlur)
                    found.push_back(static_cast<NewSlur*>(e));
        return found;
    }
    void drawAll()
    {
        painter.curves.clear();
        for (NewSlur* slur : slurs()) {
            ScRect bounds;
            if (slur->getBounds(bounds, 1))
                slur->draw(bounds);
        }
    }
    int32_t secondLineStart() const
    {
        const Voice* first = score->firstStaff;
        return first && first->systemLast && first->systemLast->nextStaff ? first->systemLast->nextStaff->time : 0;
    }
    static SlurData* byHand(int16_t startX, int16_t startY, int32_t controlX, int32_t controlY, int16_t endX,
                            int16_t endY, int8_t style)
    {
        auto* record = new SlurData(style);
        record->startX = startX;
        record->startY = startY;
        record->controlX = controlX;
        record->controlY = controlY;
        record->endX = endX;
        record->endY = endY;
        return record;
    }
    SlurPainter painter;
};

TEST_F(SlurLayout, ASlurShapedByHandStandsAtItsTicksWithItsStoredOffsetsAndPen)
{
    makeScore(2);
    addSlur(480, 960, byHand(1, -40, 0, 0, -1, -30, SlurData::kStyleThick));
    // The record's offsets past a signed byte are held at its ends.
    addSlur(0, 480, byHand(300, 0, 8, -50, -300, 0, SlurData::kStyleThin));
    layOut();
    const std::vector<NewSlur*> found = slurs();
    ASSERT_EQ(found.size(), 2u);
    NewSlur* thick = found[0]->time == 480 ? found[0] : found[1];
    NewSlur* thin = thick == found[0] ? found[1] : found[0];
    Voice& line = *thick->getStaff();
    const int32_t s = symbols::staffSize(&line);

    EXPECT_NE(thick->getEventRef(), nullptr);
    EXPECT_TRUE(thick->flags & NewSlur::kThick);
    EXPECT_FALSE(thin->flags & NewSlur::kThick);
    EXPECT_EQ(thick->endTicks, 1440);
    EXPECT_EQ(thick->start, (ScPoint{symbols::tickX(line, 480) + s, slurHeightToStaff(-40, s)}));
    EXPECT_EQ(thick->end, (ScPoint{symbols::tickX(line, 1440) - s, slurHeightToStaff(-30, s)}));
    EXPECT_EQ(thin->startX, 127);
    EXPECT_EQ(thin->endX, -128);
    EXPECT_EQ(thin->control, (ScPoint{8, slurHeightToStaff(-50, s)}));

    drawAll();
    ASSERT_EQ(painter.curves.size(), 2u);
    for (const SlurPainter::Curve& c : painter.curves) {
        EXPECT_TRUE(c.byHand);
        if (c.points[0] == thick->start) {
            // A zero control: the control point is the midpoint of the ends.
            EXPECT_EQ(c.points[2], (ScPoint{(thick->start.x + thick->end.x) / 2, (thick->start.y + thick->end.y) / 2}));
        }
    }
    // Both thicknesses below the drawing unit are raised to it; the width is thickness × S / 2U.
    const int32_t u = scoreUnit();
    EXPECT_EQ(slurPenWidth(*thick), u * ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit] / (2 * u));
    score->slurThickness[0] = int16_t(3 * u);
    score->slurThickness[1] = int16_t(u - 1);
    EXPECT_EQ(slurPenWidth(*thick), 3 * u * ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit] / (2 * u));
    EXPECT_EQ(slurPenWidth(*thin), u * ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit] / (2 * u));

    // The bounds hold the whole curve.
    ScRect box;
    ASSERT_EQ(thin->getBounds(box, 1), 1);
    EXPECT_LE(box.left, thin->start.x);
    EXPECT_GE(box.right, thin->end.x);
    EXPECT_EQ(thin->getBounds(box, 0), 0);
}

TEST_F(SlurLayout, AnAutomaticSlurFollowsItsChordsAndASlurOverOneChordKeepsItsShape)
{
    makeScore(2);
    auto* shaped = byHand(0, 0, 0, 0, 0, 0, SlurData::kStyleThin);
    shaped->autoShape = NewSlur::kAuto;
    addSlur(0, 1440, shaped);
    auto* lone = byHand(0, -10, 0, -20, 0, -10, SlurData::kStyleThin);
    lone->autoShape = NewSlur::kAuto;
    addSlur(1920, 0, lone);
    layOut();
    const std::vector<NewSlur*> found = slurs();
    ASSERT_EQ(found.size(), 2u);
    NewSlur* over = found[0]->time == 0 ? found[0] : found[1];
    NewSlur* single = over == found[0] ? found[1] : found[0];

    Chord* first = chordAt(score->firstStaff, 0);
    Chord* last = chordAt(score->firstStaff, 1440);
    ASSERT_TRUE(first && last);
    // G4 quarters: stems up, so the slur goes below the heads.
    ASSERT_TRUE(first->chordFlags & Chord::kStemUp);
    EXPECT_EQ(over->autoShape, NewSlur::kAuto);
    EXPECT_EQ(over->start.y, first->attachY(false, 1));
    EXPECT_EQ(over->end.y, last->attachY(false, 1));
    EXPECT_GT(over->start.x, int32_t(first->x));
    EXPECT_GT(over->end.x, int32_t(last->x));
    EXPECT_GT(over->control.y, 0) << "bends downward";

    // Forced above: the same chords from above.
    SlurShape shape;
    shape.startStaff = score->firstStaff;
    shape.startTicks = 0;
    shape.endTicks = 1440;
    shape.options = NewSlur::kForceAbove;
    ASSERT_TRUE(autoShapeSlur(shape));
    EXPECT_EQ(shape.direction, 1);
    EXPECT_EQ(shape.start.y, first->attachY(true, 1));
    EXPECT_LT(shape.control.y, std::min(shape.start.y, shape.end.y));
    // At the stem end: above, from the stem's end.
    shape.options = NewSlur::kAtStemEnd;
    ASSERT_TRUE(autoShapeSlur(shape));
    EXPECT_EQ(shape.direction, 1);
    EXPECT_EQ(shape.start, (ScPoint{first->attachX(true, 0), first->attachY(true, 0)}));

    // Only one chord in its range: not shaped, its stored shape kept.
    EXPECT_EQ(single->autoShape, 0);
    EXPECT_EQ(single->start.y, slurHeightToStaff(-10, symbols::staffSize(single->getStaff())));
    EXPECT_EQ(single->control.y, slurHeightToStaff(-20, symbols::staffSize(single->getStaff())));
    shape.startTicks = shape.endTicks = 1920;
    EXPECT_FALSE(autoShapeSlur(shape));

    // Only the slur shaped by hand asks for the score's colour 12.
    painter.colours.clear();
    ScRect bounds;
    ASSERT_TRUE(over->getBounds(bounds, 1));
    over->draw(bounds);
    EXPECT_TRUE(painter.colours.empty());
    ASSERT_TRUE(single->getBounds(bounds, 1));
    single->draw(bounds);
    EXPECT_EQ(painter.colours, (std::vector<std::pair<int16_t, int16_t>>{{2, 12}}));
}

TEST_F(SlurLayout, AVoiceWithSetStemsTakesItsSlursToItsStemSide)
{
    makeScore(1);
    Voice* staff = score->firstStaff;
    Chord* first = chordAt(staff, 0);
    ASSERT_TRUE(first);
    // G4: stems up, so a free voice's slur lies below.
    ASSERT_TRUE(first->chordFlags & Chord::kStemUp);
    // The ends measured at the heads: no lift moves them out.
    score->slurEndLift = 0;
    struct Case {
        uint8_t voice;
        int16_t options;
        int16_t direction;
    };
    const Case cases[] = {
        {kVoiceOwnStems, 0, 0},
        {kVoiceOwnStems | kVoiceStemsUp, 0, 0},
        {kVoiceStemsUp, 0, 1},
        {0, 0, 0},
        {kVoiceShowsRests | kVoicePairUpper, 0, 0},
        {kVoiceStemsUp | kVoiceShowsRests, 0, 1},
        // The slur's own direction wins over the voice.
        {kVoiceStemsUp, NewSlur::kForceBelow, 0},
        {0, NewSlur::kForceAbove, 1},
    };
    const uint8_t saved = staff->voiceFlags;
    for (const Case& c : cases) {
        staff->voiceFlags = c.voice;
        SlurShape shape;
        shape.startStaff = staff;
        shape.startTicks = 0;
        shape.endTicks = 1440;
        shape.options = c.options;
        ASSERT_TRUE(autoShapeSlur(shape));
        EXPECT_EQ(shape.direction, c.direction) << "voice flags " << int(c.voice) << " options " << c.options;
        EXPECT_EQ(shape.start.y, first->attachY(c.direction == 1, 1)) << "voice flags " << int(c.voice);
    }
    staff->voiceFlags = saved;
}

TEST_F(SlurLayout, ASlurEndAtTheHeadsClearsTheMarksOnItsSide)
{
    makeScore(1);
    // An accent on the first note, placed by the layout.
    MEvent* note = part()->getNode()->getEvent(0);
    ASSERT_NE(note, nullptr);
    auto* accent = new ScCoordAttrib(0.0f, ScCoord::kAutoVertical, 0, 68, 0.0f);
    setScoreAttributes(note, accent);
    accent->release();
    layOut();
    Voice* staff = score->firstStaff;
    Chord* first = chordAt(staff, 0);
    ASSERT_TRUE(first);
    ScGrafic* mark = nullptr;
    for (El* e = first->next; e && !e->isListEnd() && !e->isKind(kElChord); e = e->next)
        if (e->getKind() == kElScGrafic)
            mark = static_cast<ScGrafic*>(e);
    ASSERT_TRUE(mark && mark->isAttached());
    ScRect glyph;
    ASSERT_TRUE(mark->getBounds(glyph, 0));
    auto shapeOver = [&](int16_t options) {
        SlurShape shape;
        shape.startStaff = staff;
        shape.startTicks = 0;
        shape.endTicks = 1440;
        shape.options = options;
        EXPECT_TRUE(autoShapeSlur(shape));
        return shape;
    };
    // G4, stem up: the layout put the accent below the heads, and a slur below clears it.
    const int32_t top = first->attachY(true, 1);
    const int32_t bottom = first->attachY(false, 1);
    ScRect placed;
    ASSERT_TRUE(mark->getBounds(placed, 1));
    ASSERT_GT(placed.bottom, bottom);
    EXPECT_EQ(shapeOver(NewSlur::kForceBelow).start.y, placed.bottom);
    EXPECT_EQ(shapeOver(NewSlur::kForceAbove).start.y, top);

    // The mark's y for its box's top or bottom at an edge.
    auto withTop = [&](int32_t edge) { return float(edge - glyph.top); };
    auto withBottom = [&](int32_t edge) { return float(edge - glyph.bottom); };
    struct Case {
        int16_t options;
        float markY;
        uint32_t clearFlags;
        int32_t startY;
    };
    const Case cases[] = {
        // Above: a mark's top one past the end moves it; at the end or one short, not.
        {NewSlur::kForceAbove, withTop(top - 1), 0, top - 1},
        {NewSlur::kForceAbove, withTop(top), 0, top},
        {NewSlur::kForceAbove, withTop(top + 1), 0, top},
        {NewSlur::kForceAbove, withTop(top - 30), 0, top - 30},
        // Below, past its bottom.
        {NewSlur::kForceBelow, withBottom(bottom + 1), 0, bottom + 1},
        {NewSlur::kForceBelow, withBottom(bottom), 0, bottom},
        {NewSlur::kForceBelow, withBottom(bottom - 1), 0, bottom},
        // A mark on the other side, or one not attached to the note, leaves the end.
        {NewSlur::kForceBelow, withTop(top - 30), 0, bottom},
        {NewSlur::kForceAbove, withTop(top - 30), ScGrafic::kAttached, top},
        // At the stem's end nothing is cleared.
        {NewSlur::kAtStemEnd, withTop(first->attachY(true, 0) - 40), 0, first->attachY(true, 0)},
    };
    const uint32_t flags = mark->flags;
    for (const Case& c : cases) {
        mark->y = c.markY;
        mark->flags = flags & ~c.clearFlags;
        EXPECT_EQ(shapeOver(c.options).start.y, c.startY) << "options " << c.options << " mark y " << c.markY;
    }
    mark->flags = flags;
}

// A score laid out into lines, laid out again as it stands (no build between): the same lines,
// the slur over the break cut once with one continuation; before, the bars of the later lines
// were sought on the first line, and the layout stopped with Score Error 6.
TEST_F(SlurLayout, LayingOutAScoreAgainGivesTheSameLinesAndOneContinuation)
{
    makeScore(16);
    layOut();
    const int32_t breakTick = secondLineStart();
    ASSERT_GT(breakTick, 3840) << "the score must break into several lines";
    addSlur(breakTick - 3840, 7680, byHand(0, -60, 0, -40, 0, -60, SlurData::kStyleThin));
    layOut();
    const auto lineStarts = [this] {
        std::vector<int32_t> starts;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            starts.push_back(line->time);
        return starts;
    };
    const std::vector<int32_t> before = lineStarts();
    ASSERT_GT(before.size(), 1u);
    for (int round = 0; round < 2; ++round) {
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code << " in round " << round;
        }
        EXPECT_EQ(lineStarts(), before) << round;
        const std::vector<NewSlur*> found = slurs();
        ASSERT_EQ(found.size(), 2u) << round;
        EXPECT_TRUE(found[0]->flags & NewSlur::kGoesOn);
        EXPECT_TRUE(found[1]->flags & NewSlur::kContinuation);
        EXPECT_EQ(found[1]->time, breakTick);
    }
}

TEST_F(SlurLayout, ASlurOverASystemBreakIsCutAtItsCurvesMiddleAndGoesOnInTheNextSystem)
{
    makeScore(16);
    layOut();
    const int32_t breakTick = secondLineStart();
    ASSERT_GT(breakTick, 3840) << "the score must break into several lines";
    // From two bars before the break to two bars after it.
    addSlur(breakTick - 3840, 7680, byHand(0, -60, 0, -40, 0, -60, SlurData::kStyleThin));
    layOut();
    std::vector<NewSlur*> found = slurs();
    ASSERT_EQ(found.size(), 2u);
    NewSlur* source = found[0];
    NewSlur* copy = found[1];
    ASSERT_EQ(copy->time, breakTick);
    const int32_t s = symbols::staffSize(source->getStaff());
    const int32_t u = scoreUnit();

    EXPECT_TRUE(source->flags & NewSlur::kGoesOn);
    EXPECT_NE(source->getEventRef(), nullptr);
    EXPECT_EQ(source->endX, 0);
    // The first part ends at the height of its uncut curve's middle and bends by 6 units.
    const int32_t height = slurHeightToStaff(-60, s), bend = slurHeightToStaff(-40, s);
    const ScPoint uncut[3] = {{0, height}, {0, height}, {0, height + bend}};
    EXPECT_EQ(source->end.y, slurMidpoint(uncut).y);
    EXPECT_EQ(source->control.y, -6 * u);

    EXPECT_TRUE(copy->flags & NewSlur::kContinuation);
    EXPECT_TRUE(copy->flags & NewSlur::kStartsBefore);
    EXPECT_EQ(copy->getEventRef(), nullptr) << "the continuation is not the event's element";
    EXPECT_EQ(copy->startX, -12);
    EXPECT_EQ(copy->start.y, slurMidpoint(uncut).y);
    EXPECT_EQ(copy->control, (ScPoint{0, -6 * u}));
    EXPECT_EQ(copy->start.x, symbols::tickX(*copy->getStaff(), breakTick) - 12 * s);
    EXPECT_EQ(copy->end.x, symbols::tickX(*copy->getStaff(), breakTick + 3840));
    EXPECT_EQ(copy->supports(1), 1);
    EXPECT_EQ(source->supports(1), 0);
    ScRect handles[3];
    EXPECT_EQ(copy->getHitRects(handles), 2);

    // Built and laid out again: still one copy.
    layOut();
    found = slurs();
    ASSERT_EQ(found.size(), 2u);
    copy = found[1];
    drawAll();
    EXPECT_EQ(painter.curves.size(), 2u);

    // Deleting the continuation shortens the slur to end where its system begins.
    ScoreAction action;
    action.code = 2;
    action.score = score;
    action.staff = copy->getStaff();
    EXPECT_NE(copy->handleAction(action), 0);
    ASSERT_FALSE(frame.commandNames.empty());
    EXPECT_EQ(frame.commandNames.back(), "Set Slur Data");
    layOut();
    found = slurs();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->endTicks, breakTick);
}

TEST_F(SlurLayout, APaletteSlurClickedInStartsThereAndEndsThirtyUnitsRight)
{
    makeScore(2);
    layOut();
    Voice* line = score->firstStaff;
    const int32_t u = scoreUnit();
    const int32_t x = symbols::tickX(*line, 960);
    struct Case {
        int16_t subtype;
        int16_t code;
        int8_t style;
        bool up;
        int32_t length;
    } cases[] = {{3, 1, 87, true, 30}, {0, 1, 84, false, 30}, {2, 11, 87, false, 0}};
    for (const Case& c : cases) {
        ScSlurPaletteSymbol symbol(int16_t(8562 + c.subtype), c.subtype);
        NewSlur prototype;
        ScoreAction action;
        action.code = c.code;
        action.score = score;
        action.staff = line;
        action.symbol = &symbol;
        action.staffPoint = {x, 40};
        const size_t before = frame.commandNames.size();
        ASSERT_NE(prototype.handleAction(action), 0) << c.subtype;
        ASSERT_EQ(frame.commandNames.size(), before + 1);
        EXPECT_EQ(frame.commandNames.back(), "Insert Score Event");
        MLineEvent* made = nullptr;
        for (int32_t i = 0; i < part()->getNode()->getEventCount(); ++i)
            if (auto* e = dynamic_cast<MLineEvent*>(part()->getNode()->getEvent(i)); e && e->isSelected())
                made = e;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getKind(), MScoreEvent::kSlur);
        const auto* record = dynamic_cast<const SlurData*>(getScoreAttributes(made, -1));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->style, c.style);
        EXPECT_EQ(record->autoShape, 0) << "shaped by hand";
        const int32_t s = symbols::staffSize(line);
        EXPECT_EQ(record->startY, slurHeightToStored(40, s));
        EXPECT_EQ(record->endY, slurHeightToStored(40, s));
        EXPECT_EQ(record->controlY, slurHeightToStored(c.up ? -10 * u : 10 * u, s)) << c.subtype;
        // The start snaps to its tick; the end's tick and offset put it 30 units right.
        const int32_t startTick = int32_t(made->getStart());
        const int32_t endTick = startTick + int32_t(made->getLength());
        EXPECT_NEAR(symbols::tickX(*line, startTick) + record->startX * s, x, s);
        EXPECT_NEAR(symbols::tickX(*line, endTick) + record->endX * s, x + c.length * u, s);
        made->setSelected(false);
    }
}

TEST_F(SlurLayout, AHandleDragReshapesTheSlurAsThreeCommands)
{
    makeScore(4);
    addSlur(480, 960, byHand(0, -40, 0, -80, 0, -40, SlurData::kStyleThin));
    layOut();
    // Each layout builds the staves anew.
    const auto line = [this]() -> Voice& { return *score->firstStaff; };
    const int32_t s = symbols::staffSize(&line());
    const int32_t u = scoreUnit();
    auto slurEvent = [this]() -> MLineEvent* {
        for (int32_t i = 0; i < part()->getNode()->getEventCount(); ++i)
            if (auto* e = dynamic_cast<MLineEvent*>(part()->getNode()->getEvent(i)); e && e->getKind() == MScoreEvent::kSlur)
                return e;
        return nullptr;
    };
    auto press = [&](NewSlur& slur, int16_t handle, std::vector<ScPoint> path, int16_t modifiers = 0) {
        ScRect rects[3];
        EXPECT_EQ(slur.getHitRects(rects), 3);
        ScoreAction action;
        action.code = 5;
        action.score = score;
        action.staff = slur.getStaff();
        action.modifiers = modifiers;
        action.staffPoint = {(rects[handle].left + rects[handle].right) / 2, (rects[handle].top + rects[handle].bottom) / 2};
        frame.handlePath = std::move(path);
        frame.commandNames.clear();
        return slur.handleAction(action);
    };

    // The end taken a bar on: the start keeps its tick, the end's comes from its x; the slur
    // is shaped by the chords again.
    NewSlur* slur = slurs().front();
    ASSERT_NE(press(*slur, 1, {{symbols::tickX(line(), 2400), slur->end.y}}), 0);
    MLineEvent* event = slurEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(int32_t(event->getStart()), 480);
    EXPECT_EQ(int32_t(event->getStart() + event->getLength()), 2400);
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"", "Set Slur Data"}));
    EXPECT_EQ(dynamic_cast<const SlurData*>(getScoreAttributes(event, -1))->autoShape, NewSlur::kAuto);

    // With the command key the start goes back a quarter and the shape stays the user's.
    layOut();
    slur = slurs().front();
    ASSERT_NE(press(*slur, 0, {{symbols::tickX(line(), 0), slur->start.y - 8}}, 4), 0);
    event = slurEvent();
    EXPECT_EQ(int32_t(event->getStart()), 0);
    EXPECT_EQ(int32_t(event->getStart() + event->getLength()), 2400) << "the end keeps its tick";
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"", "Set Slur Data", "Move Event"}));
    const auto* record = dynamic_cast<const SlurData*>(getScoreAttributes(event, -1));
    EXPECT_EQ(record->autoShape, 0);
    EXPECT_EQ(record->startY, slurHeightToStored(slur->start.y - 8, s));

    // The middle handle 200 units above the ends' midpoint bends the curve only 127 units up,
    // and a drag of the middle leaves the shape to the user; the ticks stay.
    layOut();
    slur = slurs().front();
    ScPoint ends{(slur->start.x + slur->end.x) / 2, (slur->start.y + slur->end.y) / 2};
    ASSERT_NE(press(*slur, 2, {{ends.x, ends.y - 100 * u}}), 0);
    event = slurEvent();
    EXPECT_EQ(int32_t(event->getStart()), 0);
    EXPECT_EQ(int32_t(event->getLength()), 2400);
    record = dynamic_cast<const SlurData*>(getScoreAttributes(event, -1));
    EXPECT_EQ(record->autoShape, 0);
    EXPECT_EQ(record->controlY, slurHeightToStored(-127 * u, s)) << "2 x 100 U from the midpoint, held to 127 U";
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Set Slur Data"}));

    // A press off the handles is not a handle drag; the shape the drag showed is taken back.
    layOut();
    slur = slurs().front();
    const ScPoint start = slur->start, end = slur->end, control = slur->control;
    ScoreAction action;
    action.code = 5;
    action.score = score;
    action.staffPoint = {start.x - 100 * u, start.y};
    EXPECT_EQ(slur->handleAction(action), 0);
    {
        ScPoint points[3] = {start, end, {}};
        SlurHandleTracker tracker(*slur, points, 1);
        EXPECT_TRUE(tracker.follow({end.x + 40, end.y + 40}));
        EXPECT_EQ(slur->end, (ScPoint{end.x + 40, end.y + 40}));
    }
    EXPECT_EQ(slur->end, end);
    EXPECT_EQ(slur->control, control);
}

} // namespace
} // namespace lumetra::test
