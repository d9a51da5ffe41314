/*
 * Collects the registration functions of the surface remotes in one table, next to the two tables
 * it names as dependencies, the generic remotes' and the mixer tracks'. Asking for the table only
 * builds it; the functions are started through its run().
 */
#include "devices/remote/surfaces/SurfacesRegistration.h"

#include "devices/remote/DevicesRemoteRegistration.h"
#include "devices/remote/surfaces/PHuiRemote.h"
#include "devices/remote/surfaces/PKestraneBanks.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PMackieRemoteBank.h"
#include "devices/remote/surfaces/PPageGroupRemote.h"
#include "devices/remote/surfaces/PUS428Remote.h"
#include "mixer/track/MixerTrackRegistration.h"

namespace lumetra {

RegistrationTable& devicesRemoteSurfacesRegistrationTable()
{
    // Built on the first call and kept until the program ends, so every caller gets the same table
    // whatever order the files' statics start in. Keep each hooks function after the classes
    // function of its surface when adding a line.
    static RegistrationTable table("devices_remote_surfaces",
                                   {&devicesRemoteRegistrationTable(), &mixerTrackRegistrationTable()},
                                   {
                                       &registerPageGroupRemoteClasses,
                                       &registerMackieRemoteBankClasses,
                                       &registerMackieRemoteClasses,
                                       &registerMackieRemoteHooks,
                                       &registerHuiRemoteClasses,
                                       &registerHuiRemoteHooks,
                                       &registerKestraneBankClasses,
                                       &registerKestraneRemoteClasses,
                                       &registerKestraneRemoteHooks,
                                       &registerUS428RemoteClasses,
                                       &registerUS428RemoteHooks,
                                   });
    return table;
}

void registerDevicesRemoteSurfaces() { devicesRemoteSurfacesRegistrationTable().run(); }

} // namespace lumetra
