/*
 * Builds one static table that holds the registration functions of the device layer's classes and
 * the tables of the three layers beneath it: framework, playback and engine. registerDevices runs
 * that table, while code that needs the table itself gets it by reference from the accessor. The
 * functions are defined beside the classes they register, as registerBusOperatorClasses is in
 * ABusOps.cpp, so a new group of classes needs its header included here and its function added to
 * the list.
 */
#include "devices/DevicesRegistration.h"
#include "engine/EngineRegistration.h"

#include "devices/audio/ABusOps.h"
#include "devices/audio/AMasterInsert.h"
#include "devices/audio/AOperator.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOpNativePresets.h"
#include "devices/audio/AOpSurround.h"
#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PEventQueueLocked.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PParameter.h"
#include "devices/core/PPort.h"
#include "devices/core/PHostPresets.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PStudio.h"
#include "devices/core/PStudioSetup.h"
#include "devices/ui/PMidiPortSelector.h"
#include "devices/ui/PPendingConnections.h"
#include "devices/ui/PPortValue.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "framework/FrameworkRegistration.h"
#include "model/playback/PlaybackRegistration.h"

namespace lumetra {

// A function-local static is built on the first call, so the table can be used whatever order the
// globals of other units are initialised in, and concurrent first calls still build it once.
RegistrationTable& devicesRegistrationTable()
{
    // The first inner braces call the accessors of the lower tables, so those exist before this
    // one is constructed. A lower accessor must not call back into this one: re-entering the
    // initialisation of a static is undefined behaviour. The second braces pass only function
    // addresses.
    static RegistrationTable table("devices", {&frameworkRegistrationTable(), &playbackRegistrationTable(), &engineRegistrationTable()},
                                   {
                                       &registerDeviceNodeClasses,
                                       &registerDeviceTreeClasses,
                                       &registerDeviceClasses,
                                       &registerChannelClasses,
                                       &registerPortClasses,
                                       &registerMidiEventClasses,
                                       &registerMidiPortClasses,
                                       &registerEventQueueLockedClasses,
                                       &registerPresetBankClasses, &registerHostPresetsClass,
                                       &registerParameterClasses,
                                       &registerPresetChoiceClasses,
                                       &registerStudioClasses,
                                       &registerPanelMakerClasses,
                                       &registerStudioSetupClasses,
                                       &registerPortValueClasses,
                                       &registerMidiPortSelectorClasses,
                                       &registerPendingConnectionsClasses,
                                       &registerStudioSetupDialogClasses,
                                       &registerAudioOperatorClasses,
                                       &registerSurroundOperatorClasses,
                                       &registerBusOperatorClasses,
                                       &registerMasterInsertClasses,
                                       &registerOperatorContainerClasses,
                                       &registerNativePresetClasses,
                                   });
    return table;
}

// Can be the first call into this layer, since the accessor builds the table on demand.
void registerDevices() { devicesRegistrationTable().run(); }

} // namespace lumetra
