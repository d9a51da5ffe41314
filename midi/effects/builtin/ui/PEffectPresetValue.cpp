/*
 * Connects an effect's settings to a preset list and to the control that shows it. The value is
 * its own preset handler and reaches the settings through a shared link, whose source may be gone
 * by the time a preset is stored or recalled. Two makers, installed as hooks, create the value for
 * a list name and the view for a skin element.
 */
#include "midi/effects/builtin/ui/PEffectPresetValue.h"

#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "framework/presets/UPresetView.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PEffectPresets.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/skin/UIViewElement.h"

#include <cstring>

namespace lumetra {

PEffectPresetValue::PEffectPresetValue(PMidiEffectBase& owner, FPresetList* list, PPresetSourceLink* link)
    : UPresetListValue(&owner, list, static_cast<UPresetHandler*>(this)), link_(link)
{
    // The value's own reference keeps the link alive even if the value outlasts its effect; the
    // destructor gives it back.
    link_->retain();
}

PEffectPresetValue::~PEffectPresetValue() { link_->release(); }

FShared* PEffectPresetValue::createPreset(CmObject*)
{
    PPresetDataSource* source = link_->getSource();
    // Without a source there is no data, and null tells the caller that nothing can be stored.
    return source ? source->createPresetData() : nullptr;
}

void PEffectPresetValue::applyPreset(CmObject*, FShared* object)
{
    if (PPresetDataSource* source = link_->getSource())
        source->applyPresetData(object);
}

namespace {

UValue* makePresetValue(PMidiEffectBase& owner, const char* listName, PPresetSourceLink* link)
{
    // Checked before the pool is asked, so a missing name or link creates no list.
    FPresetList* list = listName && link ? FPresetPool::getFileList(listName, true) : nullptr;
    if (!list)
        return nullptr;
    auto* value = new PEffectPresetValue(owner, list, link);
    // Must come after the value is constructed, or the list could lose its last reference before
    // the value holds it.
    list->relinquish(); // the value holds the list now
    return value;
}

UView* makePresetView(UValue* preset, UIElement* element)
{
    auto* view = element && element->getKind() == kSkinView ? static_cast<UIViewElement*>(element) : nullptr;
    auto* value = dynamic_cast<UPresetListValue*>(preset);
    // The name has to match exactly, case included: "Presets" or "preset" gets no control.
    if (!view || !value || std::strcmp(view->getName().text(), "Preset") != 0)
        return nullptr;
    return new UPresetView(getSkinViewRect(view), value, true);
}

} // namespace

void installEffectPresets()
{
    // What the preset files hold.
    FPresetPool::allowPresetClass("FMemoryStream");
    setEffectPresetMakers(&makePresetValue, &makePresetView);
}

} // namespace lumetra
