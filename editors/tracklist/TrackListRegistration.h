#pragma once
// The registration table of the project window's track view list.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& trackListRegistrationTable();
void registerTrackList();

} // namespace lumetra
