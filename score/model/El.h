#pragma once
// The score element: the fields every element has, the links of the per-staff element lists,
// and the interface that the score, its traversal and its edit actions call without knowing
// the concrete class. Kinds replace type tests; a visitor with one operation per kind gives
// double dispatch.

#include "foundation/object/CmObject.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScoreTime.h"

#include <cstdint>
#include <functional>

namespace lumetra {

class ElVisitor;
class El;
// The contexts of the layout and relink passes, and the records that symbols and texts embed:
// the classes that carry them define them.
class ScLayoutContext;
class ScRelinkContext;
// The score data's coordinate record, under the name the elements use.
struct ScCoord;
struct ScSystemContext;
using ScoreCoord = ScCoord;
struct ScoreTextStyle;
class MCommand;
class MContext;
class MDataNode;
class MEvent;
class Score;
class Voice;
struct ScoreAction;

// Score geometry in score units (the model runs without the drawing layer: the command line
// builds scores too). A rectangle whose left or top is 32767 is empty.
struct ScRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    static constexpr int32_t kEmpty = 32767;
    static ScRect empty() { return {kEmpty, kEmpty, kEmpty, kEmpty}; }
    bool isEmpty() const { return left == kEmpty || top == kEmpty || right <= left || bottom <= top; }
    bool intersects(const ScRect& o) const
    {
        return !isEmpty() && !o.isEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    bool contains(int32_t px, int32_t py) const { return px >= left && px < right && py >= top && py < bottom; }
    void offset(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void inset(int32_t dx, int32_t dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    bool operator==(const ScRect&) const = default;
};
struct ScPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ScPoint&) const = default;
};

// Element kinds. A kind of 0 is the list placeholder that nothing visits.
enum ElKind : int16_t {
    kElClist = 0, kElNote = 1, kElRest = 2, kElChord = 3, kElSyncGroup = 4, kElMeasure = 5, kElTimeSign = 7,
    kElQuantize = 8, kElScTextEl = 10, kElSysName = 11, kElScGrafic = 14, kElHideEl = 15, kElSpacer = 16,
    kElGrouping = 18, kElOctaveSym = 19, kElTuplet = 20, kElNecklen = 21, kElVoice = 25, kElEnding = 29,
    kElBrace = 33, kElKey = 36, kElClef = 37, kElGraceChord = 38, kElGraceNecklen = 40, kElArpeggio = 41,
    kElTriller = 44, kElVoiceEnd = 47, kElRehearsal = 50, kElChangeClef = 51, kElBarnum = 52,
    kElSplitMultiRest = 55, kElScTime = 56, kElNoteOff = 57, kElSysSep = 60, kElLoBarOff = 61, kElNewSlur = 63,
    kElCutflag = 68, kElDamperPedal = 72, kElGraphicNoteChord = 75, kElHiddenVoice = 77, kElMarkerEvent = 78,
    kElScMultiElPlaceholder = 84, kElLoStartEl = 86, kElInsertList = 87, kElScoreLine = 88, kElScCresc = 89,
    kElScBeamLine = 90, kElScTupletLine = 91, kElBezierBrace = 92, kElBracketBrace = 93, kElScGlobalText = 95,
};

// One row of the kind table: the kind, the kinds of its element bases (0 ends), its class name.
struct ElKindRow {
    int16_t kind;
    int16_t also[2];
    const char* className;
};
const ElKindRow* elKindTable(int32_t& count);
// The row of a kind, null for a kind the table does not hold.
const ElKindRow* elKindRow(int16_t kind);
// Whether an element of kind `own` is also of kind `asked` (its own or an element base's).
bool elKindIsKindOf(int16_t own, int16_t asked);
// Calls the visitor operation of the kind; false for a kind without one.
bool elVisitByKind(ElVisitor& visitor, El* element, int16_t kind);

class El : public CmObject {
    LUMETRA_DECLARE_CLASS(El, CmObject)
public:
    enum : uint32_t {
        kVoiceBound = 0x00010000,
        kPurge = 0x00020000,
        kSelected = 0x00080000,
        kHidden = 0x00100000,
        kDragMark = 0x00200000,
        kMoving = 0x00400000,
        kDeleted = 0x01000000,
        kReinsert = 0x02000000,
        kLayerMask = 0x0C000000,
    };
    // What a destroyed element leaves in its links.
    static constexpr uintptr_t kDeadLink = 0x4F4F4F4F;

    explicit El(const ScEventRef* ref = nullptr);
    El(const El& other);
    El& operator=(const El&) = delete;
    ~El() override;

    // --- the element interface -----------------------------------------------------------
    virtual ScEventRef* getEventRef() const { return eventRef; }
    virtual uint16_t getBounds(ScRect& out, int16_t mode);
    virtual void draw(const ScRect&) {}
    virtual intptr_t handleAction(ScoreAction&) { return 0; }
    virtual int16_t getSelectionRects(const ScRect& bounds, ScRect out[]);
    virtual uint16_t supports(int16_t) { return 0; }
    virtual bool prepareLayout(ScLayoutContext&) { return true; }
    // Called right after the element was created and inserted into a staff.
    virtual void attach(Voice*) {}
    virtual void relink(ScRelinkContext&) {}
    virtual El* advance();
    // Shows the selection's change: the window redraws the selection rectangles (in device
    // pixels, through the element's staff); true when any was asked for.
    virtual bool drawSelection();
    virtual ScoreTextStyle* getTextRecord() { return nullptr; }
    virtual ScoreCoord* getSymbolRecord() { return nullptr; }
    virtual int16_t getPlacement() const { return 2; }
    virtual int16_t getOrder() const { return (flags & kVoiceBound) ? 18 : 10; }
    virtual bool isMeasureSymbol() const { return false; }
    virtual bool isListEnd() const { return false; }
    virtual bool isNoteOrRest() const { return false; }
    virtual bool isNoteRestOrChord() const { return false; }
    virtual bool isVoiceBound() const { return (flags & kVoiceBound) != 0; }
    bool hasVoiceBoundFlag() const { return (flags & kVoiceBound) != 0; }
    virtual bool isVisible() const { return true; }
    virtual bool accept(ElVisitor& visitor) = 0;
    virtual int16_t getKind() const = 0;
    virtual bool isKind(int16_t kind) const { return kind != kElClist && kind == getKind(); }
    virtual bool isKindOf(int16_t kind) const { return elKindIsKindOf(getKind(), kind); }
    virtual bool hasEvent() const { return eventRef && eventRef->refersToEvent(); }
    // The top-left of the element's full bounds; false without bounds.
    virtual bool getOrigin(ScPoint& out);
    virtual void adjustLayout(ScLayoutContext&) {}
    // Puts what the element carries over into the same staff's line in the next system, once
    // the lines are dealt (a staff's name on every line); most elements carry nothing.
    virtual void continueOnSystem(const ScSystemContext&) {}
    // Takes back what continueOnSystem put on the following lines: a copy leaves the score
    // (marked deleted for the score's clean-up), the element it came from ends where its
    // event ends again.
    virtual void removeContinuation() {}
    // Length of the element in ticks, for those that have one.
    virtual int32_t getLength() const { return 0; }
    // The quantum of a display-quantize element.
    virtual int32_t getQuantum() const { return 0; }

    // --- list operations -----------------------------------------------------------------
    void insertAfter(El* anchor);
    void unlink();
    void unlinkAndDelete();
    El* findInsertPos(El* start, int32_t at) const;
    El* findInsertPosInStaff(El* start, int32_t at) const;
    void insertAt(El* start, int32_t at, bool staffBounded);
    // Links the element before `position` (or at the end after `after`).
    void insertBefore(El* position);
    void insertInStaff(Voice* staff, int32_t at);
    void reposition();
    // Sets the time and links the element into `staff`, or, in a score broken into systems,
    // into the staff at the same place of the system that holds the time.
    void moveToStaff(Voice* staff, int32_t at);
    Voice* getStaff();
    Score* getScore();
    void snapTime(int32_t at);
    bool isMoving() const;
    void markMoving();
    void clearMoving();
    // Undoable removal of the element's event through the score's command sink ("Delete
    // Event"); the element is marked Deleted for the score's next clean-up.
    bool deleteEvent(Score& score);
    bool isHidden() const { return (flags & kHidden) != 0; }
    bool isSelected() const { return (flags & kSelected) != 0; }
    // The element whose selection rectangle the action's staff rectangle hits; null when
    // Hidden or missed.
    El* hitTest(ScoreAction& action);
    // `r` = the bounds of `mode`, `full` = the full bounds when `mode` answered 2; a Hidden
    // element collapses `r` to its corner and answers 0.
    uint16_t getBoundsPair(ScRect& r, ScRect& full, int16_t mode);
    // The width of the mode-0 bounds, 0 without any.
    int16_t getSpanWidth();
    // The full bounds moved by the element's staff, grown by 3 units with `grow` (a text 6
    // more on the right); false without bounds or staff.
    bool getStaffBounds(ScRect& r, bool grow);
    // The same grown by 8 score units (a text 6 units more on the right), for the page.
    bool getPageBounds(ScRect& r);
    // Joins the staff bounds, grown by 4, into `acc` (taken as they are when acc is empty).
    void addStaffBounds(ScRect& acc);

    // --- the elements that show one event (a chord over several staves, a note shown twice)
    // The earliest of the elements before this one that show its event.
    El* firstOfEvent();
    // Every element that shows the element's event, from firstOfEvent on.
    void forEachOfEvent(const std::function<void(El*)>& visit);
    // Applies a selection code (7 select, 8 deselect, 15 and 16 the same quietly) to every
    // visible element that shows `el`'s event; a nested call does nothing.
    static void syncSelectionOfEvent(int16_t code, El* el, Voice* staff);
    // Every element of the same kind that shows the element's event on the lines of its
    // track's staves in every system (a mark cut at a line break and its continuations).
    void forEachSegment(const std::function<void(El*)>& visit);
    // The score's own handling of the selection codes for an element that spans systems:
    // the code applied to every visible segment; a nested call does nothing.
    static void standardEdit(int16_t code, El* el);
    // Removes the Purge-marked elements that show el's event (at the score's clean-up) and
    // deletes the event once.
    static El* deleteEventElements(El* el);
    // Undoable move of the element's event to `at` ("Move Event"); the element follows in
    // `staff` at the snapped tick.
    bool moveEvent(Voice* staff, int32_t at);

    El* next = nullptr;
    El* prev = nullptr;
    int32_t time = 0;
    float x = 0.0f;
    float y = 0.0f;
    uint32_t flags = 0;
    ScEventRef* eventRef = nullptr;
};

// The anchor that brackets a temporary element list: two on the stack, at 0x80000000 and
// 0x7FFFFFFF, linked to each other, make an empty list to insert a probe into by time.
class InsertList : public El {
    LUMETRA_DECLARE_CLASS(InsertList, El)
public:
    InsertList() = default;
    InsertList(const InsertList& other) = default;
    CmObject* clone() const override { return new InsertList(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElInsertList; }

    Voice* owner = nullptr;
};

// The element of kind 0: never visited, never a kind.
class CLIST : public El {
    LUMETRA_DECLARE_CLASS(CLIST, El)
public:
    CLIST() = default;
    CLIST(const CLIST& other) = default;
    CmObject* clone() const override { return new CLIST(*this); }
    bool accept(ElVisitor&) override { return false; }
    int16_t getKind() const override { return kElClist; }
    bool isKind(int16_t) const override { return false; }
    bool isKindOf(int16_t) const override { return false; }
};

void registerScoreElementClasses();

} // namespace lumetra
