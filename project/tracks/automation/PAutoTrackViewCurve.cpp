// The curve tool on a lane: the stretch between the press and the release gives way to
// the dragged shape, sampled in quarter snap steps for the square and triangle shapes
// while snapping, once per pixel otherwise, and bounded by the lane's own values just
// outside the stretch, so that the curve around it stays as it was. One "Edit Automation"
// step, thinned like a drawn stroke.

#include "project/tracks/automation/PAutoTrackView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/fades/MInterpolator.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/midieditors/curves/MWaveInterpolator.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

// Just outside the stretch, so that the lane keeps its values there.
constexpr double kBoundary = 1e-9;
// How far a step of a square shape sits before the point it leads to.
constexpr double kStepGap = 1e-10;
// Rounding in the snapped walk may carry the last sample past the end; up to this much it still
// counts, and its time is then cut back to the end.
constexpr double kWalkSlack = 1e-7;
constexpr double kSawTolerance = 1e-5;
constexpr double kSameValue = 1e-6;

struct NewPoint {
    double time; // project seconds
    float value;
};

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

class ReadHold {
public:
    explicit ReadHold(MAccessor* accessor) : accessor(accessor) {}
    ~ReadHold()
    {
        if (accessor)
            accessor->release();
    }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;
    MAccessor* accessor;
};

} // namespace

bool PAutoTrackView::finishCurve(PTimeCurveManipulator* drag)
{
    UPoint press, release;
    drag->getStartPoint(press);
    drag->getEndPoint(release);
    TTime pressTime(gSecondsDomain, 0.0), releaseTime(gSecondsDomain, 0.0);
    drag->getStartTime(pressTime);
    drag->getEndTime(releaseTime);
    return replaceWithCurve(press, release, pressTime.convertInto(gSecondsDomain),
                            releaseTime.convertInto(gSecondsDomain), drag->getCurve(), drag->getGridPeriod());
}

// Gives true even where it leaves the lane alone. The removals, the boundary points and the
// dragged shape are all worked out against the unchanged lane and run together near the end. Both
// times are project seconds.
bool PAutoTrackView::replaceWithCurve(const UPoint& press, const UPoint& release, double tP, double tR,
                                      MInterpolator* shape, double grid)
{
    MAutomationTrackEvent* lane = getLane();
    if (!lane || lane->isLocked() || lane->getCurveKind() == MAutomationTrackEvent::kCurveSteps || !lane->getNode())
        return true;
    if (press.x == release.x || !shape)
        return true;
    const bool reversed = release.x < press.x;
    const bool up = release.y < press.y;
    const UPoint& left = reversed ? release : press;
    const UPoint& right = reversed ? press : release;
    double start = std::min(tP, tR), end = std::max(tP, tR);
    // The shape counts from the press whichever way the drag went, so its offsets are added to
    // this row or taken from it.
    const int32_t anchor = press.y;

    MEditContext* context = currentContext();
    auto local = [context](double global) { return context ? context->globalToLocal(global) : global; };
    auto global = [context](double inLane) { return context ? context->localToGlobal(inLane) : inLane; };
    MDataNode* node = lane->getNode();
    MRoot* root = context ? context->getRoot() : lane->getRoot();

    MParamEvent* before = nullptr;
    MParamEvent* after = nullptr;
    auto* macro = new MMacroCommand();
    {
        // The read accessor holds the project's read lock: it goes before the edit runs.
        ReadHold points{getPointAccessor(MAccessor::kRead)};
        if (!points.accessor) {
            macro->release();
            return true;
        }
        // No point is made in front of a stretch that begins at the project start. For a stretch
        // from 1 to 2 seconds this one sits at 0.999999999 and its counterpart at 2.000000001.
        if (start - kBoundary > kBoundary) {
            const double at = local(start - kBoundary);
            before = new MParamEvent(at, float(lane->getValueAt(at)), false);
        }
        const double afterAt = local(end + kBoundary);
        after = new MParamEvent(afterAt, float(lane->getValueAt(afterAt)), false);
        // The walk stops at the first point beyond the end, so it counts on getting the points in
        // time order. Points exactly on either edge are removed too.
        points.accessor->first();
        while (MEvent* event = points.accessor->next()) {
            if (!event->isA("MParamEvent"))
                continue;
            const double at = global(event->getStart());
            if (at > end)
                break;
            if (at >= start)
                macro->addCommand(new MRemoveCommand(event, node));
        }
    }

    // Drawing the ends in keeps the new points clear of the boundary points: 1 to 2 becomes
    // 1.000000001 to 1.999999999.
    start += kBoundary;
    end -= kBoundary;
    shape->setRanges(0.0, std::abs(tR - tP), 0.0, double(std::abs(release.y - press.y)));
    shape->pointsChanged();
    // Cuts to a whole row: from row 100, an offset of 30.6 gives 69 upwards and 130 downwards.
    // Equal rows give equal values, which the walks below skip by exact comparison.
    auto yOf = [&](double u) {
        const double offset = shape->getValue(u);
        return int32_t(up ? double(anchor) - offset : double(anchor) + offset);
    };
    auto valueOf = [&](double u) { return yToValue(yOf(u)); };

    std::vector<NewPoint> made;
    const bool linear = shape->isA("MLinearInterpolator");
    const bool square = shape->isA("MSquareInterpolator");
    const bool triangle = shape->isA("MTriangleInterpolator");
    if (linear) {
        made.push_back({start, yToValue(left.y)});
        made.push_back({end, yToValue(right.y)});
    } else if ((square || triangle) && isSnapOn() && grid > 0.0) {
        auto* wave = static_cast<MWaveInterpolator*>(shape);
        const double period = wave->getPeriod(), phase = wave->getPhase(), skew = wave->getPulseWidth();
        // A wave shorter than the grid gets finer samples: a grid of 2 with a period of 1 steps by
        // 0.25 instead of 0.5. Periods of 0.4 or less keep the grid's step.
        double step = grid / 4.0;
        if (period < grid && period > 0.4)
            step = period / 4.0;
        // A triangle with a pulse width of 0 or 1 is treated as a saw, which has two values where
        // its cycle wraps.
        const bool sawUp = triangle && near(skew, 0.0, 1e-9);
        const bool sawDown = triangle && near(skew, 1.0, 1e-9);
        const bool saw = sawUp || sawDown;
        // The value just left of a wrap in time. A reversed drag runs through the shape backwards,
        // so there it is read just after the wrap instead of just before it.
        const float jump = saw ? valueOf(reversed ? kStepGap - phase : period - phase - kStepGap) : 0.0f;
        bool first = true;
        float previous = 0.0f;
        for (int64_t k = 0;; ++k) {
            // Multiplying keeps rounding from adding up over a long walk.
            const double t = start + double(k) * step;
            if (!(t < end || t - end < kWalkSlack))
                break;
            // The tiny nudge points to later time in both directions, so a sample on a jump reads
            // the value after it.
            const double u = reversed ? (end - t) - 1e-12 : (t - start) + 1e-12;
            const float v = valueOf(u);
            if (!first && v == previous)
                continue;
            const double time = std::min(t, end);
            // On a wrap two points go in, the jump value first, 1e-10 seconds apart. With period
            // 0.5 and phase 0, the sample at u = 1 has a cycle fraction near 0 and so counts as a
            // wrap; the very first sample never does.
            if (saw) {
                double cycle = period > 0.0 ? (u + phase) / period : 0.0;
                cycle -= std::floor(cycle);
                const bool atJump = !first && (near(cycle, 0.0, kSawTolerance) || near(cycle, 1.0, kSawTolerance));
                if (sawUp) {
                    if (atJump)
                        made.push_back({time, jump});
                    made.push_back({time + kStepGap, v});
                } else {
                    if (atJump)
                        made.push_back({time - kStepGap, jump});
                    made.push_back({time, v});
                }
            } else {
                made.push_back({time, v});
            }
            previous = v;
            first = false;
        }
        // A stretch that ends on a wrap finishes on the jump value, without the start of a cycle
        // that has no room left.
        if (saw && made.size() >= 2 && near(made[made.size() - 2].value, jump, kSawTolerance))
            made.pop_back();
    } else {
        const double origin = context ? context->localToGlobal(0.0) : 0.0;
        bool anyTime = false, anyValue = false;
        double previousTime = 0.0;
        float previousValue = 0.0f;
        for (int32_t x = left.x; x <= right.x; ++x) {
            const double t = global(timeOfX(x));
            if (t < origin)
                continue;
            if (t >= end)
                break;
            if (anyTime && t == previousTime)
                continue;
            anyTime = true;
            previousTime = t;
            const float v = valueOf(reversed ? end - t : t - start);
            if (anyValue && v == previousValue)
                continue;
            anyValue = true;
            previousValue = v;
            made.push_back({t, v});
        }
        // Pixel times need not meet the exact ends, so the outer points are moved onto them; a
        // single point stays at the start.
        if (!made.empty())
            made.front().time = start;
        if (made.size() >= 2)
            made.back().time = end;
    }
    // Each change gets the old value just before it, or the lane would ramp: 0.2 at 1 s and 0.8 at
    // 1.5 s gain another 0.2 at 1.4999999999 s.
    if (square && !made.empty()) {
        std::vector<NewPoint> stepped;
        for (size_t i = 0; i < made.size(); ++i) {
            if (i > 0)
                stepped.push_back({made[i].time - kStepGap, made[i - 1].value});
            stepped.push_back(made[i]);
        }
        const float last = made.back().value;
        made.swap(stepped);
        // The last level is held to the end. If a step falls on the end itself, its final point
        // goes, so the stretch closes on the level before it.
        if (!near(made.back().time, end, kBoundary))
            made.push_back({end, last});
        else if (made.size() >= 2 && near(made[made.size() - 2].time, made.back().time, kBoundary))
            made.pop_back();
    }

    std::vector<MParamEvent*> inserted;
    if (!made.empty()) {
        // A boundary point is needed only where the value breaks; within 1e-6 of its neighbour it
        // is dropped. It is set to null once listed, so that the release below passes it by.
        if (before && !near(before->getValue(), made.front().value, kSameValue)) {
            inserted.push_back(before);
            before = nullptr;
        }
        for (const NewPoint& p : made)
            inserted.push_back(new MParamEvent(local(p.time), p.value, false));
        if (after && !near(after->getValue(), made.back().value, kSameValue)) {
            inserted.push_back(after);
            after = nullptr;
        }
    }
    if (before)
        before->release();
    if (after)
        after->release();
    for (MParamEvent* p : inserted)
        macro->addCommand(new MInsertCommand(p, node));
    if (!macro->isEmpty()) {
        macro->perform(tr("Edit Automation"), root);
        // The two points of a line leave nothing to thin. A thinning that the macro accepts is
        // left to it; otherwise it is released here.
        if (!linear) {
            auto* thinning = new MMacroCommand();
            if (lane->reduce(thinning) && macro->addExecuted(thinning))
                macro->condense();
            else
                thinning->release();
        }
    }
    macro->release();
    return true;
}

} // namespace lumetra
