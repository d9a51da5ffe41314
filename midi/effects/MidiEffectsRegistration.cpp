#include "midi/effects/MidiEffectsRegistration.h"

#include "devices/DevicesRegistration.h"
#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PEffectUtilities.h"
#include "midi/effects/PMidiCableSockets.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectValues.h"

namespace lumetra {

RegistrationTable& midiEffectsRegistrationTable()
{
    static RegistrationTable table("midi_effects", {&devicesRegistrationTable()},
                                   {&registerMidiEffectClasses, &registerTimedMidiEffectClasses, &registerMidiEffectValueClasses,
                                    &registerEffectUtilityClasses, &registerMidiCableSocketClasses, &registerBuiltinMidiEffects});
    return table;
}

void registerMidiEffects() { midiEffectsRegistrationTable().run(); }

} // namespace lumetra
