/*
 * Names the MIDI data library's registration functions and the two tables it depends on, and runs
 * them as one table.
 */
#include "midi/data/MidiDataRegistration.h"

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "midi/data/MSmfEvent.h"
#include "midi/data/PSmfEvent.h"
#include "midi/data/TControllerLaneDef.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "model/ModelRegistration.h"

namespace lumetra {

// Declared by hand because the included headers do not offer them; the signatures must match the
// definitions.
void registerMidiPartClasses();
void registerMidiCommandClasses();

RegistrationTable& midiDataRegistrationTable()
{
    // Built on the first call, so it does not depend on the initialization order of other files'
    // globals.
    static RegistrationTable table("midi_data", {&modelRegistrationTable(), &midiSetupRegistrationTable()},
                                   {&registerMidiEventKinds, &registerMidiPartNodeClasses, &registerMidiPartClasses,
                                    &registerSmfEventClasses, &registerSmfPlaybackEventClasses, &registerMidiCommandClasses,
                                    &registerControllerLaneClasses});
    return table;
}

void registerMidiData() { midiDataRegistrationTable().run(); }

} // namespace lumetra
