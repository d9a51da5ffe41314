// Untrusted bytes as a mixer-map control's template, value position and value flags (the
// record fields a mixer-map file or song gives), made into its message and sent a value.
#include "midi/devicemanager/DeviceManagerRegistration.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "project/oldimport/mixmap/MixmapControlTemplate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    registerMidiDeviceManager();
    if (!MidiFilterRegistry::get())
        MidiFilterRegistry::startUp();
    // 16 template bytes, the signed value position, the value flags, the value sent.
    uint8_t record[MixmapControlTemplate::kTemplateBytes + 3] = {};
    if (size > 0)
        std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    uint8_t bytes[MixmapControlTemplate::kTemplateBytes];
    std::memcpy(bytes, record, sizeof bytes);
    const MixmapControlTemplate control(bytes, int8_t(record[16]), record[17]);
    MidiMessageFilter* filter = control.createFilter();
    if (!filter)
        return 0;
    if (MidiKnownMessage* message = filter->createMessage()) {
        if (MidiValue* value = filter->getValue(filter->getValueCount() - 1)) {
            int32_t back = 0;
            if (value->writeTo(*message, record[18] & 0x7F))
                (void)value->readFrom(*message, back);
        }
        message->release();
    }
    filter->release();
    return 0;
}
