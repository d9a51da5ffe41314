/*
 * Connects the mixer's output logic to the live system. The device calls in through the hook
 * methods, which pass the work to the outputs object. That object works on values belonging to the
 * device and calls back through the private host methods, which ask the host busses, deck,
 * activation masks and engine. The host busses may be absent, so each method that uses them has a
 * fallback. Settings kept by the device reach the outputs object in the idle pass.
 */
#include "zovhost/mixer/ZOVDeviceOutputs.h"

#include "devices/audio/AGainOp.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/LevelMeters.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FDependencies.h"
#include "transport/TGTransport.h"
#include "ui/windows/UController.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVDeckInterface.h"

#include <algorithm>

namespace lumetra {

namespace {

// The holder is allocated once and never freed, so program exit does not run the outputs'
// destructor, which would touch a device that may already be gone. Only a reset or a new install
// destroys the object.
std::unique_ptr<ZOVDeviceOutputs>& instance()
{
    static auto* outputs = new std::unique_ptr<ZOVDeviceOutputs>();
    return *outputs;
}

constexpr uint32_t kOptionKey = 2;

} // namespace

// Members are built in declaration order, so device_ and meters_ are ready when outputs_ takes
// them. deviceValues() reads device_, so device_ must stay declared before outputs_.
ZOVDeviceOutputs::ZOVDeviceOutputs(ZOVMixerDevice& device)
    : device_(device), meters_(LevelMeters::instance()), outputs_(*this, meters_, deviceValues())
{
}

ZOVDeviceOutputs::~ZOVDeviceOutputs()
{
    // The hook is cleared only if it is still this object, so a hook set later by someone else
    // survives.
    if (device_.getOutputsHook() == this)
        device_.setOutputsHook(nullptr);
}

ZOVOutputValues ZOVDeviceOutputs::deviceValues()
{
    // The initialiser is positional and must keep the field order of ZOVOutputValues. The two
    // meter switches are dereferenced at once, so the device must already have them. The qualified
    // calls go straight to PMixerDevice, past any override.
    ZOVMixerDevice& d = device_;
    return {d.outputVolumes_, d.outputMeters_, d.outputMeterMaxima_, d.outputPeaks_, d.outputClips_,
            d.busNames_,      d.busEnables_,   d.busOutputs_,        d.busLinks_,    d.sendOutputs_,
            d.masterGain_,    d.diskLoad_,     d.cpuLoad_,           d.diskOverload_, d.cpuOverload_,
            *d.PMixerDevice::queryParameterKind5(PMixerDevice::kMeterFastTag),
            *d.PMixerDevice::queryParameterKind5(PMixerDevice::kMeterHoldTag)};
}

void ZOVDeviceOutputs::install(ZOVMixerDevice& device)
{
    // The old object goes first, so its destructor takes its hook off before the new one is built
    // and installed.
    resetForTesting();
    instance() = std::make_unique<ZOVDeviceOutputs>(device);
    device.setOutputsHook(instance().get());
}

ZOVDeviceOutputs* ZOVDeviceOutputs::get() { return instance().get(); }

void ZOVDeviceOutputs::resetForTesting() { instance().reset(); }

void ZOVDeviceOutputs::setOutputGain(int32_t time, int32_t output, int32_t fader)
{
    outputs_.setOutputGain(double(time), output, fader);
}

void ZOVDeviceOutputs::setMasterGain(int32_t time, int32_t fader) { outputs_.setMasterGain(double(time), fader); }

bool ZOVDeviceOutputs::outputValueChanged(UValue& value, double, uint32_t modifiers)
{
    // The time is not passed on; of the modifiers only the option bit matters.
    return outputs_.handleValueChange(value, (modifiers & kOptionKey) != 0);
}

void ZOVDeviceOutputs::idle(bool loadDisplay)
{
    if (loadDisplay != outputs_.isLoadDisplayOn())
        outputs_.setLoadDisplay(loadDisplay);
    // The deck's "Peak Hold Time" preference lands in the device.
    outputs_.setMeterHoldTime(device_.getMeterHoldTime());
    // The device counts who wants meters.
    outputs_.setMeterClients(device_.channelMeterClients_, device_.outputMeterClients_);
    // Runs last, so this pass already works with the hold time and client counts handed over
    // above.
    outputs_.idle();
}

void ZOVDeviceOutputs::setLoadDisplay(bool on)
{
    // Each window that shows the load holds it on: one closing leaves it on for the others.
    loadDisplayHolders_ = on ? loadDisplayHolders_ + 1 : std::max(loadDisplayHolders_ - 1, 0);
    // With two windows open and one closed the count goes from 2 to 1 and the display stays on.
    // The floor at 0 keeps a surplus close from cancelling the next open.
    device_.setLoadDisplay(loadDisplayHolders_ > 0);
    outputs_.setLoadDisplay(loadDisplayHolders_ > 0);
}

UValue* ZOVDeviceOutputs::findLoadValue(const char* name)
{
    // The query hands back its answer as a plain number that is really the value's address, hence
    // the cast.
    return reinterpret_cast<UValue*>(device_.queryParameter(PDeviceNode::kQueryValueByName, 0, name));
}

int32_t ZOVDeviceOutputs::getOutputCount()
{
    AHostBusses* busses = AHostBusses::get();
    return busses ? busses->getOutputCount() : 0;
}

bool ZOVDeviceOutputs::isOutputActive(int32_t output)
{
    const AHostBusses* busses = AHostBusses::get();
    return busses && busses->isOutputActive(output);
}

void ZOVDeviceOutputs::setHostOutputGain(int32_t output, int32_t faderValue)
{
    if (AHostBusses* busses = AHostBusses::get())
        busses->setOutputGain(output, uint16_t(faderValue));
}

void ZOVDeviceOutputs::setOutputName(int32_t output, const char* name)
{
    if (AHostBusses* busses = AHostBusses::get())
        busses->setOutputName(output, name);
}

void ZOVDeviceOutputs::setOutputPairActive(int32_t output, bool on)
{
    AHostBusses* busses = AHostBusses::get();
    if (!busses)
        return;
    if (on)
        busses->activateOutputPair(output);
    else
        busses->deactivateOutputPair(output, false);
}

void ZOVDeviceOutputs::applyConfiguration()
{
    if (AHostBusses* busses = AHostBusses::get())
        busses->commit(false);
}

void ZOVDeviceOutputs::setBusOutput(int32_t bus, int32_t physicalPair)
{
    // Busses and physical pairs count stereo pairs, while the host counts single outputs. Bus 3 on
    // physical pair 1 becomes output 6 on output 2.
    if (AHostBusses* busses = AHostBusses::get())
        busses->assignOutputPair(2 * bus, 2 * physicalPair);
}

int32_t ZOVDeviceOutputs::getBusOutput(int32_t bus)
{
    const AHostBusses* busses = AHostBusses::get();
    // Halving turns the single output back into a pair: 5 gives pair 2. A negative map entry reads
    // as pair 0, and without host busses each bus stands for its own pair.
    return busses ? std::max(busses->getOutputMap(2 * bus), 0) / 2 : bus;
}

void ZOVDeviceOutputs::routeSend(int32_t send, int32_t outputPosition)
{
    if (AHostBusses* busses = AHostBusses::get())
        busses->setBusOutput(send, outputPosition);
}

int32_t ZOVDeviceOutputs::getChannelOutput(int32_t engineChannel)
{
    const AHostBusses* busses = AHostBusses::get();
    return busses ? busses->getChannelOutput(engineChannel) : 0;
}

int32_t ZOVDeviceOutputs::getChannelMapping(int32_t engineChannel)
{
    AHostBusses* busses = AHostBusses::get();
    return busses ? busses->getChannelMapping(engineChannel) : 0;
}

int32_t ZOVDeviceOutputs::getSendDestination(int32_t engineChannel, int32_t send)
{
    const AHostBusses* busses = AHostBusses::get();
    return busses ? busses->getChannelSend(engineChannel, send) : 0;
}

int32_t ZOVDeviceOutputs::getFxOutput(int32_t send)
{
    AHostBusses* busses = AHostBusses::get();
    return busses ? busses->getSendOutputPair(send) : 0;
}

AGainOp* ZOVDeviceOutputs::getMasterGainOp()
{
    // Null when there is no master operator or it is not a gain operator.
    return dynamic_cast<AGainOp*>(AOperatorContainer::getMasterGainOperator());
}

int32_t ZOVDeviceOutputs::getChannelCount() { return device_.getChannelCount(); }

// Null when the device's channel is of another class, so callers must check.
ZOVChannel* ZOVDeviceOutputs::getChannel(int32_t index) { return dynamic_cast<ZOVChannel*>(device_.getChannel(index)); }

bool ZOVDeviceOutputs::isRecording()
{
    const ZOVDeckInterface* deck = ZOVDeckInterface::get();
    return deck && deck->isRecording();
}

bool ZOVDeviceOutputs::isRecordEnabled(int32_t engineChannel) { return ZOVDeck::recordEnabledMask().test(engineChannel); }

bool ZOVDeviceOutputs::isMonitored(int32_t engineChannel)
{
    // The upper bound is tested first, so the activation is not asked about numbers beyond its
    // channels.
    return engineChannel < AChannelActivation::kChannels && AChannelActivation::instance().isMonitoring(engineChannel);
}

bool ZOVDeviceOutputs::isMeterInput(int32_t engineChannel)
{
    // Input metering is kept by the channel itself: its switch is what the engine was told.
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    ZOVChannel* channel = deck ? deck->getChannelForIndex(engineChannel) : nullptr;
    return channel && channel->meterInput_.getValue() != 0;
}

void ZOVDeviceOutputs::flushDeferred() { FDependencies::getTable().flushDeferred(nullptr); }

double ZOVDeviceOutputs::getPlayTime() { return TGTransport::instance().getPlayTimeSeconds(); }

int32_t ZOVDeviceOutputs::getMilliseconds() { return UController::getMilliseconds(); }

int32_t ZOVDeviceOutputs::getEngineLoad(float& cpu, float& disk) { return engineGetLoad(&cpu, &disk); }

} // namespace lumetra
