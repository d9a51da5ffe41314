#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& devicesMidiEditorsRegistrationTable();
// Registers the layers below, then the bank and preset editors, which the setup window's
// "Patch Banks" page and the MIDI message banks make from then on.
void registerDevicesMidiEditors();
} // namespace lumetra
