/*
 * Builds one registration table for this layer and runs it on request. The table lists the three
 * tables it depends on, then its own steps as function pointers.
 */
#include "midi/devices/MidiDevicesRegistration.h"

#include "devices/midi/DevicesMidiRegistration.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "midi/devices/MetronomeCountIn.h"
#include "midi/devices/PDefaultMidiDevice.h"
#include "midi/devices/PMmcMaster.h"
#include "midi/devices/SyncDefaults.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "midi/devices/TMCLGenerator.h"
#include "midi/devices/TMTCGenerator.h"
#include "midi/devices/TMtcReader.h"

namespace lumetra {

RegistrationTable& midiDevicesRegistrationTable()
{
    // A static local is built on the first call, and later calls return the same object, so its
    // address can stand in another table's list just as three others stand in this one. Wherever a
    // part has both a class step and a hook step, the class step is listed first; keep that order
    // when adding a part.
    static RegistrationTable table("midi_devices", {&devicesMidiRegistrationTable(), &preferencesRegistrationTable(),
                                                   &midiTracksRegistrationTable()},
                                   {
                                       &registerDefaultMidiDeviceClasses,
                                       &registerDefaultMidiDeviceHooks,
                                       &registerMidiClockClasses,
                                       &registerMidiClockHooks,
                                       &registerMetronomeCountIn,
                                       &registerMtcGeneratorClasses,
                                       &registerMtcGeneratorHooks,
                                       &registerMtcReaderClasses,
                                       &registerMtcReaderHooks,
                                       &registerMmcMasterClasses,
                                       &registerMmcMasterHooks,
                                       &registerSyncDefaultsHook,
                                   });
    return table;
}

void registerMidiDevices() { midiDevicesRegistrationTable().run(); }

} // namespace lumetra
