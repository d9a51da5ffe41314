/*
 * Turns devices and preset banks into rows of a tree, and leads a preset row back to the device it
 * applies to. The preset rows made by listBank carry a bank pointer and a local index but no
 * device. applyPreset and isActivePreset therefore ask the virtual getDeviceForEntry, which climbs
 * the entry's parents, so a subclass with its own lookup changes both.
 */
#include "devices/browser/PPresetInformerBase.h"

#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "framework/trees/GTree.h"
#include "ui/skin/UIDescription.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

bool PPresetInformerBase::getTitle(CmObject* object, CmStr& title)
{
    // A PBrowsePreset derives straight from CmObject, so its name needs a branch of its own beside
    // the one for FNode. A null object leaves the title untouched.
    if (!object)
        return false;
    if (object->isA("PBrowsePreset")) {
        title = static_cast<PBrowsePreset*>(object)->getName();
        return true;
    }
    if (object->isA("FNode")) {
        title = static_cast<FNode*>(object)->getName();
        return true;
    }
    return GTreeInformer::getTitle(object, title);
}

bool PPresetInformerBase::hasChildren(CmObject* object)
{
    // Answers by type alone without counting, so a bank with no presets still reports children.
    return object && (object->isA("PDeviceNode") || object->isA("PPresetBank"));
}

void PPresetInformerBase::listBank(PPresetBank* bank, CmContainer& list)
{
    // The loop index becomes the preset's local index, which starts at 0 whatever sub-banks come
    // first: a bank with one sub-bank and two presets lists three objects, the presets with
    // indices 0 and 1.
    const int32_t subBanks = bank->getSubBankCount();
    for (int32_t i = 0; i < subBanks; ++i) {
        FNode* sub = bank->getSubBank(i);
        if (sub && sub->isA("PPresetBank"))
            list.add(sub);
    }
    const int32_t presets = bank->getPresetCount();
    for (int32_t i = 0; i < presets; ++i)
        list.add(new PBrowsePreset(bank, bank->getPresetName(i), i));
}

bool PPresetInformerBase::getChildren(CmObject* object, CmContainer& list, int32_t& outFlags)
{
    outFlags |= 0x2; // the banks' own order
    if (!object)
        return false;
    if (object->isA("PDeviceNode")) {
        auto* device = static_cast<PDeviceNode*>(object);
        const int32_t count = device->getPresetBankCount();
        for (int32_t i = 0; i < count; ++i)
            if (PPresetBank* bank = device->getPresetBank(i))
                list.add(bank);
        return true;
    }
    if (object->isA("PPresetBank")) {
        listBank(static_cast<PPresetBank*>(object), list);
        return true;
    }
    return false;
}

PDeviceNode* PPresetInformerBase::getDeviceForEntry(GTreeEntry* entry)
{
    for (; entry; entry = entry->getParent())
        if (CmObject* data = entry->getDataObject(); data && data->isA("PDeviceNode"))
            return static_cast<PDeviceNode*>(data);
    return nullptr;
}

bool PPresetInformerBase::getEntryIcon(GTreeEntry* entry, bool shownOpen, CmObject*& icon)
{
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    const char* name = !data ? nullptr
                       : data->isA("PBrowsePreset") ? "bmDevtreePresetOpen"
                       : data->isA("PPresetBank")   ? "bmDevtreePresetSlotOpen"
                                                    : nullptr;
    // Without a name, a skin or a matching bitmap the icon stays null and the base class answers
    // instead. The open state matters just to that fallback.
    UIDescription* skin = name ? UIDescription::getCurrent() : nullptr;
    icon = skin ? static_cast<CmObject*>(skin->findBitmap(name)) : nullptr;
    return icon ? true : GTreeInformer::getEntryIcon(entry, shownOpen, icon);
}

PPresetBank* PPresetInformerBase::findBankOfEntry(GTreeEntry* entry)
{
    for (; entry; entry = entry->getParent())
        if (auto* bank = dynamic_cast<PPresetBank*>(entry->getDataObject()))
            return bank;
    return nullptr;
}

int32_t PPresetInformerBase::currentIndexOf(PDeviceNode* device, PPresetBank* bank)
{
    if (!device)
        return -1;
    // The device's choice value wins even when a bank is given; the bank is asked when the device
    // has none.
    if (PPresetChoiceValue* choice = device->getPresetChoiceValue())
        return choice->getValue();
    return bank ? bank->getCurrentIndex(device) : -1;
}

bool PPresetInformerBase::applyPreset(GTreeEntry* entry)
{
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    if (!data || !data->isA("PBrowsePreset"))
        return false;
    auto* preset = static_cast<PBrowsePreset*>(data);
    PDeviceNode* device = getDeviceForEntry(entry);
    // The bank takes the local index here, unlike the comparison in isActivePreset, which is made
    // in global numbers.
    return preset->getBank() && device && preset->getBank()->selectPreset(preset->getIndex(), device);
}

bool PPresetInformerBase::isActivePreset(GTreeEntry* entry)
{
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    if (!data || !data->isA("PBrowsePreset"))
        return false;
    auto* preset = static_cast<PBrowsePreset*>(data);
    PPresetBank* bank = preset->getBank();
    PDeviceNode* device = getDeviceForEntry(entry);
    if (!bank || !device)
        return false;
    // The local index is converted first because currentIndexOf answers in global numbering. The
    // test for global >= 0 keeps a failed conversion of -1 from matching a device whose current
    // index is also -1.
    const int32_t global = bank->toGlobalIndex(preset->getIndex());
    return global >= 0 && global == currentIndexOf(device, bank);
}

void registerPresetInformerClasses()
{
    registerClass<PBrowsePreset>(CmObject::classRecord(), &createDefaultInstance<PBrowsePreset>);
    registerClass<PPresetInformerBase>(GTreeInformer::classRecord(), &createDefaultInstance<PPresetInformerBase>);
}

} // namespace lumetra
