/*
 * Gathers the MIDI devices' registration functions into one table that names the MIDI I/O table as
 * its prerequisite, and runs it on request.
 */
#include "devices/midi/DevicesMidiRegistration.h"

#include "devices/midi/PMidiDevice.h"
#include "devices/midi/POSXMidi.h"
#include "devices/midi/PRemote.h"
#include "devices/midi/PRemoteControl.h"
#include "devices/midi/TMetronome.h"
#include "midi/io/MidiIoRegistration.h"

namespace lumetra {

RegistrationTable& devicesMidiRegistrationTable()
{
    // Built on the first call, as a function-local static, so it does not depend on the order in
    // which source files initialise their globals. The MIDI I/O table is fetched while this one is
    // being built.
    static RegistrationTable table("devices_midi", {&midiIoRegistrationTable()},
                                   {
                                       &registerOSXMidiClasses,
                                       &registerOSXMidiHooks,
                                       &registerMidiDeviceClasses,
                                       &registerMetronomeClasses,
                                       &registerMetronomeHooks,
                                       &registerRemoteControlClasses,
                                       &registerRemoteClasses,
                                   });
    return table;
}

void registerDevicesMidi() { devicesMidiRegistrationTable().run(); }

} // namespace lumetra
