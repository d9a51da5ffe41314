// Keyboard edits of the project window's objects: nudging them (or their edges) by one
// snap unit, jumping a range to the next event edge, and moving them to the transport
// position.

#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>
#include <cstring>

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MModelServices.h"
#include "model/MTrackEvent.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UScrollViewAccess.h"

namespace lumetra {

namespace {

// A whole move is checked against the position lock alone, while the edge kinds also pass the
// resize checks and size limits, so an event may accept one and refuse the other.
enum class NudgeKind { kMove, kStart, kEnd };

struct Nudge {
    // Compared letter for letter with the action's name, so an action renamed elsewhere has to be
    // renamed here too, or its nudge returns -1.
    const char* name;
    NudgeKind kind;
    int32_t sign;
};

constexpr Nudge kNudges[] = {
    {"Left", NudgeKind::kMove, -1},        {"Right", NudgeKind::kMove, 1},    {"Start Left", NudgeKind::kStart, -1},
    {"Start Right", NudgeKind::kStart, 1}, {"End Left", NudgeKind::kEnd, -1}, {"End Right", NudgeKind::kEnd, 1},
};

// The result points into the static table and stays valid after the call. A name outside the table
// gives null, which nudgeObjects answers with -1.
const Nudge* findNudge(const GAction* action)
{
    for (const Nudge& nudge : kNudges)
        if (std::strcmp(action->getName().text(), nudge.name) == 0)
            return &nudge;
    return nullptr;
}

// Steps are taken in the ruler's own unit (a beat, a frame) so that they stay exact there.
double toDisplay(double seconds, const TTimeDomain& display) { return TTime(gSecondsDomain, seconds).convertInto(display); }
// The inverse of toDisplay; the step is added between the two. Where a beat lasts 0.5 s, an edge
// at 3.0 s shows as beat 6, a step of -1 makes that 5, and this call brings back 2.5 s.
double toSeconds(double value, const TTimeDomain& display) { return TTime(display, value).convertInto(gSecondsDomain); }

// The unlocked rows with their contexts.
template <class Visit>
void forEachOpenRow(const std::vector<PTrackView*>& views, Visit visit)
{
    for (PTrackView* view : views) {
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        // A row without a context is skipped, since the visitors convert all times through it. A
        // row without a track event counts as unlocked.
        if (!context || (track && track->isLocked()))
            continue;
        visit(view, *context);
    }
}

// Collects the events before the callers edit them, so the accessor is already released by then.
// The order is the accessor's, and a view that gives no accessor yields an empty list.
std::vector<MEvent*> selectedOf(PTrackView* view, GSelection* selection)
{
    std::vector<MEvent*> out;
    if (MAccessor* accessor = view->newEventAccessor(MAccessor::kRead)) {
        while (MEvent* e = accessor->next())
            if (selection->contains(e))
                out.push_back(e);
        accessor->release();
    }
    return out;
}

// One overlap removal per row collects the row's edited events.
struct RowOverlaps {
    MEditTransaction& transaction;
    MEditContext& context;
    // False leaves overlaps as they are: Shift is held, or the row's operations do not delete
    // overlaps.
    bool active;
    MRemoveOverlapsPostCommand* command = nullptr;
    // The first event creates the command and hands it to the transaction; later ones join it
    // through the kept pointer. A row where nothing was edited adds no command.
    void add(MEvent* e)
    {
        if (!active)
            return;
        if (!command) {
            command = new MRemoveOverlapsPostCommand(&context, e);
            transaction.addPendingCommand(command);
        } else {
            command->addEvent(e);
        }
    }
};

bool deletesOverlaps(MEditContext& context)
{
    // A context without operations counts as one that keeps overlaps.
    MEventOperations* operations = context.getEventOperations();
    return operations && operations->deletesOverlaps();
}

} // namespace

// Works in three stages: a move to the left first shortens the step so that no event passes 0,
// then one transaction edits the unlocked rows, and last the view and, in edit mode, the transport
// follow. A refused nudge returns -1 before anything is edited.
int32_t PTrackViewList::nudgeObjects(GAction* action, bool query)
{
    PTimeScale* scale = getTimeScale();
    GSelection* selection = getSelection();
    if (views_.empty() || !scale || !action)
        return -1;
    double step = scale->getSnapUnitLength();
    if (step == 0.0)
        return -1;
    if (query)
        return 1;
    const Nudge* nudge = findNudge(action);
    if (!nudge || !selection)
        return -1;
    const int32_t mode = sizingMode_;
    // Sizing mode 2 takes no edge nudges; whole moves do not depend on the mode.
    if (nudge->kind != NudgeKind::kMove && mode == 2)
        return -1;
    // With the sign in the step, the code below only ever adds: a snap unit of 1 becomes -1 for
    // "Start Left".
    step *= nudge->sign;
    const TTimeDomain display = scale->getDisplayDomain();
    const bool normal = mode == 0;
    UController* controller = UController::getController();
    const bool shift = controller && (controller->getModifiers() & UKeyCode::kShift);

    // The whole selection shares one step, so it has to be settled before the first event moves.
    // Edge nudges skip this, because each event's own size limits bound them.
    if (nudge->kind == NudgeKind::kMove && step < 0.0) {
        bool atZero = false;
        forEachOpenRow(views_, [&](PTrackView* view, MEditContext& context) {
            for (MEvent* e : selectedOf(view, selection)) {
                if (e->hasFlag(MEvent::kPositionLocked))
                    continue;
                const double start = context.eventStartToGlobal(e);
                // One movable event already at 0 refuses the nudge for the whole selection; moving
                // only the others would change the distances between them.
                if (start == 0.0)
                    atZero = true;
                const double shown = toDisplay(start, display);
                // The step can only shrink here, in display units. With events shown at 3 and 1
                // and a step of -4, the first makes it -3 and the second -1, so they land at 2 and
                // 0.
                if (shown + step < 0.0)
                    step = -shown; // the earliest event lands at 0
            }
        });
        if (atZero)
            return -1;
    }

    MEditTransaction transaction(currentRoot(), nullptr, false);
    forEachOpenRow(views_, [&](PTrackView* view, MEditContext& context) {
        RowOverlaps overlaps{transaction, context, !shift && deletesOverlaps(context)};
        for (MEvent* e : selectedOf(view, selection)) {
            if (nudge->kind == NudgeKind::kMove) {
                if (e->hasFlag(MEvent::kPositionLocked))
                    continue;
                // The event at the limit is meant to land exactly on 0, but converting to display
                // units and back can leave a tiny negative value, which the max removes.
                const double s = std::max(0.0, toSeconds(toDisplay(context.eventStartToGlobal(e), display) + step, display));
                transaction.moveEvent(e, context, context.globalToLocal(s), false, 0);
                overlaps.add(e);
                continue;
            }
            // Outside sizing mode 0 a locked position blocks an edge nudge as well as a locked
            // size does.
            if (e->isPointEvent() || !e->canResize() || e->hasFlag(MEvent::kSizeLocked) ||
                (!normal && e->hasFlag(MEvent::kPositionLocked)))
                continue;
            double earliestStart = 0.0, latestStart = 0.0, earliestEnd = 0.0, latestEnd = 0.0;
            if (!e->getSizeLimits(context, normal ? 1 : 0, earliestStart, latestStart, earliestEnd, latestEnd))
                continue;
            const bool end = nudge->kind == NudgeKind::kEnd;
            const double edge = end ? context.eventEndToGlobal(e) : context.eventStartToGlobal(e);
            double time = toSeconds(toDisplay(edge, display) + step, display);
            // std::clamp is undefined when its upper bound lies below the lower one, so the max
            // makes such limits collapse to the earliest time. Limits of 2 and 5 turn 5.5 into 5;
            // limits of 4 and 3 give 4.
            time = end ? std::clamp(time, earliestEnd, std::max(earliestEnd, latestEnd))
                       : std::clamp(time, earliestStart, std::max(earliestStart, latestStart));
            const double local = context.globalToLocal(time);
            // An edge already held at its limit comes out unchanged. Skipping it keeps an empty
            // edit out of the transaction and the event out of the overlap removal.
            if (local == (end ? context.eventEndLocal(e) : e->getStart()))
                continue;
            // Mode 0 uses the size calls and the other modes the edge move calls, matching the
            // flag given to getSizeLimits above.
            if (end && normal)
                transaction.sizeEventEnd(e, context, local);
            else if (end)
                transaction.moveEventEnd(e, context, local);
            else if (normal)
                transaction.sizeEventStart(e, context, local);
            else
                transaction.moveEventStart(e, context, local);
            overlaps.add(e);
        }
    });
    // Committed before the selection rectangle is measured below, so that scrolling goes by the
    // new positions.
    transaction.commitWithAction(action, tr("Nudge"));

    MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
    // While the transport runs, neither the view nor the transport position follows the nudge.
    if (transport && !transport->isStopped())
        return 1;
    URect area, visible;
    if (getSelectionRect(selection, area) && getVisibleRect(visible)) {
        if (area.getWidth() < visible.getWidth()) {
            scrollRectIntoView(area);
        } else if (auto* scroller = dynamic_cast<UScrollViewAccess*>(getScrollView())) {
            // A selection wider than the window: the view follows by the step.
            Deferral deferral(this);
            TTime left(gSecondsDomain, 0.0);
            int32_t x = 0;
            int32_t position = 0, unit = 0;
            // The step is added in display units to the time at the left window edge and only then
            // turned into a pixel, because a beat need not have the same width everywhere.
            if (scale->pixelToTime(visible.left, left) &&
                scale->timeToPixel(TTime(display, left.convertInto(display) + step), x) &&
                scroller->getScrollPosition(UScrollViewAccess::kHorizontal, position, unit)) {
                // Pixels become scroll units here. With the left edge at 100, x at 148 and a unit
                // of 16, the delta of 48 moves the position by 3. A unit of 0 or less applies the
                // delta undivided.
                const int32_t delta = std::max(0, x) - visible.left;
                scroller->changeScrollPosition(UScrollViewAccess::kHorizontal,
                                               std::max(0, position + (unit > 0 ? delta / unit : delta)));
            }
        }
    }
    if (transport && transport->isEditModeOn()) {
        const char* locate = nudge->kind == NudgeKind::kEnd     ? "Locate Selection End"
                             : nudge->kind == NudgeKind::kStart ? "Locate Selection"
                                                                : "Locate Selection Grab";
        auto* command = new GCommand("Transport", locate, static_cast<const char*>(nullptr));
        command->execute(0);
        command->release();
    }
    return 1;
}

// Shifts the range, keeping its length, until its start meets the next event edge on its first
// track. The name "Right" searches later times and any other name earlier ones. Only the range
// changes, so there is no edit transaction.
int32_t PTrackViewList::nudgeRangeToEvents(GAction* action, bool query)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (!range || views_.empty() || !action)
        return 0;
    if (query)
        return 1;
    PTrackView* view = getTrackView(range->firstTrack());
    if (!view)
        return 0;
    MEditContext* context = view->currentContext();
    MAccessor* accessor = view->newEventAccessor(MAccessor::kRead);
    // Either one can be missing alone, so an accessor that was obtained still has to be released
    // here.
    if (!accessor || !context) {
        if (accessor)
            accessor->release();
        return 1;
    }
    std::vector<MEvent*> events;
    // The leftward search walks the events backwards, which needs them in a vector, as the
    // accessor is read forwards.
    while (MEvent* e = accessor->next())
        events.push_back(e);
    accessor->release();
    const double s = range->getStart().convertInto(gSecondsDomain);
    const double e = range->getEnd().convertInto(gSecondsDomain);

    // The leftward search falls back on this 0 when no edge lies before the range, so the range
    // then jumps to the beginning.
    double best = 0.0;
    if (std::strcmp(action->getName().text(), "Right") == 0) {
        bool found = false;
        for (MEvent* event : events) {
            const double st = context->eventStartToGlobal(event);
            const double en = context->eventEndToGlobal(event);
            // Later events only start later: none can be nearer.
            if (st > s && found && best <= st)
                break;
            // Strictly later than the range start, so an edge already reached is not found again.
            // For a range starting at 4 and events from 2 to 6 and 5 to 9, the first event offers
            // its end, 6, and the second betters it with its start, 5.
            if (st > s && (!found || st < best)) {
                best = st;
                found = true;
            }
            if (en > s && (!found || en < best)) {
                best = en;
                found = true;
            }
        }
        if (!found)
            return 1;
    } else {
        // There is no early exit here: an early, long event can end after events that start later
        // than it does.
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            for (double edge : {context->eventStartToGlobal(*it), context->eventEndToGlobal(*it)})
                if (edge < s && edge > best)
                    best = edge;
        }
    }
    const double delta = best - s;
    if (delta == 0.0)
        return 1;
    URect before, after;
    // Taken before setRange, since afterwards the range knows only its new place and the old one
    // could not be repainted.
    range->getRect(this, before);
    before.left -= 2;
    before.right += 2;
    range->setRange(TTime(gSecondsDomain, s + delta), TTime(gSecondsDomain, e + delta));
    range->getRect(this, after);
    {
        Deferral deferral(this);
        scrollRectIntoView(after);
        after.left -= 2;
        after.right += 2;
        before.join(after);
        invalidate(before);
    }
    return 1;
}

// Collects the movable events in a first pass and picks the earliest as leader; the second pass
// puts the leader's snap point on the cursor and the others at their old distance from it. A
// leader going from 4 to 9 takes an event at 6 to 11.
int32_t PTrackViewList::moveObjectsToCursor(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (!selection || views_.empty() || (query && selection->isEmpty()))
        return -1;
    const double cursor = transportSeconds();
    MEditTransaction transaction(currentRoot(), nullptr, false);
    struct Candidate {
        MEvent* event;
        // The second pass no longer goes by rows, so each event carries the context that converts
        // its times.
        MEditContext* context;
    };
    std::vector<Candidate> candidates;
    size_t leader = 0;
    double leaderStart = 0.0, leaderNew = 0.0;
    bool moves = false;
    forEachOpenRow(views_, [&](PTrackView* view, MEditContext& context) {
        for (MEvent* e : selectedOf(view, selection)) {
            if (moves && query)
                return;
            if (e->hasFlag(MEvent::kPositionLocked))
                continue;
            const double point = context.eventPositionToGlobal(e, e->getSnapPoint());
            if (point == cursor)
                continue;
            moves = true;
            // One event that would move is enough to answer a query.
            if (query)
                return;
            // The snap point has to meet the cursor, not the start: with the cursor at 10 s and
            // the snap point 1 s into the event, the start becomes 9. With the cursor at 0.5 s it
            // stops at 0.
            const double newStart = std::max(0.0, cursor - context.durationToGlobal(e, e->getSnapPoint()));
            const double start = context.eventStartToGlobal(e);
            if (candidates.empty() || start < leaderStart) {
                leader = candidates.size();
                leaderStart = start;
                leaderNew = newStart;
            }
            candidates.push_back({e, &context});
        }
    });
    if (query)
        return moves ? 1 : -1;
    MRemoveOverlapsPostCommand* overlaps = nullptr;
    MEditContext* overlapContext = nullptr;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        // The leader has the earliest start of the candidates, so no offset is negative and
        // nothing lands before the leader's new start.
        const double offset = i == leader ? 0.0 : c.context->eventStartToGlobal(c.event) - leaderStart;
        transaction.moveEvent(c.event, *c.context, c.context->globalToLocal(leaderNew + offset), false, 0);
        if (!deletesOverlaps(*c.context))
            continue;
        // Candidates lie row after row, so a change of context means a new row, which needs its
        // own overlap command.
        if (!overlaps || overlapContext != c.context) {
            overlaps = new MRemoveOverlapsPostCommand(c.context, c.event);
            overlapContext = c.context;
            transaction.addPendingCommand(overlaps);
        } else {
            overlaps->addEvent(c.event);
        }
    }
    if (action)
        transaction.commitWithAction(action, tr("Move Events"));
    else
        transaction.commit(tr("Move Events"));
    return 1;
}

} // namespace lumetra
