#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& midiFunctionsRegistrationTable();
// Installs the MIDI functions' operations on MIDI parts and tracks.
void registerMidiFunctions();

} // namespace lumetra
