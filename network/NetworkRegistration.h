#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& networkRegistrationTable();
// Registers the layers below, then every unit of the network library.
void registerNetwork();
} // namespace lumetra
