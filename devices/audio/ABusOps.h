#pragma once
// The bus operators, which connect the operator graph to the engine's busses and to the
// host's bus configuration: the send bus brings the mixer's four send busses into the
// graph, the master bus hands the graph's result to the engine's output busses (and to a
// mixdown's tap), a virtual bus is a host bus whose signal the host renders and the graph
// sums, and "Engine Out" shows the engine's output as the source of the master inserts.
// None has a processor; each makes at most one instance of itself where noted.

#include "devices/audio/AOperator.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class ASendBus : public AOperator {
    LUMETRA_DECLARE_CLASS(ASendBus, AOperator)
public:
    explicit ASendBus(int32_t outputCount = 4);
    ASendBus(const ASendBus& other);
    CmObject* clone() const override { return new ASendBus(*this); }

    // One instance per template: null when initialised or when it made one already.
    AOperator* createInstance() override;
    bool initialise() override;
    // Adds each engine send bus's slice into the input its output feeds, then clears it.
    bool process(int32_t slice) override;

    int32_t getOutputCount() const { return outputCount_; }
    bool hasInstance() const { return hasInstance_ != 0; }

private:
    int32_t outputCount_;
    uint8_t hasInstance_ = 0;
};

class AMasterBus : public AOperator {
    LUMETRA_DECLARE_CLASS(AMasterBus, AOperator)
public:
    // Channel, samples of the channel's slice, byte count, user data; 0 ends the slice.
    using TapCallback = int16_t (*)(int16_t channel, float* samples, int32_t bytes, uintptr_t user);

    explicit AMasterBus(int32_t channelCount = 2);
    AMasterBus(const AMasterBus& other);
    ~AMasterBus() override;
    CmObject* clone() const override { return new AMasterBus(*this); }

    AOperator* createInstance() override;
    bool initialise() override;
    // Inputs anew on the engine's output busses: max(2, channels) of them, each below the
    // channel count writing straight into its bus buffer.
    void resume() override;
    // While a tap is on: each input's slice goes to the callback and is silenced.
    bool process(int32_t slice) override;

    void setChannelCount(int32_t n);
    int32_t getChannelCount() const override { return channelCount_; }
    // The main thread sets it; the audio thread sees (callback, user data) as one record.
    void setTap(bool enabled, TapCallback callback, uintptr_t user);
    bool isTapEnabled() const;
    bool hasInstance() const { return hasInstance_ != 0; }

private:
    struct Tap {
        TapCallback callback;
        uintptr_t user;
    };

    int32_t channelCount_;
    uint8_t hasInstance_ = 0;
    // Null while no tap is on. A replaced record is freed with the engine's processing
    // held, so the audio thread never reads a freed one.
    std::atomic<Tap*> tap_{nullptr};
};

class AOpVirtualBus : public AOperator {
    LUMETRA_DECLARE_CLASS(AOpVirtualBus, AOperator)
public:
    static constexpr uint32_t kHostBusTag = 0x56495254; // 'VIRT'
    static constexpr int32_t kHostBusKind = 4;

    AOpVirtualBus();
    explicit AOpVirtualBus(const char* name);
    AOpVirtualBus(const AOpVirtualBus& other);
    // Removes its host bus.
    ~AOpVirtualBus() override;
    CmObject* clone() const override { return new AOpVirtualBus(*this); }

    AOperator* createInstance() override;
    // Two inputs the host renders into (a host bus "VIRT" of kind 4) and one output.
    bool initialise() override;
    // Tells the host the buffers of the new format.
    void resume() override;
    // Adds both inputs into the input its output feeds and clears them; one shared buffer
    // is added once.
    bool process(int32_t slice) override;
    // The host bus follows the name.
    void setName(const char* name) override;

    int32_t getHostBus() const { return hostBus_; }
    int32_t getBusNumber() const { return busNumber_; }
    // The bus number counter (tests put it back to -1).
    static void resetBusNumbers();

private:
    int32_t hostBus_ = -1;
    int32_t busNumber_ = -1;
};

class ADummyMaster : public AOperator {
    LUMETRA_DECLARE_CLASS(ADummyMaster, AOperator)
public:
    ADummyMaster();
    ADummyMaster(const ADummyMaster& other) : AOperator(other) {}
    CmObject* clone() const override { return new ADummyMaster(*this); }

    AOperator* createInstance() override;
    bool initialise() override;
    // Connects its outputs to the master inserts' inputs, as many pairs as both have.
    void resume() override;
};

void registerBusOperatorClasses();

} // namespace lumetra
