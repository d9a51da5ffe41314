#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& midiDevicesRegistrationTable();
// Registers the layers below, then the default MIDI ports and the MIDI clock generator
// with their start-up hooks.
void registerMidiDevices();
} // namespace lumetra
