#include "midi/devicemanager/DeviceManagerRegistration.h"

#include "devices/DevicesRegistration.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"

namespace lumetra {

RegistrationTable& midiDeviceManagerRegistrationTable()
{
    static RegistrationTable table("midi_devicemanager", {&devicesRegistrationTable()},
                                   {
                                       &registerMidiMessageClasses,
                                       &registerMidiValueSlotClasses,
                                       &registerMidiMessageFilterClasses,
                                       &registerMidiMessageCatalogue,
                                   });
    return table;
}

void registerMidiDeviceManager() { midiDeviceManagerRegistrationTable().run(); }

} // namespace lumetra
