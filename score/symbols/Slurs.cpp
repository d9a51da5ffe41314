/*
 * Shapes, stores, lays out and draws slurs as quadratic curves with two ends and one control
 * point. A SlurShape holds the curve in staff coordinates, while a SlurData record holds it as
 * offsets from its ticks and as heights for a normal staff size. New slurs pass from shape to
 * record and on into an event; layout goes the other way, first reading the record and the line's
 * limits, then placing the ends or shaping the curve from the chords. Bounds, drawing and handles
 * each start from the same three points. A slur that crosses a system break is shown in parts, and
 * its flags tell which part an element is.
 */
#include "score/symbols/Slurs.h"

#include "foundation/object/FClass.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/elements/Chord.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {

// The staff size at which stored and laid-out heights are equal.
constexpr int32_t kNormalSize = 16;
// How far the control point may lie from the ends' midpoint, in drawing units.
constexpr int32_t kControlReach = 127;

// Rounds toward zero. Control offsets are taken from this midpoint and later added to it again, so
// the rounding cancels out as long as both sides use this function.
ScPoint halfway(ScPoint a, ScPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Held at 1 or more because it is used as a divisor.
int32_t drawingUnit() { return std::max<int32_t>(scoreUnit(), 1); }

int8_t signedByte(int32_t value) { return int8_t(std::clamp<int32_t>(value, -128, 127)); }

// A tick's x on the line, the tick held inside the line.
int32_t xOfTick(Voice& staff, int32_t tick) { return symbols::tickX(staff, std::clamp(tick, staff.time, staff.end)); }

// Tests the kind before the cast. Placeholders and chord elements without the note flag can't
// carry a slur end.
bool isNoteChord(const El* e)
{
    if (!e || e->getKind() != kElChord || (e->flags & Chord::kPlaceholder))
        return false;
    return (static_cast<const Chord*>(e)->chordFlags & Chord::kNoteChord) != 0;
}

// Where a slur end meets the chord: at the note heads (mode 0) one step outside the outer
// note, else at the stem's end on the stem side.
ScPoint chordEnd(const Chord& chord, bool above, int16_t mode)
{
    // At the heads the end stands three units right of the chord's x. The unit is the chord's own
    // staff's if it has one, which is why autoShapeSlur fills in a missing staff beforehand.
    if (mode == 0) {
        const int32_t u = chord.staff ? chord.staff->scaledUnit() : ScDimInfo::current()->scaledUnit;
        return {int32_t(chord.x) + 3 * u, chord.attachY(above, 1)};
    }
    return {chord.attachX(above, 0), chord.attachY(above, 0)};
}

// y grows downward, so farther out means a smaller y above and a larger one below.
bool fartherOut(int32_t y, int32_t than, bool above) { return above ? y < than : y > than; }

// A slur end at the note heads moves outward past the marks attached to the chord on its side,
// so the curve never runs through an accent or a staccato dot.
int32_t clearPastMarks(const Chord& chord, bool above, int32_t y)
{
    // A chord's marks follow it in the list, so the search ends at the next chord. For a slur
    // above at y 100, a mark whose top is at 88 moves the end to 88, while one with its top at 110
    // leaves it alone. The marks must already be laid out, as their boxes are read.
    for (El* e = chord.next; e && !e->isListEnd() && !e->isKind(kElChord); e = e->next) {
        if (e->getKind() != kElScGrafic || !static_cast<ScGrafic*>(e)->isAttached())
            continue;
        ScRect box;
        if (!e->getBounds(box, 1))
            continue;
        const int32_t edge = above ? box.top : box.bottom;
        if (fartherOut(edge, y, above))
            y = edge;
    }
    return y;
}

ScPoint slurEnd(const Chord& chord, bool above, int16_t mode)
{
    ScPoint at = chordEnd(chord, above, mode);
    // Only ends at the heads give way to marks; an end at the stem keeps its place.
    if (mode == 0)
        at.y = clearPastMarks(chord, above, at.y);
    return at;
}

} // namespace

// ---- the free operations

int32_t slurHeightToStaff(int32_t stored, int32_t size)
{
    // Stored heights refer to size 16: at size 24 a stored 32 becomes 48. A size of 0 or less
    // leaves the value as it is.
    return size == kNormalSize || size <= 0 ? stored : stored * size / kNormalSize;
}

// The reverse step, rounded toward zero, so a round trip can lose a unit: at size 24, 50 is stored
// as 33 and comes back as 49.
int32_t slurHeightToStored(int32_t laidOut, int32_t size)
{
    return size == kNormalSize || size <= 0 ? laidOut : laidOut * kNormalSize / size;
}

// Takes start, end and control, in that order. A quadratic curve passes halfway between its
// control point and the middle of its ends: ends at y 0 and a control at y -40 give a midpoint at
// -20.
ScPoint slurMidpoint(const ScPoint points[3])
{
    const ScPoint ends = halfway(points[0], points[1]);
    return halfway(points[2], ends);
}

// The inverse of slurMidpoint: a midpoint at y -20 over ends at 0 needs a control at -40. The
// control is held within reach of the ends' middle, so a very high curve comes out flatter than
// asked.
void slurControlFromMid(ScPoint mid, SlurShape& shape)
{
    const ScPoint ends = halfway(shape.start, shape.end);
    const int32_t reach = kControlReach * drawingUnit();
    shape.control.x = std::clamp(2 * mid.x - ends.x, ends.x - reach, ends.x + reach);
    shape.control.y = std::clamp(2 * mid.y - ends.y, ends.y - reach, ends.y + reach);
}

// Shapes a slur over the note chords between its start and end ticks. It needs startStaff, the
// ticks and the options, and fills in direction, ends and control. With fewer than two such chords
// it returns false and leaves those fields untouched, so the caller can use its own values.
bool autoShapeSlur(SlurShape& shape)
{
    Voice* staff = shape.startStaff;
    if (!staff)
        return false;
    std::vector<Chord*> chords;
    // From the start element, back over what stands at the start ticks too, to the end ticks.
    El* from = shape.startElement ? shape.startElement : staff->next;
    // The start element may stand behind a chord of the same tick in the list, so the search first
    // goes back to the earliest element at or after the start tick.
    while (from && from->prev && from->prev != staff && !from->prev->isListEnd() && from->prev->time >= shape.startTicks)
        from = from->prev;
    for (El* e = from; e && !e->isListEnd() && e->time <= shape.endTicks; e = e->next) {
        if (!isNoteChord(e) || e->time < shape.startTicks)
            continue;
        auto* chord = static_cast<Chord*>(e);
        if (!chord->staff)
            chord->staff = staff;
        chords.push_back(chord);
    }
    if (chords.size() < 2)
        return false;
    // Brings the marks after each chord up to date first, since clearPastMarks reads their boxes
    // when the ends are placed.
    if (shape.update)
        for (Chord* chord : chords)
            for (El* e = chord->next; e && !e->isListEnd() && !e->isKind(kElChord); e = e->next) {
                ScLayoutContext context;
                context.staff = staff;
                e->prepareLayout(context);
            }

    const int16_t options = shape.options;
    const Chord& first = *chords.front();
    // The side follows the first chord's stem alone; later chords don't change it.
    const bool stemUp = (first.chordFlags & Chord::kStemUp) != 0;
    bool above = false;
    // The order decides when several options are set: stem end before forced above, and that
    // before forced below.
    if (options & NewSlur::kAtStemEnd)
        above = stemUp;
    else if (options & NewSlur::kForceAbove)
        above = true;
    else if (options & NewSlur::kForceBelow)
        above = false;
    else {
        // A voice whose stems are set up or down (not left free) takes its slurs to that
        // side; otherwise they go opposite the stem, on the heads' side.
        const Voice* header = first.staff ? first.staff : staff;
        const uint8_t voice = header->voiceFlags;
        if (!(voice & kVoiceOwnStems))
            above = (voice & kVoiceStemsUp) != 0;
        else
            above = !stemUp;
    }
    shape.direction = above ? 1 : 0;

    int16_t mode = (options & NewSlur::kAtStemEnd) ? 1 : 0;
    shape.start = slurEnd(first, above, mode);
    int32_t extreme = shape.start.y;
    const Chord* extremeChord = &first;
    // Both 1 and 2 mean the stem end to chordEnd; only 0 means the heads.
    mode = (options & NewSlur::kAtStemEnd) ? 2 : 0;
    for (size_t i = 1; i < chords.size(); ++i) {
        // Alternating switches between head and stem from chord to chord: starting at the head,
        // the second chord takes the stem and the third the head again.
        if (options & NewSlur::kAlternate)
            mode = mode == 0 ? 1 : 0;
        // Overwritten for each chord, so after the loop it holds the last chord's end. The values
        // in between serve only to find the one farthest out.
        shape.end = slurEnd(*chords[i], above, mode);
        if (fartherOut(shape.end.y, extreme, above)) {
            extreme = shape.end.y;
            extremeChord = chords[i];
        }
    }

    const int32_t size = symbols::staffSize(staff);
    ScPoint mid;
    // The curve's middle begins three staff sizes outside the average height of the ends: 100 and
    // 110 at size 2, above, give 99.
    mid.y = shape.start.y + (shape.end.y - shape.start.y) / 2 + (above ? -3 * size : 3 * size);
    // An inner chord that stands out beyond both ends draws the middle of the curve to its x, and
    // to its height as well if the usual arc wouldn't reach that far.
    if (extremeChord != chords.front() && extremeChord != chords.back()) {
        if (fartherOut(extreme, mid.y, above))
            mid.y = extreme;
        mid.x = chordEnd(*extremeChord, above, 0).x;
    } else {
        mid.x = shape.start.x + (shape.end.x - shape.start.x) / 2;
    }

    const Score* score = staff->score;
    const int32_t u = drawingUnit();
    // The division comes first, so a lift counts in whole drawing units: a lift of 25 with a unit
    // of 10 at size 2 gives 4.
    const int32_t endLift = score ? score->slurEndLift / u * size : 0;
    const int32_t middleLift = score ? score->slurMiddleLift / u * size : 0;
    const int32_t outward = above ? -1 : 1;
    shape.start.y += outward * endLift;
    shape.end.y += outward * endLift;
    mid.y += outward * middleLift;
    // Comes last because the control point depends on the lifted ends as well as on the middle.
    slurControlFromMid(mid, shape);
    return true;
}

// Returns the start tick and sets the length in ticks. Heights are stored for the normal size and
// x positions as offsets from the ticks, so the slur follows its notes when the spacing changes.
int32_t slurDataFromShape(const SlurShape& shape, SlurData& record, int32_t& length)
{
    record.style = int8_t(shape.style);
    record.autoShape = int8_t(shape.options);
    Voice* staff = shape.startStaff;
    Voice* endStaff = shape.endStaff ? shape.endStaff : staff;
    const int32_t size = symbols::staffSize(staff);
    const ScPoint ends = halfway(shape.start, shape.end);
    record.startY = int16_t(slurHeightToStored(shape.start.y, size));
    record.endY = int16_t(slurHeightToStored(shape.end.y, size));
    // Stored without scaling, unlike the heights; adjustToSystem reads it back the same way.
    record.controlX = shape.control.x - ends.x;
    record.controlY = slurHeightToStored(shape.control.y - ends.y, size);

    const bool slurStyle = shape.style == SlurData::kStyleThin || shape.style == SlurData::kStyleThick;
    const Score* score = staff ? staff->score : nullptr;
    auto tickOf = [&](Voice* on, int32_t x, bool snap) {
        int32_t tick = on ? on->time : 0;
        // A point off the line is taken as its first tick on the left and its last tick on the
        // right.
        if (on && !symbols::tickUnder(*on, x, tick))
            tick = x < 0 ? on->time : std::max(on->time, on->end - 1);
        if (snap && score) {
            // The editor's grid step nearest to the tick, never past the bar's end.
            const int32_t snapped = score->snapTick(tick);
            tick = snapped;
        }
        return tick;
    };
    int32_t startTicks = shape.startTicks;
    // A negative tick asks for the one under the point. Thin and thick slurs are then snapped to
    // the editor's grid, other styles are not.
    if (startTicks < 0)
        startTicks = tickOf(staff, shape.start.x, slurStyle);
    if (shape.endTicks >= 0)
        length = shape.endTicks - startTicks;
    else
        length = tickOf(slurStyle ? staff : endStaff, shape.end.x, slurStyle) - startTicks;
    // An end left of the start gives a length of 0, never a negative one.
    length = std::max(length, 0);

    // Held at 1 or more for the division below.
    const int32_t step = std::max(size, 1);
    auto offset = [step](int32_t x, int32_t from) {
        // Counted in whole steps of the staff's size: 130 from a tick at 100 with size 4 gives 7.
        // The limits keep the result inside 16 bits.
        return int16_t(std::clamp<int32_t>((x - from) / step, -32000, 32000));
    };
    // Measured from the snapped tick, so the offset makes up for what the snapping moved, up to
    // the rounding.
    record.startX = staff ? offset(shape.start.x, xOfTick(*staff, startTicks)) : 0;
    if (shape.endOffset != SlurShape::kNoEndOffset)
        record.endX = shape.endOffset;
    else
        record.endX = endStaff ? offset(shape.end.x, xOfTick(*endStaff, startTicks + length)) : 0;
    return startTicks;
}

namespace {

// The slur's event: a line event of kind 10 with a copy of the record, its length set first.
class SlurInserter : public ScEventInserter {
public:
    SlurInserter(Voice* staff, const SlurData& record, int32_t length) : staff_(staff), record_(record), length_(length) {}
    ScAttrib* createData(const ScEventRef& ref) override
    {
        if (MEvent* event = ref.getEvent()) {
            const double start = event->getStart();
            // The end tick is converted to the event's local time and the start subtracted, since
            // the event takes its length in local time and not in score ticks.
            event->setLength(ref.ticksToLocal(ref.getStartTicks() + length_) - start);
        }
        // A new record on each call, so inserted events never share one.
        return new SlurData(record_);
    }
    int16_t getEventKind() const override { return SlurData::kKind; }
    MEvent* createEvent() override { return new MLineEvent(); }
    Voice* getStaff() const override { return staff_; }

private:
    Voice* staff_;
    SlurData record_;
    int32_t length_;
};

} // namespace

// Success is read from the returned reference: without an event in it, nothing was inserted.
bool insertSlurFromShape(SlurShape& shape)
{
    if (!shape.startStaff)
        return false;
    SlurData record(int8_t(shape.style));
    int32_t length = 0;
    const int32_t startTicks = slurDataFromShape(shape, record, length);
    SlurInserter inserter(shape.startStaff, record, length);
    return insertScoreEvent(inserter, startTicks, 0, nullptr).getEvent() != nullptr;
}

// Changes one part of a slur that is cut by a system break. Both parts meet the break at the
// height of the curve's midpoint, so that the slur seems to go on across it. Runs before the x
// positions are set, and so uses only the midpoint's y.
void splitSlurAtSystem(Voice*, NewSlur* first, NewSlur* second)
{
    NewSlur* slur = first ? first : second;
    if (!slur)
        return;
    ScPoint points[3];
    slur->curve(points);
    const int32_t middleY = slurMidpoint(points).y;
    // Keeps the side of the curve with a flat bend of six units; a control height of 0 counts as
    // below.
    const int32_t bend = 6 * drawingUnit() * (slur->control.y < 0 ? -1 : 1);
    if (first) {
        first->end.y = middleY;
        first->control.y = bend;
        first->endX = 0;
    } else {
        second->start.y = middleY;
        second->control.x = -second->control.x;
        second->control.y = bend;
        // Begins the continuing part 12 staff sizes left of its first tick, so that the curve
        // comes in from before the notes.
        second->startX = -12;
    }
}

// Finds the first staff with a selected note chord and the tick range of the selection over the
// staves searched. The range must span two different ticks: two chords at the same tick on
// different staves give null, and the shape stays as it was.
Voice* selectedChordRange(Score& score, SlurShape& shape)
{
    int32_t lowest = kScoreNoTime, highest = -1;
    Voice* first = nullptr;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            if (!isNoteChord(e) || !e->isSelected())
                continue;
            if (!first)
                first = staff;
            lowest = std::min(lowest, e->time);
            highest = std::max(highest, e->time);
        }
        // In a score broken into systems the search ends with the first system's last staff.
        if (staff == staff->systemLast && !score.unbroken)
            break;
    }
    if (!first || lowest >= highest)
        return nullptr;
    shape.startTicks = lowest;
    shape.endTicks = highest;
    return first;
}

// Each thickness counts as at least one drawing unit and is scaled by the current space unit: a
// thickness of 30 with a unit of 10 and a space of 4 gives 6.
int32_t slurPenWidth(const NewSlur& slur)
{
    const Voice* staff = const_cast<NewSlur&>(slur).getStaff();
    const Score* score = staff ? staff->score : nullptr;
    const int32_t u = drawingUnit();
    const int32_t thick = std::max<int32_t>(score ? score->slurThickness[0] : 0, u);
    const int32_t thin = std::max<int32_t>(score ? score->slurThickness[1] : 0, u);
    const int32_t size = ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
    return ((slur.flags & NewSlur::kThick) ? thick : thin) * size / (2 * u);
}

// ---- the element

bool NewSlur::accept(ElVisitor& visitor) { return visitor.visitNewSlur(this); }

// The element keeps its control as an offset from the ends' middle, whereas a SlurShape holds it
// as a point.
void NewSlur::curve(ScPoint out[3]) const
{
    out[0] = start;
    out[1] = end;
    const ScPoint ends = halfway(start, end);
    out[2] = {ends.x + control.x, ends.y + control.y};
}

// Takes the record's values over into the element and notes how the slur lies against this line.
// False without a record. Must run before layout, which uses these fields and flags.
bool NewSlur::adjustToSystem(Voice& staff)
{
    const auto* record = eventRef ? dynamic_cast<const SlurData*>(eventRef->getScoreData(-1)) : nullptr;
    if (!record)
        return false;
    endTicks = eventRef->getEndTicks();
    // Kept as signed bytes: larger offsets are held at the byte's ends.
    startX = signedByte(record->startX);
    endX = signedByte(record->endX);
    const int32_t size = symbols::staffSize(&staff);
    start.y = slurHeightToStaff(record->startY, size);
    end.y = slurHeightToStaff(record->endY, size);
    control = {record->controlX, slurHeightToStaff(record->controlY, size)};
    autoShape = uint8_t(record->autoShape);
    if (record->style == SlurData::kStyleThick)
        flags |= kThick;
    else
        flags &= ~kThick;
    // Cleared on each run, because the slur may have come to lie wholly inside a line since the
    // last layout.
    flags &= ~(kStartsBefore | kGoesOn);
    if (startTicks() < staff.time) {
        flags |= kStartsBefore;
        // Automatic shaping looks for chords on this line only and would miss those beyond the
        // break, so it is switched off for a part.
        autoShape = 0;
    } else if (endTicks >= staff.end) {
        flags |= kGoesOn;
        autoShape = 0;
    }
    return true;
}

// The split comes first because it sets the heights and offsets used below. A shape found from the
// chords replaces ends and control altogether; otherwise the record's heights stay and only x is
// worked out here.
void NewSlur::layout(Voice& staff)
{
    if (flags & kStartsBefore)
        splitSlurAtSystem(&staff, nullptr, this);
    else if (flags & kGoesOn)
        splitSlurAtSystem(&staff, this, nullptr);
    if (autoShape) {
        SlurShape shape;
        shape.startStaff = shape.endStaff = &staff;
        shape.startElement = this;
        shape.startTicks = startTicks();
        shape.endTicks = endTicks;
        shape.options = int16_t(autoShape);
        if (autoShapeSlur(shape)) {
            start = shape.start;
            end = shape.end;
            const ScPoint ends = halfway(start, end);
            control = {shape.control.x - ends.x, shape.control.y - ends.y};
            return;
        }
    }
    // Shaping failed or wasn't wanted: from here on the slur counts as shaped by hand, which draw
    // shows.
    autoShape = 0;
    const int32_t size = symbols::staffSize(&staff);
    // The tick is held inside the line, so a part from an earlier system starts at the line's
    // first tick. With that tick at 200, an offset of -12 and size 2, the start is at 176.
    start.x = xOfTick(staff, startTicks()) + startX * size;
    end.x = xOfTick(staff, endTicks) + endX * size;
}

bool NewSlur::prepareLayout(ScLayoutContext& context)
{
    Voice* staff = context.staff ? context.staff : getStaff();
    // The old box no longer matches once the ends move.
    flags &= ~kBoundsComputed;
    if (!staff || !adjustToSystem(*staff)) {
        bounds = ScRect::empty();
        return true;
    }
    layout(*staff);
    x = float(start.x);
    y = float(std::min(start.y, end.y));
    return true;
}

bool NewSlur::endsAfter(const ScSystemContext& context) const
{
    return context.line && endTicks > context.line->end;
}

uint16_t NewSlur::getBounds(ScRect& out, int16_t mode)
{
    if (mode < 1 || !eventRef) {
        out = ScRect::empty();
        return 0;
    }
    // The quadratic curve sampled in sixteen steps, grown by the pen.
    ScPoint p[3];
    curve(p);
    constexpr int32_t n = 16;
    ScRect box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int32_t i = 1; i <= n; ++i) {
        // The three weights add up to 256, the divisor below. At i = 8 they are 64, 128 and 64, so
        // the control point counts for half. 64 bits keep the products from overflowing.
        const int64_t a = int64_t(n - i) * (n - i), b = 2 * int64_t(n - i) * i, c = int64_t(i) * i;
        const auto px = int32_t((a * p[0].x + b * p[2].x + c * p[1].x) / (n * n));
        const auto py = int32_t((a * p[0].y + b * p[2].y + c * p[1].y) / (n * n));
        box.left = std::min(box.left, px);
        box.right = std::max(box.right, px);
        box.top = std::min(box.top, py);
        box.bottom = std::max(box.bottom, py);
    }
    // Half the pen on each side, and one unit more for what the integer divisions drop.
    const int32_t pen = slurPenWidth(*this) / 2 + 1;
    box.inset(-pen, -pen);
    bounds = box;
    flags |= kBoundsComputed;
    out = box;
    return 1;
}

void NewSlur::draw(const ScRect& shown)
{
    ScorePainter* painter = scorePainter();
    if (!painter || !eventRef)
        return;
    // Drawn where the caller's bounds stand (a drag's tracker moves them).
    ScRect own;
    if (!getBounds(own, 1))
        return;
    const int32_t dx = shown.left - own.left, dy = shown.top - own.top;
    ScPoint p[3];
    curve(p);
    // Only the local points move; the element's own ends stay where the layout put them.
    for (ScPoint& point : p) {
        point.x += dx;
        point.y += dy;
    }
    // A slur shaped by hand shows in the score's colour 12 (on screen, with colours on).
    if (autoShape == 0)
        painter->setScoreColour(2, 12);
    painter->drawSlurCurve(p, slurPenWidth(*this), autoShape == 0);
}

int16_t NewSlur::getHitRects(ScRect out[3]) const
{
    const int32_t half = 3 * drawingUnit();
    ScPoint p[3];
    curve(p);
    const ScPoint handles[3] = {start, end, slurMidpoint(p)};
    // A slur in parts offers only its two ends, since its middle isn't that of the whole curve.
    // Entries beyond the returned count aren't written.
    const int16_t count = (flags & (kLaidOut | kContinuation | kGoesOn | kStartsBefore)) ? 2 : 3;
    for (int16_t i = 0; i < count; ++i)
        out[i] = {handles[i].x - half, handles[i].y - half, handles[i].x + half, handles[i].y + half};
    return count;
}

uint16_t NewSlur::supports(int16_t operation) { return operation == 1 && (flags & kStartsBefore) ? 1 : 0; }

// Puts a copy of the slur on the next line when its event goes on there. A slur that ends exactly
// at that line's first tick gets none.
void NewSlur::continueOnSystem(const ScSystemContext& context)
{
    Voice* next = context.next;
    if (!next || !eventRef || (flags & kDeleted))
        return;
    const int32_t until = eventRef->getEndTicks();
    if (until <= next->time)
        return;
    // Laid out again without a rebuild: the copy made then is still there.
    for (El* e = next->next; e && !e->isListEnd() && e->time <= next->time; e = e->next)
        if (e->getKind() == kElNewSlur && (e->flags & kContinuation) && e->eventRef && *e->eventRef == *eventRef)
            return;
    auto* copy = static_cast<NewSlur*>(clone());
    // The copy starts unselected and without the marks of a finished layout, which belong to the
    // element it was cloned from.
    copy->flags = (copy->flags | kContinuation) & ~(uint32_t(kSelected) | kLaidOut | kBoundsComputed | kGoesOn);
    copy->endTicks = until;
    copy->startX = 0;
    copy->autoShape = 0;
    copy->time = next->time;
    // Neither part may be shaped automatically, and this one runs to the line's end without an
    // offset.
    autoShape = 0;
    endX = 0;
    flags |= kLaidOut;
    // After the line's opening bar symbols (clef, key, signature), before its first chord.
    El* anchor = next;
    for (El* e = next->next; e && !e->isListEnd() && e->time == next->time && e->isMeasureSymbol(); e = e->next)
        anchor = e;
    copy->insertAfter(anchor);
}

intptr_t NewSlur::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    switch (action.code) {
    case 1:
    case 11: {
        Voice* staff = action.staff;
        if (!score || !staff || !score->mode)
            return 0;
        const auto* symbol = static_cast<const ScSymbol*>(action.symbol);
        const auto* slurSymbol = dynamic_cast<const ScSlurPaletteSymbol*>(symbol);
        SlurShape shape;
        shape.style = slurSymbol ? slurSymbol->style() : SlurData::kStyleThin;
        shape.direction = slurSymbol && slurSymbol->above() ? 1 : 0;
        shape.startStaff = shape.endStaff = staff;
        const int32_t u = drawingUnit();
        if (Voice* selected = selectedChordRange(*score, shape)) {
            shape.startStaff = shape.endStaff = selected;
            // Shaped with plain options first and marked automatic only afterwards, so that the
            // stored record makes later layouts shape the slur again from its chords.
            shape.options = 0;
            if (!autoShapeSlur(shape))
                return 0;
            score->deselectAll(false);
            shape.options = NewSlur::kAuto;
            staff = selected;
        } else {
            // Negative ticks make slurDataFromShape work them out from the points.
            shape.startTicks = shape.endTicks = -1;
            shape.start = action.staffPoint;
            // Code 1 gives a slur 30 units wide at once; code 11 starts with both ends at the
            // click.
            shape.end = action.code == 1 ? ScPoint{shape.start.x + 30 * u, shape.start.y} : shape.start;
            shape.control = {(shape.start.x + shape.end.x) / 2,
                             shape.direction ? shape.start.y - 10 * u : shape.start.y + 10 * u};
            shape.options = 0;
        }
        return insertSlurFromShape(shape) ? reinterpret_cast<intptr_t>(staff) : 0;
    }
    case 2: {
        if (!score || !score->mode || !eventRef)
            return 0;
        if (flags & (kContinuation | kStartsBefore)) {
            // Ends the slur where this staff line's system begins.
            Voice* line = action.staff ? action.staff : getStaff();
            if (!line)
                return 0;
            // With the slur starting at tick 480 and the line at 1920, the new length is 1440. It
            // can't fall below 0.
            MCommand* size = eventRef->makeSizeCommand(std::max(line->time - startTicks(), 0));
            if (!size)
                return 0;
            score->mode->performCommand(size, "Set Slur Data");
            ScMask update;
            // The event lives on in the earlier systems, but this line's element goes, so the
            // update reports it as deleted.
            update.kind = ScMask::kDeleted;
            update.score = score;
            update.element = ScElementRef::of(this);
            update.setStaff(line->trackIndex);
            score->mode->postUpdate(update);
            return reinterpret_cast<intptr_t>(this);
        }
        return deleteEvent(*score) ? reinterpret_cast<intptr_t>(this) : 0;
    }
    case 5:
    case 12: {
        // Without a score no handle is looked for, and a point that hits none ends here too.
        const int16_t handle = score ? handleAt(action.staffPoint) : int16_t(-1);
        if (handle < 0)
            return 0;
        dragHandle(*score, handle, action.mouse, action.modifiers);
        return reinterpret_cast<intptr_t>(this);
    }
    default:
        return 0;
    }
}

void registerSlurClasses()
{
    registerClass<NewSlur>(El::classRecord(), &createDefaultInstance<NewSlur>);
    // Registered without a creator, unlike NewSlur, as palette symbols are made below with their
    // glyph and subtype.
    registerClass<ScSlurPaletteSymbol>(ScSlurSymbol::classRecord(), nullptr);
    // The static adds the four symbols once, however often this is called. The subtype is the
    // index into the glyph table, so the order of the table matters.
    static const bool added = [] {
        constexpr int16_t kGlyphs[4] = {8562, 8563, 8564, 8565};
        for (int16_t subtype = 0; subtype < 4; ++subtype)
            ScSymbolPalette::instance().addSymbol(new ScSlurPaletteSymbol(kGlyphs[subtype], subtype));
        return true;
    }();
    (void)added;
}

} // namespace lumetra
