#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& trackPanelsRegistrationTable();
// Registers the layers below, then the folder track's controller and the tap
// tempo dialog.
void registerTrackPanels();
} // namespace lumetra
