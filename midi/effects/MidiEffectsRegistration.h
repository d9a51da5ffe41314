#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& midiEffectsRegistrationTable();
// Registers the layers below, then the MIDI effect nodes and their slot values.
void registerMidiEffects();

} // namespace lumetra
