// Arpeggios and pedal marks: the record from page values, the bounds and drawing of each
// type, the place before the chord, and pedal marks shown from the part's controller events,
// inserted as controller events and hidden by the display option.

#include "midi/data/MMidiEvent.h"
#include "score/data/MScoreEvent.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/ArpeggioPedal.h"
#include "score/symbols/BarNumbers.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/symbols/ScGrafic.h"
#include "foundation/containers/CmArray.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumetra::test {
namespace {

class ArpeggiosAndPedals : public BuiltScore {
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
    static void attach(MEvent* event, ScAttrib* record)
    {
        setScoreAttributes(event, record);
        record->release();
    }
    // Four quarters of a chord; an arpeggio of `type` before the second, pedal down at 0
    // and up at 1440 (the up without a record).
    void makeScore(int16_t type, int32_t height)
    {
        MMidiTrackEvent* track = addTrack("Piano");
        part = addPart(track, 0, 1920);
        for (int32_t t = 0; t < 1920; t += 480) {
            addNote(part, t, 480, 60);
            addNote(part, t, 480, 64);
        }
        auto* arpeggio = new MScoreEvent();
        arpeggio->setKind(MScoreEvent::kArpeggio);
        arpeggio->setStart(480);
        auto* record = new ScArpAttrib();
        record->coord.set(8.0f, 0, -16.0f);
        record->value1 = int16_t(height);
        record->value2 = type;
        attach(arpeggio, record);
        part->getNode()->addEvent(arpeggio);
        auto* down = new MMidiController(DamperPedal::kController, 127);
        down->setStart(0);
        auto* pedalRecord = new ScDamperAttrib();
        pedalRecord->coord.y = 400.0f;
        attach(down, pedalRecord);
        part->getNode()->addEvent(down);
        auto* up = new MMidiController(DamperPedal::kController, 0);
        up->setStart(1440);
        part->getNode()->addEvent(up);
        open({contextOf(track, part)});
        rebuild();
    }
    void rebuild()
    {
        if (score)
            score->release();
        score = new Score(&frame, context);
        score->init(0);
        score->pageContentWidth = 2400;
        score->createStaves(score->shownStart);
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        layOutScore(*score);
    }
    template <class T>
    std::vector<T*> all()
    {
        std::vector<T*> found;
        for (El* e = score->firstStaff->next; e && !e->isListEnd(); e = e->next)
            if (auto* t = dynamic_cast<T*>(e))
                found.push_back(t);
        return found;
    }
    static int16_t size() { return ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit]; }
    SymbolPainter painter;
    MMidiPartEvent* part = nullptr;
};

TEST_F(ArpeggiosAndPedals, TheRecordFromPageValuesFollowsTheStaffSize)
{
    build({{{0, 480, 60}}}, 4, 1);
    Voice* staff = score->firstStaff;
    ScDimInfo dims = *ScDimInfo::current();
    staff->dims = &dims;
    const int32_t u = scoreUnit();
    // (staff size, page height, stored height): 27 U at size 16 stays, at size 8 doubles.
    const std::tuple<int16_t, int32_t, int32_t> cases[] = {
        {16, 27 * u, 27 * u}, {8, 27 * u, 54 * u}, {4, 27 * u, 108 * u}, {15, 31, 33}, {17, 31, 29}};
    for (const auto& [s, height, stored] : cases) {
        dims.dims[ScDimInfo::kSpaceUnit] = s;
        ScArpAttrib* record = makeArpAttrib(*staff, float(s), 2.0f * float(s), height, 5);
        EXPECT_EQ(record->value1, stored) << s;
        EXPECT_EQ(record->value2, 5);
        EXPECT_EQ(record->coord.flags, 0);
        EXPECT_FLOAT_EQ(record->coord.x, 16.0f) << s;
        EXPECT_FLOAT_EQ(record->coord.y, 32.0f) << s;
        record->release();
    }
    staff->dims = nullptr;
}

TEST_F(ArpeggiosAndPedals, AnArpeggioStandsBeforeItsChordAndItsOffsetIsAddedOnce)
{
    makeScore(ScArpeggio::kWave, 200);
    const std::vector<ScArpeggio*> arpeggios = all<ScArpeggio>();
    ASSERT_EQ(arpeggios.size(), 1u);
    ScArpeggio* arpeggio = arpeggios.front();
    const Chord* chord = chordsOf(score->firstStaff).at(1);
    const float expected = chord->x - float(chord->leftExtent + chord->accidentalWidth) +
                           ScCoord::scaleToAbsolute(8.0f, size());
    EXPECT_FLOAT_EQ(arpeggio->x, expected);
    EXPECT_FLOAT_EQ(arpeggio->y, ScCoord::scaleToAbsolute(-16.0f, size()));
    EXPECT_EQ(arpeggio->height, 200 * size() / 16);
    ScLayoutContext context;
    context.staff = score->firstStaff;
    arpeggio->prepareLayout(context);
    arpeggio->prepareLayout(context);
    EXPECT_FLOAT_EQ(arpeggio->x, expected);
    EXPECT_EQ(arpeggio->supports(7), 1);
    EXPECT_EQ(arpeggio->supports(6), 0);
}

// A handle dragged on the select tool's press: the bottom end held 9 units under the top and
// the top 9 units over the bottom, the sign kept on its line; a wavy sign's new height is
// rounded up to whole waves. Each drag is one "Move Arpeggio"; a press beside the handles is
// no drag.
TEST_F(ArpeggiosAndPedals, AHandleDragResizesTheArpeggioWithinItsLimits)
{
    const int32_t u = scoreUnit();
    const int32_t gap = ScArpeggio::kMinHandleGap * u;
    ScRect waveBox;
    ASSERT_TRUE(graficGlyphBox(ScArpeggio::kWaveGlyph, waveBox));
    const int32_t wave = waveBox.bottom - waveBox.top;
    ASSERT_GT(wave, 1);
    // The stored height is relative to staff size 16; the score's staves are smaller.
    const int32_t s16 = size();
    const int32_t shown = 320 * s16 / 16;
    ASSERT_GT(shown, gap + 1);
    struct Case {
        int16_t type;
        int16_t handle;
        int32_t to; // where the handle goes: from the other end (bottom: below the top)
        int32_t height;
        int32_t topMoves; // how far the top moved down
    };
    const Case cases[] = {
        {ScArpeggio::kFootBottom, 1, gap - 1, gap, 0},
        {ScArpeggio::kFootBottom, 1, gap, gap, 0},
        {ScArpeggio::kFootBottom, 1, gap + 1, gap + 1, 0},
        {ScArpeggio::kFootBottom, 0, gap - 1, gap, shown - gap},
        {ScArpeggio::kFootBottom, 0, gap + 1, gap + 1, shown - gap - 1},
        {ScArpeggio::kWave, 1, 2 * wave, 2 * wave, 0},
        {ScArpeggio::kWave, 1, 2 * wave + wave / 2, 3 * wave, 0},
        {ScArpeggio::kWave, 1, 2 * wave + 1, 3 * wave, 0},
    };
    makeScore(ScArpeggio::kWave, 200);
    for (const Case& c : cases) {
        // The arpeggio as it was made, of the case's type.
        for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
            if (auto* record = dynamic_cast<ScArpAttrib*>(getScoreAttributes(part->getNode()->getEvent(i), -1))) {
                record->coord.set(8.0f, 0, -16.0f);
                record->value1 = 320;
                record->value2 = c.type;
            }
        rebuild();
        ScArpeggio* arpeggio = all<ScArpeggio>().front();
        ScRect box, handles[2];
        ASSERT_EQ(arpeggio->getBounds(box, 1), 2);
        ASSERT_EQ(arpeggio->getHitRects(handles), 2);
        const int32_t mid = box.left + (box.right - box.left) / 2;
        EXPECT_EQ(handles[0].left + handles[0].right, 2 * mid);
        ScoreAction action;
        action.code = 5;
        action.score = score;
        action.staff = arpeggio->getStaff();
        action.staffHitRect = handles[c.handle];
        const int32_t other = c.handle == 1 ? box.top : box.bottom;
        // Dragged sideways too: the sign stays on its line.
        frame.handlePath = {{mid + 40, c.handle == 1 ? other + c.to : other - c.to}};
        frame.commandNames.clear();
        ASSERT_NE(arpeggio->handleAction(action), 0) << c.type << " " << c.handle << " " << c.to;
        EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Move Arpeggio"});
        const ScArpAttrib* record = getArpAttrib(*arpeggio);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->value1, c.height * 16 / s16) << c.type << " " << c.handle << " " << c.to;
        EXPECT_EQ(record->value2, c.type);
        EXPECT_NEAR(ScCoord::scaleToAbsolute(record->coord.y, int16_t(s16)),
                    ScCoord::scaleToAbsolute(-16.0f, int16_t(s16)) + float(c.topMoves), 0.01);
        EXPECT_NEAR(record->coord.x, 8.0f, 0.01) << "the sign keeps its x";
    }
    // A press off both handles drags nothing.
    rebuild();
    ScArpeggio* arpeggio = all<ScArpeggio>().front();
    ScRect box;
    ASSERT_EQ(arpeggio->getBounds(box, 1), 2);
    ASSERT_GT(box.bottom - box.top, 2 * 3 * u + 20);
    ScoreAction action;
    action.code = 5;
    action.score = score;
    const int32_t middle = (box.top + box.bottom) / 2;
    action.staffHitRect = {box.left, middle - 5, box.right, middle + 5};
    frame.commandNames.clear();
    EXPECT_EQ(arpeggio->handleAction(action), 0);
    EXPECT_TRUE(frame.commandNames.empty());
}

// The bar spacing gives the chord after a wavy or repeated arpeggio the arpeggio's width
// more room on its left; the bracket and arrow forms take none.
TEST_F(ArpeggiosAndPedals, TheWavyAndRepeatedFormsTakeTheirWidthBeforeTheChord)
{
    const std::pair<int16_t, int32_t> cases[] = {
        {ScArpeggio::kWave, 40},       {ScArpeggio::kWaveTop, 40},   {ScArpeggio::kWaveBottom, 40},
        {ScArpeggio::kRepeated, 40},   {ScArpeggio::kFootBottom, 0}, {ScArpeggio::kFootTop, 0},
        {ScArpeggio::kArrowUp, 0},     {ScArpeggio::kArrowDown, 0},
    };
    makeScore(ScArpeggio::kWave, 200);
    ScArpAttrib* record = getArpAttrib(*all<ScArpeggio>().at(0));
    ASSERT_NE(record, nullptr);
    for (const auto& [type, room] : cases) {
        record->value2 = type;
        rebuild();
        const std::vector<Chord*> chords = chordsOf(score->firstStaff);
        ASSERT_GE(chords.size(), 3u);
        // The second chord stands after the arpeggio; the third is alike without one.
        EXPECT_EQ(chords[1]->leftExtent - chords[2]->leftExtent, room) << type;
    }
}

TEST_F(ArpeggiosAndPedals, EachTypeHasItsWidthAndDrawing)
{
    makeScore(ScArpeggio::kWaveBottom, 0);
    ScArpeggio* arpeggio = all<ScArpeggio>().at(0);
    ScArpAttrib* record = getArpAttrib(*arpeggio);
    ASSERT_NE(record, nullptr);
    const int32_t u = scoreUnit();
    arpeggio->x = 100.0f;
    arpeggio->y = 0.0f;
    // The glyphs of the test painter are 40 wide and 20 high.
    struct Case {
        int16_t type;
        int32_t width;
        std::vector<int16_t> glyphs;
        size_t lines;
    } cases[] = {
        {0, 40, std::vector<int16_t>(10, 69), 0},
        {1, 40, [] { std::vector<int16_t> g(9, 69); g.insert(g.begin(), 142); return g; }(), 0},
        {2, 40, [] { std::vector<int16_t> g(9, 69); g.push_back(143); return g; }(), 0},
        {3, 6 * u, {}, 2},
        {4, 6 * u, {}, 2},
        {5, 8 * u, {}, 3},
        {6, 8 * u, {}, 3},
    };
    for (const Case& c : cases) {
        record->value2 = c.type;
        arpeggio->height = 200; // ten glyph heights
        ScRect r;
        ASSERT_EQ(arpeggio->getBounds(r, 1), 2) << c.type;
        EXPECT_EQ(r, (ScRect{100, 0, 100 + c.width, 200})) << c.type;
        ASSERT_EQ(arpeggio->getBounds(r, 2), 2);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.bottom, 0);
        painter.drawn.clear();
        painter.lines.clear();
        arpeggio->draw(ScRect{});
        std::vector<int16_t> glyphs;
        for (const auto& [glyph, gx, gy] : painter.drawn) {
            glyphs.push_back(glyph);
            EXPECT_EQ(gx, 100);
        }
        EXPECT_EQ(glyphs, c.glyphs) << c.type;
        EXPECT_EQ(painter.lines.size(), c.lines) << c.type;
    }
    // The arrow heads meet at the line's end, 4 U in.
    record->value2 = ScArpeggio::kArrowDown;
    painter.lines.clear();
    arpeggio->draw(ScRect{});
    ASSERT_EQ(painter.lines.size(), 3u);
    EXPECT_EQ(painter.lines[1], std::make_tuple(100, 200 - 6 * u, 100 + 4 * u, 200));
    EXPECT_EQ(painter.lines[2], std::make_tuple(100 + 4 * u, 200, 100 + 8 * u, 200 - 6 * u));
    // Type 7: the glyph is not taller than 17 S, so the step is its height (20); the height
    // is a multiple of twice the step.
    record->value2 = ScArpeggio::kRepeated;
    EXPECT_EQ(arpeggio->repeatStep(), 20);
    for (const auto& [height, shown] : {std::pair{1, 40}, {39, 40}, {40, 40}, {41, 80}, {200, 200}}) {
        arpeggio->height = int16_t(height);
        ScRect r;
        arpeggio->getBounds(r, 0);
        EXPECT_EQ(r.bottom - r.top, shown) << height;
    }
    painter.drawn.clear();
    arpeggio->height = 80;
    arpeggio->draw(ScRect{});
    EXPECT_EQ(painter.drawn.size(), 3u);
    // Outside the types: nothing.
    for (const int16_t type : {-1, 8}) {
        record->value2 = type;
        ScRect r;
        EXPECT_EQ(arpeggio->getBounds(r, 1), 0) << type;
    }
    record->value2 = ScArpeggio::kWave;
    EXPECT_EQ(arpeggio->reserveSpace(5), 45);
    record->value2 = ScArpeggio::kFootTop;
    EXPECT_EQ(arpeggio->reserveSpace(5), 0);
}

TEST_F(ArpeggiosAndPedals, PedalMarksShowTheControllerEventsAndInsertNewOnes)
{
    makeScore(ScArpeggio::kWave, 100);
    std::vector<DamperPedal*> pedals = all<DamperPedal>();
    ASSERT_EQ(pedals.size(), 2u);
    EXPECT_TRUE(pedals[0]->isDown());
    EXPECT_EQ(pedals[0]->mark.glyph, DamperPedal::kDownGlyph);
    EXPECT_FALSE(pedals[1]->isDown());
    EXPECT_EQ(pedals[1]->mark.glyph, DamperPedal::kUpGlyph);
    EXPECT_EQ(pedals[1]->time, 1440);
    EXPECT_FLOAT_EQ(pedals[0]->y, ScCoord::scaleToAbsolute(400.0f, size()));
    EXPECT_FLOAT_EQ(pedals[1]->y, float(48 * scoreUnit())) << "no record";
    painter.drawn.clear();
    pedals[0]->draw(ScRect{});
    EXPECT_EQ(painter.drawn.size(), 1u);
    score->displayOptions = DamperPedal::kHidePedals;
    ScRect r;
    EXPECT_EQ(pedals[0]->getBounds(r, 1), 0);
    painter.drawn.clear();
    pedals[0]->draw(ScRect{});
    EXPECT_TRUE(painter.drawn.empty());
    score->displayOptions = 0;

    // The palette's pedal symbols insert controller events of 127 and 0.
    DamperPedalSymbol downSymbol(8524, 5, 0, 0, true), upSymbol(8525, 5, 0, 0, false);
    const std::vector<Chord*> chords = chordsOf(score->firstStaff);
    DamperPedal prototype;
    ScoreAction action;
    action.score = score;
    action.staff = score->firstStaff;
    action.code = 1;
    action.symbol = &downSymbol;
    action.staffPoint = {int32_t(chords[1]->x), 120};
    EXPECT_NE(prototype.handleAction(action), 0);
    action.symbol = &upSymbol;
    action.staffPoint = {int32_t(chords[2]->x), 120};
    EXPECT_NE(prototype.handleAction(action), 0);
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Insert Score Event", "Insert Score Event"}));
    std::vector<std::tuple<int32_t, int32_t, int32_t>> controllers;
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        if (auto* c = dynamic_cast<MMidiController*>(part->getNode()->getEvent(i)))
            controllers.push_back({int32_t(c->getStart()), c->getData1(), c->getData2()});
    std::sort(controllers.begin(), controllers.end());
    EXPECT_EQ(controllers, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{
                               {0, 64, 127}, {480, 64, 127}, {960, 64, 0}, {1440, 64, 0}}));
    rebuild();
    pedals = all<DamperPedal>();
    ASSERT_EQ(pedals.size(), 4u);
    EXPECT_FLOAT_EQ(pedals[1]->y, 120.0f);
    // A value of 1 is a pedal down too.
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        if (auto* c = dynamic_cast<MMidiController*>(part->getNode()->getEvent(i)); c && c->getStart() == 1440)
            c->setData2(1);
    rebuild();
    EXPECT_TRUE(all<DamperPedal>().back()->isDown());
}

TEST_F(ArpeggiosAndPedals, TheArpeggioSymbolInsertsBeforeTheChordUnderTheClick)
{
    makeScore(ScArpeggio::kWave, 100);
    ArpeggioSymbol symbol(8547, 3, 0, 0, ScArpeggio::kWaveTop);
    const std::vector<Chord*> chords = chordsOf(score->firstStaff);
    ScArpeggio prototype;
    ScoreAction action;
    action.score = score;
    action.staff = score->firstStaff;
    action.code = 11;
    action.symbol = &symbol;
    action.staffPoint = {int32_t(chords[3]->x) - 10, 20};
    // Dropped this far from where the chord's room begins.
    const float dropOffset = float(action.staffPoint.x) -
                             (chords[3]->x - float(chords[3]->leftExtent + chords[3]->accidentalWidth));
    EXPECT_NE(prototype.handleAction(action), 0);
    // Past the line's end: nothing.
    action.staffPoint = {score->firstStaff->length + 10, 20};
    EXPECT_EQ(prototype.handleAction(action), 0);
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Insert Score Event"});
    rebuild();
    const std::vector<ScArpeggio*> arpeggios = all<ScArpeggio>();
    ASSERT_EQ(arpeggios.size(), 2u);
    ScArpeggio* made = arpeggios.back();
    EXPECT_EQ(made->type(), ScArpeggio::kWaveTop);
    EXPECT_EQ(getArpHeight(*made), 27 * int32_t(scoreUnit()) * 16 / size());
    EXPECT_EQ(made->height, 27 * int32_t(scoreUnit()));
    // Spaced again, its chord has made the room it takes, and it keeps its distance from
    // where that room begins.
    const Chord* chord = chordsOf(score->firstStaff)[3];
    EXPECT_LE(made->x + 40.0f, chord->x);
    EXPECT_NEAR(made->x - (chord->x - float(chord->leftExtent + chord->accidentalWidth)), dropOffset, 1.0f);
    // Moved by a drag: a new record as "Move Arpeggio".
    frame.commandNames.clear();
    action.score = score;
    action.staff = score->firstStaff;
    action.code = 3;
    action.moveDelta = {0, 12};
    EXPECT_EQ(made->handleAction(action), reinterpret_cast<intptr_t>(made));
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Move Arpeggio"});
    const float y = made->y;
    rebuild();
    EXPECT_FLOAT_EQ(all<ScArpeggio>().back()->y, y + 12.0f);
}

// A number at a line's start: under the staff (option 0x2) at least 12 spaces under the clef,
// and over it with option 0x40 clear of the first chord's last note when a key stands before
// it (the text's height and one unit over the note). Elsewhere in the line neither moves it.
TEST_F(ArpeggiosAndPedals, ALinesFirstBarNumberKeepsClearOfItsClefOrFirstChord)
{
    Voice* staff = build({{{0, 480, 96}, {480, 480, 60}}}, 4, 2);
    const int32_t s = ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
    auto* number = new Barnum(*staff, 0);
    number->insertAt(staff, 0, true);
    ScLayoutContext context;
    context.staff = staff;
    ASSERT_TRUE(number->prepareLayout(context));
    ASSERT_TRUE(number->flags & Barnum::kAtSystemStart);
    // What the line's start holds before the number: its clef, then the key put in for the case.
    El* clef = nullptr;
    for (El* e = number->prev; e && !e->isKindOf(kElVoice) && !clef; e = e->prev)
        clef = e->isKind(kElClef) ? e : nullptr;
    ASSERT_NE(clef, nullptr);
    int32_t bottom = 0;
    staff->staffTop(bottom);
    // The clef's box as measured, reaching `below` under the staff's bottom line (the test
    // painter measures no clefs); answers its bottom on the page.
    auto* measured = static_cast<Clef*>(clef);
    const auto clefReaching = [&](int32_t below) {
        measured->flags |= Clef::kBoundsCached;
        measured->cachedBounds = ScRect{0, 0, 10, 0};
        ScRect box;
        EXPECT_TRUE(clef->getBounds(box, 1));
        measured->cachedBounds.bottom = bottom + below - box.bottom;
        EXPECT_TRUE(clef->getBounds(box, 1));
        return box.bottom;
    };
    El* chord = number->next;
    while (chord && !chord->isKind(kElChord))
        chord = chord->next;
    ASSERT_NE(chord, nullptr);
    El* note = chord->next;
    ASSERT_TRUE(note && note->isKind(kElNote));
    const int32_t over = -4 * s;
    const int32_t textHeight = 25; // the test painter's text box
    Key* key = nullptr;
    struct Case {
        uint16_t options;
        bool withKey;
        bool atStart;
        float noteY;
        int32_t y;
        int32_t clefBelow = 0; // how far the clef reaches under the staff
    };
    const Case cases[] = {
        {0, true, true, float(over - 100), over},
        {Barnum::kClearOfChord, false, true, float(over - 100), over},
        // The note the text's height and a unit under the number, a unit further, a unit nearer.
        {Barnum::kClearOfChord, true, true, float(over + textHeight + 1), over},
        {Barnum::kClearOfChord, true, true, float(over + textHeight + 2), over},
        {Barnum::kClearOfChord, true, true, float(over + textHeight), over - 1},
        {Barnum::kClearOfChord, true, true, float(over - 100), over - 100 - textHeight - 1},
        {Barnum::kClearOfChord, true, false, float(over - 100), over},
        // Under the staff: 12 spaces under a clef that reaches 3 units down, not under one
        // that keeps to the staff; later bars never.
        {Barnum::kBelowStaff, false, true, 0, bottom + 3 + 12 * s, 3},
        {Barnum::kBelowStaff, false, true, 0, bottom + 12 * s, 0},
        {Barnum::kBelowStaff, false, false, 0, bottom + 12 * s, 3},
    };
    for (const Case& c : cases) {
        if (c.withKey && !key) {
            key = new Key;
            key->insertBefore(number);
        } else if (!c.withKey && key) {
            key->unlinkAndDelete();
            key = nullptr;
        }
        score->barNumberOptions = c.options;
        number->flags = c.atStart ? (number->flags | Barnum::kAtSystemStart) : (number->flags & ~Barnum::kAtSystemStart);
        note->y = c.noteY;
        EXPECT_EQ(clefReaching(c.clefBelow), bottom + c.clefBelow);
        EXPECT_EQ(number->position().y, c.y) << c.options << " key " << c.withKey << " start " << c.atStart;
    }
    if (key)
        key->unlinkAndDelete();
    number->unlinkAndDelete();
}

TEST_F(ArpeggiosAndPedals, BarNumbersCountFromTheBarMapMovedByTheProjectsOffsets)
{
    build({{{0, 480, 67}}}, 4, 24);
    // (bar 5, +10) then (bar 15, +3): list order, each entry seeing the number so far.
    auto* list = new CmArray();
    list->setOwnershipMode(CmContainer::kModeOwned);
    list->add(new ScBaroff(5, 10));
    list->add(new ScBaroff(15, 3));
    root->getAttributes().setObject(ScBaroff::kListId, list, CmContainer::kModeOwned);
    const std::vector<ScBaroff> offsets = barOffsetsOf(root);
    ASSERT_EQ(offsets.size(), 2u);
    const std::pair<int32_t, int16_t> bars[] = {{1, 1}, {4, 4}, {5, 18}, {6, 19}, {20, 33}};
    for (const auto& [bar, number] : bars)
        EXPECT_EQ(barNumberAt(*score, (bar - 1) * 1920, offsets), number) << bar;
    EXPECT_EQ(barNumberAt(*score, 4 * 1920, {ScBaroff(5, 10)}), 15);
    EXPECT_EQ(barNumberAt(*score, 3 * 1920, {ScBaroff(5, 10)}), 4);
    EXPECT_TRUE(barOffsetsOf(nullptr).empty());
    const std::tuple<int16_t, int16_t, const char*> texts[] = {
        {15, 0, "15"}, {15, -1, "15"}, {15, 1, "15-15"}, {15, 4, "15-18"}, {-3, 0, "-3"}};
    for (const auto& [number, count, text] : texts)
        EXPECT_EQ(formatBarNumber(number, count), text) << number << " " << count;

    // A generated number at bar 5 of the staff, placed from the score's offsets.
    Voice* staff = score->firstStaff;
    auto* number = new Barnum(*staff, 4 * 1920);
    number->insertAfter(staff);
    EXPECT_TRUE(number->flags & Barnum::kGenerated);
    EXPECT_EQ(number->number, 18);
    number->x = 300.0f;
    const int32_t s = ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
    score->barNumberOffsets[2] = 7;
    score->barNumberOffsets[3] = -5;
    EXPECT_EQ(number->position(), (ScPoint{300 + 2 * s + 7, -5 - 4 * s}));
    score->barNumberOptions = Barnum::kBelowStaff;
    int32_t bottom = 0;
    staff->staffTop(bottom);
    EXPECT_EQ(number->position(), (ScPoint{300 + 7 + 7, bottom + 12 * s - 5}));
    score->barNumberOptions = 0;
    number->coord.x = 3.0f;
    ScRect r;
    ASSERT_EQ(number->getBounds(r, 1), 1);
    EXPECT_EQ(r, (ScRect{300 + 2 * s + 10, -5 - 4 * s - 20, 300 + 2 * s + 10 + 20, -5 - 4 * s + 5}));
    painter.texts.clear();
    number->draw(ScRect{});
    EXPECT_EQ(painter.texts, (std::vector<std::tuple<std::string, int32_t, int32_t>>{
                                 {"18", 300 + 2 * s + 10, -5 - 4 * s}}));
    number->number = Barnum::kNoNumber;
    EXPECT_EQ(number->getBounds(r, 1), 0);
    painter.texts.clear();
    number->draw(ScRect{});
    EXPECT_TRUE(painter.texts.empty());
    for (int16_t code = 0; code <= 15; ++code)
        EXPECT_EQ(number->supports(code) != 0, code == 0 || code == 3 || code == 7 || code == 11 || code == 14)
            << code;
    number->unlinkAndDelete();
}

} // namespace
} // namespace lumetra::test
