#include "ui/controls/UAnimation.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

UAnimation::UAnimation(UView* view, int32_t interval) : view_(view), interval_(interval) {}

UAnimation::~UAnimation() { stopTimer(); }

void UAnimation::start()
{
    if (timer_)
        return;
    UController* controller = UController::getController();
    if (!controller)
        return;
    rewind();
    timer_ = controller->createTimer(this, 0, interval_);
}

void UAnimation::stopTimer()
{
    if (!timer_)
        return;
    UTimer* timer = timer_;
    timer_ = nullptr;
    if (UController* controller = UController::getController())
        controller->releaseTimer(timer);
    else
        timer->release();
}

bool UAnimation::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kTimerMessage) || !timer_ || message->getObject("Timer") != timer_)
        return FShared::handleMessage(message);
    const bool going = step();
    // The view's whole drawing, its background included, comes anew at once.
    if (view_) {
        view_->invalidateAll();
        if (UWindow* window = view_->getWindow())
            window->handleUpdateEvent();
    }
    if (!going) {
        stopTimer();
        if (view_) {
            FMessage done("AnimationDone");
            done.setObject("Animation", this, 0);
            view_->handleMessage(&done);
        }
    }
    return true;
}

UFilmStripAnimation::UFilmStripAnimation(UView* view, UFilmStrip* strip)
    : UAnimation(view, strip ? strip->getInterval() : 0), strip_(strip)
{
    if (strip_)
        strip_->retain();
}

UFilmStripAnimation::~UFilmStripAnimation()
{
    stopTimer();
    if (strip_)
        strip_->release();
}

bool UFilmStripAnimation::step()
{
    const int32_t count = strip_ ? strip_->getFrameCount() : 0;
    if (frame_ + 1 < count) {
        ++frame_;
        return true;
    }
    if (getRepeat() == 0)
        return false; // stays on the last frame
    frame_ = 0;
    return true;
}

void UFilmStripAnimation::draw(UDrawPort& port, const URect&, const URect& rect)
{
    if (!strip_ || frame_ < 0 || frame_ >= strip_->getFrameCount())
        return;
    URect at(0, 0, strip_->getFrameWidth(), strip_->getFrameHeight());
    at.center(rect);
    strip_->drawFrame(&port, UPoint(at.left, at.top), frame_);
}

void registerAnimationClasses()
{
    registerClass<UAnimation>(FShared::classRecord(), nullptr);
    registerClass<UFilmStripAnimation>(UAnimation::classRecord(), nullptr);
}

} // namespace lumetra
