#include "ui/windows/UDragPack.h"

#include <cstdlib>

#include "ui/windows/UController.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {
constexpr uint32_t kOption = 2;
constexpr uint32_t kCommand = 4;
} // namespace

UDragPack::UDragPack(CmObject* content, UView* source, uint32_t flags) : content_(content), source_(source), flags_(flags)
{
    if (source_)
        source_->getMousePosition(start_);
}

UDragPack::~UDragPack()
{
    delete test_;
    delete feedback_;
}

void UDragPack::getMouse(UPoint& out) const
{
    out = UPoint();
    if (UController* controller = UController::getController())
        controller->getMousePosition(out);
}

void UDragPack::setModifierTest(UDragModifierTest* test)
{
    if (test == test_)
        return;
    delete test_;
    test_ = test;
}

void UDragPack::setFeedback(UDragFeedback* feedback)
{
    if (feedback == feedback_)
        return;
    delete feedback_;
    feedback_ = feedback;
}

bool UDragPack::updateModifiers(uint32_t modifiers, const UPoint& mouse)
{
    const uint32_t before = flags_;
    const bool copy = (flags_ & kFollowCopyModifier) && (test_ ? test_->isCopy(modifiers) : modifiers == kOption);
    flags_ = copy ? (flags_ | kCopying) : (flags_ & ~kCopying);
    // Only a drag inside its own view is locked to an axis.
    bool constrained = test_ ? test_->isConstrained(modifiers) : (modifiers & kCommand) != 0;
    UPoint local = mouse;
    if (source_) {
        source_->globalToLocal(local);
        UPoint here;
        source_->getMousePosition(here);
        URect visible;
        constrained = constrained && source_->getVisibleRect(visible) && here.isInside(visible);
    }
    flags_ &= ~(kLockX | kLockY);
    if (constrained)
        flags_ |= std::abs(local.x - start_.x) > std::abs(local.y - start_.y) ? kLockY : kLockX;
    return flags_ != before;
}

bool UDragPack::track()
{
    UController* controller = UController::getController();
    flags_ |= kTracking;
    UPoint mouse;
    getMouse(mouse);
    updateModifiers(controller ? controller->getModifiers() : 0, mouse);
    if (feedback_)
        feedback_->show(this);
    UPoint last = mouse;
    while (controller && controller->getMouseButtons() != 0 && controller->processUpdates()) {
        getMouse(mouse);
        const bool changed = updateModifiers(controller->getModifiers(), mouse);
        if (feedback_ && (changed || mouse != last))
            feedback_->move(this, mouse);
        last = mouse;
    }
    if (feedback_)
        feedback_->erase();
    flags_ &= ~kTracking;
    return true;
}

} // namespace lumetra
