#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& controlsRegistrationTable();
// Registers the layers below, then the value and control classes.
void registerControls();
} // namespace lumetra
