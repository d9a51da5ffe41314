#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& scoreSettingsRegistrationTable();
// Registers the layers below, then the score settings sets.
void registerScoreSettings();
} // namespace lumetra
