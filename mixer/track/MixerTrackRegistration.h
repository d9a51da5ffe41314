#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& mixerTrackRegistrationTable();
// Registers the layers below, then the track mixer's device, sets and windows, and
// installs their makers.
void registerMixerTrack();

} // namespace lumetra
