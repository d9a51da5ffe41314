/*
 * Stands between a value object and those who depend on a named parameter. The parameter is a
 * dependent of its value: notices from the value arrive in update, which passes them on as the
 * parameter's own change or lets go of the value when it is destroyed. Without a value, reads give
 * -1 and writes do nothing.
 */
#include "devices/core/PParameter.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"

namespace lumetra {

PParameter::PParameter(const char* name, UValue* value) : name_(name ? name : "")
{
    attach(value);
}

PParameter::PParameter(const PParameter& other) : FShared(other), name_(other.name_)
{
    attach(other.value_);
}

PParameter::~PParameter()
{
    // The value does not own its dependents' lifetime, so the link is cut before this object goes.
    if (value_)
        value_->removeDependent(this);
    value_ = nullptr;
}

void PParameter::attach(UValue* value)
{
    value_ = value;
    if (value_)
        value_->addDependent(this);
}

int32_t PParameter::getTag() const { return value_ ? value_->getTag() : -1; }

int32_t PParameter::getIntValue() const { return value_ ? value_->getValue() : -1; }

void PParameter::setIntValue(int32_t value)
{
    if (!value_)
        return;
    value_->setValue(value);
    // Announced at once here, while changes that arrive through update are deferred.
    changed(UValue::kHintChanged);
}

bool PParameter::isEqual(const CmObject* other) const
{
    // This test comes before the identity test, so a parameter without a value is not even equal
    // to itself.
    if (!other || !value_)
        return false;
    if (other == this)
        return true;
    if (!other->isA("PParameter"))
        return false;
    const auto* parameter = static_cast<const PParameter*>(other);
    return name_.compare(parameter->name_) == 0 && getTag() == parameter->getTag();
}

void PParameter::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("UValue"))
        return;
    if (sender == static_cast<CmObject*>(value_) && hint == UValue::kHintDestroyed) {
        value_->removeDependent(this);
        value_ = nullptr;
        return;
    }
    deferChanged(UValue::kHintChanged);
}

void registerParameterClasses()
{
    registerClass<PParameter>(FShared::classRecord(), &createDefaultInstance<PParameter>);
}

} // namespace lumetra
