#pragma once
// The registration table of the finder, its views and the file finder.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& finderRegistrationTable();
void registerFinder();

} // namespace lumetra
