#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& componentsRegistrationTable();
// Registers the layers below, then the module and component classes, and gives the
// component manager its modules.
void registerComponents();
} // namespace lumetra
