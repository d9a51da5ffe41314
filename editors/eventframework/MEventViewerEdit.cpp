// The event viewer's edit operations on an event selection: nudging by the grid step,
// sizing by a dragged edge, locking, splitting at the cursor or
// the locators and the vertical move by lanes.

#include "editors/eventframework/MEventViewer.h"

#include <algorithm>
#include <cstring>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/PParamDialog.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GSelection.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MModelServices.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "ui/windows/UScrollViewAccess.h"

namespace lumetra {

namespace {

// An edit action is matched by category and name and handed to one handler, along with a query
// flag that asks whether the edit is possible instead of doing it. Nudging and sizing gather the
// selected events as candidates, compute new edges in global seconds through the ruler's unit,
// convert them to each context's local time and record them in one transaction. Locking fills a
// transaction with commands, while splitting lets each context's event operations do so. Lane
// moves build a macro of their own, which the Top and Bottom nudges share. Return codes differ
// between handlers, so a caller must not read them all alike.
enum class NudgeKind { kMove, kStart, kEnd, kLane };

// The sign multiplies the grid step for the time kinds and is itself the number of lanes for
// kLane, so Top raises the key by one.
struct Nudge {
    const char* name;
    NudgeKind kind;
    int32_t sign;
};

constexpr Nudge kNudges[] = {
    {"Left", NudgeKind::kMove, -1},        {"Right", NudgeKind::kMove, 1},     {"Start Left", NudgeKind::kStart, -1},
    {"Start Right", NudgeKind::kStart, 1}, {"End Left", NudgeKind::kEnd, -1},  {"End Right", NudgeKind::kEnd, 1},
    {"Top", NudgeKind::kLane, 1},          {"Bottom", NudgeKind::kLane, -1},
};

// Names must match the table exactly; any other gives null. The action is dereferenced unchecked,
// so callers test it first.
const Nudge* findNudge(const GAction* action)
{
    for (const Nudge& nudge : kNudges)
        if (std::strcmp(action->getName().text(), nudge.name) == 0)
            return &nudge;
    return nullptr;
}

// Positions step in the scale's own unit (a beat, a frame) so that a step stays exact there.
double toDisplay(double global, const TTimeDomain& display)
{
    return TTime(gSecondsDomain, global).convertInto(display);
}

// Inverse of toDisplay. At 120 beats per minute, 1.0 s becomes beat 2, a step of one beat makes it
// 3, and this turns it back into 1.5 s.
double toGlobal(double value, const TTimeDomain& display)
{
    return TTime(display, value).convertInto(gSecondsDomain);
}

// Converting a global start to beats and back is not exact to the last bit.
constexpr double kSameTime = 1e-9;

} // namespace

// Returns the chosen handler's result, or 0 when the action is null or no name matches.
int32_t MEventViewer::eventEditOperation(GAction* action, bool query, GSelection* selection)
{
    if (!action)
        return 0;
    // Only the category is tested here; an unknown nudge name is refused later, in nudgeEvents.
    if (std::strcmp(action->getCategory().text(), "Nudge") == 0)
        return nudgeEvents(action, query);
    if (action->is("Edit", "Size"))
        return sizeEvents(action, query);
    if (action->is("Edit", "Split At Cursor"))
        return splitAtCursor(action, query);
    if (action->is("Edit", "Split Loop"))
        return splitAtLocators(action, query);
    if (action->is("Edit", "Lock") || action->is("Edit", "Unlock"))
        return setEventLocks(action, query, action->is("Edit", "Lock"));
    const bool range = selection && selection->getKind() == PRangeSelection::kKind;
    // Delete, Cut, Copy, Move and the other range edits must be tried before the event handlers,
    // because Cut, Copy and Move occur in both groups. A name the range block lacks, such as
    // Paste, falls through to the tests below.
    if (range) {
        static constexpr struct {
            const char* name;
            RangeEdit edit;
        } kRangeEdits[] = {{"Delete", RangeEdit::kDelete},           {"Cut", RangeEdit::kCut},
                           {"Crop Range", RangeEdit::kCrop},         {"InsertSilence", RangeEdit::kInsertSilence},
                           {"Delete Time", RangeEdit::kDeleteTime}, {"Cut Time", RangeEdit::kCutTime},
                           {"Split Range", RangeEdit::kSplit}};
        for (const auto& each : kRangeEdits)
            if (action->is("Edit", each.name))
                return rangeEdit(action, query, each.edit);
        if (action->is("Edit", "Copy"))
            return copyRange(action, query);
        if (action->is("Edit", "Move"))
            return moveRange(action, query);
    }
    if (action->is("Edit", "Move"))
        return moveOrCopyEvents(action, query);
    if (action->is("Edit", "Cut"))
        return cutEvents(action, query);
    if (action->is("Edit", "Copy"))
        return copyEvents(action, query);
    if (action->is("Edit", "Paste"))
        return pasteAtCursor(action, query, false);
    if (action->is("Edit", "Paste Time"))
        return pasteAtCursor(action, query, true);
    if (action->is("Edit", "Split"))
        return splitAtPoint(action, query);
    if (action->is("Edit", "Glue"))
        return glueAtPoint(action, query);
    if (action->is("Edit", "Move to Front") || action->is("Edit", "Move to Back"))
        return changeLayer(action, query, action->is("Edit", "Move to Front"));
    // A Duplicate that carries a Destination goes the way of a move or copy; without one it goes
    // to duplicateEvents.
    if (action->is("Edit", "Duplicate"))
        return action->getAttribute("Destination") ? moveOrCopyEvents(action, query) : duplicateEvents(action, query);
    if (action->is("Edit", "Repeat"))
        return repeatEvents(action, query);
    if (action->is("Edit", "Move to Cursor"))
        return moveToCursor(action, query);
    return 0;
}

// A query answers 1 without looking at the grid or the selection. Performing gives 1 when the
// nudge was carried out and -1 when it was refused.
int32_t MEventViewer::nudgeEvents(GAction* action, bool query)
{
    if (query)
        return 1;
    PTimeScale* scale = getTimeScale();
    if (!action || !scale)
        return -1;
    TTime grid(scale->getDomain(), 0.0);
    if (!getGridStep(grid) || grid.getValue() == 0.0)
        return -1;
    const Nudge* nudge = findNudge(action);
    if (!nudge)
        return -1;
    // The domain is read from the grid after getGridStep has filled it, so the step and the
    // positions it is added to share one unit.
    const TTimeDomain display = grid.getDomain();
    double step = nudge->sign * grid.getValue();
    if (nudge->kind == NudgeKind::kLane) {
        if (hasOption(kNoLanes))
            return -1;
        // The result of moveVertical is not passed on: the nudge answers 1 even when no event
        // could change lanes.
        moveVertical(nudge->sign, action->getName().text());
        return 1;
    }
    const bool stepMode = (getViewerFlags() & kStepMode) != 0;
    const int32_t sizing = getSelectToolOption();
    // Edges cannot be nudged in step mode or with sizing option 2; moves are still allowed.
    if (nudge->kind != NudgeKind::kMove && (stepMode || sizing == 2))
        return -1;
    GSelection* selection = peekSelection();
    if (!selection || selection->getKind() != GSelection::kKindList)
        return -1;

    MEditTransaction transaction(currentRoot(), nullptr, false);
    const bool normal = sizing == 0;
    MEditCandidateList candidates;
    collectEditCandidates(candidates, *selection);

    // No event may move before the start of the edited parts: the step shrinks to the
    // room the earliest event has left.
    if (nudge->kind == NudgeKind::kMove && step < 0.0) {
        // This limit needs an MEditUnitController that reports a data start. Without one, only the
        // clamp to 0 seconds further down holds events back.
        auto* unit = dynamic_cast<MEditUnitController*>(getController());
        TTime dataStart(display, 0.0);
        if (unit && unit->getDataStart(dataStart)) {
            const double first = dataStart.getValue();
            for (int32_t i = 0; i < candidates.getCount(); ++i) {
                auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
                MContext* context = candidates.getContext(i);
                if (!event || !context || event->hasFlag(MEvent::kPositionLocked))
                    continue;
                const double start = toDisplay(context->eventStartToGlobal(event), display);
                // One event already at the start refuses the whole nudge, so the others do not
                // close up on it.
                if (isNearlyEqual(start, first, kSameTime))
                    return -1;
                // With the data start at 0, a step of -1 and an event at 0.25, the step becomes
                // -0.25 for every event, which keeps their spacing. An event lying before the
                // start would turn the step positive, and the nudge is refused.
                if (start + step < first) {
                    step = first - start;
                    if (step >= 0.0)
                        return -1;
                }
            }
        }
    }

    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        MContext* context = candidates.getContext(i);
        if (!event || !context)
            continue;
        if (nudge->kind == NudgeKind::kMove) {
            if (event->hasFlag(MEvent::kPositionLocked))
                continue;
            const double global = std::max(0.0, toGlobal(toDisplay(context->eventStartToGlobal(event), display) + step, display));
            transaction.moveEvent(event, *context, context->globalToLocalAt(event, global), false, event->getVertical());
            continue;
        }
        // A size lock blocks an edge in every mode; a position lock blocks it only when the sizing
        // option is not 0.
        if (!event->canResize() || event->hasFlag(MEvent::kSizeLocked) || stepMode ||
            (!normal && event->hasFlag(MEvent::kPositionLocked)))
            continue;
        double earliestStart = 0.0, latestStart = 0.0, earliestEnd = 0.0, latestEnd = 0.0;
        if (!event->getSizeLimits(*context, normal ? 1 : 0, earliestStart, latestStart, earliestEnd, latestEnd))
            continue;
        const bool end = nudge->kind == NudgeKind::kEnd;
        const double edge = end ? context->eventEndToGlobal(event) : context->eventStartToGlobal(event);
        double global = toGlobal(toDisplay(edge, display) + step, display);
        // std::clamp needs a lower bound no greater than the upper one, hence the inner max. Where
        // the limits cross, the earliest wins: earliest end 2.0 and latest end 1.5 give 2.0.
        global = end ? std::clamp(global, earliestEnd, std::max(earliestEnd, latestEnd))
                     : std::clamp(global, earliestStart, std::max(earliestStart, latestStart));
        const double local = context->globalToLocalAt(event, global);
        const double current = end ? context->eventEndLocal(event) : event->getStart();
        // An edge already at its limit comes back unchanged and gets no command. The tolerance
        // absorbs the rounding of the trip through the display unit.
        if (isNearlyEqual(local, current, kSameTime))
            continue;
        if (end) {
            if (normal)
                transaction.sizeEventEnd(event, *context, local);
            else
                transaction.moveEventEnd(event, *context, local);
        } else if (normal) {
            transaction.sizeEventStart(event, *context, local);
        } else {
            transaction.moveEventStart(event, *context, local);
        }
    }
    transaction.commitWithAction(action, "Nudge");

    // While the transport is running, the view is not scrolled and no locate command is sent.
    MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
    if (transport && !transport->isStopped())
        return 1;
    URect area, visible;
    // The rectangle is taken after the commit, so it is asked for once the events have been
    // changed. A selection narrower than the view is simply scrolled into it.
    if (getSelectionRect(selection, area) && getVisibleRect(visible)) {
        if (area.getWidth() < visible.getWidth()) {
            scrollRectIntoView(area);
        } else if (auto* scroller = dynamic_cast<UScrollViewAccess*>(getScrollView())) {
            // A selection wider than the view: the view follows the step.
            TTime left(display, 0.0);
            int32_t x = 0;
            // Measures the step in pixels at the left edge. If that edge is at 300 and one step
            // later lies at 340, delta is 40, and with a scroll unit of 10 the position grows by
            // 4. A unit of 0 counts in pixels, and the target never goes below 0.
            if (pixelToTime(visible.left, left) && timeToPixel(TTime(display, left.getValue() + step), x)) {
                int32_t position = 0, unit = 0;
                if (scroller->getScrollPosition(UScrollViewAccess::kHorizontal, position, unit)) {
                    const int32_t delta = x - visible.left;
                    const int32_t target = position + (unit > 0 ? delta / unit : delta);
                    scroller->changeScrollPosition(UScrollViewAccess::kHorizontal, std::max(0, target));
                }
            }
        }
    }
    if (transport && transport->isEditModeOn()) {
        // Lane nudges have returned long before this, so the last choice serves moves only.
        const char* locate = nudge->kind == NudgeKind::kEnd     ? "Locate Selection End"
                             : nudge->kind == NudgeKind::kStart ? "Locate Selection"
                                                                : "Locate Selection Grab";
        auto* command = new GCommand("Transport", locate, static_cast<const char*>(nullptr));
        command->execute(0);
        command->release();
    }
    return 1;
}

// Expects the dragged event and its rectangles before and after the drag as action attributes; a
// missing or differently typed one ends with 0. A query answers -1, a completed sizing 1.
int32_t MEventViewer::sizeEvents(GAction* action, bool query)
{
    if (query)
        return -1;
    GSelection* selection = peekSelection();
    PTimeScale* scale = getTimeScale();
    if (!selection || !action || !scale)
        return 0;
    auto* oldSize = dynamic_cast<URect*>(action->getAttribute("OldSize"));
    auto* newSize = dynamic_cast<URect*>(action->getAttribute("NewSize"));
    auto* object = dynamic_cast<MEvent*>(action->getAttribute("Object"));
    MEditContext* objectContext = object ? findContext(object) : nullptr;
    if (!oldSize || !newSize || !objectContext)
        return 0;
    const bool snapping = action->getIntAttribute("No Snapping") == 0;
    const int32_t sizing = getSelectToolOption();
    const bool normal = sizing == 0, stretch = sizing == 2;

    MEditCandidateList candidates;
    if (action->getIntAttribute("SizeSelection") != 0)
        collectEditCandidates(candidates, *selection);
    bool listed = false;
    // The dragged event must be in the list exactly once, whether or not the selection takes part,
    // or its edge would be left out or sized twice.
    for (int32_t i = 0; i < candidates.getCount() && !listed; ++i)
        listed = candidates.getObject(i) == object;
    if (!listed)
        candidates.add(object, objectContext);

    // Deltas count in ticks on a ruler linear in musical time, so that events under
    // different tempos change by the same musical amount.
    const TTimeDomain work = scale->isBarsBeatsLinear() ? scale->getScaleDomain() : TTimeDomain(gSecondsDomain);
    const auto toWork = [&](double global) { return TTime(gSecondsDomain, global).convertInto(work); };
    const auto fromWork = [&](double value) { return TTime(work, value).convertInto(gSecondsDomain); };

    // Turns the pixel shift of the dragged event's edge into one delta in work units for all
    // candidates: pixels to time, then snapping, then the limits of each event. A failed
    // conversion gives 0, which leaves that edge alone.
    const auto edgeDelta = [&](bool end, double edge, int32_t pixels) {
        const double first = toWork(edge);
        int32_t x = 0;
        TTime moved(gSecondsDomain, edge);
        if (!timeToPixel(moved, x) || !pixelToTime(x + pixels, moved))
            return 0.0;
        double t = moved.convertInto(gSecondsDomain);
        if (snapping) {
            // The call with zeros is a probe: an answer of -1.0 sends the end through the same
            // time snapping as a start. Otherwise the length is snapped, measured from the event's
            // start.
            if (end && snapLength(0.0, 0.0, 0) != -1.0) {
                const double duration = objectContext->globalToEventDuration(
                    object, t - objectContext->eventStartToGlobal(object));
                t = objectContext->eventPositionToGlobal(
                    object, snapLength(object->getStart(), duration, object->getVertical()));
            } else if (t <= 0.0) {
                // A time at or before 0 becomes 0 without asking the snapper.
                t = 0.0;
            } else {
                TTime snapped(gSecondsDomain, t);
                if (snapTime(snapped, 0, nullptr, 0))
                    t = snapped.convertInto(gSecondsDomain);
            }
        }
        double delta = toWork(t) - first;
        // Every candidate narrows the delta to its limits, the earliest limit last. Every
        // mode, a stretch too, keeps the shortest length and a start at or after 0: a
        // start sized onto the end would leave an event of no length.
        for (int32_t i = 0; i < candidates.getCount(); ++i) {
            auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
            MContext* context = candidates.getContext(i);
            if (!event || !context)
                continue;
            const double start = context->eventStartToGlobal(event), stop = context->eventEndToGlobal(event);
            double earliestStart = 0.0, latestStart = stop - MEvent::kShortestLength;
            double earliestEnd = start + MEvent::kShortestLength, latestEnd = MEvent::kLatestEnd;
            // A stretch keeps the wide limits set just above and does not ask the event. In the
            // other modes the event's own limits replace them, so the shortest length and the zero
            // start are enforced again below.
            if (!stretch && !event->getSizeLimits(*context, normal ? 1 : 0, earliestStart, latestStart, earliestEnd,
                                                  latestEnd))
                continue;
            earliestStart = std::max(earliestStart, 0.0);
            latestStart = std::min(latestStart, stop - MEvent::kShortestLength);
            earliestEnd = std::max(earliestEnd, start + MEvent::kShortestLength);
            const double at = toWork(end ? stop : start);
            const double earliest = toWork(end ? earliestEnd : earliestStart);
            const double latest = toWork(end ? latestEnd : latestStart);
            // The delta tightens from one candidate to the next. A first end at 8 with latest 10
            // cuts a delta of 4 to 2; a second end at 9.5 with the same limit cuts it to 0.5 for
            // both.
            if (at + delta > latest)
                delta = latest - at;
            if (at + delta < earliest)
                delta = earliest - at;
        }
        return delta;
    };
    double startDelta = 0.0, endDelta = 0.0;
    if (newSize->left != oldSize->left)
        startDelta = edgeDelta(false, objectContext->eventStartToGlobal(object), newSize->left - oldSize->left);
    if (newSize->right != oldSize->right)
        endDelta = edgeDelta(true, objectContext->eventEndToGlobal(object), newSize->right - oldSize->right);
    // Snapping or the limits may have used up the whole drag; leaving here avoids committing an
    // edit that changes nothing.
    if (candidates.getCount() == 0 || (startDelta == 0.0 && endDelta == 0.0))
        return 0;

    auto* controller = getTimeEditController();
    auto* snapper = controller ? dynamic_cast<PTimeSnapper*>(controller->getSnapper()) : nullptr;
    // Zero crossings are sought per event only when several are sized in the normal mode. Each
    // edge may then end slightly off the common delta.
    const bool zeroCrossings = snapper && snapper->snapsToZeroCrossing() && normal && candidates.getCount() > 1;
    MEditTransaction transaction(currentRoot(), nullptr, snapper && snapper->isShuffle());
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        MContext* context = candidates.getContext(i);
        if (!event || !context)
            continue;
        for (const bool end : {false, true}) {
            const double delta = end ? endDelta : startDelta;
            if (delta == 0.0)
                continue;
            // The delta is added in work units and then turned back into seconds, so one beat adds
            // 0.5 s at 120 beats per minute and 1 s at 60.
            double global =
                fromWork(toWork(end ? context->eventEndToGlobal(event) : context->eventStartToGlobal(event)) + delta);
            if (stretch) {
                // Stretching is left to the event's operations, which receive the transaction's
                // macro; an event without operations is passed over.
                if (MEventOperations* operations = event->getOperations())
                    operations->sizeStretched(event, *context, transaction.getMacro(), global, end);
                continue;
            }
            if (zeroCrossings)
                event->adjustSplitTime(*context, global);
            const double local = context->globalToLocalAt(event, global);
            if (local == (end ? context->eventEndLocal(event) : event->getStart()))
                continue;
            if (end && normal)
                transaction.sizeEventEnd(event, *context, local);
            else if (end)
                transaction.moveEventEnd(event, *context, local);
            else if (normal)
                transaction.sizeEventStart(event, *context, local);
            else
                transaction.moveEventStart(event, *context, local);
        }
    }
    // The rectangles and the event pointer were read from these attributes, so code that uses them
    // belongs above this loop.
    for (const char* name : {"Object", "DeltaStart", "DeltaEnd", "NewSize", "OldSize"})
        action->removeAttribute(name);
    if (stretch)
        action->addIntAttribute("Time Stretched", 1);
    transaction.commitWithAction(action, "Size Events");
    return 1;
}

// A query answers 1 or 0 by whether there is a selected event. Unlocking leaves the mask at 0 and
// asks nothing.
int32_t MEventViewer::setEventLocks(GAction* action, bool query, bool lock)
{
    if (query)
        return anyEvent(true) ? 1 : 0;
    GSelection* selection = peekSelection();
    if (!selection)
        return 0;
    MEditCandidateList candidates;
    collectEditCandidates(candidates, *selection);
    MEditTransaction transaction(currentRoot(), nullptr, false);
    int32_t mask = 0;
    if (lock) {
        // Collects the locks held by any candidate, so one event locked in position and another in
        // size give both bits to the dialog. A declined dialog ends with -1 before any command is
        // made.
        for (int32_t i = 0; i < candidates.getCount(); ++i)
            if (auto* event = dynamic_cast<MEvent*>(candidates.getObject(i))) {
                if (event->hasFlag(MEvent::kPositionLocked))
                    mask |= MEditLockCommand::kPosition;
                if (event->hasFlag(MEvent::kSizeLocked))
                    mask |= MEditLockCommand::kSize;
                if (event->hasFlag(MEvent::kOtherLocked))
                    mask |= MEditLockCommand::kOther;
            }
        if (candidates.getCount() > 0 && !PParamDialog::askLock(mask))
            return -1;
    }
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        MContext* context = candidates.getContext(i);
        if (event && context)
            transaction.addCommand(new MEditLockCommand(event, context->getNode(), int16_t(mask)));
    }
    // The description follows the mask and not the action, so a Lock action that ends with no bit
    // set is named as an unlock.
    transaction.commitWithAction(action, mask != 0 ? "Lock Events" : "Unlock Events");
    return 1;
}

// A cut at a single point is a range of length 0 at the transport position.
int32_t MEventViewer::splitAtCursor(GAction* action, bool query)
{
    if (getViewerFlags() & kStepMode)
        return 0;
    PTimeEditController* controller = getTimeEditController();
    if (!controller)
        return query ? -1 : 0;
    return splitAcross(action, query, controller->getTransportPosition().convertInto(gSecondsDomain), 0.0,
                       "Split at Cursor");
}

int32_t MEventViewer::splitAtLocators(GAction* action, bool query)
{
    if (getViewerFlags() & kStepMode)
        return 0;
    MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
    if (!transport)
        return 0;
    const double left = transport->getLocator(MTransportDeviceHook::kLeftLocatorTag).convertInto(gSecondsDomain);
    const double right = transport->getLocator(MTransportDeviceHook::kRightLocatorTag).convertInto(gSecondsDomain);
    // Crossed locators are refused, but equal ones pass and give a length of 0. Locators at 4 s
    // and 6 s give position 4 and length 2.
    if (left > right)
        return 0;
    return splitAcross(action, query, left, right - left, "Split Loop");
}

// A query answers 1 or -1. Performing answers 2 once the cuts have been added to the action, and 0
// when nothing was cut or they could not be added.
int32_t MEventViewer::splitAcross(GAction* action, bool query, double position, double length,
                                  const char* description)
{
    MEditTransaction transaction(currentRoot(), nullptr, false);
    // The selected events first; every event there only when no selected one is cut.
    for (const bool selectedOnly : {true, false}) {
        for (int32_t i = 0; i < countContexts(); ++i) {
            MEditContext* context = contextAt(i);
            MEventOperations* operations = context ? context->getEventOperations() : nullptr;
            // A query stops at the first context that answers true. When performing, the answer is
            // ignored and all contexts are visited, so one transaction covers them all.
            if (operations &&
                operations->splitRange(transaction, *context, position, length, query, selectedOnly, nullptr) &&
                query)
                return 1;
        }
        // A cut is known by its commands: the operations answer true for any event met.
        if (!transaction.isEmpty())
            break;
    }
    if (query)
        return -1;
    if (transaction.isEmpty() || !transaction.addToAction(action, description))
        return 0;
    return 2;
}

// The result may lie outside the key range; moveVertical does the checking.
int32_t MEventViewer::getVerticalTarget(MEvent* event, MEditContext*, int32_t steps)
{
    return event->getVertical() + steps;
}

// Returns true only if at least one event had a valid target and the macro was performed.
bool MEventViewer::moveVertical(int32_t steps, const char* description)
{
    GSelection* selection = peekSelection();
    if (steps == 0 || !selection || selection->getKind() == 0 || selection->isEmpty())
        return false;
    MEditCandidateList candidates;
    collectEditCandidates(candidates, *selection);
    auto* macro = new MMacroCommand();
    const int32_t maxKey = getMaxKey();
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        auto* context = dynamic_cast<MEditContext*>(candidates.getContext(i));
        if (!event || !context)
            continue;
        const int32_t target = getVerticalTarget(event, context, steps);
        // An event whose target is out of range stays where it is while the others move; nothing
        // is clamped. With maxKey 127 and one step up, key 126 goes to 127 and an event on 127
        // stays. A negative maxKey sets no upper limit.
        if (target >= 0 && (maxKey < 0 || target <= maxKey))
            macro->addCommand(new MVerticalCommand(event, context->getNode(), target));
    }
    const bool moved = macro->getCommandCount() > 0;
    if (moved) {
        macro->perform(description ? description : "Move Vertical", currentRoot());
        URect area;
        if (getSelectionRect(selection, area)) {
            // The area is read after the macro has run and widened by 5 pixels. The corner
            // scrolled to lies on the side the events moved towards: the top for rising keys in a
            // view whose values grow upwards.
            area = URect(area.left - 5, area.top - 5, area.right + 5, area.bottom + 5);
            if (steps > 0 && !hasOption(kValuesGrowDown))
                scrollPointIntoView(UPoint(area.left, area.top));
            else
                scrollPointIntoView(UPoint(area.right, area.bottom));
        }
    }
    // Reached whether or not the macro was performed, so the reference from new is given up on
    // both paths.
    macro->release();
    return moved;
}

} // namespace lumetra
