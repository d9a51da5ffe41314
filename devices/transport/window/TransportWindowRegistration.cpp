/*
 * Ties the panel's class registration and its installation to one table that also names the
 * transport and skin tables it builds on.
 */
#include "devices/transport/window/TransportWindowRegistration.h"

#include "devices/transport/DevicesTransportRegistration.h"
#include "devices/transport/window/TransportWindow.h"
#include "ui/skin/SkinRegistration.h"

namespace lumetra {

RegistrationTable& devicesTransportWindowRegistrationTable()
{
    // Built on the first call; every later call gets the same object, so callers may keep the
    // reference.
    static RegistrationTable table("devices_transport_window",
                                   {&devicesTransportRegistrationTable(), &skinRegistrationTable()},
                                   {
                                       &registerTransportWindowClasses,
                                       &installTransportWindow,
                                   });
    return table;
}

void registerDevicesTransportWindow() { devicesTransportWindowRegistrationTable().run(); }

} // namespace lumetra
