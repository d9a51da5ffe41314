#pragma once
// The score's data kept in the project: score events, their records and commands, and
// the score fonts.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& scoreDataRegistrationTable();
void registerScoreData();

} // namespace lumetra
