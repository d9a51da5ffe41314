// Drawing in a controller lane: controller strokes, velocity strokes over note columns and
// curves. Each gesture becomes one undo step "Edit Controller". Strokes change the events
// while the mouse moves and record each touched event once, so the undo step holds one
// command per event however long the stroke.

#include "editors/midi/PMidiControllerView.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/midi/PMidiEditTools.h"
#include "editors/midi/PMidiViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

UTranslatedString gEditControllerText{"Edit Controller"};

// Held during a controller stroke, one of these keys turns insertion off: the stroke then changes
// the values of events already in the lane and adds none.
constexpr uint32_t kAnyModifier = UKeyCode::kShift | UKeyCode::kOption | UKeyCode::kCommand | UKeyCode::kControl;

// The one stroke of the program: there is one mouse gesture at a time.
struct StrokeState {
    // Each event the stroke changed or created, once, in the order it was reached; finishStroke
    // marks them all as changed. The set beside it holds the same events and answers quickly
    // whether one is already there.
    std::vector<MEvent*> touched;
    std::unordered_set<const MEvent*> touchedSet;
    // Where the previous mouse step ended. The next step draws from here to the new point, so it
    // is moved on only at the end of a step.
    UPoint last;
    // Holds a reference of its own from the press until finishStroke or registerPendingStroke lets
    // it go. Non-null at a press means that the stroke before it got no release.
    MMacroCommand* macro = nullptr;
    // Velocity strokes: the current column, its x and its start time (global seconds).
    std::vector<MMidiEvent*> column;
    int32_t columnX = 0;
    double columnTime = 0.0;
    bool hasColumn = false;

    // True only at an event's first touch, and callers add a value command just then. A note at 64
    // that is drawn to 80 and on to 90 thus gets one command, made with 64, and undo goes back to
    // the value before the stroke.
    bool touch(MEvent* event)
    {
        if (!touchedSet.insert(event).second)
            return false;
        touched.push_back(event);
        return true;
    }
    // Leaves the macro alone: it carries a reference, which has to be released or registered
    // before the pointer is replaced.
    void clearLists()
    {
        touched.clear();
        touchedSet.clear();
        column.clear();
        hasColumn = false;
    }
};

// Allocated at the first use and never deleted, so no destructor runs for it at program exit.
StrokeState& stroke()
{
    static StrokeState* state = new StrokeState;
    return *state;
}

// Shared by both kinds of stroke and still filled from the last segment, so a step may read it
// only after clearing it, adding its own two points and calling pointsChanged().
MLinearInterpolator& strokeLine()
{
    static MLinearInterpolator* line = new MLinearInterpolator;
    return *line;
}

// Takes over the caller's reference to an accessor and releases it on every way out of a scope. It
// can't be copied, since two copies would release the same reference twice.
struct AccessorRef {
    explicit AccessorRef(MAccessor* a) : accessor(a) {}
    ~AccessorRef()
    {
        if (accessor)
            accessor->release();
    }
    AccessorRef(const AccessorRef&) = delete;
    AccessorRef& operator=(const AccessorRef&) = delete;
    // Readers hold the project's read lock: released before any command writes.
    void reset()
    {
        if (accessor)
            accessor->release();
        accessor = nullptr;
    }
    MAccessor* operator->() const { return accessor; }
    explicit operator bool() const { return accessor != nullptr; }
    MAccessor* accessor;
};

double secondsOf(const TTime& time) { return time.convertInto(gSecondsDomain); }

bool sameStart(double a, double b) { return std::abs(a - b) <= PMidiControllerView::kSameStart; }

// The event of the walk that starts at the local time (within the tolerance), if any.
MEvent* eventStartingAt(MAccessor* accessor, double time)
{
    // Starts one tolerance early, so that an event lying a hair before the time is still met. The
    // walk runs in order of start, which lets the first event past the tolerance end it.
    accessor->seekTime(time - PMidiControllerView::kSameStart);
    while (MEvent* e = accessor->next()) {
        const double start = e->getStart();
        if (start > time + PMidiControllerView::kSameStart)
            return nullptr;
        if (sameStart(start, time))
            return e;
    }
    return nullptr;
}

// The values of a stroke whose release never came have already changed the part: the
// next press keeps them as their own undo step.
void registerPendingStroke(MRoot* root)
{
    // Normally there is nothing to do, because finishStroke clears the macro. An empty macro is
    // released without becoming an undo step. The lists stay as they are, and the press clears
    // them itself.
    StrokeState& s = stroke();
    if (!s.macro)
        return;
    // Its events are not read here: the part they are in may have gone since.
    if (!s.macro->isEmpty())
        s.macro->registerPerformed(gEditControllerText.getText(), root, true);
    s.macro->release();
    s.macro = nullptr;
}

// The lane shows what the stroke changed so far; the range starts over, since the
// release marks every touched event again.
void redrawChanges(PMidiControllerView& lane, MDataNode* node)
{
    // During a drag this runs after each mouse step, so only what that step changed is redrawn.
    // The range is reset even for a lane without a window.
    double start = 0.0, end = 0.0;
    if (!node->getChangedRange(start, end))
        return;
    if (lane.getWindow())
        lane.redrawChangedRanges();
    node->resetChangedRange();
}

// The release: the stroke's values are already in the part, so its macro is kept for undo
// as performed. The lane and its notes keep their selections through the coming change.
void finishStroke(PMidiControllerView& lane, MEditContext* context, MRoot* root)
{
    StrokeState& s = stroke();
    MDataNode* node = context ? context->getNode() : nullptr;
    if (s.macro && !s.macro->isEmpty() && node) {
        // The redraws during the drag have reset the node's changed range. Marking all touched
        // events again makes the range cover the whole stroke before the node reports its change.
        for (MEvent* e : s.touched)
            context->markEventChanged(e, true);
        // The viewers count only a change over some time as pending: a switch set for
        // one event's change would swallow the refresh of the next real one.
        double start = 0.0, end = 0.0;
        if (node->getChangedRange(start, end) && end > start) {
            lane.setOption(MEventViewer::kIgnoreNextChange, true);
            if (PMidiViewer* owner = lane.getOwner())
                owner->setOption(MEventViewer::kIgnoreNextChange, true);
        }
        // Comes after the two options above, which have to be in place when this notification goes
        // out.
        node->changed(1);
        s.macro->registerPerformed(gEditControllerText.getText(), root, true);
    }
    // Also reached by a stroke that changed nothing or has no node; it leaves no undo step but
    // must still give up its macro and its lists.
    if (s.macro)
        s.macro->release();
    s.macro = nullptr;
    s.clearLists();
    strokeLine().removeAllPoints();
}

} // namespace

// False means that the tool does not draw in this lane. Velocities belong to notes, so they go by
// note column; the other kinds have events of their own, which a stroke can also insert.
bool PMidiControllerView::toolEvent(GTool* tool, int32_t phase, const UPoint& point)
{
    if (!tool || !drawsWithTool(tool))
        return false;
    return kind_ == kVelocity ? drawVelocityStroke(point, phase) : drawControllerStroke(point, phase);
}

void PMidiControllerView::manipulate(GManipulator* manipulator, const UPoint& point)
{
    if (!manipulator || !manipulator->isA("GDirectManipulator")) {
        MEventViewer::manipulate(manipulator, point);
        return;
    }
    const int32_t state = manipulator->getState();
    // The drawing methods know three phases: 1 press, 2 drag, 3 release. A manipulator state other
    // than dragging or ending counts as the press.
    const int32_t phase = state == GManipulator::kDragging ? 2 : state == GManipulator::kEnding ? 3 : 1;
    toolEvent(getTool(), phase, point);
}

// --- Controller strokes ----------------------------------------------------------------------

bool PMidiControllerView::drawControllerStroke(const UPoint& point, int32_t phase)
{
    // Press and drag work on the segment from the last point to this one, in a fixed order: plan
    // the inserts pixel by pixel, change the events already there, give up the reader, then run
    // the inserts. The release draws nothing at its own point and only closes the undo step.
    onMouseMove(point);
    StrokeState& s = stroke();
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    MRoot* root = currentRoot();
    if (phase == 1) {
        registerPendingStroke(root);
        s.last = point;
        GSelection* selection = getSelection();
        if (selection) {
            hideSelection(selection);
            selection->removeAll();
            showSelection(selection);
        }
        s.clearLists();
        s.macro = new MMacroCommand();
    }
    if (phase == 1 || phase == 2) {
        AccessorRef events(context ? newEventAccessor(MAccessor::kRead, context) : nullptr);
        if (!events || !node)
            return false;
        // A drag can arrive without a press before it; it then opens the macro itself.
        if (!s.macro)
            s.macro = new MMacroCommand();
        // A system-exclusive lane inserts its empty message at the press only.
        if (kind_ == kSysex && phase != 1)
            return true;
        const uint32_t modifiers = UController::getController() ? UController::getController()->getModifiers() : 0;
        const bool modified = (modifiers & kAnyModifier) != 0;
        // Sorted by x, so the loops below run left to right whichever way the mouse went. One of
        // the two refers to s.last itself, which therefore must not change before the segment is
        // done.
        const UPoint& left = s.last.x <= point.x ? s.last : point;
        const UPoint& right = s.last.x <= point.x ? point : s.last;
        auto localAt = [&](int32_t x) {
            TTime time(gSecondsDomain, 0.0);
            pixelToTime(x, time);
            // Clamped before the conversion to the part's time, so a point left of the project's
            // start counts as time 0.
            return context->globalToLocal(std::max(0.0, secondsOf(time)));
        };
        const double leftTime = localAt(left.x);
        const double rightTime = localAt(right.x);
        // A quick mouse skips pixels. Over a wide gap the values follow a straight line between
        // the two points; in a narrow one the whole segment takes the value at the pointer.
        const bool isLine = right.x - left.x > kLineWidth;
        MLinearInterpolator& line = strokeLine();
        if (isLine) {
            line.removeAllPoints();
            line.addPoint(MPoint(left.x, left.y));
            line.addPoint(MPoint(right.x, right.y));
            line.pointsChanged();
        }
        const int32_t single = valueAtY(point.y);
        auto valueAtX = [&](int32_t x) {
            return isLine ? valueAtY(int32_t(std::lround(line.getValue(double(x))))) : single;
        };

        // Inserts: each snapped position once, only where the value changes.
        std::vector<MCommand*> inserts;
        // Start of the part of the segment that inserts cover. With a modifier held nothing is
        // inserted, and it stays at the left edge.
        double firstPosition = leftTime;
        if (!modified) {
            bool havePosition = false;
            double previous = 0.0;
            // The value in effect where the segment starts, so that a stroke drawn in many
            // small segments does not repeat it at the start of each one.
            int32_t lastInserted = -1;
            // Both ends count, so a plain click, where left and right are the same pixel, still
            // makes one pass.
            for (int32_t x = left.x; x <= right.x; ++x) {
                TTime time(gSecondsDomain, 0.0);
                pixelToTime(x, time);
                TTime snapped(gSecondsDomain, std::max(0.0, secondsOf(time)));
                snapTime(snapped, point.y, nullptr, 1);
                const double position = context->globalToLocal(std::max(0.0, secondsOf(snapped)));
                if (!havePosition) {
                    firstPosition = position;
                    // Looks one tolerance past the position, so an event starting right there
                    // counts as the one in effect. With no such event lastInserted stays -1.
                    events->seekTime(position + kSameStart);
                    auto* before = dynamic_cast<MMidiEvent*>(events->current());
                    if (before && before->getStart() <= position + kSameStart)
                        lastInserted = before->getValue();
                } else if (position == previous) {
                    // Neighbouring pixels often snap to the same place. If pixels 100 to 119 all
                    // land on one grid line, only pixel 100 gets further and decides the value
                    // there.
                    continue;
                }
                havePosition = true;
                previous = position;
                const int32_t value = valueAtX(x);
                if (auto* existing = dynamic_cast<MMidiEvent*>(eventStartingAt(events.accessor, position))) {
                    // No second event is put on an occupied position; the walk below handles the
                    // one that is there. Its present value becomes the one that later pixels are
                    // compared with.
                    lastInserted = existing->getValue();
                    continue;
                }
                // An event holds until the next one, so a repeated value needs no event: 64, 64,
                // 70 at three positions makes two inserts.
                if (value == lastInserted)
                    continue;
                MMidiEvent* made = createEvent(position, value);
                if (!made)
                    continue;
                lastInserted = value;
                // Counting the new event as touched makes the release mark it, and keeps later
                // steps from adding a value command for it: undoing the insert already removes it.
                s.touch(made);
                auto* insert = new MInsertCommand(made, node);
                s.macro->addCommand(insert);
                inserts.push_back(insert);
            }
        }

        // Every event whose step (to the next event of the lane) overlaps the segment.
        events->seekTime(leftTime);
        MMidiEvent* event = dynamic_cast<MMidiEvent*>(events->next());
        bool first = true;
        while (event) {
            const double start = event->getStart();
            if (start > rightTime)
                break;
            // Fetched ahead, because an event's step ends where the next one starts. An event at
            // 1.0 s with the next at 3.0 s is in effect across a segment from 2.0 to 2.5 s.
            auto* next = dynamic_cast<MMidiEvent*>(events->next());
            // Without a modifier, an event before the first snapped position keeps its value,
            // since the stroke begins only at that position. With a modifier nothing is inserted,
            // so the event in effect at the left edge is changed instead.
            const bool beforeFirst = !modified && start < firstPosition - kSameStart;
            const bool endsBefore = next && next->getStart() < leftTime;
            // A system-exclusive message has no value to draw.
            if (kind_ != kSysex && !beforeFirst && !endsBefore) {
                const bool isLast = !next || next->getStart() > rightTime;
                // On a line the first event takes the value of the left end, the last that of the
                // right end, and those between the value at their own x. For a segment from 100 to
                // 140 with three events, the middle one at x 120 reads the line at 120.
                int32_t value = single;
                if (isLine) {
                    if (first && isLast)
                        value = valueAtY(modified ? point.y : s.last.y);
                    else if (first)
                        value = valueAtX(left.x);
                    else if (isLast)
                        value = valueAtX(right.x);
                    else {
                        TTime at(gSecondsDomain, context->eventStartToGlobal(event));
                        int32_t x = left.x;
                        timeToPixel(at, x);
                        value = valueAtX(x);
                    }
                }
                first = false;
                if (value != event->getValue()) {
                    // Recorded before setValue(), while getValue() still gives the old value that
                    // undo needs.
                    if (s.touch(event))
                        s.macro->addCommand(new MMidiCVerticalCommand(event, node, event->getValue()));
                    event->setValue(value);
                    context->markEventChanged(event, true);
                }
            }
            event = next;
        }

        events.reset();
        // Held back until now for two reasons: the read accessor has to be gone before a command
        // writes, and the walk above should not meet the new events. They are in the macro
        // already, which is later registered as performed.
        for (MCommand* insert : inserts)
            insert->executeNow();
        redrawChanges(*this, node);
        s.last = point;
        return true;
    }

    finishStroke(*this, context, root);
    return true;
}

// --- Velocity strokes ------------------------------------------------------------------------

bool PMidiControllerView::collectNoteColumn(const UPoint& point, std::vector<MMidiEvent*>& list,
                                            MMidiEvent* startNote, bool backwards)
{
    // Without a start note this finds the column under or left of the point, with one the next
    // column in the given direction. A column is a matter of pixels, not of time: notes a few
    // milliseconds apart that fall on the same pixel are edited together. False leaves the list
    // empty.
    list.clear();
    MEditContext* context = currentContext();
    AccessorRef notes(context ? newEventAccessor(MAccessor::kRead, context) : nullptr);
    if (!notes)
        return false;
    auto pixelOf = [&](const MEvent* e) {
        int32_t x = 0;
        timeToPixel(TTime(gSecondsDomain, context->eventStartToGlobal(e)), x);
        return x;
    };
    MMidiEvent* found = nullptr;
    if (!startNote) {
        TTime time(gSecondsDomain, 0.0);
        pixelToTime(point.x, time);
        const double local = context->globalToLocal(secondsOf(time));
        // The last note starting at or before the point: the column under or left of it.
        notes->seekTime(local);
        auto* at = dynamic_cast<MMidiEvent*>(notes->current());
        if (at && at->getStart() <= local)
            found = at;
    } else {
        const int32_t startX = pixelOf(startNote);
        const double start = startNote->getStart();
        notes->seekTime(start);
        while (MEvent* e = backwards ? notes->previous() : notes->next()) {
            // Notes on the start note's own pixel are passed over, or the search would return the
            // column it came from. From a start note at x 200, further notes at 200 are skipped
            // and one at 204 is found.
            const bool beyond = backwards ? e->getStart() < start : e->getStart() > start;
            if (beyond && pixelOf(e) != startX) {
                found = dynamic_cast<MMidiEvent*>(e);
                break;
            }
        }
    }
    if (!found)
        return false;
    // Every note starting on the found note's pixel column.
    const int32_t x = pixelOf(found);
    // The found note need not be the earliest of its column, so the walk starts at the pixel
    // before it, or at the note itself if that is earlier.
    TTime before(gSecondsDomain, 0.0);
    pixelToTime(x - 1, before);
    notes->seekTime(std::min(found->getStart(), context->globalToLocal(secondsOf(before))));
    while (MEvent* e = notes->next()) {
        const int32_t ex = pixelOf(e);
        if (ex > x)
            break;
        if (ex == x)
            if (auto* note = dynamic_cast<MMidiEvent*>(e))
                list.push_back(note);
    }
    // If part of a chord is selected, only that part is edited: one selected note out of three
    // leaves a list of one. With none selected the whole column stays, so this step can't empty
    // the list.
    if (list.size() > 1) {
        GSelection* selection = getSelection();
        const bool anySelected =
            selection && std::any_of(list.begin(), list.end(), [&](MMidiEvent* n) { return selection->contains(n); });
        if (anySelected)
            list.erase(std::remove_if(list.begin(), list.end(), [&](MMidiEvent* n) { return !selection->contains(n); }),
                       list.end());
    }
    return !list.empty();
}

// A drag steps from column to column up to the pointer, so a quick mouse leaves out none in
// between. Notes are only changed here, never inserted.
bool PMidiControllerView::drawVelocityStroke(const UPoint& point, int32_t phase)
{
    FDependencies::getTable().flushDeferred(nullptr);
    onMouseMove(point);
    StrokeState& s = stroke();
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    MRoot* root = currentRoot();

    // An empty column clears hasColumn but leaves the old x and time in place, so these two mean
    // something only while hasColumn is set.
    auto setColumn = [&](const std::vector<MMidiEvent*>& column) {
        s.column = column;
        s.hasColumn = !column.empty();
        if (s.hasColumn) {
            s.columnTime = context->eventStartToGlobal(column.front());
            timeToPixel(TTime(gSecondsDomain, s.columnTime), s.columnX);
        }
    };
    // Skips notes that already have the value, so they are neither recorded nor marked. For the
    // others the old value goes into the macro before it is overwritten.
    auto applyValue = [&](int32_t value) {
        for (MMidiEvent* note : s.column) {
            if (note->getValue() == value)
                continue;
            if (s.touch(note))
                s.macro->addCommand(new MMidiCVerticalCommand(note, node, note->getValue()));
            note->setValue(value);
            context->markEventChanged(note, true);
        }
    };

    if (phase == 1 || phase == 2) {
        // Only tests whether the part can be read. It is released at the end of this block, before
        // a note is changed.
        AccessorRef probe(context ? newEventAccessor(MAccessor::kRead, context) : nullptr);
        if (!probe || !node)
            return false;
    }
    if (phase == 1) {
        registerPendingStroke(root);
        s.clearLists();
        s.last = point;
        s.macro = new MMacroCommand();
        std::vector<MMidiEvent*> column;
        collectNoteColumn(point, column, nullptr, false);
        setColumn(column);
        // The pressed column is recorded even if its notes already have the drawn value. As they
        // then count as touched, applyValue() adds no second command for them.
        for (MMidiEvent* note : s.column)
            if (s.touch(note))
                s.macro->addCommand(new MMidiCVerticalCommand(note, node, note->getValue()));
        applyValue(valueAtY(point.y));
    } else if (phase == 2) {
        if (!s.macro)
            s.macro = new MMacroCommand();
        // A stroke that began beside the notes picks up the first column it reaches.
        if (!s.hasColumn) {
            std::vector<MMidiEvent*> column;
            if (collectNoteColumn(point, column, nullptr, false))
                setColumn(column);
        }
        const bool isLine = std::abs(point.x - s.last.x) > kVelocityLineWidth;
        MLinearInterpolator& line = strokeLine();
        if (isLine) {
            line.removeAllPoints();
            line.addPoint(MPoint(s.last.x, s.last.y));
            line.addPoint(MPoint(point.x, point.y));
            line.pointsChanged();
        }
        if (s.hasColumn && point.x != s.columnX) {
            const bool backwards = point.x < s.columnX;
            // Each turn goes one column further and stops when there is none or when it lies past
            // the pointer. From column 100 with the pointer at 130 and columns at 110, 125 and
            // 140, it sets 110 and 125 and stops at 140.
            for (;;) {
                std::vector<MMidiEvent*> next;
                if (!collectNoteColumn(point, next, s.column.empty() ? nullptr : s.column.front(), backwards))
                    break;
                int32_t x = 0;
                timeToPixel(TTime(gSecondsDomain, context->eventStartToGlobal(next.front())), x);
                if (backwards ? x < point.x : x > point.x)
                    break;
                setColumn(next);
                applyValue(isLine ? valueAtY(int32_t(std::lround(line.getValue(double(x))))) : valueAtY(point.y));
            }
        }
        // The column reached last follows the pointer's height, also over a value just read from
        // the line. This also covers a mouse that moves only up or down.
        if (s.hasColumn)
            applyValue(valueAtY(point.y));
    }
    if (phase == 1 || phase == 2) {
        redrawChanges(*this, node);
        s.last = point;
        return true;
    }

    finishStroke(*this, context, root);
    return true;
}

// --- Curves ----------------------------------------------------------------------------------

int32_t PMidiControllerView::applyCurve(GAction* action)
{
    // Unlike a stroke, this changes nothing while it collects; the macro is performed at the end.
    // The result is -1 without a curve manipulator or a part to edit, otherwise 1, even when no
    // command came of it.
    auto* manipulator = action ? dynamic_cast<PTimeCurveManipulator*>(action->getAttribute("Manipulator")) : nullptr;
    if (!manipulator)
        return -1;
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    AccessorRef events(context ? newEventAccessor(MAccessor::kRead, context) : nullptr);
    if (!events || !node)
        return -1;
    const PTimeCurveManipulator::Drag drag = manipulator->fittedDrag();
    const UPoint from = drag.from, to = drag.to;
    const double dragStart = drag.start;
    MInterpolator* curve = drag.curve;
    const double width = drag.width, height = drag.height;
    // The curve gives a distance from the starting height; the sign says on which side of it the
    // end lies.
    const int32_t sign = to.y > from.y ? 1 : -1;
    // The curve is read from where the drag began, whichever way it ran.
    auto valueAt = [&](double global) {
        const double elapsed = std::abs(global - dragStart);
        double distance = 0.0;
        if (height > 0.0)
            distance = curve ? curve->getValue(elapsed) : (width > 0.0 ? height * elapsed / width : 0.0);
        return valueAtY(int32_t(std::lround(double(from.y) + sign * distance)));
    };
    // Copies put in time order for the walks below. The original start and direction stay
    // untouched, since valueAt() still measures from them.
    UPoint left = from, right = to;
    double startTime = dragStart, endTime = drag.end;
    if (to.x < from.x) {
        std::swap(left, right);
        std::swap(startTime, endTime);
    }
    const uint32_t modifiers = UController::getController() ? UController::getController()->getModifiers() : 0;
    // With Option held the curve only reshapes events that are there. In the velocity lane it does
    // so in any case, as a value there needs a note.
    const bool replace = !(modifiers & UKeyCode::kOption) && kind_ != kVelocity;

    auto* macro = new MMacroCommand();
    const double localStart = context->globalToLocal(startTime);
    const double localEnd = context->globalToLocal(endTime);
    events->seekTime(localStart - kSameStart);
    while (MEvent* e = events->next()) {
        const double start = e->getStart();
        if (start < localStart - kSameStart)
            continue;
        // The end is exclusive: for a curve from 1.0 to 2.0 s, an event at 1.0 gets a new value
        // and one at 2.0 keeps its own.
        if (start >= localEnd - kSameStart)
            break;
        if (dynamic_cast<MMidiEvent*>(e))
            macro->addCommand(new MMidiCVerticalCommand(e, node, valueAt(context->eventStartToGlobal(e))));
    }

    if (replace) {
        const bool snapping = isSnapOn() && owner_;
        double grid = startTime;
        double nextGrid = startTime;
        // Works out the line after grid without moving grid itself. A step of zero or less makes
        // both equal, which the loop below takes as having no length step.
        auto advanceGrid = [&]() {
            const double local = context->globalToLocal(grid);
            const double step = owner_->snapLength(local, 0.0);
            nextGrid = step > 0.0 ? context->localToGlobal(local + step) : grid;
        };
        if (snapping)
            advanceGrid();
        bool havePrevious = false;
        double previousPosition = 0.0;
        int32_t previousValue = -1;
        for (int32_t x = left.x; x < right.x; ++x) {
            TTime time(gSecondsDomain, 0.0);
            pixelToTime(x, time);
            double position = secondsOf(time);
            if (snapping && nextGrid > grid) {
                // A single pixel can pass several grid lines. With lines every 0.25 s from 0.0 and
                // a pixel at 0.6, grid moves to 0.25 and 0.5 and stops, because 0.75 is still
                // ahead; the position becomes 0.5.
                while (nextGrid > grid && nextGrid <= position) {
                    grid = nextGrid;
                    advanceGrid();
                }
                position = grid;
            } else if (snapping) {
                // Without a length step the grid of the display's snapping holds.
                TTime snapped(gSecondsDomain, position);
                snapTime(snapped, right.y, nullptr, 1);
                // Snapping may land before the curve begins; such a position is moved up to its
                // start.
                position = std::max(startTime, secondsOf(snapped));
            }
            if (position >= endTime - kSameStart)
                break;
            if (havePrevious && position == previousPosition)
                continue;
            havePrevious = true;
            previousPosition = position;
            const int32_t value = valueAt(position);
            const double local = context->globalToLocal(position);
            // Where an event exists, a repeated value makes it needless and it is removed;
            // otherwise the value command collected above serves it. Where none exists, one is
            // inserted only when the value changes.
            if (MEvent* existing = eventStartingAt(events.accessor, local)) {
                if (value == previousValue)
                    macro->addCommand(new MRemoveCommand(existing, node));
            } else if (value != previousValue) {
                if (MMidiEvent* made = createEvent(local, value))
                    macro->addCommand(new MInsertCommand(made, node));
            }
            previousValue = value;
        }
    }
    // The reader goes first, since performing the macro writes to the part.
    events.reset();
    if (!macro->isEmpty())
        macro->performWithAction(action, gEditControllerText.getText(), currentRoot());
    macro->release();
    return 1;
}

} // namespace lumetra
