#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& devicesMidiRegistrationTable();
// Registers the layers below, then the MIDI driver's classes and its start-up hook.
void registerDevicesMidi();
} // namespace lumetra
