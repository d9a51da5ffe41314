#pragma once
// The skin's event handler that plays an animation on a control's animated bitmap: the
// event starts the animation and makes it the bitmap's current one; when the animation
// ends by itself the bitmap draws plainly again and the view is redrawn.

#include "ui/draw/UIEventCollection.h"

namespace lumetra {

class UAnimatedBitmap;
class UAnimation;

class UAnimationExecutor : public UIEventHandler {
    LUMETRA_DECLARE_CLASS(UAnimationExecutor, UIEventHandler)
public:
    UAnimationExecutor() = default;
    // Takes over the caller's reference to the animation and retains the target.
    UAnimationExecutor(UAnimation* animation, UAnimatedBitmap* target);
    UAnimationExecutor(const UAnimationExecutor&) = delete;
    UAnimationExecutor& operator=(const UAnimationExecutor&) = delete;
    ~UAnimationExecutor() override;
    CmObject* clone() const override { return nullptr; }

    UAnimation* getAnimation() const { return animation_; }
    UAnimatedBitmap* getTarget() const { return target_; }

    void execute() override;
    // At once: the timer stops; else the animation ends at the end of its cycle.
    void stop(bool immediately) override;
    // The animation's end.
    void update(CmObject* sender, int32_t hint) override;

private:
    UAnimation* animation_ = nullptr;
    UAnimatedBitmap* target_ = nullptr;
};

void registerAnimationExecutorClasses();

} // namespace lumetra
