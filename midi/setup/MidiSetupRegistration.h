#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& midiSetupRegistrationTable();
// Registers the layers below, then every unit of the MIDI setup library.
void registerMidiSetup();
} // namespace lumetra
