/*
 * Collects the device manager's class registration functions in one table and runs it on request.
 * The table also names the devices and MIDI setup tables it depends on, so
 * registerMidiDeviceManager is the single entry point for callers.
 */
#include "midi/devicemanager/DeviceManagerRegistration.h"

#include "devices/DevicesRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiMixmapValues.h"
#include "midi/devicemanager/MidiNoteRecords.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/devicemanager/PSoundScript.h"

namespace lumetra {

RegistrationTable& midiDeviceManagerRegistrationTable()
{
    // Built on the first call and shared from then on. Reaching the other tables through their
    // functions has them constructed before this one, whatever order the source files are
    // initialised in.
    static RegistrationTable table("midi_devicemanager", {&devicesRegistrationTable(), &midiSetupRegistrationTable()},
                                   {
                                       &registerMidiMessageClasses,
                                       &registerMidiValueSlotClasses,
                                       &registerMidiMixmapValueClasses,
                                       &registerMidiMessageFilterClasses,
                                       &registerMidiMessageCatalogue,
                                       &registerMidiNoteRecordClasses,
                                       &registerSoundScriptClasses,
                                   });
    return table;
}

void registerMidiDeviceManager() { midiDeviceManagerRegistrationTable().run(); }

} // namespace lumetra
