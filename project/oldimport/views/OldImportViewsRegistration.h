#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& oldImportViewsRegistrationTable();
// Registers the layers below, then the arrangement selection panel, which becomes the song
// filter's way of asking which arrangement to import.
void registerOldImportViews();
} // namespace lumetra
