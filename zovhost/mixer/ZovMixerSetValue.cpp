/*
 * Looks the mixer's sets up afresh on each call and holds no pointer to them, so a missing mixer
 * is handled everywhere. The range is computed at construction and in updateRange, which must run
 * again when the number of sets changes.
 */
#include "zovhost/mixer/ZovMixerSetValue.h"

#include <algorithm>

#include "foundation/object/FArchive.h"
#include "mixer/ui/PMixerSet.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

ZovMixerSets* processSets()
{
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    return mixer ? &mixer->getMixerSets() : nullptr;
}

bool writeSets(ZOVMixerDevice& device, FArchive& archive) { return device.getMixerSets().write(archive); }
bool readSets(ZOVMixerDevice& device, FArchive& archive) { return device.getMixerSets().read(archive); }

} // namespace

ZovMixerSetValue::ZovMixerSetValue(bool leadingEdit) : UIntValue(0, 0), leadingEdit_(leadingEdit) { updateRange(); }

void ZovMixerSetValue::updateRange()
{
    const ZovMixerSets* sets = processSets();
    const int32_t count = sets ? sets->getCount() : 0;
    // Three sets give a maximum of 3 with the extra entry, 2 without; no sets would give -1
    // without it, hence the floor of 0.
    setMax(std::max(leadingEdit_ ? count : count - 1, 0));
}

void ZovMixerSetValue::getString(CmStr& text) const
{
    const int32_t v = getValue();
    if (leadingEdit_ && v == 0) {
        text = "EDIT";
        return;
    }
    const ZovMixerSets* sets = processSets();
    const ZOVMixerSet* set = sets ? sets->getSet(leadingEdit_ ? v - 1 : v) : nullptr;
    text = set ? set->getName().text() : "???";
}

void registerMixerSetValueClasses() { ZOVMixerDevice::setMixerSetsIO({&writeSets, &readSets}); }

} // namespace lumetra
