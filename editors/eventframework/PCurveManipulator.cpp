/*
 * Implements two drag tools that stretch a curve from the pressed point to the mouse and then send
 * the result to the view as a "CurveManipulation" action. The first works in pixels and can repeat
 * the curve in further views; the second works in seconds, snaps its end and lets a callback
 * reshape the curve during the drag. Feedback is drawn in XOR mode, so drawing the same polygon a
 * second time erases it. Both track loops depend on this: the old curve must be drawn again with
 * unchanged data before anything it depends on changes.
 */
#include "editors/eventframework/PCurveManipulator.h"

#include "audio/fades/MInterpolator.h"
#include "editors/midieditors/curves/MWaveInterpolator.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/editors/GViewer.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumetra {

namespace {

// Both dimensions must be below 1 to mean no limit; a limit that is flat in one direction still
// holds the drag to a line.
bool isEmptyLimit(const URect& limit) { return limit.getWidth() < 1 && limit.getHeight() < 1; }

// The feedback pen: named colour 0, XOR, 2 pixels.
UPen feedbackPen()
{
    UPen pen(UColor::kBlack);
    pen.mode = kDrawModeXor;
    pen.width = PCurveManipulator::kPenWidth;
    return pen;
}

int32_t truncated(double value)
{
    // Written as a negated comparison so that NaN lands here too and becomes 0. Values outside
    // int32 are pinned to its ends, because casting them directly is undefined. In between, 2.9
    // gives 2 and -2.9 gives -2.
    if (!(value > -2147483648.0))
        return std::isnan(value) ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return int32_t(value);
}

// The mouse of the current pass, or false when tracking ends.
bool nextMouse(GViewer* view, UPoint& mouse, bool first)
{
    UController* controller = UController::getController();
    if (!controller || !view)
        return false;
    // The first pass skips the button test, so even a click released at once is handled one time.
    if (!first && (view->getMouseButtons() == 0 || !controller->processUpdates()))
        return false;
    view->getMousePosition(mouse);
    return true;
}

uint32_t currentModifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

} // namespace

// --- PCurveManipulator --------------------------------------------------------------------

PCurveManipulator::PCurveManipulator(GViewer* view, const UPoint& start, MInterpolator* curveTemplate)
    : GLineManipulator(view, start), curves_(1, 10), current_(start)
{
    curves_.setOwnershipMode(CmContainer::kModeShared);
    if (MInterpolator* curve = cloneLeftToRight(curveTemplate)) {
        curves_.add(curve);
        curve->release(); // the array holds it
    }
}

PCurveManipulator::~PCurveManipulator() { curves_.removeAll(); }

MInterpolator* PCurveManipulator::cloneLeftToRight(MInterpolator* curveTemplate)
{
    if (!curveTemplate)
        return nullptr;
    auto* curve = static_cast<MInterpolator*>(curveTemplate->clone());
    if (!curve)
        return nullptr;
    // The copy is turned to ascend, because buildCurve applies the drag's direction itself through
    // its signs. The template is left unchanged, and the caller gets a reference it has to
    // release.
    if (!curve->isAscending()) {
        curve->mirror();
        curve->pointsChanged();
    }
    return curve;
}

void PCurveManipulator::addView(GViewer* view, const UPoint& start, const UPoint& offset, MInterpolator* curveTemplate)
{
    MInterpolator* curve = cloneLeftToRight(curveTemplate);
    if (!view || !curve) {
        if (curve)
            curve->release();
        return; // every further view has its curve: the arrays stay in step
    }
    views_.push_back(view);
    viewStarts_.push_back(start);
    viewOffsets_.push_back(offset);
    curves_.add(curve);
    curve->release();
}

void PCurveManipulator::buildCurve(MInterpolator* curve, const UPoint& start, const UPoint& end, UPolygon& polygon)
{
    polygon.moveTo(start);
    // Without width or height there is no range to fit the curve into, so a straight line stands
    // in. This also guarantees that the loop below has at least one step to go.
    if (!curve || start.x == end.x || start.y == end.y) {
        polygon.lineTo(end);
        return;
    }
    const int32_t dx = std::abs(end.x - start.x);
    const int32_t dy = std::abs(end.y - start.y);
    if (curve->setRanges(0.0, double(dx), 0.0, double(dy)))
        curve->pointsChanged();
    // The curve is always evaluated from 0 upwards and the signs place it. From (10, 50) to (14,
    // 30) the ranges are 4 and 20 and the sign is -1, so a curve value of 5 at x = 11 gives y =
    // 45.
    const int32_t sign = end.y > start.y ? 1 : -1;
    const int32_t step = end.x > start.x ? 1 : -1;
    auto vertex = [&](int32_t x) {
        return UPoint(x, truncated(double(start.y) + sign * curve->getValue(double(std::abs(x - start.x)))));
    };
    // Moves again because the curve need not begin at value 0; the first vertex is where the curve
    // really starts.
    polygon.moveTo(vertex(start.x));
    // The test sits at the end of the body so that the vertex at end.x is included, whichever way
    // x runs.
    for (int32_t x = start.x + step;; x += step) {
        polygon.lineTo(vertex(x));
        if (x == end.x)
            break;
    }
}

void PCurveManipulator::drawCurve(GViewer* view, MInterpolator* curve, const UPoint& start, const UPoint& end)
{
    UPolygon polygon(kPolygonRoom);
    buildCurve(curve, start, end, polygon);
    UDrawPort port(view);
    port.setPen(feedbackPen());
    port.drawPolyline(polygon);
}

void PCurveManipulator::drawFeedback(const UPoint& end)
{
    const UPoint& start = getStartPoint();
    if (GViewer* view = getView())
        drawCurve(view, static_cast<MInterpolator*>(curves_.at(0)), start, end);
    for (size_t i = 0; i < views_.size(); ++i) {
        const UPoint& s = viewStarts_[i];
        const UPoint& o = viewOffsets_[i];
        // Horizontally the main drag's distance is carried over: from 100 to 130, with a view
        // start of 40 and an offset of 5, the end is 75. Vertically the end itself is used, plus
        // the offset.
        const UPoint e(end.x - start.x + s.x + o.x, end.y + o.y);
        // Index 0 belongs to the main view, so further view i uses curve i + 1.
        drawCurve(views_[i], static_cast<MInterpolator*>(curves_.at(int32_t(i) + 1)), s, e);
    }
}

bool PCurveManipulator::track()
{
    GViewer* view = getView();
    if (!view)
        return false;
    // previous is the end point of the curve now on screen, and shown tells whether there is one.
    // Together they decide what has to be erased.
    UPoint previous = current_;
    bool shown = false;
    URect visible;
    view->getVisibleRect(visible);
    UPoint mouse;
    view->getMousePosition(mouse);
    update(UPoint(mouse.x + getOffset().x, mouse.y + getOffset().y), kStarting, true);
    for (bool first = true; nextMouse(view, mouse, first); first = false) {
        current_ = UPoint(mouse.x + getOffset().x, mouse.y + getOffset().y);
        if (!visible.pointInside(current_)) {
            // The curve is erased before scrolling and drawn again afterwards. Otherwise its
            // pixels would move with the content, and a later XOR pass would no longer hit them.
            if (shown)
                drawFeedback(previous);
            if (view->scrollPointIntoView(current_))
                view->getVisibleRect(visible);
            if (shown)
                drawFeedback(previous);
        }
        // The limit is applied after the visible area, so it has the last word on where the end
        // may lie.
        current_.bound(visible);
        if (!isEmptyLimit(getLimit()))
            current_.bound(getLimit());
        if (current_ != previous) {
            // Nothing is drawn unless the end moved. When it did, the old curve goes first, and
            // previous then takes over the new end for the next erase.
            if (shown)
                drawFeedback(previous);
            drawFeedback(current_);
            shown = true;
            previous = current_;
            update(current_, kDragging, true);
        }
    }
    // One last XOR pass removes the feedback, so nothing of the drag stays on screen.
    if (shown)
        drawFeedback(previous);
    update(current_, kEnding, true);
    return true;
}

bool PCurveManipulator::apply()
{
    if (GManipulator::apply())
        return true;
    if (current_ == getStartPoint())
        return true; // a drag back to its start changes nothing
    UPoint start = getStartPoint(), end = current_;
    auto* action = new GAction("Edit", "CurveManipulation");
    action->addAttribute("Start", &start, false);
    action->addAttribute("End", &end, false);
    action->addAttribute("Curves", &curves_, false);
    sendActionToView(getView(), action);
    // The attributes point at two local variables and at this object's own array, so they are
    // taken out before the action is released and the locals end.
    action->removeAttribute("Start");
    action->removeAttribute("End");
    action->removeAttribute("Curves");
    action->release();
    return true;
}

// --- PTimeCurveManipulator ----------------------------------------------------------------

namespace {

// Whether Command was held at the previous call of adjustParabolaShape.
bool gParabolaCommandHeld = false;

double secondsOf(const TTime& time) { return time.convertInto(gSecondsDomain); }

} // namespace

PTimeCurveManipulator::PTimeCurveManipulator(PTimeView* view, const UPoint& press, MInterpolator* curveTemplate,
                                             ShapeCallback callback)
    : GLineManipulator(view, press), callback_(callback), scale_(view ? view->getTimeScale() : nullptr),
      startTime_(gSecondsDomain, 0.0), endTime_(gSecondsDomain, 0.0), start_(press), current_(press)
{
    const TTime t(gSecondsDomain, secondsAt(press.x));
    // The start is moved to a snapped time and its pixel recomputed, so the curve begins on the
    // grid and not exactly under the mouse. The vertical position stays as pressed.
    startTime_ = snapped(t, 1);
    start_.x = pixelOf(startTime_);
    current_ = UPoint(start_.x, start_.y);
    endTime_ = startTime_;
    curve_ = curveTemplate ? static_cast<MInterpolator*>(curveTemplate->clone()) : nullptr;
    if (auto* wave = dynamic_cast<MWaveInterpolator*>(curve_)) {
        // The press time is snapped in the other direction as well; the distance between the two
        // results is one grid step. Results of 1.0 and 1.5 seconds give a period of 0.5.
        const TTime up = snapped(t, 2);
        gridPeriod_ = std::abs(secondsOf(up) - secondsOf(startTime_));
        // If both snaps give the same time, the wave gets the default period while gridPeriod_
        // stays 0. adjustWaveShape then scales smoothly and not in whole grid cells.
        wave->setPeriod(gridPeriod_ > 0.0 ? gridPeriod_ : kDefaultWavePeriod);
        // This one class starts a quarter period further on: with a period of 0.5 seconds the
        // shift is 0.125. The class name is compared by content, not by pointer.
        if (std::string_view(curveTemplate->getClassName()) == "MSineInterpolator")
            wave->shiftPhase(wave->getPeriod() / 4.0);
    }
}

PTimeCurveManipulator::PTimeCurveManipulator(const PTimeCurveManipulator& other)
    : GLineManipulator(other), callback_(other.callback_), scale_(other.scale_), startTime_(other.startTime_),
      endTime_(other.endTime_), gridPeriod_(other.gridPeriod_), curve_(other.curve_), start_(other.start_),
      current_(other.current_)
{
    // The copy shares the curve and holds its own reference, which its destructor gives back. A
    // change of shape made through one manipulator therefore shows in the other.
    if (curve_)
        curve_->retain();
}

PTimeCurveManipulator::~PTimeCurveManipulator()
{
    if (curve_)
        curve_->release();
}

// The constructor takes only a PTimeView, which is what this cast relies on.
PTimeView* PTimeCurveManipulator::timeView() const { return static_cast<PTimeView*>(getView()); }

double PTimeCurveManipulator::secondsAt(int32_t x) const
{
    TTime time(gSecondsDomain, 0.0);
    // Without a scale every pixel stands for time 0, and pixelOf likewise answers 0 for every
    // time.
    if (scale_)
        scale_->pixelToTime(x, time);
    return secondsOf(time);
}

int32_t PTimeCurveManipulator::pixelOf(const TTime& time) const
{
    int32_t x = 0;
    if (scale_)
        scale_->timeToPixel(time, x);
    return x;
}

TTime PTimeCurveManipulator::snapped(const TTime& time, int32_t direction)
{
    TTime result = time;
    if (PTimeView* view = timeView())
        view->snapTime(result, -1, this, direction);
    // The result is rebuilt in seconds whatever domain snapTime leaves it in, so later differences
    // share one unit.
    return TTime(gSecondsDomain, secondsOf(result));
}

void PTimeCurveManipulator::buildCurve(const UPoint& end, const TTime& endTime, UPolygon& polygon)
{
    const UPoint& s = start_;
    polygon.moveTo(s);
    if (!curve_ || s.x == end.x || s.y == end.y) {
        polygon.lineTo(end);
        return;
    }
    // The horizontal range is in seconds and the vertical one in pixels. With a start at 2 and an
    // end at 4 seconds, a pixel at 3 seconds reads the curve at 1.0 of 2.0. Asking the scale for
    // each pixel's time keeps the shape right on a scale that is not even.
    const double start = secondsOf(startTime_);
    if (curve_->setRanges(0.0, std::abs(secondsOf(endTime) - start), 0.0, double(std::abs(end.y - s.y))))
        curve_->pointsChanged();
    const int32_t sign = end.y > s.y ? 1 : -1;
    const int32_t step = end.x > s.x ? 1 : -1;
    polygon.moveTo(UPoint(s.x, truncated(double(s.y) + sign * curve_->getValue(0.0))));
    for (int32_t x = s.x + step; x != end.x; x += step)
        polygon.lineTo(UPoint(x, truncated(double(s.y) + sign * curve_->getValue(std::abs(secondsAt(x) - start)))));
}

void PTimeCurveManipulator::drawFeedback(const UPoint& end, const TTime& endTime)
{
    GViewer* view = getView();
    if (!view)
        return;
    UPolygon polygon(PCurveManipulator::kPolygonRoom);
    // The polygon also depends on start_, startTime_ and curve_, so erasing works only while these
    // are as they were when the curve was drawn.
    buildCurve(end, endTime, polygon);
    UDrawPort port(view);
    port.setPen(feedbackPen());
    port.drawPolyline(polygon);
}

bool PTimeCurveManipulator::track()
{
    GViewer* view = getView();
    if (!view)
        return false;
    UPoint previous = current_;
    // The end time is remembered along with its pixel, since both are needed to build the same
    // polygon again.
    TTime previousEnd = endTime_;
    bool shown = false;
    URect visible;
    view->getVisibleRect(visible);
    UPoint mouse;
    view->getMousePosition(mouse);
    update(UPoint(mouse.x + getOffset().x, mouse.y + getOffset().y), kStarting, true);
    // While Command is held, this carries the distance between the mouse's quarter position and
    // the grid line taken on the first pass; letting go of the key clears it.
    double correction = 0.0;
    TTime scaleEnd(gSecondsDomain, 0.0);
    if (scale_)
        scale_->getEnd(scaleEnd);
    for (bool first = true; nextMouse(view, mouse, first); first = false) {
        const uint32_t modifiers = currentModifiers();
        current_ = UPoint(mouse.x + getOffset().x, mouse.y + getOffset().y);
        const bool leftwards = start_.x > current_.x;
        double t = secondsAt(current_.x);
        if (!(modifiers & UKeyCode::kCommand)) {
            // Without Command the end goes to a snapped time, with the direction chosen by the
            // side of the start the mouse is on.
            t = secondsOf(snapped(TTime(gSecondsDomain, t), leftwards ? 1 : 2));
            correction = 0.0;
        } else {
            t += correction;
            // The two snapped times around t enclose one grid cell, and Command moves the end in
            // quarters of that cell.
            const double a = secondsOf(snapped(TTime(gSecondsDomain, t), 1));
            const double b = secondsOf(snapped(TTime(gSecondsDomain, t), 2));
            const double quarter = std::abs(b - a) / 4.0;
            double q = a;
            if (quarter > 0.0) {
                // With a = 1.0, b = 2.0 and t = 1.3 the quarter is 0.25, k is 2 and q is 1.5; to
                // the left of the start q is then 1.25. At least one quarter is taken, even when t
                // equals a.
                const double k = std::max(1.0, std::ceil((t - a) / quarter));
                q = a + k * quarter;
            }
            if (leftwards)
                q -= quarter;
            // The first pass takes the grid line itself and notes how far q was from it. In the
            // example above, t becomes 2.0 and the correction 0.5. An unmoved mouse then gives
            // 1.8, whose next quarter is 2.0 again, so the end stays in place.
            if (correction == 0.0) {
                correction = leftwards ? a - q : b - q;
                t = leftwards ? a : b;
            } else {
                t = q;
            }
        }
        // The end time never goes past the end of the scale, and the pixel is derived only after
        // this cut.
        if (scale_ && t > secondsOf(scaleEnd))
            t = secondsOf(scaleEnd);
        endTime_ = TTime(gSecondsDomain, t);
        current_.x = pixelOf(endTime_);
        if (!visible.pointInside(current_)) {
            // As in the pixel version, the curve must be off the screen while the view scrolls.
            if (shown)
                drawFeedback(previous, previousEnd);
            if (view->scrollPointIntoView(current_))
                view->getVisibleRect(visible);
            if (shown)
                drawFeedback(previous, previousEnd);
        }
        current_.bound(visible);
        if (!isEmptyLimit(getLimit()))
            current_.bound(getLimit());
        if (current_ != previous) {
            // Erasing comes before both branches below, because each can change what the old
            // polygon was built from.
            if (shown)
                drawFeedback(previous, previousEnd);
            const uint32_t both = UKeyCode::kOption | UKeyCode::kCommand;
            if ((modifiers & both) == both) {
                // With Option and Command together the whole curve moves: the start follows the
                // end by the same pixels and the same time. If the end goes from 4.0 to 4.5
                // seconds, a start at 2.0 becomes 2.5.
                start_.x += current_.x - previous.x;
                start_.y += current_.y - previous.y;
                startTime_ = TTime(gSecondsDomain, secondsOf(startTime_) + secondsOf(endTime_) - secondsOf(previousEnd));
            } else if (callback_ && !endTime_.isEqual(previousEnd)) {
                // The callback reshapes the curve only when the end time changed, between erasing
                // the old curve and drawing the new one.
                callback_(modifiers, curve_, endTime_, previousEnd, startTime_, gridPeriod_);
            }
            drawFeedback(current_, endTime_);
            shown = true;
            previous = current_;
            previousEnd = endTime_;
            update(current_, kDragging, true);
        }
    }
    if (shown)
        drawFeedback(previous, previousEnd);
    update(current_, kEnding, true);
    return true;
}

PTimeCurveManipulator::Drag PTimeCurveManipulator::fittedDrag() const
{
    Drag drag;
    getStartPoint(drag.from);
    getEndPoint(drag.to);
    drag.start = secondsOf(startTime_);
    drag.end = secondsOf(endTime_);
    drag.width = std::abs(drag.end - drag.start);
    drag.height = std::abs(drag.to.y - drag.from.y);
    drag.curve = curve_;
    // Fits the curve to seconds across and pixels in height. A drag without width or height leaves
    // the curve's ranges as they were.
    if (curve_ && drag.width > 0.0 && drag.height > 0.0 && curve_->setRanges(0.0, drag.width, 0.0, drag.height))
        curve_->pointsChanged();
    return drag;
}

bool PTimeCurveManipulator::apply()
{
    if (GManipulator::apply())
        return true;
    // A drag that ends where it started sends nothing, yet counts as handled.
    if (current_ == start_)
        return true;
    auto* action = new GAction("Edit", "CurveManipulation");
    // The action carries this manipulator itself, so the receiver can read the drag from it while
    // the action is being sent. The attribute is removed before the release because the action
    // does not own it.
    action->addAttribute("Manipulator", this, false);
    sendActionToView(getView(), action);
    action->removeAttribute("Manipulator");
    action->release();
    return true;
}

// --- Shape callbacks -----------------------------------------------------------------------

void PTimeCurveManipulator::adjustWaveShape(uint32_t modifiers, MInterpolator* curve, const TTime& newEnd,
                                            const TTime& previousEnd, const TTime& start, double gridPeriod)
{
    auto* wave = dynamic_cast<MWaveInterpolator*>(curve);
    if (!wave || !(modifiers & (UKeyCode::kCommand | UKeyCode::kShift)))
        return;
    const double d = secondsOf(newEnd) - secondsOf(previousEnd);
    if (d == 0.0)
        return;
    // Measured to the previous end and signed: negative when the curve was dragged to the left of
    // its start.
    const double length = secondsOf(previousEnd) - secondsOf(start);
    if (modifiers & UKeyCode::kCommand) {
        wave->shiftPhase(length > 0.0 ? -d : d);
        return;
    }
    if (gridPeriod > 0.0) {
        // The added rounding lifts a quotient that falls just short of a whole number, so that
        // truncation does not lose a cell.
        const double cells = std::trunc(std::abs(length) / gridPeriod + kCellRounding);
        const double moved = std::trunc(std::abs(d) / gridPeriod + kCellRounding);
        // A curve shorter than one cell gives no ratio, and the division below would be by zero.
        if (cells == 0.0)
            return;
        const bool sameWay = (d > 0.0 && length > 0.0) || (d <= 0.0 && length <= 0.0);
        // Keeps the number of waves in the drag the same: with a grid of 0.5, a length of 2.0 and
        // a move of 0.5 outwards, the period grows by 5/4; the same move inwards makes it 3/4.
        wave->setPeriod(wave->getPeriod() * (sameWay ? cells + moved : cells - moved) / cells);
    } else if (length != 0.0) {
        // Without a grid the wave follows continuously: a length of 2.0 extended by 0.5 scales it
        // by 1.25.
        wave->scale(1.0 + d / length);
    }
}

void PTimeCurveManipulator::adjustParabolaShape(uint32_t modifiers, MInterpolator* curve, const TTime& newEnd,
                                                const TTime& previousEnd, const TTime& start, double)
{
    auto* parabola = dynamic_cast<MParabolaInterpolator*>(curve);
    if (!parabola)
        return;
    const bool command = (modifiers & UKeyCode::kCommand) != 0;
    // Flips the bend once when Command goes down, not on every call while it is held.
    if (command && !gParabolaCommandHeld)
        parabola->setBendFlag(!parabola->getBendFlag());
    // Stored before the test for Shift, so the key's state is followed even when the exponent is
    // not being changed.
    gParabolaCommandHeld = command;
    if (!(modifiers & UKeyCode::kShift))
        return;
    const double length = secondsOf(newEnd) - secondsOf(start);
    if (length == 0.0)
        return;
    // The factor equals the old length divided by the new one. With the start at 0, going from 4
    // to 5 seconds gives 1 - 1/5 = 0.8, and an exponent of 2 becomes 1.6.
    const double exponent = parabola->getExponent() * (1.0 + (secondsOf(previousEnd) - secondsOf(newEnd)) / length);
    // Dragging across the start turns the factor negative; the last exponent is then kept.
    if (exponent > 0.0)
        parabola->setExponent(exponent);
}

void PTimeCurveManipulator::adjustPulseShape(uint32_t modifiers, MInterpolator* curve, const TTime& newEnd,
                                             const TTime& previousEnd, const TTime& start, double gridPeriod)
{
    auto* wave = dynamic_cast<MWaveInterpolator*>(curve);
    if (!wave)
        return;
    const uint32_t both = UKeyCode::kCommand | UKeyCode::kShift;
    // Only Command and Shift together change the pulse width; other combinations follow the plain
    // wave rules.
    if ((modifiers & both) != both) {
        adjustWaveShape(modifiers, curve, newEnd, previousEnd, start, gridPeriod);
        return;
    }
    const double period = wave->getPeriod();
    if (period == 0.0)
        return;
    const double length = secondsOf(previousEnd) - secondsOf(start);
    const double d = secondsOf(newEnd) - secondsOf(previousEnd);
    // The width is worked out in seconds and moving away from the start widens it on either side:
    // a period of 1.0 with width 0.5 and a move of 0.2 gives 0.7. The clamp keeps the stored
    // fraction between 0 and 1.
    const double width = std::clamp(period * wave->getPulseWidth() + (length >= 0.0 ? d : -d), 0.0, period);
    wave->setPulseWidth(width / period);
}

// The key state is shared by all manipulators and updated only when the callback runs, so a
// release between two drags can go unnoticed. Clearing it lets the next drag's first Command flip
// the bend.
void PTimeCurveManipulator::resetParabolaCommandState() { gParabolaCommandHeld = false; }

} // namespace lumetra
