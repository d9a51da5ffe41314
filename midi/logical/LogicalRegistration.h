#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& logicalRegistrationTable();
// Registers the layers below, then the logical editor's tokens, values and preset, and
// fills the tables' display texts (on the main thread, before any preset serves live input).
void registerLogical();
} // namespace lumetra
