#include "devices/DevicesRegistration.h"

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PPort.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "framework/FrameworkRegistration.h"

namespace lumetra {

RegistrationTable& devicesRegistrationTable()
{
    static RegistrationTable table("devices", {&frameworkRegistrationTable()},
                                   {
                                       &registerDeviceNodeClasses,
                                       &registerDeviceTreeClasses,
                                       &registerDeviceClasses,
                                       &registerChannelClasses,
                                       &registerPortClasses,
                                       &registerPresetBankClasses,
                                       &registerPresetChoiceClasses,
                                       &registerStudioClasses,
                                   });
    return table;
}

void registerDevices() { devicesRegistrationTable().run(); }

} // namespace lumetra
