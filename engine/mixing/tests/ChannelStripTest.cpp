#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/tests/FakeBus.h"
#include "include/zov2/zov2.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct Owner : StripOwner {
    ChannelStrip* strips[4] = {};
    int latencyCalls = 0;
    int latencyChanges = 0;
    int monitorCalls = 0;
    ChannelStrip* stripAt(int32_t index) override { return index >= 0 && index < 4 ? strips[index] : nullptr; }
    void monitorGainsChanged(int32_t, int32_t, int32_t, float, float) override { ++monitorCalls; }
    void updateLatency(bool changed) override
    {
        ++latencyCalls;
        latencyChanges += changed ? 1 : 0;
    }
    void insertRetired(ZovEffectRecord* effect) override { retired.push_back(effect); }
    std::vector<ZovEffectRecord*> retired;
};

class StripTest : public ::testing::Test {
protected:
    FakeBus bus;
    Owner owner;
    ChannelStrip strip{bus, &owner};

    void set(int32_t id, float v1, float v2 = 0, int32_t index = 0)
    {
        strip.setParameter(id, v1, v2, index);
        strip.adoptSetup();
    }
    void enableSendToBus(int32_t slot, int32_t bus_, float level = 1.0f)
    {
        bus.levels[bus_] = 1.0f;
        bus.slotOn[bus_] = true;
        strip.routeSend(slot, -(bus_ + 1));
        set(9, level, 0, slot);
        set(10, 1, 0, slot);
    }
};

TEST_F(StripTest, NewStripMixesThroughTheKernelForNoBandAndNoSend)
{
    EXPECT_EQ(strip.targetGainL, 0.5f);
    EXPECT_EQ(strip.targetGainR, 0.5f);
    EXPECT_EQ(strip.bandCount, 0);
    EXPECT_EQ(strip.sendCount, 0);
    EXPECT_EQ(strip.hasInserts, 0);
    EXPECT_EQ(strip.outputIndexL, 0);
    EXPECT_EQ(strip.outputIndexR, 1);
    EXPECT_EQ(strip.outputL, bus.busBuffer(0));
    EXPECT_EQ(strip.outputR, bus.busBuffer(1));
    EXPECT_EQ(strip.inputL, bus.workBuffer(0));
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatE0S0);
    EXPECT_EQ(strip.activeSendBuffer[3], bus.nullChannel());
    EXPECT_EQ(strip.insertInputs[7], bus.nullChannel());
    EXPECT_NE(strip.condition, nullptr);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(strip.sendDestination[k], -(k + 1));
}

TEST_F(StripTest, KernelChoiceFollowsTheCounts)
{
    set(3, 1, 0, 0);
    set(3, 1, 0, 2);
    for (int k = 0; k < 3; ++k)
        enableSendToBus(k, k);
    EXPECT_EQ(strip.bandCount, 2);
    EXPECT_EQ(strip.sendCount, 3);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatE2S3);
    EXPECT_EQ(strip.bandList[0], &strip.bandFilters[0]);
    EXPECT_EQ(strip.bandList[1], &strip.bandFilters[2]);

    for (int k = 3; k < 6; ++k)
        enableSendToBus(k, k);
    EXPECT_EQ(strip.sendCount, 6);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatEqAny);
    set(14, 0, 0); // band type 0 for all bands
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatNoEqAny);

    set(3, 0, 0, 0);
    set(3, 0, 0, 2);
    set(14, 32767, 0);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatNoEqAny);
}

TEST_F(StripTest, SilentChoice)
{
    set(1, 0, 0);
    EXPECT_EQ(strip.silent, 1);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatSilent);
    EXPECT_EQ(strip.audibleKernel, &ChannelStrip::mixFloatE0S0); // what it fades out with

    // An active pre-fader send keeps the strip out of the silent choice.
    enableSendToBus(0, 0);
    set(11, 1, 0, 0);
    EXPECT_EQ(strip.silent, 0);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatE0S1);
    EXPECT_EQ(strip.activeSendTarget[0], 1.0f); // pre-fader: not scaled by the fader

    // Marked pre-fader but not enabled: silent again.
    set(10, 0, 0, 0);
    EXPECT_EQ(strip.silent, 1);

    strip.linked = 1;
    strip.chooseKernel();
    strip.adoptSetup();
    EXPECT_EQ(strip.silent, 0);
}

TEST_F(StripTest, BandTypeScaleAndSelector)
{
    struct Case {
        float value;
        int32_t expected;
    };
    for (Case c : {Case{0, 0}, Case{3277, 0}, Case{3278, 1}, Case{16383, 2}, Case{26214, 4}, Case{32767, 5}}) {
        set(14, c.value, 0);
        EXPECT_EQ(strip.bandType, c.expected) << c.value;
        for (const EqBand& band : strip.bands)
            EXPECT_EQ(band.type, c.expected) << c.value;
    }
    set(14, 0, 1, 2); // a single band set to 0 becomes 1
    EXPECT_EQ(strip.bandType, 1);
    EXPECT_EQ(strip.bands[2].type, 1);
    EXPECT_EQ(strip.bands[0].type, 5);
}

TEST_F(StripTest, EqOffAndOnRestoresExactlyTheEnabledBands)
{
    set(3, 1, 0, 1);
    set(3, 1, 0, 3);
    set(2, 0);
    EXPECT_EQ(strip.bandCount, 0);
    EXPECT_EQ(strip.bands[1].on, 0);
    EXPECT_EQ(strip.bands[1].onRemembered, 1);
    set(2, 0); // a second off forgets nothing
    set(2, 1);
    EXPECT_EQ(strip.bandCount, 2);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(strip.bands[b].on, b == 1 || b == 3) << b;
    EXPECT_EQ(strip.bandList[0], &strip.bandFilters[1]);
    EXPECT_EQ(strip.bandList[1], &strip.bandFilters[3]);
}

TEST_F(StripTest, BypassLeavesTheBandsAlone)
{
    set(3, 1, 0, 0);
    set(4, 1);
    EXPECT_EQ(strip.bandCount, 0);
    EXPECT_EQ(strip.bands[0].on, 1);
    set(3, 1, 0, 2); // enabled while bypassed: listed, not counted
    EXPECT_EQ(strip.bandCount, 0);
    set(2, 0);
    set(2, 1); // the EQ switch does not lift the bypass
    EXPECT_EQ(strip.bandCount, 0);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatE0S0);
    set(4, 0);
    EXPECT_EQ(strip.bandCount, 2);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatE2S0);
}

TEST_F(StripTest, BandChangesReachTheFiltersAtTheNextBlockStart)
{
    set(3, 1, 0, 0);
    strip.bandFilters[0].y1 = 0.5;
    strip.setParameter(5, 2.0f, 0, 0); // +12 dB
    EXPECT_EQ(strip.eqChanged, 0);     // not before the block starts
    EXPECT_EQ(strip.bandFilters[0].coefTarget[0], 1.0);
    strip.adoptSetup();
    EXPECT_EQ(strip.eqChanged, 1);
    EXPECT_EQ(strip.bandFilters[0].coefTarget[0], strip.bands[0].b0);
    EXPECT_NE(strip.bands[0].b0, 1.0);
    EXPECT_EQ(strip.bandFilters[0].y1, 0.5); // no history clear for a gain change

    set(3, 0, 0, 0); // switching off clears the history
    EXPECT_EQ(strip.bandFilters[0].y1, 0.0);

    // Frequency and width changes ramp; a range change does not.
    strip.eqChanged = 0;
    set(8, 100, 5000, 0);
    EXPECT_EQ(strip.eqChanged, 0);
    EXPECT_EQ(strip.bands[0].rangeHigh, 5000.0f);
    set(7, 0.5f, 0, 0);
    EXPECT_EQ(strip.eqChanged, 1);
}

// The first coefficient ramp of a new strip starts from the band's design, not from
// all-zero coefficients (which would dip the signal to silence for a block).
TEST_F(StripTest, FirstEqRampStartsFromTheBandsDesign)
{
    double start[5];
    strip.bands[0].design(start);
    for (const EqBandFilter& f : strip.bandFilters)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(f.coefPrevious[k], start[k]) << k;
    strip.setGains(1.0f, 1.0f); // a silent strip's gains jump: no fader ramp in the way
    set(3, 1, 0, 0);
    set(5, 2.0f, 0, 0);
    std::vector<float> src(64, 0.5f), left(64), right(64);
    (strip.*strip.kernelFloat)(left.data(), src.data(), 64, right.data());
    const EqBandFilter& f = strip.bandFilters[0];
    double step[5];
    for (int k = 0; k < 5; ++k) {
        step[k] = (f.coefTarget[k] - start[k]) / 64.0;
        EXPECT_EQ(f.coefStep[k], step[k]) << k;
    }
    // The first sample goes through the starting design (zero coefficients would give 0),
    // the second through one step of the ramp.
    const float y0 = float(start[0] * 0.5);
    EXPECT_EQ(left[0], y0);
    const double c0 = start[0] + step[0], c1 = start[1] + step[1], c3 = start[3] + step[3];
    EXPECT_NEAR(left[1], float(c1 * 0.5 + c0 * 0.5 - c3 * double(y0)), 1e-6f);
}

// The bands design for the engine's rate: a new strip takes it, and a change reaches the
// strips there are at their next block start.
TEST_F(StripTest, BandsDesignForTheEnginesRate)
{
    set(3, 1, 0, 1);
    set(5, 2.0f, 0, 1);
    double at44[5];
    strip.bands[1].design(at44);
    setEngineSampleRate(96000.0);
    EXPECT_EQ(strip.bands[1].sampleRate, 96000.0);
    EXPECT_EQ(strip.bandFilters[1].coefTarget[0], at44[0]); // not before the block starts
    strip.adoptSetup();
    double at96[5];
    strip.bands[1].design(at96);
    EXPECT_NE(at96[0], at44[0]);
    EXPECT_EQ(strip.bandFilters[1].coefTarget[0], at96[0]);
    {
        ChannelStrip later(bus, &owner);
        EXPECT_EQ(later.bands[0].sampleRate, 96000.0);
        double design[5];
        later.bands[0].design(design);
        EXPECT_EQ(later.bandFilters[0].coefTarget[1], design[1]);
    }
    setEngineSampleRate(0.0); // not a rate
    EXPECT_EQ(engineSampleRate(), 96000.0);
    setEngineSampleRate(44100.0);
    EXPECT_EQ(strip.bands[1].sampleRate, 44100.0);
}

TEST_F(StripTest, PostFaderSendFollowsTheFader)
{
    enableSendToBus(0, 4, 0.5f);
    bus.levels[4] = 0.8f;
    set(13, 0);
    EXPECT_EQ(strip.sendCount, 1);
    EXPECT_EQ(strip.activeSendTarget[0], 0.8f * 0.5f * (0.5f + 0.5f));
    EXPECT_EQ(strip.activeSendDestination[0], -5);
    EXPECT_EQ(strip.activeSendBuffer[0], bus.sendChannel(4)->data);
    strip.setGains(0.25f, 0.5f);
    strip.adoptSetup();
    EXPECT_EQ(strip.activeSendTarget[0], 0.8f * 0.5f * 0.75f);
    float l = 0, r = 0;
    strip.getParameter(9, &l, &r, 0);
    EXPECT_EQ(l, strip.activeSendTarget[0]);
}

TEST_F(StripTest, SendsToSendBussesNeedTheirSlotTheirLevelAndTheirChannel)
{
    strip.routeSend(2, -3);
    set(9, 1, 0, 2);
    set(10, 1, 0, 2);
    EXPECT_EQ(strip.sendCount, 0); // slot off
    bus.slotOn[2] = true;
    bus.levels[2] = 0.00001f;
    set(13, 0);
    EXPECT_EQ(strip.sendCount, 0); // level not above the threshold
    bus.levels[2] = 0.5f;
    bus.sendSetMissing = true;
    set(13, 0);
    EXPECT_EQ(strip.sendCount, 0); // no channel
    bus.sendSetMissing = false;
    set(13, 0); // the engine switches the slot on and asks every strip
    EXPECT_EQ(strip.sendCount, 1);
    // A send to a bus-engine channel always counts.
    strip.routeSend(3, 4);
    set(10, 1, 0, 3);
    EXPECT_EQ(strip.sendCount, 2);
    EXPECT_EQ(strip.activeSendBuffer[1], bus.busBuffer(4)->data);
    // Sends off and on.
    set(12, 1);
    EXPECT_EQ(strip.sendCount, 0);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatE0S0);
    set(12, 0);
    EXPECT_EQ(strip.sendCount, 2);
}

TEST_F(StripTest, FiveActiveSendsChooseAGeneralKernel)
{
    for (int k = 0; k < 5; ++k)
        enableSendToBus(k, k);
    EXPECT_EQ(strip.sendCount, 5);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatNoEqAny);
    set(3, 1, 0, 1);
    EXPECT_EQ(strip.kernelFloat, &ChannelStrip::mixFloatEqAny);
}

TEST_F(StripTest, RemovedDestinationsFallBack)
{
    strip.setOutputs(4, 5);
    strip.routeSend(6, 5);
    strip.adoptSetup();
    EXPECT_EQ(strip.outputL, bus.busBuffer(4));
    strip.forgetDestination(5);
    strip.adoptSetup();
    EXPECT_EQ(strip.outputIndexL, 4);
    EXPECT_EQ(strip.outputIndexR, 1);
    EXPECT_EQ(strip.outputR, bus.busBuffer(1));
    EXPECT_EQ(strip.sendDestination[6], -7);
    strip.forgetDestination(4);
    EXPECT_EQ(strip.outputIndexL, 0);
}

TEST_F(StripTest, SilentStripSnapsItsGainsAnAudibleOneRamps)
{
    strip.setGains(0.8f, 0.2f);
    strip.adoptSetup();
    EXPECT_EQ(strip.currentGainL, 0.8f);
    EXPECT_EQ(strip.currentGainR, 0.2f);
    EXPECT_EQ(owner.monitorCalls, 1);

    strip.audible = 1;
    strip.setGains(0.4f, 0.4f);
    strip.adoptSetup();
    EXPECT_EQ(strip.currentGainL, 0.8f); // the kernels ramp it
    EXPECT_EQ(strip.targetGainL, 0.4f);
    strip.snapGains();
    EXPECT_EQ(strip.currentGainL, 0.4f);
    EXPECT_EQ(strip.audible, 0);

    strip.setGains(0.4f, 0.4f); // unchanged: nothing happens
    EXPECT_EQ(owner.monitorCalls, 2);

    strip.setMonitoring(true);
    strip.setGains(0.1f, 0.1f);
    strip.adoptSetup();
    EXPECT_EQ(strip.currentGainL, 0.4f);
    strip.setMonitoring(false);

    // The odd member of a linked pair asks its even partner whether it is audible.
    ChannelStrip partner(bus, &owner);
    partner.index = 2;
    strip.index = 3;
    owner.strips[2] = &partner;
    strip.linked = 1;
    partner.audible = 1;
    strip.setGains(0.0f, 0.9f);
    strip.adoptSetup();
    EXPECT_EQ(strip.currentGainR, 0.4f);
}

// A stopped channel's strip starts its next sound at its levels: the sends' gains jump to
// their targets with the fader's (a project's first render faded its sends in over its
// first block, every later render not). A start's fade from silence moves the fader alone.
TEST_F(StripTest, AStoppedStripsSendsJumpToTheirLevelsWithItsGains)
{
    enableSendToBus(0, 4, 0.5f);
    enableSendToBus(1, 5, 0.25f);
    strip.audible = 1;
    strip.setGains(0.8f, 0.8f);
    strip.adoptSetup();
    ASSERT_EQ(strip.sendCount, 2);
    EXPECT_EQ(strip.activeSendCurrent[0], 0.0f) << "a new strip's sends ramp up in its first block";
    strip.setCurrentGains(0.0f);
    strip.adoptSetup();
    EXPECT_EQ(strip.currentGainL, 0.0f);
    EXPECT_EQ(strip.activeSendCurrent[0], 0.0f) << "the fade from silence moves the fader alone";
    strip.snapGainsAtNextBlock();
    EXPECT_EQ(strip.activeSendCurrent[0], 0.0f) << "at the next block, not before";
    strip.adoptSetup();
    EXPECT_EQ(strip.currentGainL, 0.8f);
    for (int32_t k = 0; k < 2; ++k) {
        EXPECT_GT(strip.activeSendTarget[k], 0.0f);
        EXPECT_EQ(strip.activeSendCurrent[k], strip.activeSendTarget[k]) << k;
    }
}

TEST_F(StripTest, InsertLatencyIsTheSumOfInitialDelays)
{
    ZovEffectRecord a{};
    a.initialDelay = 128;
    ZovEffectRecord b{};
    b.initialDelay = 32;
    strip.setInsert(0, &a);
    strip.adoptSetup();
    EXPECT_EQ(strip.insertLatency(), 128);
    EXPECT_EQ(strip.hasInserts, 1);
    EXPECT_EQ(strip.inserts[0], &a);
    EXPECT_EQ(owner.latencyChanges, 1);
    strip.setInsert(5, &b);
    EXPECT_EQ(strip.insertLatencySamples, 160);
    strip.setInsert(5, &b);
    EXPECT_EQ(owner.latencyCalls, 3);
    EXPECT_EQ(owner.latencyChanges, 2);
    strip.setInsert(0, nullptr);
    strip.setInsert(5, nullptr);
    strip.adoptSetup();
    EXPECT_EQ(strip.insertLatencySamples, 0);
    EXPECT_EQ(strip.hasInserts, 0);
    EXPECT_EQ(owner.latencyChanges, 4);
}

// Delays as plug-ins claim them: a negative one counts as none, and the sum stops at the
// largest 32-bit count instead of wrapping.
TEST_F(StripTest, InsertLatencyIgnoresNegativeDelaysAndCannotWrap)
{
    const struct {
        std::vector<int32_t> delays;
        int32_t sum;
    } cases[] = {
        {{INT32_MAX, 1}, INT32_MAX},
        {{INT32_MAX, INT32_MAX, INT32_MAX}, INT32_MAX},
        {{INT32_MAX - 1, 1}, INT32_MAX},
        {{INT32_MAX - 2, 1}, INT32_MAX - 1},
        {{-100000, 64}, 64},
        {{-1, 0}, 0},
        {{INT32_MIN, INT32_MIN}, 0},
    };
    for (const auto& c : cases) {
        std::vector<ZovEffectRecord> records(c.delays.size());
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].initialDelay = c.delays[i];
            strip.setInsert(int32_t(i), &records[i]);
        }
        EXPECT_EQ(strip.insertLatency(), c.sum) << c.delays[0];
        EXPECT_EQ(strip.insertLatencySamples, c.sum) << c.delays[0];
        for (size_t i = 0; i < records.size(); ++i)
            strip.setInsert(int32_t(i), nullptr);
        strip.adoptSetup();
    }
}

// A replaced insert is handed back only once the audio side took a setup without it; the
// adoption signal says which setup the audio side holds and since which block.
TEST_F(StripTest, AReplacedInsertIsRetiredOnlyAfterTheAudioSideMovedOn)
{
    ZovEffectRecord a{}, b{}, c{};
    strip.setInsert(0, &a);
    strip.adoptSetup(10);
    const StripAdoption first = strip.adoption();
    EXPECT_EQ(first.block, 10u);
    EXPECT_EQ(first.setup, strip.setup().number);

    strip.setInsert(0, &b); // a leaves the strip, but the audio side may be mixing it
    strip.setParameter(1, 0.7f, 0.7f, 0); // more setups published meanwhile
    EXPECT_EQ(strip.retireInserts(), 1);
    EXPECT_TRUE(owner.retired.empty());
    EXPECT_EQ(strip.inserts[0], &a);

    strip.adoptSetup(11);
    EXPECT_EQ(strip.inserts[0], &b);
    EXPECT_EQ(strip.adoption().block, 11u);
    EXPECT_EQ(strip.retireInserts(), 0);
    ASSERT_EQ(owner.retired.size(), 1u);
    EXPECT_EQ(owner.retired[0], &a);

    // Taken out and put back before the audio side saw it: not retired.
    strip.setInsert(1, &c);
    strip.setInsert(1, nullptr);
    strip.setInsert(1, &c);
    strip.adoptSetup(12);
    strip.retireInserts();
    EXPECT_EQ(owner.retired.size(), 1u);

    // An insert in two slots stays until it leaves both.
    strip.setInsert(2, &b);
    strip.setInsert(0, nullptr);
    strip.adoptSetup(13);
    strip.retireInserts();
    EXPECT_EQ(owner.retired.size(), 1u);

    // A strip that goes away hands back what still waits.
    {
        ChannelStrip other(bus, &owner);
        other.setInsert(0, &a);
        other.adoptSetup(20);
        other.setInsert(0, nullptr);
        other.retireInserts();
        EXPECT_EQ(owner.retired.size(), 1u);
    }
    ASSERT_EQ(owner.retired.size(), 2u);
    EXPECT_EQ(owner.retired[1], &a);
}

TEST_F(StripTest, IntegerAndFloatEntriesScaleOntoTheStripsScales)
{
    strip.setIntParameter(1, 16384, 32767, 0);
    strip.adoptSetup();
    EXPECT_EQ(strip.targetGainL, 1.0f);
    EXPECT_EQ(strip.targetGainR, 32767.0f / 16383.5f);
    strip.setIntParameter(1, 8192, 0, 0);
    strip.adoptSetup();
    EXPECT_EQ(strip.targetGainL, 8192.0f / 16383.5f);

    strip.setIntParameter(5, 32767, 0, 1);
    EXPECT_EQ(strip.bands[1].gain, 4.0f);
    strip.setFloatParameter(5, 0.25f, 0, 1);
    EXPECT_EQ(strip.bands[1].gain, -2.0f);

    strip.setIntParameter(8, 0, 32767, 1);
    EXPECT_EQ(strip.bands[1].rangeLow, 20.0f);
    EXPECT_EQ(strip.bands[1].rangeHigh, 20000.0f);
    strip.setIntParameter(8, -1, 16383, 1); // -1 keeps the low bound
    EXPECT_EQ(strip.bands[1].rangeLow, 20.0f);
    EXPECT_EQ(strip.bands[1].rangeHigh, 20.0f + 19980.0f * (16383.0f / 32767.0f));
    strip.setIntParameter(8, 32767, -1, 1); // above the high bound: low goes 20 Hz below it
    EXPECT_EQ(strip.bands[1].rangeLow, strip.bands[1].rangeHigh - 20.0f);

    strip.setIntParameter(8, 0, 32767, 2);
    strip.setIntParameter(6, 32767, 0, 2);
    EXPECT_EQ(strip.bands[2].frequency, 20000.0f);
    strip.setFloatParameter(6, 0.0f, 0, 2);
    EXPECT_EQ(strip.bands[2].frequency, 20.0f);

    strip.setIntParameter(7, 32767, 0, 2);
    EXPECT_EQ(strip.bands[2].width, 1.0f);
    strip.setIntParameter(9, 16383, 0, 3);
    EXPECT_EQ(strip.sendLevel[3], 16383.0f / 32767.0f);
    strip.setIntParameter(10, 1, 0, 3);
    EXPECT_EQ(strip.sendEnabled[3], 1);
    strip.setIntParameter(14, 32767, 1, 3);
    EXPECT_EQ(strip.bands[3].type, 5);
    EXPECT_EQ(strip.bands[0].type, 1);

    float a = -1, b = -1;
    strip.getParameter(8, &a, &b, 2);
    EXPECT_EQ(a, 20.0f);
    EXPECT_EQ(b, 20000.0f);
    strip.getParameter(3, &a, &b, 2);
    EXPECT_EQ(a, 0.0f);
    // Ids without a reading write nothing.
    for (int32_t id : {0, 2, 4, 15}) {
        a = -1;
        b = -1;
        strip.getParameter(id, &a, &b, 0);
        EXPECT_EQ(a, -1.0f) << id;
        EXPECT_EQ(b, -1.0f) << id;
    }
}

TEST_F(StripTest, BusStripOwnInputIsAnExternalBus)
{
    {
        ChannelStrip busStrip(bus, &owner);
        busStrip.createOwnInput();
        ASSERT_NE(busStrip.ownInput, nullptr);
        EXPECT_EQ(bus.externalBusses, 1);
        ChannelBuffer* first = busStrip.ownInput;
        first->data[0] = 1.0f;
        busStrip.resetRouting(); // a new own input
        EXPECT_EQ(bus.externalBusses, 1);
        EXPECT_EQ(busStrip.ownInput->data[0], 0.0f);
    }
    EXPECT_EQ(bus.externalBusses, 0);
}

// The control side publishes whole setups while the audio side adopts and mixes: the
// audio side only ever sees a kernel that matches its counts.
TEST_F(StripTest, SetupsReachTheAudioSideWhole)
{
    for (int k = 0; k < 8; ++k) {
        bus.levels[k] = 1.0f;
        bus.slotOn[k] = true;
        strip.setParameter(9, 0.5f, 0, k);
    }
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread audio([&] {
        std::vector<float> src(64, 0.25f), left(64), right(64);
        while (!done.load()) {
            strip.adoptSetup();
            const MixKernel k = strip.kernelFloat;
            const bool fits = strip.sendCount > 4 || strip.bandCount > 4 ||
                              k == kKernelTable.grid[strip.bandCount][strip.sendCount] || strip.silent;
            if (!fits)
                mismatches.fetch_add(1);
            for (int j = 0; j < strip.sendCount; ++j)
                strip.activeSendBlock[j] = strip.activeSendBuffer[j];
            (strip.*k)(left.data(), src.data(), 64, right.data());
        }
    });
    for (int round = 0; round < 2000; ++round) {
        const int k = round % 8;
        strip.setParameter(10, float(round / 8 % 2 == 0), 0, k);
        strip.setParameter(3, float(round % 3 == 0), 0, round % 4);
        strip.setParameter(5, float(round % 5) * 0.3f, 0, round % 4);
    }
    done = true;
    audio.join();
    EXPECT_EQ(mismatches.load(), 0);
}


// Every control-side writer at once: an application thread setting the fader, the
// housekeeping thread starting and stopping the channel, and the audio thread's volume
// automation, while the audio side adopts. Every writer keeps right = 2 x left (exact in
// floats) and a post-fader send of half the fader: a setup the audio side takes is one
// writer's whole record, and the setups arrive in the order they were published.
TEST_F(StripTest, SeveralWritersPublishWholeSetupsInOrder)
{
    bus.levels[0] = 1.0f;
    bus.slotOn[0] = true;
    strip.setParameter(9, 0.5f, 0, 0);
    strip.setParameter(10, 1.0f, 0, 0);
    // The starting setup keeps the writers' rule too: the default gains (0.5, 0.5) do not,
    // and a housekeeping jump published before any fader write would count as torn.
    strip.setGains(0.25f, 0.5f);
    strip.adoptSetup();
    ASSERT_EQ(strip.sendCount, 1);
    ASSERT_EQ(strip.activeSendTarget[0], 0.375f);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, backwards{0}, automated{0};
    std::thread audio([&] {
        uint32_t last = strip.adoption().setup;
        // Past the other writers' end an attempt meets no claim, so the loop always ends
        // with automation that went through, however the threads were scheduled.
        for (int round = 0; !done.load() || round < 2000 || automated.load() == 0; ++round) {
            {
                StripWriteAttempt attempt;
                const float g = float(round % 200) / 1024.0f;
                strip.setParameter(1, g, 2.0f * g, 0);
                if (!attempt.refused())
                    automated.fetch_add(1);
            }
            strip.adoptSetup(uint32_t(round));
            const bool whole = strip.targetGainR == 2.0f * strip.targetGainL &&
                               strip.currentGainR == 2.0f * strip.currentGainL &&
                               strip.activeSendTarget[0] == 0.5f * (strip.targetGainL + strip.targetGainR);
            if (!whole)
                torn.fetch_add(1);
            const uint32_t now = strip.adoption().setup;
            if (int32_t(now - last) < 0)
                backwards.fetch_add(1);
            last = now;
        }
    });
    std::thread housekeeping([&] {
        for (int k = 0; k < 2000; ++k) {
            strip.setCurrentGains(0.0f);
            strip.snapGainsAtNextBlock();
        }
    });
    for (int k = 0; k < 2000; ++k) {
        const float g = float(k % 300) / 1024.0f;
        strip.setGains(g, 2.0f * g);
    }
    housekeeping.join();
    done = true;
    audio.join();
    EXPECT_EQ(torn.load(), 0) << "a setup mixed two writers' records";
    EXPECT_EQ(backwards.load(), 0) << "an older setup replaced a newer one";
    EXPECT_GT(automated.load(), 0);
    float left = -1, right = -1;
    strip.getParameter(1, &left, &right, 0);
    EXPECT_EQ(right, 2.0f * left);
}

// The audio thread never waits for the writer claim: while another thread is inside a
// setter, its attempt changes nothing and says so; once the claim is free it goes through.
TEST_F(StripTest, TheAudioThreadsAttemptIsRefusedWhileAnotherThreadWrites)
{
    struct BlockingOwner : Owner {
        std::atomic<bool> inside{false}, release{false};
        void monitorGainsChanged(int32_t, int32_t, int32_t, float, float) override
        {
            inside = true;
            while (!release.load())
                std::this_thread::yield();
        }
    } blocking;
    ChannelStrip held(bus, &blocking);
    std::thread writer([&] { held.setGains(0.25f, 0.5f); });
    while (!blocking.inside.load())
        std::this_thread::yield();
    {
        StripWriteAttempt attempt;
        held.setParameter(9, 0.75f, 0, 1);
        EXPECT_TRUE(attempt.refused());
        {
            StripWriteAttempt inner;
            EXPECT_FALSE(inner.refused()) << "a nested attempt tells of its own time only";
        }
        EXPECT_TRUE(attempt.refused());
    }
    blocking.release = true;
    writer.join();
    {
        StripWriteAttempt attempt;
        held.setParameter(9, 0.75f, 0, 1);
        EXPECT_FALSE(attempt.refused());
    }
    float level = 0;
    held.getParameter(1, &level, &level, 0);
    EXPECT_EQ(level, 0.5f);
    EXPECT_EQ(held.sendLevel[1], 0.75f);
}

}} // namespace
} // namespace lumetra
