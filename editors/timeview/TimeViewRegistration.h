#pragma once
// The registration table of the time-based editor framework's base: the time scale and
// its values, the time view and the time edit controller.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& timeViewRegistrationTable();
void registerTimeView();

} // namespace lumetra
