#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& exportViewsRegistrationTable();
// Registers the layers below, then the option dialog; the engines and the ID3 tag make
// their views from then on.
void registerExportViews();
} // namespace lumetra
