/*
 * Holds the transport library's registration table, which names the messaging table as its
 * prerequisite and lists the unit functions base first; registerTransport runs it.
 */
#include "transport/TransportRegistration.h"

#include "foundation/messaging/MessagingRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerTimeValueClasses();
void registerRefClockClasses();
void registerTimerClasses();
void registerClockClasses();
void registerTransportBaseClasses();
void registerTransportClasses();

RegistrationTable& transportRegistrationTable()
{
    // Built on the first call and kept from then on, so it does not depend on the order in which
    // other units' statics are set up. A new unit goes below the one that registers its base
    // class.
    static RegistrationTable table("transport", {&messagingRegistrationTable()},
                                   {
                                       &registerTimeValueClasses,
                                       &registerRefClockClasses,
                                       &registerTimerClasses,
                                       &registerClockClasses,
                                       &registerTransportBaseClasses,
                                       &registerTransportClasses,
                                   });
    return table;
}

void registerTransport() { transportRegistrationTable().run(); }

} // namespace lumetra
