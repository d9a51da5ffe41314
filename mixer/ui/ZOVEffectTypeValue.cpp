/*
 * Shows the effect chosen for a slot by looking its number up in the plug-in manager's list, with
 * a fixed text for an empty slot.
 */
#include "mixer/ui/ZOVEffectTypeValue.h"

#include "devices/audio/AFxManagerInterface.h"
#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"

namespace lumetra {

CmObject* ZOVEffectTypeValue::clone() const
{
    auto* copy = copyIntValue(*this, new ZOVEffectTypeValue);
    // The shared copy helper does not know the slot kind, which decides the text shown for 0.
    copy->slotKind_ = slotKind_;
    return copy;
}

void ZOVEffectTypeValue::getString(CmStr& text) const
{
    if (value_ == 0) {
        text = slotKind_ == kInstrumentSlot ? mixerTexts::noInstrument.getText() : mixerTexts::noEffect.getText();
        return;
    }
    AFxManagerInterface* manager = AFxManagerInterface::instance();
    AFxPluginInfo info{};
    // Value 3 asks for plug-in 2.
    if (!manager || value_ - 1 >= manager->getPluginCount() || !manager->getPluginInfo(value_ - 1, info))
        return;
    // Ends the name inside its array even if the manager filled every byte.
    info.name[sizeof info.name - 1] = '\0';
    text = info.name;
}

void registerEffectTypeValueClasses()
{
    registerClass<ZOVEffectTypeValue>(UIntValue::classRecord(), &createDefaultInstance<ZOVEffectTypeValue>);
}

} // namespace lumetra
