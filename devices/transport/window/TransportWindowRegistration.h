/*
 * Offers the panel's registration table and a call running it.
 */
#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& devicesTransportWindowRegistrationTable();
void registerDevicesTransportWindow();

} // namespace lumetra
