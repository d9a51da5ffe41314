/*
 * Ties one animation to one bitmap for as long as the handler lives. The constructor subscribes to
 * the animation, execute() starts it and puts it on the bitmap, and the animation's change
 * notification comes back through update(), which undoes this and reports the end.
 */
#include "ui/controls/UAnimationExecutor.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UAnimatedBitmap.h"
#include "ui/controls/UAnimation.h"

namespace lumetra {

UAnimationExecutor::UAnimationExecutor(UAnimation* animation, UAnimatedBitmap* target)
    : animation_(animation), target_(target)
{
    // A reference of its own: the control releases its bitmaps before the view base drops
    // the view's handlers, and the executor still clears the bitmap's animation then.
    if (target_)
        target_->retain();
    if (animation_)
        animation_->addDependent(this);
}

UAnimationExecutor::~UAnimationExecutor()
{
    // Another handler may have put its own animation on the same bitmap since; that one stays.
    if (target_ && animation_ && target_->getAnimation() == animation_)
        target_->setAnimation(nullptr);
    if (animation_) {
        animation_->removeDependent(this);
        animation_->release();
    }
    if (target_)
        target_->release();
}

void UAnimationExecutor::execute()
{
    if (!animation_)
        return;
    animation_->start();
    if (target_)
        target_->setAnimation(animation_);
}

void UAnimationExecutor::stop(bool immediately)
{
    if (!animation_)
        return;
    if (immediately)
        animation_->stopTimer();
    else
        animation_->requestStop();
}

void UAnimationExecutor::update(CmObject* sender, int32_t hint)
{
    if (!animation_ || sender != animation_) {
        UIEventHandler::update(sender, hint);
        return;
    }
    // The bitmap is reset before the redraw, so the invalidated view finds the plain picture;
    // finished() comes last, when nothing here is left to undo.
    if (target_)
        target_->setAnimation(nullptr);
    animation_->redraw(false);
    finished();
}

void registerAnimationExecutorClasses()
{
    registerClass<UAnimationExecutor>(UIEventHandler::classRecord(), &createDefaultInstance<UAnimationExecutor>);
}

} // namespace lumetra
