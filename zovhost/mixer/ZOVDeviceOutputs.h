#pragma once
// The mixer device's output side over the live system: the outputs and meters work on the
// device's values, reach the host bus model, the deck's masks, the channel activation, the
// master gain operator, the engine's loads and the level meters, and hold the device's load
// display for the performance pane. One per mixer device, installed as its outputs hook.

#include "zovhost/mixer/ZOVMeterReader.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/ZOVMixerOutputs.h"

#include <memory>

namespace lumetra {

class ZOVDeviceOutputs final : public ZOVMixerOutputsHook, public ZOVLoadDisplay, private ZOVOutputsHost {
public:
    explicit ZOVDeviceOutputs(ZOVMixerDevice& device);
    ~ZOVDeviceOutputs();

    // Makes the outputs of the device and installs them as its hook.
    static void install(ZOVMixerDevice& device);
    static ZOVDeviceOutputs* get();
    static void resetForTesting();

    ZOVMixerOutputs& outputs() { return outputs_; }

    void syncChannelStates() override { outputs_.syncChannelStates(); }
    void syncMonitorStates() override { outputs_.syncMonitorStates(); }
    void updateRouting() override { outputs_.updateRouting(); }
    void refreshRoutingMenus() override { outputs_.refreshRoutingMenus(); }
    void updateOutputMenus() override { outputs_.updateOutputMenus(); }
    void setOutputGain(int32_t time, int32_t output, int32_t fader) override;
    void setMasterGain(int32_t time, int32_t fader) override;
    // The device keeps the count; the idle pass takes it over.
    UValue* findLoadValue(const char* name) override;
    void setOutputMetering(bool) override {}
    bool outputValueChanged(UValue& value, double time, uint32_t modifiers) override;
    void idle(bool loadDisplay) override;

    // Counted: on while any window that asked for it is open.
    void setLoadDisplay(bool on) override;
    bool isLoadDisplayOn() const override { return outputs_.isLoadDisplayOn(); }

private:
    int32_t loadDisplayHolders_ = 0;
    ZOVOutputValues deviceValues();
    int32_t getOutputCount() override;
    bool isOutputActive(int32_t output) override;
    void setHostOutputGain(int32_t output, int32_t faderValue) override;
    void setOutputName(int32_t output, const char* name) override;
    void setOutputPairActive(int32_t output, bool on) override;
    void applyConfiguration() override;
    void setBusOutput(int32_t bus, int32_t physicalPair) override;
    int32_t getBusOutput(int32_t bus) override;
    void routeSend(int32_t send, int32_t outputPosition) override;
    int32_t getChannelOutput(int32_t engineChannel) override;
    int32_t getChannelMapping(int32_t engineChannel) override;
    int32_t getSendDestination(int32_t engineChannel, int32_t send) override;
    int32_t getFxOutput(int32_t send) override;
    AGainOp* getMasterGainOp() override;
    int32_t getChannelCount() override;
    ZOVChannel* getChannel(int32_t index) override;
    void updateChannelPorts(ZOVChannel&) override {}
    bool isRecording() override;
    bool isRecordEnabled(int32_t engineChannel) override;
    bool isMonitored(int32_t engineChannel) override;
    bool isMeterInput(int32_t engineChannel) override;
    void flushDeferred() override;
    void parameterChanged(int32_t, double) override {}
    double getPlayTime() override;
    int32_t getMilliseconds() override;
    int32_t getEngineLoad(float& cpu, float& disk) override;
    void setEngineLoadMeasuring(bool) override {}

    ZOVMixerDevice& device_;
    LevelMetersReader meters_;
    ZOVMixerOutputs outputs_;
};

} // namespace lumetra
