/*
 * Builds the one registration table of the logical editor and runs it. The table names the tables
 * of the layers it builds on and then its own steps: the value, condition, action and preset
 * classes, the display texts, the file types and the two installers.
 */
#include "midi/logical/LogicalRegistration.h"

#include "midi/data/MidiDataRegistration.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LeScript.h"
#include "midi/effects/MidiEffectsRegistration.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/PTransformEffect.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "transport/values/ValuesRegistration.h"

namespace lumetra {

// The table is a local static, built on the first call and shared by all later ones, so other
// tables can name it as a dependency whatever the order in which source files are initialised.
RegistrationTable& logicalRegistrationTable()
{
    static RegistrationTable table("midi_logical", {&midiDataRegistrationTable(), &midiSetupRegistrationTable(), &midiEffectsRegistrationTable(),
                                                    &transportValuesRegistrationTable()},
                                   {
                                       &registerLogicalScriptClasses,
                                       &registerLogicalConditionClasses,
                                       &registerLogicalActionClasses,
                                       &registerLogicalPresetClasses,
                                       &leInitTableTexts,
                                       &registerLogicalPresetFileTypes,
                                       &LeInputTransformer::install,
                                       &PTransformEffect::install,
                                   });
    return table;
}

void registerLogical() { logicalRegistrationTable().run(); }

} // namespace lumetra
