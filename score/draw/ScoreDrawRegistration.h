#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& scoreDrawRegistrationTable();
// Registers the layers below, then the score drawing layer's classes.
void registerScoreDraw();
} // namespace lumetra
