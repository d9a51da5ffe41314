/*
 * Ties the class registrations and start-up hooks of this layer into one table, together with the
 * tables of the layers it builds on. The functions in the unnamed namespace are the entries that
 * have no registration function elsewhere; the table holds pointers to them, and running it is
 * what puts them to work. A class added to this layer needs its function in that list, or it is
 * not registered through this table.
 */
#include "zovhost/ZovHostRegistration.h"

#include "audio/AudioRegistration.h"
#include "devices/DevicesRegistration.h"
#include "foundation/components/ComponentsRegistration.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "framework/presets/PresetControlsRegistration.h"
#include "mixer/MixerRegistration.h"
#include "mixer/ui/AOperatorViews.h"
#include "model/ModelRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/ZovMixerSetValue.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/ZOVParamValue.h"
#include "zovhost/player/AOpProcess.h"

namespace lumetra {

namespace {

void registerFxManagerClasses()
{
    registerClass<AFxManager>(CmObject::classRecord(), &createDefaultInstance<AFxManager>);
    // Being a static local, the initializer is constructed on the first call alone, however often
    // the function runs, and it lives until the program ends.
    static FInitializer fileTypes(&AFxManager::initFileTypes, "AFxManager");
}

void registerEffectInstanceClasses()
{
    registerClass<ANEffect>(PDeviceNode::classRecord(), &createDefaultInstance<ANEffect>);
    registerZovParamValueClass();
}

// A box of a send or insert slot in the operator graph opens the mixer's effects window.
void installOperatorViewHooks()
{
    setOperatorEffectsWindowOpener([](int32_t request) {
        // The mixer is looked up at each request and not when the hook is installed, so the hook
        // can be set before a mixer exists; a request without one is dropped.
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            mixer->openWindow(request);
    });
}

void registerHostBussesClasses()
{
    // An object made through this record is a plain AHostBusses. It does not become the one that
    // get() returns, which only createInstance sets.
    registerClass<AHostBusses>(CmObject::classRecord(), &createDefaultInstance<AHostBusses>);
}

} // namespace

RegistrationTable& zovHostRegistrationTable()
{
    // Built on the first call. The functions of the other tables are called while the list is
    // formed, so this table does not depend on the order in which source files initialise their
    // globals.
    static RegistrationTable table("zovhost", {&devicesRegistrationTable(), &componentsRegistrationTable(), &mixerRegistrationTable(),
                                    &audioRegistrationTable(), &audioTracksRegistrationTable(), &modelRegistrationTable(),
                                    &preferencesRegistrationTable(), &presetControlsRegistrationTable()},
                                   {&registerFxManagerClasses, &registerEffectInstanceClasses,
                                    &registerHostBussesClasses, &registerZovChannelClasses, &registerZovMixerDeviceClasses, &registerMixerSetValueClasses, &registerZovSynthDeviceClasses, &registerZovSynthRackClasses,
                                    &registerZovDeckClasses, &registerStreamPlayerClasses, &installOperatorViewHooks});
    return table;
}

void registerZovHost() { zovHostRegistrationTable().run(); }

} // namespace lumetra
