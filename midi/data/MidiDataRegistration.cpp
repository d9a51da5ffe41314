#include "midi/data/MidiDataRegistration.h"

#include "model/ModelRegistration.h"

namespace lumetra {

void registerMidiPartClasses();

RegistrationTable& midiDataRegistrationTable()
{
    static RegistrationTable table("midi_data", {&modelRegistrationTable()}, {&registerMidiPartClasses});
    return table;
}

void registerMidiData() { midiDataRegistrationTable().run(); }

} // namespace lumetra
