#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& midiTracksRegistrationTable();
// Registers the layers below, then every unit of the MIDI tracks library.
void registerMidiTracks();
} // namespace lumetra
