#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& controlValuesRegistrationTable();
// Registers the layers below, then the value classes.
void registerControlValues();
} // namespace lumetra
