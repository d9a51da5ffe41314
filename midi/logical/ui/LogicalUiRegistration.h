#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& logicalUiRegistrationTable();
// Registers the logical editor's model and the controls below it, then the in-place menu
// selector and the tokens' operand editors.
void registerLogicalUi();
} // namespace lumetra
