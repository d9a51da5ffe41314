/*
 * Builds real devices, channels and a window on process-wide singletons, so one scene can be alive
 * at a time. The constructor resets those singletons, fills both mixers, joins them under the
 * track mixer device and opens the window last. The other methods work on the `channels` array
 * filled there. The destructor closes the windows before it takes the devices apart, and resets
 * the singletons again for the next scene.
 */
#include "mixer/track/tests/TrackMixerScene.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "persistence/attributes/FAttributeList.h"

namespace lumetra::testing {

TrackMixerScene::TrackMixerScene(int32_t style)
{
    ChannelGainTable::resetForTesting();
    PMidiMixerDevice::resetForTesting();
    studio = new PStudio();
    audio = new PMixerDevice("ZOV Mixer");
    const char* audioNames[] = {"Guitar", "Vocals"};
    for (int32_t i = 0; i < 2; ++i) {
        auto* channel = new ZOVChannel(audioNames[i], audio, i, i == 1);
        // Audio takes the even offsets and MIDI the odd ones, so in id order the kinds alternate:
        // Guitar +0, Bass +1, Vocals +2, Strings +3. The array order differs: audio at 0 and 1,
        // MIDI at 2 and 3.
        channel->setChannelId((1u << 24) + uint32_t(i) * 2);
        audio->insertChannelSorted(channel);
        channels[i] = channel;
    }
    const char* midiNames[] = {"Bass", "Strings"};
    for (int32_t i = 0; i < 2; ++i) {
        auto* channel = new PMidiChannel();
        channel->setName(midiNames[i]);
        channel->setChannelId((1u << 24) + uint32_t(i) * 2 + 1);
        channel->queryParameterKind5(PMidiChannel::kVolumeTag)->setValue(100 - 20 * i);
        PMidiMixerDevice::instance().addMidiChannel(channel);
        // The scene gives up its own reference here, so the pointer kept in `channels` is
        // borrowed.
        channel->release();
        channels[2 + i] = channel;
    }
    device = new PTrackMixerDevice();
    // One reference goes with the studio; the one from `new` stays with the scene until its
    // destructor releases it. The same holds for `device`.
    audio->retain();
    studio->addDevice(audio, 7);
    device->retain();
    studio->addDevice(device, 7);
    device->addMember(audio);
    device->activatePorts();
    PTrackMixerDevice::resetForTesting(device);
    // Every strip in the chosen style from the start.
    PTrackMixerAttributesSet* set = device->getAttributesSet(0);
    for (PMixerChannel* channel : channels)
        set->getAttributes(channel, true)->setInt64(PTrackMixerAttributesSet::kViewKey, style);
    shown = new ::lumetra::PTrackMixerWindow(device, set);
    shown->show();
    shown->invalidateAll();
}

UWindow* TrackMixerScene::openSettings(int32_t channel)
{
    // The result is null if the view made is not a UWindow.
    settings = dynamic_cast<UWindow*>(channels[channel]->createView(0));
    if (settings)
        settings->invalidateAll();
    return settings;
}

void drainMessages(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        FMessenger::getMessenger()->dispatch();
        FDependencies::getTable().flushDeferred(nullptr);
    }
}

namespace {
CmObject* makeThru(CmObject*) { return new PMidiEffectBase(TrackMixerScene::kThru, nullptr, 0, true, false); }
} // namespace

void TrackMixerScene::fillSlots(int32_t channel)
{
    auto* midi = dynamic_cast<PMidiChannel*>(channels[channel]);
    if (!midi)
        return;
    // Registered once per scene, however many channels are filled; the flag also tells the
    // destructor to undo it.
    if (!madeThru) {
        PMidiEffectBase::registerEffect(kThru, &makeThru);
        madeThru = true;
    }
    midi->setEffect(true, 1, kThru);
    midi->setEffect(true, 2, kThru);
    midi->setEffect(false, 0, kThru);
    // The menus were listed before the effect was made: listed again, they show it.
    midi->syncWithEffects();
}

TrackMixerScene::~TrackMixerScene()
{
    if (settings)
        settings->close();
    if (shown)
        shown->close();
    PTrackMixerDevice::resetForTesting();
    device->deactivatePorts(false);
    PMidiMixerDevice::resetForTesting();
    device->release();
    audio->release();
    delete studio;
    ChannelGainTable::resetForTesting();
    if (madeThru) {
        FComponentManager::resetForTesting();
        // The reset also affects components other than kThru, so the no-effect one is registered
        // anew.
        PMidiEffectBase::registerNoEffectComponent();
    }
}

} // namespace lumetra::testing
