#pragma once
// The registration table of the master track editor.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& masterTrackRegistrationTable();
void registerMasterTrack();

} // namespace lumetra
