#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& printRegistrationTable();
// Registers the layers below, then the printer, its settings record and the page setup.
void registerPrint();
} // namespace lumetra
