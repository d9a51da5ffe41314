// Notes, chords, rests and bar lines measured by their symbols and drawn on a staff of the
// imported project, as recorded device calls and as a picture.
#include "platform/ui/testsupport/GoldenImage.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreElementPainter.h"
#include "score/draw/tests/ScoreDrawFixture.h"
#include "score/elements/Chord.h"
#include "score/model/Stems.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/elements/SysName.h"
#include "score/layout/AutoLayout.h"
#include "score/elements/Tuplet.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/ScoreEngraving.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

std::string at(const char* call, int32_t x, int32_t y) { return std::string(call) + " " + std::to_string(x) + "," + std::to_string(y); }

// The device draws a thick line as one-pixel lines: runs of adjacent vertical lines of the
// same extent become one "stroke x1-x2 top-bottom".
std::vector<std::string> strokes(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    int32_t x1 = 0, x2 = 0, top = 0, bottom = 0;
    bool open = false;
    auto flush = [&] {
        if (open)
            out.push_back("stroke " + std::to_string(x1) + "-" + std::to_string(x2) + " " + std::to_string(top) + "-" +
                          std::to_string(bottom));
        open = false;
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        int mx = 0, my = 0, lx = 0, ly = 0;
        if (i + 1 < calls.size() && std::sscanf(calls[i].c_str(), "moveTo %d,%d", &mx, &my) == 2 &&
            std::sscanf(calls[i + 1].c_str(), "lineTo %d,%d", &lx, &ly) == 2 && mx == lx) {
            if (open && mx == x2 + 1 && my == top && ly == bottom) {
                x2 = mx;
            } else {
                flush();
                x1 = x2 = mx;
                top = my;
                bottom = ly;
                open = true;
            }
            ++i;
            continue;
        }
        flush();
        out.push_back(calls[i]);
    }
    flush();
    return out;
}

class ElementDrawing : public ScoreDrawing {
protected:
    void SetUp() override
    {
        ScoreDrawing::SetUp();
        staff = score->firstStaff;
        URect box;
        headWidth = symbolBounds(ScoreSymbols::kBlackHead, box);
        dotGap = ScSpacingSet::global().distances[6];
        // The program's start-up fills the text kinds; this binary runs no start-up hooks.
        if (!ScTextSet::global().getFontDesc(6))
            ScTextSet::global().initDefaults();
    }
    void TearDown() override
    {
        ScHWHStyleSet::global().flags = 0;
        ScSetSwitches::global().initDefaults();
        ScBeamSet::global().initDefaults();
        ScoreDrawing::TearDown();
    }
    // Appended to the end of the first staff's list (the staff at 40, 200; unit 4, steps of 12).
    template <typename T>
    T* add(T* element)
    {
        element->insertBefore(staff->lastElement());
        return element;
    }
    Chord* chord(int32_t x, int32_t duration, uint16_t chordFlags = Chord::kNoteChord)
    {
        auto* c = add(new Chord);
        c->x = float(x);
        c->time = 0;
        c->duration = duration;
        c->chordFlags = chordFlags;
        c->staff = staff;
        return c;
    }
    Note* note(Chord* c, int8_t step)
    {
        auto* n = add(new Note);
        n->time = c->time;
        n->step = step;
        n->displayLength = c->duration;
        n->staff = staff;
        c->attachAnchor = n;
        return n;
    }
    Rest* rest(Chord* c, int8_t position)
    {
        auto* r = add(new Rest);
        r->position = position;
        c->attachAnchor = r;
        return r;
    }
    // What the element draws at zoom 1 (device = staff position + staff coordinates).
    std::vector<std::string> draw(El* element)
    {
        device->calls.clear();
        ScoreGraphics ctx(score, device);
        const ScoreZoom one{1, 1};
        ScoreTransformSaver saver(&one);
        drawElement(ctx, element);
        return strokes(drawn(*device));
    }

    Voice* staff = nullptr;
    int32_t headWidth = 0;
    int32_t dotGap = 0;
};

TEST_F(ElementDrawing, ANoteChordDrawsItsHeadsAccidentalsDotsAndLedgerLinesBelowTheStaff)
{
    // The staff's bottom line is at 96, a line distance of 24 below it the first ledger line.
    const int32_t ledgerLeft = 40 + 100 - 8, ledgerRight = 40 + 100 + 4 + headWidth + 1;
    auto ledger = [&](int32_t y) {
        return std::vector<std::string>{at("moveTo", ledgerLeft, 200 + y), at("lineTo", ledgerRight, 200 + y)};
    };
    struct Case {
        int8_t step;
        int32_t duration;
        uint8_t accidental;
        uint16_t chordFlags;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {9, 480, 0, 0, {}},                           // the space below the staff: none
        {10, 480, 0, 0, ledger(120)},                 // on the first ledger line
        {11, 480, 0, 0, ledger(120)},                 // below it: still one
        {12, 480, 0, 0, [&] { auto l = ledger(120); auto m = ledger(144); l.insert(l.end(), m.begin(), m.end()); return l; }()},
        {12, 480, 0, Chord::kNoLedgerLines, {}},      // the chord asks for none
        {4, 480, 4, 0, {}},                           // a sharp two columns left of the head
        {4, 720, 0, 0, {}},                           // a dotted quarter on a line
        {5, 720, 0, 0, {}},                           // a dotted quarter in a space
    };
    for (const Case& c : cases) {
        Chord* ch = chord(100, c.duration, uint16_t(Chord::kNoteChord | c.chordFlags));
        Note* n = note(ch, c.step);
        n->accidental = c.accidental;
        n->accidentalColumn = 2;
        const int32_t y = 200 + 12 * c.step;
        std::vector<std::string> expected;
        if (c.accidental)
            expected.push_back(at("fillGlyphPath", 40 + 100 - 8, y));
        expected.push_back(at("fillGlyphPath", 140, y));
        if (c.duration == 720)
            // On a line the dot goes up into the space.
            expected.push_back(at("fillGlyphPath", 140 + headWidth + dotGap, c.step % 2 == 0 ? y - 12 : y));
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(draw(ch), expected) << int(c.step) << " " << c.duration;
        staff->clearElements();
    }
}

TEST_F(ElementDrawing, BoundsComeFromTheHeadSymbolPlacedAtTheNote)
{
    Chord* ch = chord(100, 480);
    Note* low = note(ch, 6);
    Note* high = note(ch, 2);
    URect box;
    symbolBounds(ScoreSymbols::kBlackHead, box);
    ScRect r;
    EXPECT_EQ(low->getBounds(r, 0), 1);
    EXPECT_EQ(r, (ScRect{box.left, box.top, box.right, box.bottom})) << "mode 0: the head's own box";
    EXPECT_EQ(low->getBounds(r, 1), 1);
    EXPECT_EQ(r, (ScRect{100 + box.left, 72 + box.top, 100 + box.right, 72 + box.bottom}));
    low->staffMove = 1;
    EXPECT_EQ(low->getBounds(r, 2), 0) << "a moved note has no stem bounds";
    low->staffMove = 0;

    // The chord spans its notes a step beyond them with two units either side.
    EXPECT_EQ(ch->getBounds(r, 1), 2);
    EXPECT_EQ(r, (ScRect{92, 2 * 12 - 12, 108, 6 * 12 + 12}));
    high->noteFlags |= Note::kTieForward;
    EXPECT_EQ(ch->getBounds(r, 1), 2);
    EXPECT_EQ(r.top, 12 - 5 * 4) << "a tying top note reaches five units higher";

    // Without the drawing layer there are no symbol bounds.
    setScorePainter(nullptr);
    EXPECT_EQ(low->getBounds(r, 1), 0);
    EXPECT_EQ(ch->headWidthUnits(), 0);
    installScoreElementPainter();
}

TEST_F(ElementDrawing, TheStemStandsRightOfUpHeadsHalfwayForCentredStemsAndAtXOtherwise)
{
    const int32_t u = 4;
    URect whole;
    const int32_t wholeWidth = symbolBounds(ScoreSymbols::kWholeHead, whole);
    URect small;
    symbolBounds(ScoreSymbols::kSmallHead, small);
    struct Case {
        bool grace;
        uint16_t chordFlags;
        int32_t duration;
        int16_t style;
        uint8_t expected;
    };
    const auto up = uint16_t(Chord::kNoteChord | Chord::kStemUp);
    const auto down = uint16_t(Chord::kNoteChord);
    const Case cases[] = {
        {false, up, 480, 0, uint8_t(std::min<int32_t>(headWidth / u, ScoreSymbols::blackHeadWidth))},
        {false, down, 480, 0, 0},
        {false, down, 480, 1, uint8_t(std::min<int32_t>(headWidth / u, ScoreSymbols::blackHeadWidth) / 2)},
        // A whole head (type 0) centres its stem, stem up or down.
        {false, down, 1920, 0, uint8_t(std::min<int32_t>(wholeWidth / u, ScoreSymbols::blackHeadWidth) / 2)},
        {true, up, 240, 0, uint8_t(ScoreSymbols::smallHeadWidth)},
        // Rest chords with the stem down read the table by note value.
        {false, 0, 480, 0, Chord::restHeadWidthUnits(480)},
        {false, 0, 240, 0, Chord::restHeadWidthUnits(240)},
    };
    for (const Case& c : cases) {
        ScHWHStyleSet::global().flags = c.style;
        Chord* ch = c.grace ? add(new GraceChord) : chord(100, c.duration, c.chordFlags);
        ch->staff = staff;
        ch->duration = c.duration;
        ch->chordFlags = c.chordFlags;
        if (c.chordFlags & Chord::kNoteChord)
            note(ch, 4);
        else
            rest(ch, 3);
        EXPECT_EQ(int(ch->headWidthUnits()), int(c.expected)) << c.grace << " " << c.chordFlags << " " << c.duration;
        staff->clearElements();
    }
}

TEST_F(ElementDrawing, AnUnbeamedStemDrawsItsFlagGlyphAtItsEndAndItsLineToTheHeads)
{
    struct Case {
        int32_t duration;
        bool up;
        int16_t glyph; // -1: no flag
        int16_t style;
    };
    const Case cases[] = {
        {240, true, 20, 0}, {120, true, 21, 0}, {240, false, 25, 0}, {60, false, 27, 0}, {480, true, -1, 0},
    };
    for (const Case& c : cases) {
        ScHWHStyleSet::global().flags = c.style;
        Chord* ch = chord(100, c.duration, uint16_t(Chord::kNoteChord | (c.up ? Chord::kStemUp : 0)));
        Note* n = note(ch, c.up ? 9 : 2);
        ch->nextInBeam = nullptr;
        ch->stemOffset = ch->headWidthUnits();
        computeStems(*ch, uint16_t(c.style), false);
        ASSERT_NE(ch->chordFlags & Chord::kStemDraggable, 0);
        const int32_t u = 4, dx = ch->stemOffset * u;
        const int32_t y = 12 * n->step;
        const int32_t end = ch->stem.y;
        std::vector<std::string> expected = {at("fillGlyphPath", 140, 200 + y)};
        if (c.glyph >= 0) {
            URect box;
            symbolBounds(c.glyph, box);
            expected.push_back(at("fillGlyphPath", 140 + dx, 200 + (c.up ? end - box.top : end - box.bottom)));
        }
        // One pixel wide: from the end down to a unit above the lowest head, or from the head
        // down to the end.
        const int32_t x = 140 + dx;
        expected.push_back("stroke " + std::to_string(x) + "-" + std::to_string(x) + " " +
                           std::to_string(200 + (c.up ? end : y)) + "-" + std::to_string(200 + (c.up ? y - u : end)));
        EXPECT_EQ(draw(ch), expected) << c.duration << (c.up ? " up" : " down") << " style " << c.style;
        staff->clearElements();
    }
    ScHWHStyleSet::global().flags = 0;
}

TEST_F(ElementDrawing, WithStyleSwitch4FlagsAreShortBeamsStackedFromTheStemsEnd)
{
    ScHWHStyleSet::global().flags = 0x4;
    struct Case {
        int32_t duration;
        bool up;
        bool grace;
        int32_t strokes;
        // The beam settings' type 3 (thick beams).
        bool thick;
    };
    const Case cases[] = {{240, true, false, 1, false}, {120, true, false, 2, false}, {120, false, false, 2, false},
                          {30, true, false, 4, false},  {240, true, true, 1, false},   {480, true, false, 0, false},
                          {120, true, false, 2, true},  {120, false, true, 2, true}};
    const int32_t u = 4;
    for (const Case& c : cases) {
        // A beam's thickness: two units, 1.2 on a grace chord, one more with thick beams;
        // two units apart.
        ScBeamSet::global().thickBeams = c.thick ? 3 : 0;
        const int32_t t = int32_t(((c.grace ? 1.2f : 2.0f) + (c.thick ? 1.0f : 0.0f)) * float(u));
        const int32_t apart = t + 2 * u;
        Chord* ch = c.grace ? add(new GraceChord) : chord(100, c.duration);
        ch->x = 100;
        ch->staff = staff;
        ch->duration = c.duration;
        ch->chordFlags = uint16_t(Chord::kNoteChord | (c.up ? Chord::kStemUp : 0));
        Note* n = note(ch, c.up ? 9 : 2);
        ch->stemOffset = ch->headWidthUnits();
        computeStems(*ch, 0x4, false);
        const int32_t y = 200 + 12 * n->step, end = 200 + ch->stem.y, x = 40 + ch->stem.x;
        // Five units long, three on a grace chord.
        const int32_t length = c.grace ? 3 * u : 5 * u;
        std::vector<std::string> expected = {at("fillGlyphPath", 140, y)};
        for (int32_t level = 0; level < c.strokes; ++level) {
            // Up stems stack them downward from the end, down stems upward.
            const int32_t top = c.up ? end + level * apart : end - level * apart - t;
            expected.push_back("fillRect " + std::to_string(x) + "," + std::to_string(top) + "," +
                               std::to_string(x + length + 1) + "," + std::to_string(top + t + 1));
        }
        expected.push_back("stroke " + std::to_string(x) + "-" + std::to_string(x) + " " +
                           std::to_string(c.up ? end : y) + "-" + std::to_string(c.up ? y - u : end));
        EXPECT_EQ(draw(ch), expected) << c.duration << (c.up ? " up" : " down") << (c.grace ? " grace" : "")
                                      << (c.thick ? " thick" : "");
        staff->clearElements();
    }
    ScBeamSet::global().thickBeams = 0;
    // Slanted (0x8): the far end 2u lower for an up stem; to the left of the stem with El flag
    // 0x40000, the far end is the left one.
    ScHWHStyleSet::global().flags = 0x4 | 0x8;
    for (const bool left : {false, true}) {
        Chord* ch = chord(100, 240, uint16_t(Chord::kNoteChord | Chord::kStemUp));
        if (left)
            ch->flags |= 0x40000;
        note(ch, 9);
        ch->stemOffset = ch->headWidthUnits();
        computeStems(*ch, 0x4 | 0x8, false);
        // A slanted stroke is a polygon from its left end: the stem's end, or the lowered
        // far end left of the stem.
        const int32_t end = 200 + ch->stem.y, x = 40 + ch->stem.x;
        const std::vector<std::string> expected = {
            at("fillGlyphPath", 140, 308), left ? at("fillPolygon", x - 5 * 4, end + 2 * 4) : at("fillPolygon", x, end),
            "stroke " + std::to_string(x) + "-" + std::to_string(x) + " " + std::to_string(end) + "-304"};
        EXPECT_EQ(draw(ch), expected) << left;
        staff->clearElements();
    }
}

TEST_F(ElementDrawing, StemsAndFlagsOnTheStaff)
{
    zoom(1, 2);
    auto* bitmap = new UBitmap(UPoint(560, 200));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* page = new UOffscreen(bitmap);
    auto* opening = add(new Measure);
    opening->time = staff->time;
    opening->x = 0;
    // Up and down stems of an eighth, a sixteenth, a 32nd, a 64th and a quarter, a chord of
    // a third and a low note whose stem reaches the middle line.
    struct Drawn {
        int32_t x;
        int32_t duration;
        std::vector<int8_t> steps;
        bool up;
    };
    const Drawn chords[] = {{60, 240, {7}, true},    {140, 120, {6}, true},    {220, 60, {5}, true},
                            {300, 30, {8}, true},    {380, 480, {9}, true},    {460, 240, {1}, false},
                            {540, 120, {2}, false},  {620, 60, {0}, false},    {700, 480, {3}, false},
                            {780, 240, {8, 6}, true}, {860, 240, {14}, true}};
    for (const Drawn& d : chords) {
        Chord* c = chord(d.x, d.duration, uint16_t(Chord::kNoteChord | (d.up ? Chord::kStemUp : 0)));
        for (auto it = d.steps.begin(); it != d.steps.end(); ++it)
            note(c, *it);
        c->stemOffset = c->headWidthUnits();
        computeStems(*c, 0, false);
    }
    auto* final = add(new Measure);
    final->time = staff->end;
    final->x = 960;
    final->barline = Measure::kFinalBar;
    drawRect(*score, page, URect(0, 0, 560, 200));
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-stems-and-flags");
    page->release();
    bitmap->release();
}

TEST_F(ElementDrawing, RestsDrawTheirSymbolOrTheBlockOnItsLineAndTheirDot)
{
    const int32_t u = 4;
    struct Case {
        int32_t duration;
        int16_t symbol;
    };
    const Case cases[] = {{1920, Rest::kWholeRest}, {960, Rest::kHalfRest}, {720, 13}, {480, 13}, {360, 14}, {240, 14}};
    for (const Case& c : cases) {
        Chord* ch = chord(300, c.duration, 0);
        Rest* r = rest(ch, 3);
        URect box;
        const int32_t width = symbolBounds(c.symbol, box);
        const bool dotted = c.duration % 45 == 0;
        ScRect bounds;
        ASSERT_EQ(r->getBounds(bounds, 1), 1);
        const int32_t top = 2 * 12 + box.top;
        URect dot;
        symbolBounds(1, dot);
        EXPECT_EQ(bounds, (ScRect{300, top, 300 + width + (dotted ? dot.right + dotGap : 0), 24 + box.bottom}))
            << c.duration;
        std::vector<std::string> expected;
        int32_t dotY = 200 + top - box.top;
        if (c.symbol == Rest::kWholeRest || c.symbol == Rest::kHalfRest) {
            // The block inside the box (a filled rectangle covers its right and bottom edges),
            // then its line: above a whole rest, below a half.
            expected.push_back("fillRect " + std::to_string(340 + u) + "," + std::to_string(200 + bounds.top) + "," +
                               std::to_string(340 + width - u + 1) + "," + std::to_string(200 + bounds.bottom + 1));
            const int32_t lineY = 200 + (c.symbol == Rest::kWholeRest ? bounds.top : bounds.bottom);
            expected.push_back(at("moveTo", 340 - u, lineY));
            expected.push_back(at("lineTo", 340 + width + u, lineY));
        } else {
            expected.push_back(at("fillGlyphPath", 340, dotY));
        }
        if (dotted)
            expected.push_back(at("fillGlyphPath", 340 + width + dotGap, dotY));
        EXPECT_EQ(draw(ch), expected) << c.duration;
        staff->clearElements();
    }
}

// The staff's track's polyphonic settings make the quarter and shorter rests of a voice whose
// voice byte has bit 0x01 cue-sized, while the settings are on; half and whole rests keep
// their size.
TEST_F(ElementDrawing, ARestInACueVoiceTakesTheCueFormOfItsSymbol)
{
    MEvent* track = ScoreStaffAccess(*staff).owner();
    ASSERT_NE(track, nullptr);
    struct Case {
        uint8_t on;
        uint8_t attributes;
        int8_t voice;
        int32_t duration;
        int16_t symbol;
    } cases[] = {
        {1, 0x01, 0, 480, 13 + Rest::kCueOffset}, // 171: the cue quarter
        {1, 0x01, 0, 720, 13 + Rest::kCueOffset},
        {1, 0x01, 0, 240, 14 + Rest::kCueOffset},
        {1, 0x01, 0, 960, Rest::kHalfRest},
        {1, 0x01, 0, 1920, Rest::kWholeRest},
        {1, 0x03, 0, 480, 13 + Rest::kCueOffset},
        {1, 0x02, 0, 480, 13},
        {0, 0x01, 0, 480, 13}, // settings off
        {1, 0x01, 1, 480, 13}, // only the first voice is a cue voice
    };
    for (const Case& c : cases) {
        auto* settings = new Polyphonic;
        settings->on = c.on;
        settings->voices[0].attributes = c.attributes;
        track->getAttributes().setObject(StaffAttributeAccess::kPolyphonicId, settings, CmContainer::kModeOwned);
        staff->voiceIndex = c.voice;
        Chord* ch = chord(300, c.duration, 0);
        Rest* r = rest(ch, 3);
        URect box;
        symbolBounds(c.symbol, box);
        ScRect bounds;
        ASSERT_EQ(r->getBounds(bounds, 1), 1);
        EXPECT_EQ(bounds.top, 2 * 12 + box.top) << c.duration << " " << int(c.attributes);
        EXPECT_EQ(bounds.bottom, 24 + box.bottom) << c.duration << " " << int(c.attributes);
        staff->clearElements();
    }
    staff->voiceIndex = 0;
    track->getAttributes().remove(StaffAttributeAccess::kPolyphonicId);
    // The sizes differ, so the bounds tell the forms apart.
    URect quarter, cue;
    symbolBounds(13, quarter);
    symbolBounds(13 + Rest::kCueOffset, cue);
    EXPECT_NE(quarter.bottom - quarter.top, cue.bottom - cue.top);
}

TEST_F(ElementDrawing, AMultiBarRestDrawsItsBlocksOrTheWideBarWithItsCount)
{
    const int32_t u = 4, s = 12;
    auto rect = [](int32_t l, int32_t t, int32_t r, int32_t b) {
        // Device pixels; a filled rectangle covers its right and bottom edges.
        return "fillRect " + std::to_string(40 + l) + "," + std::to_string(200 + t) + "," + std::to_string(40 + r + 1) +
               "," + std::to_string(200 + b + 1);
    };
    {
        // Seven bars in church style: a four-bar, a two-bar and a one-bar block, each 8u after
        // the one before.
        ScBeamSet::global().flags = int16_t(ScBeamSet::global().flags | 0x0008);
        Chord* ch = chord(300, 1920, 0);
        Rest* r = rest(ch, 3);
        r->multiRestCount = 7;
        ScRect bounds;
        ASSERT_EQ(r->getBounds(bounds, 1), 1);
        EXPECT_EQ(bounds.left, 300);
        EXPECT_EQ(bounds.top, 2 * s) << "the count stands below the staff";
        EXPECT_EQ(bounds.right, 300 - 6 * u + (8 * u + 3 * u) + (8 * u + 3 * u) + (8 * u + 9 * u));
        const std::vector<std::string> calls = draw(ch);
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0], rect(308, 2 * s, 320, 6 * s));
        EXPECT_EQ(calls[1], rect(352, 2 * s, 364, 4 * s));
        EXPECT_EQ(calls[2], rect(396, 2 * s, 424, 3 * s));
        EXPECT_EQ(calls[3].rfind("drawText 7 ", 0), 0u) << calls[3];
        staff->clearElements();
    }
    {
        // Two bars without it: the wide bar between two lines, 2u + "Multi Rest Width" wide.
        const ScSpacingSet& set = ScSpacingSet::global();
        const int32_t wide = set.distances[33];
        const int32_t height = set.distances[32] / u * u;
        ScBeamSet::global().flags = int16_t(ScBeamSet::global().flags & ~0x0008);
        Chord* ch = chord(300, 1920, 0);
        Rest* r = rest(ch, 3);
        r->multiRestCount = 2;
        ScRect bounds;
        ASSERT_EQ(r->getBounds(bounds, 1), 1);
        EXPECT_EQ(bounds.right - bounds.left, 2 * u + wide);
        const std::vector<std::string> calls = draw(ch);
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0], rect(300, 4 * s - height / 2, 300 + 2 * u + wide, 4 * s - height / 2 + height));
        EXPECT_EQ(calls[1].rfind("stroke 340-", 0), 0u) << calls[1];
        EXPECT_EQ(calls[2].rfind("stroke " + std::to_string(340 + 2 * u + wide) + "-", 0), 0u) << calls[2];
        EXPECT_EQ(calls[3].rfind("drawText 2 ", 0), 0u) << calls[3];
        ScRect ordinary;
        r->multiRestCount = 0;
        EXPECT_EQ(r->getBounds(ordinary, 1), 1);
        EXPECT_LT(ordinary.right - ordinary.left, bounds.right - bounds.left);
    }
}

TEST_F(ElementDrawing, EachBarLineKindDrawsItsStrokesAndDots)
{
    // At zoom 1 a thin stroke (0.4 point) is 8 pixels, a thick one (0.6 point) 12; one unit
    // (4) between strokes; the line runs through the system's three staves (200 to 896).
    URect dots;
    const int32_t dotsWidth = symbolBounds(Measure::kDotsSymbol, dots);
    const int32_t dotsY = 200 + 48;
    auto stroke = [](int32_t x, int32_t w) {
        return "stroke " + std::to_string(x) + "-" + std::to_string(x + w - 1) + " 200-896";
    };
    const int32_t x = 440;
    struct Case {
        int16_t kind;
        std::vector<std::string> calls;
        int32_t width;
    };
    const Case cases[] = {
        {0, {stroke(x, 8)}, 8},
        {1, {stroke(x, 12), stroke(x + 16, 8)}, 12 + 4 + 8},
        {2, {stroke(x, 8), stroke(x + 12, 12)}, 8 + 4 + 12},
        {3, {stroke(x, 8), stroke(x + 12, 8)}, 8 + 4 + 8},
        {4, {stroke(x, 12), stroke(x + 16, 8), at("fillGlyphPath", x + 28, dotsY)}, 12 + 4 + 8 + dotsWidth + 4},
        {5, {at("fillGlyphPath", x, dotsY), stroke(x + dotsWidth + 4, 8), stroke(x + dotsWidth + 16, 12)},
         dotsWidth + 4 + 8 + 4 + 12},
        {6,
         {at("fillGlyphPath", x, dotsY), stroke(x + dotsWidth + 4, 8), stroke(x + dotsWidth + 16, 12),
          stroke(x + dotsWidth + 32, 8), at("fillGlyphPath", x + dotsWidth + 44, dotsY)},
         2 * (dotsWidth + 4) + 8 + 12 + 8 + 8},
        {11, {}, 0},
    };
    for (const Case& c : cases) {
        auto* m = add(new Measure);
        m->time = 1920;
        m->x = 400;
        m->barline = c.kind;
        ScRect layout;
        EXPECT_EQ(m->getBounds(layout, 0), 1);
        EXPECT_EQ(layout.right - layout.left, c.width) << c.kind;
        EXPECT_EQ(draw(m), c.calls) << c.kind;
        staff->clearElements();
    }
    // Dashed: many short runs down the same column; with wings, their glyphs at the thick
    // stroke's ends.
    auto* dashed = add(new Measure);
    dashed->time = 1920;
    dashed->x = 400;
    dashed->barline = 10;
    const std::vector<std::string> dashes = draw(dashed);
    EXPECT_GT(dashes.size(), 10u);
    for (const std::string& d : dashes)
        EXPECT_EQ(d.rfind("stroke 440-447 ", 0), 0u) << d;
    staff->clearElements();
    auto* winged = add(new Measure);
    winged->time = 1920;
    winged->x = 400;
    winged->barline = 1;
    winged->flags |= Measure::kDrawWings;
    EXPECT_EQ(draw(winged), (std::vector<std::string>{stroke(x, 12), stroke(x + 16, 8), at("fillGlyphPath", x + 6, 200),
                                                     at("fillGlyphPath", x + 6, 896)}));
}

TEST_F(ElementDrawing, ABarLineReachesThroughItsSystemOrItsBarGroup)
{
    Voice* second = staff->nextStaff;
    Voice* third = second->nextStaff;
    ASSERT_TRUE(third);
    struct Case {
        const char* what;
        int32_t staffIndex;
        bool atStart;
        int16_t kind;
        uint32_t groupStarts; // bit i: staff i starts a bar group
        int32_t switches;
        int16_t answer;
        int32_t top, bottom;
    };
    const int32_t between = 0x00010000;
    const Case cases[] = {
        {"first staff, inner bar", 0, false, 0, 0, 0, 1, 0, 696},
        {"second staff, inner bar", 1, false, 0, 0, 0, -1, 0, 96},
        {"second staff starts a group", 1, false, 0, 2, 0, 1, 0, 396},
        {"first staff before that group", 0, false, 0, 2, 0, 1, 0, 96},
        {"the system's opening line", 0, true, 0, 2, 0, 1, 0, 696},
        {"a group start at the opening", 1, true, 0, 2, 0, -1, 0, 96},
        {"between staves: to the next staff", 0, false, 0, 0, between, 1, 96, 300},
        {"between staves: the last staff", 2, false, 0, 0, between, -1, 0, 96},
        {"between staves: the opening line", 0, true, 0, 0, between, 1, 0, 696},
        {"between staves leaves repeats alone", 1, false, 4, 0, between, -1, 0, 96},
    };
    Voice* staves[3] = {staff, second, third};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            staves[i]->flags = (c.groupStarts & (1u << i)) ? (staves[i]->flags | Voice::kBarGroupStart)
                                                           : (staves[i]->flags & ~uint32_t(Voice::kBarGroupStart));
        ScSetSwitches::global().flags = c.switches;
        Voice* on = staves[c.staffIndex];
        auto* m = new Measure;
        m->insertBefore(on->lastElement());
        m->time = c.atStart ? on->time : 1920;
        m->barline = c.kind;
        ScRect extent;
        EXPECT_EQ(barlineExtent(*m, extent), c.answer) << c.what;
        EXPECT_EQ(extent.top, c.top) << c.what;
        EXPECT_EQ(extent.bottom, c.bottom) << c.what;
        on->clearElements();
    }
    ScSetSwitches::global().initDefaults();
    // A staff of three lines reaches six units above its top line; a hidden staff draws none.
    staff->numLines = 3;
    auto* m = add(new Measure);
    m->time = 1920;
    ScRect extent;
    int32_t bottom = 0;
    EXPECT_EQ(barlineExtent(*m, extent), 1);
    EXPECT_EQ(extent.top, staff->staffTop(bottom) - 6 * 4);
    staff->numLines = 5;
    staff->flags |= El::kHidden;
    EXPECT_EQ(barlineExtent(*m, extent), 0);
    staff->flags &= ~uint32_t(El::kHidden);
}

TEST_F(ElementDrawing, ATieRunsToTheNextChordAsACurveOrAStraightLine)
{
    const int32_t u = 4;
    Chord* from = chord(100, 480);
    Note* tied = note(from, 5);
    tied->noteFlags |= Note::kTieForward;
    Chord* to = chord(300, 480);
    note(to, 5);
    // A curve below the head (no tie above, stem down, no note beside it): 5u right of the
    // chord to 2u left of the next, 4u under the head line.
    // The crescent is framed and filled from the curve's start.
    std::vector<std::string> calls = draw(from);
    EXPECT_EQ(calls, (std::vector<std::string>{at("fillGlyphPath", 140, 260), at("framePolygon", 40 + 100 + 5 * u, 260 + 4 * u),
                                                at("fillPolygon", 40 + 100 + 5 * u, 260 + 4 * u)}));
    // Above, with the stem up: 9u from the chord, 4u over the head line.
    tied->noteFlags |= Note::kTieAbove;
    from->chordFlags |= Chord::kStemUp;
    calls = draw(from);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], at("fillPolygon", 40 + 100 + 9 * u, 260 - 4 * u));
    // Straight ties: a line from 2u right of the first note's extent to 3u before the next chord.
    from->chordFlags = Chord::kNoteChord;
    tied->noteFlags = Note::kTieForward;
    ScHWHStyleSet::global().flags = 0x2;
    calls = draw(from);
    EXPECT_EQ(calls, (std::vector<std::string>{at("fillGlyphPath", 140, 260), at("moveTo", 40 + 100 + 2 * u, 260),
                                                at("lineTo", 40 + 300 - 3 * u, 260)}))
        << "a head in a space keeps its line";
    // Without a chord after it the tie runs to the next bar line; without either, none.
    to->flags |= Chord::kPlaceholder;
    auto* bar = add(new Measure);
    bar->x = 500;
    calls = draw(from);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], at("lineTo", 40 + 500 - 3 * u, 260));
    bar->unlinkAndDelete();
    EXPECT_EQ(draw(from).size(), 1u);
}

// A bar of the first staff at 1/2: a chord of three notes with a ledger line below, one tied
// to a dotted quarter, a sharp, rests of five values (the half on the middle line), a final bar running
// through the system; looked at when made.
// A clef's glyph stands its line below the top line; an octave clef adds its number (nine
// steps below the bass clef's origin for "Bass 8vb"), and a small clef change takes the small
// glyph with the same offsets.
TEST_F(ElementDrawing, AClefDrawsItsGlyphOnItsLineAndItsOctaveNumber)
{
    const int32_t step = 12;
    struct Case {
        int16_t kind;
        bool change;
        uint32_t switches;
        int16_t glyph;
        const char* number;
        int32_t numberSteps;
    } cases[] = {
        {kClefTreble, false, 0, 187, nullptr, 0},
        {kClefBass, false, 0, 188, nullptr, 0},
        {2, false, 0, 188, "8", 9},
        {2, true, Clef::kSwitchSmallClefs, 118, "8", 9},
        {2, true, 0, 188, "8", 9}, // a change without the switch is full size
        {kClefAlto, false, 0, 189, nullptr, 0},
    };
    for (const Case& c : cases) {
        ScSetSwitches::global().flags = int32_t(c.switches);
        Clef* clef = c.change ? add(new ChangeClef) : add(new Clef);
        clef->kind = c.kind;
        clef->x = 100;
        const ClefRecord& row = clefRecord(c.kind);
        URect glyph;
        symbolBounds(row.glyph, glyph);
        ScRect bounds;
        ASSERT_EQ(clef->getBounds(bounds, 1), 1) << c.kind;
        EXPECT_EQ(bounds.left, 100 + glyph.left) << c.kind;
        if (!c.number) {
            EXPECT_EQ(bounds, (ScRect{100 + glyph.left, row.line * step + glyph.top, 100 + glyph.right,
                                      row.line * step + glyph.bottom}))
                << c.kind;
        } else {
            EXPECT_GT(bounds.bottom, row.line * step + glyph.bottom) << "the number below the glyph " << c.kind;
        }
        const std::vector<std::string> calls = draw(clef);
        ASSERT_FALSE(calls.empty()) << c.kind;
        // The staff stands at 40, 200.
        const int32_t glyphY = 200 + row.line * step;
        EXPECT_EQ(calls[0], at("fillGlyphPath", 140, glyphY)) << c.kind;
        URect drawnGlyph;
        symbolBounds(c.glyph, drawnGlyph);
        if (c.number) {
            ASSERT_EQ(calls.size(), 2u) << c.kind;
            int x = 0, y = 0;
            char text[8] = {};
            ASSERT_EQ(std::sscanf(calls[1].c_str(), "drawText %7s %d,%d", text, &x, &y), 3) << calls[1];
            EXPECT_STREQ(text, c.number);
            EXPECT_EQ(x, 140);
            EXPECT_GT(y, glyphY + (c.numberSteps - 1) * step) << calls[1];
            EXPECT_LE(y, glyphY + (c.numberSteps + 1) * step) << calls[1];
        } else {
            EXPECT_EQ(calls.size(), 1u) << c.kind;
        }
        staff->clearElements();
    }
}

// A key lays out its naturals, then its own accidentals, each the key gap after the last; a
// key without accidentals that shows a transposition is only its label, above the staff.
TEST_F(ElementDrawing, AKeyDrawsItsNaturalsThenItsAccidentals)
{
    const int32_t step = 12;
    const int32_t gap = ScSpacingSet::global().distances[17];
    struct Case {
        int8_t previous;
        uint8_t key;
        uint8_t clef;
        std::vector<std::pair<int16_t, int32_t>> symbols; // symbol, staff steps below the top line
    } cases[] = {
        {-1, 2, kClefTreble, {{4, 0}, {4, 3}}},                             // F# C#
        {-1, 2, kClefBass, {{4, 2}, {4, 5}}},                               // the bass clef's shift
        {3, 10, kClefTreble, {{6, 0}, {6, 3}, {6, -1}, {3, 4}, {3, 1}}},    // three naturals, then Bb Eb
        {-1, 0, kClefTreble, {}},
    };
    for (const Case& c : cases) {
        Key* key = add(new Key);
        key->previousKey = c.previous;
        key->key = c.key;
        key->clef = c.clef;
        key->x = 100;
        key->transpose = kNoTranspose;
        ScRect bounds;
        EXPECT_EQ(key->getBounds(bounds, 1), c.symbols.empty() ? 0 : 1) << int(c.key);
        if (c.symbols.empty()) {
            EXPECT_TRUE(draw(key).empty());
            staff->clearElements();
            continue;
        }
        EXPECT_EQ(bounds.left, 100);
        std::vector<std::string> expected;
        int32_t x = 140;
        for (const auto& [symbol, steps] : c.symbols) {
            URect box;
            const int32_t width = symbolBounds(symbol, box);
            // Staff coordinates reach the device with the rounding of score drawing.
            expected.push_back(at("fillGlyphPath", x, 200 + scaleRounded(bounds.top - key->cachedBounds.top + steps * step, 1, 1)));
            x += width + gap;
        }
        EXPECT_EQ(draw(key), expected) << int(c.key);
        staff->clearElements();
    }
    // C major with a transposition lays out only its label, twelve units above the staff
    // position, and only on screen. Its width is the text's, measured also when the layout
    // runs before anything is drawn.
    Key* label = add(new Key);
    label->x = 100;
    label->transpose = 0;
    label->flags |= Key::kShowsTranspose;
    ScRect box;
    label->getBounds(box, 0);
    EXPECT_EQ(box.top, -12 * int32_t(scoreUnit()));
    EXPECT_NE(label->flags & Key::kTransposeLaidOut, 0u);
    EXPECT_GT(box.right - box.left, 0);
    Key* longer = add(new Key);
    longer->transpose = -11;
    longer->flags |= Key::kShowsTranspose;
    ScRect longerBox;
    longer->getBounds(longerBox, 0);
    EXPECT_GT(longerBox.right - longerBox.left, box.right - box.left) << "\"Transpose -11\" against \"Transpose 0\"";
    score->mode->viewFlags |= ScoreFrameState::kPrinting;
    label->flags &= ~Key::kBoundsCached;
    EXPECT_EQ(label->getBounds(box, 0), 0);
    EXPECT_EQ(label->flags & Key::kTransposeLaidOut, 0u);
    score->mode->viewFlags &= ~ScoreFrameState::kPrinting;
}

// The name element shows its track's name whole (separators too), two space units right of
// the line start and 22 above the staff, in the condensed staff name style; an empty name
// takes no room and draws nothing.
TEST_F(ElementDrawing, AStaffNameShowsItsTracksNameAboveTheLineStart)
{
    ScoreStaffAccess access(*staff);
    const std::string original = access.trackName();
    auto rename = [&](const char* text) {
        // The program names an empty name "Track"; the track's own name is cleared directly.
        access.owner()->setName(text);
    };
    SysName* name = add(new SysName);
    name->x = 100;
    const int32_t u = ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
    ScTextStyle style;
    ASSERT_TRUE(ScTextSet::global().getFontDesc(SysName::kTextStyle));
    ScTextSet::global().getFontDesc(SysName::kTextStyle)->toStyle(style);
    style.style = int16_t(style.style | 0x20);
    for (const char* text : {"Violin", "Violins@Vl. 1@Vl. 2", "Horn, in F"}) {
        rename(text);
        EXPECT_EQ(name->getText(), text);
        ScoreGraphics probe(score, nullptr);
        URect measured;
        measureScoreText(probe, style, text, measured);
        ScRect bounds;
        ASSERT_EQ(name->getBounds(bounds, 1), 2) << text;
        EXPECT_EQ(bounds.left, 100 + 2 * u + measured.left) << text;
        EXPECT_EQ(bounds.top, measured.top - 22 * u) << text;
        EXPECT_EQ(bounds.right - bounds.left, measured.right - measured.left) << text;
        // The room auto layout's name indent gives the names.
        EXPECT_EQ(staffNameWidth(*score), measured.right - measured.left) << text;
        ScRect local;
        name->getBounds(local, 0);
        EXPECT_EQ(local.left, measured.left) << "unplaced, relative to the baseline start";
        device->calls.clear();
        ScoreGraphics ctx(score, device);
        const ScoreZoom one{1, 1};
        ScoreTransformSaver saver(&one);
        drawElement(ctx, name);
        const auto texts = std::count_if(device->calls.begin(), device->calls.end(), [&](const std::string& call) {
            return call.rfind(std::string("drawText ") + text + " ", 0) == 0;
        });
        EXPECT_EQ(texts, 1) << text;
    }
    name->coord.x = 7;
    name->coord.y = -5;
    ScRect moved, unmoved;
    name->getBounds(moved, 1);
    name->coord = ScoreCoord();
    name->getBounds(unmoved, 1);
    EXPECT_EQ(moved.left - unmoved.left, 7) << "the element's own offsets";
    EXPECT_EQ(moved.top - unmoved.top, -5);
    rename("");
    ScRect none;
    EXPECT_EQ(name->getBounds(none, 1), 0);
    EXPECT_EQ(staffNameWidth(*score), 0);
    EXPECT_TRUE(draw(name).empty());
    rename(original.c_str());
}

// A staff's start as the builder makes it, then clef changes: treble clef with two sharps, a
// bass clef "8vb" change with three flats after three naturals, an alto clef and a small
// treble "8va" change.
TEST_F(ElementDrawing, ClefsAndKeysOnTheStaff)
{
    zoom(1, 2);
    ScSetSwitches::global().flags = Clef::kSwitchSmallClefs;
    auto* bitmap = new UBitmap(UPoint(560, 200));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* page = new UOffscreen(bitmap);
    auto place = [&](El* e, int32_t x) {
        e->x = float(x);
        add(e);
    };
    auto* treble = new Clef;
    place(treble, 10);
    auto* twoSharps = new Key;
    twoSharps->key = 2;
    twoSharps->transpose = kNoTranspose;
    place(twoSharps, 90);
    auto* bass = new Clef;
    bass->kind = 2;
    place(bass, 260);
    auto* threeFlats = new Key;
    threeFlats->previousKey = 2;
    threeFlats->key = 11;
    threeFlats->clef = 2;
    threeFlats->transpose = kNoTranspose;
    place(threeFlats, 340);
    auto* alto = new Clef;
    alto->kind = kClefAlto;
    place(alto, 560);
    auto* small = new ChangeClef;
    small->kind = 8;
    place(small, 680);
    drawRect(*score, page, URect(0, 0, 560, 200));
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-clefs-and-keys");
    page->release();
    bitmap->release();
}

// Three chords from `x` 100 apart under a triplet, laid out by the tuplet from their stems and
// heads; a rest chord where `rests` has a bit for it.
Tuplet* tripletOver(Voice* staff, int32_t time, int32_t x, bool up, const int8_t steps[3],
                    uint8_t rests = 0)
{
    auto* tuplet = new Tuplet;
    tuplet->time = time;
    tuplet->length = 480;
    tuplet->number = 3;
    tuplet->insertBefore(staff->lastElement());
    for (int32_t i = 0; i < 3; ++i) {
        auto* c = new Chord;
        c->insertBefore(staff->lastElement());
        c->time = time + 160 * i;
        c->x = float(x + 100 * i);
        c->duration = 160;
        c->staff = staff;
        if (rests & (1 << i)) {
            auto* r = new Rest;
            r->insertBefore(staff->lastElement());
            r->position = 3;
            c->attachAnchor = r;
            continue;
        }
        c->chordFlags = uint16_t(Chord::kNoteChord | (up ? Chord::kStemUp : 0));
        auto* n = new Note;
        n->insertBefore(staff->lastElement());
        n->time = c->time;
        n->step = steps[i];
        n->displayLength = 160;
        n->staff = staff;
        c->attachAnchor = n;
        c->stemOffset = c->headWidthUnits();
        computeStems(*c, 0, false);
    }
    return tuplet;
}

TEST_F(ElementDrawing, ATupletDrawsItsNumberInItsBracketWithHooksTowardTheNotes)
{
    const int32_t u = 4;
    const int8_t steps[3] = {6, 6, 6};
    struct Case {
        uint16_t switches;
        bool up, below, bracket;
    } cases[] = {
        {Tuplet::kSwitchStemSide, true, false, true},  // over the stems' ends
        {0, true, true, true},                         // under the heads
        {Tuplet::kSwitchStemSide | Tuplet::kSwitchNeverBracket, true, false, false},
    };
    // Texts are measured on the device the elements draw on.
    ScoreGraphics ctx(score, device);
    const ScoreZoom one{1, 1};
    ScoreTransformSaver saver(&one);
    ElementDrawScope measuring(ctx);
    for (const Case& c : cases) {
        frame.switches = c.switches;
        Tuplet* tuplet = tripletOver(staff, 0, 100, c.up, steps);
        ScRect bounds;
        ASSERT_EQ(tuplet->getBounds(bounds, 1), 1);
        EXPECT_EQ((tuplet->flags & Tuplet::kBelow) != 0, c.below);
        EXPECT_EQ((tuplet->flags & Tuplet::kBracket) != 0, c.bracket);
        // The number's box sits on the line's middle, as high as a "3" above its baseline.
        const int16_t half = tupletHalfHeight();
        EXPECT_GT(half, 0);
        EXPECT_EQ(bounds.top, std::min(tuplet->start.y, tuplet->end.y) - half);
        EXPECT_EQ(bounds.bottom, std::max(tuplet->start.y, tuplet->end.y) + half);
        ScRect box;
        const ScPoint points[2] = {tuplet->start, tuplet->end};
        ASSERT_TRUE(scorePainter()->tupletNumberBox(score, box, points, "3", 0));
        EXPECT_EQ((box.left + box.right) / 2 - (tuplet->start.x + tuplet->end.x) / 2, 0);
        EXPECT_EQ(box.bottom - box.top, 2 * half + (box.bottom - box.top) % 2);
        const std::vector<std::string> calls = draw(tuplet);
        // The transform rounds staff coordinates by adding a half and rounding down.
        auto device = [](int32_t v) { return int32_t(std::floor(double(v) + 0.4999999)); };
        const int32_t x0 = 40 + tuplet->start.x, x1 = 40 + tuplet->end.x, y = 200 + device(tuplet->start.y);
        const int32_t hookFrom = c.below ? y - 4 * u : y, hookTo = c.below ? y : y + 4 * u;
        std::vector<std::string> expected;
        if (c.bracket) {
            // The line breaks for the number: from the left end to the box, from the box on.
            expected = {at("moveTo", x0, y), at("lineTo", 40 + box.left, y), at("moveTo", 40 + box.right, y),
                        at("lineTo", x1, y),
                        "stroke " + std::to_string(x0) + "-" + std::to_string(x0) + " " + std::to_string(hookFrom) +
                            "-" + std::to_string(hookTo),
                        "stroke " + std::to_string(x1) + "-" + std::to_string(x1) + " " + std::to_string(hookFrom) +
                            "-" + std::to_string(hookTo)};
        }
        ASSERT_GE(calls.size(), expected.size() + 1) << c.switches;
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(expected.size())), expected)
            << c.switches;
        EXPECT_EQ(calls.back().rfind("drawText", 0), 0u) << calls.back();
        EXPECT_NE(calls.back().find("3"), std::string::npos) << calls.back();
        staff->clearElements();
    }
    frame.switches = 0;
    // A text takes the number's place; the selection measures its first six characters (on a
    // device that measures real text).
    auto* bitmap = new UBitmap(UPoint(100, 100));
    auto* page = new UOffscreen(bitmap);
    ScoreGraphics onPage(score, page);
    ElementDrawScope measuringText(onPage);
    Tuplet* tuplet = tripletOver(staff, 0, 100, true, steps);
    tuplet->text = CmStr("triplets");
    ScRect bounds;
    ASSERT_EQ(tuplet->getBounds(bounds, 1), 1);
    ScRect selection[1], six, whole;
    const ScPoint points[2] = {tuplet->start, tuplet->end};
    ASSERT_EQ(tuplet->getSelectionRects(bounds, selection), 1);
    scorePainter()->tupletNumberBox(score, six, points, "triple", 0);
    scorePainter()->tupletNumberBox(score, whole, points, "triplets", 0);
    EXPECT_EQ(selection[0], six);
    EXPECT_LT(six.right - six.left, whole.right - whole.left);
    page->release();
    bitmap->release();
    const std::vector<std::string> calls = draw(tuplet);
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().find("triplets"), std::string::npos) << calls.back();
}

TEST_F(ElementDrawing, TupletsOnTheStaff)
{
    zoom(1, 2);
    auto* bitmap = new UBitmap(UPoint(640, 240));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* page = new UOffscreen(bitmap);
    auto* opening = add(new Measure);
    opening->time = staff->time;
    opening->x = 0;
    frame.switches = Tuplet::kSwitchStemSide;
    // Over rising stems, under the heads of falling notes (the line flattened), starting with a
    // rest, and with its text.
    const int8_t rising[3] = {8, 6, 4};
    const int8_t falling[3] = {0, 2, 4};
    tripletOver(staff, 0, 60, true, rising);
    tripletOver(staff, 480, 360, false, falling);
    tripletOver(staff, 960, 660, true, rising, 0x1);
    Tuplet* named = tripletOver(staff, 1440, 900, true, rising);
    named->text = CmStr("3:2");
    auto* final = add(new Measure);
    final->time = staff->end;
    final->x = 1200;
    final->barline = Measure::kFinalBar;
    drawRect(*score, page, URect(0, 0, 640, 240));
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-tuplets");
    page->release();
    bitmap->release();
    frame.switches = 0;
}

TEST_F(ElementDrawing, ABarOnTheStaff)
{
    zoom(1, 2);
    auto* bitmap = new UBitmap(UPoint(560, 200));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* page = new UOffscreen(bitmap);
    auto* opening = add(new Measure);
    opening->time = staff->time;
    opening->x = 0;
    Chord* c1 = chord(60, 480);
    note(c1, 10);
    note(c1, 6)->noteFlags |= Note::kTieForward;
    note(c1, 3);
    Chord* c2 = chord(160, 720);
    note(c2, 6);
    Chord* c3 = chord(260, 480);
    Note* sharp = note(c3, 5);
    sharp->accidental = 4;
    sharp->accidentalColumn = 7;
    rest(chord(360, 480, 0), 3);
    rest(chord(440, 240, 0), 3);
    rest(chord(520, 960, 0), 5);
    rest(chord(620, 360, 0), 3);
    Chord* whole = chord(720, 1920, 0);
    rest(whole, 3)->flags |= Rest::kWholeBar;
    auto* final = add(new Measure);
    final->time = staff->end;
    final->x = 880;
    final->barline = Measure::kFinalBar;
    drawRect(*score, page, URect(0, 0, 560, 200));
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-bar-elements");
    page->release();
    bitmap->release();
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Two sixteenths on one pitch under a level beam, stems up, laid out at the score's zoom.
class PageModeBeams : public ElementDrawing {
protected:
    void SetUp() override
    {
        ElementDrawing::SetUp();
        installScoreElementPainter();
    }
    void TearDown() override
    {
        frame.viewFlags &= ~uint32_t(ScoreFrameState::kPageMode);
        ScoreTransform::state().dragState = 0;
        ElementDrawing::TearDown();
    }
    Chord* group(bool page, int16_t num, int16_t den)
    {
        staff->clearElements();
        frame.viewFlags = page ? (frame.viewFlags | ScoreFrameState::kPageMode)
                               : (frame.viewFlags & ~uint32_t(ScoreFrameState::kPageMode));
        zoom(num, den);
        Chord* a = chord(100, 120, uint16_t(Chord::kNoteChord | Chord::kStemUp | Chord::kBeamGroupHead));
        note(a, 6);
        Chord* b = chord(300, 120, uint16_t(Chord::kNoteChord | Chord::kStemUp));
        b->time = 120;
        note(b, 6)->time = 120;
        a->nextInBeam = b;
        for (Chord* c : {a, b})
            c->stemOffset = c->headWidthUnits();
        engravingOf(*score).layoutGroup(*a);
        return a;
    }
    // Every device call the group's head makes at the score's zoom.
    std::vector<std::string> drawAtZoom(Chord* head)
    {
        device->calls.clear();
        ScoreGraphics ctx(score, device);
        const ScoreZoom z{score->zoomNum, score->zoomDen};
        ScoreTransformSaver saver(&z);
        drawElement(ctx, head);
        return device->calls;
    }
    struct Rect {
        int l, t, r, b;
    };
    static std::vector<Rect> fills(const std::vector<std::string>& calls)
    {
        std::vector<Rect> out;
        for (const std::string& c : calls) {
            Rect r{};
            if (std::sscanf(c.c_str(), "fillRect %d,%d,%d,%d", &r.l, &r.t, &r.r, &r.b) == 4)
                out.push_back(r);
        }
        return out;
    }
    // The rows of the one-pixel lines drawn after a pen change and before a fill (the stems'
    // lines come after the beams).
    static std::vector<int> penLines(const std::vector<std::string>& calls)
    {
        std::vector<int> rows, pending;
        bool afterPen = false;
        for (const std::string& c : calls) {
            int x = 0, y = 0;
            if (c == "setPen") {
                afterPen = true;
                pending.clear();
            } else if (c.rfind("fill", 0) == 0) {
                rows.insert(rows.end(), pending.begin(), pending.end());
                pending.clear();
                afterPen = false;
            } else if (afterPen && std::sscanf(c.c_str(), "moveTo %d,%d", &x, &y) == 2) {
                pending.push_back(y);
            }
        }
        return rows;
    }
};

// In page mode a beam is as thick as whole device pixels at the score's zoom make it (at
// least one), back in score units; outside page mode trunc(factor x unit) at every zoom.
TEST_F(PageModeBeams, TheBeamThicknessIsWholeDevicePixelsInPageModeOnly)
{
    struct Case {
        bool page;
        int16_t num, den;
        int32_t thick, thin;
    };
    // unitCopy 4: 8 and 4 score units; at 3/16 1.5 and 0.75 pixels round to 1, at 1/16 0.5 and
    // 0.25 to none, which counts as one.
    const Case cases[] = {{false, 3, 16, 8, 4}, {true, 1, 1, 8, 4}, {true, 1, 2, 8, 4},
                          {true, 1, 3, 9, 3},   {true, 3, 16, 5, 5}, {true, 1, 16, 16, 16}};
    for (const Case& c : cases) {
        group(c.page, c.num, c.den);
        ScoreEngraving& e = engravingOf(*score);
        EXPECT_EQ(e.beamThickness(2.0f), c.thick) << c.page << " " << c.num << "/" << c.den;
        EXPECT_EQ(e.beamThickness(1.0f), c.thin) << c.page << " " << c.num << "/" << c.den;
    }
}

// Page mode draws the beams in device pixels: t rows (the thickness of the factor, at least
// 2), the second beam t + g rows below the first (g the thickness of 1.0, at least 1) with
// the g rows between them cleared in white first, unless something is being dragged.
TEST_F(PageModeBeams, APageModeBeamStacksByWholePixelsAndClearsItsGap)
{
    struct Case {
        int16_t num, den;
        int32_t dragState;
        int t, g;
    };
    // The default beams are thick (factor 3.0, 12 score units); the gap's factor 1.0 is 4 units.
    // At 1/16 both are one pixel: the beam is drawn two.
    const Case cases[] = {{1, 2, 0, 6, 2}, {1, 3, 0, 4, 1}, {3, 16, 0, 2, 1}, {1, 16, 0, 2, 1}, {1, 2, 1, 6, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den) + " drag " + std::to_string(c.dragState));
        Chord* head = group(true, c.num, c.den);
        ScoreTransform::state().dragState = int16_t(c.dragState);
        const std::vector<std::string> calls = drawAtZoom(head);
        ScoreTransform::state().dragState = 0;
        if (c.dragState) {
            // While dragging (a level beam is then a polygon) no gap is cleared.
            EXPECT_TRUE(penLines(calls).empty());
            continue;
        }
        const std::vector<Rect> beams = fills(calls);
        ASSERT_EQ(beams.size(), 2u);
        EXPECT_EQ(beams[0].b - beams[0].t, c.t);
        EXPECT_EQ(beams[1].b - beams[1].t, c.t);
        EXPECT_EQ(beams[1].t, beams[0].t + c.t + c.g);
        EXPECT_EQ(beams[1].l, beams[0].l);
        std::vector<int> expected;
        for (int k = 1; k <= c.g; ++k)
            expected.push_back(beams[1].t - k);
        EXPECT_EQ(penLines(calls), expected);
    }
}

// A sixteenth's two flag strokes are beam segments: in page mode whole pixels, as thick as its
// beams would be and a beam and a gap apart, the gap cleared first.
TEST_F(PageModeBeams, PageModeFlagStrokesStackByWholePixelsAsBeamsDo)
{
    ScHWHStyleSet::global().flags = 0x4;
    staff->clearElements();
    frame.viewFlags |= ScoreFrameState::kPageMode;
    zoom(1, 2);
    Chord* single = chord(100, 120, uint16_t(Chord::kNoteChord | Chord::kStemUp));
    note(single, 6);
    single->stemOffset = single->headWidthUnits();
    computeStems(*single, 0x4, false);
    const std::vector<std::string> calls = drawAtZoom(single);
    ScHWHStyleSet::global().flags = 0;
    // Thick beams (factor 3.0, 12 units): 6 pixels at a half; the gap's 4 units 2 pixels.
    const std::vector<Rect> strokes = fills(calls);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].b - strokes[0].t, 6);
    EXPECT_EQ(strokes[1].b - strokes[1].t, 6);
    EXPECT_EQ(strokes[1].t, strokes[0].t + 6 + 2);
    EXPECT_EQ(penLines(calls), (std::vector<int>{strokes[1].t - 1, strokes[1].t - 2}));
}

// Outside page mode the second beam lies t + 2u score units below the first, scaled, and no
// gap is cleared.
TEST_F(PageModeBeams, OutsidePageModeTheSecondBeamStacksByScoreUnits)
{
    Chord* head = group(false, 1, 2);
    const std::vector<std::string> calls = drawAtZoom(head);
    const std::vector<Rect> beams = fills(calls);
    ASSERT_EQ(beams.size(), 2u);
    // 12 units thick (+1 row for the inclusive edge), 12 + 2 x 4 apart, scaled by 1/2.
    const ScoreZoom half{1, 2};
    ScoreTransformSaver saver(&half);
    const int32_t y = head->stem.y;
    EXPECT_EQ(beams[0].b - beams[0].t, ScoreTransform::scale(y + 12) - ScoreTransform::scale(y) + 1);
    EXPECT_EQ(beams[1].t - beams[0].t, ScoreTransform::scale(y + 20) - ScoreTransform::scale(y));
    EXPECT_TRUE(penLines(calls).empty());
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Beamed groups of sixteenths, 32nds and mixed values in page mode at half size: every beam
// whole pixels thick, the gaps between stacked beams clear.
TEST_F(PageModeBeams, PageModeBeamsOnTheStaff)
{
    frame.viewFlags |= ScoreFrameState::kPageMode;
    zoom(1, 2);
    auto* bitmap = new UBitmap(UPoint(560, 200));
    bitmap->fillColor(UColor(UColor::kWhite));
    auto* page = new UOffscreen(bitmap);
    staff->clearElements();
    auto* opening = add(new Measure);
    opening->time = staff->time;
    opening->x = 0;
    struct Group {
        int32_t x;
        int32_t duration[4];
        int8_t steps[4];
        bool up;
    };
    const Group groups[] = {{60, {120, 120, 120, 120}, {8, 7, 6, 5}, true},
                            {300, {60, 60, 60, 60}, {9, 9, 9, 9}, true},
                            {540, {240, 120, 120, 240}, {2, 3, 1, 4}, false},
                            {780, {180, 60, 120, 120}, {1, 2, 3, 0}, false}};
    for (const Group& g : groups) {
        Chord* head = nullptr;
        Chord* before = nullptr;
        int32_t at = 0;
        for (int32_t i = 0; i < 4; ++i) {
            Chord* c = chord(g.x + 50 * i, g.duration[i],
                             uint16_t(Chord::kNoteChord | (g.up ? Chord::kStemUp : 0) | (i == 0 ? Chord::kBeamGroupHead : 0)));
            c->time = at;
            at += g.duration[i];
            note(c, g.steps[i]);
            c->stemOffset = c->headWidthUnits();
            if (before)
                before->nextInBeam = c;
            else
                head = c;
            before = c;
        }
        engravingOf(*score).layoutGroup(*head);
    }
    auto* final = add(new Measure);
    final->time = staff->end;
    final->x = 960;
    final->barline = Measure::kFinalBar;
    // The elements one by one (a page of its own is not needed for the beams).
    {
        ScoreGraphics ctx(score, page);
        const ScoreZoom half{1, 2};
        ScoreTransformSaver saver(&half);
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            drawElement(ctx, e);
    }
    testing::expectGolden(*bitmap->getPixels(), LUMETRA_SCORE_DRAW_TEST_DATA, "score-page-mode-beams");
    page->release();
    bitmap->release();
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::test
