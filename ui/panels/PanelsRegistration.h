#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& panelsRegistrationTable();
// Registers the layers below, then the about box, the progression display, the threads
// panel and the dock tile.
void registerPanels();
} // namespace lumetra
