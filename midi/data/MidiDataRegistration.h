#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& midiDataRegistrationTable();
// Registers the layers below, then every unit of the MIDI data library.
void registerMidiData();
} // namespace lumetra
