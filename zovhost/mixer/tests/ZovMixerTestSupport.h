#pragma once
// A deck stand-in for the mixer device's tests: it numbers the device's channels as the
// deck does (audio channels from 0, bus channels from 96, a stereo channel on an even
// number), answers the table and records what the mixer asks of it.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVDeckInterface.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {

class FakeDeck : public ZOVDeckInterface {
public:
    explicit FakeDeck(ZOVMixerDevice* mixer = nullptr) : mixer_(mixer) { ZOVDeckInterface::set(this); }
    ~FakeDeck() { ZOVDeckInterface::set(nullptr); }
    void setMixer(ZOVMixerDevice* mixer) { mixer_ = mixer; }

    ZOVChannel* getChannelForIndex(int32_t index) override
    {
        return index >= 0 && index < kTableSize ? table[size_t(index)] : nullptr;
    }
    void setChannelsChanged() override { ++changes; }
    void rebuildChannels(bool) override
    {
        ++rebuilds;
        number();
    }
    bool isRebuilding() const override { return rebuilding; }
    bool isRecording() const override { return recording; }
    bool setRecording(int32_t channel, bool enable) override
    {
        armed.emplace_back(channel, enable);
        return !refuseRecording;
    }
    int32_t getFreeChannelCount(int32_t kind) const override { return kind == kAudioKind ? freeAudio : 0; }
    double getSampleRate() const override { return sampleRate; }
    void renameChannel(int32_t channel, const char* name) override
    {
        renames.push_back(std::to_string(channel) + " " + (name ? name : ""));
    }
    PPort* getInputPort(int32_t) override { return nullptr; }

    // The numbering of the channel table.
    void number()
    {
        table.fill(nullptr);
        if (!mixer_)
            return;
        int32_t audio = 0;
        int32_t bus = ZOVChannel::kFirstBusStrip;
        for (int32_t i = 0; i < mixer_->getChannelCount(); ++i) {
            auto* channel = dynamic_cast<ZOVChannel*>(mixer_->getChannel(i));
            if (!channel)
                continue;
            int32_t& next = channel->getKind() == ZOVChannel::kDisk ? audio : bus;
            if (channel->isStereo())
                next = (next + 1) & ~1;
            channel->setChannelFormat(uint32_t(next));
            table[size_t(next)] = channel;
            next += channel->isStereo() ? 2 : 1;
        }
    }

    std::array<ZOVChannel*, kTableSize> table{};
    int32_t changes = 0;
    int32_t rebuilds = 0;
    bool rebuilding = false;
    bool recording = false;
    bool refuseRecording = false;
    int32_t freeAudio = 96;
    double sampleRate = 48000.0;
    std::vector<std::pair<int32_t, bool>> armed;
    std::vector<std::string> renames;

private:
    ZOVMixerDevice* mixer_ = nullptr;
};

// The device released at the end of the test.
struct MixerHolder {
    MixerHolder() : mixer(new ZOVMixerDevice()) {}
    ~MixerHolder() { mixer->release(); }
    MixerHolder(const MixerHolder&) = delete;
    MixerHolder& operator=(const MixerHolder&) = delete;
    ZOVMixerDevice* mixer;
};

} // namespace lumetra::testing
