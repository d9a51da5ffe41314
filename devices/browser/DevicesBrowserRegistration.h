#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& devicesBrowserRegistrationTable();
// Registers the layers below, then every unit of the device browser library.
void registerDevicesBrowser();
} // namespace lumetra
