#pragma once
// The marker track's views, registered in a fixed order after the track list's.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& markerViewsRegistrationTable();
void registerMarkerViews();

} // namespace lumetra
