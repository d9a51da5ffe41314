#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& logicalUiRegistrationTable();
// Registers the logical editor's model and controls, then the in-place menu selector.
void registerLogicalUi();
} // namespace lumetra
