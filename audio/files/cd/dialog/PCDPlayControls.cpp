/*
 * Shows one CD track as a horizontal strip with a seconds ruler, a start and an end marker and a
 * line at the play position, above a row of buttons. Range and position are fractions of the
 * track's length, so mouse columns are divided by the bar's width and drawing turns the fractions
 * back into columns. Nothing is played here: a click on the strip, a marker dropped with a
 * modifier key held and the two arrow boxes each become a "Restart" message for the dialog, while
 * Eject calls the grabber directly. The mouse loop and the drawing share the flag bits and the
 * position, so a drag appears by changing them and passing updates.
 */
#include "audio/files/cd/dialog/PCDPlayControls.h"

#include "audio/files/cd/AudioCDGrabber.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "transport/TTimeDomain.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cstdlib>

namespace lumetra {

namespace {

// The scheme's brushes and the named colours of the bar.
constexpr int32_t kBarBrush = 13;
constexpr int32_t kDraggedBrush = 21;
constexpr int32_t kOutsideColour = 7;
constexpr int32_t kMarkerColour = 0;

} // namespace

// ---------------------------------------------------------------- the play bar

PCDPlayBar::PCDPlayBar(const URect& frame, PAudioCDGrabbingDialog* dialog) : UView(frame, nullptr), dialog_(dialog)
{
    setWantsFocus(true);
}

PCDPlayBar::~PCDPlayBar()
{
    // The ruler goes first because it was given the scale that is released after it.
    if (ruler_) {
        removeChild(ruler_);
        ruler_->release();
    }
    if (scale_)
        scale_->release();
}

void PCDPlayBar::updateBounds()
{
    UView::updateBounds();
    bounds_.inset(kInset, kInset);
}

void PCDPlayBar::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    fitRuler();
}

bool PCDPlayBar::update(const URect& area)
{
    if (!isShown())
        return false;
    // While updates are deferred the area is only marked, and the drawing happens later.
    if (isUpdateDeferred())
        return invalidate(area);
    // This port isn't used by name, but it has to live until the return: it carries the offscreen
    // for the area while the two calls below open ports of their own on the view.
    UDrawPort port(this, new UOffscreen(this, area), &area, 0);
    URect framed = area;
    framed.offset(bounds_.left, bounds_.top);
    drawBackground(framed);
    draw(area);
    return true;
}

bool PCDPlayBar::drawBackground(const URect&)
{
    // The area passed in is ignored. The whole frame is filled, shifted by the bounds' origin so
    // that the inset border is covered too.
    UDrawPort port(this);
    URect all;
    getFrameExtent(all);
    all.offset(-bounds_.left, -bounds_.top);
    port.setBrush(controlScheme(*this).getBrush(kBarBrush));
    port.fillRect(all);
    return true;
}

// Zero and negative lengths are all stored as -1 and take the ruler away. The scale is kept for
// the next track, so it is created only once.
void PCDPlayBar::setLength(float seconds)
{
    length_ = seconds > 0.0f ? seconds : -1.0f;
    if (length_ < 0.0f) {
        if (ruler_) {
            removeChild(ruler_);
            ruler_->release();
            ruler_ = nullptr;
        }
        return;
    }
    if (!ruler_) {
        if (!scale_) {
            scale_ = new PTimeScale();
            scale_->setDisplayDomain(gSecondsDomain);
        }
        ruler_ = new PTimeScaleView(URect(0, 0, getWidth(), getHeight()), 0);
        ruler_->setTimeScale(scale_);
        addChild(ruler_); // the creation reference is the bar's child
    }
    fitRuler();
}

void PCDPlayBar::fitRuler()
{
    if (!ruler_ || length_ <= 0.0f)
        return;
    ruler_->setFrame(URect(0, 0, getWidth(), getHeight()), false);
    scale_->setStart(TTime(gSecondsDomain, 0.0));
    scale_->setEnd(TTime(gSecondsDomain, double(length_)));
    // Seconds per column: 180 seconds on a bar 360 wide give 0.5. The lower limit of 1 keeps a bar
    // without width from dividing by zero.
    scale_->setResolution(double(length_) / double(std::max(getWidth(), 1)));
    ruler_->invalidateAll();
}

void PCDPlayBar::draw(const URect& update)
{
    // A disabled bar shows its background only, without ruler, range or markers.
    if (!isEnabled())
        return;
    // The ruler under the range and the markers.
    if (ruler_)
        UView::draw(update);
    UDrawPort port(this);
    UScheme& scheme = controlScheme(*this);
    URect all;
    getLocalRect(all);
    const int32_t xs = columnOf(from_), xe = columnOf(to_);
    port.setBrushColor(kOutsideColour);
    if (xs > 0)
        port.fillRect(URect(0, 0, xs, all.bottom));
    if (xe < all.right)
        port.fillRect(URect(xe, 0, all.right, all.bottom));
    // Each marker is a triangle with its tip on the exact column, the start's pointing down and
    // the end's pointing up. At a height of 40 it reaches 10 columns to either side.
    const int32_t d = getHeight() / 4;
    for (const bool start : {true, false}) {
        const int32_t x = start ? xs : xe;
        UPolygon marker;
        if (start) {
            marker.moveTo(UPoint(x - d, 0));
            marker.lineTo(UPoint(x + d, 0));
            marker.lineTo(UPoint(x, all.bottom));
            marker.lineTo(UPoint(x - d, 0));
        } else {
            marker.moveTo(UPoint(x, 0));
            marker.lineTo(UPoint(x + d, all.bottom - 1));
            marker.lineTo(UPoint(x - d, all.bottom - 1));
            marker.lineTo(UPoint(x, 0));
        }
        if (flags_ & (start ? kDraggingStart : kDraggingEnd))
            port.setBrush(scheme.getBrush(kDraggedBrush));
        else
            port.setBrushColor(kMarkerColour);
        port.fillPolygon(marker);
        port.setPenColor(0);
        port.framePolygon(marker);
    }
    if (isPlaying() && position_ >= 0.0f) {
        const int32_t x = columnOf(position_);
        port.invertRect(URect(x, 0, x + 2, all.bottom));
    }
}

void PCDPlayBar::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    UView::setEnabled(enabled);
    invalidateAll();
}

// Stores the fractions as given, without limiting or ordering them, and doesn't tell the dialog.
// Only a drag does that, so the dialog can set a range without being called back.
void PCDPlayBar::setRange(float from, float to)
{
    if (from == from_ && to == to_)
        return;
    from_ = from;
    to_ = to;
    invalidateAll();
}

void PCDPlayBar::setPosition(float fraction)
{
    // All negative values become -1, so hiding a line that is already hidden ends at the
    // comparison below.
    const float position = fraction < 0.0f ? -1.0f : fraction;
    if (position == position_)
        return;
    // The old column has to be taken before the position is overwritten, or the old line would
    // stay on the bar.
    const int32_t before = columnOf(position_);
    const bool shown = position_ >= 0.0f;
    position_ = position;
    if (!isPlaying())
        return;
    // Only the columns of the old and the new line are drawn again.
    if (shown)
        update(URect(before, 0, before + 2, getHeight()));
    if (position_ >= 0.0f) {
        const int32_t x = columnOf(position_);
        update(URect(x, 0, x + 2, getHeight()));
    }
}

void PCDPlayBar::setPlaying(bool playing)
{
    if (playing == isPlaying())
        return;
    flags_ = int16_t(playing ? flags_ | kPlaying : flags_ & ~kPlaying);
    invalidateAll();
}

// The reach is half the bar's height on either side, 20 columns at a height of 40. The start is
// tested first, so it wins where both markers are within reach.
int32_t PCDPlayBar::markerAt(int32_t x) const
{
    const int32_t reach = getHeight() / 2;
    if (std::abs(x - columnOf(from_)) <= reach)
        return 1;
    if (std::abs(x - columnOf(to_)) <= reach)
        return 2;
    return 0;
}

// Moves one marker and pushes the other ahead of it, so that they stay at least the gap apart. If
// the gap were 4 on a bar 100 wide, dragging the start to column 60 with the end at 0.5 would give
// 0.6 and 0.64. A bar no wider than two gaps leaves both unchanged.
void PCDPlayBar::moveMarker(bool start, int32_t x, int32_t w, float& from, float& to)
{
    if (w <= 2 * kMarkerGap)
        return;
    const auto column = [w](float fraction) { return int32_t(float(w) * fraction); };
    if (start) {
        const int32_t xs = std::clamp(x, 0, w - kMarkerGap);
        from = float(xs) / float(w);
        if (column(to) < xs + kMarkerGap)
            to = float(std::min(xs + kMarkerGap, w)) / float(w);
    } else {
        const int32_t xe = std::clamp(x, kMarkerGap, w);
        to = float(xe) / float(w);
        if (column(from) > xe - kMarkerGap)
            from = float(std::max(xe - kMarkerGap, 0)) / float(w);
    }
}

void PCDPlayBar::restart(float position, const char* mode)
{
    if (!dialog_)
        return;
    // The position travels as a fraction, and the mode, when there is one, is a key set to 1.
    // Without a mode the message holds the position alone.
    auto* message = new FMessage("Restart");
    message->setDouble("Position", double(position));
    if (mode)
        message->setInt(mode, 1);
    AudioCDGrabber* grabber = dialog_->getGrabber();
    FMessenger* messenger = FMessenger::getMessenger();
    // With a one-player grabber, or without a messenger, the dialog handles the message before
    // this returns. Otherwise it is posted.
    if ((grabber && grabber->hasFlag(AudioCDGrabber::kOnePlayer)) || !messenger) {
        dialog_->handleMessage(message);
        message->release();
    } else {
        messenger->post(dialog_, message);
    }
}

bool PCDPlayBar::onMouseDown(const UPoint& where)
{
    if (!isEnabled() || getWidth() <= 0)
        return true;
    UController* controller = UController::getController();
    const int32_t w = getWidth();
    const int32_t marker = markerAt(where.x);
    // The loops below pass updates and the restart can run dialog code, so the bar holds a
    // reference to itself until it is done. Both ways out from here must release it.
    retain();
    UPoint at = where;
    if (marker != 0) {
        const bool start = marker == 1;
        flags_ = int16_t(flags_ | kTracking | (start ? kDraggingStart : kDraggingEnd));
        invalidateAll();
        // The first pass uses the click's own point, so a short click counts even if the button is
        // already up. Without a controller it is the only pass.
        for (bool first = true; first || (controller && getMouseButtons() != 0); first = false) {
            if (!first)
                getMousePosition(at);
            float from = from_, to = to_;
            moveMarker(start, at.x, w, from, to);
            if (from != from_ || to != to_) {
                setRange(from, to);
                if (dialog_)
                    dialog_->update(this, 0);
            }
            if (controller)
                controller->processUpdates();
        }
        flags_ = int16_t(flags_ & ~(kTracking | kDraggingStart | kDraggingEnd));
        invalidateAll();
        // The modifiers are read after the button is released, so a key pressed during the drag
        // counts as well.
        if (controller && controller->getModifiers() != 0)
            restart(start ? from_ : to_, start ? "Play From" : "Play To");
        release();
        return true;
    }
    // Elsewhere: a position under the mouse while the button is held near the bar.
    flags_ = int16_t(flags_ | kTracking);
    const float shown = position_;
    const bool wasPlaying = isPlaying();
    bool near = true;
    for (bool first = true; first || (controller && getMouseButtons() != 0); first = false) {
        if (!first)
            getMousePosition(at);
        near = at.y >= -kTrackSlack && at.y < getHeight() + kTrackSlack && at.x >= -kTrackSlack &&
               at.x < w + kTrackSlack;
        // The playing flag is borrowed so that the line is drawn even when nothing plays. It is
        // cleared afterwards unless it was set before.
        flags_ = int16_t(flags_ | kPlaying);
        // Clamped to the last column, so the fraction stays below 1: on a bar 400 wide the right
        // end gives 399/400. Away from the bar -1 hides the line, and letting go there restarts
        // nothing.
        position_ = near ? float(std::clamp(at.x, 0, w - 1)) / float(w) : -1.0f;
        invalidateAll();
        if (controller)
            controller->processUpdates();
    }
    const float pressed = position_;
    flags_ = int16_t(flags_ & ~kTracking);
    if (!wasPlaying)
        flags_ = int16_t(flags_ & ~kPlaying);
    // The position from before the click comes back, and the pressed one goes out only in the
    // message.
    position_ = shown;
    invalidateAll();
    if (near && pressed >= 0.0f)
        restart(pressed, nullptr);
    release();
    return true;
}

// ---------------------------------------------------------------- the controls

namespace {

UControl* makeButton(UView& parent, const URect& at, const char* title)
{
    UScheme& scheme = controlScheme(parent);
    UView* view = scheme.createControl(0, at, 0, nullptr, tr(title));
    auto* control = dynamic_cast<UControl*>(view);
    // The scheme may return nothing or a view that isn't a control. Such a view is released and a
    // plain control takes its place, so callers needn't test for null.
    if (!control) {
        if (view)
            view->release();
        control = new UControl(at, tr(title), nullptr);
    }
    return control;
}

} // namespace

PCDPlayControls::PCDPlayControls(const URect& frame, PAudioCDGrabbingDialog* dialog)
    : UView(frame, nullptr), dialog_(dialog)
{
    if (!dialog)
        return;
    UScheme& scheme = controlScheme(*this);
    const int32_t line = scheme.getMetric(SchemeMetric::kButtonHeight);
    const int32_t bw = scheme.getMetric(SchemeMetric::kButtonWidth);
    const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t w = frame.getWidth();
    const int32_t h = frame.getHeight();
    // The bar takes the height the button row leaves, but at least 8. With a frame of 400 by 60,
    // buttons of 80 by 20 and a margin of 8, the bar is 36 high, the row starts at 40, Play spans
    // 50 to 130 and Eject 138 to 218.
    bar_ = new PCDPlayBar(URect(0, 0, w, std::max(h - line - m / 2, 8)), dialog);
    addChild(bar_);
    bar_->setEnabled(false);
    const int32_t y = h - line;
    int32_t x = 0;
    playTo_ = new UIntValue(0, 1);
    playTo_->setOwner(this, kPlayTo);
    auto* to = new UUpDownBox(URect(x, y, x + line, y + line), UUpDownBox::kArrowLeft, playTo_, nullptr);
    playToBox_ = to;
    addChild(to);
    x += line + 2;
    playFrom_ = new UIntValue(0, 1);
    playFrom_->setOwner(this, kPlayFrom);
    auto* from = new UUpDownBox(URect(x, y, x + line, y + line), UUpDownBox::kArrowRight, playFrom_, nullptr);
    playFromBox_ = from;
    addChild(from);
    x += line + m;
    // Its owner and tag are the dialog's.
    playButton_ = makeButton(*this, URect(x, y, x + bw, y + line), "Play");
    addChild(playButton_);
    x += bw + m;
    ejectButton_ = makeButton(*this, URect(x, y, x + bw, y + line), "Eject");
    ejectButton_->setOwner(this, kEject);
    addChild(ejectButton_);
    const int32_t labelWidth = 50;
    trackLabel_ = new ULabel(URect(w - 30, y, w, y + line), "", 0x02, 0);
    addChild(new ULabel(URect(w - 30 - labelWidth, y, w - 30, y + line), tr("Track: "), 0x02, 0));
    addChild(trackLabel_);
}

PCDPlayControls::~PCDPlayControls()
{
    // The owner is cleared first, so that a value still held elsewhere can't report to these
    // destroyed controls. The values are null when there was no dialog to build for.
    for (UValue* value : {playTo_, playFrom_})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

void PCDPlayControls::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || !dialog_ || hint == UValue::kHintDestroyed) {
        UView::update(sender, hint);
        return;
    }
    // Only a nonzero value acts, so a button going back to 0 doesn't trigger a second time.
    if (value->getValue() == 0)
        return;
    AudioCDGrabber* grabber = dialog_->getGrabber();
    switch (value->getTag()) {
    case kPlayTo:
    case kPlayFrom: {
        const bool toEnd = value->getTag() == kPlayTo;
        // This message lives on the stack, so it must be handled directly and can't be posted.
        FMessage restart("Restart");
        restart.setDouble("Position", double(toEnd ? bar_->getTo() : bar_->getFrom()));
        restart.setInt(toEnd ? "Play To" : "Play From", 1);
        dialog_->handleMessage(&restart);
        break;
    }
    case kEject:
        // One button serves both ways: it loads the disc when the drive is empty and ejects it
        // otherwise.
        if (grabber)
            grabber->isDriveEmpty() ? grabber->loadDisc() : grabber->eject();
        break;
    default:
        break;
    }
}

void registerCDPlayControlsClasses()
{
    registerClass<PCDPlayBar>(UView::classRecord(), nullptr);
    registerClass<PCDPlayControls>(UView::classRecord(), nullptr);
}

} // namespace lumetra
