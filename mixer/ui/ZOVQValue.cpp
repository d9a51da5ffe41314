/*
 * Shows and parses an EQ band's Q, except that filter types 2 to 5 replace the number with their
 * name when shown.
 */
#include "mixer/ui/ZOVQValue.h"

#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"

namespace lumetra {

CmObject* ZOVQValue::clone() const
{
    auto* copy = copyIntValue(*this, new ZOVQValue);
    copy->filterType_ = filterType_;
    return copy;
}

void ZOVQValue::getString(CmStr& text) const
{
    switch (filterType_) {
    case 2: text = mixerTexts::highShelf.getText(); return;
    case 3: text = mixerTexts::lowShelf.getText(); return;
    case 4: text = mixerTexts::highPass.getText(); return;
    case 5: text = mixerTexts::lowPass.getText(); return;
    default: break;
    }
    // 32767 gives 36 and so 12.0; one kStep of 91 is about 0.033, so three steps move the text by
    // 0.1.
    const float q = float(36.0 * value_ / 32767.0);
    text.format("%.1f", double(q / 3.0f));
}

void ZOVQValue::setString(const char* text)
{
    const float x = readTypedNumber(text);
    const float position = 32767.0f * (3.0f * x) / 36.0f;
    // Written as a negation so that a NaN also goes to the minimum; the clamping precedes the
    // cast, which is undefined out of range.
    if (!(position > float(min_)))
        changeValue(min_);
    else if (position >= float(max_))
        changeValue(max_);
    else
        changeValue(int32_t(position));
}

void registerQValueClasses()
{
    registerClass<ZOVQValue>(UIntValue::classRecord(), &createDefaultInstance<ZOVQValue>);
}

} // namespace lumetra
