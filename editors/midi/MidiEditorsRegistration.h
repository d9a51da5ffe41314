#pragma once
// The registration table of the MIDI editors' library.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& midiEditorsRegistrationTable();
void registerMidiEditors();

} // namespace lumetra
