#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& projectFilterRegistrationTable();
// Registers the layers below, then the start-up hook through which the application's
// project filter handler hears of the component classes.
void registerProjectFilter();
} // namespace lumetra
