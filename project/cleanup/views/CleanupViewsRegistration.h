#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& projectCleanupViewsRegistrationTable();
// Registers the layers below, then the clean-up dialog's classes.
void registerProjectCleanupViews();
} // namespace lumetra
