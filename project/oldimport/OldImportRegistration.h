#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& oldImportRegistrationTable();
// Registers the layers below, then the song and arrangement filters of the older
// generation (their start-up step lists them with the converter).
void registerOldImport();
} // namespace lumetra
