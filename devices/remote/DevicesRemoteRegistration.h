/*
 * Declares the remote devices' registration table and the call that runs it.
 */
#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& devicesRemoteRegistrationTable();
void registerDevicesRemote();

} // namespace lumetra
