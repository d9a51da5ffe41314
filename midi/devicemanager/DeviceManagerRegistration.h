/*
 * Gives access to the device manager's registration table and runs it.
 */
#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& midiDeviceManagerRegistrationTable();
void registerMidiDeviceManager();

} // namespace lumetra
