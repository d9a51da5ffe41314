/*
 * Places, draws and edits single-glyph marks, free at a tick or attached to a chord, and the
 * system separator. The glyph code, size and offset live in the event's record, and layout turns
 * them into x and y. Measuring and drawing read shared glyph dimensions, so a scoped state object
 * sets these for one mark and puts them back at the end. Edits clone the record and replace it
 * through the placement helpers, and the last function registers the other symbol classes along
 * with these.
 */
#include "score/symbols/ScGrafic.h"
#include "score/symbols/GlobalTexts.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/Slurs.h"
#include "score/symbols/TimeSignature.h"

#include "foundation/object/FClass.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScSymbolPalette.h"
#include "score/elements/Chord.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreEventInsert.h"
#include "score/model/ScoreSeams.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "score/symbols/ArpeggioPedal.h"
#include "score/symbols/BarNumbers.h"
#include "score/symbols/Braces.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/SymbolPlacement.h"

#include <cmath>

namespace lumetra {

namespace {

// The display modes in which the pedal marks 'Y' and 'y' follow a drag.
constexpr int16_t kDragModes[2] = {1, 12};
// Compared with the record's glyph code, not with the character drawn.
constexpr int16_t kPedalCodes[2] = {88, 89};

// Makes a mark's record for the score's insert command: at x 0, the given y in relative units.
class GraficInserter : public ScoreEventInsert {
public:
    GraficInserter(Voice& staff, int32_t tick, ScPoint at, uint8_t glyph, int8_t size, bool automatic)
        : ScoreEventInsert(&staff, kElScGrafic, tick, at, automatic, 0), glyph_(glyph), size_(size),
          automatic_(automatic)
    {
    }
    ScAttrib* makeAttribute(ScEventRef*) override
    {
        // An automatic mark ignores the click's height: it starts at 0 with the vertical flag set,
        // and layoutOn() finds its y from the chord.
        const float y = automatic_ ? 0.0f : float(position.y);
        return new ScCoordAttrib(0.0f, automatic_ ? ScCoord::kAutoVertical : int16_t(0), size_, glyph_,
                                 ScCoord::scaleToRelative(y, symbols::staffSize(staff)));
    }
    int16_t getEventKind() const override { return ScCoordAttrib::kKind; }

private:
    uint8_t glyph_;
    int8_t size_;
    bool automatic_;
};

// Inserts a mark for the palette and for copies alike. The result is the chord or the staff that
// received it, not the new element; null means nothing was inserted.
El* insertGlyph(Score& score, Voice& staff, int16_t character, int8_t size, bool attached, ScPoint at)
{
    // A negative code means the character has no entry in the glyph table, so no record could name
    // it.
    const int16_t code = GraphicGlyphs::codeOf(character);
    if (code < 0 || !score.mode)
        return nullptr;
    Chord* chord = nullptr;
    int32_t tick = 0;
    // An attached mark needs a chord under the pointer, a free one only a tick. The assignment
    // inside the condition is intended and sets chord for the code below.
    if (attached ? !(chord = symbols::chordUnder(staff, at.x)) : !symbols::tickUnder(staff, at.x, tick))
        return nullptr;
    // An attached mark goes on the first note of the chord that starts an event of its own.
    El* note = chord ? ScoreEventInsert::firstUntiedNote(*chord) : nullptr;
    if (chord && !note)
        return nullptr;
    // The attached mark takes its note's start tick, not the one under the pointer, so it belongs
    // to the note's event even after an inexact click.
    GraficInserter inserter(staff, chord ? note->getEventRef()->getStartTicks() : tick, at, uint8_t(code), size,
                            attached);
    // The window builds the staff anew after the gesture and selects the new mark there.
    inserter.insertElement = false;
    inserter.create(note ? note->getEventRef() : nullptr);
    if (!inserter.made().getEvent())
        return nullptr;
    // Counted only once the event exists, so a failed insert leaves the chord's count unchanged.
    if (chord)
        ++chord->symbolCount;
    return chord ? static_cast<El*>(chord) : &staff;
}

} // namespace

// --- ScGlyphFontState -------------------------------------------------------------------------

ScGlyphFontState::ScGlyphFontState(const Score& score)
    : dims_(ScDimInfo::current()), savedPercent_(dims_->percent), savedGlyphSize_(dims_->dims[kGlyphSizeDim])
{
    // Sets the shared dimensions to the score's size: at 50 percent the glyph size is 24 units
    // instead of 48. The old values were saved in the initializer list, before this overwrites
    // them.
    dims_->percent = score.sizePercent;
    dims_->dims[kGlyphSizeDim] = int16_t(48 * int32_t(scoreUnit()) * score.sizePercent / 100);
}

ScGlyphFontState::ScGlyphFontState(int32_t code, int8_t size)
    : dims_(ScDimInfo::current()), savedPercent_(dims_->percent), savedGlyphSize_(dims_->dims[kGlyphSizeDim])
{
    // The separator is always measured at 100 percent, whatever size was set before.
    if (code == GraphicGlyphs::kSeparatorCode) {
        dims_->percent = 100;
        dims_->dims[kGlyphSizeDim] = int16_t(48 * int32_t(scoreUnit()));
    } else if (size != 0 && size != 48) {
        // A size of 24 gives a glyph size of 24 space units and 50 percent. Sizes 0 and 48 change
        // nothing and keep the dimensions in force; the percentage is cut to a whole number, so 20
        // gives 41.
        dims_->dims[kGlyphSizeDim] = int16_t(size * dims_->dims[ScDimInfo::kSpaceUnit]);
        dims_->percent = int16_t(size * 100 / 48);
    }
}

// Restores what this object found. Nested objects must therefore end in reverse order, as locals
// do, or an inner one would put back stale values.
ScGlyphFontState::~ScGlyphFontState()
{
    dims_->percent = savedPercent_;
    dims_->dims[kGlyphSizeDim] = savedGlyphSize_;
}

bool graficGlyphBox(int16_t character, ScRect& out)
{
    ScorePainter* painter = scorePainter();
    return painter && painter->graphicGlyphBox(character, out);
}

// --- ScGrafic ---------------------------------------------------------------------------------

ScGrafic::ScGrafic(const ScEventRef* ref) : El(ref)
{
    if (ref && ref->getAttached())
        flags |= uint32_t(kAttached) | uint32_t(kVoiceBound);
}

bool ScGrafic::accept(ElVisitor& visitor) { return visitor.visitScGrafic(this); }

// Never returns null: an element without an event, or with another kind of record, gets one
// default record shared by all such elements. A value written to that record would show in each of
// them.
ScCoordAttrib* ScGrafic::getGraficData() const
{
    if (eventRef)
        if (auto* record = dynamic_cast<ScCoordAttrib*>(eventRef->getScoreData(-1)))
            return record;
    static ScCoordAttrib* fallback = new ScCoordAttrib();
    return fallback;
}

// Some glyphs have another form below the staff, chosen when y is past the staff's middle. With
// top 0 and bottom 40, a mark at y 25 counts as below. Before the first layout no staff is known,
// and the form for above is used.
int16_t ScGrafic::shownCharacter() const
{
    const ScCoordAttrib* data = getGraficData();
    const Voice* staff = layoutStaff_;
    int32_t bottom = 0;
    const int32_t top = staff ? staff->staffTop(bottom) : 0;
    return GraphicGlyphs::characterAt(data->glyph, staff && y > float(top + bottom) / 2.0f);
}

int16_t ScGrafic::getLayer() const { return eventRef ? GraphicGlyphs::layer(getGraficData()->glyph) : int16_t(2); }

uint16_t ScGrafic::getBounds(ScRect& out, int16_t mode)
{
    const ScCoordAttrib* data = getGraficData();
    // Has to be a named local that lives until the box is measured; a temporary would restore the
    // old dimensions at the end of its own statement.
    ScGlyphFontState size(data->glyph, data->size);
    if (!graficGlyphBox(shownCharacter(), out))
        return 0;
    if (mode > 0)
        out.offset(int32_t(x), int32_t(y));
    return 1;
}

void ScGrafic::draw(const ScRect&)
{
    ScorePainter* painter = scorePainter();
    if (!painter)
        return;
    const ScCoordAttrib* data = getGraficData();
    ScGlyphFontState size(data->glyph, data->size);
    // An accent placed by hand, not by its note, shows in the score's colour 12.
    if (isAttached() && !(flags & kPlacedByNote))
        painter->setScoreColour(2, 12);
    painter->drawGraphicGlyph(shownCharacter(), int32_t(x), int32_t(y));
}

bool ScGrafic::prepareLayout(ScLayoutContext& context)
{
    Voice* staff = context.staff ? context.staff : getStaff();
    if (staff)
        layoutOn(staff);
    return true;
}

// Finds x and y for the staff, which must not be null. An attached mark with the automatic flag is
// set against its chord; others use the stored offset, from the chord's x if there is one and else
// from the tick's.
void ScGrafic::layoutOn(Voice* staff)
{
    // Kept because shownCharacter() needs the staff's middle when the mark is measured or drawn
    // later.
    layoutStaff_ = staff;
    if (!eventRef) {
        y = 0.0f;
        x = float(symbols::tickX(*staff, time));
        return;
    }
    ScCoordAttrib* data = getGraficData();
    const int16_t size = symbols::staffSize(staff);
    ScCoord page;
    page.copyScaled(data->coord, size, false);
    Chord* chord = isAttached() ? symbols::chordBefore(this) : nullptr;
    if ((data->coord.flags & ScCoord::kAutoVertical) && chord) {
        // Above the heads when the stem points down, else below them.
        const bool above = !(chord->chordFlags & Chord::kStemUp);
        const int32_t edge = chord->attachY(above, 1);
        ScRect box;
        ScGlyphFontState glyphSize(data->glyph, data->size);
        const int32_t middle = [&] {
            int32_t bottom = 0;
            const int32_t top = staff->staffTop(bottom);
            return (top + bottom) / 2;
        }();
        // Chosen from the chord's edge, since the mark's own y depends on this glyph's box and
        // isn't known yet.
        const int16_t character = GraphicGlyphs::characterAt(data->glyph, !above && edge > middle);
        if (!graficGlyphBox(character, box))
            box = ScRect{0, 0, 0, 0};
        // Makes the glyph's box touch the edge. Above, with edge 40 and box.bottom 2, y becomes 38
        // and the box ends at 40; below, with edge 60 and box.top -10, y becomes 70 and the box
        // starts at 60. If the glyph can't be measured, y is the edge itself.
        page.y = float(above ? edge - box.bottom : edge - box.top);
        // Layout writes the y it found into the event's record directly, with no clone and no undo
        // step.
        data->coord.setRelativeY(size, page.y);
        flags |= kPlacedByNote;
    } else {
        // Cleared again when the mark no longer follows its note, because draw() picks the colour
        // by this flag.
        flags &= ~uint32_t(kPlacedByNote);
    }
    y = page.y;
    // Recomputed from the tick at every layout: the offset is never added twice.
    x = float(chord ? int32_t(chord->x) : symbols::tickX(*staff, time)) + page.x;
}

uint16_t ScGrafic::supports(int16_t code)
{
    switch (code) {
    case 1:
    case 7:
        return isAttached();
    case 6:
        return 1;
    case 10: {
        const ScCoordAttrib* data = getGraficData();
        Score* score = getScore();
        const bool pedal = data->glyph == kPedalCodes[0] || data->glyph == kPedalCodes[1];
        // Only the two pedal glyphs answer yes, and only in one of the two display modes that
        // allow the drag.
        return pedal && score && (score->displayMode == kDragModes[0] || score->displayMode == kDragModes[1]);
    }
    default:
        return 0;
    }
}

// An attached mark is visible whatever its placement bits say; a free one only while none of them
// is set.
bool ScGrafic::isVisible() const { return isAttached() || !(flags & kPlacementBits); }

// Moves the glyph one place along the ladder of dynamics. A glyph that isn't on the ladder, or a
// step for which the ladder has no character, returns false and leaves the record alone.
bool ScGrafic::stepDynamic(Score& score, int32_t step)
{
    const ScCoordAttrib* data = getGraficData();
    const int16_t position = GraphicGlyphs::ladderPosition(data->glyph);
    const int16_t character = position < 0 ? int16_t(-1) : GraphicGlyphs::ladderCharacter(position + step);
    if (character < 0 || !score.mode || !eventRef)
        return false;
    auto* copy = static_cast<ScCoordAttrib*>(data->clone());
    copy->glyph = uint8_t(GraphicGlyphs::codeOf(character));
    symbols::replaceRecord(*this, score, copy, "Set Dynamic");
    return true;
}

// Returns false without a mode, an event or a staff, and clones nothing then. Whether the mark is
// attached is passed on to the helper that moves it.
bool ScGrafic::moveBy(Score& score, int32_t dx, int32_t dy)
{
    if (!score.mode || !eventRef || !getStaff())
        return false;
    auto* copy = static_cast<ScCoordAttrib*>(getGraficData()->clone());
    symbols::moveMark(*this, score, copy, copy->coord, dx, dy, isAttached());
    return true;
}

El* ScGrafic::insertMark(Score& score, Voice& staff, const ScGraficSymbol& symbol, ScPoint at)
{
    // A negative placement code marks the symbols that attach to a chord. Size 0 leaves the glyph
    // at the score's normal size.
    return insertGlyph(score, staff, symbol.graphicCode, 0, symbol.placementCode < 0, at);
}

El* ScGrafic::copyTo(Score& score, Voice& staff, ScPoint at)
{
    const ScCoordAttrib* data = getGraficData();
    // Passes on the glyph's basic character, not the form shown at present, so the copy picks its
    // own form for the place where it lands.
    return insertGlyph(score, staff, GraphicGlyphs::character(data->glyph), data->size, isAttached(), at);
}

intptr_t ScGrafic::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    Voice* staff = action.staff ? action.staff : getStaff();
    if (!score)
        return 0;
    switch (action.code) {
    case kInsert:
    case kInsertAt: {
        const auto* symbol = static_cast<const ScSymbol*>(action.symbol);
        const auto* grafic = dynamic_cast<const ScGraficSymbol*>(symbol);
        return grafic && staff ? reinterpret_cast<intptr_t>(insertMark(*score, *staff, *grafic, action.staffPoint)) : 0;
    }
    case kDelete:
        symbols::deleteMark(*this, *score, isAttached());
        return reinterpret_cast<intptr_t>(this);
    case kMove:
    case kDrag:
        // The result of moveBy() is not passed on: the action returns the mark even if nothing
        // could be moved.
        moveBy(*score, action.moveDelta.x, action.moveDelta.y);
        return reinterpret_cast<intptr_t>(this);
    case kCopy: {
        if (!staff)
            return 0;
        const ScPoint at{action.staffPoint.x + action.moveDelta.x, action.staffPoint.y + action.moveDelta.y};
        return reinterpret_cast<intptr_t>(copyTo(*score, *staff, at));
    }
    case kNothing:
        return reinterpret_cast<intptr_t>(this);
    case kDynamicUp:
    case kDynamicDown:
        stepDynamic(*score, action.code == kDynamicUp ? 1 : -1);
        return 0;
    default:
        return 0;
    }
}

// --- SysSep -----------------------------------------------------------------------------------

SysSep::SysSep() : data(0.0f, ScCoord::kAutoVertical, 0, uint8_t(GraphicGlyphs::kSeparatorCode), 0.0f)
{
    flags |= kPurge;
}

bool SysSep::accept(ElVisitor& visitor) { return visitor.visitSysSep(this); }

uint16_t SysSep::getBounds(ScRect& out, int16_t mode)
{
    ScGlyphFontState size(data.glyph, data.size);
    // Uses the plain character: there is no form for above or below to choose here.
    if (!graficGlyphBox(GraphicGlyphs::character(data.glyph), out))
        return 0;
    if (mode > 0)
        out.offset(int32_t(x), int32_t(y));
    return 1;
}

void SysSep::draw(const ScRect&)
{
    ScGlyphFontState size(data.glyph, data.size);
    if (ScorePainter* painter = scorePainter())
        painter->drawGraphicGlyph(GraphicGlyphs::character(data.glyph), int32_t(x), int32_t(y));
}

// Computed from the record's offset and the given point each time, so repeated layouts don't add
// up.
void SysSep::layoutAt(int32_t separatorX, int32_t separatorY)
{
    x = data.coord.x + float(separatorX);
    y = data.coord.y + float(separatorY);
}

void registerGraficClasses()
{
    registerClass<ScGrafic>(El::classRecord(), &createDefaultInstance<ScGrafic>);
    registerClass<SysSep>(El::classRecord(), &createDefaultInstance<SysSep>);
    // The calls from here on register the symbols of the neighbouring modules, so one call to this
    // function covers them all.
    registerGraphicSymbols();
    registerTextSymbol();
    registerArpeggioPedalClasses();
    registerBarNumberClasses();
    registerBraceClasses();
    registerTimeSignSymbol();
    registerSlurClasses();
    registerLineClasses();
    registerRehearsalClasses();
    registerGlobalTextClasses();
}

} // namespace lumetra
