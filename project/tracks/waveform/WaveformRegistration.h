#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& waveformRegistrationTable();
// Registers the layers below, then places the start-up hook "PAudioImage" that files the
// "Interpolate Audio Images" option.
void registerWaveform();
} // namespace lumetra
