#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

// The surface remotes' classes and their "Device Class" components.
RegistrationTable& devicesRemoteSurfacesRegistrationTable();
void registerDevicesRemoteSurfaces();

} // namespace lumetra
