#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& drawRegistrationTable();
// Registers the layers below, then every unit of the drawing library.
void registerDraw();
} // namespace lumetra
