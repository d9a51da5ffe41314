#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& devicesRegistrationTable();
// Registers the layers below, then the device nodes, trees, devices, ports, preset banks
// and the studio.
void registerDevices();

} // namespace lumetra
