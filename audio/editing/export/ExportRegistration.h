#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioEditingExportRegistrationTable();
// Registers the layers below, then the region XML filters and their start-up hook.
void registerAudioEditingExport();
} // namespace lumetra
