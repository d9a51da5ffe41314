/*
 * Gathers the mixer layer's class registration into one table that names the devices table as its
 * prerequisite. registerMixer() fetches that table and runs it, while the register functions are
 * passed by address and not called during the table's setup. A new mixer class needs its register
 * function in this list, or the run will not reach it.
 */
#include "mixer/MixerRegistration.h"

#include "devices/DevicesRegistration.h"
#include "mixer/model/PDeviceChannelValue.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/model/PMixerGroup.h"
#include "mixer/model/PMixerGroupValue.h"
#include "mixer/ui/AOperatorViews.h"
#include "mixer/ui/AOpEditor.h"
#include "mixer/ui/AOperatorWindow.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "mixer/ui/PDbValue.h"
#include "mixer/ui/PMixerSet.h"
#include "mixer/ui/ZOVBusValue.h"
#include "mixer/ui/ZOVEffectTypeValue.h"
#include "mixer/ui/ZOVFreqValue.h"
#include "mixer/ui/ZOVGainValue.h"
#include "mixer/ui/ZOVMeterValue.h"
#include "mixer/ui/ZOVPanValue.h"
#include "mixer/ui/ZOVPanVolumeValue.h"
#include "mixer/ui/ZOVQValue.h"
#include "mixer/ui/ZOVVolumeValue.h"

namespace lumetra {

RegistrationTable& mixerRegistrationTable()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // arrive together. Calling devicesRegistrationTable() inside the initializer makes that table
    // exist before this one, whatever order the globals of different source files are initialized
    // in.
    static RegistrationTable table("mixer", {&devicesRegistrationTable()},
                                   {
                                       &registerMixerChannelClasses,
                                       &registerMixerDeviceClasses,
                                       &registerDeviceChannelValueClasses,
                                       &registerMixerGroupClasses,
                                       &registerMixerGroupValueClasses,
                                       &registerPanVolumeValueClasses,
                                       &registerMeterValueClasses,
                                       &registerVolumeValueClasses,
                                       &registerPanValueClasses,
                                       &registerGainValueClasses,
                                       &registerFreqValueClasses,
                                       &registerQValueClasses,
                                       &registerBusValueClasses,
                                       &registerEffectTypeValueClasses,
                                       &registerDbValueClasses,
                                       &registerOperatorViewClasses,
                                       &registerOperatorWindowClass, &registerOperatorEditorClass,
                                       &registerSurroundViewClasses,
                                       &registerSurroundDisplayClass,
                                       &registerMixerSetClasses,
                                   });
    return table;
}

// Each call reaches the same table object, so whatever state the table keeps from one run is still
// there for the next.
void registerMixer() { mixerRegistrationTable().run(); }

} // namespace lumetra
