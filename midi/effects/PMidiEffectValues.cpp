#include "midi/effects/PMidiEffectValues.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/PMidiEffectBase.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra {

PEffectListValue::PEffectListValue()
{
    // A value being made has no one to tell: its first list is built without a notice a row
    // (every channel makes twenty of these).
    setNotifying(false);
    rebuild();
    setNotifying(true);
}

CmObject* PEffectListValue::clone() const { return new PEffectListValue(*this); }

namespace {

// The effect components offered, as the manager last had them: every slot of every channel
// lists the same, and a project's channels rebuild their lists many times as they are read.
struct OfferedComponents {
    uint64_t changes = ~uint64_t(0);
    bool noEffect = false;
    std::vector<std::string> names;
};

OfferedComponents offeredComponents()
{
    static std::mutex lock;
    static OfferedComponents* kept = new OfferedComponents; // never destroyed: used until exit
    const std::lock_guard guard(lock);
    const uint64_t changes = FComponentManager::changeCount();
    if (kept->changes != changes) {
        OfferedComponents made;
        made.changes = changes;
        const char* category = PMidiEffectBase::kModuleCategory;
        // Walked without a count: counting scans the module folders again, which every slot's
        // list need not do.
        for (int32_t i = 0;; ++i) {
            const FComponent* component = FComponentManager::findComponent(category, i);
            if (!component)
                break;
            if (std::strcmp(component->getName().text(), PMidiEffectBase::kNoEffect) == 0)
                made.noEffect = true;
            else if (component->isAvailable())
                made.names.emplace_back(component->getName().text());
        }
        *kept = std::move(made);
    }
    return *kept;
}

} // namespace

void PEffectListValue::rebuild()
{
    const char* selected = getValue() >= 0 ? getSelectedName() : nullptr;
    const std::string kept = selected ? selected : "";
    const OfferedComponents components = offeredComponents();
    std::vector<std::string> names;
    // Compared as the list compares its texts.
    const auto listed = [&names](const char* name) {
        const CmStr key(name);
        for (const std::string& known : names)
            if (key.compare(known.c_str()) == 0)
                return true;
        return false;
    };
    if (components.noEffect)
        names.emplace_back(PMidiEffectBase::kNoEffect);
    names.insert(names.end(), components.names.begin(), components.names.end());
    // The effects made by class follow the components.
    for (int32_t i = 0; const char* offered = PMidiEffectBase::getOfferedByClass(i); ++i)
        if (!listed(offered))
            names.emplace_back(offered);
    if (!kept.empty() && !listed(kept.c_str()))
        // An effect no longer offered stays visible in the slot that holds it.
        names.push_back(kept);
    // A channel's lists are rebuilt as it is read and again as it takes its effects: a list
    // that already holds these texts stays as it is, unannounced.
    bool same = !names.empty() && countStrings() == int32_t(names.size()) && getMin() == 0 &&
                getMax() == int32_t(names.size()) - 1;
    for (int32_t i = 0; same && i < int32_t(names.size()); ++i) {
        const char* text = getStringAt(i);
        same = text && names[size_t(i)] == text;
    }
    if (!same) {
        removeAll();
        for (const std::string& name : names)
            appendString(name.c_str());
    }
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
