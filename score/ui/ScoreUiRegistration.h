#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& scoreUiRegistrationTable();
// Registers the layers below, then the score editor's interface classes.
void registerScoreUi();
} // namespace lumetra
