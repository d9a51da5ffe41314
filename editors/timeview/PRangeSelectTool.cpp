/*
 * Turns mouse moves and presses over a time view into changes of the view's range selection.
 * mouseMoved records the zone under the mouse in toolFlags_, and mouseDown relies on those bits to
 * choose between a double click, a drag of the range and a PRangeSelectManipulator with a mode.
 * The manipulator's track() changes the selection live while the button is held, keeping a fixed
 * anchor and a moving current point. applyManipulation then writes the final times and tracks, as
 * far as the mode allows, and turns on the notifying that mouseDown had switched off.
 * swapSelection works apart from this path, on the tool's own copy of a range.
 */
#include "editors/timeview/PRangeSelectTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/editors/GViewer.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

PRangeDragModifierKeys fromSettings()
{
    const GEditModifiers* group = GEditModifierPool::getGlobal().findGroup(GSelectTool::kDragGroup);
    if (!group)
        return PRangeDragModifierKeys(0, 0);
    // The order is copy state, then constraint mask. Both are plain uint32_t, so swapped arguments
    // would still compile.
    return PRangeDragModifierKeys(uint32_t(group->getEntry("Copy")), uint32_t(group->getEntry("Constraint Direction")));
}

} // namespace

PRangeDragModifierKeys::PRangeDragModifierKeys() : UDragModifierKeys(fromSettings()) {}

namespace {

constexpr uint32_t kShift = UKeyCode::kShift;
constexpr uint32_t kCommand = UKeyCode::kCommand;

// Without a controller this gives 0, which the callers treat as no key held.
uint32_t currentModifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

// The kind check is what makes the static_cast valid; null and selections of another kind both
// give null, so callers need one test only.
PRangeSelection* asRange(GSelection* selection)
{
    return selection && selection->getKind() == PRangeSelection::kKind ? static_cast<PRangeSelection*>(selection)
                                                                        : nullptr;
}

// The row under a y of the view: the row scale's row at y unzoomed, truncated.
int32_t rowAt(UScale* rows, int32_t y)
{
    // At zoom 2.0 a y of 50 becomes 25. A zoom of 0 gives 0 instead of a division by zero, and row
    // starts at 0 in case getRowAt leaves it alone.
    const double zoom = rows->getZoom();
    const int32_t unzoomed = zoom != 0.0 ? int32_t(std::trunc(double(y) / zoom)) : 0;
    int32_t row = 0;
    rows->getRowAt(unzoomed, row);
    return row;
}

// Inclusive on both sides: an edge at 100 is hit from 98 to 102.
bool near(int32_t a, int32_t b) { return std::abs(a - b) <= PRangeSelectTool::kEdgeSlop; }

} // namespace

// --- PRangeSelectTool ----------------------------------------------------------------------

PRangeSelectTool::PRangeSelectTool(UView* view) : GTool(view) {}

// alternate_ is left at its null default on purpose of ownership: each tool releases its own
// alternate, so a copied pointer would be released twice.
PRangeSelectTool::PRangeSelectTool(const PRangeSelectTool& other) : GTool(other), toolFlags_(other.toolFlags_)
{
    // The drag options carry over to the clone. The zones describe a mouse position, and
    // kAlternateCurrent describes swaps of an alternate that the clone does not have.
    toolFlags_ &= ~(kZones | kAlternateCurrent);
}

PRangeSelectTool::~PRangeSelectTool()
{
    // Gives up the reference that clone() returned in swapSelection.
    if (alternate_)
        alternate_->release();
}

const char* PRangeSelectTool::getTitle() const { return UTranslator::instance().translate("Range Selection"); }

PTimeView* PRangeSelectTool::timeView() const
{
    UView* view = getView();
    return view && view->isA("PTimeView") ? static_cast<PTimeView*>(view) : nullptr;
}

PRangeSelection* PRangeSelectTool::rangeOf(GViewer* viewer) const { return viewer ? asRange(viewer->getSelection()) : nullptr; }

UCursor* PRangeSelectTool::getCursor(const UPoint&)
{
    // mouseMoved sets kInside whether or not a drag option is on, so the option is tested here
    // too; without one, the inside shows the same cursor as the empty area.
    if ((toolFlags_ & (kDragAndDrop | kPlainDrag)) && (toolFlags_ & kInside))
        return UCursor::getThemeCursor(5);
    if (toolFlags_ & kSideEdge)
        return UCursor::getThemeCursor(6);
    if (toolFlags_ & kTopBottomEdge)
        return UCursor::getThemeCursor(7);
    return UCursor::getThemeCursor(2);
}

void PRangeSelectTool::mouseMoved(const UPoint& where, bool)
{
    PTimeView* view = timeView();
    PRangeSelection* range = view ? asRange(view->getSelection()) : nullptr;
    if (!range)
        return;
    const uint32_t m = currentModifiers();
    // These are exact matches: Shift together with a key other than Command does not block the
    // inside zone. Blocking affects kInside only; the edges stay available.
    bool blocked = m == kShift || m == kCommand || m == (kShift | kCommand);
    if ((toolFlags_ & kDragAndDrop) && m == kShift) {
        // Shift extends instead of dragging: no zone while it is held.
        if (toolFlags_ & kZones) {
            toolFlags_ &= ~kZones;
            view->setCursor(getCursor(where));
        }
        return;
    }
    // The plain drag of the sample view is taken with command held, whatever else is held.
    if (toolFlags_ & kPlainDrag)
        blocked = !(m & kCommand);
    // The old flags are kept so that the cursor is set only when the zone really changes, not on
    // each mouse move.
    const uint32_t before = toolFlags_;
    toolFlags_ &= ~kZones;
    // An empty range has no edges to take hold of.
    if (!range->isEmptyRange()) {
        const URect hot(range->getStartPixel(), range->getTopPixel(), range->getEndPixel(), range->getBottomPixel());
        // The grown rectangle limits the edge tests below, which look at one coordinate only. With
        // left 100 and right 200, x must lie in 98 to 202, and y must be close enough as well.
        const bool inGrown = where.x >= hot.left - kEdgeSlop && where.x <= hot.right + kEdgeSlop &&
                             where.y >= hot.top - kEdgeSlop && where.y <= hot.bottom + kEdgeSlop;
        UScale* rows = range->getRowScale();
        if (inGrown) {
            // The sides are tested first, so a corner counts as a side edge. In a range only a few
            // pixels wide, such as 100 to 103, every x is near a side and the inside cannot be
            // hit.
            if (near(where.x, hot.left) || near(where.x, hot.right))
                toolFlags_ |= kSideEdge;
            else if (rows && (near(where.y, hot.top) || near(where.y, hot.bottom)))
                toolFlags_ |= kTopBottomEdge;
            else if (!blocked && hot.pointInside(where) && (!rows || range->includesTrack(rowAt(rows, where.y))))
                toolFlags_ |= kInside;
        }
    }
    if (toolFlags_ != before)
        view->setCursor(getCursor(where));
}

void PRangeSelectTool::openOrSelectObject(GViewer* viewer, PRangeSelection* range, CmObject* object,
                                          const URect& rect, bool shift)
{
    bool open = false;
    {
        // The block ends the deferral and redraws before the action below is sent, so the object
        // opens with the selection already up to date.
        UpdateDeferral deferral(*viewer);
        viewer->hideSelection(range);
        // Must be off before rows are chosen, as the range is to cover the object's rows rather
        // than all of them.
        range->setFlag(PRangeSelection::kAllTracks, false);
        if (UScale* rows = range->getRowScale()) {
            // One pixel inside the rectangle at both ends, so that a shared border does not pull
            // in the neighbour. With 20-pixel rows at zoom 1, a rectangle from 20 to 40 is probed
            // at 21 and 39, both in row 1.
            const int32_t top = rowAt(rows, rect.top + 1);
            const int32_t bottom = rowAt(rows, rect.bottom - 1);
            if (shift) {
                range->addTrack(top);
                range->addTrack(bottom);
            } else {
                // Clamped so that 0 <= first <= last holds even if a row comes back negative or
                // the bottom lies above the top.
                range->setTracks(std::max(top, 0), std::max(bottom, std::max(top, 0)));
            }
        }
        TTime left(gSecondsDomain, 0.0), right(gSecondsDomain, 0.0);
        FMessage times("Get Object Times");
        times.setObject("Left", &left, 0);
        times.setObject("Right", &right, 0);
        times.setObject("Object", object, 0);
        // The view is asked for exact times first. Only if the message is not answered with 1 are
        // they derived from the rectangle's pixels, which are coarser.
        if (offerMessage(viewer, &times) != 1) {
            if (PTimeView* view = viewer->isA("PTimeView") ? static_cast<PTimeView*>(viewer) : nullptr) {
                view->pixelToTime(rect.left, left);
                view->pixelToTime(rect.right, right);
            }
        }
        if (shift) {
            range->extendTo(left, right);
        } else if (range->getStart().isEqual(left) && range->getEnd().isEqual(right)) {
            // The range already matches the object's times, so a double click on an object selects
            // it first and a further one opens it. With Shift the object is never opened.
            open = true;
        } else {
            range->setRange(left, right);
        }
        viewer->showSelection(range);
        deferral.endAndRedraw();
    }
    if (open) {
        auto* action = new GAction("Edit", "Open");
        action->addAttribute("Object", object, false);
        sendActionToView(viewer, action);
        action->release();
    }
}

GManipulator* PRangeSelectTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    PRangeSelection* range = rangeOf(viewer);
    if (!range)
        return nullptr;
    const uint32_t m = currentModifiers();
    UController* controller = UController::getController();

    // Relies on the zone flags from the last mouseMoved. On an edge, or with keys other than
    // Shift, a double click is treated as an ordinary press.
    if (!(toolFlags_ & (kSideEdge | kTopBottomEdge)) && (m == 0 || m == kShift)) {
        CmObject* object = viewer->getObjectAt(where);
        if (object && controller && controller->isDoubleClick()) {
            URect rect;
            if (viewer->getObjectRect(object, rect))
                openOrSelectObject(viewer, range, object, rect, m == kShift);
            // Returned even when the object has no rectangle, so a double click on an object never
            // starts a new range.
            return nullptr;
        }
    }

    // Tested before the plain drag, so drag and drop wins if both options are set.
    if ((toolFlags_ & kInside) && (toolFlags_ & kDragAndDrop)) {
        const GEditModifiers* group = GEditModifierPool::getGlobal().findGroup(GSelectTool::kDragGroup);
        const uint32_t constraint = group ? uint32_t(group->getEntry("Constraint Direction")) : 0;
        int32_t options = GSelectTool::kDragFlags;
        if (group && m && (m & constraint))
            options = GSelectTool::kConstrainedDragFlags;
        auto* drag = new UDragPack(range, viewer, options);
        if (group)
            drag->setPolicy(new PRangeDragModifierKeys());
        URect rect;
        if (viewer->getSelectionRect(range, rect))
            drag->setDragRect(rect);
        drag->track();
        drag->release();
        // track() has already run the drag here, so there is no manipulator to hand back. The
        // range's notifying has not been touched on this path.
        return nullptr;
    }
    if ((toolFlags_ & kInside) && (toolFlags_ & kPlainDrag)) {
        auto* drag = new UDragPack(range, viewer, 0);
        URect rect;
        if (viewer->getSelectionRect(range, rect))
            drag->setDragRect(rect);
        drag->track();
        drag->release();
        return nullptr;
    }

    // Off for the length of the manipulation; applyManipulation turns it on again once the result
    // is in place.
    range->setNotifying(false);
    const bool shift = m & kShift, command = m & kCommand;
    // Stays 0, meaning a new range, for a plain press and also for Command with Shift; track()
    // makes the latter a range over all tracks.
    uint32_t mode = 0;
    if (toolFlags_ & kSideEdge) {
        mode = PRangeSelectManipulator::kModify | PRangeSelectManipulator::kTimesOnly;
    } else if (toolFlags_ & kTopBottomEdge) {
        mode = PRangeSelectManipulator::kModify | PRangeSelectManipulator::kTracksOnly;
    } else if (!command) {
        mode = shift ? PRangeSelectManipulator::kModify : 0;
    } else if (!shift) {
        const int32_t x1 = range->getStartPixel(), x2 = range->getEndPixel();
        // With the range at pixels 100 to 200, Command at 150 toggles the row and Command at 250
        // moves the nearer edge. A range of zero width has no span to click in, so Command toggles
        // its row from anywhere and leaves the times alone.
        if (!range->isEmptyRange() && ((where.x >= x1 && where.x <= x2) || x1 == x2))
            mode = PRangeSelectManipulator::kModify | PRangeSelectManipulator::kToggleTracks |
                   (x1 == x2 ? PRangeSelectManipulator::kTracksOnly : 0);
        else
            mode = PRangeSelectManipulator::kModify | PRangeSelectManipulator::kTimesOnly;
    }
    return new PRangeSelectManipulator(viewer, where, range->getRowScale(), mode);
}

bool PRangeSelectTool::applyManipulation(GManipulator* manipulator)
{
    PTimeView* view = timeView();
    PRangeSelection* range = view ? asRange(view->getSelection()) : nullptr;
    if (!range)
        return false;
    if (!manipulator || !manipulator->isA("PRangeSelectManipulator"))
        return GTool::applyManipulation(manipulator);
    auto* drag = static_cast<PRangeSelectManipulator*>(manipulator);
    const uint32_t mode = drag->getMode();
    // getStartTime and getEndTime also write kAnchorAtStart into the range, which is why that flag
    // is cleared again at the end.
    const TTime start = drag->getStartTime();
    const TTime end = drag->getEndTime();
    range->setShown(true);
    if (mode & PRangeSelectManipulator::kToggleTracks)
        range->setFlag(PRangeSelection::kAnchorAtStart, false);
    // In the two excluded modes the range already holds the right rows. A toggled set may have
    // gaps, which a first-to-last span would fill.
    if (!(mode & (PRangeSelectManipulator::kTimesOnly | PRangeSelectManipulator::kToggleTracks))) {
        const int32_t first = std::max(drag->firstTrack(), 0);
        range->setTracks(first, std::max(drag->lastTrack(), first));
        // Remembers which end was fixed, for a later extending press. Anchor 3 and current 5 set
        // it; anchor 5 and current 3 give first 3 and clear it.
        range->setFlag(PRangeSelection::kAnchorTrackTop, first == drag->getAnchorTrack());
    }
    // In a tracks-only drag, anchor and current both stay at the press time, so writing them would
    // collapse the range.
    if (!(mode & PRangeSelectManipulator::kTracksOnly)) {
        range->setRange(start, end);
        if (start.isEqual(end))
            range->show();
    }
    range->setNotifying(true);
    range->setFlag(PRangeSelection::kAnchorAtStart, false);
    return true;
}

bool PRangeSelectTool::swapSelection()
{
    PTimeView* view = timeView();
    PRangeSelection* range = view ? asRange(view->getSelection()) : nullptr;
    if (!range)
        return false;
    // The first call only makes the copy and leaves the view's range as it is; the exchange begins
    // with the second call.
    if (alternate_) {
        range->hide();
        // Contents are exchanged, not pointers, so the view keeps its selection object. hide()
        // comes before and show() after, so each works on the contents it belongs to.
        range->swapContents(*alternate_);
        URect rect;
        if (range->getRect(rect)) {
            // A negative inset grows the rectangle: 100 to 200 becomes 70 to 230.
            rect.inset(-kSwapMargin);
            view->scrollRectIntoView(rect);
        }
        range->show();
        range->changed(1);
    } else {
        alternate_ = static_cast<PRangeSelection*>(range->clone());
    }
    // Flips on every successful call, including the first, which only copies.
    toolFlags_ ^= kAlternateCurrent;
    return true;
}

// --- PRangeSelectManipulator ---------------------------------------------------------------

PRangeSelectManipulator::PRangeSelectManipulator(GViewer* view, const UPoint& click, UScale* rows, uint32_t mode)
    : GManipulator(view, click, reinterpret_cast<uintptr_t>(view ? view->getSelection() : nullptr)),
      mode_(mode), rows_(rows)
{
}

// Looked up in the view on each call instead of being stored, so it follows the view's current
// selection.
PRangeSelection* PRangeSelectManipulator::range() const
{
    GViewer* view = getView();
    return view ? asRange(view->getSelection()) : nullptr;
}

PTimeView* PRangeSelectManipulator::timeView() const
{
    GViewer* view = getView();
    return view && view->isA("PTimeView") ? static_cast<PTimeView*>(view) : nullptr;
}

bool PRangeSelectManipulator::markAnchor()
{
    // A tie counts as the anchor at the start. With anchor 5 and current 3 this is false, so the
    // start is 3 and the end 5.
    const bool atStart = anchor_.isLessOrEqual(current_);
    if (PRangeSelection* selection = range())
        selection->setFlag(PRangeSelection::kAnchorAtStart, atStart);
    return atStart;
}

TTime PRangeSelectManipulator::getStartTime() { return markAnchor() ? anchor_ : current_; }

TTime PRangeSelectManipulator::getEndTime() { return markAnchor() ? current_ : anchor_; }

void PRangeSelectManipulator::snapTime(TTime& time, int32_t y)
{
    FMessage message("Snap Time");
    // The message carries the address of the caller's time, so a receiver can move it in place;
    // without a view the time stays as passed.
    message.setObject("Time", &time, 0);
    message.setObject("Manipulator", this, 0);
    message.setInt("Vertical", y);
    if (GViewer* view = getView())
        offerMessage(view, &message);
}

int32_t PRangeSelectManipulator::trackAt(const UPoint& point) const
{
    PRangeSelection* selection = range();
    // With all tracks selected the row has no meaning and reads as 0, so kAllTracks must be
    // settled before the row is asked for.
    if (!rows_ || (selection && selection->hasFlag(PRangeSelection::kAllTracks)))
        return 0;
    return rowAt(rows_, point.y);
}

template <class Change>
void PRangeSelectManipulator::redrawAround(Change&& change)
{
    PRangeSelection* selection = range();
    GViewer* view = getView();
    // Neither view nor selection is tested here; track() has checked both before any change is
    // made.
    UpdateDeferral deferral(*view);
    selection->hide();
    change();
    selection->show();
    deferral.endAndRedraw();
}

void PRangeSelectManipulator::changeTimes(const TTime& start, const TTime& end)
{
    PRangeSelection* selection = range();
    // Copies, because the spans below overwrite the range's own start and end.
    const TTime s0 = selection->getStart(), e0 = selection->getEnd();
    // Brought into the range's own domain so that the comparisons and the new range use the same
    // one.
    const TTime s1(s0.getDomain(), start), e1(s0.getDomain(), end);
    if (!selection->isShown() || selection->isEmptyRange()) {
        // Nothing of the old range is on the screen to keep.
        selection->setRange(s1, e1);
        selection->show();
        return;
    }
    const bool quiet = selection->hasFlag(PRangeSelection::kQuiet);
    selection->setFlag(PRangeSelection::kQuiet, true);
    auto span = [&](const TTime& a, const TTime& b, bool joins) {
        selection->setRange(a, b);
        if (joins)
            selection->show();
        else
            selection->hide();
    };
    // Leaving: the old range outside the new one; joining: the new outside the old.
    if (s0.isLess(s1))
        span(s0, e0.isLess(s1) ? e0 : s1, false);
    // Example: from 2..8 to 5..12, 2..5 is hidden and 8..12 shown, while 5..8 is not touched. For
    // ranges that do not meet, the inner choice stops at the old or new edge, so the gap between
    // them is not drawn.
    if (e1.isLess(e0))
        span(s0.isGreater(e1) ? s0 : e1, e0, false);
    if (s1.isLess(s0))
        span(s1, e1.isLess(s0) ? e1 : s0, true);
    if (e0.isLess(e1))
        span(s1.isGreater(e0) ? s1 : e0, e1, true);
    // Restored before the final setRange, so that this call is made with the caller's own quiet
    // state.
    selection->setFlag(PRangeSelection::kQuiet, quiet);
    selection->setRange(s1, e1);
    // The last span may have ended in hide(), so the shown state is set explicitly.
    selection->setShown(true);
}

void PRangeSelectManipulator::changeTracks(int32_t first, int32_t last)
{
    PRangeSelection* selection = range();
    first = std::max(first, 0);
    last = std::max(last, first);
    // The row arithmetic below takes each row from first to last as selected; a set with gaps,
    // such as 1 and 3, is therefore redrawn as a whole.
    if (!selection->isShown() || selection->isEmptyRange() || !selection->tracksContiguous()) {
        redrawAround([&] { selection->setTracks(first, last); });
        return;
    }
    const int32_t oldFirst = selection->firstTrack(), oldLast = selection->lastTrack();
    const bool quiet = selection->hasFlag(PRangeSelection::kQuiet);
    selection->setFlag(PRangeSelection::kQuiet, true);
    auto rows = [&](int32_t a, int32_t b, bool joins) {
        // An empty span means there is nothing to do on that side.
        if (a > b)
            return;
        selection->setTracks(a, b);
        if (joins)
            selection->show();
        else
            selection->hide();
    };
    // Example: from rows 2..5 to 4..7, this hides 2..3 and the last call shows 6..7; the two calls
    // between get empty spans.
    rows(oldFirst, std::min(oldLast, first - 1), false);
    rows(std::max(oldFirst, last + 1), oldLast, false);
    rows(first, std::min(last, oldFirst - 1), true);
    rows(std::max(first, oldLast + 1), last, true);
    selection->setFlag(PRangeSelection::kQuiet, quiet);
    selection->setTracks(first, last);
    selection->setShown(true);
}

void PRangeSelectManipulator::takeTimes(PRangeSelection* selection, const TTime& at)
{
    // The edge nearer the press moves to it; a tie moves the start.
    const TTime s = selection->getStart(), e = selection->getEnd();
    // With a range of 2..10, a press at 5 gives 5..10 with the anchor at 10, a press at 8 gives
    // 2..8 with the anchor at 2, and a press at 12 gives 2..12. The anchor is the edge that stays.
    TTime a(s.getDomain(), at);
    if (a.isGreater(e)) {
        changeTimes(s, a);
        anchor_.setTime(s);
    } else if (a.isLess(s)) {
        changeTimes(a, e);
        anchor_.setTime(e);
    } else if (e.minus(a) >= a.minus(s)) {
        changeTimes(a, e);
        anchor_.setTime(e);
    } else {
        changeTimes(s, a);
        anchor_.setTime(s);
    }
    current_.setTime(a);
}

bool PRangeSelectManipulator::track()
{
    PRangeSelection* selection = range();
    PTimeView* view = timeView();
    if (!selection || !view)
        return false;
    const UPoint click = getStartPoint();
    selection->setFlag(PRangeSelection::kAnchorAtStart, false);
    anchor_ = TTime(selection->getDomain(), 0.0);
    current_ = anchor_;
    view->pixelToTime(click.x, anchor_);
    snapTime(anchor_, click.y);
    current_ = anchor_;
    int32_t clickX = click.x;
    // The snapped time is turned back into a pixel, because the mouse is later compared with it
    // after being snapped too.
    view->timeToPixel(anchor_, clickX);

    UPoint pending;
    bool hasPending = false;
    if (mode_ & kModify) {
        anchorTrack_ = trackAt(click);
        const TTime s = selection->getStart(), e = selection->getEnd();
        const int32_t first = selection->firstTrack(), last = selection->lastTrack();
        // A press exactly on an empty range continues it: anchor and current stay at its time, and
        // the anchor row is the end remembered from the last manipulation.
        if (s.isEqual(e) && s.isEqual(anchor_) && !(mode_ & kToggleTracks)) {
            selection->hide();
            anchorTrack_ = selection->hasFlag(PRangeSelection::kAnchorTrackTop) ? first : last;
        } else {
            bool tracksDone = false;
            const bool allTracks = selection->hasFlag(PRangeSelection::kAllTracks);
            // When all tracks are selected only a toggle may change them; extending leaves them
            // alone.
            if (rows_ && !(allTracks && !(mode_ & kToggleTracks)) && !(mode_ & kTimesOnly)) {
                if (mode_ & kToggleTracks) {
                    redrawAround([&] {
                        if (selection->hasFlag(PRangeSelection::kAllTracks)) {
                            // All tracks becomes an explicit list first, so that one can be taken
                            // out: with 4 rows, a click on row 2 leaves 0, 1 and 3.
                            selection->setTracks(0, rows_->getCount() - 1);
                            selection->setFlag(PRangeSelection::kAllTracks, false);
                            // Read again, since trackAt gave 0 while kAllTracks was still set.
                            anchorTrack_ = trackAt(click);
                        }
                        const int32_t clicked = anchorTrack_;
                        if (selection->includesTrack(clicked))
                            selection->removeTrack(clicked);
                        else
                            selection->addTrack(clicked);
                    });
                } else {
                    const int32_t clicked = anchorTrack_;
                    bool top = selection->hasFlag(PRangeSelection::kAnchorTrackTop);
                    // An edge drag keeps the far row fixed. With rows 2..6, a press at row 6 is
                    // nearer the last, so row 2 becomes the anchor.
                    if ((mode_ & kTracksOnly) && first != last)
                        top = std::abs(clicked - last) < std::abs(clicked - first);
                    anchorTrack_ = top ? first : last;
                    changeTracks(std::min(anchorTrack_, clicked), std::max(anchorTrack_, clicked));
                }
                tracksDone = !(anchor_.isLess(s) || anchor_.isGreater(e));
            }
            if (!(mode_ & kTracksOnly)) {
                if (tracksDone) {
                    // Inside the range's span: the times change only once the mouse has
                    // moved off the press.
                    UPoint mouse;
                    bool moved = false;
                    while (!moved && nextPass(mouse)) {
                        view->snapPoint(mouse, this);
                        // With the press at 100, the mouse at 102 still counts as resting and 103
                        // as moved.
                        moved = std::abs(mouse.x - clickX) > PRangeSelectTool::kEdgeSlop;
                    }
                    if (moved) {
                        takeTimes(selection, anchor_);
                        // The move that let the times change is the drag's first point.
                        pending = mouse;
                        hasPending = true;
                    } else {
                        // Released without a move: anchor and current take the range's own ends,
                        // so applyManipulation writes the same times back.
                        anchor_.setTime(selection->getStart());
                        current_.setTime(selection->getEnd());
                    }
                } else {
                    takeTimes(selection, anchor_);
                }
            }
        }
    } else {
        selection->hide();
        const uint32_t m = currentModifiers();
        // Set before trackAt, which depends on it; without both keys it is cleared, so an earlier
        // all-tracks range does not carry over.
        selection->setFlag(PRangeSelection::kAllTracks, (m & kCommand) && (m & kShift));
        anchorTrack_ = trackAt(click);
        selection->setRange(anchor_, anchor_);
        selection->setTracks(std::max(anchorTrack_, 0), std::max(anchorTrack_, 0));
    }
    update(click, kStarting, true);
    currentTrack_ = trackAt(click);
    TTime previous = current_;
    int32_t previousTrack = currentTrack_;
    UPoint mouse, last = click;
    URect visible;
    view->getVisibleRect(visible);
    // A pending point is handled before the next pass is asked for, so the move that released the
    // times is not lost.
    while (hasPending || nextPass(mouse)) {
        if (hasPending) {
            mouse = pending;
            hasPending = false;
        }
        if (!visible.pointInside(mouse) && view->scrollPointIntoView(mouse)) {
            view->getVisibleRect(visible);
            // Scrolling shifts the content under the mouse, so the position is read again along
            // with the visible rectangle.
            view->getMousePosition(mouse);
        }
        TTime time = current_;
        if (!(mode_ & kTracksOnly)) {
            view->pixelToTime(mouse.x, time);
            snapTime(time, mouse.y);
        }
        // Modes that must not change rows during the drag keep the current one, so trackChanged
        // stays false.
        const int32_t track = (mode_ & (kTimesOnly | kToggleTracks)) ? currentTrack_ : trackAt(mouse);
        update(mouse, kDragging, true);
        last = mouse;
        const bool trackChanged = track != previousTrack;
        const bool timeChanged = !time.isEqual(previous);
        // Has to come before changeTracks, as firstTrack() and lastTrack() are worked out from
        // currentTrack_.
        if (trackChanged)
            currentTrack_ = track;
        if (rows_ && !selection->hasFlag(PRangeSelection::kAllTracks) && trackChanged)
            changeTracks(firstTrack(), lastTrack());
        if (timeChanged) {
            current_.setTime(time);
            // Sorted again on each change, so the drag may cross the anchor: with anchor 5, moving
            // from 8 to 3 turns 5..8 into 3..5.
            const TTime start = getStartTime(), end = getEndTime();
            changeTimes(start, end);
        }
        if (trackChanged || timeChanged) {
            previous = current_;
            previousTrack = currentTrack_;
        }
    }
    // Uses the last point handled, or the click if the loop never ran, not whatever the final
    // nextPass left in mouse.
    update(last, kEnding, true);
    return true;
}

} // namespace lumetra
