#include "midi/tracks/PMidiMixerDevice.h"

#include "devices/core/PStudio.h"
#include "foundation/object/FInitializer.h"
#include "mixer/model/PMixerChannel.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace {

bool gInStudio = false;

bool startupHook()
{
    PMidiMixerDevice::startup();
    return true;
}

} // namespace

PMidiMixerDevice::PMidiMixerDevice() : PMixerDevice("Midi Mixer") {}

PMidiMixerDevice::~PMidiMixerDevice() = default;

PMidiMixerDevice& PMidiMixerDevice::instance()
{
    // Never destroyed: tracks and windows may still name it while the process ends.
    static PMidiMixerDevice* device = new PMidiMixerDevice;
    return *device;
}

bool PMidiMixerDevice::startup()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio || gInStudio)
        return false;
    PMidiMixerDevice& device = instance();
    device.retain();
    studio->addDevice(&device, kStudioFlags);
    gInStudio = true;
    return true;
}

void PMidiMixerDevice::resetForTesting()
{
    PMidiMixerDevice& device = instance();
    while (device.getChannelCount() > 0)
        device.removeMidiChannel(device.getChannel(device.getChannelCount() - 1));
}

bool PMidiMixerDevice::addMidiChannel(PDeviceNode* channel)
{
    if (!channel || containsChannel(channel))
        return false;
    channel->retain();
    // Joining the list numbers the node's name among its new siblings; the name the user
    // sees (and the track follows) stays.
    auto* mixerChannel = dynamic_cast<PMixerChannel*>(channel);
    const CmStr shown = mixerChannel ? mixerChannel->getName() : CmStr();
    if (!insertChannelSorted(channel)) {
        channel->release();
        return false;
    }
    if (mixerChannel && mixerChannel->getName().compare(shown) != 0)
        mixerChannel->getNameValue().setText(shown.text());
    return true;
}

bool PMidiMixerDevice::removeMidiChannel(PDeviceNode* channel)
{
    if (!channel || !containsChannel(channel) || !removeChannel(channel))
        return false;
    channel->release();
    return true;
}

void registerMidiMixerDeviceClasses()
{
    registerClass<PMidiMixerDevice>(PMixerDevice::classRecord(), &createDefaultInstance<PMidiMixerDevice>);
    static FInitializer startup(&startupHook, "Midi Mixer");
}

} // namespace lumetra
