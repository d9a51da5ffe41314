/*
 * Gathers the registration of the MIDI effect classes in one table and runs it on request. The
 * table names the two device tables it depends on, followed by its own registration functions.
 */
#include "midi/effects/MidiEffectsRegistration.h"

#include "devices/DevicesRegistration.h"
#include "devices/midi/DevicesMidiRegistration.h"
#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PEffectUtilities.h"
#include "midi/effects/PMidiCableSockets.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/trackcontrol/CtmEffect.h"

namespace lumetra {

RegistrationTable& midiEffectsRegistrationTable()
{
    // A local static is built once, on the first call, so the order in which source files are
    // initialised does not matter for the tables named here.
    static RegistrationTable table("midi_effects", {&devicesRegistrationTable(), &devicesMidiRegistrationTable()},
                                   {&registerMidiEffectClasses, &registerTimedMidiEffectClasses, &registerMidiEffectPluginClasses,
                                    &registerMidiEffectValueClasses,
                                    &registerEffectUtilityClasses, &registerMidiCableSocketClasses, &registerBuiltinMidiEffects,
                                    &registerTrackControlClasses});
    return table;
}

void registerMidiEffects() { midiEffectsRegistrationTable().run(); }

} // namespace lumetra
