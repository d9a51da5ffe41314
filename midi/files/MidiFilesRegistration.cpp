/*
 * Builds one registration table on first use, linking the MIDI tracks table to the filter's
 * registration, and runs it.
 */
#include "midi/files/MidiFilesRegistration.h"

#include "midi/files/MMidiFilter.h"
#include "midi/tracks/MidiTracksRegistration.h"

namespace lumetra {

RegistrationTable& midiFilesRegistrationTable()
{
    static RegistrationTable table("midi_files", {&midiTracksRegistrationTable()}, {&registerMidiFileFilterClasses});
    return table;
}

void registerMidiFiles() { midiFilesRegistrationTable().run(); }

} // namespace lumetra
