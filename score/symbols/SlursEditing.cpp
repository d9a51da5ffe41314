// Reshaping a slur by one of its three handles: the ends move their point, the middle handle
// bends the curve through the control point. On release the slur's shape becomes a new record,
// its length and its start tick as three undoable commands; the segments are then built anew.

#include "score/symbols/Slurs.h"

#include "score/data/ScAttribCommands.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/symbols/HandleTracker.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <utility>

namespace lumetra {

namespace {

constexpr int16_t kCommandKey = 4;

ScPoint halfwayOf(ScPoint a, ScPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The slur's first segment: the one of the same event that is not a continuation, on this
// staff or one before it; the slur itself when it starts here.
NewSlur* firstSegmentOf(NewSlur& slur)
{
    if (!(slur.flags & (NewSlur::kContinuation | NewSlur::kStartsBefore)) || !slur.eventRef)
        return &slur;
    Score* score = slur.getScore();
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNewSlur && e->eventRef && *e->eventRef == *slur.eventRef &&
                !(e->flags & (NewSlur::kContinuation | NewSlur::kStartsBefore)))
                return static_cast<NewSlur*>(e);
    return &slur;
}

} // namespace

SlurHandleTracker::SlurHandleTracker(NewSlur& slur, ScPoint points[3], int16_t handle)
    : HandleTracker(slur, points, 3, handle), slur_(slur), start_(slur.start), end_(slur.end), control_(slur.control)
{
}

SlurHandleTracker::~SlurHandleTracker() { restore(); }

void SlurHandleTracker::restore()
{
    slur_.start = start_;
    slur_.end = end_;
    slur_.control = control_;
}

bool SlurHandleTracker::update(const ScPoint& point)
{
    if (!HandleTracker::update(point))
        return false;
    // The element draws from its own points while the score is drawn again.
    const ScPoint* p = points();
    if (index() == 2) {
        SlurShape shape;
        shape.start = slur_.start;
        shape.end = slur_.end;
        slurControlFromMid(p[2], shape);
        const ScPoint ends = halfwayOf(shape.start, shape.end);
        slur_.control = {shape.control.x - ends.x, shape.control.y - ends.y};
    } else {
        (index() == 0 ? slur_.start : slur_.end) = p[index()];
    }
    slur_.flags &= ~NewSlur::kBoundsComputed;
    return true;
}

int16_t NewSlur::handleAt(const ScPoint& at) const
{
    ScRect rects[3];
    const int16_t count = getHitRects(rects);
    for (const int16_t handle : {int16_t(1), int16_t(0), int16_t(2)})
        if (handle < count && rects[handle].contains(at.x, at.y))
            return handle;
    return -1;
}

bool NewSlur::dragHandle(Score& score, int16_t handle, const ScPoint& press, int16_t modifiers)
{
    ScPoint points[3];
    ScPoint p[3];
    curve(p);
    points[0] = start;
    points[1] = end;
    points[2] = slurMidpoint(p);
    bool moved = false;
    {
        SlurHandleTracker tracker(*this, points, handle);
        moved = tracker.track(score, press);
    }
    return moved && finishHandleDrag(score, points, handle, modifiers);
}

bool NewSlur::finishHandleDrag(Score& score, const ScPoint points[3], int16_t handle, int16_t modifiers)
{
    NewSlur& first = *firstSegmentOf(*this);
    Voice* staff = first.getStaff();
    const auto* record = eventRef ? dynamic_cast<const SlurData*>(eventRef->getScoreData(-1)) : nullptr;
    if (!staff || !score.mode || !record || handle < 0 || handle > 2)
        return false;
    const bool goesOn = (flags & (kLaidOut | kGoesOn)) != 0;
    const bool cutStart = !goesOn && (flags & (kContinuation | kStartsBefore)) != 0;
    SlurShape shape;
    shape.startStaff = shape.endStaff = staff;
    shape.style = record->style;
    shape.start = first.start;
    shape.end = first.end;
    ScPoint mid;
    bool bends = handle == 2;
    if (goesOn && handle == 1) {
        // The end stays at the break: the dragged point bends the first segment instead.
        mid = points[1];
        bends = true;
    } else if (cutStart && handle == 0) {
        mid = points[0];
        bends = true;
    } else if (handle == 2) {
        mid = points[2];
        shape.start = points[0];
        shape.end = points[1];
    } else {
        (handle == 0 ? shape.start : shape.end) = points[handle];
    }
    if (!bends) {
        // The curve keeps its bend over the moved ends.
        const ScPoint ends = halfwayOf(shape.start, shape.end);
        shape.control = {ends.x + first.control.x, ends.y + first.control.y};
    }
    if (shape.start.x > shape.end.x)
        std::swap(shape.start, shape.end);
    if (bends)
        slurControlFromMid(mid, shape);
    // A reshaped slur is shaped by hand from now on; an end moved leaves it to the chords unless
    // the command key holds the shape.
    shape.options = int16_t(handle == 2 || bends || (modifiers & kCommandKey) ? 0 : kAuto);
    const int32_t oldStart = eventRef->getStartTicks();
    const int32_t oldEnd = eventRef->getEndTicks();
    if (bends) {
        // Only the bend changed: both ends keep their ticks.
        shape.startTicks = oldStart;
        shape.endTicks = oldEnd;
    } else if (handle == 1 && score.displayMode != 1) {
        shape.startTicks = oldStart;
    } else {
        shape.endTicks = oldEnd;
    }
    if (goesOn)
        shape.endOffset = first.endX;
    SlurData data(*record);
    int32_t length = 0;
    const int32_t startTicks = slurDataFromShape(shape, data, length);
    if (goesOn || cutStart)
        data.controlX = 0;
    if (length <= 0)
        return false;
    if (length != oldEnd - oldStart)
        if (MCommand* size = eventRef->makeSizeCommand(length))
            score.mode->performCommand(size, "");
    if (MCommand* replace = eventRef->makeReplaceDataCommand(&data))
        score.mode->performCommand(replace, "Set Slur Data");
    if (startTicks != oldStart)
        if (MCommand* move = eventRef->makeMoveCommand(startTicks, -1))
            score.mode->performCommand(move, "Move Event");
    ScMask update;
    update.kind = ScMask::kFull;
    update.score = &score;
    update.setAllStaves();
    score.mode->postUpdate(update);
    return true;
}

} // namespace lumetra
