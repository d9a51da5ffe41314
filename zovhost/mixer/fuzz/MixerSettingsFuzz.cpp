// Mixer settings files come from other people: any bytes load harmlessly through every
// load command into a mixer with a mono and a stereo channel (no plug-in is listed, so
// none loads).
#include <cstddef>
#include <cstdint>

#include "platform/dialogs/Alerts.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static dialogs::ScriptedAlerts alerts;
    static const bool registered = [] {
        registerZovHost();
        dialogs::setAlertBackend(&alerts);
        return true;
    }();
    (void)registered;
    if (size > 400000)
        return 0;
    auto* mixer = new ZOVMixerDevice();
    ZOVChannel* mono = mixer->createChannel(1, false, false);
    ZOVChannel* stereo = mixer->createChannel(2, false, true);
    if (mono)
        mono->getSelectionValue().setValue(1);
    if (stereo)
        stereo->getSelectionValue().setValue(1);
    for (int32_t tag : {ZOVMixerDevice::kLoadSelectedChannels, ZOVMixerDevice::kLoadMasterSendsSynths,
                        ZOVMixerDevice::kLoadMasterFx, ZOVMixerDevice::kLoadAllSettings})
        mixer->readSettingsFile(tag, data, size);
    alerts.clear();
    mixer->release();
    return 0;
}
