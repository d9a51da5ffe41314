/*
 * Ties the registration of the inter-application devices into one table, which names the host and
 * control tables it builds on and the two functions that register the device and window classes.
 */
#include "zovhost/rewire/ReWireRegistration.h"

#include "foundation/object/Registration.h"
#include "ui/controls/ControlsRegistration.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/rewire/SvRewireWindow.h"
#include "zovhost/rewire/ZOVReWireDevice.h"

namespace lumetra {

RegistrationTable& rewireRegistrationTable()
{
    // The static is built on the first call, so all callers share one table.
    static RegistrationTable table("zovhost_rewire", {&zovHostRegistrationTable(), &controlsRegistrationTable()},
                                   {&registerZovReWireDeviceClasses, &registerSvRewireWindowClasses});
    return table;
}

void registerReWire() { rewireRegistrationTable().run(); }

} // namespace lumetra
