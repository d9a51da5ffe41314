/*
 * Lists the network library's registration functions in one table, which names the messaging and
 * settings tables as the ones it builds on. Callers either run it through registerNetwork or fetch
 * the table itself to name it as a dependency of their own.
 */
#include "network/NetworkRegistration.h"

#include "foundation/messaging/MessagingRegistration.h"
#include "foundation/settings/SettingsRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerStreamNetworkClasses();
void registerHttpHandlerClasses();
void registerWebServerClasses();
void registerPeerMessengerClasses();
void registerFtpClasses();
void registerFtpHandlerClasses();

RegistrationTable& networkRegistrationTable()
{
    // Built on the first call and kept for the process, so every caller gets the same table. The
    // function list is the run order; a new unit goes after the units that hold its base classes.
    static RegistrationTable table("network", {&messagingRegistrationTable(), &settingsRegistrationTable()},
                                   {
                                       &registerStreamNetworkClasses,
                                       &registerHttpHandlerClasses,
                                       &registerWebServerClasses,
                                       &registerPeerMessengerClasses,
                                       &registerFtpClasses,
                                       &registerFtpHandlerClasses,
                                   });
    return table;
}

void registerNetwork() { networkRegistrationTable().run(); }

} // namespace lumetra
