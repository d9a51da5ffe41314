/*
 * Gathers the class registrations of the MIDI setup library in one table, which names the tables
 * it builds on and the register functions of its own units. registerMidiSetup runs that table, and
 * another table can list it as a dependency through midiSetupRegistrationTable.
 */
#include "midi/setup/MidiSetupRegistration.h"

#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"

#include "framework/preferences/PreferencesRegistration.h"
#include "framework/presets/PresetControlsRegistration.h"
#include "model/ModelRegistration.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiFilterPages.h"
#include "midi/setup/PMidiFilterSetup.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiNoteNames.h"
#include "midi/setup/PMidiValues.h"
#include "midi/setup/PMidiSetup.h"
#include "transport/TransportRegistration.h"

namespace lumetra {

// The table is a local static built on the first call, and building it calls the functions of the
// four tables it names. It therefore does not depend on the order in which source files initialize
// their globals.
RegistrationTable& midiSetupRegistrationTable()
{
    // A new unit must add its register function to the second list, or running this table will not
    // register its classes.
    static RegistrationTable table("midi_setup", {&modelRegistrationTable(), &preferencesRegistrationTable(), &presetControlsRegistrationTable(),
                                    &transportRegistrationTable()},
                                   {
                                       &registerMidiFilterClasses,
                                       &registerQuantizeClasses,
                                       &registerLengthSnapClasses,
                                       &registerMidiSetupClasses,
                                       &registerQuantizePresetValueClasses,
                                       &registerControllerValueClasses,
                                       &registerNoteNameClasses,
                                       &registerMidiValueClasses,
                                       &registerMidiEditSettingsClasses,
                                       &registerMidiFilterPageClasses,
                                       &registerDrumMapClasses,
                                       &registerDrumMapDeviceClasses,
                                   });
    return table;
}

void registerMidiSetup() { midiSetupRegistrationTable().run(); }

} // namespace lumetra
