// Editing a lane with the mouse: the manipulator a press gets, and the steps of drawing
// points, dragging selected points and dragging the live value while reading is off. Every
// change of one gesture goes into one macro, registered as "Edit Automation" at release.

#include "project/tracks/automation/PAutoTrackView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "editors/eventframework/PCurveTool.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr uint32_t kLiveValueMode = 0;
constexpr uint32_t kPointMode = GDirectManipulator::kAxisLock | GDirectManipulator::kFreeVertical |
                                GDirectManipulator::kAutoScroll; // 19
constexpr uint32_t kSegmentMode = GDirectManipulator::kFreeVertical | GDirectManipulator::kAutoScroll; // 3
// Stands for "no point moved": it is later than any real start, so std::min replaces it, and a
// test for less than it tells whether something moved.
constexpr double kNoStart = 1e50;
// A stroke faster than this many pixels a step sets the points it passes on its line.
constexpr int32_t kStrokeStep = 3;
constexpr int32_t kChangedHint = 1;

// What a press found: the point under the mouse, or the line of the segment under it
// (value = a x time + b) and the time of the mouse. Owned by the manipulator as a hook.
class DragRecord : public GManipulationHook {
public:
    explicit DragRecord(MParamEvent* hit) : point(hit) {}
    DragRecord(double slope, double intercept, double time) : segment(true), a(slope), b(intercept), t(time) {}
    CmObject* clone() const override { return new DragRecord(*this); }

    MParamEvent* point = nullptr;
    bool segment = false;
    double a = 0.0, b = 0.0, t = 0.0;
};

DragRecord* recordOf(GManipulator* manipulator)
{
    for (int32_t i = 0; manipulator && i < manipulator->countHooks(); ++i)
        if (auto* record = dynamic_cast<DragRecord*>(manipulator->getHook(i)))
            return record;
    return nullptr;
}

// One gesture runs at a time in the whole program.
struct DragState {
    enum Mode { kNone = 0, kDraw = 1, kMove = 2 };
    // What a point was at the press, so that bringing the mouse back to its press row or column
    // restores the exact numbers rather than a sum of small steps.
    struct Moved {
        MParamEvent* point;
        double startAtPress;
        float valueAtPress;
    };
    Mode mode = kNone;
    UPoint last;
    UPoint press;
    MMacroCommand* macro = nullptr;
    // The point that follows the mouse: the last one set or reached in a stroke, the grabbed or
    // newly made one in a move.
    MParamEvent* target = nullptr;
    std::vector<Moved> records;
    // Points whose old value is already in the macro, or which the gesture itself inserted. Only
    // the first change adds a command, so undo leads to the value before the press.
    std::unordered_set<MParamEvent*> valueChanged;
    std::unordered_set<MParamEvent*> moved;
    bool lineMode = false;
    double epsilon = PAutoTrackView::kNeighbourGap;
    // In lane time, and from the latest move step alone; a stroke leaves it at kNoStart.
    double earliest = kNoStart;
};

DragState& dragState()
{
    // Shared by all lane views and kept between gestures, which is why pressStep resets it.
    static DragState state;
    return state;
}

// The label beside the mouse while points are drawn or moved.
class LaneInfoFeedback : public GFeedbackTextProvider {
public:
    bool getText(GViewer* viewer, const UPoint& point, CmStr& text) override
    {
        return viewer && viewer->isA("PAutoTrackView") && static_cast<PAutoTrackView*>(viewer)->getInfoText(point, text);
    }
};

GDirectManipulator* withInfo(GDirectManipulator* manipulator)
{
    manipulator->addHook(new GStringFeedbackManipHook(new LaneInfoFeedback));
    return manipulator;
}

uint32_t modifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

void processUpdates()
{
    if (UController* controller = UController::getController())
        controller->processUpdates();
}

// Loops that walk with this end at a null, which stands both for the end of the lane and for an
// event of another kind.
MParamEvent* asPoint(MEvent* event)
{
    return event && event->isA("MParamEvent") ? static_cast<MParamEvent*>(event) : nullptr;
}

MTransportDeviceHook* transport() { return MModelServices::instance().transportDevice; }

// The accessor released when the scope ends.
struct Accessor {
    MAccessor* accessor;
    explicit Accessor(MAccessor* a) : accessor(a) {}
    ~Accessor()
    {
        if (accessor)
            accessor->release();
    }
    Accessor(const Accessor&) = delete;
    Accessor& operator=(const Accessor&) = delete;
};

} // namespace

double PAutoTrackView::snappedTimeOfX(int32_t x, GManipulator* manipulator)
{
    PTimeScale* scale = getTimeScale();
    TTime time;
    if (!scale || !scale->pixelToTime(x, time))
        return 0.0;
    // Option turns snapping off. Snapping works on project time, so the change to lane time comes
    // after it.
    if (!(modifiers() & UKeyCode::kOption))
        snapTime(time, 0, manipulator, 0);
    const double global = time.convertInto(gSecondsDomain);
    MEditContext* context = currentContext();
    return context ? context->globalToLocal(global) : global;
}

double PAutoTrackView::gapInLaneDomain() const
{
    MAutomationTrackEvent* lane = getLane();
    MDataNode* node = lane ? lane->getNode() : nullptr;
    if (!node)
        return kNeighbourGap;
    // A gap that converts to zero or less would let points meet, so the plain constant stands in
    // for it.
    const double gap = TTime(gSecondsDomain, kNeighbourGap).convertInto(node->getDomain());
    return gap > 0.0 ? gap : kNeighbourGap;
}

// Takes this lane's points out of the selection and leaves other objects in it. Redraws only if
// asked to and if something was taken out.
void PAutoTrackView::deselectOwnPoints(bool redraw)
{
    GSelection* selection = peekSelection() ? peekSelection() : getSelection();
    MAutomationTrackEvent* lane = getLane();
    if (!selection || !lane || !lane->getNode())
        return;
    bool any = false;
    Accessor points(lane->getNode()->createAccessor(MAccessor::kRead));
    points.accessor->first();
    while (MEvent* p = points.accessor->next())
        if (selection->contains(p)) {
            selection->remove(p);
            any = true;
        }
    if (any && redraw)
        redrawAll();
}

bool PAutoTrackView::getInfoText(const UPoint& where, CmStr& text)
{
    PTimeScale* scale = getTimeScale();
    if (!scale)
        return false;
    const DragState& d = dragState();
    MEditContext* context = currentContext();
    double seconds = 0.0;
    float value = 0.0f;
    // In a move the label tells where the point really is, after snapping and limits; otherwise it
    // tells where the mouse is.
    if (d.mode == DragState::kMove && d.target) {
        seconds = context ? context->localToGlobal(d.target->getStart()) : d.target->getStart();
        value = d.target->getValue();
    } else {
        const double inLane = timeOfX(where.x);
        seconds = context ? context->localToGlobal(inLane) : inLane;
        value = yToValue(where.y);
    }
    const TTimeDomain& domain = scale->getDomain();
    auto* time = new TTimeValue(TTime(domain, TTime(gSecondsDomain, seconds).convertInto(domain)), false);
    time->getString(text);
    time->release();
    if (parameter_) {
        CmStr shown;
        parameter_->getStringForNormalized(value, shown);
        if (!shown.isEmpty()) {
            std::string joined = std::string(text.text()) + " \\ " + shown.text();
            text = CmStr(joined.c_str());
        }
    }
    return true;
}

// Has to run before the first step of a gesture that edits points: manipulationStep asks the
// switch each time and would send the gesture to the live value while reading is off. The flush
// comes before the gesture goes on.
void PAutoTrackView::readOn()
{
    if (readSwitchOff()) {
        readSwitch_->changeValue(1);
        FDependencies::getTable().flushDeferred(nullptr);
    }
}

// Decides from the tool, the lock, the read switch and the keys what a press may do; the steps
// then run through manipulationStep. The select tool tries points before segments, so a point wins
// over the line through it. A press that finds nothing gets a GNullManipulator or goes on to
// PTrackView.
GManipulator* PAutoTrackView::findObjectAt(GTool* tool, const UPoint& where)
{
    MAutomationTrackEvent* lane = getLane();
    if (!tool || !lane || !track_ || !track_->isConnected() || lane->isRecording())
        return new GNullManipulator(true);
    if (tool->isA("GSelectTool")) {
        if (lane->isLocked())
            return PTrackView::findObjectAt(tool, where);
        // While reading is off the press takes hold of the live value instead of points. Without
        // modifier keys it must be near that level; with any key held it may be anywhere on the
        // lane.
        if (readSwitchOff() && parameter_) {
            const int32_t y0 = valueToY(parameter_->getNormalized());
            if (modifiers() == 0 && std::abs(where.y - y0) > kHitDistance)
                return new GNullManipulator(true);
            auto* live = new GDirectManipulator(this, where, kLiveValueMode, nullptr);
            live->setOptions(uint16_t(live->getOptions() & ~GManipulator::kBracketed));
            return live;
        }
        if (modifiers() & UKeyCode::kShift)
            return PTrackView::findObjectAt(tool, where);
        Accessor points(getPointAccessor(MAccessor::kRead));
        const double tL = timeOfX(where.x - kHitDistance), tR = timeOfX(where.x + kHitDistance);
        const double t = timeOfX(where.x);
        MParamEvent* previous = nullptr;
        MParamEvent* stop = nullptr;
        if (points.accessor) {
            points.accessor->first();
            // The first point in time that lies in the box around the mouse wins. The walk ends at
            // the first one right of the window, which then serves as the segment's right end.
            while (MParamEvent* p = asPoint(points.accessor->next())) {
                if (p->getStart() > tR) {
                    stop = p;
                    break;
                }
                if (p->getStart() >= tL && std::abs(valueToY(p->getValue()) - where.y) <= kHitDistance) {
                    static_cast<GSelectTool*>(tool)->select(p, false);
                    auto* direct = withInfo(new GDirectManipulator(this, where, kPointMode, p));
                    direct->addHook(new DragRecord(p));
                    return direct;
                }
                previous = p;
            }
        }
        // The segment between the points on both sides of the mouse.
        MParamEvent* a = previous;
        MParamEvent* b = stop;
        if (!b && a && a->getStart() >= tL)
            a = a->getPrevious();
        const bool lines = lane->getCurveKind() != MAutomationTrackEvent::kCurveSteps;
        // The level in front of the first point and in an empty lane; a negative one counts as 0.
        const double initial = std::max(0.0f, lane->getInitialValue());
        double slope = 0.0, intercept = initial;
        // Points at 2 s with 0.2 and at 4 s with 0.6 give slope 0.2 and intercept -0.2, so 0.4 at
        // 3 s. Two points at one time give a flat line instead of a division by zero.
        auto through = [&](double t0, double v0, double t1, double v1) {
            slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0;
            intercept = v0 - slope * t0;
        };
        // Between two points the line joins them, or holds the left value in a step lane. In front
        // of the first point a line starts from the initial value at 0; behind the last point it
        // stays flat.
        if (a && b) {
            if (lines)
                through(a->getStart(), a->getValue(), b->getStart(), b->getValue());
            else
                intercept = a->getValue();
        } else if (b) {
            if (lines)
                through(0.0, initial, b->getStart(), b->getValue());
        } else if (a) {
            intercept = a->getValue();
        }
        // On a steep segment the mouse can be many rows off the line at its own time and yet touch
        // it a few pixels aside. With rows 200 and 100 at the window's edges, any row between them
        // hits.
        const int32_t yT = valueToY(slope * t + intercept);
        const int32_t yL = valueToY(slope * tL + intercept), yR = valueToY(slope * tR + intercept);
        if (std::abs(where.y - yT) <= kHitDistance ||
            (where.y >= std::min(yL, yR) && where.y <= std::max(yL, yR))) {
            auto* direct = withInfo(new GDirectManipulator(this, where, kSegmentMode, nullptr));
            // Lets the press put its point on the line itself, so that a click without a drag
            // leaves the level under the mouse as it was.
            direct->addHook(new DragRecord(slope, intercept, t));
            return direct;
        }
        return PTrackView::findObjectAt(tool, where);
    }
    const bool curveTool = tool->isA("PTimeCurveTool");
    const bool shaped = curveTool && static_cast<PCurveTool*>(tool)->hasShape();
    if (tool->isA("GDrawTool") || (curveTool && !shaped)) {
        if (lane->isLocked())
            return new GNullManipulator(true);
        readOn();
        return withInfo(new GDirectManipulator(this, where, kLiveValueMode, nullptr));
    }
    const bool steps = lane->getCurveKind() == MAutomationTrackEvent::kCurveSteps;
    // A step lane refuses lines here and shapes below, while freehand drawing above works on both
    // kinds of lane.
    if (tool->isA("GLineTool"))
        return steps || lane->isLocked() ? static_cast<GManipulator*>(new GNullManipulator(true))
                                         : new GLineManipulator(this, where);
    if (shaped) {
        if (steps || lane->isLocked())
            return new GNullManipulator(true);
        GManipulator* drag = tool->mouseDown(this, where);
        readOn();
        return drag ? drag : new GNullManipulator(true);
    }
    return new GNullManipulator(true);
}

// True means the step was dealt with, even when a locked lane changed nothing; false turns it
// down.
bool PAutoTrackView::manipulationStep(GManipulator* manipulator, const UPoint& where)
{
    MAutomationTrackEvent* lane = getLane();
    if (!manipulator || !getTool() || !lane || !track_ || !track_->isConnected())
        return false;
    if (readSwitchOff() && parameter_)
        return livePress(manipulator, where);
    if (lane->isLocked())
        return true;
    switch (manipulator->getState()) {
    case GManipulator::kStarting:
        return pressStep(manipulator, where);
    case GManipulator::kDragging:
        // After a release the mode is kNone, which goes to moveStep and is turned down there for
        // want of a target.
        return dragState().mode == DragState::kDraw ? drawStep(manipulator, where) : moveStep(manipulator, where);
    case GManipulator::kEnding:
        return releaseStep(manipulator, where);
    default:
        return false;
    }
}

// Edits the parameter between beginEdit and endEdit and adds nothing to the gesture's macro. The
// press already brings the value to the mouse, as each drag step does.
bool PAutoTrackView::livePress(GManipulator* manipulator, const UPoint& where)
{
    UValue* value = parameter_;
    const int32_t state = manipulator->getState();
    if (state == GManipulator::kStarting) {
        value->beginEdit();
        value->changeValue(value->getValue());
    }
    if (state == GManipulator::kStarting || state == GManipulator::kDragging) {
        const float range = static_cast<float>(value->getMax() - value->getMin());
        // The cast cuts off the fraction: with a range of 0 to 127, a share of 0.5 gives 63.
        value->changeValue(value->getMin() + static_cast<int32_t>(yToValue(where.y) * range));
    }
    if (state == GManipulator::kEnding) {
        value->endEdit();
        value->changeValue(value->getValue());
    }
    return true;
}

// Settles which points the gesture works on: a stroke takes the point in the mouse's pixel column,
// a move takes the grabbed point with the selected ones. If there is none, a new point goes into
// the lane at once, so that the following steps have a target.
bool PAutoTrackView::pressStep(GManipulator* manipulator, const UPoint& where)
{
    DragState& d = dragState();
    MAutomationTrackEvent* lane = getLane();
    MDataNode* node = lane->getNode();
    GTool* tool = getTool();
    d.earliest = kNoStart;
    d.lineMode = false;
    if (tool->isA("GDrawTool") || (tool->isA("PTimeCurveTool") && !static_cast<PCurveTool*>(tool)->hasShape()))
        d.mode = DragState::kDraw;
    else if (tool->isA("GSelectTool"))
        d.mode = DragState::kMove;
    else
        return false;
    setViewerFlag(kEditingFlag, true);
    d.last = d.press = where;
    d.valueChanged.clear();
    d.records.clear();
    d.moved.clear();
    // A gesture that never reached its release leaves its macro behind.
    if (d.macro)
        d.macro->release();
    d.macro = new MMacroCommand();
    d.target = nullptr;
    DragRecord* record = recordOf(manipulator);
    GSelection* selection = getSelection();
    if (d.mode == DragState::kDraw) {
        deselectOwnPoints(true);
        MParamEvent* before = pointAtOrBefore(where);
        // Reusing the point keeps the press from adding a second one in the same column; its value
        // changes with the first drag step, not here.
        if (before && xOfTime(before->getStart()) == where.x)
            d.target = before;
    } else {
        d.epsilon = gapInLaneDomain();
        d.target = record ? record->point : nullptr;
        if (!selection || !d.target) {
            if (!d.target)
                deselectOwnPoints(true);
            else
                d.records.push_back({d.target, d.target->getStart(), d.target->getValue()});
        } else {
            if (!selection->contains(d.target)) {
                deselectOwnPoints(true);
                selection->add(d.target);
            }
            // The selection may hold objects from elsewhere, so the lane is walked and only its
            // own points are recorded, in the lane's order.
            Accessor points(node->createAccessor(MAccessor::kRead));
            points.accessor->first();
            while (MParamEvent* p = asPoint(points.accessor->next()))
                if (selection->contains(p))
                    d.records.push_back({p, p->getStart(), p->getValue()});
        }
    }
    if (!d.target) {
        if (selection && selection->getCount() > 0) {
            hideSelection(selection);
            selection->removeAll();
            showSelection(selection);
        }
        if (d.mode == DragState::kMove && (modifiers() & UKeyCode::kCommand))
            d.lineMode = true;
        MParamEvent* point = nullptr;
        if (record && record->segment)
            point = new MParamEvent(record->t, static_cast<float>(record->a * record->t + record->b), false);
        else
            point = new MParamEvent(timeOfX(where.x), yToValue(where.y), false);
        // Undoing the insertion removes the point, so later value changes need no command of their
        // own.
        d.valueChanged.insert(point);
        auto* insert = new MInsertCommand(point, node);
        // Run now so that the drag has the point in the lane; the macro only collects the command
        // and is registered, not run, at release.
        insert->executeNow();
        d.macro->addCommand(insert);
        if (d.mode == DragState::kMove) {
            if (selection)
                selection->add(point);
            d.records.push_back({point, point->getStart(), point->getValue()});
        }
        d.target = point;
    }
    finishStep(manipulator, where);
    return true;
}

void PAutoTrackView::finishStep(GManipulator* manipulator, const UPoint& where)
{
    processUpdates();
    // Not told to the view: the time view's own click-to-locate would follow the mouse.
    manipulator->update(where, manipulator->getState(), false);
}

// Carries the stroke from the last mouse position to this one: existing points on the way are set
// to it, then a point is made at the mouse's time unless one is there, and that point is where the
// next step starts.
bool PAutoTrackView::drawStep(GManipulator* manipulator, const UPoint& where)
{
    DragState& d = dragState();
    MAutomationTrackEvent* lane = getLane();
    MDataNode* node = lane->getNode();
    if (!d.target || !d.macro)
        return false;
    const bool stroke = std::abs(where.x - d.last.x) > kStrokeStep;
    const UPoint from = d.last;
    // The stroke's row at a point. From x 100, row 50 to x 110, row 70, a point at x 104 gets row
    // 58. Short steps use the mouse's row instead, so the division is reached only when the two x
    // differ.
    auto yOf = [&](MParamEvent* p) {
        if (!stroke)
            return where.y;
        const double x = xOfTime(p->getStart());
        const double share = (x - from.x) / double(where.x - from.x);
        return static_cast<int32_t>(from.y + share * (where.y - from.y));
    };
    double t = d.target->getStart();
    // With no sideways motion the time stays that of the target, since converting the pixel back
    // could miss it and add a second point.
    if (where.x != d.last.x)
        t = timeOfX(where.x);
    const bool forwards = where.x > d.last.x;
    bool changed = false;
    MParamEvent* p = d.target;
    MParamEvent* stoppedAt = nullptr;
    while (p && (forwards ? p->getStart() <= t : p->getStart() >= t)) {
        const float v = yToValue(yOf(p));
        if (v != p->getValue()) {
            // The command takes the old value, so it has to be made before setValue.
            if (d.valueChanged.insert(p).second)
                d.macro->addCommand(new MParamValueCommand(p, node, p->getValue()));
            node->eventChanged(p, true);
            p->setValue(v);
            changed = true;
        }
        stoppedAt = p;
        p = forwards ? p->getNext() : p->getPrevious();
    }
    // The walk's last point is the one at t when any starts there.
    if (stoppedAt && stoppedAt->getStart() == t) {
        d.target = stoppedAt;
    } else if (!(p == nullptr && d.target->getStart() == t)) {
        auto* point = new MParamEvent(t, yToValue(where.y), false);
        d.valueChanged.insert(point);
        auto* insert = new MInsertCommand(point, node);
        insert->executeNow();
        d.macro->addCommand(insert);
        d.target = point;
    }
    if (changed)
        node->changed(kChangedHint);
    d.last = where;
    finishStep(manipulator, where);
    return true;
}

// Works out one shift in time and one in value from the target, trims both against the points of
// the group, then applies them to all, so that the group keeps its spacing.
bool PAutoTrackView::moveStep(GManipulator* manipulator, const UPoint& where)
{
    DragState& d = dragState();
    MAutomationTrackEvent* lane = getLane();
    MDataNode* node = lane->getNode();
    if (!d.target || !d.macro)
        return false;
    DragRecord* record = recordOf(manipulator);
    const bool yMoved = where.y != d.press.y;
    const bool xMoved = where.x != d.press.x;
    float v = yToValue(where.y);
    double dt = 0.0;
    double t = 0.0;
    if (where.x != d.last.x) {
        t = snappedTimeOfX(where.x, manipulator);
        dt = t - d.target->getStart();
        if (d.lineMode && record)
            record->t = t;
    }
    if (d.lineMode && record)
        v = std::clamp(static_cast<float>(record->a * record->t + record->b), 0.0f, 1.0f);
    float dv = v - d.target->getValue();
    d.earliest = kNoStart;
    // A neighbour that moves too is no obstacle, as it shifts by the same amount.
    std::unordered_set<MParamEvent*> moving;
    for (const DragState::Moved& m : d.records)
        moving.insert(m.point);
    auto isMoving = [&](MParamEvent* p) { return moving.count(p) != 0; };
    for (const DragState::Moved& m : d.records) {
        MParamEvent* p = m.point;
        // A point at 0.9 cuts a dv of 0.3 to 0.1 for the whole group; one at 0.1 cuts -0.3 to
        // -0.1.
        if (p != d.target && yMoved) {
            const float n = p->getValue() + dv;
            if (n > 1.0f)
                dv -= n - 1.0f;
            if (n < 0.0f)
                dv -= n;
        }
        // With a gap of 0.001, a point at 2 and a dt of 1.5, a resting neighbour at 3 cuts dt to
        // 0.999, so the point stops at 2.999. Time 0 and the left neighbour limit it in the same
        // way.
        if (dt != 0.0 && xMoved) {
            double n = p->getStart() + dt;
            if (n < 0.0) {
                dt = -p->getStart();
                n = 0.0;
            }
            MParamEvent* q = p->getNext();
            if (q && !isMoving(q) && n >= q->getStart() - d.epsilon) {
                dt -= n - (q->getStart() - d.epsilon);
                n = p->getStart() + dt;
            }
            MParamEvent* r = p->getPrevious();
            if (r && !isMoving(r) && n < r->getStart() + d.epsilon)
                dt += (r->getStart() + d.epsilon) - n;
        }
    }
    bool changed = false;
    if (dv != 0.0f || dt != 0.0) {
        for (const DragState::Moved& m : d.records) {
            MParamEvent* p = m.point;
            const float value = yMoved ? p->getValue() + dv : m.valueAtPress;
            if (value != p->getValue()) {
                if (d.valueChanged.insert(p).second)
                    d.macro->addCommand(new MParamValueCommand(p, node, p->getValue()));
                node->eventChanged(p, true);
                p->setValue(value);
                changed = true;
            }
            const double start = xMoved ? p->getStart() + dt : m.startAtPress;
            if (start != p->getStart()) {
                if (d.moved.insert(p).second)
                    d.macro->addCommand(new MSimpleMoveCommand(p, node, p->getStart()));
                node->eventChanged(p, true);
                Accessor writer(node->createAccessor(MAccessor::kWrite));
                // The point is taken out while its start changes and put back afterwards, so that
                // it lands in its new place in the order of time that the walks over the lane rely
                // on.
                writer.accessor->remove(p);
                p->setStart(start);
                writer.accessor->insert(p);
                node->eventChanged(p, true);
                node->setChangeFlags(MDataNode::kChangedEvents);
                d.earliest = std::min(d.earliest, start);
                changed = true;
            }
        }
    }
    if (changed) {
        node->changed(kChangedHint);
        MTransportDeviceHook* device = transport();
        // The shown position follows the drag only in edit mode with the transport stopped; the
        // actual locate waits for the release.
        if (device && device->isEditModeOn() && device->isStopped() && d.earliest < kNoStart)
            device->showPosition(TTime(gSecondsDomain, currentContext() ? currentContext()->localToGlobal(d.earliest)
                                                                        : d.earliest));
    }
    d.last = where;
    finishStep(manipulator, where);
    return true;
}

// Registers the macro, whose commands have all run already, then clears the shared state, so that
// a late step finds no target and returns false.
bool PAutoTrackView::releaseStep(GManipulator* manipulator, const UPoint& where)
{
    DragState& d = dragState();
    MAutomationTrackEvent* lane = getLane();
    if (DragRecord* record = recordOf(manipulator)) {
        record->point = nullptr;
        record->segment = false;
    }
    d.valueChanged.clear();
    d.records.clear();
    d.moved.clear();
    setViewerFlag(kEditingFlag, false);
    if (d.macro && !d.macro->isEmpty()) {
        MEditContext* context = currentContext();
        MRoot* root = context ? context->getRoot() : lane->getRoot();
        d.macro->registerPerformed(tr("Edit Automation"), root, true);
        // A stroke is thinned because it can set a point at each step; a move is thinned only when
        // Option is held at the release.
        if (d.mode == DragState::kDraw || (modifiers() & UKeyCode::kOption)) {
            auto* thinning = new MMacroCommand();
            if (lane->reduce(thinning) && d.macro->addExecuted(thinning))
                d.macro->condense();
            else
                thinning->release();
        }
    }
    if (d.macro)
        d.macro->release();
    d.macro = nullptr;
    d.target = nullptr;
    d.mode = DragState::kNone;
    // With kNoStart, after a stroke or a last step that moved no point, the transport stays where
    // it is.
    MTransportDeviceHook* device = transport();
    if (device && device->isEditModeOn() && device->isStopped() && d.earliest < kNoStart)
        device->locate(TTime(gSecondsDomain, currentContext() ? currentContext()->localToGlobal(d.earliest)
                                                              : d.earliest));
    redrawAll();
    finishStep(manipulator, where);
    return true;
}

} // namespace lumetra
