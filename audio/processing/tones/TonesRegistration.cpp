/*
 * Joins the tone classes to the registration tables of the editing, host and MIDI setup layers
 * they depend on.
 */
#include "audio/processing/tones/TonesRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "zovhost/ZovHostRegistration.h"

namespace lumetra {

void registerGeneratorClasses();

RegistrationTable& audioTonesRegistrationTable()
{
    // Built on the first call, so other tables can refer to it regardless of static initialization
    // order across source files.
    static RegistrationTable table("audio_tones",
                                   {&audioEditingRegistrationTable(), &zovHostRegistrationTable(),
                                    &midiSetupRegistrationTable()},
                                   {&registerGeneratorClasses});
    return table;
}

void registerAudioTones() { audioTonesRegistrationTable().run(); }

} // namespace lumetra
