/*
 * Ties the transport device's class and hook registration into one table that names the MIDI
 * device and transport value tables as its prerequisites.
 */
#include "devices/transport/DevicesTransportRegistration.h"

#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/transport/TransportDevice.h"
#include "transport/values/ValuesRegistration.h"

namespace lumetra {

RegistrationTable& devicesTransportRegistrationTable()
{
    // Built on the first call, so the order in which source files initialise their statics does
    // not matter.
    static RegistrationTable table("devices_transport",
                                   {&devicesMidiRegistrationTable(), &transportValuesRegistrationTable()},
                                   {
                                       &registerTransportDeviceClasses,
                                       &registerTransportDeviceHooks,
                                   });
    return table;
}

void registerDevicesTransport() { devicesTransportRegistrationTable().run(); }

} // namespace lumetra
