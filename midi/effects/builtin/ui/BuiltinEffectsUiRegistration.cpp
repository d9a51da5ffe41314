#include "midi/effects/builtin/ui/BuiltinEffectsUiRegistration.h"

#include "editors/midi/MidiEditorsRegistration.h"
#include "midi/effects/builtin/BuiltinEffectsRegistration.h"
#include "midi/effects/builtin/ui/PEffectKeyboardView.h"

namespace lumetra {

RegistrationTable& builtinEffectsUiRegistrationTable()
{
    static RegistrationTable table("midi_effects_builtin_ui",
                                   {&midiEffectsBuiltinRegistrationTable(), &midiEditorsRegistrationTable()},
                                   {&registerEffectKeyboardViewClass, &installEffectKeyboards});
    return table;
}

} // namespace lumetra
