#pragma once
// The base view of every event editor: a time view over the events of its edit contexts
// with an event or range selection, select all / none / in loop, arrow-key stepping of the
// selection, a vertical axis of lanes that subclasses map to pixels, accessors narrowed to
// each context's part, the deletion of selected events, the dispatch of the "Edit",
// "Nudge", "Color" and "Navigate" actions, the drag entry with its feedback, and the edits
// of its selection (moves and copies, sizing, nudging, splits, glue, layers, the clipboard,
// the range edits).

#include <cstdint>

#include "editors/eventframework/MTimeView.h"

namespace lumetra {

class CmContainer;
class GAction;
class GSelection;
class MEditCandidateList;
class MEventFilter;
class MMacroCommand;
class PRangeSelection;
class UColorSet;

class MEventViewer : public MTimeView {
    LUMETRA_DECLARE_CLASS(MEventViewer, MTimeView)
public:
    // The option word.
    static constexpr uint32_t kIgnoreNextChange = 0x2;
    static constexpr uint32_t kDistinctMoves = 0x4;
    static constexpr uint32_t kNoLanes = 0x8;
    static constexpr uint32_t kNoRangeEdits = 0x10;
    static constexpr uint32_t kNoHorizontalSteps = 0x80;
    static constexpr uint32_t kValuesGrowDown = 0x100;
    static constexpr uint32_t kOffersLocks = 0x200;
    static constexpr uint32_t kNoDragOutline = 0x400;
    static constexpr uint32_t kOffersNudge = 0x800;
    static constexpr uint32_t kExtendAtEnd = 0x1000;
    static constexpr uint32_t kExtendedByKeys = 0x2000;
    // Viewer flags.
    static constexpr uint32_t kTakesUnitTool = 0x1;
    static constexpr uint32_t kOutlineDrawing = 0x200;
    static constexpr uint32_t kOutlineKeyChange = 0x400;
    // Dragged events get a live outline up to this many.
    static constexpr int32_t kMaxOutlineEvents = 20;
    // The navigation directions of GEditUnitController::parseNavigation.
    static constexpr uint8_t kLeft = 11, kUp = 12, kRight = 13, kDown = 14;

    // The registered factory: options 0, no viewer flags, no focus.
    MEventViewer();
    MEventViewer(const URect& frame, MEditContext* context, CmObject* model);
    MEventViewer(const URect& frame, const MEditContextHolder& holder);
    MEventViewer(const MEventViewer& other);
    CmObject* clone() const override { return new MEventViewer(*this); }

    uint32_t getOptions() const { return options_; }
    void setOptions(uint32_t options) { options_ = options; }
    void setOption(uint32_t bit, bool on) { options_ = on ? (options_ | bit) : (options_ & ~bit); }
    bool hasOption(uint32_t bit) const { return (options_ & bit) != 0; }
    // The event colours "Color" "Apply" colours this view's events from: those of the current
    // context's track (or of its event without a track); none without a context.
    UColorSet* getEventColorSet() { return eventColorSetOf(currentContext()); }
    static UColorSet* eventColorSetOf(MEditContext* context);

    // --- The view ---------------------------------------------------------------------------
    using MTimeView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    void onDetached(UView* parent) override;
    GSelection* createSelection() override;
    void setTool(GTool* tool) override;
    // A drag's vertical position is the vertical snap.
    bool snapY(int32_t& y, CmObject* source) override { return snapDragPoint(y, source); }
    // What a range selection of this view covers.
    bool collectInRangeSelection(CmContainer& list) override { return collectRangeEvents(list) != 0; }
    void prepareAccessor(MAccessor* accessor, MEditContext* context) override;

    // The holder's package of the selected objects (a transfer matrix) with the selection
    // block's start and length; none when nothing could be copied. One reference for the
    // caller.
    virtual CmObject* createSelectionPackage(GSelection* selection);
    // Whether a dropped object (or a transfer matrix of them) may land here.
    virtual bool acceptsObject(CmObject* drag, CmObject* object);
    using MTimeView::acceptsObject;

    // --- The lane axis ----------------------------------------------------------------------
    virtual bool yToKey(int32_t, int32_t&) const { return false; }
    virtual bool keyToY(int32_t, int32_t&) const { return false; }
    // -1: no limit.
    virtual int32_t getMaxKey() const { return -1; }
    // -1.0: the length stays.
    virtual double snapLength(double, double, int32_t) const { return -1.0; }
    virtual int32_t getBigStep() const { return 10; }
    // The lane an event's key is shown on.
    int32_t laneOfKey(int32_t key) const { return hasOption(kValuesGrowDown) ? key : getMaxKey() - key; }

    // --- Shared operations ------------------------------------------------------------------
    void selectEvent(MEvent* event, bool select);
    // The predicate, when given, is a member test of MEvent.
    bool anyEvent(bool selectedOnly, bool (MEvent::*predicate)() const = nullptr);
    double snapGlobalTime(double global, int32_t y, CmObject* snapArgument);
    void restrictToRangeLanes(MAccessor* accessor);
    int32_t selectAll(bool all);
    int32_t selectInLoop(bool query);
    void stepSelection(bool forward, bool extend);
    int32_t deleteEvents(GAction* action, bool query);
    // Keeps the outline of this view's drags on lanes; always true.
    bool snapDragPoint(int32_t& y, CmObject* drag);
    // 1 when the view's range selection listed what it covers into the container.
    int32_t collectRangeEvents(CmContainer& list);

    // --- The edit operations of the event editors -------------------------------------------
    // Where the dispatch hands the edit actions on a selection: nudges, "Size", locks,
    // splits, moves, copies, repeats, layers, the clipboard and the range edits. 0 for an
    // action none of them answers.
    virtual int32_t eventEditOperation(GAction* action, bool query, GSelection* selection);
    // A vertical move of the selected events by lanes as one undo entry ("Move Vertical"
    // without a description); values outside 0 .. getMaxKey stay. True when it moved.
    virtual bool moveVertical(int32_t step, const char* description);
    // A drag's value grows by 16 x the largest key x (a - b) (the other way round when the
    // view under the point is laid out right to left) while the view is in the active,
    // current window; always true.
    virtual bool adjustDragValue(const int32_t& a, const int32_t& b, const UPoint& point, double& value);
    // The vertical value an event takes when moved by steps: its key plus steps.
    virtual int32_t getVerticalTarget(MEvent* event, MEditContext* context, int32_t steps);
    // The "Nudge" actions on an event selection: 1 when it ran (and on a query), -1 when
    // it refused.
    int32_t nudgeEvents(GAction* action, bool query);
    // The "Size" action of a dragged edge: -1 on a query, 0 when nothing changes, 1 when
    // committed ("Size Events").
    int32_t sizeEvents(GAction* action, bool query);
    // "Lock" (asking which locks) and "Unlock" of the selected events: 1 when committed,
    // -1 when the dialog was cancelled; a query answers whether an event is selected.
    int32_t setEventLocks(GAction* action, bool query, bool lock);
    // Cut the selected events at the cursor (or at both locators), every event there when
    // no selected one is cut: 2 when done, 1 on a query that finds a cut, else -1 or 0.
    int32_t splitAtCursor(GAction* action, bool query);
    int32_t splitAtLocators(GAction* action, bool query);

    // --- Moves and copies (MEventViewerMove.cpp) ----------------------------------------------
    // The drop of this view's own drag: "Move", or "Duplicate" with "Origin" and
    // "Destination" (and "LightCopy" for copies sharing their content). -1 on a query or a
    // refused shuffle move, 0 when nothing changed, 1 committed, 2 a distinct move done.
    int32_t moveOrCopyEvents(GAction* action, bool query);
    // Copies (mode 0 independent, 2 sharing the content) of the pairs' events, grouped by
    // context, added to `to` with their contexts; each copy comes with one reference for
    // the caller unless the list retains its objects. True when `to` holds a pair.
    bool copyCandidates(int32_t mode, const MEditCandidateList& from, MEditCandidateList& to);
    // An event starting at the local time (within 1e-5). With a context only its events
    // are searched, in its own units; without one every context with the same time, and
    // the first later start ends the search.
    bool findEventAt(double time, MEvent*& event, MEditContext* context = nullptr);
    // "Move to Cursor": the earliest selected event's snap point lands on the cursor, the
    // others keep their distances. -1 in distinct mode, without a selection, or on a query
    // when every event is there already.
    int32_t moveToCursor(GAction* action, bool query);
    // "Duplicate" without a destination: one copy of the selected block right after it.
    int32_t duplicateEvents(GAction* action, bool query);
    // "Repeat": asks how many copies (1 .. 100), -1 when cancelled.
    int32_t repeatEvents(GAction* action, bool query);
    // The copies of the selected block laid one after another as one "Repeat"; on a
    // musical context each copy is the block's length in ticks after the one before.
    int32_t repeatSelection(GAction* action, int32_t count);
    // The holder's copy of the selection (a transfer matrix with the block's global start
    // and length), one reference for the caller; mode 1 (a range move) leaves
    // position-locked events out. None when nothing was copied.
    CmObject* copyRangeEvents(int32_t mode);
    // Pastes a copy from copyRangeEvents at the global time into the macro; the inserted
    // events come selected in an event selection. True when something was pasted.
    bool pasteRangeEvents(double position, CmObject* copy, MMacroCommand* macro, int32_t lane, uint32_t flags,
                          int32_t option);

    // --- Clipboard, tools and layers (MEventViewerTools.cpp) ----------------------------------
    // "Cut": the copy, then the delete when the copy was made (the delete's undo entry).
    int32_t cutEvents(GAction* action, bool query);
    // "Copy": the selection's package becomes the clipboard's only item; no undo entry.
    int32_t copyEvents(GAction* action, bool query);
    // "Paste" and, with insertTime, "Paste Time": the clipboard at the cursor, held inside
    // the edited data; Paste Time first moves what lies at or after it by the pasted length.
    int32_t pasteAtCursor(GAction* action, bool query, bool insertTime);
    // The scissors ("Split" with "Objects" and "Point"): every listed event is cut at the
    // (snapped) time; an others-locked one stops it all (-1).
    int32_t splitAtPoint(GAction* action, bool query);
    // The glue tool ("Glue" with "Object" and "Point"): the clicked event joins the next
    // event on its key; always 1 when performed, -1 on a query.
    int32_t glueAtPoint(GAction* action, bool query);
    // "Move to Front" / "Move to Back" in overlap mode; after a move to back the events that
    // now show on top are selected.
    int32_t changeLayer(GAction* action, bool query, bool front);

    // --- Range edits (MEventViewerRange.cpp) --------------------------------------------------
    enum class RangeEdit { kDelete, kCut, kCrop, kInsertSilence, kDeleteTime, kCutTime, kSplit };
    int32_t copyRange(GAction* action, bool query);
    // A query answers what the first context's operations answer; delete and cut leave the
    // range collapsed at its start.
    int32_t rangeEdit(GAction* action, bool query, RangeEdit edit);
    // The range tool's drop ("Move" with "Origin" and "Destination"); -1 on a query.
    int32_t moveRange(GAction* action, bool query);

protected:
    // The hook of a keyboard step: the event stepped to.
    virtual void onEventStepped(MEvent*) {}

private:
    // Not an answer: the time view answers the message.
    static constexpr int32_t kPassOn = 0x7fffffff;
    void initViewer();
    int32_t dispatchAction(GAction* action, FMessage* message, bool query);
    int32_t editCategory(GAction* action, bool query);
    int32_t navigate(GAction* action, bool query);
    int32_t colorAction(GAction* action, FMessage* message, bool query);
    int32_t selectionAnswer() const;
    void reveal(MEvent* event);
    // Range values (relative to the data start when the range is) and absolute times.
    void toRange(const PRangeSelection& range, const TTime& time, TTime& out);
    void toAbsolute(const PRangeSelection& range, const TTime& value, TTime& out);
    void extendSelection(bool forward);
    // The selection when it is a range selection.
    static PRangeSelection* asRangeSelection(GSelection* selection);
    // The range selection's times in seconds; false without a range.
    bool rangeSeconds(double& start, double& end);
    // The time under a horizontal pixel, in seconds (0 when the scale has none).
    double pixelSeconds(int32_t x);
    int32_t splitAcross(GAction* action, bool query, double position, double length, const char* description);

    uint32_t options_ = 0;
};

void registerEventViewerClass();

} // namespace lumetra
