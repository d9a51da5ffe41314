/*
 * Runs the mouse drags that move a crossfade and change event volumes, and composes the texts
 * shown beside the mouse. Both drags announce a start, loop on nextPass and announce an end,
 * keeping their state in the manipulator for whoever is notified. The crossfade drag draws rubber
 * bands and changes no event itself; its result is the last point and the inside flag. The volume
 * drag does change its events as it runs, then puts the old volumes back and performs one macro
 * command. Its events must be added before track is called, because it measures from the volumes
 * recorded then.
 */
#include "audio/editing/eventimage/PAudioEventManipulators.h"

#include "audio/editing/MAudioEventCommands.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/PDbValue.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/draw/URubberBand.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumetra {

namespace {

// Left and top inclusive, right and bottom exclusive.
bool inside(const URect& r, const UPoint& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Checks the class by name before the cast, so a null view and a view of another kind both give
// null, which the callers take as a reason to stop.
MTimeView* timeViewOf(GViewer* view)
{
    return view && view->isA("MTimeView") ? static_cast<MTimeView*>(view) : nullptr;
}

void dbText(float gain, float minimum, float maximum, CmStr& text)
{
    // Values are reference counted, hence the release instead of a delete.
    auto* value = new PDbValue(minimum, maximum);
    value->setGain(gain);
    value->getString(text);
    value->release();
}

float dbOf(float gain)
{
    auto* value = new PDbValue(-60.0f, 6.0f);
    value->setGain(gain);
    const float db = value->getFloatValue();
    value->release();
    return db;
}

} // namespace

// --- GCFMoveManipulator
// ---------------------------------------------------------------------

GCFMoveManipulator::GCFMoveManipulator(GViewer* view, const UPoint& point, MAudioEvent* leftEvent,
                                       const URect& crossFadeRect, const URect& limitRect, const URect& zoneRect)
    : GManipulator(view, point, 0), left_(leftEvent), current_(point), dragStart_(point), crossFadeRect_(crossFadeRect),
      limitRect_(limitRect), zoneRect_(zoneRect)
{
}

MCrossFade* GCFMoveManipulator::getCrossFade() const { return left_ ? left_->getCrossFade() : nullptr; }

void GCFMoveManipulator::addGrouped(MAudioEvent* leftEvent, GViewer* view, const URect& rect)
{
    // The three lists run in parallel and track pairs them by index, so an entry has to go into
    // all of them.
    groupedEvents_.push_back(leftEvent);
    groupedViews_.push_back(view);
    groupedRects_.push_back(rect);
}

bool GCFMoveManipulator::track()
{
    GViewer* view = getView();
    UController* controller = UController::getController();
    if (!view || !controller)
        return false;
    // How far right of the crossfade's left edge the press was. With the edge at 100 and the press
    // at 105 it is 5, so a mouse at 125 asks for an edge at 120 and the band does not jump to the
    // mouse.
    const int32_t offset = current_.x - crossFadeRect_.left;
    UPoint snapped = getStartPoint();
    view->snapPoint(snapped, this);
    // Snapping supplies just the height; the drag starts at the crossfade's own left edge, so an
    // unmoved band lies on it.
    dragStart_ = UPoint(crossFadeRect_.left, snapped.y);
    std::vector<URubberBand*> bands;
    bands.push_back(new URubberBand(view, crossFadeRect_, dragStart_, URubberBand::kMove));
    for (size_t i = 0; i < groupedViews_.size(); ++i)
        bands.push_back(new URubberBand(groupedViews_[i], groupedRects_[i], UPoint(groupedRects_[i].left, dragStart_.y),
                                        URubberBand::kMove));
    const auto eraseAll = [&] {
        for (URubberBand* band : bands)
            band->erase();
    };
    // Each grouped band keeps its distance to the clicked one.
    const auto follow = [&](const UPoint& p) {
        // Band 0 belongs to the clicked crossfade, so grouped entry i has band i + 1. If the
        // clicked edge goes from 100 to 120, a grouped one at 300 goes to 320.
        bands[0]->trackTo(p);
        for (size_t i = 0; i < groupedRects_.size(); ++i)
            bands[i + 1]->trackTo(UPoint(groupedRects_[i].left + (p.x - crossFadeRect_.left), p.y));
    };
    URect visible;
    view->getVisibleRect(visible);
    update(dragStart_, kStarting, true);
    bands[0]->draw();
    for (size_t i = 1; i < bands.size(); ++i)
        bands[i]->draw();
    UPoint last = dragStart_;
    const int32_t width = crossFadeRect_.getWidth();
    UPoint mouse;
    while (nextPass(mouse)) {
        UPoint p(mouse.x - offset, mouse.y);
        view->snapPoint(p, this);
        if (p == last)
            continue;
        inside_ = inside(zoneRect_, mouse);
        if (inside_) {
            // The right limit is applied last and wins if both cannot hold. With limits 100 to 200
            // and a width of 30, an edge at 180 would end at 210 and is set to 170.
            p.x = std::max(p.x, limitRect_.left);
            if (p.x + width > limitRect_.right)
                p.x = limitRect_.right - width;
            // The bands come off before the view scrolls or the notice goes out, and follow places
            // them again afterwards.
            eraseAll();
            if (!inside(visible, mouse)) {
                // A pass that scrolls sends no dragging notice; the visible rectangle is read
                // again because the later tests depend on it.
                if (view->scrollPointIntoView(mouse))
                    view->getVisibleRect(visible);
            } else {
                update(p, kDragging, true);
            }
            follow(p);
        } else {
            // Off its events the crossfade is shown gone.
            eraseAll();
        }
        last = p;
    }
    eraseAll();
    for (URubberBand* band : bands)
        band->release();
    // Stored before the ending notice, so that its receiver finds the release position in
    // getCurrentPoint.
    current_ = last;
    update(last, kEnding, true);
    return true;
}

// --- PVolumeManipulator
// ---------------------------------------------------------------------

PVolumeManipulator::PVolumeManipulator(GViewer* view, const UPoint& point) : GManipulator(view, point, 0) {}

void PVolumeManipulator::addEvent(MAudioEvent* event)
{
    if (!event)
        return;
    events_.push_back(event);
    initial_.push_back(event->getVolume());
}

double PVolumeManipulator::limitedChange(double change, const std::vector<float>& initial)
{
    const double maximum = std::pow(10.0, 0.05 * kMaximumDb);
    for (float v : initial)
        if (double(v) + change > maximum)
            change -= (double(v) + change) - maximum;
    // Nor below silence: a factor under 0.0 means nothing.
    for (float v : initial)
        if (v >= 0.0f && double(v) + change < 0.0)
            change = -double(v);
    return change;
}

bool PVolumeManipulator::track()
{
    MTimeView* view = timeViewOf(getView());
    UController* controller = UController::getController();
    if (!view || events_.empty() || !controller)
        return false;
    URect rect;
    if (!view->getObjectRect(events_.front(), rect))
        return false;
    URect content;
    if (!MEventImageScheme::getScheme().getContentRect(rect, content))
        content = rect;
    const float top = float(content.top);
    // At least one pixel, since the mouse distance is divided by it.
    const float height = std::max(1.0f, float(content.bottom - content.top));
    setState(kStarting);
    // Levels are fractions of the clicked event's content height, 1.0 at the top. With top 10 and
    // height 40, a press at y 20 is 0.75; moving to y 30 gives 0.5, a change of -0.25 for every
    // event.
    const float startLevel = 1.0f - (float(getStartPoint().y) - top) / height;
    MEditContext* context = view->currentContext();
    MRoot* root = context ? context->getRoot() : nullptr;
    if (root)
        root->setResizable(false);
    UWindow* window = view->getWindow();
    if (window)
        window->setUpdateDeferred(true);
    std::vector<MDataNode*> nodes;
    for (MAudioEvent* event : events_) {
        MEditContext* own = view->findContext(event);
        nodes.push_back(own ? own->getNode() : event->getParentNode());
    }
    const auto setLive = [&](size_t i, double volume) {
        auto* command = new MAudioVolumeCommand(events_[i], nodes[i], volume);
        command->executeNow();
        command->release();
    };
    // A single event with a negative volume is dragged from 0.0, and the undo step starts there
    // too. In a group a negative start stays recorded and the live value is held at 0.0.
    if (events_.size() == 1 && initial_[0] < 0.0f) {
        setLive(0, 0.0);
        initial_[0] = 0.0f;
    }
    double last = 0.0;
    UPoint mouse;
    view->getMousePosition(mouse);
    do {
        double d = double((1.0f - (float(mouse.y) - top) / height) - startLevel);
        // Tested before and after limiting: the first test saves the work for a still mouse, the
        // second stops repeats while the mouse goes on beyond a limit.
        if (d != last)
            d = limitedChange(d, initial_);
        if (d != last) {
            for (size_t i = 0; i < events_.size(); ++i)
                setLive(i, std::max(0.0, double(initial_[i]) + d));
            controller->idle();
            // Window updates are let through once per applied change, around the notice, and then
            // held again.
            if (window)
                window->setUpdateDeferred(false);
            update(mouse, kDragging, false);
            if (window)
                window->setUpdateDeferred(true);
            last = d;
        }
    } while (nextPass(mouse));
    if (root)
        root->setResizable(true);
    // A drag that ends on its starting level leaves no undo step; the live changes have already
    // brought the volumes back.
    if (last != 0.0) {
        auto* macro = new MMacroCommand();
        for (size_t i = 0; i < events_.size(); ++i) {
            const float dragged = events_[i]->getVolume();
            // The old volume must be back before the command is made and performed, so that the
            // step leads from the volume before the drag to the dragged one.
            events_[i]->setVolume(initial_[i]);
            macro->addCommand(new MAudioVolumeCommand(events_[i], nodes[i], dragged));
        }
        macro->perform(UTranslator::instance().translate("Volume"), root);
        macro->release();
    }
    controller->idle();
    if (window)
        window->setUpdateDeferred(false);
    update(mouse, kEnding, false);
    return true;
}

// --- Feedback texts
// -------------------------------------------------------------------------

VolumeFeedbackText::VolumeFeedbackText(MAudioEvent* event)
    : event_(event), initialDb_(event ? dbOf(event->getVolume()) : 0.0f)
{
}

bool VolumeFeedbackText::getText(GViewer*, const UPoint&, CmStr& text)
{
    if (!event_)
        return false;
    CmStr current, change;
    dbText(event_->getVolume(), -60.0f, 6.0f, current);
    const float now = dbOf(event_->getVolume());
    // Differences need a wider range than volumes: from -60 dB to +6 dB is a change of 66 dB.
    auto* difference = new PDbValue(-1000.0f, 1000.0f);
    difference->setFloatValue(now - initialDb_);
    difference->getString(change);
    difference->release();
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s dB  (%s: %s dB)", current.text(), tr("diff"), change.text());
    text = buffer;
    return true;
}

FadeLengthFeedbackText::~FadeLengthFeedbackText()
{
    // Balances the retain in getText, which happens once at most.
    if (context_)
        context_->release();
}

bool FadeLengthFeedbackText::getText(GViewer* view, const UPoint& point, CmStr& text)
{
    MTimeView* timeView = timeViewOf(view);
    PTimeScale* scale = timeView ? timeView->getTimeScale() : nullptr;
    if (!timeView || !scale || !event_)
        return false;
    TTime t(scale->getDomain(), 0.0);
    scale->pixelToTime(point.x, t);
    CmStr position;
    auto* positionValue = new TTimeValue(t, false);
    positionValue->getString(position);
    positionValue->release();
    // Looked up until found, then kept for the later calls.
    if (!context_)
        if ((context_ = timeView->findContext(event_)))
            context_->retain();
    if (!context_) {
        text = position;
        return true;
    }
    const double global = t.convertInto(gSecondsDomain);
    auto* length = new MRelativeTimeValue(
        event_, context_, fadeIn_ ? MRelativeTimeValue::kFromStart : MRelativeTimeValue::kBeforeEnd, false);
    length->setDomain(scale->getDomain());
    length->setTimeValue(fadeIn_ ? context_->globalToEventPosition(event_, global)
                                 : context_->globalToEventPositionFromEnd(event_, global));
    CmStr lengthText;
    length->getString(lengthText);
    length->release();
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s (%s: %s)", position.text(), tr("Length"), lengthText.text());
    text = buffer;
    return true;
}

} // namespace lumetra
