// Graphic marks: the glyph tables, the palette's graphic symbols, the glyph size state, and
// accents and dynamics in a built score (placed by their note or tick, moved, stepped along
// the dynamics ladder, drawn); the system separator and the staves' spacing regions.

#include "score/data/MScoreEvent.h"
#include "score/data/ScSymbolPalette.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScorePainter.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/StaffSpacingRegion.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <tuple>

namespace lumetra::test {
namespace {

// The two lookups are checked in both directions with samples and not the whole table. The forward
// list goes just past each boundary, so 22 and 147 must answer -1 while 23 and 146 still have a
// character.
TEST(GraphicGlyphTables, CodesMapToCharactersByFirstMatchAndBack)
{
    // The table's ends, the gaps in it, and the two negative characters.
    const std::pair<int32_t, int16_t> forward[] = {
        {22, -1}, {23, 125}, {24, 126}, {38, 0}, {49, 48}, {50, -1}, {53, -1}, {54, 50}, {75, -1}, {81, -1},
        {125, -2}, {127, -1}, {128, 195}, {145, 197}, {146, 198}, {147, -1}, {255, -1}, {-1, -1},
    };
    for (const auto& [code, character] : forward)
        EXPECT_EQ(GraphicGlyphs::character(code), character) << code;
    // A -1 from character() has two meanings: the code has no entry, or it is 81, whose stored
    // character is -1. Backwards, codeOf(-1) therefore answers 81, while a character that no code
    // has, such as 1 or 999, gives -1 as the failure value.
    const std::pair<int32_t, int16_t> backward[] = {
        {125, 23}, {0, 38}, {-1, 81}, {-2, 125}, {198, 146}, {1, -1}, {999, -1}, {56, 60}, {204, 135}, {205, 136},
    };
    for (const auto& [character, code] : backward)
        EXPECT_EQ(GraphicGlyphs::codeOf(character), code) << character;
    // Codes 23 and 146 are the first and last with a character, and both answer 0. One step
    // outside, at 22 and 147, the answer is 48.
    EXPECT_EQ(GraphicGlyphs::defaultSize(23), 0);
    EXPECT_EQ(GraphicGlyphs::defaultSize(146), 0);
    EXPECT_EQ(GraphicGlyphs::defaultSize(147), 48);
    EXPECT_EQ(GraphicGlyphs::defaultSize(22), 48);
}

// A pair has one character for above the middle and one for below, and two codes may share a pair:
// 68 and 46 both give 64 above and 45 below. A code in no pair gives its plain character on both
// sides, so 23 stays 125.
TEST(GraphicGlyphTables, PairsTheLadderTheLayersAndThePlacementClass)
{
    // (code, below the middle, character): both members of a pair, and a code in none.
    const std::tuple<int32_t, bool, int16_t> variants[] = {
        {68, false, 64}, {68, true, 45}, {46, false, 64}, {46, true, 45}, {142, false, 213}, {142, true, 214},
        {146, true, 202}, {146, false, 198}, {23, true, 125}, {23, false, 125},
    };
    for (const auto& [code, below, character] : variants)
        EXPECT_EQ(GraphicGlyphs::characterAt(code, below), character) << code << " " << below;
    // Ladder order is not code order. Code 136 is the bottom at 0, 54 to 61 run from 1 to 8, and
    // 135 is the top at 9. The neighbours 53, 62 and 137 are off the ladder and answer -1.
    const std::pair<int32_t, int16_t> ladder[] = {{53, -1}, {54, 1}, {61, 8}, {62, -1}, {135, 9}, {136, 0}, {137, -1}};
    for (const auto& [code, position] : ladder)
        EXPECT_EQ(GraphicGlyphs::ladderPosition(code), position) << code;
    // These must agree with the code tables, position by position. Position 0 holds 205, whose
    // code is 136; position 7 holds 56, whose code is 60; position 9 holds 204, whose code is 135.
    const int16_t characters[] = {205, 50, 51, 52, 53, 54, 55, 56, 57, 204};
    for (int32_t p = 0; p < 10; ++p)
        EXPECT_EQ(GraphicGlyphs::ladderCharacter(p), characters[p]);
    // Positions outside 0 to 9 answer -1 and do not wrap or stick at the nearest end.
    EXPECT_EQ(GraphicGlyphs::ladderCharacter(-1), -1);
    EXPECT_EQ(GraphicGlyphs::ladderCharacter(10), -1);
    const std::pair<int32_t, int16_t> layers[] = {{116, 2}, {117, 0}, {119, 0}, {120, 3}, {121, 3}, {122, 2}, {23, 2}};
    for (const auto& [code, layer] : layers)
        EXPECT_EQ(GraphicGlyphs::layer(code), layer) << code;
    // The range takes in both runs, 90 to 92 and 139 to 141, with at least two codes on either
    // side, so a run that is one too long or too short fails here.
    for (int32_t code = 88; code <= 143; ++code)
        EXPECT_EQ(GraphicGlyphs::hasOwnPlacement(code), (code >= 90 && code <= 92) || (code >= 139 && code <= 141))
            << code;
}

TEST(GraphicGlyphTables, ThePaletteHoldsTheGraphicSymbolsInGroupOrder)
{
    std::vector<const ScGraficSymbol*> symbols;
    // The callback collects and answers false each time, so the search goes on to the end of the
    // palette and serves as a walk over its symbols. The pointers kept are borrowed from the
    // palette.
    ScSymbolPalette::instance().findSymbol([&symbols](const ScSymbol& s) {
        if (const auto* g = dynamic_cast<const ScGraficSymbol*>(&s))
            symbols.push_back(g);
        return false;
    });
    // This has to be a fatal check, because front() and back() below are undefined on an empty
    // vector.
    ASSERT_EQ(symbols.size(), 89u);
    // Each group's run in the order the palette shows them, with its length.
    std::vector<std::pair<int16_t, int32_t>> runs;
    // Neighbours of the same group are counted into one run. A group split in two would give two
    // entries and fail the comparison, so this checks the order as well as the totals. The
    // expected lengths add up to the 89 symbols.
    for (const ScGraficSymbol* s : symbols) {
        if (runs.empty() || runs.back().first != s->group)
            runs.push_back({s->group, 0});
        ++runs.back().second;
        EXPECT_EQ(s->placementCode, s->group == 1 ? -32768 : 0) << s->glyph;
        EXPECT_EQ(s->id, 0);
    }
    const std::vector<std::pair<int16_t, int32_t>> expected = {{1, 39}, {2, 17}, {3, 1}, {5, 5},
                                                               {4, 23}, {6, 2},  {7, 2}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(symbols.front()->glyph, 8700);
    EXPECT_EQ(symbols.front()->graphicCode, 73);
    EXPECT_EQ(symbols.back()->glyph, 8505);
    EXPECT_EQ(symbols.back()->graphicCode, 63);
    // Every character a symbol inserts has a code.
    for (const ScGraficSymbol* s : symbols)
        EXPECT_GE(GraphicGlyphs::codeOf(s->graphicCode), 0) << s->graphicCode;
}

// The state object changes the shared dimension record for as long as it lives and puts it back
// when destroyed. Code 38 gets 48 score units at 100 percent whatever its size. For code 23, sizes
// 0 and 48 change nothing; another size gives size times the space unit and size * 100 / 48
// percent, rounded down: 24 gives 50, 47 gives 97 and 49 gives 102.
TEST(GraphicGlyphTables, TheGlyphSizeStateSetsAndRestoresTheCurrentGlyphSize)
{
    ScDimInfo* dims = ScDimInfo::current();
    // Both values are read before any state exists, since they are what each case has to return
    // to.
    const int16_t percent = dims->percent, glyph = dims->dims[ScGlyphFontState::kGlyphSizeDim];
    const int32_t u = scoreUnit();
    const int16_t space = dims->dims[ScDimInfo::kSpaceUnit];
    struct Case {
        int32_t code;
        int8_t size;
        int16_t percent;
        int32_t glyph;
    } cases[] = {
        {38, 0, 100, 48 * u},      {38, 24, 100, 48 * u},      {23, 0, percent, glyph}, {23, 48, percent, glyph},
        {23, 24, 50, 24 * space}, {23, 47, 97, 47 * space},   {23, 49, 102, 49 * space},
    };
    for (const Case& c : cases) {
        {
            // The inner block ends the state's life, so the two checks after it see the restored
            // values.
            ScGlyphFontState state(c.code, c.size);
            EXPECT_EQ(dims->percent, c.percent) << c.code << " " << int(c.size);
            EXPECT_EQ(dims->dims[ScGlyphFontState::kGlyphSizeDim], c.glyph) << c.code << " " << int(c.size);
        }
        EXPECT_EQ(dims->percent, percent);
        EXPECT_EQ(dims->dims[ScGlyphFontState::kGlyphSizeDim], glyph);
    }
}

class GraphicMarks : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        // The painter is a member of the fixture and is handed over by address, so TearDown has to
        // take it out again before the fixture is destroyed.
        setScorePainter(&painter);
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // The event holds the record from here.
    static void attach(MEvent* event, ScAttrib* record)
    {
        setScoreAttributes(event, record);
        record->release();
    }
    // One track of quarters over two bars: an accent (code 68, automatic) on the first
    // note, a dynamic event of `code` at tick 960, y `eventY`.
    void makeScore(int32_t code, float eventY)
    {
        // Two bars of 1920 ticks hold eight quarters, at 0, 480, 960 and so on. A chord's index
        // times 480 is its tick, which the tests use to find the chord that belongs to a mark.
        MMidiTrackEvent* track = addTrack("Piano");
        part = addPart(track, 0, 2 * 1920);
        MEvent* first = nullptr;
        for (int32_t t = 0; t < 2 * 1920; t += 480) {
            MEvent* note = addNote(part, t, 480, 72);
            if (!first)
                first = note;
        }
        attach(first, new ScCoordAttrib(0.0f, ScCoord::kAutoVertical, 0, 68, 0.0f));
        auto* event = new MScoreEvent();
        event->setKind(MScoreEvent::kGraphic);
        event->setStart(960);
        attach(event, new ScCoordAttrib(0.0f, 0, 0, uint8_t(code), eventY));
        part->getNode()->addEvent(event);
        open({contextOf(track, part)});
        rebuild();
    }
    // Releases the old score and makes a new one from the same events, so what a test sees
    // afterwards is what was stored in the events and not only changed in an element. Pointers to
    // marks, chords or staves taken before the call must be fetched again.
    void rebuild()
    {
        if (score)
            score->release();
        score = new Score(&frame, context);
        score->init(0);
        score->pageContentWidth = 2400;
        score->createStaves(score->shownStart);
        std::vector<std::string> errors;
        // A fatal check ends only this function. If the build fails, the layout is skipped and the
        // calling test runs on, so callers have to check the marks they fetch for null.
        ASSERT_TRUE(buildWholeScore(*score, errors));
        layOutScore(*score);
    }
    // Walks the staves from the first down and each staff's list in order, so the result has a
    // fixed order that tests can compare against. Elements of kind kElSysName can also pass the
    // cast and are left out.
    std::vector<ScGrafic*> marks()
    {
        std::vector<ScGrafic*> found;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
                if (auto* mark = dynamic_cast<ScGrafic*>(e); mark && !e->isKind(kElSysName))
                    found.push_back(mark);
        return found;
    }
    ScGrafic* attached()
    {
        for (ScGrafic* m : marks())
            if (m->isAttached())
                return m;
        return nullptr;
    }
    // Gives the first mark not attached to a note, or null. Inside the fixture this name hides the
    // C library function of the same name.
    ScGrafic* free()
    {
        for (ScGrafic* m : marks())
            if (!m->isAttached())
                return m;
        return nullptr;
    }
    // Sends the action straight to the mark, with the mark's own staff filled in. The delta
    // matters only for a move. The answer is the mark's own: its address after a move or a delete,
    // 0 after a ladder step.
    intptr_t act(ScGrafic* mark, int16_t code, ScPoint delta = {})
    {
        ScoreAction action;
        action.code = code;
        action.score = score;
        action.staff = mark->getStaff();
        action.moveDelta = delta;
        return mark->handleAction(action);
    }
    SymbolPainter painter;
    MMidiPartEvent* part = nullptr;
};

TEST_F(GraphicMarks, TheBuilderMakesAnAttachedAccentAndAFreeDynamicPlacedByTheLayout)
{
    makeScore(61, 30.0f);
    ASSERT_EQ(marks().size(), 2u);
    ScGrafic* accent = attached();
    ScGrafic* dynamic = free();
    ASSERT_TRUE(accent && dynamic);
    EXPECT_EQ(accent->time, 0);
    EXPECT_EQ(dynamic->time, 960);
    // The accent follows its note: placed by the layout, by its chord's x.
    EXPECT_TRUE(accent->flags & ScGrafic::kPlacedByNote);
    const Chord* chord = nullptr;
    // The accent stands after its note's chord in the staff's list, so walking back finds the
    // nearest chord before it.
    for (El* e = accent->prev; e && !chord; e = e->prev)
        if (e->getKind() == kElChord)
            chord = static_cast<Chord*>(e);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(int32_t(accent->x), int32_t(chord->x));
    // The free mark keeps its y in page units (staff size 16: relative and page agree) and
    // stands at its tick's x, between the second and third chords.
    EXPECT_FALSE(dynamic->flags & ScGrafic::kPlacedByNote);
    const int16_t size = ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
    const auto pageY = int32_t(ScCoord::scaleToAbsolute(30.0f, size));
    EXPECT_FLOAT_EQ(dynamic->y, ScCoord::scaleToAbsolute(30.0f, size));
    const std::vector<Chord*> chords = chordsOf(score->firstStaff);
    ASSERT_GE(chords.size(), 3u);
    // Index 2 is the chord that starts at 2 * 480 = 960, the mark's tick, so the two share one x.
    EXPECT_EQ(int32_t(dynamic->x), int32_t(chords[2]->x));
    // Recorded drawing: each glyph at the element's position, the pair glyph by its side.
    painter.drawn.clear();
    accent->draw(ScRect{});
    dynamic->draw(ScRect{});
    ASSERT_EQ(painter.drawn.size(), 2u);
    EXPECT_EQ(painter.drawn[0], std::make_tuple(accent->shownCharacter(), int32_t(accent->x), int32_t(accent->y)));
    // Code 61 is at ladder position 8, whose character is 57.
    EXPECT_EQ(painter.drawn[1], std::make_tuple(int16_t(57), int32_t(dynamic->x), pageY));
    ScRect box;
    ASSERT_EQ(dynamic->getBounds(box, 1), 1);
    // The mark's y is the bottom edge of the box; the recording painter's glyph is 40 wide and
    // reaches 20 up from there.
    EXPECT_EQ(box, (ScRect{int32_t(dynamic->x), pageY - 20, int32_t(dynamic->x) + 40, pageY}));
    EXPECT_EQ(dynamic->getLayer(), 2);
}

TEST_F(GraphicMarks, APairGlyphDrawsItsLowerVariantBelowTheStaffMiddle)
{
    makeScore(68, -40.0f);
    ScGrafic* mark = free();
    ASSERT_NE(mark, nullptr);
    int32_t bottom = 0;
    // staffTop returns the top edge and writes the bottom edge into its argument, so it has to run
    // before the middle is worked out.
    const int32_t top = mark->getStaff()->staffTop(bottom);
    const int32_t middle = (top + bottom) / 2;
    const std::pair<float, int16_t> cases[] = {
        {float(middle) - 1.0f, 64}, {float(middle), 64}, {float(middle) + 1.0f, 45}, {float(bottom) + 50.0f, 45}};
    for (const auto& [y, character] : cases) {
        // The character is chosen from y at the moment of asking, so setting y is enough and no
        // layout is needed. The middle itself still counts as above: only a y greater than it
        // gives 45.
        mark->y = y;
        EXPECT_EQ(mark->shownCharacter(), character) << y;
    }
}

TEST_F(GraphicMarks, AMovedAccentKeepsItsPlaceAndAFreeMarkMovesToTheTickUnderIt)
{
    makeScore(60, 30.0f);
    ScGrafic* accent = attached();
    ASSERT_NE(accent, nullptr);
    // Kept as a number, because the mark itself does not outlast the rebuild below.
    const float placed = accent->y;
    // Placed by its note it draws in the normal colour.
    painter.colours.clear();
    accent->draw(ScRect{});
    EXPECT_TRUE(painter.colours.empty());
    EXPECT_EQ(act(accent, ScGrafic::kMove, {0, 40}), reinterpret_cast<intptr_t>(accent));
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Move Event"});
    rebuild();
    accent = attached();
    ASSERT_NE(accent, nullptr);
    // The move clears the automatic flag in the stored record. The next build then takes y from
    // the record and no longer from the note, which is why the 40 units survive.
    EXPECT_FALSE(accent->getGraficData()->coord.flags & ScCoord::kAutoVertical);
    EXPECT_FALSE(accent->flags & ScGrafic::kPlacedByNote);
    EXPECT_FLOAT_EQ(accent->y, placed + 40.0f);
    // Placed by hand: the score's colour 12 shows it so.
    painter.colours.clear();
    accent->draw(ScRect{});
    EXPECT_EQ(painter.colours, (std::vector<std::pair<int16_t, int16_t>>{{2, 12}}));
    // Laid out again: the moved y stays, the x is not shifted twice.
    const float x = accent->x;
    layOutScore(*score);
    EXPECT_FLOAT_EQ(attached()->y, placed + 40.0f);
    EXPECT_FLOAT_EQ(attached()->x, x);

    // A free mark dragged right by a beat's distance lands on the next beat's tick, where it
    // was dropped.
    ScGrafic* dynamic = free();
    ASSERT_NE(dynamic, nullptr);
    const std::vector<Chord*> chords = chordsOf(score->firstStaff);
    // Chord 3 starts at 3 * 480 = 1440, so this distance carries the mark from tick 960 exactly
    // one beat on.
    const int32_t dx = int32_t(chords[3]->x) - int32_t(dynamic->x);
    frame.commandNames.clear();
    act(dynamic, ScGrafic::kMove, {dx, 0});
    // This single drag to another tick records the command name twice, while the accent's vertical
    // move above recorded it once.
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Move Event", "Move Event"}));
    rebuild();
    ASSERT_NE(free(), nullptr);
    EXPECT_EQ(free()->time, 1440);
    EXPECT_EQ(int32_t(free()->x), int32_t(chordsOf(score->firstStaff)[3]->x));
}

TEST_F(GraphicMarks, DynamicsStepAlongTheLadderAndStopAtItsEnds)
{
    // (code, step, the code afterwards; the same code: nothing done)
    const std::tuple<int32_t, int16_t, int32_t> cases[] = {
        {61, ScGrafic::kDynamicUp, 135},   {135, ScGrafic::kDynamicUp, 135},   {136, ScGrafic::kDynamicDown, 136},
        {136, ScGrafic::kDynamicUp, 54},   {54, ScGrafic::kDynamicDown, 136}, {60, ScGrafic::kDynamicDown, 59},
        {62, ScGrafic::kDynamicUp, 62},
    };
    makeScore(61, 30.0f);
    MEvent* event = nullptr;
    // The accent is a record on a note and not an event of its own, so the only score event in the
    // part is the dynamic.
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        if (dynamic_cast<MScoreEvent*>(part->getNode()->getEvent(i)))
            event = part->getNode()->getEvent(i);
    ASSERT_NE(event, nullptr);
    for (const auto& [code, step, after] : cases) {
        SCOPED_TRACE(std::to_string(code) + " step " + std::to_string(step));
        // Writes the next case's code straight into the event's record, so one part serves all
        // cases. The rebuild then makes a mark that shows it.
        static_cast<ScCoordAttrib*>(getScoreAttributes(event, ScCoordAttrib::kKind))->glyph = uint8_t(code);
        rebuild();
        frame.commandNames.clear();
        ScGrafic* mark = free();
        ASSERT_NE(mark, nullptr);
        // The answer is 0 whether or not the step changed anything; only the recorded command name
        // tells the two apart. At an end of the ladder, or for code 62 which is not on it, no
        // command may be recorded.
        EXPECT_EQ(act(mark, step), 0);
        EXPECT_EQ(frame.commandNames, after == code ? std::vector<std::string>{} : std::vector<std::string>{"Set Dynamic"});
        rebuild();
        ASSERT_NE(free(), nullptr);
        EXPECT_EQ(free()->getGraficData()->glyph, after);
    }
}

TEST_F(GraphicMarks, WhatAMarkCanDoFollowsItsKindAndTheDisplayMode)
{
    makeScore(89, 30.0f);
    ScGrafic* accent = attached();
    ScGrafic* pedal = free();
    ASSERT_TRUE(accent && pedal);
    for (const int16_t code : {1, 7}) {
        EXPECT_TRUE(accent->supports(code)) << code;
        EXPECT_FALSE(pedal->supports(code)) << code;
    }
    EXPECT_TRUE(accent->supports(6));
    EXPECT_TRUE(pedal->supports(6));
    for (const int16_t code : {0, 2, 3, 4, 5, 8, 9, 11, 14, 20})
        EXPECT_FALSE(pedal->supports(code)) << code;
    // 10: only a pedal mark, only in display modes 1 and 12.
    const std::pair<int16_t, bool> modes[] = {{0, false}, {1, true}, {2, false}, {11, false}, {12, true}, {13, false}};
    for (const auto& [mode, can] : modes) {
        // The mode is read when supports() is called, so changing it needs no rebuild.
        score->displayMode = mode;
        EXPECT_EQ(pedal->supports(10) != 0, can) << mode;
        EXPECT_FALSE(accent->supports(10)) << mode;
    }
    // Visibility: a free mark with a placement bit is hidden, an attached one never.
    EXPECT_TRUE(pedal->isVisible());
    // Visibility is likewise worked out from the flags at the time of the call.
    pedal->flags |= 0x4000000;
    EXPECT_FALSE(pedal->isVisible());
    accent->flags |= 0x8000000;
    EXPECT_TRUE(accent->isVisible());
}

TEST_F(GraphicMarks, TheSymbolsInsertAttachedAndFreeMarksAndADeleteRemovesThem)
{
    makeScore(60, 30.0f);
    Voice* staff = score->firstStaff;
    const std::vector<Chord*> chords = chordsOf(staff);
    ASSERT_GE(chords.size(), 4u);
    // Built with the values of the palette's first symbol. Its group 1 and placement code -32768
    // go with a mark attached to a note, while the group 2 symbol with placement code 0 gives a
    // free one.
    ScGraficSymbol staccato(8700, 1, -32768, 0, 73);
    ScGraficSymbol forte(8572, 2, 0, 0, 55);
    // The prototype belongs to no staff. What an insert needs comes from the action, so the same
    // object can serve all three calls.
    ScGrafic prototype;
    ScoreAction action;
    action.score = score;
    action.staff = staff;
    action.code = ScGrafic::kInsert;
    action.symbol = &staccato;
    // Two units right of chord 1 is still nearest to it, so the mark belongs to tick 480.
    action.staffPoint = {int32_t(chords[1]->x) + 2, -30};
    EXPECT_NE(prototype.handleAction(action), 0);
    action.symbol = &forte;
    action.staffPoint = {int32_t(chords[3]->x), 60};
    EXPECT_NE(prototype.handleAction(action), 0);
    // Past the staff's end: abandoned.
    action.staffPoint = {staff->length + 4000, 60};
    // An abandoned insert answers 0 and records no command, so only two names are expected below.
    EXPECT_EQ(prototype.handleAction(action), 0);
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Insert Score Event", "Insert Score Event"}));
    rebuild();
    std::vector<std::tuple<int32_t, int32_t, bool>> found;
    for (ScGrafic* m : marks())
        found.push_back({m->time, m->getGraficData()->glyph, m->isAttached()});
    // The symbols' characters come back as codes: 73 is stored as 79 and 55 as 59. The marks at 0
    // and 960 are the ones makeScore put there.
    const std::vector<std::tuple<int32_t, int32_t, bool>> expected = {
        {0, 68, true}, {480, 79, true}, {960, 60, false}, {1440, 59, false}};
    EXPECT_EQ(found, expected);
    for (ScGrafic* m : marks()) {
        if (m->time == 480) {
            // The height of the click is not kept for an attached mark: the record is automatic
            // and the layout chooses y.
            EXPECT_TRUE(m->getGraficData()->coord.flags & ScCoord::kAutoVertical);
        }
    }
    // A delete removes the attached record and the free event, each as "Delete Event".
    frame.commandNames.clear();
    // marks() returns a list of its own, so the loop does not walk the staff's list while events
    // are being deleted.
    for (ScGrafic* m : marks()) {
        if (m->time == 480 || m->time == 1440) {
            EXPECT_EQ(act(m, ScGrafic::kDelete), reinterpret_cast<intptr_t>(m));
        }
    }
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Delete Event", "Delete Event"}));
    rebuild();
    found.clear();
    for (ScGrafic* m : marks())
        found.push_back({m->time, m->getGraficData()->glyph, m->isAttached()});
    EXPECT_EQ(found, (std::vector<std::tuple<int32_t, int32_t, bool>>{{0, 68, true}, {960, 60, false}}));
}

// The separator is tested alone, without a score or staff. It accepts only the codes 3, 7 and 14,
// and an action it does not know answers 0.
TEST(SystemSeparator, AnswersOnlyItsCodesAndStandsAtTheLayoutsPlace)
{
    SysSep separator;
    EXPECT_EQ(separator.data.glyph, 38);
    EXPECT_TRUE(separator.flags & El::kPurge);
    for (int16_t code = 0; code <= 20; ++code)
        EXPECT_EQ(separator.supports(code) != 0, code == 3 || code == 7 || code == 14) << code;
    ScoreAction action;
    action.code = 2;
    EXPECT_EQ(separator.handleAction(action), 0);
    separator.data.coord.x = 5.0f;
    separator.data.coord.y = -7.0f;
    // The record's coordinates are an offset from the place the layout gives: 100 + 5 = 105 and
    // 200 - 7 = 193.
    separator.layoutAt(100, 200);
    EXPECT_FLOAT_EQ(separator.x, 105.0f);
    EXPECT_FLOAT_EQ(separator.y, 193.0f);
}

// An element as tall as the test asks.
class TallMark : public ScGrafic {
public:
    explicit TallMark(int32_t height) : height_(height) {}
    // Ignores the mark's own position and the second argument. The box starts at 0 and reaches
    // down by the given height, so that height alone decides how far the staff's area extends.
    uint16_t getBounds(ScRect& out, int16_t) override
    {
        out = {0, 0, 40, height_};
        return 1;
    }

private:
    int32_t height_;
};

TEST_F(GraphicMarks, StaffSpacingMovesTheLowerStaffUntilTheAreasNoLongerMeet)
{
    build({{{0, 480, 67}}, {{0, 480, 67}}}, 4, 1);
    Voice* a = score->firstStaff;
    Voice* b = a->nextStaff;
    ASSERT_TRUE(a && b);
    // The search moves in whole steps of this size, at least 1, so results can only be checked to
    // within one step.
    const int32_t step = std::max<int32_t>(1, int32_t(scoreUnit()) * score->sizePercent / 100);
    constexpr int32_t kMargin = 7;
    // Far apart: nothing to move, the margin alone.
    b->y = a->y + 5000.0f;
    EXPECT_EQ(StaffSpacingRegion(*score, kMargin).distance(*a, *b), kMargin);
    // At the same place: moved down in steps just past A's area.
    b->y = a->y;
    const ScRegion regionA = StaffSpacingRegion::buildRegion(*a);
    // On an empty region the two start values below would stay as they are, and subtracting them
    // would overflow.
    ASSERT_FALSE(regionA.isEmpty());
    int32_t lowest = INT32_MIN, highest = INT32_MAX;
    for (const ScRect& r : regionA.rects()) {
        lowest = std::max(lowest, r.bottom);
        highest = std::min(highest, r.top);
    }
    // distance() returns the move plus the margin, so the margin comes off before the move is
    // compared.
    const int32_t moved = StaffSpacingRegion(*score, kMargin).distance(*a, *b) - kMargin;
    EXPECT_EQ(moved % step, 0);
    // Both staves hold the same note, so their areas are equally tall and part once the lower one
    // has moved by that height, rounded up to a whole step. With a height of 50 and a step of 4
    // the move is 52, which is at least 50 and less than 54.
    EXPECT_GE(moved, lowest - highest);
    EXPECT_LT(moved, lowest - highest + step);
    // An area taller than the limit: the search stops one step past 12000.
    auto* tall = new TallMark(30000);
    // Linked in right after the staff's head, so the mark's box counts towards the upper staff's
    // area.
    tall->insertAfter(a);
    const int32_t capped = StaffSpacingRegion(*score, kMargin).distance(*a, *b) - kMargin;
    // Taken out before the checks, so the score does not keep the test's element. The pointer is
    // dead from here.
    tall->unlinkAndDelete();
    EXPECT_GT(capped, StaffSpacingRegion::kMaxDistance);
    EXPECT_LE(capped, StaffSpacingRegion::kMaxDistance + step);
}

} // namespace
} // namespace lumetra::test
