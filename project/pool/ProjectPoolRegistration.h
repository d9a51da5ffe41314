#pragma once
// The registration table of the pool window's classes: the informer, the status strip and the time dialog.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& projectPoolRegistrationTable();
void registerProjectPool();

} // namespace lumetra
