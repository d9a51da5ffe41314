#include "midi/effects/PMidiEffectValues.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/PMidiEffectBase.h"

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

PEffectListValue::PEffectListValue() { rebuild(); }

CmObject* PEffectListValue::clone() const { return new PEffectListValue(*this); }

void PEffectListValue::rebuild()
{
    const char* selected = getValue() >= 0 ? getSelectedName() : nullptr;
    const std::string kept = selected ? selected : "";
    std::vector<std::string> names;
    bool noEffect = false;
    const char* category = PMidiEffectBase::kModuleCategory;
    // Walked without a count: counting scans the module folders again, which every slot's
    // list need not do.
    for (int32_t i = 0;; ++i) {
        const FComponent* component = FComponentManager::findComponent(category, i);
        if (!component)
            break;
        if (std::strcmp(component->getName().text(), PMidiEffectBase::kNoEffect) == 0)
            noEffect = true;
        else if (component->isAvailable())
            names.emplace_back(component->getName().text());
    }
    removeAll();
    if (noEffect)
        appendString(PMidiEffectBase::kNoEffect);
    for (const std::string& name : names)
        appendString(name.c_str());
    // The effects made by class follow the components.
    for (int32_t i = 0; const char* offered = PMidiEffectBase::getOfferedByClass(i); ++i)
        if (!containsString(offered))
            appendString(offered);
    if (!kept.empty() && !containsString(kept.c_str()))
        // An effect no longer offered stays visible in the slot that holds it.
        appendString(kept.c_str());
    if (!kept.empty())
        findString(kept.c_str());
    else if (countStrings() > 0)
        findString(getStringAt(0));
}

bool PEffectListValue::selectName(const char* name)
{
    if (!name || !containsString(name))
        return false;
    findString(name);
    return true;
}

void PEffectListValue::showMissing(const char* text)
{
    if (!containsString(text))
        appendString(text);
    findString(text);
}

const char* PEffectListValue::getSelectedName() const { return getStringAt(getValue()); }

void registerMidiEffectValueClasses()
{
    registerClass<PEffectListValue>(UStringListValue::classRecord(), &createDefaultInstance<PEffectListValue>);
}

} // namespace lumetra
