// Untrusted bytes as an old song's device data, applied at its project's first activation to
// the real mixer through the program's link: two audio tracks on mixer channels take the
// channel states and inserts, group channels and the master section's effect are tried, and
// one built-in plug-in is listed, so an insert record that names it loads it and reads its
// bank. Such data comes in songs from other people's machines.
#include "audio/processing/plugin/tests/FakeEffect.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/PSongActivationHook.h"
#include "project/oldimport/mixer/OldImportMixerRegistration.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace lumetra;

bool setUp()
{
    registerOldImport();
    registerZovHost();
    registerOldImportMixer();
    ::setenv("LUMETRA_ZOV_PATH", "/nonexistent-zov-folder", 1);
    AFxManager::registerBuiltIn("Fake 0", test::fakeEntry(0));
    return AFxManager::instance() && ZOVMixerDevice::startup();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    if (!ready || size > 1 << 20)
        return 0;
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    auto* root = new MRoot(nullptr, "Fuzz");
    root->setFlag(MRoot::kUnattached, false);
    std::vector<PLumetraSongFilter::TrackEntry> table;
    std::vector<ZOVChannel*> channels;
    for (int16_t channel = 0; channel < 2; ++channel) {
        ZOVChannel* strip = mixer->createChannel(0x01000000u | uint32_t(channel) << 8, false, true);
        auto* track = new MTrack();
        track->setDevice(strip);
        auto* event = new MTrackEvent();
        event->setTrack(track);
        track->release();
        root->getNode()->addEvent(event);
        table.push_back({event, channel, 4});
        channels.push_back(strip);
    }
    root->addActivationHook(new PSongActivationHook(std::vector<uint8_t>(data, data + size), table));
    MProject::instance().activateRoot(root);
    MProject::instance().removeRoot(root);
    for (const PLumetraSongFilter::TrackEntry& entry : table)
        entry.track->getTrack()->setDevice(nullptr);
    root->release();
    for (ZOVChannel* strip : channels)
        if (strip)
            mixer->deleteChannel(strip);
    mixer->clearMessages();
    MProject::resetForTesting();
    return 0;
}
