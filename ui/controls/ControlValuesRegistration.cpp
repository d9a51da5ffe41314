/*
 * Puts the value classes into a table that runs after the messaging table it names.
 */
#include "ui/controls/ControlValuesRegistration.h"

#include "foundation/messaging/MessagingRegistration.h"
#include "ui/controls/UValue.h"

namespace lumetra {

RegistrationTable& controlValuesRegistrationTable()
{
    // Built on the first call, whatever order files initialise in.
    static RegistrationTable table("control_values", {&messagingRegistrationTable()}, {&registerValueClasses});
    return table;
}

void registerControlValues() { controlValuesRegistrationTable().run(); }

} // namespace lumetra
