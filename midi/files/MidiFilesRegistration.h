#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& midiFilesRegistrationTable();
// Registers the layers below, then every unit of the MIDI file library.
void registerMidiFiles();
} // namespace lumetra
