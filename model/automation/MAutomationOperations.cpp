/*
 * Edits the automation points of one list over a span of time by queueing insert, move and remove
 * commands in a transaction. Queued commands do not run while an edit is worked out, so points and
 * lane still give the old curve throughout a method. insertTime, deleteTime and deleteRange start
 * with openRange, which converts the span to local time, then walk pointsOf; with checkOnly they
 * queue nothing and tell whether there is something to change. On line curves extra points are
 * added at the edges to hold the values there. copyRange collects points relative to the span's
 * start, and pasteRange puts points into a span.
 */
#include "model/automation/MAutomationOperations.h"

#include "editors/timeframework/MTransferTrack.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"

#include <cmath>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// The base's walk is protected; the helpers below reach it through this door.
struct MEventOperationsAccess : MEventOperations {
    static std::vector<MEvent*> events(const MContext& context, MAccessor* accessor)
    {
        return collectEvents(context, accessor);
    }
};


// A point at a time of the edit; two values that are the same; the whole list.
constexpr double kAtTime = 0.0001;
// Applies to parameter values, unlike the tolerances around it, which are times.
constexpr double kSameValue = 0.001;
// deleteRange takes an end beyond this, with a start of exactly 0, as the request to empty the
// list.
constexpr double kWholeList = 1e35;
// Deleting time: the step around the closed gap, and the place a point at the end takes.
constexpr double kGapStep = 0.01;
// deleteRange also uses it for the point just before the end of the cleared range.
constexpr double kAfterCut = 0.001;
// Pasting: how close a pasted point lies to an edge it shares, and how far it gives way.
constexpr double kPasteEdge = 0.001;
// Tighter than kPasteEdge: a point can count as lying on the edge and still be far enough away to
// need no shift.
constexpr double kPasteNear = 0.0001;
// A tenth of kPasteNear, enough to put a copy strictly inside the edge point while it still counts
// as lying on the edge.
constexpr double kPasteShift = 1e-5;

bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

void releaseAccessor(MAccessor* accessor)
{
    if (accessor)
        accessor->release();
}

// The lane whose list the context edits.
MAutomationTrackEvent* laneOf(const MContext& context)
{
    if (auto* lane = dynamic_cast<MAutomationTrackEvent*>(context.getTrackEvent()))
        return lane;
    if (auto* lane = dynamic_cast<MAutomationTrackEvent*>(context.getEvent()))
        return lane;
    // A context that gives only the node still leads to the lane through the list's first user
    // event. The result may be null; isLines, valueAt and initialOf then assume a line curve with
    // the value 0.
    MDataNode* node = context.getNode();
    return node ? dynamic_cast<MAutomationTrackEvent*>(node->getFirstUserEvent()) : nullptr;
}

bool isLines(const MAutomationTrackEvent* lane) { return !lane || lane->getCurveKind() != MAutomationTrackEvent::kCurveSteps; }

float valueAt(const MAutomationTrackEvent* lane, double local) { return lane ? float(lane->getValueAt(local)) : 0.0f; }

float initialOf(const MAutomationTrackEvent* lane) { return lane ? lane->getInitialValue() : 0.0f; }

// The value at `time` on the straight line between two points.
float lineValue(double t0, float v0, double t1, float v1, double time)
{
    // Two points at the same time would divide by zero; the later point's value wins. Otherwise,
    // from 0.2 at time 2 to 0.8 at time 8, time 4 gives 0.2 + 2/6 * 0.6 = 0.4. Times outside the
    // two points are not clamped.
    if (!(t1 > t0))
        return v1;
    return float(v0 + (time - t0) / (t1 - t0) * (double(v1) - v0));
}

// The edits ask for removable points only, so one that refuses removal is neither moved nor
// deleted; copyRange asks for all of them.
std::vector<MParamEvent*> pointsOf(const MContext& context, MAccessor* accessor, bool removableOnly)
{
    std::vector<MParamEvent*> points;
    for (MEvent* event : MEventOperationsAccess::events(context, accessor))
        if (auto* point = dynamic_cast<MParamEvent*>(event))
            if (!removableOnly || point->canRemove())
                points.push_back(point);
    return points;
}

// What a range edit works on: the node, its lane and curve kind, and the local range.
struct Range {
    MDataNode* node = nullptr;
    const MAutomationTrackEvent* lane = nullptr;
    bool lines = true;
    double s = 0.0;
    double e = 0.0;
};

// False (the accessor released) for an empty range or a context without node.
bool openRange(const MContext& context, double start, double length, MAccessor* accessor, Range& range)
{
    // On failure the accessor ends here and the caller must not use it again; on success the
    // caller passes it on to pointsOf.
    range.node = context.getNode();
    if (length <= 0.0 || !range.node) {
        releaseAccessor(accessor);
        return false;
    }
    range.lane = laneOf(context);
    range.lines = isLines(range.lane);
    // Both ends are converted separately, so a local length has to be taken as e - s, not from the
    // length argument.
    range.s = context.globalToLocal(start);
    range.e = context.globalToLocal(start + length);
    return true;
}

void insertPoint(MEditTransaction& transaction, MDataNode* node, double start, float value)
{
    transaction.addCommand(new MInsertCommand(new MParamEvent(start, value, false), node));
}

void movePoint(MEditTransaction& transaction, MDataNode* node, MParamEvent* point, double start)
{
    // The priority is passed along unchanged, so only the time of the point changes.
    transaction.addCommand(new MMoveInsideCommand(point, node, start, point->getPriority()));
}

} // namespace

MAutomationOperations& MAutomationOperations::instance()
{
    // Made on first use and never deleted, so it stays usable while other static objects are
    // destroyed.
    static auto* operations = new MAutomationOperations;
    return *operations;
}

bool MAutomationOperations::accepts(CmObject* object) { return dynamic_cast<MParamEvent*>(object) != nullptr; }

bool MAutomationOperations::insertTime(MEditTransaction& transaction, const MContext& context, double start,
                                       double length, bool checkOnly, bool, MAccessor* accessor)
{
    Range range;
    if (!openRange(context, start, length, accessor, range))
        return false;
    MDataNode* node = range.node;
    const MAutomationTrackEvent* lane = range.lane;
    const double s = range.s;
    const double e = range.e;
    MParamEvent* atStart = nullptr;
    MParamEvent* firstMoved = nullptr;
    MParamEvent* lastBefore = nullptr;
    for (MParamEvent* q : pointsOf(context, accessor, true)) {
        if (near(q->getStart(), s, kAtTime))
            atStart = q;
        // The second test catches a point that lies up to kAtTime before s; it counts as being at
        // the start and moves along.
        if (q->getStart() >= s || q == atStart) {
            if (checkOnly)
                return true;
            movePoint(transaction, node, q, q->getStart() + (e - s));
            if (!firstMoved)
                firstMoved = q;
        } else {
            lastBefore = q;
        }
    }
    if (checkOnly)
        return false;
    // Step curves need no extra points: the value before s simply holds until the first moved
    // point.
    if (range.lines && (firstMoved || atStart)) {
        if (atStart) {
            // A copy stays where the point was: its value holds over the inserted time.
            transaction.addCommand(new MInsertCommand(new MParamEvent(atStart->getStart(), atStart->getValue(), false), node));
        } else {
            // With no point before s the line is taken to start at time 0 with the lane's initial
            // value.
            const double fromTime = lastBefore ? lastBefore->getStart() : 0.0;
            const float fromValue = lastBefore ? lastBefore->getValue() : initialOf(lane);
            // The moves are only queued, so firstMoved still gives its old time. With s = 4, e = 6
            // and points at 2 (0.2) and 8 (0.8), v is 0.4; points go in at 4 and 6 with that value
            // and the last one moves to 10, so both slopes are kept around a flat stretch.
            const float v = lineValue(fromTime, fromValue, firstMoved->getStart(), firstMoved->getValue(), s);
            insertPoint(transaction, node, s, v);
            insertPoint(transaction, node, e, v);
        }
    }
    return true;
}

bool MAutomationOperations::deleteTime(MEditTransaction& transaction, const MContext& context, double start,
                                       double length, bool checkOnly, bool, MAccessor* accessor)
{
    Range range;
    if (!openRange(context, start, length, accessor, range))
        return false;
    MDataNode* node = range.node;
    const bool lines = range.lines;
    const double s = range.s;
    const double e = range.e;
    MParamEvent* before = nullptr;
    MParamEvent* previous = nullptr;
    MParamEvent* atStart = nullptr;
    MParamEvent* atEnd = nullptr;
    // These flags see to it that each edge value is interpolated once, from the first point past
    // that edge; later points must not replace it.
    bool startKnown = false;
    bool endKnown = false;
    // The value -1 means that none has been found; the last branch of the method tests for it.
    float valueAtStart = -1.0f;
    float valueAtEnd = -1.0f;
    bool found = false;
    // The value at the start from the first point after it, when no point lies there.
    auto fromFirstAfterStart = [&](MParamEvent* q) {
        if (startKnown)
            return;
        startKnown = true;
        if (!before)
            valueAtStart = q->getValue();
        else if (!lines)
            valueAtStart = before->getValue();
        else
            valueAtStart = lineValue(before->getStart(), before->getValue(), q->getStart(), q->getValue(), s);
    };
    const std::vector<MParamEvent*> points = pointsOf(context, accessor, true);
    for (MParamEvent* q : points) {
        const double at = q->getStart();
        if (!atStart && near(at, s, kAtTime)) {
            if (checkOnly)
                return true;
            atStart = q;
            // Both edge values start out from this point; valueAtEnd is replaced when later points
            // tell more.
            valueAtStart = valueAtEnd = q->getValue();
            startKnown = true;
        } else if (at < s) {
            before = q;
        } else if (near(at, e, kAtTime) || at >= e) {
            if (checkOnly)
                return true;
            found = true;
            fromFirstAfterStart(q);
            if (!atEnd && near(at, e, kAtTime)) {
                atEnd = q;
                valueAtEnd = q->getValue();
                endKnown = true;
                // Moving it by the full length would put it on s, together with the point that
                // holds the value before the cut; the small step keeps the two in order.
                movePoint(transaction, node, q, s + kAfterCut);
            } else {
                if (!endKnown) {
                    endKnown = true;
                    // previous is the point just before this one, even if its removal is already
                    // queued: the old curve ran through it.
                    if (!previous)
                        valueAtEnd = q->getValue();
                    else if (!lines)
                        valueAtEnd = previous->getValue();
                    else
                        valueAtEnd = lineValue(previous->getStart(), previous->getValue(), at, q->getValue(), e);
                }
                movePoint(transaction, node, q, at - (e - s));
            }
        } else {
            // Strictly inside the span.
            if (checkOnly)
                return true;
            found = true;
            fromFirstAfterStart(q);
            transaction.addCommand(new MRemoveCommand(q, node));
            // Stands as the end value if no point follows the span, since the curve held the last
            // point's value from there on.
            valueAtEnd = q->getValue();
        }
        previous = q;
    }
    if (checkOnly)
        return false;
    // With points at both edges the jump is already complete: one stays at s, the other moves to
    // just after it. With nothing found after the start there is nothing to join.
    if (found && !(atStart && atEnd)) {
        if (!atStart && !atEnd) {
            if (points.size() > 1 && previous) {
                if (std::fabs(double(valueAtStart) - valueAtEnd) >= kSameValue) {
                    // A step curve already holds the start value up to the cut, so it needs only
                    // the point after it.
                    if (lines)
                        insertPoint(transaction, node, s - kGapStep, valueAtStart);
                    insertPoint(transaction, node, s + kGapStep, valueAtEnd);
                } else if (lines || !before) {
                    // Equal edge values need one point at the cut. A step curve with an earlier
                    // point has that value there already.
                    insertPoint(transaction, node, s, valueAtStart);
                }
            }
        } else if (atEnd) {
            // The point from the end now lies just after s, so only the value before the cut is
            // missing.
            if (before)
                insertPoint(transaction, node, s, valueAtStart);
        } else if (valueAtEnd > -1.0f) {
            // The point at the start keeps its value; this one brings the curve to its old end
            // value right behind it.
            insertPoint(transaction, node, atStart->getStart() + kAfterCut, valueAtEnd);
        }
    }
    return true;
}

bool MAutomationOperations::deleteRange(MEditTransaction& transaction, const MContext& context, double start,
                                        double length, bool checkOnly, MAccessor* accessor, bool)
{
    Range range;
    if (!openRange(context, start, length, accessor, range))
        return false;
    MDataNode* node = range.node;
    const MAutomationTrackEvent* lane = range.lane;
    const double s = range.s;
    const double e = range.e;
    // Emptying the whole list skips the time test and leaves no edge points behind.
    const bool whole = e > kWholeList && s == 0.0;
    bool removed = false;
    for (MParamEvent* q : pointsOf(context, accessor, true)) {
        // Both ends belong to the range, so a point exactly at s or e is removed as well.
        if (!whole && (q->getStart() < s || q->getStart() > e))
            continue;
        if (checkOnly)
            return true;
        transaction.addCommand(new MRemoveCommand(q, node));
        removed = true;
    }
    if (range.lines && !whole) {
        // The curve as it was: the commands have not run.
        const float vs = valueAt(lane, s);
        const float ve = valueAt(lane, e);
        // Even with no point inside, a slope that crosses the range changes, because the range is
        // flattened; checkOnly then reports true.
        if (removed || std::fabs(double(vs) - ve) >= kSameValue) {
            if (checkOnly)
                return true;
            // The range holds its start value and jumps at its end. With s = 4, e = 6 and edge
            // values 0.4 and 0.6, points go in at 4 (0.4), 5.999 (0.4) and 6 (0.6), and the curve
            // from 6 on is as before.
            insertPoint(transaction, node, s, vs);
            if (vs != ve)
                insertPoint(transaction, node, e - kAfterCut, vs);
            insertPoint(transaction, node, e, ve);
        }
    }
    // A real run reports true even when nothing was queued; a check that gets this far has found
    // nothing to do.
    return !checkOnly;
}

bool MAutomationOperations::splitRange(MEditTransaction&, const MContext&, double, double, bool, bool,
                                       MAccessor* accessor)
{
    // Nothing is queued, but the accessor still has to be let go as in the other edits.
    releaseAccessor(accessor);
    return true;
}

// Copies are placed relative to the start. Copying 4 to 6 from a line curve with points at 2
// (0.2), 5 (0.5) and 8 (0.8) gives points at 0 (0.4), 1 (0.5) and 2 (0.6). Without a point to
// copy, a step curve gives null.
MTransferTrack* MAutomationOperations::copyRange(const MContext& context, double start, double length,
                                                 int32_t owner, bool force)
{
    const MAutomationTrackEvent* lane = laneOf(context);
    const bool lines = isLines(lane);
    const double s = start;
    const double e = start + length;
    const double localStart = context.globalToLocal(s);
    const double localEnd = context.globalToLocal(e);
    // The track is reference counted, so the deleter releases it instead of deleting it.
    std::unique_ptr<MTransferTrack, void (*)(MTransferTrack*)> track(nullptr, [](MTransferTrack* t) { t->release(); });
    auto make = [&] {
        if (track)
            return;
        MEvent* source = context.getTrackEvent() ? context.getTrackEvent() : context.getEvent();
        track.reset(new MTransferTrack(source ? source->getClassName() : "", context.getEvent(), context.getDomain(),
                                       owner));
        // The curve's value at the start comes first, because the line that enters the range has
        // its own starting point outside it.
        if (lines)
            track->addEvent(new MParamEvent(0.0, valueAt(lane, localStart), false));
    };
    bool pointAtEnd = false;
    for (MParamEvent* q : pointsOf(context, nullptr, false)) {
        const double at = context.localToGlobal(q->getStart());
        // Ending the walk here relies on the points coming in start order.
        if (at > e)
            break;
        if (lines && near(at, e, kAtTime))
            pointAtEnd = true;
        // With force the position lock alone keeps a point out, and canCopy() is not asked.
        if (at < s || !(force ? !q->hasFlag(MEvent::kPositionLocked) : q->canCopy()))
            continue;
        if (!track) {
            // A line curve whose first copied point lies at the start needs no extra point there,
            // so the track is then made without one.
            if (lines && !near(at, s, kAtTime)) {
                make();
            } else {
                MEvent* source = context.getTrackEvent() ? context.getTrackEvent() : context.getEvent();
                track.reset(new MTransferTrack(source ? source->getClassName() : "", context.getEvent(),
                                               context.getDomain(), owner));
            }
        }
        auto* copy = new MParamEvent(*q);
        copy->setStart(at - s);
        // A copy made without force can be moved freely, whatever the original's lock says.
        if (!force)
            copy->setFlag(MEvent::kPositionLocked, false);
        track->addEvent(copy);
    }
    if (lines && !pointAtEnd) {
        make();
        track->addEvent(new MParamEvent(localEnd - localStart, valueAt(lane, localEnd), false));
    }
    // release() of the unique_ptr does not run the deleter: the caller receives the track with its
    // reference, or null if none was made.
    return track.release();
}

bool MAutomationOperations::pasteRange(const MContext& context, CmContainer& events, double t0, double t1)
{
    MEditTransaction transaction(context.getRoot());
    // On failure the transaction goes out of scope without a commit.
    if (!pasteRange(transaction, context, events, t0, t1))
        return false;
    transaction.commit(UTranslator::instance().translate("Edit Automation"));
    return true;
}

// t0, t1 and the times of the events are local times of the list; nothing is converted here. The
// events themselves stay untouched, since copies are inserted.
bool MAutomationOperations::pasteRange(MEditTransaction& transaction, const MContext& context, CmContainer& events,
                                       double t0, double t1)
{
    MDataNode* node = context.getNode();
    if (!node)
        return false;
    const MAutomationTrackEvent* lane = laneOf(context);
    const bool lines = isLines(lane);
    std::vector<MParamEvent*> source;
    // One object of another kind refuses the whole paste, before any command has been queued.
    for (int32_t i = 0; i < events.getCount(); ++i) {
        auto* point = dynamic_cast<MParamEvent*>(events.at(i));
        if (!point)
            return false;
        source.push_back(point);
    }
    // The curve's values at the edges, before anything changes.
    const float vs = valueAt(lane, t0);
    const float ve = valueAt(lane, t1);
    for (MParamEvent* q : pointsOf(context, nullptr, true))
        if (q->getStart() >= t0 && q->getStart() <= t1)
            transaction.addCommand(new MRemoveCommand(q, node));

    // A point before one at t0, and the points after one at t1, stay out.
    std::vector<bool> pasted(source.size(), true);
    // reference follows the latest point until one lies at t1; it then stays there and shuts out
    // all that follow. With t0 = 4, t1 = 8 and points at 4, 4, 6, 8 and 8, the second 4, the 6 and
    // the first 8 are kept.
    size_t reference = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        if (i > 0 && near(source[i]->getStart(), t0, kPasteEdge))
            pasted[i - 1] = false;
        if (i > 0) {
            if (near(source[reference]->getStart(), t1, kPasteEdge))
                pasted[i] = false;
            else
                reference = i;
        }
    }
    std::vector<MParamEvent*> kept;
    for (size_t i = 0; i < source.size(); ++i)
        if (pasted[i])
            kept.push_back(source[i]);
    bool startInserted = false;
    bool endInserted = false;
    if (lines) {
        // A pasted point that already has the old curve's value at the edge does the work of an
        // edge point, so none is added.
        const bool firstMatches = !kept.empty() && near(kept.front()->getStart(), t0, kPasteEdge) &&
                                  near(kept.front()->getValue(), vs, kSameValue);
        if (!firstMatches) {
            insertPoint(transaction, node, t0, vs);
            startInserted = true;
        }
        const bool lastMatches = !kept.empty() && near(kept.back()->getStart(), t1, kPasteEdge) &&
                                 near(kept.back()->getValue(), ve, kSameValue);
        if (!lastMatches) {
            insertPoint(transaction, node, t1, ve);
            endInserted = true;
        }
    }
    for (MParamEvent* point : kept) {
        auto* copy = new MParamEvent(*point);
        // The copy gives way to the edge point so that the jump runs in the right direction. With
        // t0 = 4, an old value of 0.4 and a pasted 0.9 at 4, the curve has 0.4 at 4 and 0.9 at
        // 4.00001.
        if (startInserted && near(copy->getStart(), t0, kPasteNear))
            copy->setStart(copy->getStart() + kPasteShift);
        if (endInserted && near(copy->getStart(), t1, kPasteNear))
            copy->setStart(copy->getStart() - kPasteShift);
        transaction.addCommand(new MInsertCommand(copy, node));
    }
    return true;
}

} // namespace lumetra
