// The mixer's outputs: linked volumes, the master outputs through the master gain operator,
// clips, bus enables while recording, send routing, the routing refresh, and the meter pass
// with hold, clip and the load indicators.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devices/audio/AGainOp.h"
#include "devices/audio/VolumeTable.h"
#include "devices/audio/tests/AudioFakes.h"
#include "mixer/ui/ZOVBusRegistry.h"
#include "zovhost/deck/tests/ScriptedNotes.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/deck/ZOVPerformanceWindow.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVDeviceOutputs.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/ZOVMeterReader.h"
#include "zovhost/mixer/ZOVMixerOutputs.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ScriptedAlertsScope;

// Runs the mixer's output side against fakes and reads the results back from the value set, the
// host's maps and its log. A test acts with changeValue: the value tells its owner, Owner::update
// hands it to handleValueChange, and that calls the fake host or changes other values; setValue
// serves to prepare a state. Meters take another road: a test fills the level and peak maps and
// calls idle() for one pass. The log keeps calls in order, so it also shows the sequence of a
// change. The device tests at the end use the real mixer device instead of the fake host.
class FakeMeters : public MeterReader {
public:
    bool fresh = true;
    std::map<int32_t, float> channelLevels, channelPeaks, outputLevels, outputPeaks;
    int32_t fallRate = 0;
    int32_t peaksTaken = 0;

    bool poll() override { return fresh; }
    float getChannelLevel(int32_t n) override { return channelLevels[n]; }
    float takeChannelPeak(int32_t n) override { return take(channelPeaks, n); }
    float getOutputLevel(int32_t i) override { return outputLevels[i]; }
    float takeOutputPeak(int32_t i) override { return take(outputPeaks, i); }
    void setFallRate(int32_t rate) override { fallRate = rate; }

private:
    // Hands a peak over once: reading sets it back to 0, so a second take without a new peak gives
    // 0. The count lets a test tell whether peaks were asked for at all. A number that was never
    // set reads as 0, because the map creates it.
    float take(std::map<int32_t, float>& peaks, int32_t n)
    {
        ++peaksTaken;
        const float peak = peaks[n];
        peaks[n] = 0.0f;
        return peak;
    }
};

class FakeOutputsHost : public ZOVOutputsHost {
public:
    int32_t outputCount = 8;
    // Active outputs, counted from 0. A bus covers the outputs 2n and 2n + 1, and the first two
    // active outputs count as the masters, so the contents of this set decide which path a gain
    // takes.
    std::set<int32_t> active{0, 1, 2, 3, 4, 5, 6, 7};
    std::map<int32_t, int32_t> hostGains;
    std::map<int32_t, std::string> names;
    std::vector<std::string> log;
    AGainOp* gainOp = nullptr;
    std::vector<ZOVChannel*> channels;
    bool recording = false;
    std::set<int32_t> recordEnabled, monitored, meterInputs;
    int32_t ms = 0;
    float cpu = 0.0f, disk = 0.0f;
    int32_t overloads = 0;
    bool measuring = false;
    std::vector<int32_t> automation;

    int32_t getOutputCount() override { return outputCount; }
    bool isOutputActive(int32_t i) override { return active.count(i) != 0; }
    void setHostOutputGain(int32_t i, int32_t value) override { hostGains[i] = value; }
    // The name must not be null, since it is assigned to a std::string. A cleared bus name
    // therefore has to arrive here as an empty string.
    void setOutputName(int32_t i, const char* name) override { names[i] = name; }
    void setOutputPairActive(int32_t i, bool on) override
    {
        log.push_back("pair " + std::to_string(i) + (on ? " on" : " off"));
        // Here i is the first output of the pair, not the bus number: bus 1 arrives as 2 and
        // switches outputs 2 and 3. The casts to void give both branches of the conditional one
        // type, as insert and erase return different ones.
        for (int32_t o : {i, i + 1})
            on ? (void)active.insert(o) : (void)active.erase(o);
    }
    void applyConfiguration() override { log.push_back("apply"); }
    std::map<int32_t, int32_t> busOutputs;
    int32_t getBusOutput(int32_t bus) override { return busOutputs[bus]; }
    void setBusOutput(int32_t bus, int32_t pair) override
    {
        busOutputs[bus] = pair;
        log.push_back("bus " + std::to_string(bus) + " to " + std::to_string(pair));
    }
    void routeSend(int32_t send, int32_t position) override
    {
        log.push_back("send " + std::to_string(send) + " to " + std::to_string(position));
    }
    // Fixed answers for the routing refresh: channel 0 plays to output 4, which is pair 2, and its
    // input 3 lies in pair 1. Other channels get output 0 and input 6.
    int32_t getChannelOutput(int32_t n) override { return n == 0 ? 4 : 0; }
    int32_t getChannelMapping(int32_t n) override { return n == 0 ? 3 : 6; }
    // The destination differs from the send's own number, so a refresh that mixed the two up would
    // show: send 3 reads as 4.
    int32_t getSendDestination(int32_t, int32_t send) override { return send + 1; }
    int32_t getFxOutput(int32_t send) override { return 2 * send; }
    AGainOp* getMasterGainOp() override { return gainOp; }
    int32_t getChannelCount() override { return int32_t(channels.size()); }
    ZOVChannel* getChannel(int32_t i) override { return channels[size_t(i)]; }
    void updateChannelPorts(ZOVChannel& channel) override
    {
        log.push_back("ports " + std::to_string(channel.getNumber()));
    }
    bool isRecording() override { return recording; }
    bool isRecordEnabled(int32_t n) override { return recordEnabled.count(n) != 0; }
    bool isMonitored(int32_t n) override { return monitored.count(n) != 0; }
    bool isMeterInput(int32_t n) override { return meterInputs.count(n) != 0; }
    void flushDeferred() override { log.push_back("flush"); }
    void parameterChanged(int32_t tag, double) override { automation.push_back(tag); }
    double getPlayTime() override { return 1.0; }
    int32_t getMilliseconds() override { return ms; }
    // Overload bits are handed over once and then cleared, so an indicator that stays lit on later
    // passes does so through the output side's own count. Bit 1 stands for the processor and bit 2
    // for the disk.
    int32_t getEngineLoad(float& c, float& d) override
    {
        c = cpu;
        d = disk;
        const int32_t bits = overloads;
        overloads = 0;
        return bits;
    }
    void setEngineLoadMeasuring(bool on) override { measuring = on; }
};

// Eight outputs and eight send destinations, so that the bus values hold what is set.
class FakeBusRegistry : public ZOVBusRegistry {
public:
    // Installs itself as the shared registry and keeps the one it replaces, which the destructor
    // puts back. Instances must therefore end in the reverse order of their creation.
    FakeBusRegistry() { old_ = setInstance(this); }
    ~FakeBusRegistry() override { setInstance(old_); }
    int32_t getDestinationCount() override { return 8; }
    // The top byte tells the kind, 1 for a destination and 0x10 for a send, and the low 24 bits
    // hold the index. Index 5 becomes 0x01000005, and masking with 0xFFFFFF gives 5 again.
    int32_t getDestinationId(int32_t index) override { return (1 << 24) | index; }
    int32_t getDestinationIndex(int32_t id) override { return id & 0xFFFFFF; }
    bool getDestinationName(int32_t, CmStr& text, bool) override
    {
        text = "Out";
        return true;
    }
    bool isDestinationAllowed(int32_t, int32_t) override { return true; }
    int32_t getSendCount() override { return 8; }
    int32_t getSendId(int32_t index) override { return (0x10 << 24) | index; }
    int32_t getSendIndex(int32_t id) override { return id & 0xFFFFFF; }
    bool getSendName(int32_t, CmStr& text) override
    {
        text = "FX";
        return true;
    }
    bool isSendAllowed(int32_t, int32_t) override { return true; }
    int32_t getActiveInputCount() override { return 8; }
    bool getInputName(int32_t, CmStr& text) override
    {
        text = "In";
        return true;
    }
    int32_t getActiveOutputCount() override { return 8; }
    int32_t getOutputCount() override { return 8; }
    bool getOutputPairName(int32_t, CmStr& text, bool) override
    {
        text = "Out";
        return true;
    }

private:
    ZOVBusRegistry* old_ = nullptr;
};

// The device's stand-in: passes every value change on, as the mixer device does.
class Owner : public CmObject {
public:
    ZOVMixerOutputs* outputs = nullptr;
    bool option = false;
    // Notices with another hint are dropped, and so is anything that comes before SetUp has set
    // outputs. The cast is unchecked: a sender with kHintChanged has to be a UValue.
    void update(CmObject* sender, int32_t hint) override
    {
        if (outputs && hint == UValue::kHintChanged)
            outputs->handleValueChange(*static_cast<UValue*>(sender), option);
    }
};

class MixerOutputsTest : public ::testing::Test {
protected:
    // The gain table is shared by the whole process, so it is reset here and again in TearDown;
    // otherwise gains from one test would reach the next. Only after the owner is set do value
    // changes find their way to the outputs.
    void SetUp() override
    {
        ChannelGainTable::resetForTesting();
        set.own(&owner);
        owner.outputs = &outputs;
    }
    void TearDown() override
    {
        for (ZOVChannel* channel : host.channels)
            channel->release();
        if (host.gainOp)
            host.gainOp->release();
        ChannelGainTable::resetForTesting();
    }
    ZOVChannel& addChannel(int32_t number, bool stereo)
    {
        auto* channel = new ZOVChannel("Audio", nullptr, number, stereo);
        channel->setChannelFormat(uint32_t(number));
        host.channels.push_back(channel);
        return *channel;
    }
    // Gives the three held readings of an output values other than zero, so that isClear can turn
    // true only when each of them was reset.
    void dirty(int32_t i)
    {
        set.maxima[size_t(i)].setValue(9000);
        set.clips[size_t(i)].setValue(1);
        set.peaks[size_t(i)].setFloatValue(2.0f);
    }
    bool isClear(int32_t i)
    {
        return set.maxima[size_t(i)].getValue() == 0 && set.clips[size_t(i)].getValue() == 0 && set.peaks[size_t(i)].getFloatValue() == 0.0f;
    }

    FakeEngine engine;
    // Members are built in the order they are declared, so the registry is in place before the
    // value set is made and goes away after it.
    FakeBusRegistry busRegistry;
    ScriptedAlertsScope alerts;
    FakeOutputsHost host;
    FakeMeters meters;
    Owner owner;
    ZOVOutputValueSet set;
    // Declared last because it takes the host, the meters and the values, which must be built
    // before it and outlive it.
    ZOVMixerOutputs outputs{host, meters, set.values()};
};

TEST_F(MixerOutputsTest, AValueSetCarriesTheTagsAndDefaults)
{
    // The last entries are checked as well as the first, since a wrong start or step in a tag
    // range shows up there: volume 127 must sit exactly 127 past the first volume.
    EXPECT_EQ(set.volumes[127].getTag(), ZOVMixerDevice::kTagOutputVolume0 + 127);
    EXPECT_EQ(set.clips[127].getTag(), 4750);
    EXPECT_EQ(set.busEnables[0].getTag(), 4751);
    EXPECT_EQ(set.busLinks[63].getTag(), 5006);
    EXPECT_EQ(set.sendOutputs[3].getTag(), 4114);
    EXPECT_EQ(set.volumes[0].getValue(), 25856);
    EXPECT_EQ(set.volumes[0].getOwner(), &owner);
    EXPECT_EQ(set.busLinks[5].getValue(), 1);
    // Values that only show something are taken without an action.
    EXPECT_TRUE(outputs.handleValueChange(set.busLinks[5], false));
    EXPECT_TRUE(outputs.handleValueChange(set.cpuOverload, false));
    // Tag 5012 belongs to no value the output side handles, and the false result tells the caller
    // that the change was not taken.
    UIntValue other;
    other.setTag(5012);
    EXPECT_FALSE(outputs.handleValueChange(other, false));
}

TEST_F(MixerOutputsTest, ALinkedBusMovesBothOutputsUnlessOptionIsHeld)
{
    dirty(2);
    dirty(3);
    // Outputs 2 and 3 form bus 1, which is linked by default. Outputs 0 and 1 would not do here:
    // they are the masters, whose host gain stays fixed.
    set.volumes[size_t(3)].changeValue(20000);
    EXPECT_EQ(set.volumes[size_t(2)].getValue(), 20000);
    EXPECT_EQ(host.hostGains[2], 20000);
    EXPECT_EQ(host.hostGains[3], 20000);
    EXPECT_TRUE(isClear(2));
    EXPECT_TRUE(isClear(3));
    // The output that was moved reports first and its partner second, and each reports once. If
    // the partner's change were passed back, further tags would follow.
    EXPECT_EQ(host.automation, (std::vector<int32_t>{ZOVMixerDevice::kTagOutputVolume0 + 3,
                                                     ZOVMixerDevice::kTagOutputVolume0 + 2}));

    // With option held, output 3 moves alone to 10000 and output 2 keeps 20000, although the link
    // itself stays on.
    owner.option = true;
    set.volumes[size_t(3)].changeValue(10000);
    EXPECT_EQ(set.volumes[size_t(2)].getValue(), 20000);
    EXPECT_EQ(host.hostGains[2], 20000);
    EXPECT_EQ(host.hostGains[3], 10000);

    owner.option = false;
    set.busLinks[1].setValue(0);
    set.volumes[size_t(3)].changeValue(5000);
    EXPECT_EQ(set.volumes[size_t(2)].getValue(), 20000);
}

TEST_F(MixerOutputsTest, AValueBeingEditedKeepsItsMeters)
{
    dirty(4);
    // Unlinks bus 2, so that output 4 is changed by itself. While a value is being edited the gain
    // still goes to the host with each change, but the held readings stay.
    set.busLinks[2].setValue(0);
    set.volumes[size_t(4)].setEditing(true);
    set.volumes[size_t(4)].changeValue(100);
    EXPECT_EQ(host.hostGains[4], 100);
    EXPECT_FALSE(isClear(4));
}

TEST_F(MixerOutputsTest, TheFirstTwoActiveOutputsGoThroughTheMasterGainOperator)
{
    host.gainOp = new AGainOp(2);
    ASSERT_TRUE(host.gainOp->initialise());
    host.active = {1, 2, 3};
    outputs.setOutputGain(0.0, 1, 32767);
    outputs.setOutputGain(0.0, 2, 12800);
    outputs.setOutputGain(0.0, 3, 16000);
    outputs.setOutputGain(0.0, 0, 16000); // inactive: the busses keep its value
    // Outputs 1 and 2 are the first two active ones, so their values go to channels 0 and 1 of the
    // operator, and the host gain rests at 25856, the volumes' default. Applied in both places,
    // the gain would count twice. Outputs 3 and 0 go straight to the host.
    EXPECT_EQ(host.hostGains[1], 25856);
    EXPECT_EQ(host.hostGains[2], 25856);
    EXPECT_EQ(host.hostGains[3], 16000);
    EXPECT_EQ(host.hostGains[0], 16000);
    EXPECT_FLOAT_EQ(host.gainOp->getChannelGain(0), faderToGain(32767));
    EXPECT_FLOAT_EQ(host.gainOp->getChannelGain(1), faderToGain(12800));

    dirty(1);
    // Output 7 is not even active here, yet its readings are cleared too: a change of the master
    // gain is not limited to the two master outputs.
    dirty(7);
    set.masterGain.changeValue(12800);
    EXPECT_FLOAT_EQ(host.gainOp->getMasterGain(), faderToGain(12800));
    EXPECT_TRUE(isClear(1));
    EXPECT_TRUE(isClear(7));
    EXPECT_EQ(host.automation.back(), ZOVMixerDevice::kTagMasterGain);
}

TEST_F(MixerOutputsTest, WithoutAGainOperatorTheMastersStayAtUnity)
{
    // Output 0 is a master, so its value of 100 is meant for the operator. With none there, the
    // host is still set to 25856 and not to 100, and setMasterGain has to cope with the null
    // operator.
    outputs.setOutputGain(0.0, 0, 100);
    outputs.setMasterGain(0.0, 100);
    EXPECT_EQ(host.hostGains[0], 25856);
}

TEST_F(MixerOutputsTest, AClipClearsItsPairUnlessOptionIsHeld)
{
    dirty(4);
    dirty(5);
    // Output 5 shares its pair with output 4, so resetting one clip clears the maxima, clips and
    // peaks of both. With option held, only output 5 is cleared.
    set.clips[size_t(5)].changeValue(0);
    EXPECT_TRUE(isClear(4));
    EXPECT_TRUE(isClear(5));
    dirty(4);
    dirty(5);
    owner.option = true;
    set.clips[size_t(5)].changeValue(0);
    EXPECT_FALSE(isClear(4));
    EXPECT_TRUE(isClear(5));
}

TEST_F(MixerOutputsTest, SendOutputsRouteToEvenPositions)
{
    // The value counts pairs while the host wants the first output of the pair, so pair 3 becomes
    // position 6.
    set.sendOutputs[1].changeValue(3);
    EXPECT_EQ(host.log, (std::vector<std::string>{"send 1 to 6"}));
}

TEST_F(MixerOutputsTest, BusNamesGoToTheEvenOutput)
{
    // Bus 2 covers outputs 4 and 5, and the name goes to 4 alone.
    set.busNames[2].changeText("Phones");
    EXPECT_EQ(host.names[4], "Phones");
    set.busNames[2].changeText(nullptr);
    EXPECT_EQ(host.names[4], "");
}

TEST_F(MixerOutputsTest, BussesDoNotChangeWhileRecording)
{
    host.recording = true;
    host.active = {0, 1};
    set.busEnables[1].changeValue(1);
    // The refused change has already set the value to 1. The refresh reads the host again, finds
    // output 2 inactive and puts the value back to 0, so the display agrees with the host.
    EXPECT_EQ(set.busEnables[1].getValue(), 0);
    set.busOutputs[0].changeValue(2);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(alerts.texts(), (std::vector<std::string>{"Not possible while recording!", "Not possible while recording!"}));
    EXPECT_EQ(set.busOutputs[0].getValue(), 0); // the menus were refreshed

    host.recording = false;
    set.busOutputs[3].changeValue(1);
    EXPECT_EQ(host.log, (std::vector<std::string>{"bus 3 to 1"}));
    EXPECT_EQ(set.busOutputs[3].getValue(), 1);
    // Eight outputs make four pairs, counted 0 to 3.
    EXPECT_EQ(set.busOutputs[3].getMax(), 3);
}

TEST_F(MixerOutputsTest, EnablingABusRebuildsAndRefreshesTheChannels)
{
    ZOVChannel& channel = addChannel(0, true);
    host.active = {0, 1};
    host.recordEnabled = {0};
    host.monitored = {0};
    set.busEnables[1].changeValue(1);
    // The order matters: the pair is switched first, the configuration is rebuilt with it, then
    // the channel gets its ports, and the deferred work is flushed at the end.
    EXPECT_EQ(host.log, (std::vector<std::string>{"pair 2 on", "apply", "ports 0", "flush"}));
    EXPECT_EQ(set.busEnables[1].getValue(), 1);
    EXPECT_EQ(set.busEnables[2].getValue(), 0);
    EXPECT_EQ(channel.recordEnable_.getValue(), 1);
    EXPECT_EQ(channel.monitor_.getValue(), 1);
    EXPECT_EQ(channel.meterInput_.getValue(), 0);
    EXPECT_TRUE(alerts.texts().empty());
}

TEST_F(MixerOutputsTest, TheRoutingRefreshReadsTheBusModel)
{
    ZOVChannel& stereo = addChannel(0, true);
    ZOVChannel& mono = addChannel(2, false);
    ZOVChannel& group = addChannel(96, true);
    host.outputCount = 4;
    host.active = {0, 1, 6, 7}; // pair 6 lies beyond the served outputs
    outputs.updateRouting();
    // Output 4 is shown as pair 2. A stereo input is counted in pairs too, so mapping 3 gives 1,
    // while a mono input keeps its single number 6.
    EXPECT_EQ(stereo.outputBus_.getValue(), 2);
    EXPECT_EQ(stereo.inputBus_.getValue(), 1);
    EXPECT_EQ(mono.inputBus_.getValue(), 6);
    // The group's input stays 0. Had the mapping been read for this stereo channel, 6 would have
    // given 3.
    EXPECT_EQ(group.inputBus_.getValue(), 0);
    EXPECT_EQ(group.sends_[3].bus.getValue(), 4);
    EXPECT_EQ(set.sendOutputs[2].getValue(), 2);
    EXPECT_EQ(set.busEnables[0].getValue(), 1);
    // Four served outputs make pairs 0 and 1. Bus 3 begins at output 6, so it shows as off
    // although the host calls 6 and 7 active.
    EXPECT_EQ(set.busEnables[3].getValue(), 0);

    host.log.clear();
    // While loading, the refresh returns without touching the host, so not even the channels' port
    // updates reach the log.
    outputs.setLoading(true);
    outputs.updateRouting();
    EXPECT_TRUE(host.log.empty());
}

TEST_F(MixerOutputsTest, MetersFollowTheLevelsAndClipAtOne)
{
    ZOVChannel& channel = addChannel(2, true);
    outputs.setChannelMetering(true);
    outputs.setOutputMetering(true);

    // Nobody counts output meters: they stand still.
    outputs.setOutputMetering(false);
    meters.outputLevels[0] = 0.5f;
    outputs.idle();
    EXPECT_EQ(set.meters[size_t(0)].getValue(), 0);
    outputs.setOutputMetering(true);

    // Stereo channel 2 reads two meter numbers, 2 for its left side and 3 for its right.
    meters.channelLevels[2] = 0.5f;
    meters.channelLevels[3] = 1.0f;
    meters.channelPeaks[2] = 0.999f;
    meters.channelPeaks[3] = 1.0f;
    meters.outputLevels[1] = 1.0f;
    meters.outputPeaks[1] = 1.5f;
    outputs.idle();
    // A level is scaled by 32767 and cut to a whole number: 0.5 gives 16383.5, shown as 16383.
    EXPECT_EQ(channel.meters_[0].getValue(), 16383);
    EXPECT_EQ(channel.meters_[2].getValue(), 32767);
    // The channel shows one peak for both sides, the larger of 0.999 and 1.0. It reaches 1.0, so
    // the clip lights.
    EXPECT_FLOAT_EQ(channel.peak_.getFloatValue(), 1.0f);
    EXPECT_EQ(channel.clip_.getValue(), 1);
    EXPECT_EQ(set.meters[size_t(0)].getValue(), 16383);
    EXPECT_EQ(set.meters[size_t(1)].getValue(), 32767);
    EXPECT_EQ(set.clips[size_t(1)].getValue(), 1);
    EXPECT_FLOAT_EQ(set.peaks[size_t(1)].getFloatValue(), 1.5f);
    EXPECT_EQ(set.clips[size_t(0)].getValue(), 0);

    // Unchanged levels leave the peaks untaken.
    const int32_t taken = meters.peaksTaken;
    outputs.idle();
    EXPECT_EQ(meters.peaksTaken, taken);

    // A peak just below 1.0 does not clip.
    channel.clip_.setValue(0);
    channel.peak_.setFloatValue(0.0f);
    meters.channelLevels[2] = 0.25f;
    meters.channelPeaks[2] = 0.9999f;
    outputs.idle();
    EXPECT_EQ(channel.clip_.getValue(), 0);

    // No fresh levels: nothing moves.
    meters.fresh = false;
    meters.channelLevels[2] = 0.75f;
    outputs.idle();
    // Still the 8191 from level 0.25 of the pass before; 0.75 would have given 24575.
    EXPECT_EQ(channel.meters_[0].getValue(), 8191);
}

TEST_F(MixerOutputsTest, MeterHoldKeepsTheMaximaForTheHoldTime)
{
    ZOVChannel& channel = addChannel(0, false);
    outputs.setChannelMetering(true);
    outputs.setOutputMetering(true);
    set.meterHold.changeValue(1);
    auto pass = [&](int32_t ms, float level) {
        host.ms = ms;
        meters.channelLevels[0] = level;
        meters.outputLevels[0] = level;
        outputs.idle();
    };
    pass(0, 0.5f); // the hold starts: reset due at 3000
    pass(100, 0.25f);
    EXPECT_EQ(channel.meters_[1].getValue(), 16383);
    EXPECT_EQ(set.maxima[size_t(0)].getValue(), 16383);
    pass(2999, 0.125f);
    EXPECT_EQ(channel.meters_[1].getValue(), 16383);
    // At 3000 the maximum restarts from the level of this very pass: 0.0625 gives 2047. The 0.125
    // seen at 2999, which would be 4095, is not carried over.
    pass(3000, 0.0625f);
    EXPECT_EQ(channel.meters_[1].getValue(), 2047);
    EXPECT_EQ(set.maxima[size_t(0)].getValue(), 2047);

    // Off: the maxima are cleared and follow nothing.
    set.meterHold.changeValue(0);
    EXPECT_EQ(channel.meters_[1].getValue(), 0);
    EXPECT_EQ(set.maxima[size_t(0)].getValue(), 0);
    pass(3100, 0.5f);
    EXPECT_EQ(channel.meters_[1].getValue(), 0);
}

TEST_F(MixerOutputsTest, MeterFastSetsTheFallRate)
{
    set.meterFast.changeValue(1);
    // Fast doubles the normal fall rate of 26, and the rate is sent again when the switch goes
    // off.
    EXPECT_EQ(meters.fallRate, 52);
    set.meterFast.changeValue(0);
    EXPECT_EQ(meters.fallRate, 26);
}

TEST_F(MixerOutputsTest, OverloadsStayOnForNineteenPasses)
{
    outputs.setLoadDisplay(true);
    EXPECT_TRUE(host.measuring);
    host.cpu = 0.5f;
    host.disk = 1.0f;
    host.overloads = 2;
    outputs.idle();
    EXPECT_EQ(set.cpuLoad.getValue(), 16383);
    EXPECT_EQ(set.diskLoad.getValue(), 32767);
    EXPECT_EQ(set.diskOverload.getValue(), 1);
    EXPECT_EQ(set.cpuOverload.getValue(), 0);
    for (int32_t pass = 2; pass <= 19; ++pass) {
        outputs.idle();
        EXPECT_EQ(set.diskOverload.getValue(), 1) << pass;
    }
    // The overload was reported once, on pass 1, and stays lit through pass 19; this is pass 20. A
    // count that is off by one fails either here or in the loop.
    outputs.idle();
    EXPECT_EQ(set.diskOverload.getValue(), 0);

    host.overloads = 1;
    outputs.idle();
    EXPECT_EQ(set.cpuOverload.getValue(), 1);
    outputs.setLoadDisplay(false);
    EXPECT_FALSE(host.measuring);
    host.cpu = 0.25f;
    outputs.idle();
    // With the display off, idle no longer reads the load: 0.25 would have shown as 8191.
    EXPECT_EQ(set.cpuLoad.getValue(), 16383);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The process-wide mixer device with its installed output side.
class DeviceOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ChannelGainTable::resetForTesting();
        ASSERT_TRUE(ZOVMixerDevice::startup());
        device = ZOVMixerDevice::get();
        ASSERT_NE(device, nullptr);
    }
    // The device belongs to the whole process, so it is shut down after each test and the next
    // startup begins anew.
    void TearDown() override
    {
        ZOVMixerDevice::shutdown();
        ChannelGainTable::resetForTesting();
    }

    FakeEngine engine;
    ScriptedAlertsScope alerts;
    ZOVMixerDevice* device = nullptr;
};

TEST_F(DeviceOutputsTest, TheDevicesValueChangesReachTheOutputSide)
{
    ZOVDeviceOutputs* outputs = ZOVDeviceOutputs::get();
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(device->getOutputsHook(), outputs);
    device->busLinks_[1].setValue(1);
    // Output 3 belongs to bus 1, linked just above, so output 2 must follow. This shows that the
    // device passes its own value changes to the installed hook.
    device->outputVolumes_[3].changeValue(20000);
    EXPECT_EQ(device->outputVolumes_[2].getValue(), 20000);
    device->outputMeterMaxima_[4].setValue(100);
    device->outputClips_[5].changeValue(0);
    EXPECT_EQ(device->outputMeterMaxima_[4].getValue(), 0);
}

TEST_F(DeviceOutputsTest, ThePerformancePaneHoldsTheDevicesLoadDisplay)
{
    // The pane switches the device's load display on when it is made, and the release of its only
    // reference switches it off again.
    auto* pane = new ZOVPerformanceWindow(ZOVDeviceOutputs::get());
    EXPECT_TRUE(device->getLoadDisplay());
    pane->release();
    EXPECT_FALSE(device->getLoadDisplay());
}

}} // namespace
} // namespace lumetra
