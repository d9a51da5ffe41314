#include "framework/UValueProxy.h"

#include "foundation/object/FClass.h"

namespace lumetra {

UValueProxy::UValueProxy(UValue* target) { setTarget(target); }

UValueProxy::~UValueProxy() { setTarget(nullptr); }

CmObject* UValueProxy::clone() const
{
    auto* copy = new UValueProxy(target_);
    copy->flags_ = flags_;
    copy->UValue::setOwner(getOwner(), getTag());
    return copy;
}

void UValueProxy::leaveTarget(bool dying)
{
    UValue* old = target_;
    target_ = nullptr;
    UValue::setOwner(nullptr, 0);
    if (!dying) {
        old->removeDependent(this);
        old->release();
    }
}

void UValueProxy::setTarget(UValue* target)
{
    if (target == target_)
        return;
    if (target_)
        leaveTarget(false);
    target_ = target;
    if (target_) {
        target_->retain();
        target_->addDependent(this);
        UValue::setOwner(target_->getOwner(), target_->getTag());
    }
    changed(kHintChanged);
}

void UValueProxy::update(CmObject* sender, int32_t hint)
{
    if (!target_ || sender != target_)
        return;
    if (hint == kHintDestroyed) {
        // The target is inside its own destruction: releasing it or touching its
        // dependents now would act on an object that is going.
        leaveTarget(true);
        changed(kHintChanged);
        return;
    }
    // At once and past the proxy's own mute and deferral.
    CmObject::changed(hint);
}

void UValueProxy::setOwner(CmObject* owner, int32_t tag)
{
    UValue::setOwner(owner, tag);
    if (target_)
        target_->setOwner(owner, tag);
}

void UValueProxy::setTag(int32_t tag)
{
    UValue::setTag(tag);
    if (target_)
        target_->setTag(tag);
}

void UValueProxy::setValue(int32_t value)
{
    if (target_)
        target_->setValue(value);
}

int32_t UValueProxy::getValue() const { return target_ ? target_->getValue() : ((flags_ & kOn) ? 1 : 0); }
int32_t UValueProxy::getMin() const { return target_ ? target_->getMin() : 0; }

void UValueProxy::setMin(int32_t min)
{
    if (target_)
        target_->setMin(min);
}

int32_t UValueProxy::getMax() const { return target_ ? target_->getMax() : 1; }

void UValueProxy::setMax(int32_t max)
{
    if (target_)
        target_->setMax(max);
}

int32_t UValueProxy::limit(int32_t value) const { return target_ ? target_->limit(value) : 0; }
float UValueProxy::getNormalized() const { return target_ ? target_->getNormalized() : 0.0f; }

void UValueProxy::setNormalized(float normalized)
{
    if (target_)
        target_->setNormalized(normalized);
}

void UValueProxy::setEnabled(bool enabled)
{
    if (target_)
        target_->setEnabled(enabled);
}

bool UValueProxy::isEnabled() const { return target_ && target_->isEnabled(); }

void UValueProxy::setNotifying(bool notifying)
{
    if (target_)
        target_->setNotifying(notifying);
}

void UValueProxy::setImmediateNotify(bool immediate)
{
    if (target_)
        target_->setImmediateNotify(immediate);
}

void UValueProxy::decrement()
{
    if (target_)
        target_->decrement();
}

void UValueProxy::increment()
{
    if (target_)
        target_->increment();
}

void UValueProxy::copyValue(UValue* other)
{
    if (target_)
        target_->copyValue(other);
}

void UValueProxy::changeValue(int32_t value)
{
    if (target_)
        target_->changeValue(value);
}

void UValueProxy::beginEdit()
{
    if (target_)
        target_->beginEdit();
}

void UValueProxy::endEdit()
{
    if (target_)
        target_->endEdit();
}

void UValueProxy::setWantsEditBrackets(bool wants)
{
    if (target_)
        target_->setWantsEditBrackets(wants);
}

bool UValueProxy::wantsEditBrackets() const { return target_ && target_->wantsEditBrackets(); }

void UValueProxy::setWheelSteps(bool steps)
{
    if (target_)
        target_->setWheelSteps(steps);
}

bool UValueProxy::wheelSteps() const { return target_ ? target_->wheelSteps() : true; }

void UValueProxy::changeValueUnlessEditing(int32_t value)
{
    if (target_)
        target_->changeValueUnlessEditing(value);
}

bool UValueProxy::isEditing() const { return target_ && target_->isEditing(); }

void UValueProxy::setEditing(bool editing)
{
    if (target_)
        target_->setEditing(editing);
}

void UValueProxy::getString(CmStr& text) const
{
    if (target_)
        target_->getString(text);
}

void UValueProxy::getDisplayString(CmStr& text) const
{
    if (target_)
        target_->getDisplayString(text);
}

void UValueProxy::setString(const char* text)
{
    if (target_)
        target_->setString(text);
}

void UValueProxy::setType(int32_t type)
{
    if (target_)
        target_->setType(type);
}

int32_t UValueProxy::getType() const { return target_ ? target_->getType() : 0; }

void registerValueProxyClass()
{
    registerClass<UValueProxy>(UValue::classRecord(), &createDefaultInstance<UValueProxy>);
}

} // namespace lumetra
