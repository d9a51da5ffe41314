#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& curveViewsRegistrationTable();
// Registers the layers below, then the curve view classes.
void registerCurveViews();
} // namespace lumetra
