#pragma once
// The registration table of the preference manager and the edit modifiers.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& preferencesRegistrationTable();
void registerPreferences();

} // namespace lumetra
