/*
 * Supplies the factories that create MIDI host values by class identifier and registers them
 * through a start-up hook. A factory returns an object that holds no value yet; initialize then
 * creates the value matching the object's kind.
 */
#include "editors/midi/PMidiHostValues.h"

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FInitializer.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"

#include <new>

namespace lumetra {

namespace {

template <PMidiHostValue::Kind K>
CmUnknownInterface* makeMidiValue()
{
    // The non-throwing new makes a failed allocation come back as a null interface instead of an
    // exception.
    auto* value = new (std::nothrow) PMidiHostValue(K);
    return value ? value->getValueInterface() : nullptr;
}

CmUnknownInterface* makeChannelValue()
{
    auto* value = new (std::nothrow) PMidiChannelHostValue;
    return value ? value->getValueInterface() : nullptr;
}

} // namespace

int32_t PMidiHostValue::initialize(int32_t)
{
    // A second call leaves the value already held in place and creates nothing.
    if (getHeldValue())
        return kCmResultFalse;
    switch (kind_) {
    case kNote: adopt(new PMidiNoteValue(0)); break;
    case kVelocity: adopt(new PVelocityValue(0)); break;
    case kController: adopt(new PControllerValue(0)); break;
    case kTicks: adopt(new PTicksValue); break;
    }
    return kCmResultOk;
}

int32_t PMidiChannelHostValue::initialize(int32_t)
{
    if (getHeldValue())
        return kCmResultFalse;
    adopt(new PMidiChannelValue);
    return kCmResultOk;
}

bool registerMidiValueHostClasses()
{
    using Factory = FHostClassEntry::Factory;
    // The order must match kMidiHostValueIds, since the loop pairs both arrays by index: entry 4
    // is the channel value in each.
    const Factory factories[5] = {&makeMidiValue<PMidiHostValue::kNote>, &makeMidiValue<PMidiHostValue::kVelocity>,
                                  &makeMidiValue<PMidiHostValue::kController>, &makeMidiValue<PMidiHostValue::kTicks>,
                                  &makeChannelValue};
    for (int32_t i = 0; i < 5; ++i) {
        UniqueID id;
        id.fromString(kMidiHostValueIds[i]);
        FHostClassEntry::registerClass(id, factories[i]);
    }
    return true;
}

void registerMidiHostValueHooks()
{
    static FInitializer start(&registerMidiValueHostClasses, "PMidiValues");
}

} // namespace lumetra
