#pragma once
// Slurs: a slur event (a line event of kind 10) whose SlurData record holds its shape, shown
// as a quadratic curve through its start, its end and a control point. A slur shaped
// automatically follows the chords it spans; one that crosses a system break is a source
// element cut at the break and continuation copies at the start of the following systems.

#include "score/data/ScMarkRecords.h"
#include "score/data/ScSymbolPalette.h"
#include "score/model/El.h"
#include "score/symbols/HandleTracker.h"

#include <cstdint>

namespace lumetra {

class Chord;
class Score;
class Voice;

// The working record of shaping and inserting a slur. Points are absolute in the staff.
struct SlurShape {
    static constexpr int16_t kNoEndOffset = 32767;
    int16_t kind = SlurData::kKind;
    Voice* startStaff = nullptr;
    Voice* endStaff = nullptr;
    // Where the walk over the chords starts (the staff's first element when none).
    El* startElement = nullptr;
    // -1: the record's.
    int16_t style = -1;
    ScPoint start;
    ScPoint end;
    ScPoint control;
    // 1 above, 0 below.
    int16_t direction = 0;
    // Negative: not given.
    int32_t startTicks = -1;
    int32_t endTicks = -1;
    int16_t options = 0;
    int16_t endOffset = kNoEndOffset;
    // Lay out the elements between the counted chords again first.
    bool update = false;
};

class NewSlur : public El {
    LUMETRA_DECLARE_CLASS(NewSlur, El)
public:
    enum : uint32_t {
        kGoesOn = 0x0800,
        kStartsBefore = 0x1000,
        kThick = 0x4000,
        kLaidOut = 0x8000,
        kContinuation = 0x00020000,
        kBoundsComputed = 0x00800000,
    };
    // Automatic shaping bits of the record.
    enum : int8_t { kAuto = 1, kForceAbove = 2, kForceBelow = 4, kAtStemEnd = 8, kAlternate = 16 };

    explicit NewSlur(const ScEventRef* ref = nullptr) : El(ref) {}
    NewSlur(const NewSlur& other) = default;
    CmObject* clone() const override { return new NewSlur(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElNewSlur; }
    // None for a part that continues a slur from an earlier system.
    ScEventRef* getEventRef() const override
    {
        return (flags & (kStartsBefore | kContinuation)) ? nullptr : eventRef;
    }
    // Mode 1 or more: the curve's box (pen width included); otherwise an empty rectangle.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    // Only the cut start of a continued slur offers operation 1.
    uint16_t supports(int16_t operation) override;
    intptr_t handleAction(ScoreAction& action) override;
    // The shape from the record, then laid out on the staff line.
    bool prepareLayout(ScLayoutContext& context) override;
    void continueOnSystem(const ScSystemContext& context) override;

    // The record's shape copied for the staff line (scaled to its size); false without one.
    bool adjustToSystem(Voice& staff);
    void layout(Voice& staff);
    // Whether the slur ends after the end of the context's line (false without one).
    bool endsAfter(const ScSystemContext& context) const;
    // Start, end and the absolute control point.
    void curve(ScPoint out[3]) const;
    // The handles (start, end and, for a slur in one piece, the middle); their count.
    int16_t getHitRects(ScRect out[3]) const;
    int32_t startTicks() const { return eventRef ? eventRef->getStartTicks() : time; }

    // Editing (SlursEditing.cpp). The handle whose rectangle holds the point, looked for in the
    // order end (1), start (0), middle (2); -1 for none.
    int16_t handleAt(const ScPoint& at) const;
    // The handle moved with the mouse through the window from the press (device pixels), then
    // applied; false when there was no window, it did not move or nothing was written.
    bool dragHandle(Score& score, int16_t handle, const ScPoint& press, int16_t modifiers);
    // The release of a handle drag with the handles at `points` (start, end, the curve's
    // middle): the first segment's new shape as its record, its length and its start tick
    // ("Set Slur Data", "Move Event"). A moved end leaves the slur to automatic shaping unless
    // the command key is held; a bent one is shaped by hand. Cut ends stay at the break: there
    // the dragged point bends the curve.
    bool finishHandleDrag(Score& score, const ScPoint points[3], int16_t handle, int16_t modifiers);

    ScPoint start;
    ScPoint end;
    // The offset from the midpoint of start and end.
    ScPoint control;
    int8_t startX = 0;
    int8_t endX = 0;
    int32_t endTicks = 0;
    ScRect bounds;
    uint8_t kept = 0;
    uint8_t autoShape = 0;
};

// A slur's handle following the mouse: the end points move, the middle handle places the
// control point (held within reach of the ends' midpoint); the element shows each point and
// gets its own points back when the tracker ends.
class SlurHandleTracker : public HandleTracker {
public:
    SlurHandleTracker(NewSlur& slur, ScPoint points[3], int16_t handle);
    ~SlurHandleTracker() override;
    bool update(const ScPoint& point) override;
    void restore();

private:
    NewSlur& slur_;
    ScPoint start_, end_, control_;
};

class ScSlurPaletteSymbol : public ScSlurSymbol {
    LUMETRA_DECLARE_CLASS(ScSlurPaletteSymbol, ScSlurSymbol)
public:
    ScSlurPaletteSymbol(int16_t glyph, int16_t subtype) : ScSlurSymbol(glyph, 2, 0, 0), subtype(subtype) {}
    ScSlurPaletteSymbol(const ScSlurPaletteSymbol& other) = default;
    CmObject* clone() const override { return new ScSlurPaletteSymbol(*this); }
    // Subtypes 0 and 1 are thin, 2 and 3 thick; the odd ones bend upward.
    int8_t style() const { return subtype >= 2 ? SlurData::kStyleThick : SlurData::kStyleThin; }
    bool above() const { return (subtype & 1) != 0; }
    int16_t subtype = 0;
};

// The curve's midpoint: half-way between the control point and the midpoint of the ends
// (each step halving by integer division).
ScPoint slurMidpoint(const ScPoint points[3]);
// The control point that puts the curve's midpoint at `mid`, each coordinate within 127 drawing
// units of the ends' midpoint; stored in the shape.
void slurControlFromMid(ScPoint mid, SlurShape& shape);
// Shapes the slur over the note chords of the shape's staff within its ticks; false with
// fewer than two.
bool autoShapeSlur(SlurShape& shape);
// The record for the shape and the slur's length; answers the start ticks.
int32_t slurDataFromShape(const SlurShape& shape, SlurData& record, int32_t& length);
// Inserts the slur's event (an undoable "Insert Score Event"); false when nothing was made.
bool insertSlurFromShape(SlurShape& shape);
// Reshapes the part of a slur that a system break cuts: the first part ends, the second
// starts, at the height of the curve's midpoint.
void splitSlurAtSystem(Voice* system, NewSlur* first, NewSlur* second);
// The staff of the first selected chord when the selected chords stand at two or more
// positions (their lowest and highest into the shape's ticks); none otherwise.
Voice* selectedChordRange(Score& score, SlurShape& shape);
int32_t slurPenWidth(const NewSlur& slur);
// The stored heights at normal size and back, for a staff of size S.
int32_t slurHeightToStaff(int32_t stored, int32_t size);
int32_t slurHeightToStored(int32_t laidOut, int32_t size);

void registerSlurClasses();

} // namespace lumetra
