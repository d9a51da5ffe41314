#include "project/oldimport/mixer/PSongMixerLink.h"

#include <string>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "project/oldimport/PSongMixer.h"
#include "ui/controls/UValue.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

class SongMixerLink : public PSongMixer {
public:
    explicit SongMixerLink(ZOVMixerDevice& mixer) : mixer_(mixer) {}

    void setImporting(bool on) override { mixer_.setImporting(on); }
    bool readMixerState(FArchive& archive) override { return mixer_.read(archive); }

    bool readChannelState(FArchive& archive, MTrackEvent* track) override
    {
        MTrack* model = track ? track->getTrack() : nullptr;
        if (auto* channel = model ? dynamic_cast<ZOVChannel*>(model->getDevice()) : nullptr)
            return channel->read(archive);
        return readScratch(archive);
    }
    void channelRead() override { FDependencies::getTable().flushDeferred(nullptr); }

    void setMixerSwitch(bool on) override
    {
        if (UValue* value = mixer_.queryParameterKind5(kMixerSwitchTag))
            value->setValue(on ? value->getMax() : value->getMin());
    }

    // Group channels need device tracks on the deck's group strips, which this link does
    // not make yet: the block ends at its first channel.
    MTrackEvent* readGroupChannel(FArchive&, MRoot*, int32_t) override { return nullptr; }
    bool readGroupPartner(FArchive& archive, MTrackEvent*) override { return readScratch(archive); }

    // Plug-ins are not looked up by their stored names here: every bank is stepped over.
    bool applyEffectRecord(const PSongEffectRecord&, FArchive&, MTrackEvent*) override { return false; }

    bool readFinalEffect(FArchive& archive) override
    {
        FByteStream* stream = archive.getStream();
        int32_t slot = 1;
        std::string reference;
        return stream && mixer_.readEffectRecord(*stream, kMasterKind, kMasterSlots, slot, reference);
    }

private:
    static constexpr int32_t kMasterKind = 1;
    static constexpr int32_t kMasterSlots = 5;

    // A channel nobody plays: read into a bare channel that goes at once.
    static bool readScratch(FArchive& archive)
    {
        auto* scratch = new ZOVChannel();
        scratch->setName("dummy");
        const bool read = scratch->read(archive);
        scratch->release();
        return read;
    }

    ZOVMixerDevice& mixer_;
};

} // namespace

PSongMixer* makeSongMixerLink()
{
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    return mixer ? new SongMixerLink(*mixer) : nullptr;
}

void registerSongMixerLink() { PSongMixer::setMaker(&makeSongMixerLink); }

} // namespace lumetra
