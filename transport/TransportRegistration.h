#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& transportRegistrationTable();
// Registers the layers below, then every unit of the transport library.
void registerTransport();
} // namespace lumetra
