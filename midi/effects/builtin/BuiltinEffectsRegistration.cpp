/*
 * Gathers the registration functions of six built-in effect classes in one table and runs that
 * table on request.
 */
#include "midi/effects/builtin/BuiltinEffectsRegistration.h"

#include "foundation/object/Registration.h"
#include "midi/effects/MidiEffectsRegistration.h"
#include "midi/effects/builtin/ArpSettings.h"
#include "midi/effects/builtin/AutoPanner.h"
#include "midi/effects/builtin/ChordProcessor.h"
#include "midi/effects/builtin/HmtProcessor.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "midi/effects/builtin/MidiEcho.h"

namespace lumetra {

RegistrationTable& midiEffectsBuiltinRegistrationTable()
{
    // A function-local static is built on the first call, so the framework's table, named here as
    // the prerequisite, is obtained without relying on initialisation order between source files.
    static RegistrationTable table("midi_effects_builtin", {&midiEffectsRegistrationTable()},
                                   {&registerMidiEchoClass, &registerAutoPannerClass, &registerArpSettingsClasses,
                                    &registerMidiArpeggiatorClass, &registerChordProcessorClass, &registerHmtProcessorClass});
    return table;
}

void registerMidiEffectsBuiltin() { midiEffectsBuiltinRegistrationTable().run(); }

} // namespace lumetra
