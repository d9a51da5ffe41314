// Untrusted bytes as a "Track Control" instrument script: read by the parser, then every
// control of every device it made shows, builds and sends values across its range and past it.
#include "devices/core/PMidiEvent.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"

#include <vector>

namespace {
using namespace lumetra;

void exercise(const CTMValueDef& value)
{
    const int32_t tries[] = {value.getMinimum(), value.getMaximum(), value.getDefaultValue(), value.getMaximum() + 1,
                             -1, 0, 127, 0x7FFFFFFF, int32_t(0x80000000)};
    for (int32_t number : tries) {
        (void)value.getValueText(number);
        uint8_t buffer[CTMValueDef::kMessageSize] = {};
        int32_t built = 0;
        PMidiEvent* event = CTMDeviceLibrary::makeEvent(number, value, buffer, 5, &built);
        if (event) {
            event->release();
            continue;
        }
        std::vector<PMidiEvent*> events;
        splitMessageString(buffer, built, events);
        for (PMidiEvent* part : events)
            part->release();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTMScriptParser parser;
    parser.parseText(data, size);
    CTMDeviceLibrary library;
    library.takeDevices(parser);
    for (int32_t device = 0; device < library.getCount(); ++device)
        for (int32_t control = 0; control <= CTMDevice::kMaximumControls; ++control)
            if (const CTMValueDef* value = library.getControl(device, control))
                exercise(*value);
    return 0;
}
