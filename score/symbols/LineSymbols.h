#pragma once
// Line marks: octave lines, trills, volta endings, free lines, hairpins, free beams and tuplet
// brackets. Each is a line event (a score event with a length) with its ScLineData record;
// the score shows it as one element per system it crosses: the first segment, cut at a
// system's end, and continuation copies at the start of the following systems.

#include "score/data/ScMarkRecords.h"
#include "score/data/ScSymbolPalette.h"
#include "score/model/El.h"
#include "score/symbols/HandleTracker.h"

#include <cstdint>

namespace lumetra {

class Voice;

class ScLine : public El {
    LUMETRA_DECLARE_CLASS(ScLine, El)
public:
    enum : uint32_t { kCutStart = 0x4000, kGoesOn = 0x8000, kContinuation = 0x00020000 };
    // The text style of the lines' labels.
    static constexpr int16_t kTextStyle = 7;

    explicit ScLine(const ScEventRef* ref = nullptr) : El(ref) {}
    ScLine(const ScLine& other) = default;

    // The segment's rectangle: its ends and the kind's decoration.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    intptr_t handleAction(ScoreAction& action) override;
    bool prepareLayout(ScLayoutContext& context) override;
    void continueOnSystem(const ScSystemContext& context) override;
    void removeContinuation() override;
    // A line on a further voice's header is hidden: the voice's main header shows it.
    void attach(Voice* staff) override;

    // The record's values for the staff line; false without a record.
    bool adjustToSystem(Voice& staff);
    void layout(Voice& staff);
    // The segment's two ends, the decoration taken off the rectangle again.
    void endPoints(ScPoint& p1, ScPoint& p2) const;
    // The handles at both ends (and a label's box); their count.
    virtual int16_t getHitRects(ScRect out[3]);

    // Editing (LineSymbolEditing.cpp). The drag modes' bits: the start moves (the length kept
    // unless the end moves or holds), the end moves, the end holds where it is, the end is held
    // to the system's end.
    enum : int16_t { kMoveStart = 1, kMoveEnd = 2, kKeepEnd = 4, kEndAtSystem = 8 };
    // The line between two new end points (staff coordinates) as the mode says: the event
    // moved or sized, its record's heights and offsets replaced ("Move Event"); false when
    // nothing could be written.
    bool applyMove(Score& score, ScPoint p1, ScPoint p2, int16_t mode);
    // The segment whose handle the staff rectangle hits (the end first, then the start), or
    // -1; with kReinsert (a line being drawn out) the end at once.
    int16_t handleAt(const ScRect& hit);
    // Moves the handle (0 the start, 1 the end) with the mouse through the window from the
    // press (device pixels) and applies the drag on release; false when there was no window,
    // the handle did not move or nothing could be written.
    bool dragHandle(Score& score, int16_t handle, const ScPoint& press);
    // The release of a handle drag at the two points: a start left at or past the end turns the
    // line round (its ends exchanged), else the end moves or the start moves while the end holds.
    bool finishHandleDrag(Score& score, const ScPoint points[2], int16_t handle);
    // Shown instead of the segment while a handle moves: the points as the line's own
    // limits and reversal make them; `stopPreview` shows the segment again.
    void preview(ScPoint p1, ScPoint p2);
    void previewHandles(const ScPoint points[2]);
    void stopPreview() { previewing_ = false; }
    bool isPreviewing() const { return previewing_; }
    // The line as its hit test sees it: the rectangle meets its span and the line's height
    // at the rectangle's left lies within the rectangle grown by the kind's tolerance.
    virtual bool hits(const ScRect& hit);
    // A secondary staff (a further voice's) edits no line.
    static bool onSecondaryStaff(const Voice* staff);

    virtual int16_t hitTolerance() const { return int16_t(2 * spaceUnit()); }
    virtual bool selectsAllSegments() const { return false; }
    virtual bool isHorizontal() const { return false; }
    virtual void limitEndPoint(const ScPoint&, ScPoint&) const {}
    virtual void flipDirection() {}
    virtual bool canReverse() const { return false; }
    virtual bool shiftsNotes() const { return false; }
    // Opens the score window's text editor on the line's label; false when the kind has none
    // or no window edits text.
    virtual bool editLabel(Score&) { return false; }
    virtual void drawLine(ScPoint p1, ScPoint p2, bool flag) = 0;
    virtual void addDecoration(ScRect& rect, int32_t y, ScPoint p2) = 0;
    int16_t getLineKind() const { return getKind(); }

    // The space unit of the segment's staff.
    int32_t spaceUnit() const;
    // Stored sixteenths of the space unit to layout units and back.
    static int32_t toLayout(int32_t stored, int32_t unit);
    static int32_t toStored(int32_t laidOut, int32_t unit);

    int32_t endY = 0;
    int32_t length = 0;
    int16_t lineType = 0;
    ScRect frame;

protected:
    Voice* staff_ = nullptr;

private:
    bool previewing_ = false;
    bool previewFlipped_ = false;
    ScPoint previewFrom_, previewTo_;
};

#define LUMETRA_SCORE_LINE(Name, Kind, Visit)                                                                          \
    class Name : public ScLine {                                                                                        \
        LUMETRA_DECLARE_CLASS(Name, ScLine)                                                                             \
    public:                                                                                                             \
        explicit Name(const ScEventRef* ref = nullptr) : ScLine(ref) {}                                                 \
        Name(const Name& other) = default;                                                                              \
        CmObject* clone() const override { return new Name(*this); }                                                    \
        bool accept(ElVisitor& visitor) override;                                                                       \
        int16_t getKind() const override { return Kind; }                                                               \
        void drawLine(ScPoint p1, ScPoint p2, bool flag) override;                                                      \
        void addDecoration(ScRect& rect, int32_t y, ScPoint p2) override;

LUMETRA_SCORE_LINE(OctaveSym, kElOctaveSym, visitOctaveSym)
    bool selectsAllSegments() const override { return true; }
    bool isHorizontal() const override { return true; }
    bool shiftsNotes() const override { return true; }
    void limitEndPoint(const ScPoint& start, ScPoint& end) const override;
    int16_t getHitRects(ScRect out[3]) override;
    // The octave glyph for a line above or below the staff.
    int16_t glyph(bool above) const;
    // Whether the segment's start lies above the staff's middle line.
    bool isAbove(int32_t y) const;
};

LUMETRA_SCORE_LINE(Triller, kElTriller, visitTriller)
    bool isHorizontal() const override { return true; }
    void limitEndPoint(const ScPoint& start, ScPoint& end) const override;
    int16_t getHitRects(ScRect out[3]) override;
    // The sign at the start: its box from the origin; false when it has none.
    bool signBox(ScRect& box) const;
};

LUMETRA_SCORE_LINE(Ending, kElEnding, visitEnding)
    bool isHorizontal() const override { return true; }
    bool isVisible() const override { return true; }
    uint16_t supports(int16_t operation) override { return operation == 0 ? 1 : 0; }
    void limitEndPoint(const ScPoint& start, ScPoint& end) const override;
    int16_t getHitRects(ScRect out[3]) override;
    // The label's box placed for a line starting at p1.
    ScRect labelRect(ScPoint p1) const;
    const char* label() const;
    bool hits(const ScRect& hit) override;
    bool editLabel(Score& score) override;
};

LUMETRA_SCORE_LINE(ScoreLine, kElScoreLine, visitScoreLine)
    bool canReverse() const override { return true; }
};

LUMETRA_SCORE_LINE(ScCresc, kElScCresc, visitScCresc)
    int16_t hitTolerance() const override { return int16_t(4 * spaceUnit()); }
    bool isHorizontal() const override;
    bool canReverse() const override { return true; }
    void flipDirection() override { lineType = int16_t(lineType ^ 1); }
};

LUMETRA_SCORE_LINE(ScBeamLine, kElScBeamLine, visitScBeamLine)
    int16_t hitTolerance() const override { return int16_t(groupHeight() / 2); }
    bool canReverse() const override { return true; }
    // The height of the beam group: b, 3b, 6b or 8b for one to four beams.
    int32_t groupHeight() const;
    int32_t beamThickness() const;
};

LUMETRA_SCORE_LINE(ScTupletLine, kElScTupletLine, visitScTupletLine)
    int16_t hitTolerance() const override { return int16_t(10 * spaceUnit()); }
    bool canReverse() const override { return true; }
    uint16_t supports(int16_t operation) override { return operation == 0 && number() != 0 ? 1 : 0; }
    int16_t number() const { return int16_t(uint16_t(lineType) & 0x7FFF); }
    bool hooksDown() const { return (uint16_t(lineType) & 0x8000) != 0; }
    // The number, when it has one.
    bool editLabel(Score& score) override;
};

#undef LUMETRA_SCORE_LINE

// A line's handle following the mouse: a continuation's start and the end of a segment that
// goes on keep their x, a horizontal line's moved end the other end's height; the segment
// shows the preview on every point.
class LineHandleTracker : public HandleTracker {
public:
    LineHandleTracker(ScLine& line, ScPoint points[2], int16_t handle);
    bool update(const ScPoint& point) override;

private:
    ScLine& line_;
};

// The number typed for a tuplet bracket ("%ld", held to 2 ... 127) into the line type's low 15
// bits, bit 15 kept; a text without a number keeps the type as it was.
int16_t tupletLineTypeFromText(int16_t lineType, const char* text);

// A palette line: the element class it makes, its event kind, the type a new line gets and its
// length in ticks.
class ScLineSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ScLineSymbol, ScSymbol)
public:
    static constexpr int16_t kDefaultLength = 240;
    ScLineSymbol(int16_t glyph, int16_t group, int16_t lineType, const char* elementClass, int16_t eventKind)
        : ScSymbol(glyph, group, 0, 0), lineType(lineType), elementClass_(elementClass), eventKind_(eventKind)
    {
    }
    ScLineSymbol(const ScLineSymbol& other) = default;
    CmObject* clone() const override { return new ScLineSymbol(*this); }
    const char* getElementClass() const override { return elementClass_; }
    int16_t getEventKind() const override { return eventKind_; }

    int16_t lineType = 0;
    int16_t defaultLength = kDefaultLength;

private:
    const char* elementClass_;
    int16_t eventKind_;
};

// The element kind that shows a line event of the score event kind; -1 for another kind.
int16_t lineElementKind(int32_t eventKind);
// A new element for the kind; none for another kind.
ScLine* makeLineElement(int16_t elementKind, const ScEventRef* ref);
// Inserts a line of the symbol's kind from the tick at `start` for `length` ticks (held to the
// staff's end), its ends at the stored heights of `y` and `endY`; "Insert Score Event".
bool insertLine(Voice& staff, const ScLineSymbol& symbol, int32_t tick, int32_t length, int32_t y, int32_t endY);

void registerLineClasses();

} // namespace lumetra
