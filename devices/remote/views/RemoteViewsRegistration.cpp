/*
 * Gathers what the remote views need at start-up into one registration table and runs it on
 * request. The table names two others, for the remote devices and the MIDI views, beside its own
 * functions.
 */
#include "devices/remote/views/RemoteViewsRegistration.h"

#include "devices/midi/views/MidiViewsRegistration.h"
#include "devices/remote/DevicesRemoteRegistration.h"
#include "devices/remote/views/PJoystickSetupView.h"
#include "devices/remote/views/PUniBankEntryListView.h"
#include "devices/remote/views/PUniCtrlEntryListView.h"
#include "devices/remote/views/PUniRemoteContainerView.h"
#include "devices/remote/views/PUniRemoteWindows.h"

namespace lumetra {

RegistrationTable& devicesRemoteViewsRegistrationTable()
{
    // Built on the first call and kept as a local static, so it does not depend on the order in
    // which globals of different files are initialised. The functions register classes or install
    // view makers; a new remote view with a class record needs its function in this list.
    static RegistrationTable table("devices_remote_views",
                                   {&devicesRemoteRegistrationTable(), &devicesMidiViewsRegistrationTable()},
                                   {
                                       &registerCtrlEntryListClasses,
                                       &registerBankEntryListClasses,
                                       &registerUniRemoteContainerClasses,
                                       &registerUniRemoteWindowClasses,
                                       &installUniRemoteViewMaker,
                                       &registerJoystickSetupClasses,
                                       &installJoystickPageMaker,
                                   });
    return table;
}

void registerDevicesRemoteViews() { devicesRemoteViewsRegistrationTable().run(); }

} // namespace lumetra
