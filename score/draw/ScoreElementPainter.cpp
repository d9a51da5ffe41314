/*
 * Measures and draws the score's elements for the model, which reaches them through the
 * ScorePainter interface. Drawing goes to the context set by ElementDrawScope and is dropped when
 * there is none, while text measuring falls back to a context without a device. Bounds and drawing
 * are pairs that repeat one layout: what a bounds method reserves, the matching draw method fills,
 * and clefs and keys find their origin from the cached box. Sizes come from the current staff
 * dimensions, so a measurement made outside a drawing has to enter the staff's dimensions first.
 */
#include "score/draw/ScoreElementPainter.h"

#include "score/data/ScTextAttrib.h"
#include "score/draw/ScoreCurves.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreLines.h"
#include "score/draw/ScoreSymbols.h"
#include "score/draw/ScoreText.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/SysName.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/elements/TimeSign.h"
#include "score/elements/Tuplet.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/ScoreTime.h"
#include "score/model/StemPass.h"
#include "score/model/Stems.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/Voice.h"
#include "score/data/StaffSettings.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/ScoreEngraving.h"
#include "ui/draw/UGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace lumetra {

namespace {

// Symbols the elements draw besides their heads and rests.
constexpr int16_t kDotSymbol = 1;
constexpr int16_t kCueDotSymbol = 73;
constexpr int16_t kBracketOpen = 140;
constexpr int16_t kBracketClose = 141;
// Added to an accidental code for the small accidentals of a cue note.
constexpr int16_t kCueAccidentalOffset = 97;
// The dimension that holds the width of a note column.
constexpr int32_t kColumnWidthDim = 2;
// Bits of the program's style switches and the score switches the elements read.
constexpr int16_t kStyleCentredStems = 0x1;
constexpr int16_t kStyleStraightTies = 0x2;
constexpr int32_t kSwitchRoundRestShift = 0x00200000;
constexpr int32_t kSwitchBetweenStaves = 0x00010000;
constexpr int32_t kSwitchNoSystemEndLine = 0x02000000;
constexpr int16_t kBeamNumberAbove = 0x0004;
constexpr int16_t kBeamChurchRests = 0x0008;
// A drag is under way, and a drag copy is being drawn.
constexpr int16_t kDragging = 1;
// Must equal the drag state that drawDragCopy sets; drawChord compares with it to leave out
// selected members, which the drag copy draws by themselves.
constexpr int16_t kDrawingDragCopy = 4386;
// Indices of the spacing settings.
enum : int32_t { kDotGap = 6, kTieTop = 12, kHeadsymTie = 13, kTieThick = 14, kMultiRestHeight = 32, kMultiRestWidth = 33 };
enum : int32_t { kLinewDefault = 0, kLinewStaves = 1, kLinewStems = 2, kLinewHelpLines = 3, kLinewThin = 6, kLinewThick = 7 };
// The text kinds of the score text settings: fret numbers and multi-bar rest counts.
constexpr int16_t kFretFont = 5;
constexpr int16_t kFretStyleBits = 0x13;
constexpr int16_t kMultiRestFont = 6;

// The context of the element being drawn, not owned. It is null outside an ElementDrawScope: draw
// methods then return without output and measureText uses a probe.
ScoreGraphics* gElementContext = nullptr;

ScRect toScRect(const URect& r) { return {r.left, r.top, r.right, r.bottom}; }
URect toURect(const ScRect& r) { return URect(r.left, r.top, r.right, r.bottom); }
void offsetRect(ScRect& r, int32_t dx, int32_t dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

const ScSpacingSet& spacing() { return ScSpacingSet::global(); }

// A distance of the spacing settings between a staff's symbols, at the size of the staff whose
// dimensions are current, as its symbols are.
int32_t staffDistance(int32_t index) { return ScDimInfo::current()->scaleValue(spacing().distances[index]); }

int16_t styleSwitches() { return ScHWHStyleSet::global().flags; }

constexpr int16_t kSlashSymbol = 208;

// The stroke across the stem of a chord with chord flag 0x100.
void drawStemStroke(ScoreGraphics& ctx, const Chord& chord, int32_t u)
{
    const bool up = (chord.chordFlags & Chord::kStemUp) != 0;
    const int32_t end = chord.stem.y;
    // y grows downward. For an up stem ending at (100, 0) with u = 10 the stroke rises from (70,
    // 90) to (150, 30); for a down stem it falls from (70, -120) to (150, -50).
    const UPoint segment[2] = {UPoint(chord.stem.x - 3 * u, up ? end + 9 * u : end - 12 * u),
                               UPoint(chord.stem.x + 5 * u, up ? end + 3 * u : end - 5 * u)};
    const int32_t unitCopy = chord.staff && chord.staff->score ? chord.staff->score->unitCopy : scoreUnit();
    drawBeam(ctx, segment, int16_t(2 * unitCopy), false);
}

// A stem from its base at the heads to its end, in the stems' pen, with the slash of a
// slashed chord.
void drawStemLine(ScoreGraphics& ctx, const Chord& chord, int32_t base, int32_t end)
{
    const uint16_t style = uint16_t(styleSwitches());
    const bool up = (chord.chordFlags & Chord::kStemUp) != 0;
    const int32_t u = std::max<int32_t>(chord.staff ? chord.staff->scaledUnit() : 1, 1);
    const auto x = int32_t(chord.x);
    // The stem's shift is handed to drawVLine apart from x, so that stems and page-mode beams
    // convert it in the same way and meet on the same pixel.
    const int32_t dx = chord.stemOffset * u;
    ctx.applyPen(false, spacing().widths[kLinewStems]);
    // The upper end is passed first in both cases: that is the stem's end for an up stem and its
    // base for a down stem. The stem gap style touches up stems alone.
    if (up)
        drawVLine(ctx, x, end, base, dx, !(style & kStyleStemGap));
    else
        drawVLine(ctx, x, base, end, dx, false);
    if (chord.flags & 0x0200) {
        URect box;
        const int32_t w = symbolBounds(kSlashSymbol, box);
        // The glyph's box is centred on the stem. Its lower edge lies 4u above the base of an up
        // stem, its upper edge 5u below the base of a down stem.
        drawSymbol(ctx, kSlashSymbol, x + dx - w / 2 - box.left, up ? base - 4 * u - box.bottom : base + 5 * u - box.top);
    }
}

// Beam segments and stems of a beamed group into the element's drawing context.
class BeamDrawing : public BeamSink {
public:
    // For a whole group: the stem shift is read from the engraving object at each segment, so that
    // object must outlive the sink. The unit is kept at 1 or more.
    BeamDrawing(ScoreGraphics& ctx, const Voice* staff, const ScoreEngraving& engraving)
        : ctx_(ctx), engraving_(&engraving), u_(std::max<int32_t>(staff ? staff->scaledUnit() : 1, 1))
    {
    }
    // One chord's segments (its flag strokes), its stem shifted by `stemShift`.
    BeamDrawing(ScoreGraphics& ctx, const Voice* staff, int32_t stemShift)
        : ctx_(ctx), ownShift_(stemShift), u_(std::max<int32_t>(staff ? staff->scaledUnit() : 1, 1))
    {
    }
    void beamSegment(ScPoint from, ScPoint to, int32_t direction, int32_t level, int32_t thickness, int32_t gap) override
    {
        if (ctx_.getScore() && ctx_.getScore()->pageMode()) {
            devicePixelSegment(from, to, direction, level, thickness, gap);
            return;
        }
        // Further beams stack from the main beam toward the heads.
        const int32_t shift = level * direction * (thickness + 2 * u_);
        // With direction 1, thickness 30 and u = 10, the second beam (level 1) lies 50 units below
        // the main one. The thickness passed on carries the direction's sign, so that the beam
        // grows toward the heads as the stack does.
        const UPoint segment[2] = {UPoint(from.x, from.y + shift), UPoint(to.x, to.y + shift)};
        drawBeam(ctx_, segment, int16_t(direction * thickness), true);
    }
    void stem(const Chord& chord, int32_t, int32_t base, int32_t end) override { drawStemLine(ctx_, chord, base, end); }
    int32_t throughDevice(int32_t y) override
    {
        // A trip to device units and back puts the value on a position the device can show.
        // Without an active transform it stays as it is.
        return ScoreTransform::state().transformActive ? ScoreTransform::scaleInverse(ScoreTransform::scale(y)) : y;
    }

private:
    // Page mode draws in whole device pixels, so that stacked beams keep equal thicknesses and
    // gaps on the page at any zoom: the gap over a further beam is cleared in white first (a
    // beam drawn over a slanted one of the level before would otherwise merge with it).
    void devicePixelSegment(ScPoint from, ScPoint to, int32_t direction, int32_t level, int32_t thickness, int32_t gap)
    {
        UDrawDevice* device = ctx_.getDevice();
        if (!device)
            return;
        // The stem shift is converted on its own, as the stems are.
        const int32_t shift = engraving_ ? engraving_->stemShift[0] : ownShift_;
        // The beam keeps at least two pixels because t - 1 is passed to drawBeam below, and the
        // gap at least one so that stacked beams stay apart. With t = 3, g = 1 and direction 1 the
        // third beam (level 2) is moved by 2 × 4 = 8 pixels.
        const int32_t t = std::max(2, ScoreTransform::scaleLength(thickness));
        const int32_t g = std::max(1, ScoreTransform::scaleLength(gap));
        const int32_t stack = level * direction * (t + g);
        UPoint a(ScoreTransform::toDeviceX(from.x - shift, shift), ScoreTransform::toDeviceY(from.y) + stack);
        UPoint b(ScoreTransform::toDeviceX(to.x - shift, shift), ScoreTransform::toDeviceY(to.y) + stack);
        // The main beam has no beam before it to separate from. While dragging, no white is
        // painted, so the copy does not wipe out what lies under it.
        if (level != 0 && ScoreTransform::state().dragState == 0) {
            device->setPen(UPen(int(UColor::kWhite)));
            // One white line for each pixel of the gap, on the side away from the heads, following
            // the beam's slant.
            for (int32_t k = 1; k <= g; ++k) {
                device->moveTo(UPoint(a.x, a.y - direction * k));
                device->lineTo(UPoint(b.x, b.y - direction * k));
            }
        }
        const ScoreZoom identity = ScoreTransform::kIdentityZoom;
        const UPoint none(0, 0);
        // The end points are already device pixels. Without the identity zoom and zero offset
        // drawBeam would convert them a second time. The saver must come after the conversions
        // above, which need the score's transform.
        ScoreTransformSaver inDevicePixels(&identity, &none);
        const UPoint segment[2] = {a, b};
        drawBeam(ctx_, segment, int16_t(direction * (t - 1)), true);
    }

    ScoreGraphics& ctx_;
    // Null when the sink draws one chord's flag strokes; ownShift_ then supplies the stem shift.
    const ScoreEngraving* engraving_ = nullptr;
    int32_t ownShift_ = 0;
    int32_t u_;
};

// An unbeamed stem with its flag glyph, the slash of a slashed chord and the stem stroke, from
// the stem the stems pass computed.
void drawStemAndFlags(ScoreGraphics& ctx, const Chord& chord)
{
    const int32_t v = getNoteValueDenominator(chord.duration);
    const Voice* staff = chord.staff;
    // Whole notes and longer have no stem, and an instrument with flag 0x4 suppresses them all.
    // The score and its context are checked first because instrumentOf is asked through them.
    if (v <= 1 || (staff && staff->score && staff->score->context && (instrumentOf(*staff).flags & 0x4)))
        return;
    const uint16_t style = uint16_t(styleSwitches());
    const bool up = (chord.chordFlags & Chord::kStemUp) != 0;
    const int32_t u = std::max<int32_t>(staff ? staff->scaledUnit() : 1, 1);
    const int32_t base = stemBase(chord, style);
    const auto x = int32_t(chord.x);
    const int32_t dx = chord.stemOffset * u;
    const int32_t end = chord.stem.y;
    // A denominator above 4 means an eighth or shorter, which carries flags. They are either one
    // glyph for all flags or, with the stroke style, a short beam for each.
    if (v > 4 && !(style & kStyleFlagStrokes)) {
        const int16_t glyph = flagGlyph(chord);
        URect box;
        symbolBounds(glyph, box);
        // The glyph is moved by its own box so that its top meets the end of an up stem, or its
        // bottom the end of a down stem.
        drawSymbol(ctx, glyph, x, up ? end - box.top : end - box.bottom, dx);
    } else if (v > 4) {
        // One short beam a flag, as thick as the chord's beams would be and drawn as their
        // segments are (page mode in whole pixels), stacked from the stem's end toward the heads.
        Score* score = staff ? staff->score : nullptr;
        const float factor =
            ScoreEngraving::thicknessFactorOf(chord, chord.getKind() == kElGraceChord, ScBeamSet::global().thickBeams);
        // Without a score there is no engraving object to ask; the thickness then comes from the
        // factor times the score unit, at least 1.
        const int32_t unitCopy = score ? score->unitCopy : scoreUnit();
        const int32_t thickness = score ? engravingOf(*score).beamThickness(factor) : std::max(int32_t(factor * float(unitCopy)), 1);
        const int32_t gap = score ? engravingOf(*score).beamThickness(1.0f) : std::max(unitCopy, 1);
        const int32_t length = flagStrokeLength(chord);
        const int32_t direction = up ? 1 : -1;
        const bool leftward = (chord.flags & 0x40000) != 0;
        // The slant moves the stroke's free end toward the heads. With u = 10, an up stem ending
        // at (100, 0) and a length of 60 the stroke runs from (100, 0) to (160, 20); a leftward
        // one runs from (40, 20) to (100, 0).
        const int32_t slant = (style & kStyleSlantedStrokes) ? (up ? 2 * u : -2 * u) : 0;
        const int32_t sx = chord.stem.x;
        // Uses the single-chord constructor, since no beamed group is laid out here and the shift
        // is the chord's own.
        BeamDrawing strokes(ctx, staff, dx);
        for (int32_t level = 0; level < flagCount(chord.duration); ++level)
            strokes.beamSegment(ScPoint{leftward ? sx - length : sx, end + (leftward ? slant : 0)},
                                ScPoint{leftward ? sx : sx + length, end + (leftward ? 0 : slant)}, direction, level,
                                thickness, gap);
    }
    drawStemLine(ctx, chord, base, end);
    if (chord.chordFlags & kChordNoteFlag200)
        drawStemStroke(ctx, chord, u);
}
int32_t scoreSwitches() { return ScSetSwitches::global().flags; }

ScDimInfo* dimsOf(const Voice* staff)
{
    // A staff without dimensions of its own takes the ones that are current, so the answer then
    // depends on the scope the caller has opened.
    if (staff && staff->dims)
        return staff->dims;
    return ScDimInfo::current();
}
int32_t unitOf(const Voice* staff) { return staff ? staff->scaledUnit() : dimsOf(nullptr)->scaledUnit; }
int32_t stepOf(const Voice* staff) { return staff ? staff->stepHeight : dimsOf(nullptr)->stepHeight; }

int16_t symbolWidth(int16_t symbol)
{
    URect box;
    return symbolBounds(symbol, box);
}

// The style of a text kind of the score text settings; false when the settings lack it.
bool textKindStyle(int16_t kind, ScTextStyle& style)
{
    const ScFontDesc* desc = ScTextSet::global().getFontDesc(kind);
    if (!desc)
        return false;
    desc->toStyle(style);
    return true;
}

// A fret number's box, measured without a device when the element is not being drawn.
void measureText(const ScTextStyle& style, const char* text, URect& box, Score* score)
{
    // While an element draws, its own context does the measuring, so the box agrees with the text
    // drawn from it. Otherwise a context without a device serves for this one call.
    if (gElementContext) {
        measureScoreText(*gElementContext, style, text, box);
        return;
    }
    ScoreGraphics probe(score, nullptr);
    measureScoreText(probe, style, text, box);
}

// Tuplet numbers: text style 3 of the score text settings, measured without its descent.
constexpr int16_t kTupletFont = 3;
bool tupletStyle(ScTextStyle& style)
{
    if (!textKindStyle(kTupletFont, style))
        return false;
    // Without the descent the box ends at the baseline, which is why the tuplet code can take
    // -box.top as the number's full height.
    style.flags = int16_t(style.flags | kTextNoDescent);
    return true;
}

bool fretStyle(ScTextStyle& style)
{
    if (!textKindStyle(kFretFont, style))
        return false;
    style.style = int16_t(style.style | kFretStyleBits);
    return true;
}

// Staff names: their score text style, condensed.
constexpr int16_t kCondensed = 0x20;
bool staffNameStyle(ScTextStyle& style)
{
    if (!textKindStyle(SysName::kTextStyle, style))
        return false;
    style.style = int16_t(style.style | kCondensed);
    return true;
}

const Chord* chordOf(const El& element)
{
    // A rest stands directly behind its chord in the list, so the previous element is the chord.
    // Anything else gives null, and the rest then has no bounds and is not drawn.
    return element.prev && element.prev->isKindOf(kElChord) ? static_cast<const Chord*>(element.prev) : nullptr;
}

// ---- notes

bool isFretHead(const Note& note) { return note.head >= Note::kFretHead; }

int16_t headSymbolOf(const Note& note) { return ScoreSymbols::headSymbol(note.getHeadSymbol()); }

// The head's box at the drawing point: the fret number's or the head symbol's.
void headBounds(const Note& note, URect& box, Score* score)
{
    if (isFretHead(note)) {
        ScTextStyle style;
        char text[8];
        std::snprintf(text, sizeof text, "%d", note.head - Note::kFretHead);
        // The box is cleared before the style is looked up, so a missing text style leaves an
        // empty box and not stale values.
        box = URect();
        if (fretStyle(style))
            measureText(style, text, box, score);
        // Text is measured from its baseline. Moving the box down by one step brings the number's
        // box lower, toward the head's line.
        const int32_t s = dimsOf(nullptr)->stepHeight;
        box.top += s;
        box.bottom += s;
        return;
    }
    box = URect();
    symbolBounds(headSymbolOf(note), box);
}

// The head's left and head line in the chord's staff.
ScPoint headOrigin(const Note& note, const Chord* chord, const URect& box)
{
    ScPoint p;
    // The head's offset is added to the chord's position before the fraction is cut off. A note
    // without a chord is placed by its own x.
    p.x = int32_t(std::trunc((chord ? chord->x : note.x) + note.headOffset));
    const Voice* own = chord && chord->staff ? chord->staff : note.staff;
    const Voice* shown = note.staff ? note.staff : own;
    p.y = note.step * stepOf(shown);
    // A note moved to another staff is still drawn in its chord's staff coordinates, so the
    // distance between the two staves is added: with the chord's staff at 0 and the shown one at
    // 800 the head goes 800 down. In drag state 1 the distance is left out.
    if (note.staffMove && shown && own && shown != own && ScoreTransform::state().dragState != kDragging)
        p.y += int32_t(shown->y) - int32_t(own->y);
    // Up stems stand right of the heads: a head whose right edge misses the stem moves left
    // by its shape's width difference to the black head.
    if (chord && (chord->chordFlags & Chord::kStemUp) && !chord->isKind(kElGraceChord) && !isFretHead(note) &&
        !(styleSwitches() & kStyleCentredStems) && chord->stem.x != 0) {
        const int32_t unit = scoreUnit();
        // Edges are compared in whole units, so small rounding differences do not move the head.
        // With a unit of 10 and the stem at 131, a right edge at 134 gives 13 for both and stays;
        // 142 gives 14 and moves.
        if ((p.x + box.right) / unit != chord->stem.x / unit) {
            // The shape indexes the width table, so a value outside it leaves the head where it
            // is.
            const int16_t shape = note.getHeadSymbol();
            if (shape >= 0 && shape < ScoreSymbols::kHeadShapes)
                p.x -= unitOf(chord->staff) * ScoreSymbols::headWidthDelta[shape];
        }
    }
    return p;
}

void drawNoteDots(ScoreGraphics& ctx, const Note& note, const Chord& chord, int32_t x, int32_t y)
{
    const bool dotted = isDottedLength(chord.duration);
    // The remainder test finds double-dotted lengths: 840 passes, while 720 leaves 90. The first
    // dot depends on the chord's duration, the second on the note's display length.
    const bool doubleDotted = chord.duration % 210 == 0;
    if (!dotted && !doubleDotted)
        return;
    const Voice* staff = note.staff ? note.staff : chord.staff;
    const int32_t s = stepOf(staff);
    const int32_t u = unitOf(chord.staff);
    const int32_t w = dimsOf(chord.staff)->dims[kColumnWidthDim];
    // Neighbours may be missing or may not be notes; both count as not displaced, so the end notes
    // of a chord need no special case.
    auto displaced = [](const El* e) {
        return e && e->getKind() == kElNote && (static_cast<const Note*>(e)->noteFlags & Note::kHeadDisplaced);
    };
    const ScPoint d = Note::dotOffset((chord.chordFlags & Chord::kStemUp) != 0, displaced(&note), displaced(note.next),
                                      displaced(note.prev),
                                      chord.staff && (chord.staff->voiceFlags & Voice::kFurtherVoice), note.step, s, w);
    const int16_t dot = (note.flags & Note::kCue) ? kCueDotSymbol : kDotSymbol;
    const int32_t gap = staffDistance(kDotGap);
    // x is the right edge the caller reached after the head and its bracket. The second dot
    // follows after the first one's advance, another gap and one unit.
    const int32_t first = x + d.x + gap;
    const int16_t advance = drawSymbol(ctx, dot, first, y + d.y);
    if (note.displayLength % 210 == 0)
        drawSymbol(ctx, dot, first + advance + gap + u, y + d.y);
}

// The curve of ties and note curves: from x1 to x2 at y, 4u off the head, bowed by the depth
// less a unit for each of 40u, 30u and 20u the span falls below.
void drawCurve(ScoreGraphics& ctx, const Voice* staff, int32_t y, int32_t x1, int32_t x2, int32_t depth, bool above)
{
    const int32_t u = unitOf(staff);
    const int32_t unit = scoreUnit();
    const int32_t y0 = above ? y - 4 * u : y + 4 * u;
    const int32_t d = Note::curveDepth(depth, x2 - x1, u);
    // The second control point is the end itself, so the bow leans toward the start. It rises
    // highest a third of the way along the curve, at 8/9 of d: a depth of 90 gives a curve 80
    // high.
    const UPoint points[4] = {UPoint(x1, y0), UPoint(x2, y0), UPoint((x1 + x2) / 2, above ? y0 - 2 * d : y0 + 2 * d),
                              UPoint(x2, y0)};
    // A thickness below the unit would vanish: it is raised for good.
    int16_t& thick = ScSpacingSet::global().distances[kTieThick];
    if (thick < unit)
        thick = int16_t(unit);
    // The setting is halved and brought to the staff's size: 40 with u = 5 and a unit of 10
    // becomes 40 × 5 / 20 = 10.
    drawSlur(ctx, points, int16_t(thick * u / (2 * unit)));
}

bool isNote(const El* e) { return e && e->getKind() == kElNote; }
bool isDisplaced(const El* e)
{
    return isNote(e) && (static_cast<const Note*>(e)->noteFlags & Note::kHeadDisplaced);
}

// A tie from the note to the next chord's, or from the line start into it.
void drawTie(ScoreGraphics& ctx, const Note& note, const Chord& chord, int32_t y, bool fromLineStart)
{
    const Voice* staff = chord.staff;
    const int32_t u = unitOf(staff);
    const Chord* nextChord = nullptr;
    int32_t endX = 0;
    bool found = false;
    // A tie coming in from the line's start ends at this very chord; its beginning is set 20u to
    // the left below.
    if (fromLineStart) {
        nextChord = &chord;
        endX = int32_t(chord.x);
        found = true;
    } else {
        for (const El* e = note.next; e && !e->isListEnd(); e = e->next) {
            if (e->isKind(kElChord) || e->isKind(kElGraceChord)) {
                if (!(e->flags & Chord::kPlaceholder)) {
                    nextChord = static_cast<const Chord*>(e);
                    endX = int32_t(e->x);
                    found = true;
                }
                // The search stops at the first chord even when that is a placeholder. Nothing is
                // found then, and the next bar line becomes the tie's end.
                break;
            }
        }
        if (!found)
            for (const El* e = note.next; e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElMeasure) {
                    endX = int32_t(e->x);
                    found = true;
                    break;
                }
    }
    // With neither a chord nor a bar line behind the note there is no end to draw to.
    if (!found)
        return;
    const int32_t startX = fromLineStart ? int32_t(chord.x) - 20 * u : int32_t(chord.x);
    // The tie stops before the next chord's left extent and accidentals. When it ends at a bar
    // line this room is zero.
    const int32_t nextRoom = nextChord ? nextChord->leftExtent + nextChord->accidentalWidth : 0;
    const bool stemUp = (chord.chordFlags & Chord::kStemUp) != 0;
    const bool above = (note.noteFlags & Note::kTieAbove) != 0;
    if (!(styleSwitches() & kStyleStraightTies)) {
        const Note::TieRow& row = Note::tieRow(stemUp, above);
        // The row for the stem's direction and the tie's side says which neighbour to look at. If
        // no note stands there, this note is the outer one and the tie takes the row's offsets
        // over or under the heads; otherwise it must fit between the chords.
        const El* neighbour = row.neighbour < 0 ? note.prev : note.next;
        int32_t x1 = 0, x2 = 0;
        if (!isNote(neighbour)) {
            x1 = startX + row.startUnits * u;
            x2 = endX + row.endUnits * u;
        } else {
            const bool displaced = isDisplaced(&note) || isDisplaced(note.prev) || isDisplaced(note.next);
            // Inside a chord the tie starts 9u from the chord's x, or 7u for an up stem with a
            // displaced head at the note or beside it, and ends 2u before the next chord's room.
            x1 = startX + ((stemUp && !fromLineStart && displaced) ? 7 : 9) * u;
            x2 = endX - 2 * u - nextRoom;
        }
        const int32_t depth = spacing().distances[kTieTop] * u / scoreUnit();
        drawCurve(ctx, staff, y, x1, x2, depth, above);
        return;
    }
    int32_t lineY = y;
    // Even steps lie on staff lines. A straight tie there would vanish in the line, so it moves
    // one step into the space on its own side.
    if (note.step % 2 == 0)
        lineY += above ? -stepOf(staff) : stepOf(staff);
    const int32_t end = endX - nextRoom;
    int32_t x1 = 0;
    if (fromLineStart) {
        x1 = end - 8 * u;
    } else {
        const Note* first = nullptr;
        // The walk over the members cannot be stopped early, so the test on first keeps the first
        // note from being replaced by later ones.
        chord.forEachMember([&](El* e) {
            if (!first && isNote(e))
                first = static_cast<const Note*>(e);
        });
        x1 = int32_t(chord.x) + (first ? first->rightExtent : 0) + 2 * u;
    }
    ctx.applyPen(false, spacing().widths[kLinewDefault]);
    drawHLine(ctx, x1, lineY, end - 3 * u, false);
}

// The short curve beside a head.
void drawNoteCurve(ScoreGraphics& ctx, const Note& note, const Chord& chord, int32_t y, int32_t headWidth)
{
    const Voice* staff = chord.staff;
    const int32_t u = unitOf(staff);
    const int32_t unit = scoreUnit();
    const bool up = (note.noteFlags & Note::kCurveUp) != 0;
    // The curve starts at half the head's width. Beside an up stem a curve that bows upward moves
    // a further half width and one unit, past the stem. Its length is 10u.
    int32_t x1 = int32_t(std::trunc(chord.x + headWidth / 2));
    if (up && (chord.chordFlags & Chord::kStemUp))
        x1 += unit + headWidth / 2;
    const int32_t depth = spacing().distances[kHeadsymTie] / unit * u;
    drawCurve(ctx, staff, y, x1, x1 + 10 * u, depth, up);
}

// ---- rests

// The polyphonic settings of the track whose staff holds the rest's chord: they make the
// rests of a cue voice cue-sized. None without a staff of a score.
const Polyphonic* polyphonicOf(const Rest& rest)
{
    const auto* chord = dynamic_cast<const Chord*>(rest.prev);
    const Voice* staff = chord ? chord->staff : nullptr;
    if (!staff || !staff->score)
        return nullptr;
    const ScoreStaffAccess access(*staff);
    return access.owner() ? &access.polyphonic() : nullptr;
}

bool restSymbolBox(const Rest& rest, Rest::Symbol& symbol, URect& box)
{
    // False means that the rest has no symbol for its value; the callers then neither measure nor
    // draw it.
    if (!rest.restSymbol(symbol, polyphonicOf(rest)))
        return false;
    box = URect();
    symbolBounds(symbol.symbol, box);
    return true;
}

Rest::MultiRestMetrics multiRestMetrics(const Voice* staff)
{
    Rest::MultiRestMetrics m;
    m.unit = unitOf(staff);
    m.step = stepOf(staff);
    m.wideHeight = spacing().distances[kMultiRestHeight] / int32_t(scoreUnit()) * m.unit;
    m.wideWidth = spacing().distances[kMultiRestWidth];
    m.churchStyle = (ScBeamSet::global().flags & kBeamChurchRests) != 0;
    return m;
}

bool multiRestNumber(const Rest& rest, ScTextStyle& style, char (&text)[12], URect& box, Score* score)
{
    // Cleared first because restBounds uses the box without looking at the answer: with no text
    // style the number then counts as having no height.
    box = URect();
    std::snprintf(text, sizeof text, "%d", int(rest.multiRestCount));
    if (!textKindStyle(kMultiRestFont, style))
        return false;
    style.flags = int16_t(style.flags | kTextNoDescent);
    measureText(style, text, box, score);
    return true;
}

class ContextRestPainter : public ScRestPainter {
public:
    // Lets layoutMultiRest draw through the same code that measures: restBounds passes it no
    // painter, drawRest passes this one, so bar and box cannot drift apart. It sets the pen before
    // each shape, since the shapes use different widths.
    explicit ContextRestPainter(ScoreGraphics& ctx) : ctx_(ctx) {}
    void fillRect(const ScRect& rect) override
    {
        ctx_.applyPen(false, 0.0f);
        lumetra::fillRect(ctx_, toURect(rect));
    }
    void verticalLine(int32_t x, int32_t top, int32_t bottom) override
    {
        ctx_.applyPen(false, spacing().widths[kLinewDefault]);
        drawVLine(ctx_, x, top, bottom, 0, false);
    }

private:
    ScoreGraphics& ctx_;
};

// ---- bar lines

const Voice* staffOf(const El& element) { return const_cast<El&>(element).getStaff(); }

ScoreZoom zoomOf(const Score* score)
{
    return score ? ScoreZoom{score->zoomNum, score->zoomDen} : ScoreZoom{1, 1};
}

// Device pixels back to score units at the zoom.
int32_t pixelsToUnits(int32_t pixels, const ScoreZoom& zoom)
{
    // At a zoom of 3/8 one pixel is 2.67 units and gives 3, three pixels give 8. The added value
    // is just under a half, so 2.5 becomes 2. A numerator of zero is taken as 1 to keep the
    // division defined.
    return int32_t(double(pixels) * zoom.den / std::max<int16_t>(zoom.num, 1) + 0.4999999);
}

float strokePointsOf(uint8_t stroke, const Score* score)
{
    const ScSpacingSet& set = spacing();
    return float(Measure::strokePoints(stroke, score && score->pageMode(), set.widths[kLinewThin],
                                       set.widths[kLinewThick]));
}

// A stroke's width in score units: whole device pixels at the score's zoom.
int32_t strokeWidth(uint8_t stroke, Score* score)
{
    if (stroke == 0)
        return 0;
    const ScoreZoom zoom = zoomOf(score);
    // The probe has no device; it is needed just to ask how many pixels the pen takes at the
    // score's zoom.
    ScoreGraphics probe(score, nullptr);
    return pixelsToUnits(probe.penThicknessFor(&zoom, strokePointsOf(stroke, score)), zoom);
}

int32_t strokeGap(const Voice* staff, const Score* score)
{
    const ScoreZoom zoom = zoomOf(score);
    // The gap is one staff unit in whole pixels, at least one, so that neighbouring strokes do not
    // run together at a small zoom.
    const int32_t pixels = std::max(1, int32_t(double(unitOf(staff)) * zoom.num / zoom.den + 0.4999999));
    return pixelsToUnits(pixels, zoom);
}

// The bar line's strokes and dots from its left: mode 0 of its bounds.
ScRect barlineLayout(const Measure& measure, const Voice* staff, Score* score)
{
    const ScBarlineKind& row = measure.row();
    URect dots;
    if (row.dotsLeft || row.dotsRight) {
        symbolBounds(Measure::kDotsSymbol, dots);
        // The extra unit is the space between the dots and the strokes, as drawMeasure leaves it.
        dots.right += unitOf(staff);
    }
    ScRect r{0, 0, 0, 0};
    if (row.dotsLeft)
        r = toScRect(dots);
    double width = r.right;
    int32_t strokes = 0;
    for (uint8_t stroke : row.strokes) {
        if (!stroke)
            continue;
        width += strokeWidth(stroke, score);
        // A gap goes between strokes, not before the first: widths of 30 and 50 with a gap of 10
        // add up to 90. Empty stroke entries count for nothing.
        if (strokes++)
            width += strokeGap(staff, score);
    }
    r.right = int32_t(width + 0.499999);
    if (row.dotsRight) {
        // Dots on the right add to the width. Their height is joined to the box, which has none of
        // its own when there are no dots on the left.
        r.right += dots.right - dots.left;
        r.top = std::min(r.top, dots.top);
        r.bottom = std::max(r.bottom, dots.bottom);
    }
    return r;
}

// A staff's bottom line with the reach of a staff of few lines, relative to `from`.
int32_t staffBottom(const Voice& staff, const Voice& from)
{
    int32_t bottom = 0;
    staff.staffTop(bottom);
    bottom += Measure::lineCountReach(staff.numLines) * staff.scaledUnit();
    // The sum changes the bottom from the staff's coordinates to those of the other staff: a
    // bottom of 240 in a staff at 1000, seen from one at 200, is 1040 before the clamp.
    return Measure::clampedBottom(bottom + int32_t(staff.y) - int32_t(from.y));
}

const Voice* lastOfBarGroup(const Voice& staff)
{
    // Starts with the staff itself, so a group of one answers that staff. The walk stops before
    // the next visible staff that opens a group.
    const Voice* last = &staff;
    for (const Voice* v = nextVisibleInSystem(&staff); v && !(v->flags & Voice::kBarGroupStart);
         v = nextVisibleInSystem(v))
        last = v;
    return last;
}

// ---- clefs and keys

constexpr int16_t kStringNumberFont = 5;
constexpr int32_t kKeyAccToAcc = 17;
constexpr int16_t kLabelSize = 12;

ScRect joined(const ScRect& a, const ScRect& b, bool aEmpty)
{
    // An empty box is replaced and not joined; its zeros would otherwise stretch the result to the
    // origin.
    if (aEmpty)
        return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The texts of clefs and keys (octave numbers, the transposition label) in the text
// settings' numbers font at a size of their own.
ScTextStyle sizedStyle(int16_t size)
{
    // When the settings lack the font kind the style keeps its defaults, and the size is set all
    // the same.
    ScTextStyle style;
    textKindStyle(kStringNumberFont, style);
    style.size = size;
    return style;
}
// The octave mark's style: smaller for a small clef change.
ScTextStyle octaveStyle(bool small) { return sizedStyle(small ? 10 : 12); }

bool isPrinting(const Score* score) { return score && score->mode && (score->mode->viewFlags & ScoreFrameState::kPrinting); }

// Lays out the accidentals of entries [from, to) with one symbol from x on; answers the x
// after the last (each followed by the key gap) and joins their boxes into `box`.
int32_t keyRun(ScRect& box, bool& empty, int16_t symbol, int16_t from, int16_t to, int32_t x, const ClefRecord& row,
               int32_t step)
{
    URect glyph;
    const int32_t width = symbolBounds(symbol, glyph);
    // The range excludes its end, so an empty range leaves x and the box untouched. With a width
    // of 30 and a gap of 5, three accidentals from 0 stand at 0, 35 and 70, and the answer is 105.
    for (int16_t i = from; i < to; ++i) {
        const int32_t y = (keyAccidentalPosition(row.keyRow, i) + row.keyShift) * step;
        const ScRect placed{x + glyph.left, y + glyph.top, x + glyph.right, y + glyph.bottom};
        box = joined(box, placed, empty);
        empty = false;
        // The gap follows the last accidental too; that separates cancelling naturals from the new
        // key's accidentals when the next run starts at the answered x.
        x += width + staffDistance(kKeyAccToAcc);
    }
    return x;
}

std::string transposeLabel(const Key& key) { return "Transpose " + std::to_string(int(key.transpose)); }

// While it lives, the staff's dimensions are current (when it has its own): what is measured
// for a staff's element outside its drawing and spacing, by the passes, takes the staff's size.
class StaffDims {
public:
    explicit StaffDims(const Voice* staff)
    {
        // Nothing is entered when the staff has no dimensions or they are current already, as
        // happens when an element is measured within its own drawing.
        if (staff && staff->dims && staff->dims != ScDimInfo::current())
            scope_.emplace(staff, false);
    }

private:
    std::optional<DimScope> scope_;
};

// ---- the painter

class ElementPainter final : public ScorePainter {
public:
    // Mode 0 or less gives the head's box at its drawing point, mode 1 the box in the staff, and
    // mode 2 also takes in the stem and head brackets. A note moved to another staff has no box in
    // mode 2. The dimensions used are those of the chord's staff before the note's own.
    uint16_t noteBounds(const Note& note, ScRect& out, int16_t mode) override
    {
        const Chord* chord = note.getChord();
        const StaffDims dims(chord && chord->staff ? chord->staff : note.staff);
        Score* score = chord && chord->staff ? chord->staff->score : nullptr;
        URect box;
        headBounds(note, box, score);
        out = toScRect(box);
        if (mode <= 0)
            return 1;
        if (mode == 2 && note.staffMove)
            return 0;
        const ScPoint at = headOrigin(note, chord, box);
        offsetRect(out, at.x, at.y);
        // Values with an index of 1 or less keep the plain head box. For the others one edge is
        // set to the stem's end, the top for an up stem and the bottom for a down stem.
        if (mode == 2 && chord && getNoteValueIndex(chord->duration) > 1) {
            if (chord->chordFlags & Chord::kStemUp)
                out.top = chord->stem.y;
            else
                out.bottom = chord->stem.y;
            if (note.noteFlags & Note::kHeadBracketed) {
                const int16_t w = symbolWidth(kBracketOpen);
                out.left -= w;
                out.right += w;
            }
        }
        return 1;
    }

    void drawNote(const Note& note) override
    {
        ScoreGraphics* ctx = gElementContext;
        const Chord* chord = note.getChord();
        // The head's place and staff come from the chord, so a note without one is not drawn.
        if (!ctx || !chord)
            return;
        // The first case that holds decides the colour: a muted event, then the note's own colour,
        // then the mark. The colour is set on the element's own context, before anything is drawn.
        if (note.flags & Note::kEventMuted)
            ctx->setColorMode(2, 6);
        else if (note.colorIndex)
            ctx->setColorMode(3, note.colorIndex);
        else if (note.flags & Note::kMarkedColour)
            ctx->setColorMode(2, 14);
        URect box;
        headBounds(note, box, ctx->getScore());
        const ScPoint at = headOrigin(note, chord, box);
        // Accidental columns count the staff's scaled unit.
        const int32_t unit = unitOf(chord->staff);
        if (note.accidental) {
            const auto glyph =
                int16_t(note.accidental + ((note.flags & Note::kCue) ? kCueAccidentalOffset : 0));
            // A manual shift that is not zero replaces the computed column. With a unit of 10 and
            // column 12 the accidental stands 120 to the left of the head.
            int32_t ax = at.x - unit * (note.accidentalShift ? note.accidentalShift : note.accidentalColumn);
            if (note.flags & Note::kAccidentalBracketed) {
                ax += drawSymbol(*ctx, kBracketOpen, ax, at.y);
                const int16_t advance = drawSymbol(*ctx, glyph, ax, at.y);
                // The closing bracket is drawn one unit back, closer to the accidental than its
                // advance would put it.
                drawSymbol(*ctx, kBracketClose, ax + advance - unit, at.y);
            } else {
                drawSymbol(*ctx, glyph, ax, at.y);
            }
        }
        int32_t x = at.x;
        // The opening bracket is placed to the left by its own width and x stays unchanged, so
        // brackets do not move the head.
        if (note.noteFlags & Note::kHeadBracketed)
            drawSymbol(*ctx, kBracketOpen, x - symbolWidth(kBracketOpen), at.y);
        if (isFretHead(note)) {
            ScTextStyle style;
            char text[8];
            std::snprintf(text, sizeof text, "%d", note.head - Note::kFretHead);
            // Without a text style no number is drawn, but x still advances by the measured box so
            // the following parts keep their place.
            if (fretStyle(style))
                drawTextAt(*ctx, style, text, x, at.y + box.bottom - box.top);
            x += box.right - box.left;
        } else {
            x += drawSymbol(*ctx, headSymbolOf(note), x, at.y);
        }
        if (note.noteFlags & Note::kHeadBracketed)
            x += drawSymbol(*ctx, kBracketClose, x, at.y);
        // x has passed the head and the closing bracket by now; the dots are counted from there.
        drawNoteDots(*ctx, note, *chord, x, at.y);
        if (note.noteFlags & Note::kTieForward)
            drawTie(*ctx, note, *chord, at.y, false);
        // A tie into a note that opens its staff line comes from the line's start.
        const Voice* own = chord->staff;
        if ((note.noteFlags & Note::kTieBack) && own && note.time == own->time)
            drawTie(*ctx, note, *chord, at.y, true);
        if (note.noteFlags & (Note::kCurveUp | Note::kCurveDown))
            drawNoteCurve(*ctx, note, *chord, at.y, box.right - box.left);
    }

    void drawChord(const Chord& chord, const ScRect&) override
    {
        ScoreGraphics* ctx = gElementContext;
        if (!ctx || chord.isPlaceholder())
            return;
        // Tests a member before it draws itself. During a drag copy the selected ones are skipped,
        // since drawDragCopy draws them one by one.
        auto shown = [](const El* e) {
            return !e->isHidden() && !(ScoreTransform::state().dragState == kDrawingDragCopy && e->isSelected());
        };
        // A beamed group's head draws the group's beams and stems.
        if (chord.inDrawnBeam && (chord.chordFlags & Chord::kBeamGroupHead) && chord.staff && chord.staff->score) {
            ScoreEngraving& engraving = engravingOf(*chord.staff->score);
            // The engraving object computes the group and calls back into this sink for each beam
            // segment and stem, which is why chords with inDrawnBeam skip their own stem further
            // down.
            BeamDrawing sink(*ctx, chord.staff, engraving);
            engraving.drawGroup(const_cast<Chord&>(chord), sink);
        }
        if (El* rest = chord.restMember()) {
            ScRect bounds;
            if (shown(rest) && rest->getBounds(bounds, 1))
                rest->draw(bounds);
            // A chord that holds a rest is finished here; stems and ledger lines below are for
            // notes.
            return;
        }
        // Per staff row (the notes' staff moves): the highest and lowest head and the widest.
        struct Row {
            bool used = false;
            int32_t highest = 0, lowest = 0, headWidth = 0, displacedLeft = 0, displacedRight = 0;
            // The line of the displaced note met last. It is compared with a ledger line's height
            // to decide whether that line has to be widened.
            int32_t displacedY = 0;
            const Voice* staff = nullptr;
        };
        Row rows[Chord::kLastLedgerRow - Chord::kFirstLedgerRow + 1];
        chord.forEachMember([&](El* e) {
            if (e->getKind() != kElNote)
                return;
            auto* note = static_cast<Note*>(e);
            // The rectangle is empty because drawNote finds its place itself. A note that is not
            // shown still counts for the rows below, so the ledger lines do not change with it.
            if (shown(note))
                note->draw(ScRect());
            // The staff move is clamped into the range of rows before it becomes an index, so a
            // larger move shares the outermost row.
            const int32_t index = std::clamp<int32_t>(note->staffMove, Chord::kFirstLedgerRow, Chord::kLastLedgerRow) -
                                  Chord::kFirstLedgerRow;
            Row& row = rows[index];
            const int32_t y = note->getStepY();
            URect box;
            headBounds(*note, box, ctx->getScore());
            if (!row.used) {
                row = Row();
                row.used = true;
                row.highest = row.lowest = y;
                row.staff = note->staff ? note->staff : chord.staff;
            }
            row.highest = std::min(row.highest, y);
            row.lowest = std::max(row.lowest, y);
            row.headWidth = std::max<int32_t>(row.headWidth, box.right - box.left);
            if (note->noteFlags & Note::kHeadDisplaced) {
                // Zero stands for no displacement on that side; the minimum and maximum keep the
                // farthest head to the left and to the right.
                row.displacedLeft = std::min<int32_t>(row.displacedLeft, note->headOffset);
                row.displacedRight = std::max<int32_t>(row.displacedRight, note->headOffset);
                row.displacedY = y;
            }
        });
        // Beamed chords are left out because their group's head has drawn their stems already.
        if ((chord.chordFlags & Chord::kStemDraggable) && !(chord.chordFlags & Chord::kNoStem) && !chord.inDrawnBeam)
            drawStemAndFlags(*ctx, chord);
        if (chord.chordFlags & Chord::kNoLedgerLines)
            return;
        // The pen is set for the first line: most chords have none.
        bool penSet = false;
        const int32_t u = unitOf(chord.staff);
        const auto cx = int32_t(chord.x);
        for (const Row& row : rows) {
            if (!row.used || !row.staff)
                continue;
            const Voice& t = *row.staff;
            // The row's staff may be another than the chord's. Its lines are moved into the
            // chord's coordinates, in which the heads and this drawing are placed.
            const int32_t shift = chord.staff ? int32_t(t.y) - int32_t(chord.staff->y) : 0;
            int32_t bottom = 0;
            const int32_t top = t.staffTop(bottom) + shift;
            bottom += shift;
            const int32_t w = row.headWidth + 1;
            Chord::forEachLedgerLine(top, bottom, t.lineDist(), row.highest, row.lowest, [&](int32_t y) {
                // With the chord at 100, u = 10 and a head 110 wide the line goes from 80 to 100 +
                // 10 + 111 = 221.
                int32_t left = cx - 2 * u, right = cx + u + w;
                // A line that reaches a head beside the stem reaches past it.
                const bool reaches = y < top ? row.displacedY <= y : row.displacedY >= y;
                if ((row.displacedLeft || row.displacedRight) && reaches) {
                    left += row.displacedLeft;
                    right += row.displacedRight;
                }
                if (!penSet) {
                    ctx->applyPen(false, spacing().widths[kLinewHelpLines]);
                    penSet = true;
                }
                drawHLine(*ctx, left, y, right, false);
            });
        }
    }

    uint8_t headWidthUnits(const Chord& chord) override
    {
        // Opened before any symbol is measured, because the widths are divided by this staff's own
        // unit.
        const StaffDims dims(chord.staff);
        const int32_t u = std::max<int32_t>(unitOf(chord.staff), 1);
        const bool stemUp = (chord.chordFlags & Chord::kStemUp) != 0;
        if (!(chord.chordFlags & Chord::kNoteChord)) {
            if (!stemUp)
                return Chord::restHeadWidthUnits(chord.duration);
            ScRect r;
            El* rest = chord.restMember();
            // An up stem on a rest uses the rest's real width, measured without its position (mode
            // 0). A missing rest or one without bounds gives 0.
            return rest && rest->getBounds(r, 0) ? uint8_t((r.right - r.left) / u) : 0;
        }
        const Note* first = nullptr;
        chord.forEachMember([&](El* e) {
            if (!first && e->getKind() == kElNote)
                first = static_cast<const Note*>(e);
        });
        if (!first)
            return 0;
        // Head shape 0 puts the stem at its middle whatever the style says; such stems take half
        // the width at the end.
        const bool centred = (styleSwitches() & kStyleCentredStems) || first->getHeadSymbol() == 0;
        // A down stem stands at the left edge of the heads, so it needs no width unless it is
        // centred.
        if (!stemUp && !centred)
            return 0;
        int32_t width = 0;
        if (chord.isKind(kElGraceChord)) {
            width = ScoreSymbols::smallHeadWidth;
        } else if (isFretHead(*first)) {
            URect box;
            headBounds(*first, box, chord.staff ? chord.staff->score : nullptr);
            width = (box.right - box.left) / u;
        } else {
            chord.forEachMember([&](El* e) {
                if (e->getKind() != kElNote)
                    return;
                URect box;
                symbolBounds(headSymbolOf(*static_cast<const Note*>(e)), box);
                width = std::max<int32_t>(width, box.right / u);
            });
            // The width is cut to that of the black head, so wider heads do not push the stem
            // outward. headOrigin moves the head instead.
            width = std::min<int32_t>(width, ScoreSymbols::blackHeadWidth);
        }
        return uint8_t(centred ? width / 2 : width);
    }

    uint16_t restBounds(const Rest& rest, ScRect& out, int16_t mode) override
    {
        const Chord* chord = chordOf(rest);
        if (!chord)
            return 0;
        const Voice* staff = chord->staff;
        const StaffDims dims(staff);
        Score* score = staff ? staff->score : nullptr;
        const int32_t s = stepOf(staff);
        if (rest.isMultiRest()) {
            ScTextStyle style;
            char text[12];
            URect number;
            multiRestNumber(rest, style, text, number, score);
            const int32_t h = number.bottom - number.top;
            const int32_t u = unitOf(staff);
            out.left = 0;
            // The number goes above or below the bar. With h = 40, u = 10 and s = 40 the box runs
            // from -70 to 240 when it is above, and from 80 to 360 when it is below.
            if (ScBeamSet::global().flags & kBeamNumberAbove) {
                out.top = -(h + 3 * u);
                out.bottom = 6 * s;
            } else {
                out.top = 2 * s;
                out.bottom = 8 * s + h;
            }
            // The layout runs without a painter here just to answer the right edge; drawRest runs
            // it again with one.
            out.right = rest.layoutMultiRest(out, multiRestMetrics(staff), nullptr);
            if (mode > 0)
                offsetRect(out, int32_t(std::trunc(chord->x)), rest.verticalShift);
            return 1;
        }
        Rest::Symbol symbol;
        URect box;
        if (!restSymbolBox(rest, symbol, box))
            return 0;
        out = toScRect(box);
        if (symbol.dotted) {
            URect dot;
            symbolBounds(kDotSymbol, dot);
            // Reserves the gap and the dot's width to the right, the same distance at which
            // drawRest places the dot.
            out.right += dot.right + staffDistance(kDotGap);
        }
        if (mode > 0) {
            int32_t dy = rest.verticalShift;
            // The user's shift is rounded to the staff's steps when the switch asks for it, but
            // not during a drag, so the rest can follow the pointer.
            if (ScoreTransform::state().dragState == 0 && (scoreSwitches() & kSwitchRoundRestShift))
                dy = Rest::roundedShift(dy, s);
            offsetRect(out, symbol.x, dy + symbol.position * s);
        }
        return 1;
    }

    void drawRest(const Rest& rest, const ScRect& bounds) override
    {
        ScoreGraphics* ctx = gElementContext;
        const Chord* chord = chordOf(rest);
        if (!ctx || !chord)
            return;
        const Voice* staff = chord->staff;
        const int32_t u = unitOf(staff);
        if (rest.isMultiRest()) {
            ContextRestPainter painter(*ctx);
            // bounds has to be the box from restBounds in mode 1: bar, number and symbol are all
            // placed from its edges.
            rest.layoutMultiRest(bounds, multiRestMetrics(staff), &painter);
            ScTextStyle style;
            char text[12];
            URect number;
            if (!multiRestNumber(rest, style, text, number, ctx->getScore()))
                return;
            const int32_t w = number.right - number.left, h = number.bottom - number.top;
            // Centred in the box: a width of 300 and a number 40 wide put it 130 from the left
            // edge. Above or below follows the same switch that shaped the box.
            const int32_t left = bounds.left + (bounds.right - bounds.left - w) / 2;
            const int32_t top = (ScBeamSet::global().flags & kBeamNumberAbove) ? bounds.top : bounds.bottom - h;
            drawTextBox(*ctx, style, text, URect(left, top, left + w, top + h));
            return;
        }
        Rest::Symbol symbol;
        URect box;
        if (!restSymbolBox(rest, symbol, box))
            return;
        const int32_t boxWidth = box.right - box.left;
        const int32_t gap = staffDistance(kDotGap);
        // Undoes the symbol box's own top, which gives the line on which the glyph was measured.
        int32_t symbolY = bounds.top - box.top;
        if (symbol.symbol == Rest::kWholeRest || symbol.symbol == Rest::kHalfRest) {
            // Whole and half rests are drawn as a filled block with a line and not as a glyph. The
            // block is inset by u on both sides, and a dotted one ends before the gap and the dot.
            URect block(bounds.left + u, bounds.top, bounds.right - u, bounds.bottom);
            if (symbol.dotted)
                block.right = bounds.right - (symbolWidth(kDotSymbol) + gap);
            ctx->applyPen(false, 0.0f);
            fillRect(*ctx, block);
            ctx->applyPen(false, spacing().widths[kLinewStaves]);
            // The whole rest hangs from a line along its top, the half rest stands on one along
            // its bottom. The line passes the symbol by u at either side.
            const int32_t y = symbol.symbol == Rest::kWholeRest ? bounds.top : bounds.bottom;
            drawHLine(*ctx, bounds.left - u, y, bounds.left + boxWidth + u, false);
            // From here on symbolY serves the dot alone, since the block needed no glyph origin.
            symbolY = symbol.symbol == Rest::kWholeRest ? bounds.bottom - u : bounds.top + u;
        } else {
            drawSymbol(*ctx, symbol.symbol, bounds.left, symbolY);
        }
        if (symbol.dotted)
            drawSymbol(*ctx, kDotSymbol, bounds.left + boxWidth + gap, symbolY);
    }

    uint16_t measureBounds(const Measure& measure, ScRect& out, int16_t mode) override
    {
        const Voice* staff = staffOf(measure);
        Score* score = staff ? staff->score : nullptr;
        if (mode < 0 || mode > 3)
            return 0;
        // The width comes from the strokes and dots, the height depends on the mode: 0 leaves the
        // layout's own, 1 takes the drawn extent, 2 and 3 take the staff's height.
        out = barlineLayout(measure, staff, score);
        if (mode == 0)
            return 1;
        if (mode == 1) {
            ScRect extent;
            const int16_t answer = barlineExtent(measure, extent);
            // An answer of -1 is kept: another staff draws the strokes, but this bar still has a
            // box, with the height barlineExtent presets.
            if (answer == 0)
                return 0;
            out.top = extent.top;
            out.bottom = extent.bottom;
        } else {
            out.top = 0;
            out.bottom = dimsOf(staff)->staffHeight;
        }
        offsetRect(out, int32_t(measure.x), 0);
        return 2;
    }

    bool tupletNumberBox(const Score* score, ScRect& out, const ScPoint points[2], const char* text,
                         int16_t number) override
    {
        ScTextStyle style;
        if (!tupletStyle(style))
            return false;
        // A missing or empty text falls back to the number.
        const std::string shown = text && *text ? std::string(text) : std::to_string(number);
        URect box;
        measureText(style, shown.c_str(), box, const_cast<Score*>(score));
        const int32_t width = box.right - box.left + unitOf(nullptr), height = -box.top;
        // The box is centred between the two points: x from 100 to 300 and a width of 40 give a
        // left edge of 180. Its middle height is the bracket line's height at that left edge, so
        // the number follows a slanted bracket.
        const int32_t left = points[0].x + (points[1].x - points[0].x) / 2 - width / 2;
        const int32_t top = lineYAt(points[0], points[1], left) - height / 2;
        out = {left, top, left + width, top + height};
        return true;
    }

    void drawTupletMark(const Score* score, const char* text, const ScPoint points[2], int16_t number, bool bracket,
                        bool below) override
    {
        ScoreGraphics* ctx = gElementContext;
        if (!ctx)
            return;
        ScRect box;
        // A null text means that no number is wanted, while an empty one asks for the number in
        // digits.
        const bool numbered = text && tupletNumberBox(score, box, points, text, number);
        const ScPoint& a = points[0];
        const ScPoint& b = points[1];
        if (bracket) {
            ctx->applyPen(false, spacing().widths[kLinewDefault]);
            // The bracket is left open across the number's box, each part ending at the line's
            // height there. Without a number one line goes through.
            if (numbered) {
                drawLine(*ctx, a.x, a.y, box.left, lineYAt(a, b, box.left));
                drawLine(*ctx, box.right, lineYAt(a, b, box.right), b.x, b.y);
            } else {
                drawLine(*ctx, a.x, a.y, b.x, b.y);
            }
            // The hooks point to the notes.
            const int32_t hook = 4 * unitOf(nullptr);
            // y grows downward, so a bracket below the notes gets hooks that go up from its line,
            // and one above gets hooks that go down.
            for (const ScPoint& p : {a, b})
                drawVLine(*ctx, p.x, below ? p.y - hook : p.y, below ? p.y : p.y + hook, 0, false);
        }
        if (numbered) {
            ScTextStyle style;
            tupletStyle(style);
            const std::string shown = *text ? std::string(text) : std::to_string(number);
            drawTextAt(*ctx, style, shown.c_str(), box.left, box.bottom);
        }
    }

    int16_t tupletHalfHeight(const Score* score) override
    {
        ScTextStyle style;
        if (!tupletStyle(style))
            return 0;
        URect box;
        // The digit 3 stands for the height of any number. The box's top is negative above the
        // baseline, hence the sign.
        measureText(style, "3", box, const_cast<Score*>(score));
        return int16_t(-box.top / 2);
    }

    bool symbolBox(int16_t symbol, ScRect& out) override
    {
        URect box;
        // A symbol that measures as zero wide is reported as having no box, and out stays
        // untouched.
        if (!symbolBounds(symbol, box))
            return false;
        out = {box.left, box.top, box.right, box.bottom};
        return true;
    }

    // Graphic marks size their glyphs by the current dimensions' percent, as every symbol is
    // (the glyph font state sets it around them).
    bool graphicGlyphBox(int16_t character, ScRect& out) override
    {
        URect box;
        // Glyphs without an advance are accepted here as long as their box has height.
        if (symbolBounds(character, box) == 0 && box.bottom <= box.top)
            return false;
        out = {box.left, box.top, box.right, box.bottom};
        return true;
    }

    void drawGraphicGlyph(int16_t character, int32_t x, int32_t y) override
    {
        if (gElementContext)
            drawSymbol(*gElementContext, character, x, y);
    }

    bool textRunBox(Score* score, const ScTextStyle& style, const char* text, ScRect& out) override
    {
        URect box;
        measureText(style, text, box, score);
        // out is filled in either case; the answer says only whether the text has any height.
        out = toScRect(box);
        return box.bottom > box.top;
    }

    void drawTextRun(const ScTextStyle& style, const char* text, int32_t x, int32_t y) override
    {
        if (gElementContext)
            drawTextAt(*gElementContext, style, text, x, y);
    }

    bool textStyleOf(int16_t kind, ScTextStyle& style) override { return textKindStyle(kind, style); }

    bool textStyleBox(Score* score, int16_t kind, const char* text, ScRect& out) override
    {
        ScTextStyle style;
        return textKindStyle(kind, style) && textRunBox(score, style, text, out);
    }

    void drawTextStyle(Score*, int16_t kind, const char* text, int32_t x, int32_t y) override
    {
        ScTextStyle style;
        if (textKindStyle(kind, style))
            drawTextRun(style, text, x, y);
    }

    void setScoreColour(int16_t mode, int16_t colour) override
    {
        if (gElementContext)
            gElementContext->setColorMode(mode, colour);
    }

    void fillScoreRect(const ScRect& r) override
    {
        if (gElementContext)
            fillRect(*gElementContext, toURect(r));
    }

    void fillBraceHalf(const ScPoint points[8]) override
    {
        if (!gElementContext)
            return;
        UPoint curves[8];
        for (int32_t i = 0; i < 8; ++i)
            curves[i] = UPoint(points[i].x, points[i].y);
        fillCurvePair(*gElementContext, curves);
    }

    void drawSymbolLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float width) override
    {
        if (!gElementContext)
            return;
        gElementContext->applyPen(false, width);
        drawLine(*gElementContext, x0, y0, x1, y1);
    }

    int16_t headWidthDelta(int16_t shape) override
    {
        // A shape outside the table needs no correction and gives 0.
        return shape >= 0 && shape < ScoreSymbols::kHeadShapes ? ScoreSymbols::headWidthDelta[shape] : 0;
    }

    int32_t pageBeamThickness(const Score& score, float units) override
    {
        // Rounds a thickness to whole device pixels, at least one, and answers it in score units.
        // At a zoom of 3/8, 20 units are 7.5 pixels, which the value just under a half brings to
        // 7, and 7 pixels are 19 units.
        const ScoreZoom zoom = zoomOf(&score);
        const int32_t pixels =
            std::max(1, int32_t(double(units) * zoom.num / std::max<int16_t>(zoom.den, 1) + 0.4999999));
        return pixelsToUnits(pixels, zoom);
    }

    bool clefBounds(const Clef& clef, ScRect& out) override
    {
        const Voice* staff = staffOf(clef);
        const StaffDims dims(staff);
        Score* score = staff ? staff->score : nullptr;
        const int16_t kind = clef.usableKind();
        const int32_t step = stepOf(staff);
        if (kind == kClefStringNumbers) {
            ScTextStyle style;
            if (!textKindStyle(kStringNumberFont, style))
                return false;
            URect box;
            measureText(style, "1", box, score);
            // Half a digit's height is added above the top line and below the bottom line, since
            // the digits are centred on the lines.
            const int32_t h = box.bottom - box.top;
            int32_t bottom = 0;
            const int32_t top = staff ? staff->staffTop(bottom) : 0;
            out = {0, top - h / 2, box.right - box.left, bottom + h / 2};
            return true;
        }
        const ClefRecord& row = clefRecord(kind);
        URect glyph;
        symbolBounds(row.glyph, glyph);
        out = toScRect(glyph);
        // The glyph's box is moved to the clef's line, counted in steps. An octave number then
        // widens the box, measured at the smaller size for a small clef.
        offsetRect(out, 0, row.line * step);
        if (row.octaveNumber) {
            const std::string number = std::to_string(int(row.octaveNumber));
            URect box;
            measureText(octaveStyle(clef.isSmall()), number.c_str(), box, score);
            ScRect mark = toScRect(box);
            offsetRect(mark, 0, row.octaveOffset * step - unitOf(staff));
            out = joined(out, mark, false);
        }
        return true;
    }

    void drawClef(const Clef& clef, const ScRect& bounds) override
    {
        ScoreGraphics* ctx = gElementContext;
        const Voice* staff = staffOf(clef);
        if (!ctx)
            return;
        const int16_t kind = clef.usableKind();
        const int32_t step = stepOf(staff);
        if (kind == kClefStringNumbers) {
            ScTextStyle style;
            if (!textKindStyle(kStringNumberFont, style))
                return;
            const int32_t lines = staff ? staff->numLines : 5;
            // One digit for each line, counted from the top. Lines lie two steps apart, and
            // bounds.top is already half a digit above the first line, which centres each digit on
            // its line.
            for (int32_t i = 0; i < lines; ++i) {
                const char digit[2] = {char('1' + i), 0};
                URect box;
                measureText(style, digit, box, ctx->getScore());
                const int32_t top = bounds.top + i * 2 * step;
                drawTextBox(*ctx, style, digit, URect(bounds.left, top, bounds.left + box.right - box.left,
                                                       top + box.bottom - box.top));
            }
            return;
        }
        const ClefRecord& row = clefRecord(kind);
        const bool small = clef.isSmall();
        // The element's origin on the page, from its box relative to it.
        const ScRect& relative = clef.cachedBounds;
        // The cached box is relative to the clef's origin, so the difference from the placed box
        // gives that origin. The cache must therefore come from the same measurement as bounds; a
        // stale one would move the clef.
        const int32_t originX = bounds.left - relative.left;
        const int32_t glyphY = bounds.top - relative.top + row.line * step;
        drawSymbol(*ctx, small ? row.smallGlyph : row.glyph, originX, glyphY);
        if (row.octaveNumber) {
            const std::string number = std::to_string(int(row.octaveNumber));
            // The octave number keeps its own horizontal distance in units and its vertical one in
            // steps, with a separate value for small clefs.
            drawTextAt(*ctx, octaveStyle(small), number.c_str(), originX + row.octaveX * unitOf(staff),
                       glyphY + (small ? row.smallOctaveOffset : row.octaveOffset) * step);
        }
    }

    bool keyBounds(Key& key, ScRect& out) override
    {
        const Voice* staff = staffOf(key);
        const StaffDims dims(staff);
        Score* score = staff ? staff->score : nullptr;
        const ClefRecord& row = clefRecord(key.clef);
        const int32_t step = stepOf(staff);
        out = ScRect{0, 0, 0, 0};
        bool empty = true;
        int32_t x = 0;
        int16_t from = 0, to = 0;
        // Naturals that cancel the earlier key come first, and x then stands behind them for the
        // new accidentals. Without a cancellation x stays 0.
        if (key.cancellationRange(from, to, uint16_t(scoreSwitches())))
            x = keyRun(out, empty, Key::kNatural, from, to, x, row, step);
        // Entries from 8 on are the flats, so the first entry also picks the symbol. A first entry
        // of 8 with three accidentals covers 8, 9 and 10.
        const int16_t first = key.firstEntry();
        keyRun(out, empty, first == 8 ? Key::kFlat : Key::kSharp, first, int16_t(first + key.accidentalCount()), x,
               row, step);
        // The box starts at the origin even if the first glyph's own box does not, so drawKey can
        // count from there.
        if (!empty)
            out.left = 0;
        // The bit is cleared at each measurement and set again only when the label has been laid
        // out; it tells drawKey that bounds is the label's box.
        key.flags &= ~uint32_t(Key::kTransposeLaidOut);
        // The label takes the place of a key without accidentals, and just on the screen. A key
        // that shows signs has no label.
        if (empty && !isPrinting(score) && (key.flags & Key::kShowsTranspose)) {
            const ScTextStyle style = sizedStyle(kLabelSize);
            URect box;
            measureText(style, transposeLabel(key).c_str(), box, score);
            const int32_t up = kLabelSize * int32_t(scoreUnit());
            out = {0, -up, box.right - box.left, box.bottom - box.top - up};
            key.flags |= Key::kTransposeLaidOut;
        }
        return true;
    }

    void drawKey(const Key& key, const ScRect& bounds) override
    {
        ScoreGraphics* ctx = gElementContext;
        const Voice* staff = staffOf(key);
        if (!ctx)
            return;
        const ClefRecord& row = clefRecord(key.clef);
        const int32_t step = stepOf(staff);
        const int32_t gap = staffDistance(kKeyAccToAcc);
        // Worked out from the cached box, as in drawClef, so keyBounds has to have filled it for
        // the same key and clef.
        const int32_t originX = bounds.left - key.cachedBounds.left;
        const int32_t originY = bounds.top - key.cachedBounds.top;
        int32_t x = originX;
        // x is shared by both runs, so the new accidentals continue behind the naturals. Order,
        // positions and gaps must stay the same as in keyBounds and keyRun, or the key would leave
        // its box.
        auto run = [&](int16_t symbol, int16_t from, int16_t to) {
            for (int16_t i = from; i < to; ++i)
                x += drawSymbol(*ctx, symbol, x, originY + (keyAccidentalPosition(row.keyRow, i) + row.keyShift) * step) +
                     gap;
        };
        int16_t from = 0, to = 0;
        if (key.cancellationRange(from, to, uint16_t(scoreSwitches())))
            run(Key::kNatural, from, to);
        const int16_t first = key.firstEntry();
        run(first == 8 ? Key::kFlat : Key::kSharp, first, int16_t(first + key.accidentalCount()));
        // Both bits are tested: the key asks for the label, and the last measurement made room for
        // it.
        if (!isPrinting(ctx->getScore()) && (key.flags & Key::kShowsTranspose) && (key.flags & Key::kTransposeLaidOut)) {
            drawTextBox(*ctx, sizedStyle(kLabelSize), transposeLabel(key).c_str(), toURect(bounds));
        }
    }

    // Digits are glyphs 30 to 39 side by side from `x` on the baseline; answers the x after.
    static int32_t drawTimeSignNumber(ScoreGraphics& ctx, int16_t number, int32_t x, int32_t baseline)
    {
        const std::string digits = std::to_string(int(number));
        // Characters that are not digits, such as a minus sign, are passed over without taking
        // room.
        for (char d : digits)
            if (d >= '0' && d <= '9')
                x += drawSymbol(ctx, int16_t(TimeSign::kDigitGlyph + (d - '0')), x, baseline);
        return x;
    }
    static int32_t timeSignNumberWidth(int16_t number)
    {
        int32_t width = 0;
        for (char d : std::to_string(int(number))) {
            URect box;
            if (d >= '0' && d <= '9' && symbolBounds(int16_t(TimeSign::kDigitGlyph + (d - '0')), box))
                width += box.right - box.left;
        }
        return width;
    }

    void drawTimeSign(const TimeSign& sign, const ScRect& bounds) override
    {
        ScoreGraphics* ctx = gElementContext;
        if (!ctx)
            return;
        const Voice* staff = staffOf(sign);
        const int32_t m = stepOf(staff);
        const int32_t u = unitOf(staff);
        const int32_t x = bounds.left, y = bounds.top, width = bounds.right - bounds.left;
        if (sign.commonTime || sign.cutTime) {
            // The glyph is placed four steps below the top of the bounds. When both marks are set
            // the cut sign wins.
            drawSymbol(*ctx, sign.cutTime ? TimeSign::kCutGlyph : TimeSign::kCommonGlyph, x, y + 4 * m);
            return;
        }
        // The rows' centres: a quarter and three quarters down the bounds, which are two rows
        // of two spaces, or of taller digits and a gap (the time signature's own bounds).
        const int32_t height = bounds.bottom - bounds.top;
        // With a height of 320 the rows are centred 80 and 240 below the top.
        const int32_t upper = y + height / 4, lower = y + height * 3 / 4;
        int16_t groups[4];
        sign.shownGroups(groups);
        // A single group is centred in the width. Several are set from the left edge on, with a
        // plus sign raised by a unit between two of them; the first zero ends the list.
        if (groups[1] == 0) {
            drawTimeSignNumber(*ctx, groups[0], x + (width - timeSignNumberWidth(groups[0])) / 2, upper);
        } else {
            int32_t at = x;
            for (int32_t i = 0; i < 4 && groups[i] != 0; ++i) {
                at = drawTimeSignNumber(*ctx, groups[i], at, upper);
                if (i + 1 < 4 && groups[i + 1] != 0)
                    at += drawSymbol(*ctx, TimeSign::kPlusGlyph, at, upper - u);
            }
        }
        drawTimeSignNumber(*ctx, sign.denominator, x + (width - timeSignNumberWidth(sign.denominator)) / 2, lower);
    }

    // The quadratic curve as the cubic the curve code flattens: each inner point two
    // thirds of the way from its end to the control point.
    void drawSlurCurve(const ScPoint p[3], int32_t width, bool) override
    {
        ScoreGraphics* ctx = gElementContext;
        if (!ctx)
            return;
        // The first two points are the ends, the third the control point. With ends at 0 and 90
        // and the control at 45 the inner points are 30 and 60.
        const UPoint points[4] = {UPoint(p[0].x, p[0].y), UPoint(p[1].x, p[1].y),
                                  UPoint(p[0].x + 2 * (p[2].x - p[0].x) / 3, p[0].y + 2 * (p[2].y - p[0].y) / 3),
                                  UPoint(p[1].x + 2 * (p[2].x - p[1].x) / 3, p[1].y + 2 * (p[2].y - p[1].y) / 3)};
        // The width is kept within 16 bits, and a negative one becomes 0, which drawSlur draws as
        // a hairline.
        drawSlur(*ctx, points, int16_t(std::clamp<int32_t>(width, 0, 32767)));
    }

    void drawDashedSymbolLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t dash) override
    {
        if (!gElementContext)
            return;
        gElementContext->applyPen(false, 0.0f);
        // Level and upright lines have dashed drawings of their own that run from the smaller to
        // the larger coordinate, so the ends are put in order first. A slanted line keeps its
        // direction.
        if (y0 == y1)
            drawDashedHLine(*gElementContext, std::min(x0, x1), y0, std::max(x0, x1), dash);
        else if (x0 == x1)
            drawDashedVLine(*gElementContext, x0, std::min(y0, y1), std::max(y0, y1), dash);
        else
            drawDashedLine(*gElementContext, x0, y0, x1, y1, dash);
    }

    void drawBeamStroke(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t thickness) override
    {
        if (!gElementContext)
            return;
        const UPoint segment[2] = {UPoint(x0, y0), UPoint(x1, y1)};
        // Clamped so that the thickness fits 16 bits and cannot turn negative, since a sign would
        // change the side to which the beam grows.
        drawBeam(*gElementContext, segment, int16_t(std::clamp<int32_t>(thickness, 0, 32767)), true);
    }

    int16_t beamStyle() override { return ScBeamSet::global().thickBeams; }

    bool staffNameBox(Score* score, const char* text, ScRect& out) override
    {
        ScTextStyle style;
        if (!staffNameStyle(style))
            return false;
        URect box;
        measureText(style, text, box, score);
        out = ScRect{box.left, box.top, box.right, box.bottom};
        // Tells whether the name takes any width; out holds the measured box either way.
        return box.right > box.left;
    }

    void drawStaffName(Score*, const char* text, const ScRect& bounds) override
    {
        ScTextStyle style;
        if (gElementContext && staffNameStyle(style))
            drawTextBox(*gElementContext, style, text, toURect(bounds));
    }

    void drawMeasure(const Measure& measure, const ScRect&) override
    {
        ScoreGraphics* ctx = gElementContext;
        const Voice* staff = staffOf(measure);
        if (!ctx || !staff)
            return;
        ScRect extent;
        // The answer steers the rest: 0 draws nothing, 1 draws the strokes, and -1 draws the dots
        // alone because another staff's bar line covers this one.
        const int16_t answer = barlineExtent(measure, extent);
        if (answer == 0)
            return;
        Score* score = ctx->getScore();
        const ScBarlineKind& row = measure.row();
        const int32_t u = staff->scaledUnit();
        const int32_t dotsY = 4 * staff->stepHeight;
        auto x = int32_t(measure.x);
        if (row.dotsLeft)
            x += drawSymbol(*ctx, Measure::kDotsSymbol, x, dotsY) + u;
        // Stays at the first stroke's left edge if the bar line has no stroke of kind 3; the wings
        // are set on it.
        int32_t thickMiddle = x;
        for (uint8_t stroke : row.strokes) {
            if (!stroke)
                continue;
            const int32_t w = strokeWidth(stroke, score);
            // x moves on below even when no stroke is drawn, so dots to the right keep the same
            // distance in each staff of the system.
            if (answer == 1 && row.style != 2) {
                // The width in points is the one strokeWidth was computed from, which keeps the
                // stroke and the step to the next in agreement.
                ctx->applyPen(true, strokePointsOf(stroke, score));
                if (row.style == 1)
                    drawDashedVLine(*ctx, x, extent.top, extent.bottom, u);
                else
                    drawVLine(*ctx, x, extent.top, extent.bottom, 0, false);
            }
            if (stroke == 3)
                thickMiddle = x + w / 2;
            // The unit is added after the last stroke too and becomes the space before the dots on
            // the right.
            x += w + u;
        }
        // Wings belong to the ends of the drawn strokes, so a staff that leaves its strokes to
        // another draws none.
        if ((measure.flags & Measure::kDrawWings) && answer == 1) {
            if (row.wings & 1) {
                drawSymbol(*ctx, Measure::kWingTop, thickMiddle, extent.top);
                drawSymbol(*ctx, Measure::kWingBottom, thickMiddle, extent.bottom);
            }
            if (row.wings & 2) {
                drawSymbol(*ctx, Measure::kWingTopCurved, thickMiddle, extent.top);
                drawSymbol(*ctx, Measure::kWingBottomCurved, thickMiddle, extent.bottom);
            }
        }
        if (row.dotsRight)
            drawSymbol(*ctx, Measure::kDotsSymbol, x, dotsY);
    }
};

} // namespace

// Saves the earlier context, so elements that draw other elements, such as a chord its notes, get
// theirs back. The context given must outlive the scope.
ElementDrawScope::ElementDrawScope(ScoreGraphics& ctx) : saved_(gElementContext) { gElementContext = &ctx; }
ElementDrawScope::~ElementDrawScope() { gElementContext = saved_; }

// Answers 1 with the extent this staff has to draw, -1 when another staff draws the line, and 0
// when there is none. The extent is in the staff's own coordinates and may reach down into later
// staves.
int16_t barlineExtent(const Measure& measure, ScRect& out)
{
    const Voice* staff = staffOf(measure);
    if (!staff || !staff->isVisible())
        return 0;
    const int32_t u = staff->scaledUnit();
    // The preset height of 24 units is what a caller sees when the answer is -1.
    out = {0, 0, 0, 24 * u};
    const bool startPart = (measure.flags & Measure::kStartPart) != 0;
    // A bar at the staff's start time counts as the system's opening line unless it is marked as
    // the start of a part.
    const bool atStart = measure.time == staff->time && !startPart;
    const bool atEnd = measure.time >= staff->end;
    const Voice* first = firstVisibleInSystem(staff);
    const Voice* last = lastVisibleInSystem(staff);
    const int32_t switches = scoreSwitches();
    const bool manyStaves = first && last && first != last;
    int32_t lineBottom = 0;
    const int32_t topLine = staff->staffTop(lineBottom);
    if ((switches & kSwitchBetweenStaves) && manyStaves && !(measure.barline >= 4 && measure.barline <= 9)) {
        if (atStart || atEnd) {
            // The system's first and last lines are drawn once, by the first visible staff, all
            // the way to the bottom of the last.
            if (staff != first)
                return -1;
            out.top = topLine;
            out.bottom = staffBottom(*last, *staff);
            return 1;
        }
        if (staff == last)
            return -1;
        const Voice* below = nextVisibleInSystem(staff);
        if (!below)
            return 0;
        // Runs from this staff's bottom line to the next staff's origin: staves at 200 and 1000
        // give a lower end of 800 before the clamp. The last staff has none below it and answered
        // -1 above.
        out.top = lineBottom;
        out.bottom = Measure::clampedBottom(int32_t(below->y) - int32_t(staff->y));
        return 1;
    }
    const Voice* reachTo = nullptr;
    // At the system's start, and at its end unless the switch turns that line off, the first
    // visible staff draws for all. Elsewhere the first staff of a bar group draws down to the
    // group's last, and the others answer -1.
    if (atStart || (atEnd && !(switches & kSwitchNoSystemEndLine))) {
        if (staff != first)
            return -1;
        reachTo = last;
    } else if ((staff->flags & Voice::kBarGroupStart) || staff == first) {
        reachTo = lastOfBarGroup(*staff);
    } else {
        return -1;
    }
    // A staff of few lines gets a longer bar line; staffBottom adds the same reach at the lower
    // end.
    out.top = topLine - Measure::lineCountReach(staff->numLines) * u;
    out.bottom = staffBottom(reachTo ? *reachTo : *staff, *staff);
    return 1;
}

void installScoreElementPainter()
{
    // The painter lives until the program ends, because setScorePainter receives its address. It
    // has no state of its own, so one object serves all scores.
    static ElementPainter painter;
    setScorePainter(&painter);
}

} // namespace lumetra
