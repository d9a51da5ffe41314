#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& frameworkRegistrationTable();
// Registers the layers below, then the actions, processors, models, documents,
// selections and the value proxy.
void registerFramework();
} // namespace lumetra
