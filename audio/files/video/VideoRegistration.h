#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

// The video file layer: files, streams, formats and the movie handler.
RegistrationTable& videoFileRegistrationTable();
void registerVideoFiles();

} // namespace lumetra
