#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

// The pool's video clips and the filter that makes them from paths.
RegistrationTable& videoClipsRegistrationTable();
void registerVideoClips();

} // namespace lumetra
