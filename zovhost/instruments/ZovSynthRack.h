#pragma once
// The two ZOV instrument slots. The plug-in manager puts an instrument into a slot; the
// operator graph hands it to the rack, which wraps it in a `ZovSynth`: an operator that gets
// one mixer channel (a bus strip) for each mono output and each stereo pair, and renders the
// plug-in straight into those strips' engine buses once per block. The rack also keeps the
// instruments and their channels in the mixer device's record.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/audio/AOperator.h"

namespace lumetra {

class ANEffect;
class FArchive;
struct BusStripRecord;
class ZOVChannel;
class ZOVMixerDevice;

class ZovSynth : public AOperator {
    LUMETRA_DECLARE_CLASS(ZovSynth, AOperator)
public:
    static constexpr int32_t kMaxOutputs = 128;
    static constexpr uint32_t kChannelIdKind = 0x87;

    ZovSynth();
    ZovSynth(const char* name, int32_t slot, ANEffect* effect);
    // An opened instrument's channels leave the mixer.
    ~ZovSynth() override;
    CmObject* clone() const override { return nullptr; }

    // Makes an opened copy whose template this one becomes; none when it cannot open.
    ZovSynth* createRunningCopy();
    // Makes the mixer channels of the outputs, then prepares; false without a plug-in.
    bool openInstrument();
    // Block size to the plug-in; the output table onto the channels' bus strips (main thread).
    void prepareInstrument();
    // One block into the bus strips (audio thread).
    void processInstrument();
    void setRunning(bool on);
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    bool isOpened() const { return opened_; }

    ANEffect* getInstrument() const { return effect_; }
    int32_t getSlot() const { return slot_; }
    ZOVChannel* getOutputChannel(int32_t output) const { return channels_[size_t(output)]; }
    int32_t getOutputCount() const;
    ZovSynth* getTemplateSynth() const { return template_; }

    // The MIDI channel nodes' program trees again where the plug-in says they changed.
    void refreshPrograms();

    // n, then per output with a channel: its index, the byte length and the channel's bytes.
    bool writeChannels(FArchive& archive);
    bool readChannels(FArchive& archive);

    static uint32_t channelId(int32_t slot, int32_t output)
    {
        return kChannelIdKind << 24 | (uint32_t(slot) & 0xFF) << 16 | (uint32_t(output) & 0xFFFF);
    }

private:
    ANEffect* effect_ = nullptr;
    int32_t slot_ = 0;
    bool opened_ = false;
    std::atomic<bool> running_{false};
    ZovSynth* template_ = nullptr; // owned by the running copy
    std::array<BusStripRecord*, kMaxOutputs> busStrips_{};
    std::array<ZOVChannel*, kMaxOutputs> channels_{};
    // The tables the plug-in renders with: made at the first preparation, reused after.
    std::vector<float*> inputTable_;
    std::vector<float*> outputTable_;
    std::vector<float> silence_; // inputs and outputs without a strip
    std::vector<float> spill_;
    std::array<int32_t, kMaxOutputs> strips_{};
    int32_t stripCount_ = 0;
    int32_t blockSize_ = 0;
};

class ZovSynthRack {
public:
    static constexpr int32_t kMarker = -1;
    static constexpr uint32_t kTag = 0xFEDCFEDC;
    static constexpr int32_t kVersion = 1;
    static constexpr int32_t kMaxChannels = 128;
    static constexpr int32_t kSlots = 2;

    static ZovSynthRack* get();
    // The start-up hook "ZovSynth": the rack and the operator graph's slot hooks.
    static void startup();
    static void shutdown();

    void createInstrument(ANEffect* effect, int32_t slot);
    void removeInstrument(int32_t slot);
    void removeAll();
    void setInstrumentActive(int32_t slot, bool on);
    // Audio thread.
    void processAll();
    void prepareAll();
    ZovSynth* getSynth(int32_t slot) const
    {
        return slot >= 0 && slot < kSlots ? slots_[size_t(slot)].load(std::memory_order_acquire) : nullptr;
    }

    ANEffect* findInstrumentOfChannel(const ZOVChannel* channel) const;
    bool getChannelId(const ZOVChannel* channel, uint32_t& id) const;
    static void collectChannels(const ANEffect* effect, std::vector<ZOVChannel*>& list);
    void channelSoloChanged(ZOVChannel* channel, bool on);
    // The re-entry guard of the solo link, shared with the instruments' inputs.
    static int32_t& soloGuard();

    // -1, the tag, version 1, the count of occupied slots, then per slot its effect record,
    // display name and channels. False when an effect record cannot be written.
    static bool write(ZOVMixerDevice& mixer, FArchive& archive);
    // This layout and the older one that starts with the count. False for a negative first
    // word without the tag, an unreadable effect record, more than 128 channels or an
    // output index of 128 or more.
    static bool read(ZOVMixerDevice& mixer, FArchive& archive);

private:
    std::array<std::atomic<ZovSynth*>, kSlots> slots_{};
};

void registerZovSynthRackClasses();

} // namespace lumetra
