/*
 * Lists the class and hook registrations of the remote devices in one table and runs that table on
 * request. The table names the MIDI device table as a prerequisite, because classes here, such as
 * the joystick, take a MIDI class record as their parent.
 */
#include "devices/remote/DevicesRemoteRegistration.h"

#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/remote/PJoystickDevice.h"
#include "devices/remote/PPageGroupRemoteBank.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"

namespace lumetra {

RegistrationTable& devicesRemoteRegistrationTable()
{
    // Built on the first call and kept for good; each later caller gets the same object by
    // reference.
    static RegistrationTable table("devices_remote", {&devicesMidiRegistrationTable()},
                                   {
                                       &registerRemoteControlMapClasses,
                                       &registerRemoteBankClasses,
                                       &registerPageGroupClasses,
                                       &registerPageGroupBankClasses,
                                       &registerUniRemoteClasses,
                                       &registerUniRemoteHooks,
                                       &registerJoystickDeviceClasses,
                                       &registerJoystickDeviceHooks,
                                   });
    return table;
}

void registerDevicesRemote() { devicesRemoteRegistrationTable().run(); }

} // namespace lumetra
