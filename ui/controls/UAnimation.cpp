/*
 * Drives animations from a controller timer. start prepares the subclass's state and creates the
 * timer; each timer message then calls step, which moves the state on and redraws the target view,
 * and draw paints from the state that step left. When step returns false, the timer is stopped and
 * the target and dependents are told. Film strips show frames in turn, blending varies the alpha
 * of a wrapped bitmap, and rotation turns a snapshot of it.
 */
#include "ui/controls/UAnimation.h"

#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UAnimatedBitmap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

// --- UAnimation ------------------------------------------------------------------------------

UAnimation::UAnimation(CmObject* target, int32_t interval) : interval_(interval), target_(target) {}

// The timer is left out, so a copy does not take over the original's ticks.
UAnimation::UAnimation(const UAnimation& other)
    : FShared(), interval_(other.interval_), target_(other.target_), flags_(other.flags_)
{
}

UAnimation::~UAnimation() { stopTimer(); }

UAnimation* UAnimation::create(const char* name, CmObject* target, UBitmap* bitmap)
{
    if (!name || !bitmap || !bitmap->isA("UAnimatedBitmap"))
        return nullptr;
    auto* animated = static_cast<UAnimatedBitmap*>(bitmap);
    if (std::strcmp(name, "blend") == 0) {
        auto* blend = new UBlendAnimation(target, animated);
        blend->setFlags(uint16_t((blend->getFlags() & ~kModeMask) | kPingPong));
        return blend;
    }
    if (std::strcmp(name, "rotate") == 0)
        return new URotateAnimation(target, animated);
    return nullptr;
}

UView* UAnimation::getView() const
{
    return target_ && target_->isA("UView") ? static_cast<UView*>(target_) : nullptr;
}

void UAnimation::start()
{
    // Cleared even when the timer is already running, so start withdraws a pending stop request
    // without resetting the progress.
    flags_ &= uint16_t(~kStopRequested);
    if (timer_ || !prepare())
        return;
    UController* controller = UController::getController();
    if (!controller)
        return;
    timer_ = controller->createTimer(this, 0, interval_);
}

void UAnimation::stopTimer()
{
    if (!timer_)
        return;
    UTimer* timer = timer_;
    // Cleared before the release so that a nested call finds nothing left to stop.
    timer_ = nullptr;
    if (UController* controller = UController::getController())
        controller->releaseTimer(timer);
    else
        timer->release();
}

void UAnimation::redraw(bool now)
{
    UView* view = getView();
    if (!view)
        return;
    // Invalidation alone waits for the next update event; with now set, the window handles it at
    // once.
    view->invalidateAll();
    if (now)
        if (UWindow* window = view->getWindow())
            window->handleUpdateEvent();
}

bool UAnimation::draw(UDrawDevice*, const URect&, const URect&, int32_t) { return false; }

bool UAnimation::handleMessage(FMessage* message)
{
    // Ticks of other timers are refused, and so is a late one that arrives after stopTimer.
    if (!message || !message->isID(UController::kTimerMessage) || !timer_ || message->getObject("Timer") != timer_)
        return false;
    if (step())
        return true;
    // The target or a dependent may release the animation: it lives to the end of this.
    retain();
    // Stopped before the notices, so a handler may call start again; with timer_ still set, start
    // would return early.
    stopTimer();
    if (target_) {
        FMessage done("AnimationDone");
        done.setObject("Animation", this, 0);
        target_->handleMessage(&done);
    }
    changed(1);
    release();
    return true;
}

// --- UFilmStripAnimation ---------------------------------------------------------------------

UFilmStripAnimation::UFilmStripAnimation(CmObject* target, UFilmStrip* strip)
    : UAnimation(target, strip ? strip->getInterval() : 1000), strip_(strip), frame_(strip ? strip->getFrame() : 0)
{
    if (strip_)
        strip_->retain();
}

UFilmStripAnimation::UFilmStripAnimation(const UFilmStripAnimation& other)
    : UAnimation(other), strip_(other.strip_), frame_(other.frame_), direction_(other.direction_)
{
    if (strip_)
        strip_->retain();
}

UFilmStripAnimation::~UFilmStripAnimation()
{
    // Stopped here and not just in the base destructor, so no timer is left while the strip is
    // released.
    stopTimer();
    if (strip_)
        strip_->release();
}

bool UFilmStripAnimation::prepare()
{
    const int32_t count = strip_ ? strip_->getFrameCount() : 0;
    direction_ = getMode() == kReverse ? kBackward : kForward;
    frame_ = direction_ == kBackward ? count - 1 : 0;
    return true;
}

bool UFilmStripAnimation::step()
{
    if (stopsAtOnce())
        return false;
    const int32_t count = strip_ ? strip_->getFrameCount() : 0;
    bool cycleEnded = false;
    // frame_ holds the frame to show next, so the limits are checked before drawing. With 3 frames
    // a ping-pong run shows 0, 1, 2, then 3 turns into 1, then 0 follows, and -1 ends the cycle.
    // Forward goes 0, 1, 2 and ends the cycle when 3 wraps to 0.
    if (direction_ == kForward && frame_ >= count) {
        if (getMode() == kPingPong) {
            direction_ = kBackward;
            frame_ = count - 2; // the last frame is not shown twice
        } else {
            frame_ = 0;
            cycleEnded = true;
        }
    } else if (direction_ == kBackward && frame_ < 0) {
        if (getMode() == kPingPong) {
            direction_ = kForward;
            frame_ = 0;
        } else {
            frame_ = count - 1;
        }
        cycleEnded = true;
    }
    if (cycleEnded && !goesOnAfterCycle())
        return false;
    redraw(true);
    frame_ += direction_ == kForward ? 1 : -1;
    return true;
}

bool UFilmStripAnimation::draw(UDrawDevice* device, const URect&, const URect& destination, int32_t)
{
    // Returning false for an index outside the strip leaves the drawing to the caller.
    if (!strip_ || !device || frame_ < 0 || frame_ >= strip_->getFrameCount())
        return false;
    URect at(0, 0, strip_->getFrameWidth(), strip_->getFrameHeight());
    at.center(destination);
    strip_->drawFrame(device, UPoint(at.left, at.top), frame_);
    return true;
}

// --- UBlendAnimation -------------------------------------------------------------------------

UBlendAnimation::UBlendAnimation(CmObject* target, UAnimatedBitmap* bitmap) : UAnimation(target, 20), bitmap_(bitmap) {}

bool UBlendAnimation::prepare()
{
    baseAlpha_ = 255;
    UBitmap* wrapped = bitmap_ ? bitmap_->getWrapped() : nullptr;
    if (wrapped && wrapped->isA("UDIBitmap")) {
        const int16_t alpha = static_cast<UDIBitmap*>(wrapped)->alpha;
        // An alpha of -1 counts as fully opaque, 255; a base below that fades in first.
        baseAlpha_ = alpha == -1 ? 255 : alpha;
    }
    alpha_ = baseAlpha_;
    phase_ = baseAlpha_ < 255 ? kFadingIn : kFadingOut;
    return true;
}

bool UBlendAnimation::step()
{
    if (stopsAtOnce())
        return false;
    const int32_t now = UController::getMilliseconds();
    bool cycleEnded = false;
    bool ends = false;
    switch (phase_) {
    case kFadingIn:
        alpha_ += kAlphaStep;
        if (alpha_ >= 255) {
            alpha_ = 255;
            if (holdTime_ != 0) {
                deadline_ = now + holdTime_;
                phase_ = kHoldingIn;
            } else {
                phase_ = kFadingOut;
            }
        }
        // A requested stop waits for the fade-in to come within one step of the starting alpha,
        // then sets it exactly, so the last redraw leaves the bitmap as it began. With a base of
        // 255 this happens at the top or one step before it.
        if (isStopRequested() && alpha_ >= baseAlpha_ - kAlphaStep && alpha_ <= baseAlpha_ + kAlphaStep) {
            alpha_ = baseAlpha_;
            ends = true;
        }
        break;
    case kFadingOut:
        alpha_ -= kAlphaStep;
        if (alpha_ <= 0) {
            alpha_ = 0;
            if (holdTime_ != 0) {
                deadline_ = now + holdTime_;
                phase_ = kHoldingOut;
            } else {
                phase_ = kFadingIn;
            }
            cycleEnded = getMode() != kPingPong;
        }
        break;
    default:
        cycleEnded = true;
        if (now >= deadline_)
            phase_ = phase_ == kHoldingIn ? kFadingOut : kFadingIn;
        break;
    }
    if (cycleEnded && !goesOnAfterCycle())
        return false;
    redraw(true);
    return !ends;
}

bool UBlendAnimation::draw(UDrawDevice* device, const URect& source, const URect& destination, int32_t mode)
{
    UBitmap* wrapped = bitmap_ ? bitmap_->getWrapped() : nullptr;
    if (!device || !wrapped)
        return false;
    // The wrapped bitmap is drawn here, since the animated one's drawTo calls back into this
    // method.
    device->drawBitmapBlended(wrapped, source, destination, alpha_ & 0xFF, mode);
    return true;
}

// --- URotateAnimation ------------------------------------------------------------------------

URotateAnimation::URotateAnimation(CmObject* target, UAnimatedBitmap* bitmap) : UAnimation(target, 10), bitmap_(bitmap)
{
}

// The two work bitmaps are not copied: both destructors would release the same pair.
URotateAnimation::URotateAnimation(const URotateAnimation& other)
    : UAnimation(other), bitmap_(other.bitmap_), angle_(other.angle_)
{
}

URotateAnimation::~URotateAnimation()
{
    stopTimer();
    if (source_)
        source_->release();
    if (rotated_)
        rotated_->release();
}

bool URotateAnimation::prepare()
{
    angle_ = 0.0f;
    // The next draw then takes a fresh snapshot, in case the wrapped bitmap changed since the last
    // run.
    copied_ = false;
    return true;
}

bool URotateAnimation::step()
{
    // Tested before the angle grows, so the redraw that reaches the full turn is still shown; the
    // next tick ends the run.
    if (double(angle_) >= kFullTurn)
        return false;
    angle_ += kAngleStep;
    redraw(true);
    return true;
}

bool URotateAnimation::draw(UDrawDevice* device, const URect& source, const URect& destination, int32_t)
{
    UBitmap* wrapped = bitmap_ ? bitmap_->getWrapped() : nullptr;
    if (!device || !wrapped)
        return false;
    if (!source_) {
        const UPoint size(source.getWidth(), source.getHeight());
        source_ = new UDIBitmap(size, 32);
        rotated_ = new UDIBitmap(size, 32);
    }
    URect bounds;
    source_->getBounds(bounds);
    // Copied once per run, and each angle is rotated from this upright copy, so errors of repeated
    // rotation do not add up.
    if (!copied_) {
        source_->copyFrom(wrapped, source, bounds, 4);
        copied_ = true;
    }
    // rotated_ is reused for each angle, so its alpha is reset first.
    rotated_->setAlpha(0);
    rotated_->rotate(source_, double(angle_));
    device->drawBitmap(rotated_, bounds, destination, 4);
    return true;
}

void registerAnimationClasses()
{
    // The base comes first; the other three pass its class record.
    registerClass<UAnimation>(FShared::classRecord(), &createDefaultInstance<UAnimation>);
    registerClass<UFilmStripAnimation>(UAnimation::classRecord(), &createDefaultInstance<UFilmStripAnimation>);
    registerClass<UBlendAnimation>(UAnimation::classRecord(), &createDefaultInstance<UBlendAnimation>);
    registerClass<URotateAnimation>(UAnimation::classRecord(), &createDefaultInstance<URotateAnimation>);
}

} // namespace lumetra
