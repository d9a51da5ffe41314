#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& messagingRegistrationTable();
// Registers the layers below, then every unit of the messaging library, and gives the
// run-loop step its message delivery.
void registerMessaging();
} // namespace lumetra
