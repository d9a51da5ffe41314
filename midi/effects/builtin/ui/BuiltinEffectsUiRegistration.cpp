/*
 * Ties the keyboard, preset and arpeggiator panel hooks of the effects' user interface into one
 * registration table, which also names the three tables it builds on. Running that table is the
 * single entry point for making them available.
 */
#include "midi/effects/builtin/ui/BuiltinEffectsUiRegistration.h"

#include "editors/midi/MidiEditorsRegistration.h"
#include "framework/presets/PresetControlsRegistration.h"
#include "midi/effects/builtin/BuiltinEffectsRegistration.h"
#include "midi/effects/builtin/ui/PArpeggiatorDialog.h"
#include "midi/effects/builtin/ui/PEffectKeyboardView.h"
#include "midi/effects/builtin/ui/PEffectPresetValue.h"

namespace lumetra {

RegistrationTable& builtinEffectsUiRegistrationTable()
{
    // Built on the first call and shared by later ones, so the other tables are reached through
    // their functions and not through globals whose construction order is unspecified.
    static RegistrationTable table("midi_effects_builtin_ui",
                                   {&midiEffectsBuiltinRegistrationTable(), &midiEditorsRegistrationTable(),
                                    &presetControlsRegistrationTable()},
                                   {&registerEffectKeyboardViewClass, &installEffectKeyboards, &installEffectPresets,
                                    &registerArpeggiatorDialogClass, &installArpeggiatorPanel});
    return table;
}

void registerBuiltinEffectsUi() { builtinEffectsUiRegistrationTable().run(); }

} // namespace lumetra
