#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& oldImportMixmapViewsRegistrationTable();
// Registers the layers below, then the mixer map panel, which the map nodes open from here on.
void registerOldImportMixmapViews();
} // namespace lumetra
