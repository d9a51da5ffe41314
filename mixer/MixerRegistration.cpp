#include "mixer/MixerRegistration.h"

#include "devices/DevicesRegistration.h"
#include "mixer/model/PDeviceChannelValue.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/model/PMixerGroup.h"
#include "mixer/model/PMixerGroupValue.h"

namespace lumetra {

RegistrationTable& mixerRegistrationTable()
{
    static RegistrationTable table("mixer", {&devicesRegistrationTable()},
                                   {
                                       &registerMixerChannelClasses,
                                       &registerMixerDeviceClasses,
                                       &registerDeviceChannelValueClasses,
                                       &registerMixerGroupClasses,
                                       &registerMixerGroupValueClasses,
                                   });
    return table;
}

void registerMixer() { mixerRegistrationTable().run(); }

} // namespace lumetra
