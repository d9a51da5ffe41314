#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& devicesTransportRegistrationTable();
// Registers the layers below, then the transport device's class.
void registerDevicesTransport();
} // namespace lumetra
