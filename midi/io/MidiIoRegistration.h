#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& midiIoRegistrationTable();
// Registers the layers below, then the MIDI interface and its sockets.
void registerMidiIo();
} // namespace lumetra
