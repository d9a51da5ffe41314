#pragma once
// The registration table of the mixdown export: the Wave encoder and the export job.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& projectExportRegistrationTable();
// Registers the layers below, then the export's classes, components and start-up hook.
void registerProjectExport();

} // namespace lumetra
