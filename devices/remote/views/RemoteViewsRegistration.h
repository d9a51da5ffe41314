/*
 * Offers the remote views' registration table and the call that runs it.
 */
#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& devicesRemoteViewsRegistrationTable();
void registerDevicesRemoteViews();

} // namespace lumetra
