/*
 * Keeps two score marks in step with their stored event data: an arpeggio sign before a chord, and
 * a pedal mark drawn from a controller event. An edit enters through handleAction, which inserts
 * an event through a small inserter object or swaps the attached record through a command.
 * prepareLayout then turns the record back into page values in x, y and, for the arpeggio, height.
 * Bounds, hit tests and drawing work from those fields, so they need a layout first. Stored values
 * are relative to the staff size, so each path converts on the way in and out.
 */
#include "score/symbols/ArpeggioPedal.h"

#include "foundation/object/FClass.h"
#include "midi/data/MMidiEvent.h"
#include "score/elements/Chord.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/data/ScAttribCommands.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/symbols/GraphicGlyphs.h"
#include "score/symbols/HandleTracker.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>

namespace lumetra {

namespace {

// Bounds every type check and sizes the palette glyph table, so a new arpeggio type needs both
// this count and a table entry.
constexpr int16_t kTypeCount = 8;
// The staff size at which a stored arpeggio height equals its height on the page.
constexpr int16_t kSize16 = 16;

int32_t drawingUnit() { return int32_t(scoreUnit()); }

// A glyph's box (zero without the drawing layer).
ScRect glyphBox(int16_t glyph)
{
    ScRect r{0, 0, 0, 0};
    // A failed lookup clears the box again, so nothing it may have written reaches the callers.
    if (!graficGlyphBox(glyph, r))
        r = ScRect{0, 0, 0, 0};
    return r;
}

// Can be 0 when there is no glyph box, so callers that divide by it or step by it have to guard
// against that.
int32_t glyphHeight(int16_t glyph)
{
    const ScRect r = glyphBox(glyph);
    return r.bottom - r.top;
}

// Wavy and repeated signs are as wide as their glyph, feet and arrows a fixed number of units. The
// default branch also takes types out of range; getBounds and reserveSpace filter those out
// beforehand.
int32_t typeWidth(int16_t type)
{
    switch (type) {
    case ScArpeggio::kWave:
    case ScArpeggio::kWaveTop:
    case ScArpeggio::kWaveBottom: {
        const ScRect r = glyphBox(ScArpeggio::kWaveGlyph);
        return r.right - r.left;
    }
    case ScArpeggio::kFootBottom:
    case ScArpeggio::kFootTop:
        return 6 * drawingUnit();
    case ScArpeggio::kArrowUp:
    case ScArpeggio::kArrowDown:
        return 8 * drawingUnit();
    default: {
        const ScRect r = glyphBox(ScArpeggio::kRepeatGlyph);
        return r.right - r.left;
    }
    }
}

// The first chord after the element in its list, none past the list's end.
Chord* chordAfter(El* element)
{
    // Placeholders are stepped over here, while arpeggioChord gives up at one. Starting at next
    // keeps the element itself out of the search.
    for (El* e = element->next; e && !e->isListEnd(); e = e->next)
        if (e->getKind() == kElChord && !(e->flags & Chord::kPlaceholder))
            return static_cast<Chord*>(e);
    return nullptr;
}

// The chord at or after the tick in the staff that an arpeggio may stand before: the walk
// stops at a placeholder (none) or at a chord with a shown note.
Chord* arpeggioChord(Voice& staff, int32_t tick)
{
    for (El* e = staff.next; e && !e->isListEnd(); e = e->next) {
        // The time test comes first, so a placeholder before the tick does not end the search.
        if (e->time < tick || e->getKind() != kElChord)
            continue;
        if (e->flags & Chord::kPlaceholder)
            return nullptr;
        auto* chord = static_cast<Chord*>(e);
        bool shown = false;
        // A chord whose notes are all hidden does not count, and the walk goes on to the next one.
        chord->forEachMember([&shown](El* m) { shown = shown || (m->isKindOf(kElNote) && !m->isHidden()); });
        if (shown)
            return chord;
    }
    return nullptr;
}

// Hands insertScoreEvent the staff, the event kind and a freshly made record. It holds the staff
// by reference, so it must not outlive it.
class ArpeggioInserter : public ScEventInserter {
public:
    ArpeggioInserter(Voice& staff, float x, float y, int32_t height, int16_t type)
        : staff_(staff), x_(x), y_(y), height_(height), type_(type)
    {
    }
    ScAttrib* createData(const ScEventRef&) override { return makeArpAttrib(staff_, x_, y_, height_, type_); }
    int16_t getEventKind() const override { return ScArpAttrib::kKind; }
    Voice* getStaff() const override { return &staff_; }

private:
    Voice& staff_;
    float x_, y_;
    int32_t height_;
    int16_t type_;
};

// The drop point picks a tick, the tick picks a chord, and the event goes in at the chord's time
// rather than at the tick. Nothing is inserted without an edit mode, with a type outside 0 to 7,
// off the staff or when no suitable chord follows.
bool insertArpeggio(Score& score, Voice& staff, int16_t type, int32_t height, ScPoint at)
{
    int32_t tick = 0;
    if (!score.mode || type < 0 || type >= kTypeCount || !symbols::tickUnder(staff, at.x, tick))
        return false;
    Chord* chord = arpeggioChord(staff, tick);
    if (!chord)
        return false;
    // The arpeggio stands where it was dropped: its offset from its place before the chord.
    const float offset = float(at.x) - (chord->x - float(chord->leftExtent + chord->accidentalWidth));
    // The offset is relative to the chord but y is a plain staff position, which is how
    // prepareLayout reads them back. For a drop at x 100 before a chord at 130 with left extent 8
    // and accidental width 6, the base is 116 and the offset -16.
    ArpeggioInserter inserter(staff, offset, float(at.y), height, type);
    return insertScoreEvent(inserter, chord->time, 0, nullptr).getEvent() != nullptr;
}

// A handle of an arpeggio: it stays on the sign's line and at least the least gap from the
// other end; the sign shows the new top and height while the button is held.
class ArpeggioHandleTracker : public HandleTracker {
public:
    ArpeggioHandleTracker(ScArpeggio& arpeggio, ScPoint points[2], int16_t handle)
        : HandleTracker(arpeggio, points, 2, handle), arpeggio_(arpeggio)
    {
    }
    bool update(const ScPoint& point) override
    {
        ScPoint* p = points();
        const int32_t gap = ScArpeggio::kMinHandleGap * drawingUnit();
        // The handle keeps its own x, so sideways mouse movement has no effect.
        ScPoint at{p[index()].x, point.y};
        // With a unit of 1 the gap is 9: if the top is at 20, a bottom handle dragged to 25 is
        // held at 29. The top handle is limited the same way from below.
        if (index() == 1)
            at.y = std::max(at.y, p[0].y + gap);
        else
            at.y = std::min(at.y, p[1].y - gap);
        if (!HandleTracker::update(at))
            return false;
        // The sign itself is changed as a preview; resize puts the old values back once tracking
        // ends.
        arpeggio_.y = float(p[0].y);
        arpeggio_.height = int16_t(std::clamp<int32_t>(p[1].y - p[0].y, 0, INT16_MAX));
        return true;
    }

private:
    ScArpeggio& arpeggio_;
};

// Unlike the arpeggio inserter it also creates the MIDI event, since a pedal is played as well as
// drawn.
class PedalInserter : public ScEventInserter {
public:
    PedalInserter(Voice& staff, bool down, float y) : staff_(staff), down_(down), y_(y) {}
    ScAttrib* createData(const ScEventRef&) override
    {
        auto* record = new ScDamperAttrib();
        // Just the height is stored. The horizontal place comes from the event's time at each
        // layout.
        record->coord.flags = 0;
        record->coord.y = ScCoord::scaleToRelative(y_, symbols::staffSize(&staff_));
        return record;
    }
    int16_t getEventKind() const override { return -1; }
    MEvent* createEvent() override
    {
        // 127 and 0 match adjustToEvent, which reads any value other than 0 as down.
        return new MMidiController(DamperPedal::kController, down_ ? 127 : 0);
    }
    Voice* getStaff() const override { return &staff_; }

private:
    Voice& staff_;
    bool down_;
    float y_;
};

} // namespace

// --- records --------------------------------------------------------------------------------

ScArpAttrib* makeArpAttrib(const Voice& staff, float x, float y, int32_t height, int16_t type)
{
    // The caller receives a new record and must pass it on or release it.
    const int16_t size = symbols::staffSize(&staff);
    auto* record = new ScArpAttrib();
    record->coord.set(x, 0, y);
    record->coord.toRelative(size);
    // Heights are stored as if the staff had size 16: 27 on a staff of size 8 is stored as 54, and
    // prepareLayout gets 54 * 8 / 16 = 27 back. Size 0 keeps the height as it is, which avoids a
    // division by zero.
    record->value1 = int16_t(size == kSize16 || size == 0 ? height : height * kSize16 / size);
    record->value2 = type;
    return record;
}

ScArpAttrib* getArpAttrib(const El& element)
{
    // Null both without an event and when the event's data is of another class, so callers have to
    // test the result.
    return element.eventRef ? dynamic_cast<ScArpAttrib*>(element.eventRef->getScoreData(-1)) : nullptr;
}

// This is the stored height for staff size 16, not the page height held in the sign's height
// field.
int16_t getArpHeight(const El& element)
{
    const ScArpAttrib* record = getArpAttrib(element);
    return record ? record->value1 : int16_t(0);
}

// --- ScArpeggio -----------------------------------------------------------------------------

bool ScArpeggio::accept(ElVisitor& visitor) { return visitor.visitArpeggio(this); }

// Read from the record on each call, so a replaced record takes effect without a cached type to
// refresh.
int16_t ScArpeggio::type() const
{
    const ScArpAttrib* record = getArpAttrib(*this);
    return record ? record->value2 : int16_t(-1);
}

int32_t ScArpeggio::repeatStep() const
{
    // A font whose repeated glyph is not taller than the overlap would never advance: the
    // glyph's own height is the step then.
    const int32_t glyph = glyphHeight(kRepeatGlyph);
    // With staff size 1 a glyph 30 high gives a step of 13. With size 2 the difference is -4, so
    // the step falls back to 30. A glyph without a box gives 1, which keeps the loops and
    // divisions that use the step valid.
    const int32_t step = glyph - 17 * symbols::staffSize(staff_);
    return step > 0 ? step : std::max<int32_t>(glyph, 1);
}

uint16_t ScArpeggio::getBounds(ScRect& out, int16_t mode)
{
    const int16_t t = type();
    if (t < 0 || t >= kTypeCount)
        return 0;
    int32_t h = height;
    if (t == kRepeated) {
        // The repeated sign is rounded up to a whole number of step pairs: with a step of 10, a
        // height of 45 becomes 60. The stored height is left alone.
        const int32_t twice = 2 * repeatStep();
        h = (h + twice - 1) / twice * twice;
    }
    // Mode 0 leaves the box at the sign's own origin, and modes from 1 up move it to its place on
    // the staff.
    out = ScRect{0, 0, typeWidth(t), h};
    if (mode >= 1)
        out.offset(int32_t(x), int32_t(y));
    if (mode == 2)
        out.top = out.bottom = 0;
    return 2;
}

void ScArpeggio::draw(const ScRect&)
{
    ScorePainter* painter = scorePainter();
    ScRect r;
    // A missing record gives type -1 and so no bounds, which means nothing is drawn.
    if (!painter || !getBounds(r, 1))
        return;
    const int16_t t = type();
    const int32_t u = drawingUnit();
    const float line = 1.0f;
    switch (t) {
    case kWave:
    case kWaveTop:
    case kWaveBottom: {
        const ScRect box = glyphBox(kWaveGlyph);
        // At least 1, or the loop below would never end for a glyph with an empty box.
        const int32_t step = std::max<int32_t>(box.bottom - box.top, 1);
        int32_t at = r.top;
        if (t == kWaveTop) {
            // The wave goes on right under the end glyph.
            const ScRect end = glyphBox(kTopEnd);
            painter->drawGraphicGlyph(kTopEnd, r.left, at - end.top);
            at += std::max<int32_t>(end.bottom - end.top, 1);
        }
        // The bottom-ended wave stops one step early to leave room for its end glyph. From 0 to 30
        // with a step of 10, the plain wave draws at 0, 10 and 20; this one draws at 0 and 10,
        // then the end at 20. The 1 taken off keeps a single leftover unit from adding another
        // wave.
        const int32_t last = t == kWaveBottom ? r.bottom - 1 - step : r.bottom - 1;
        // Subtracting the box's top puts the glyph's upper edge, not its origin, at the running
        // position.
        for (; at < last; at += step)
            painter->drawGraphicGlyph(kWaveGlyph, r.left, at - box.top);
        if (t == kWaveBottom)
            painter->drawGraphicGlyph(kBottomEnd, r.left, at - glyphBox(kBottomEnd).top);
        break;
    }
    case kFootBottom:
    case kFootTop: {
        painter->drawSymbolLine(r.left, r.top, r.left, r.bottom, line);
        const int32_t foot = t == kFootBottom ? r.bottom : r.top;
        painter->drawSymbolLine(r.left, foot, r.right, foot, line);
        break;
    }
    case kArrowUp:
    case kArrowDown: {
        // Half of the 8 units that typeWidth gives an arrow, so the shaft runs down the middle of
        // the bounds.
        const int32_t mid = r.left + 4 * u;
        painter->drawSymbolLine(mid, r.top, mid, r.bottom, line);
        const int32_t tip = t == kArrowUp ? r.top : r.bottom;
        // The barbs start 6 units from the tip, towards the other end of the shaft.
        const int32_t back = t == kArrowUp ? r.top + 6 * u : r.bottom - 6 * u;
        painter->drawSymbolLine(r.left, back, mid, tip, line);
        painter->drawSymbolLine(mid, tip, r.left + 8 * u, back, line);
        break;
    }
    case kRepeated: {
        const int32_t step = repeatStep();
        const int32_t top = glyphBox(kRepeatGlyph).top;
        // Stops more than one step short of the bottom, because each glyph is normally taller than
        // the step and reaches past it. From 0 to 60 with a step of 10, glyphs start at 0, 10, 20,
        // 30 and 40.
        for (int32_t at = r.top; at < r.bottom - 1 - step; at += step)
            painter->drawGraphicGlyph(kRepeatGlyph, r.left, at - top);
        break;
    }
    default:
        break;
    }
}

bool ScArpeggio::prepareLayout(ScLayoutContext& context)
{
    // The context's staff wins over the element's own. Without a staff or a record, the previous
    // position and height stay.
    Voice* staff = context.staff ? context.staff : getStaff();
    const ScArpAttrib* record = getArpAttrib(*this);
    if (!staff || !record)
        return true;
    // Kept for repeatStep, which needs the staff size when bounds are asked for outside a layout.
    staff_ = staff;
    const int16_t size = symbols::staffSize(staff);
    // From the chord it stands before, else from its own tick: the offset is added once.
    const Chord* chord = chordAfter(this);
    const float base = chord ? chord->x - float(chord->leftExtent + chord->accidentalWidth)
                             : float(symbols::tickX(*staff, time));
    ScCoord page;
    page.copyScaled(record->coord, size, false);
    x = base + page.x;
    y = page.y;
    // The inverse of the scaling in makeArpAttrib; the two must change together.
    height = int16_t(size == kSize16 ? record->value1 : record->value1 * size / kSize16);
    return true;
}

int32_t ScArpeggio::reserveSpace(int32_t symbolSpacing)
{
    const int16_t t = type();
    // Feet and arrows take no room, and neither does a sign without a record.
    if (t != kWave && t != kWaveTop && t != kWaveBottom && t != kRepeated)
        return 0;
    return symbolSpacing + typeWidth(t);
}

void ScArpeggio::adjustLayout(ScLayoutContext& context)
{
    if (!context.chord)
        return;
    const int32_t room = reserveSpace(0);
    // The sum is capped so that it cannot wrap in 16 bits. The room is added on every call, so a
    // second call on the same extent would widen it twice.
    context.chord->leftExtent = int16_t(std::min<int32_t>(context.chord->leftExtent + room, INT16_MAX));
}

// Insertions answer the staff, changes and hits answer this element, and 0 means that nothing was
// done or hit.
intptr_t ScArpeggio::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    Voice* staff = action.staff ? action.staff : getStaff();
    if (!score)
        return 0;
    const int32_t newHeight = kNewHeight * drawingUnit();
    switch (action.code) {
    case 1:
    case 11: {
        // The cast gives null for a palette symbol of another class, and the action is then
        // refused.
        const auto* symbol = dynamic_cast<const ArpeggioSymbol*>(static_cast<const ScSymbol*>(action.symbol));
        return symbol && staff && insertArpeggio(*score, *staff, symbol->subtype, newHeight, action.staffPoint)
                   ? reinterpret_cast<intptr_t>(staff)
                   : 0;
    }
    case 2:
        symbols::deleteMark(*this, *score, false);
        return reinterpret_cast<intptr_t>(this);
    case 3:
    case 10: {
        const ScArpAttrib* record = getArpAttrib(*this);
        Voice* own = getStaff();
        if (!record || !own)
            return 0;
        ScCoord page;
        // The stored offset is brought to page units before the mouse delta is added, then
        // makeArpAttrib scales the sum back. Using x here instead would count the chord's position
        // twice.
        page.copyScaled(record->coord, symbols::staffSize(own), false);
        ScArpAttrib* copy = makeArpAttrib(*own, page.x + float(action.moveDelta.x), page.y + float(action.moveDelta.y),
                                          height, record->value2);
        symbols::replaceRecord(*this, *score, copy, "Move Arpeggio");
        return reinterpret_cast<intptr_t>(this);
    }
    case 4:
        // The additional sign takes this one's type but starts at the standard height, and it
        // looks for its own chord at the new place.
        return staff && insertArpeggio(*score, *staff, type(), newHeight,
                                       {int32_t(x) + action.moveDelta.x, int32_t(y) + action.moveDelta.y})
                   ? reinterpret_cast<intptr_t>(staff)
                   : 0;
    case 5: {
        // The handle under the mouse, the bottom one first.
        ScRect handles[2];
        // The count is 0 when the sign has no bounds; the loop is then skipped and the unset boxes
        // are never read.
        const int16_t count = getHitRects(handles);
        for (int16_t i = int16_t(count - 1); i >= 0; --i)
            if (handles[i].intersects(action.staffHitRect))
                return resize(*score, i, action.mouse) ? reinterpret_cast<intptr_t>(this) : 0;
        return 0;
    }
    case 6: {
        ScRect r;
        return getBounds(r, 1) && r.intersects(action.staffHitRect) ? reinterpret_cast<intptr_t>(this) : 0;
    }
    default:
        return 0;
    }
}

int16_t ScArpeggio::getHitRects(ScRect out[2])
{
    ScRect r;
    if (!getBounds(r, 1))
        return 0;
    const int32_t mid = r.left + (r.right - r.left) / 2;
    // Each handle is a square 6 units wide centred on an end. With a unit of 1 and a sign from (0,
    // 0) to (8, 27), the bottom one spans 1 to 7 across and 24 to 30 down.
    const int32_t half = 3 * drawingUnit();
    out[0] = {mid - half, r.top - half, mid + half, r.top + half};
    out[1] = {mid - half, r.bottom - half, mid + half, r.bottom + half};
    return 2;
}

bool ScArpeggio::resize(Score& score, int16_t handle, const ScPoint& press)
{
    const ScArpAttrib* record = getArpAttrib(*this);
    Voice* staff = getStaff();
    ScRect r;
    // All checks come before tracking starts, so a sign that cannot be changed never follows the
    // mouse.
    if (!record || !staff || !score.mode || handle < 0 || handle > 1 || !getBounds(r, 1))
        return false;
    const int32_t mid = r.left + (r.right - r.left) / 2;
    // The tracker is given this array, and the final handle positions are read from it after
    // tracking.
    ScPoint points[2] = {{mid, r.top}, {mid, r.bottom}};
    const float shownY = y;
    const int16_t shownHeight = height;
    ArpeggioHandleTracker tracker(*this, points, handle);
    const bool moved = tracker.track(score, press);
    // The record's values come back with the next layout; until then the shown ones.
    y = shownY;
    height = shownHeight;
    if (!moved)
        return false;
    int32_t newHeight = points[1].y - points[0].y;
    const int16_t t = type();
    if (t == kWave || t == kWaveTop || t == kWaveBottom) {
        const int32_t wave = glyphHeight(kWaveGlyph);
        // Rounded up to whole waves: with a wave 10 high, 34 becomes 40. A height of 0 skips the
        // step, which would otherwise divide by zero.
        if (wave > 0)
            newHeight = (newHeight + wave - 1) / wave * wave;
    }
    ScCoord page;
    page.copyScaled(record->coord, symbols::staffSize(staff), false);
    // The horizontal offset is taken over from the old record, so just the top and the height
    // change.
    symbols::replaceRecord(*this, score, makeArpAttrib(*staff, page.x, float(points[0].y), newHeight, t),
                           "Move Arpeggio");
    return true;
}

// --- DamperPedal ----------------------------------------------------------------------------

bool isPedalEvent(const MEvent* event)
{
    // A null event or one of another class fails the cast and answers false. The value is not
    // looked at, so both pedal down and pedal up count.
    const auto* controller = dynamic_cast<const MMidiController*>(event);
    return controller && controller->getData1() == DamperPedal::kController;
}

// The mark starts with the down glyph, and adjustToEvent corrects it when there is an event to
// read.
DamperPedal::DamperPedal(const ScEventRef* ref) : El(ref), mark(0.0f, 0, 0, kDownGlyph, 0.0f) { adjustToEvent(); }

bool DamperPedal::accept(ElVisitor& visitor) { return visitor.visitDamperPedal(this); }

void DamperPedal::adjustToEvent()
{
    uint8_t bytes[4] = {};
    // Without readable bytes the flag and the glyph keep their present state.
    if (!eventRef || !eventRef->getMidiBytes(bytes))
        return;
    // The third byte of a MIDI controller message is its value. Flag and glyph are set from it
    // together, so isDown agrees with what is drawn.
    const bool down = bytes[2] != 0;
    flags = down ? (flags | kDown) : (flags & ~kDown);
    mark.glyph = down ? kDownGlyph : kUpGlyph;
}

uint16_t DamperPedal::getBounds(ScRect& out, int16_t mode)
{
    Score* score = getScore();
    // draw tests the same option, so a hidden pedal has neither a picture nor bounds.
    if (score && (score->displayOptions & kHidePedals))
        return 0;
    ScGlyphFontState size(mark.glyph, mark.size);
    if (!graficGlyphBox(GraphicGlyphs::character(mark.glyph), out))
        return 0;
    // Every mode above 0 gives the placed box; there is no horizontal-only form as there is for
    // the arpeggio.
    if (mode > 0)
        out.offset(int32_t(x), int32_t(y));
    return 1;
}

void DamperPedal::draw(const ScRect&)
{
    ScorePainter* painter = scorePainter();
    Score* score = getScore();
    if (!painter || (score && (score->displayOptions & kHidePedals)))
        return;
    ScGlyphFontState size(mark.glyph, mark.size);
    painter->drawGraphicGlyph(GraphicGlyphs::character(mark.glyph), int32_t(x), int32_t(y));
}

bool DamperPedal::prepareLayout(ScLayoutContext& context)
{
    Voice* staff = context.staff ? context.staff : getStaff();
    if (!staff)
        return true;
    // Read again at each layout, so a changed controller value shows up in the glyph.
    adjustToEvent();
    x = float(symbols::tickX(*staff, time));
    const auto* record = eventRef ? dynamic_cast<const ScDamperAttrib*>(eventRef->getScoreData(-1)) : nullptr;
    // A pedal event without a record of its own is still shown, at the default height.
    y = record ? ScCoord::scaleToAbsolute(record->coord.y, symbols::staffSize(staff)) : float(kDefaultHeight * drawingUnit());
    return true;
}

// Needs no chord, unlike an arpeggio: the event goes in at the tick under the point.
bool DamperPedal::insertPedal(Score& score, Voice& staff, bool down, ScPoint at)
{
    int32_t tick = 0;
    if (!score.mode || !symbols::tickUnder(staff, at.x, tick))
        return false;
    PedalInserter inserter(staff, down, float(at.y));
    return insertScoreEvent(inserter, tick, 0, nullptr).getEvent() != nullptr;
}

intptr_t DamperPedal::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    Voice* staff = action.staff ? action.staff : getStaff();
    if (!score)
        return 0;
    switch (action.code) {
    case 1:
    case 11: {
        const auto* symbol = dynamic_cast<const DamperPedalSymbol*>(static_cast<const ScSymbol*>(action.symbol));
        return symbol && staff && insertPedal(*score, *staff, symbol->down, action.staffPoint)
                   ? reinterpret_cast<intptr_t>(staff)
                   : 0;
    }
    case 2:
        symbols::deleteMark(*this, *score, false);
        return reinterpret_cast<intptr_t>(this);
    case 3:
    case 10: {
        Voice* own = getStaff();
        // Checked before the record is allocated, so an early return leaves nothing to free.
        if (!own || !eventRef || !score->mode)
            return 0;
        auto* record = new ScDamperAttrib();
        record->coord.flags = 0;
        record->coord.y = ScCoord::scaleToRelative(y + float(action.moveDelta.y), symbols::staffSize(own));
        // A pedal without a record gets one; else the record is replaced.
        MCommand* command = nullptr;
        if (dynamic_cast<ScDamperAttrib*>(eventRef->getScoreData(-1)))
            command = eventRef->makeReplaceDataCommand(record);
        else
            command = eventRef->makeAddDataCommand(record);
        // Gives up this method's reference even if no command was made, so the record does not
        // leak. A command has to hold its own reference by now.
        record->release();
        if (command)
            score->mode->performCommand(command, "Move Damper Pedal");
        int32_t tick = 0;
        // The height and the time are changed by separate commands. The event moves in time if the
        // mouse went sideways, the new place is on the staff and its tick differs; a purely
        // vertical drag leaves the playback time alone.
        if (action.moveDelta.x != 0 && symbols::tickUnder(*own, int32_t(x) + action.moveDelta.x, tick) && tick != time)
            if (MCommand* move = eventRef->makeMoveCommand(tick, 0))
                score->mode->performCommand(move, "Move Event");
        return reinterpret_cast<intptr_t>(this);
    }
    case 4:
        // The new pedal repeats this one's down or up state at the moved position.
        return staff && insertPedal(*score, *staff, isDown(),
                                    {int32_t(x) + action.moveDelta.x, int32_t(y) + action.moveDelta.y})
                   ? reinterpret_cast<intptr_t>(staff)
                   : 0;
    default:
        return 0;
    }
}

void registerArpeggioPedalClasses()
{
    registerClass<ScArpeggio>(El::classRecord(), &createDefaultInstance<ScArpeggio>);
    registerClass<DamperPedal>(El::classRecord(), &createDefaultInstance<DamperPedal>);
    // The palette symbols have no default constructor, so they are registered without a creation
    // function.
    registerClass<ArpeggioSymbol>(ScSymbol::classRecord(), nullptr);
    registerClass<DamperPedalSymbol>(ScSymbol::classRecord(), nullptr);
    // The static initialiser runs once, so calling this function again does not put the symbols in
    // the palette twice.
    static const bool added = [] {
        // Indexed by arpeggio type, so the order matters: type 5 takes 8552 and type 6 takes 8551.
        // Sorting the numbers would swap the two arrows.
        constexpr int16_t kGlyphs[kTypeCount] = {8546, 8547, 8548, 8549, 8550, 8552, 8551, 8506};
        for (int16_t type = 0; type < kTypeCount; ++type)
            ScSymbolPalette::instance().addSymbol(new ArpeggioSymbol(kGlyphs[type], 3, 0, 0, type));
        ScSymbolPalette::instance().addSymbol(new DamperPedalSymbol(8524, 5, 0, 0, true));
        ScSymbolPalette::instance().addSymbol(new DamperPedalSymbol(8525, 5, 0, 0, false));
        return true;
    }();
    (void)added;
}

} // namespace lumetra
