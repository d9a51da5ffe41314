#include "ui/controls/URadioGroup.h"

#include <vector>

#include "foundation/object/FClass.h"

#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"

namespace lumetra {

URadioGroup::~URadioGroup()
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        follow(child, false);
}

void URadioGroup::follow(UView* child, bool on)
{
    auto* control = child && child->isA("UControl") ? static_cast<UControl*>(child) : nullptr;
    if (!control || !control->getValue())
        return;
    if (on)
        control->getValue()->addDependent(this);
    else
        control->getValue()->removeDependent(this);
}

bool URadioGroup::addChild(UView* child)
{
    if (!UView::addChild(child))
        return false;
    follow(child, true);
    return true;
}

bool URadioGroup::removeChild(UView* child)
{
    follow(child, false);
    return UView::removeChild(child);
}

UControl* URadioGroup::getSelected() const
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (child->isA("UControl")) {
            auto* control = static_cast<UControl*>(child);
            if (control->getIntValue() > control->getMin())
                return control;
        }
    return nullptr;
}

void URadioGroup::update(CmObject* sender, int32_t hint)
{
    if (hint != UValue::kHintChanged || adjusting_ || !sender || !sender->isA("UValue")) {
        UView::update(sender, hint);
        return;
    }
    auto* pressed = static_cast<UValue*>(sender);
    if (pressed->getValue() < pressed->getMax())
        return;
    adjusting_ = true;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        if (child->isA("UControl")) {
            auto* control = static_cast<UControl*>(child);
            UValue* value = control->getValue();
            if (value && value != pressed && value->getValue() != value->getMin()) {
                value->setValue(value->getMin());
                control->invalidateAll();
            }
        }
    adjusting_ = false;
}

void registerRadioGroupClasses() { registerClass<URadioGroup>(UView::classRecord(), &createDefaultInstance<URadioGroup>); }

} // namespace lumetra
