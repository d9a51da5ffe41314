/*
 * An integer value for the undo limit whose maximum reads as infinity, both when shown as text and
 * when typed.
 */
#include "framework/application/GMaxUndoValue.h"

#include "foundation/object/FClass.h"

namespace lumetra {

GMaxUndoValue::GMaxUndoValue() : UIntValue(kMinimum, kMaximum) {}

CmObject* GMaxUndoValue::clone() const
{
    // The new object starts with the default range, so the range is copied before the value that
    // belongs to it.
    auto* copy = new GMaxUndoValue();
    copy->setMin(min_);
    copy->setMax(max_);
    copy->setValue(value_);
    return copy;
}

void GMaxUndoValue::getString(CmStr& text) const
{
    if (value_ == max_) {
        const char sign[2] = {kInfinity, 0};
        text = sign;
        return;
    }
    UIntValue::getString(text);
}

void GMaxUndoValue::setString(const char* text)
{
    // Only a leading digit makes a number: "12" is parsed, while null, empty text, "-5" or the
    // infinity sign select the maximum.
    if (text && *text >= '0' && *text <= '9') {
        UIntValue::setString(text);
        return;
    }
    changeValue(max_);
}

void registerMaxUndoValueClass()
{
    registerClass<GMaxUndoValue>(UIntValue::classRecord(), &createDefaultInstance<GMaxUndoValue>);
}

} // namespace lumetra
