/*
 * Connects the mixer's output, bus, send and meter values with the engine behind the host
 * interface. User changes enter through handleValueChange, which sorts them by tag and sends
 * gains, routing and bus states to the host. In the other direction, the update and sync methods
 * read the host's state back into the values, which also undoes a refused choice. Meters and load
 * take a separate path: idle has to be called repeatedly to poll the reader and move them. Outputs
 * are handled in pairs, so bus k stands for outputs 2k and 2k + 1.
 */
#include "zovhost/mixer/ZOVMixerOutputs.h"

#include "devices/audio/AGainOp.h"
#include "devices/audio/VolumeTable.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/deck/ZOVNotes.h"
#include "zovhost/mixer/ZOVMeterReader.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr const char* kNotWhileRecording = "Not possible while recording!";

int32_t toMeter(float level)
{
    const auto scaled = int32_t(level * 32767.0f);
    return std::clamp(scaled, 0, 32767);
}

} // namespace

// Gives each value its owner and a tag of base plus index. handleValueChange gets the index back
// from that tag, so both places have to use the same bases and counts.
void ZOVOutputValueSet::own(CmObject* owner)
{
    for (int32_t i = 0; i < ZOVMixerOutputs::kOutputs; ++i) {
        // The starting value is set before the owner, so that setting it up cannot reach the owner
        // as a change.
        volumes[size_t(i)].setValue(ZOVMixerOutputs::kUnity);
        volumes[size_t(i)].setWantsEditBrackets(true);
        volumes[size_t(i)].setOwner(owner, ZOVMixerDevice::kTagOutputVolume0 + i);
        meters[size_t(i)].setOwner(owner, ZOVMixerDevice::kTagMeter0 + i);
        maxima[size_t(i)].setOwner(owner, ZOVMixerDevice::kTagMeterMax0 + i);
        peaks[size_t(i)].setOwner(owner, ZOVMixerDevice::kTagPeak0 + i);
        clips[size_t(i)].setOwner(owner, ZOVMixerDevice::kTagClip0 + i);
    }
    for (int32_t k = 0; k < ZOVMixerOutputs::kBusses; ++k) {
        busNames[size_t(k)].setOwner(owner, ZOVMixerDevice::kTagBusName0 + k);
        busEnables[size_t(k)].setOwner(owner, ZOVMixerDevice::kTagBusEnable0 + k);
        busOutputs[size_t(k)].setOwner(owner, ZOVMixerDevice::kTagBusOutput0 + k);
        // Bus links start on, so the two faders of a pair move together until the user unlinks
        // them.
        busLinks[size_t(k)].setValue(1);
        busLinks[size_t(k)].setOwner(owner, ZOVMixerDevice::kTagBusLink0 + k);
    }
    for (int32_t s = 0; s < ZOVMixerOutputs::kSends; ++s)
        sendOutputs[size_t(s)].setOwner(owner, ZOVMixerDevice::kTagSendOutput0 + s);
    masterGain.setValue(ZOVMixerOutputs::kUnity);
    masterGain.setWantsEditBrackets(true);
    masterGain.setOwner(owner, ZOVMixerDevice::kTagMasterGain);
    diskLoad.setOwner(owner, ZOVMixerDevice::kTagDiskLoad);
    cpuLoad.setOwner(owner, ZOVMixerDevice::kTagCpuLoad);
    diskOverload.setOwner(owner, ZOVMixerDevice::kTagDiskOverload);
    cpuOverload.setOwner(owner, ZOVMixerDevice::kTagCpuOverload);
    meterFast.setOwner(owner, PMixerDevice::kMeterFastTag);
    meterHold.setOwner(owner, PMixerDevice::kMeterHoldTag);
}

ZOVOutputValues ZOVOutputValueSet::values()
{
    // The braces fill ZOVOutputValues by position, so this order has to follow the order of its
    // fields.
    return {volumes,  meters,     maxima,      peaks,     clips,        busNames,     busEnables, busOutputs,
            busLinks, sendOutputs, masterGain, diskLoad, cpuLoad, diskOverload, cpuOverload, meterFast, meterHold};
}

ZOVMixerOutputs::ZOVMixerOutputs(ZOVOutputsHost& host, MeterReader& meters, const ZOVOutputValues& values)
    : v_(values), host_(host), meters_(meters)
{
}

ZOVMixerOutputs::~ZOVMixerOutputs()
{
    // Load measuring was switched on through the host, which may outlive this object, so it is
    // switched off again here.
    if (loadDisplay_)
        host_.setEngineLoadMeasuring(false);
}

// Limits the host's output count to the number of values held here, so that loops up to it stay
// inside the arrays.
int32_t ZOVMixerOutputs::servedOutputs() { return std::clamp(host_.getOutputCount(), 0, kOutputs); }

// Counts the active outputs below this one, which gives its place among the active outputs, or -1
// when it is inactive itself. With 0 and 1 off and 2 to 5 on, output 4 has position 2.
int32_t ZOVMixerOutputs::activePosition(int32_t output)
{
    if (!host_.isOutputActive(output))
        return -1;
    int32_t position = 0;
    for (int32_t i = 0; i < output; ++i)
        if (host_.isOutputActive(i))
            ++position;
    return position;
}

// Carries out a change and returns true when the tag is one of its own, even if the change was
// refused or needed no action. A false result leaves the value to the caller.
bool ZOVMixerOutputs::handleValueChange(UValue& value, bool option)
{
    using D = ZOVMixerDevice;
    const int32_t tag = value.getTag();
    int32_t i = -1;
    if ((i = tagIndexIn(tag, D::kTagOutputVolume0, kOutputs)) >= 0) {
        outputVolumeChanged(i, option);
    } else if (tag == D::kTagMasterGain) {
        const double now = host_.getPlayTime();
        setMasterGain(now, v_.masterGain.getValue());
        host_.parameterChanged(tag, now);
        // Held maxima, peaks and clips belong to the old gain, so they are cleared once the fader
        // is no longer being edited.
        if (!v_.masterGain.isEditing())
            for (int32_t k = 0, n = servedOutputs(); k < n; ++k)
                clearOutputMeters(k);
    } else if ((i = tagIndexIn(tag, D::kTagClip0, kOutputs)) >= 0) {
        clearOutputMeters(i);
        // i ^ 1 is the other output of the pair: 2 gives 3 and 3 gives 2. The option key limits
        // the clearing to the one clicked.
        if (!option)
            clearOutputMeters(i ^ 1);
    } else if ((i = tagIndexIn(tag, D::kTagBusName0, kBusses)) >= 0) {
        const CmStr& text = v_.busNames[size_t(i)].getText();
        // A bus has one name for its two outputs, and it is stored with the first of them.
        host_.setOutputName(2 * i, text.text());
        refreshRoutingMenus();
    } else if ((i = tagIndexIn(tag, D::kTagBusEnable0, kBusses)) >= 0) {
        busEnableChanged(i);
    } else if ((i = tagIndexIn(tag, D::kTagBusOutput0, kBusses)) >= 0) {
        if (host_.isRecording())
            showAudioNote(kNotWhileRecording);
        else
            host_.setBusOutput(i, v_.busOutputs[size_t(i)].getValue());
        // Runs after a refusal as well, which puts the menu back to the output the bus really
        // uses.
        updateOutputMenus();
    } else if ((i = tagIndexIn(tag, D::kTagSendOutput0, kSends)) >= 0) {
        // The menu counts pairs and the host counts outputs, so choice 3 routes to output 6.
        // updateRouting halves the number on the way back.
        host_.routeSend(i, 2 * v_.sendOutputs[size_t(i)].getValue());
    } else if (tag == PMixerDevice::kMeterFastTag) {
        meters_.setFallRate(v_.meterFast.getValue() != 0 ? kFastFall : kSlowFall);
    } else if (tag == PMixerDevice::kMeterHoldTag) {
        if (v_.meterHold.getValue() == 0)
            clearHeldMaxima();
    } else {
        // Links, meters and loads only hold what they show.
        return tagIndexIn(tag, D::kTagBusLink0, kBusses) >= 0 || tagIndexIn(tag, D::kTagMeter0, kOutputs) >= 0 ||
               tagIndexIn(tag, D::kTagMeterMax0, kOutputs) >= 0 || tagIndexIn(tag, D::kTagPeak0, kOutputs) >= 0 ||
               (tag >= D::kTagDiskLoad && tag <= D::kTagCpuOverload);
    }
    return true;
}

// Moves one output fader, and its partner too when the pair is linked. The option key overrides
// the link for this change.
void ZOVMixerOutputs::outputVolumeChanged(int32_t output, bool option)
{
    const double now = host_.getPlayTime();
    const bool linked = v_.busLinks[size_t(output / 2)].getValue() != 0;
    const bool editing = v_.volumes[size_t(output)].isEditing();
    const int32_t value = v_.volumes[size_t(output)].getValue();
    auto send = [&](int32_t i) {
        setOutputGain(now, i, value);
        host_.parameterChanged(ZOVMixerDevice::kTagOutputVolume0 + i, now);
        if (!editing)
            clearOutputMeters(i);
    };
    if (!linked || option) {
        send(output);
        return;
    }
    const int32_t partner = output ^ 1;
    // The partner takes the same value, so any difference between the two is lost. Its gain is
    // sent separately below.
    v_.volumes[size_t(partner)].setValue(value);
    send(output);
    send(partner);
}

// Splits the work by place among the active outputs: the first kMasterOutputs get their level from
// the gain operator, the others from the host. An inactive output has position -1 and takes the
// host path.
void ZOVMixerOutputs::setOutputGain(double time, int32_t output, int32_t faderValue)
{
    const int32_t position = activePosition(output);
    AGainOp* op = host_.getMasterGainOp();
    if (position >= 0 && position < kMasterOutputs) {
        // The master outputs stay at unity in the busses; their level is the master gain
        // operator's, so that it ramps with the other gains.
        host_.setHostOutputGain(output, kUnity);
        // The operator counts active outputs while the host counts all of them. If output 2 is the
        // first active one, the host gets index 2 and the operator channel 0.
        if (op)
            op->setChannelGain(position, faderToGain(faderValue));
        (void)time;
        return;
    }
    host_.setHostOutputGain(output, faderValue);
}

void ZOVMixerOutputs::setMasterGain(double time, int32_t faderValue)
{
    (void)time;
    if (AGainOp* op = host_.getMasterGainOp())
        op->setMasterGain(faderToGain(faderValue));
}

// Switches a pair of outputs on or off, applies the new configuration and reads the channel states
// back from it.
void ZOVMixerOutputs::busEnableChanged(int32_t bus)
{
    UIntValue& enable = v_.busEnables[size_t(bus)];
    if (host_.isRecording()) {
        showAudioNote(kNotWhileRecording);
        // The switch has already moved, so a refusal has to set it back to the state the host
        // reports.
        enable.setValue(host_.isOutputActive(2 * bus) ? 1 : 0);
        return;
    }
    host_.setOutputPairActive(2 * bus, enable.getValue() != 0);
    // The channels capture their inserts before the new configuration is applied, so this loop has
    // to stay ahead of applyConfiguration.
    for (int32_t i = 0, n = host_.getChannelCount(); i < n; ++i)
        if (ZOVChannel* channel = host_.getChannel(i))
            channel->captureInserts();
    host_.applyConfiguration();
    syncChannelStates();
}

void ZOVMixerOutputs::updateOutputMenus()
{
    const int32_t pairs = servedOutputs() / 2;
    for (int32_t k = 0; k < kBusses; ++k) {
        ZOVMasterBusValue& menu = v_.busOutputs[size_t(k)];
        menu.setMin(0);
        // An odd last output makes no pair: 7 outputs give 3 pairs and choices 0 to 2. With no
        // outputs the limit stays at 0 and does not drop to -1.
        menu.setMax(std::max(pairs - 1, 0));
        // The menu shows where the bus goes now, so that a refused or refreshed choice
        // reads as the bus model has it.
        menu.setValue(host_.getBusOutput(k));
        menu.changed(UValue::kHintChanged);
    }
}

// The values stay as they are; only the names behind them are new, so the menus are told to
// refresh without a new setting.
void ZOVMixerOutputs::refreshRoutingMenus()
{
    for (int32_t i = 0, n = host_.getChannelCount(); i < n; ++i) {
        ZOVChannel* channel = host_.getChannel(i);
        if (!channel)
            continue;
        channel->outputBus_.changed(UValue::kHintChanged);
        for (auto& send : channel->sends_)
            send.bus.changed(UValue::kHintChanged);
    }
}

// Reads the whole routing back from the host into the menus and switches. It does nothing while
// loading_ is set.
void ZOVMixerOutputs::updateRouting()
{
    if (loading_)
        return;
    for (int32_t i = 0, n = host_.getChannelCount(); i < n; ++i) {
        ZOVChannel* channel = host_.getChannel(i);
        if (!channel)
            continue;
        const int32_t number = channel->getNumber();
        channel->outputBus_.setValue(host_.getChannelOutput(number) / 2);
        host_.updateChannelPorts(*channel);
        // Only strips numbered below the first bus strip have an input mapping. A mapping of 6
        // shows as pair 3 on a stereo strip and as input 6 on a mono one.
        if (number < ZOVChannel::kFirstBusStrip) {
            const int32_t mapping = host_.getChannelMapping(number);
            channel->inputBus_.setValue(channel->isStereo() ? mapping / 2 : mapping);
        }
        for (int32_t s = 0; s < ZOVChannel::kSends; ++s)
            channel->sends_[size_t(s)].bus.setValue(host_.getSendDestination(number, s));
    }
    for (int32_t s = 0; s < kSends; ++s)
        v_.sendOutputs[size_t(s)].setValue(host_.getFxOutput(s) / 2);
    const int32_t served = servedOutputs();
    // The range test comes first, so the host is never asked about an output it does not have.
    // With 4 served outputs, bus 2 starts at output 4 and reads as off.
    for (int32_t k = 0; k < kBusses; ++k)
        v_.busEnables[size_t(k)].setValue(2 * k < served && host_.isOutputActive(2 * k) ? 1 : 0);
}

// Brings each strip in line with the host: routing first, then the record, monitor and meter
// switches. syncEngine follows once these are set, and the deferred work is flushed once after all
// strips.
void ZOVMixerOutputs::syncChannelStates()
{
    updateRouting();
    for (int32_t i = 0, n = host_.getChannelCount(); i < n; ++i) {
        ZOVChannel* channel = host_.getChannel(i);
        if (!channel)
            continue;
        const int32_t number = channel->getNumber();
        channel->recordEnable_.setValue(host_.isRecordEnabled(number) ? 1 : 0);
        channel->monitor_.setValue(host_.isMonitored(number) ? 1 : 0);
        channel->meterInput_.setValue(host_.isMeterInput(number) ? 1 : 0);
        channel->syncEngine();
    }
    host_.flushDeferred();
}

// The light form of syncChannelStates, for when only monitoring can have changed: it leaves
// routing, record enables and the engine alone.
void ZOVMixerOutputs::syncMonitorStates()
{
    for (int32_t i = 0, n = host_.getChannelCount(); i < n; ++i) {
        ZOVChannel* channel = host_.getChannel(i);
        if (!channel)
            continue;
        const int32_t number = channel->getNumber();
        channel->monitor_.setValue(host_.isMonitored(number) ? 1 : 0);
        channel->meterInput_.setValue(host_.isMeterInput(number) ? 1 : 0);
    }
}

// Peak and clip have to be cleared together, because moveMeter looks at the clip only when the
// peak rises. If a peak of 1.2 stayed, a later 1.1 would not light the clip again.
void ZOVMixerOutputs::clearOutputMeters(int32_t output)
{
    if (output < 0 || output >= kOutputs)
        return;
    v_.maxima[size_t(output)].setValue(0);
    v_.clips[size_t(output)].setValue(0);
    v_.peaks[size_t(output)].setFloatValue(0.0f);
}

void ZOVMixerOutputs::clearHeldMaxima()
{
    for (int32_t i = 0, n = host_.getChannelCount(); i < n; ++i) {
        if (ZOVChannel* channel = host_.getChannel(i)) {
            // Entries 1 and 3 are the maxima of a strip's two sides. The moving meters, peaks and
            // clips are left alone.
            channel->meters_[1].setValue(0);
            channel->meters_[3].setValue(0);
        }
    }
    for (int32_t i = 0, n = servedOutputs(); i < n; ++i)
        v_.maxima[size_t(i)].setValue(0);
}

// Moves a meter and what hangs on it. With hold off the maximum stays at 0; with hold on it only
// rises until it is cleared. peak and clip may be null.
void ZOVMixerOutputs::moveMeter(float level, ZOVMeterValue& meter, ZOVMeterValue& max, ZOVMeterFloatValue* peak,
                                UIntValue* clip, float takenPeak)
{
    const int32_t scaled = toMeter(level);
    if (v_.meterHold.getValue() == 0)
        max.setValue(0);
    else if (max.getValue() < scaled)
        max.setValue(scaled);
    meter.setValue(scaled);
    if (peak && takenPeak > peak->getFloatValue()) {
        peak->setFloatValue(takenPeak);
        if (takenPeak >= 1.0f && clip)
            clip->setValue(1);
    }
}

void ZOVMixerOutputs::moveChannelMeters(ZOVChannel& channel)
{
    const int32_t number = channel.getNumber();
    // Both sides of a stereo strip share one peak and one clip, so the louder side sets the figure
    // shown.
    auto side = [&](int32_t engineChannel, ZOVMeterValue& meter, ZOVMeterValue& max) {
        const float level = meters_.getChannelLevel(engineChannel);
        // An unchanged level leaves the peak untaken, so that it is still there next pass.
        if (toMeter(level) == meter.getValue())
            return;
        moveMeter(level, meter, max, &channel.peak_, &channel.clip_, meters_.takeChannelPeak(engineChannel));
    };
    side(number, channel.meters_[0], channel.meters_[1]);
    // A stereo strip takes two engine channels in a row, its own number and the next.
    if (channel.isStereo())
        side(number + 1, channel.meters_[2], channel.meters_[3]);
}

void ZOVMixerOutputs::moveOutputMeters(int32_t output)
{
    const auto i = size_t(output);
    const float level = meters_.getOutputLevel(output);
    if (toMeter(level) == v_.meters[i].getValue())
        return;
    moveMeter(level, v_.meters[i], v_.maxima[i], &v_.peaks[i], &v_.clips[i], meters_.takeOutputPeak(output));
}

// One pass of the display. Meters move only when the reader has something new, while the load is
// read on each pass as long as its display is on.
void ZOVMixerOutputs::idle()
{
    if (meters_.poll()) {
        if (v_.meterHold.getValue() != 0) {
            const int32_t now = host_.getMilliseconds();
            // Held maxima are dropped at intervals. With a holdTime_ of 2000, a reset at 10000
            // sets the next one to 12000. It comes before the meters move, so this pass can
            // already raise them again.
            if (now >= nextHoldReset_) {
                nextHoldReset_ = now + holdTime_;
                clearHeldMaxima();
            }
        }
        // With no client showing channel meters, the walk over all strips is saved; the outputs
        // have their own count.
        if (channelMeterClients_ != 0)
            for (int32_t i = 0, n = host_.getChannelCount(); i < n; ++i)
                if (ZOVChannel* channel = host_.getChannel(i))
                    moveChannelMeters(*channel);
        if (outputMeterClients_ != 0)
            for (int32_t i = 0, n = servedOutputs(); i < n; ++i)
                moveOutputMeters(i);
    }
    if (loadDisplay_)
        moveLoad();
}

void ZOVMixerOutputs::moveLoad()
{
    float cpu = 0.0f;
    float disk = 0.0f;
    const int32_t overloads = host_.getEngineLoad(cpu, disk);
    v_.cpuLoad.setValue(toMeter(cpu));
    v_.diskLoad.setValue(toMeter(disk));
    // Bit 1 reports a processor overload and bit 2 a disk overload, so a result of 3 starts both
    // countdowns. A new overload during a countdown starts it afresh.
    if (overloads & 2)
        diskCountdown_ = kOverloadPasses;
    if (overloads & 1)
        cpuCountdown_ = kOverloadPasses;
    auto count = [](int32_t& countdown, UIntValue& overload) {
        if (countdown == 0)
            return;
        --countdown;
        // Keeps a short overload visible for several passes. Started at 3, the countdown shows 1,
        // 1 and then 0; after that it rests and the value is not touched.
        overload.setValue(countdown > 0 ? 1 : 0);
    };
    count(diskCountdown_, v_.diskOverload);
    count(cpuCountdown_, v_.cpuOverload);
}

// Keeps the flag and the host's measuring in step, since idle reads the load and the destructor
// stops the measuring by this flag alone.
void ZOVMixerOutputs::setLoadDisplay(bool on)
{
    loadDisplay_ = on;
    host_.setEngineLoadMeasuring(on);
}

} // namespace lumetra
