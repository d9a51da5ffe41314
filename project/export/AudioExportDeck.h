#pragma once
// What a mixdown export needs of the audio side around the engine: the deck (its rate, its
// name, the record-arm set), the mixer (automation read, its channels), the plug-in
// manager's effects, the operator graph's master (its tap, its channel count, the master
// inserts' latency) and the engine's offline render. One instance is installed; without
// one the process-wide objects are used directly (EngineExportDeck).

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

struct MixdownRenderRequest;

class AudioExportDeck {
public:
    // The master's tap: channel, the channel's samples, byte count, context; 0 skips the
    // block's remaining channels.
    using TapCallback = int16_t (*)(int16_t channel, float* samples, int32_t bytes, uintptr_t user);

    virtual ~AudioExportDeck() = default;

    // --- The deck.
    virtual bool hasDeck() = 0;
    // The rate the transport clock is advanced in; 0 when unknown (the transport's then).
    virtual double getDeckSampleRate() = 0;
    // The section under which the speaker arrangement is stored (empty without a name).
    virtual std::string getDeckName() = 0;
    // The stored speaker arrangement: its speaker count (0 without one), its channel mask
    // and the order of its channels.
    virtual int32_t getSpeakerArrangement(uint32_t& mask, std::vector<int32_t>& order) = 0;
    // Disarms recording on every audio channel and answers the channels that were armed.
    virtual std::vector<int32_t> disarmRecording() = 0;
    virtual void rearmRecording(const std::vector<int32_t>& channels) = 0;

    // --- The mixer: -1 without a mixer device.
    virtual int32_t getMixerChannelCount() = 0;
    virtual void setAutomationRead(bool on) = 0;

    // --- The plug-in manager. Switching off remembers which effects were active; switching
    // on again restores exactly those.
    virtual void setGlobalEffectsEnabled(bool on) = 0;
    virtual void setMasterInsertEffectsEnabled(bool on) = 0;
    // Every active effect instance off and on again (their tails and states start anew).
    virtual void resetActiveEffects() = 0;
    virtual void idleEffects() = 0;

    // --- The operator graph.
    // False without a "Master" operator.
    virtual bool setMasterTap(bool on, TapCallback callback, uintptr_t user) = 0;
    // The master's channel count; 2 without a master.
    virtual int32_t getMasterChannelCount() = 0;
    // The master inserts' latency in samples; -1 without them.
    virtual int32_t getMasterInsertLatency() = 0;
    // The frames of one block the master hands its tap.
    virtual int32_t getBlockSize() = 0;

    // --- The engine: the offline render of the request (positive on success, 0 when the
    // engine is not running, negative on failure).
    virtual int32_t render(const MixdownRenderRequest& request) = 0;
    // After a render that answered kRenderReadFailed: the file it could not open or read, and
    // the system's errno value (-1 when it gave none). Empty when there was none.
    virtual std::string unreadFile(int32_t* error)
    {
        if (error)
            *error = 0;
        return {};
    }
};

// The process-wide objects: the ZOV deck and mixer device, the plug-in manager, the operator
// graph and the engine's call interface.
class EngineExportDeck : public AudioExportDeck {
public:
    bool hasDeck() override;
    double getDeckSampleRate() override;
    std::string getDeckName() override;
    int32_t getSpeakerArrangement(uint32_t& mask, std::vector<int32_t>& order) override;
    std::vector<int32_t> disarmRecording() override;
    void rearmRecording(const std::vector<int32_t>& channels) override;
    int32_t getMixerChannelCount() override;
    void setAutomationRead(bool on) override;
    void setGlobalEffectsEnabled(bool on) override;
    void setMasterInsertEffectsEnabled(bool on) override;
    void resetActiveEffects() override;
    void idleEffects() override;
    bool setMasterTap(bool on, TapCallback callback, uintptr_t user) override;
    int32_t getMasterChannelCount() override;
    int32_t getMasterInsertLatency() override;
    int32_t getBlockSize() override;
    int32_t render(const MixdownRenderRequest& request) override;
    std::string unreadFile(int32_t* error) override;
};

// The installed deck (the process-wide EngineExportDeck unless another is set; null
// restores it).
AudioExportDeck& audioExportDeck();
void setAudioExportDeck(AudioExportDeck* deck);

} // namespace lumetra
