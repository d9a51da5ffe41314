#include "midi/effects/PMidiEffectValues.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/PMidiEffectBase.h"

#include <string>

namespace lumetra {

PEffectListValue::PEffectListValue() { rebuild(); }

CmObject* PEffectListValue::clone() const { return new PEffectListValue(*this); }

void PEffectListValue::rebuild()
{
    const std::string kept = getSelectedName() ? getSelectedName() : PMidiEffectBase::kNoEffect;
    removeAll();
    appendString(PMidiEffectBase::kNoEffect);
    for (const char* name : PMidiEffectBase::visibleNames())
        appendString(name);
    if (!selectName(kept.c_str()))
        findString(PMidiEffectBase::kNoEffect);
}

bool PEffectListValue::selectName(const char* name)
{
    if (!name || !containsString(name))
        return false;
    findString(name);
    return true;
}

const char* PEffectListValue::getSelectedName() const { return getStringAt(getValue()); }

void registerMidiEffectValueClasses()
{
    registerClass<PEffectListValue>(UStringListValue::classRecord(), &createDefaultInstance<PEffectListValue>);
}

} // namespace lumetra
