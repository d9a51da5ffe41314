#pragma once
// The registration table of the event editor framework.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& eventFrameworkRegistrationTable();
void registerEventFramework();

} // namespace lumetra
