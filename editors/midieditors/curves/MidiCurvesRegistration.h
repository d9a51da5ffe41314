/*
 * Declares the curve classes' registration table and the call that runs it.
 */
#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& midiCurvesRegistrationTable();
void registerMidiCurves();

} // namespace lumetra
