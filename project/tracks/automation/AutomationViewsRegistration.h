#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& automationViewsRegistrationTable();
// Registers the layers below, then the automation lane's row views.
void registerAutomationViews();
} // namespace lumetra
