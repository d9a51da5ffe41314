#pragma once
// The output side of the audio mixer: up to 128 driver outputs in 64 pairs (busses) with
// their names, enables, links, physical routing and volumes; the outputs of the four send
// effects; the refresh of the channels' bus and monitoring values from the host bus model;
// and the meters (per channel and per output a level, a held maximum, a peak and a clip),
// with meter-hold and meter-fast, plus the CPU and disk load indicators.
//
// The values belong to the mixer device, which passes every change of one of them to
// handleValueChange; the host bus model, the deck, the channels and the engine are reached
// through ZOVOutputsHost. Main thread only.

#include "mixer/ui/ZOVBusValue.h"
#include "mixer/ui/ZOVMeterValue.h"
#include "mixer/ui/ZOVVolumeValue.h"
#include "ui/controls/UValue.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <array>
#include <cstdint>

namespace lumetra {

class AGainOp;
class MeterReader;
class ZOVChannel;

// The switch of the load measurement that a performance window holds on while it lives.
class ZOVLoadDisplay {
public:
    virtual void setLoadDisplay(bool on) = 0;
    virtual bool isLoadDisplayOn() const = 0;
    // The load value of that name ("cpuLoadMeter", "diskLoadMeter", "cpuOverload",
    // "diskOverload"), for the views that show it; none where nothing holds it.
    virtual UValue* findLoadValue(const char*) { return nullptr; }

protected:
    ~ZOVLoadDisplay() = default;
};

class ZOVOutputsHost {
public:
    // --- The host bus model -------------------------------------------------------------
    virtual int32_t getOutputCount() = 0;
    virtual bool isOutputActive(int32_t output) = 0;
    virtual void setHostOutputGain(int32_t output, int32_t faderValue) = 0;
    virtual void setOutputName(int32_t output, const char* name) = 0;
    virtual void setOutputPairActive(int32_t output, bool on) = 0;
    // Rebuilds the engine's mapping after a pair was switched.
    virtual void applyConfiguration() = 0;
    virtual void setBusOutput(int32_t bus, int32_t physicalPair) = 0;
    virtual int32_t getBusOutput(int32_t bus) = 0;
    virtual void routeSend(int32_t send, int32_t outputPosition) = 0;
    virtual int32_t getChannelOutput(int32_t engineChannel) = 0;
    virtual int32_t getChannelMapping(int32_t engineChannel) = 0;
    virtual int32_t getSendDestination(int32_t engineChannel, int32_t send) = 0;
    virtual int32_t getFxOutput(int32_t send) = 0;
    // --- The mixer, the deck and the engine ---------------------------------------------
    // Null while there is no master gain operator.
    virtual AGainOp* getMasterGainOp() = 0;
    virtual int32_t getChannelCount() = 0;
    virtual ZOVChannel* getChannel(int32_t index) = 0;
    virtual void updateChannelPorts(ZOVChannel& channel) = 0;
    virtual bool isRecording() = 0;
    virtual bool isRecordEnabled(int32_t engineChannel) = 0;
    virtual bool isMonitored(int32_t engineChannel) = 0;
    virtual bool isMeterInput(int32_t engineChannel) = 0;
    virtual void flushDeferred() = 0;
    // To automation.
    virtual void parameterChanged(int32_t tag, double time) = 0;
    virtual double getPlayTime() = 0;
    virtual int32_t getMilliseconds() = 0;
    // Bit 0: a CPU overload, bit 1: a disk shortage since the last call.
    virtual int32_t getEngineLoad(float& cpu, float& disk) = 0;
    virtual void setEngineLoadMeasuring(bool on) = 0;

protected:
    ~ZOVOutputsHost() = default;
};

class ZOVMixerOutputs;

// The output side's values, as the mixer device holds them.
struct ZOVOutputValues {
    std::array<ZOVVolumeValue, 128>& volumes;
    std::array<ZOVMeterValue, 128>& meters;
    std::array<ZOVMeterValue, 128>& maxima;
    std::array<ZOVMeterFloatValue, 128>& peaks;
    std::array<UIntValue, 128>& clips;
    std::array<UStringValue, 64>& busNames;
    std::array<UIntValue, 64>& busEnables;
    std::array<ZOVMasterBusValue, 64>& busOutputs;
    std::array<UIntValue, 64>& busLinks;
    std::array<ZOVFxOutputBusValue, 4>& sendOutputs;
    ZOVVolumeValue& masterGain;
    UIntValue& diskLoad;
    UIntValue& cpuLoad;
    UIntValue& diskOverload;
    UIntValue& cpuOverload;
    UValue& meterFast;
    UValue& meterHold;
};

// A set of those values of its own, for a mixer without a device (tests, benchmarks).
struct ZOVOutputValueSet {
    // Every value gets the owner with its tag; the defaults are set.
    void own(CmObject* owner);
    ZOVOutputValues values();

    std::array<ZOVVolumeValue, 128> volumes;
    std::array<ZOVMeterValue, 128> meters;
    std::array<ZOVMeterValue, 128> maxima;
    std::array<ZOVMeterFloatValue, 128> peaks;
    std::array<UIntValue, 128> clips;
    std::array<UStringValue, 64> busNames;
    std::array<UIntValue, 64> busEnables;
    std::array<ZOVMasterBusValue, 64> busOutputs;
    std::array<UIntValue, 64> busLinks;
    std::array<ZOVFxOutputBusValue, 4> sendOutputs;
    ZOVVolumeValue masterGain;
    UIntValue diskLoad{0, 32767};
    UIntValue cpuLoad{0, 32767};
    UIntValue diskOverload{0, 1};
    UIntValue cpuOverload{0, 1};
    UIntValue meterFast{0, 1};
    UIntValue meterHold{0, 1};
};

class ZOVMixerOutputs final : public ZOVLoadDisplay {
public:
    static constexpr int32_t kOutputs = ZOVMixerDevice::kOutputs;
    static constexpr int32_t kBusses = ZOVMixerDevice::kBusses;
    static constexpr int32_t kSends = ZOVMixerDevice::kSendSlots;
    static constexpr int32_t kMasterOutputs = 2;
    static constexpr int32_t kUnity = ZOVMixerDevice::kUnity;
    static constexpr int32_t kOverloadPasses = 20;
    static constexpr int32_t kDefaultHoldTime = 3000;
    static constexpr int32_t kFastFall = 52;
    static constexpr int32_t kSlowFall = 26;

    // The values' tags are the mixer device's.

    ZOVMixerOutputs(ZOVOutputsHost& host, MeterReader& meters, const ZOVOutputValues& values);
    ZOVMixerOutputs(const ZOVMixerOutputs&) = delete;
    ZOVMixerOutputs& operator=(const ZOVMixerOutputs&) = delete;
    ~ZOVMixerOutputs();

    // Acts on a change of one of the values; false when the tag is not one of them.
    // `option`: the option key is held.
    bool handleValueChange(UValue& value, bool option);

    void setOutputGain(double time, int32_t output, int32_t faderValue);
    void setMasterGain(double time, int32_t faderValue);
    void updateOutputMenus();
    void updateRouting();
    void refreshRoutingMenus();
    void syncChannelStates();
    void syncMonitorStates();
    void setChannelMetering(bool on) { channelMeterClients_ += on ? 1 : -1; }
    void setOutputMetering(bool on) { outputMeterClients_ += on ? 1 : -1; }
    // The clients as counted elsewhere.
    void setMeterClients(int32_t channels, int32_t outputs)
    {
        channelMeterClients_ = channels;
        outputMeterClients_ = outputs;
    }
    void setLoading(bool loading) { loading_ = loading; }
    void setMeterHoldTime(int32_t ms) { holdTime_ = ms; }
    int32_t getMeterHoldTime() const { return holdTime_; }
    // Starts the hold count again from now.
    void restartHold() { nextHoldReset_ = 0; }

    // The idle pass: the meters (when the reader has fresh levels) and the load indicators.
    void idle();
    void setLoadDisplay(bool on) override;
    bool isLoadDisplayOn() const override { return loadDisplay_; }

    // The outputs the host bus model serves.
    int32_t servedOutputs();
    // The position of an active output among the active ones; -1 when it is inactive.
    int32_t activePosition(int32_t output);

    const ZOVOutputValues& values() const { return v_; }

private:
    void clearOutputMeters(int32_t output);
    void clearHeldMaxima();
    void outputVolumeChanged(int32_t output, bool option);
    void busEnableChanged(int32_t bus);
    // One meter side: the level into the meter, the maximum by the hold rule, and the peak
    // and clip when the level moved.
    void moveMeter(float level, ZOVMeterValue& meter, ZOVMeterValue& max, ZOVMeterFloatValue* peak,
                   UIntValue* clip, float takenPeak);
    void moveChannelMeters(ZOVChannel& channel);
    void moveOutputMeters(int32_t output);
    void moveLoad();

    ZOVOutputValues v_;
    ZOVOutputsHost& host_;
    MeterReader& meters_;
    int32_t channelMeterClients_ = 0;
    int32_t outputMeterClients_ = 0;
    int32_t diskCountdown_ = 0;
    int32_t cpuCountdown_ = 0;
    int32_t holdTime_ = kDefaultHoldTime;
    int32_t nextHoldReset_ = 0;
    bool loadDisplay_ = false;
    bool loading_ = false;
};

} // namespace lumetra
