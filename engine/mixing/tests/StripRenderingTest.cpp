#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineStatus.h"
#include "engine/mixing/BufferSet.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/StripGroup.h"
#include "engine/mixing/tests/FakeBus.h"
#include "engine/streaming/Cluster.h"
#include "include/zov2/zov2.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Builds segment chains for a channel: gaps, data in any format, data not ready.
class SegmentBuilder {
public:
    Cluster* gap(int32_t frames)
    {
        Cluster* c = add();
        c->framesLeft = c->length = frames;
        return c;
    }
    // `frames` frames of `bytes` bytes per sample, every sample the given bytes.
    Cluster* data(int32_t frames, int32_t bytes, int32_t channels, std::vector<uint8_t> sample,
                  int16_t type = 1, bool lsb = false, bool ready = true)
    {
        Cluster* c = add();
        auto& store = stores_.emplace_back();
        for (int32_t i = 0; i < frames * channels; ++i)
            store.insert(store.end(), sample.begin(), sample.end());
        c->readPtr = store.data();
        c->framesLeft = c->length = frames;
        c->bytesLeft = int32_t(store.size());
        c->bytesPerSample = bytes;
        c->channels = channels;
        c->sampleType = type;
        c->swapBytes = lsb ? 1 : 0;
        c->state = ready ? CLUSTER_LOADED : CLUSTER_READING;
        return c;
    }
    // 16-bit big-endian frames, `channels` samples each.
    Cluster* frames(std::vector<uint8_t> bytes, int32_t channels)
    {
        Cluster* c = add();
        auto& store = stores_.emplace_back(std::move(bytes));
        c->readPtr = store.data();
        c->framesLeft = c->length = int32_t(store.size()) / (2 * channels);
        c->bytesLeft = int32_t(store.size());
        c->bytesPerSample = 2;
        c->channels = channels;
        c->sampleType = 1;
        c->state = CLUSTER_LOADED;
        return c;
    }
    Cluster* head() { return clusters_.empty() ? &silenceCluster() : clusters_.front().get(); }

private:
    Cluster* add()
    {
        auto c = std::make_unique<Cluster>();
        c->next = &silenceCluster();
        if (!clusters_.empty())
            clusters_.back()->next = c.get();
        clusters_.push_back(std::move(c));
        return clusters_.back().get();
    }
    std::deque<std::unique_ptr<Cluster>> clusters_;
    std::deque<std::vector<uint8_t>> stores_;
};

struct Owner : StripOwner {
    ChannelStrip* strips[4] = {};
    std::atomic<Cluster*> cursors[4] = {};
    ChannelStrip* stripAt(int32_t index) override { return index >= 0 && index < 4 ? strips[index] : nullptr; }
    void monitorGainsChanged(int32_t, int32_t, int32_t, float, float) override {}
    void updateLatency(bool) override {}
    std::atomic<Cluster*>* segmentCursor(int32_t index) override
    {
        return index >= 0 && index < 4 && cursors[index].load() ? &cursors[index] : nullptr;
    }
};

// An insert in the record layout: replacing or accumulating, recording what it was given.
struct FakeInsert {
    ZovEffectRecord record{};
    float* inputs[2] = {};
    float* outputs[2] = {};
    std::vector<float> seenInput;    // input 0 as the effect saw it
    std::vector<float> seenOutput;   // output 0 before the effect wrote
    float add = 0.25f;               // what the effect adds to every sample

    explicit FakeInsert(bool replacing, int32_t ins = 2, int32_t outs = 2)
    {
        record.magic = kEffectMagic;
        record.numInputs = ins;
        record.numOutputs = outs;
        record.user = this;
        if (replacing) {
            record.flags = effFlagsCanReplacing;
            record.processReplacing = &FakeInsert::run;
        }
        record.process = &FakeInsert::run;
    }
    static void run(ZovEffectRecord* e, float** in, float** out, int32_t n)
    {
        auto* self = static_cast<FakeInsert*>(e->user);
        self->inputs[0] = in[0];
        self->inputs[1] = in[1];
        self->outputs[0] = out[0];
        self->outputs[1] = out[1];
        self->seenInput.assign(in[0], in[0] + n);
        self->seenOutput.assign(out[0], out[0] + n);
        const bool replacing = e->flags & effFlagsCanReplacing;
        for (int32_t i = 0; i < n; ++i)
            out[0][i] = (replacing ? 0 : out[0][i]) + in[0][i] + self->add;
    }
};

class RenderTest : public ::testing::Test {
protected:
    FakeBus bus;
    Owner owner;
    ChannelStrip strip0{bus, &owner};
    ChannelStrip strip1{bus, &owner};
    SegmentBuilder chain;

    void SetUp() override
    {
        owner.strips[0] = &strip0;
        owner.strips[1] = &strip1;
        strip0.index = 0;
        strip1.index = 1;
        for (ChannelStrip* s : {&strip0, &strip1}) {
            s->setGains(1.0f, 0.5f);
            s->adoptSetup();
            s->snapGains();
        }
        engineTakeDiskShortage();
    }
    void start(int32_t channel = 0) { owner.cursors[channel] = chain.head(); }
    float* out(int32_t k) { return bus.busBuffer(k)->data; }
    void clearOutputs()
    {
        for (int32_t k = 0; k < 2; ++k) {
            bus.busBuffer(k)->clear(true);
            bus.busBuffer(k)->written = 0;
        }
    }
};

// 16-bit Msb 0x4000 is 0.5 full scale.
const std::vector<uint8_t> kHalf16 = {0x40, 0x00};

TEST_F(RenderTest, GapThenDataMixesAtTheGapsEnd)
{
    chain.gap(100);
    chain.data(1000, 2, 1, kHalf16);
    start();
    // A send to bus 2 moves with the data.
    bus.levels[2] = 1.0f;
    bus.slotOn[2] = true;
    strip0.routeSend(0, -3);
    strip0.setParameter(9, 1, 0, 0);
    strip0.setParameter(10, 1, 0, 0);
    strip0.adoptSetup();
    strip0.snapGains();
    ASSERT_EQ(strip0.sendCount, 1);
    float* send = bus.sendChannel(2)->data;

    strip0.render(256);
    for (int32_t i : {0, 99})
        EXPECT_EQ(out(0)[i], 0.0f) << i;
    for (int32_t i : {100, 101, 255}) {
        EXPECT_NEAR(out(0)[i], 0.5f, 1e-4) << i;
        EXPECT_NEAR(out(1)[i], 0.25f, 1e-4) << i;
    }
    // The send ramps in from where the data starts.
    EXPECT_EQ(send[99], 0.0f);
    EXPECT_GT(send[101], 0.0f);
    EXPECT_GT(send[255], send[101]);
    EXPECT_EQ(strip0.activeSendBlock[0], send + 256);
    EXPECT_TRUE(bus.busBuffer(0)->written);
    EXPECT_EQ(strip0.audible, 1);
    Cluster* data = owner.cursors[0].load();
    EXPECT_EQ(data->framesLeft, 1000 - 156);
    EXPECT_EQ(data->bytesLeft, (1000 - 156) * 2);
}

TEST_F(RenderTest, GapsAloneWriteNothingAndEndOnTheirLastFrame)
{
    struct Case {
        int32_t gap, block, framesLeftAfter;
        bool ended;
    };
    for (Case c : {Case{100, 99, 1, false}, Case{100, 100, 100, true}, Case{100, 101, 0, true}}) {
        SegmentBuilder b;
        Cluster* g = b.gap(c.gap);
        b.gap(50);
        owner.cursors[0] = b.head();
        clearOutputs();
        strip0.render(c.block);
        EXPECT_FALSE(bus.busBuffer(0)->written) << c.block;
        EXPECT_EQ((g->flags & kClusterConsumed) != 0, c.ended) << c.block;
        Cluster* now = owner.cursors[0].load();
        EXPECT_EQ(now == g, !c.ended) << c.block;
        if (c.ended)
            EXPECT_EQ(now->framesLeft, 50 - (c.block - c.gap)) << c.block;
        else
            EXPECT_EQ(g->framesLeft, c.framesLeftAfter) << c.block;
    }
}

TEST_F(RenderTest, SegmentEndingMidBlockHandsOverToTheNext)
{
    Cluster* first = chain.data(50, 2, 1, kHalf16);
    Cluster* second = chain.data(500, 2, 1, {0x20, 0x00}); // 0.25
    start();
    strip0.render(128);
    EXPECT_TRUE(first->flags & kClusterConsumed);
    EXPECT_EQ(first->framesLeft, 0);
    EXPECT_EQ(owner.cursors[0].load(), second);
    EXPECT_EQ(second->framesLeft, 500 - 78);
    EXPECT_NEAR(out(0)[49], 0.5f, 1e-4);
    EXPECT_NEAR(out(0)[50], 0.25f, 1e-4);
    EXPECT_NEAR(out(0)[127], 0.25f, 1e-4);
}

TEST_F(RenderTest, DataNotReadySkipsInTimeAndRaisesTheShortage)
{
    Cluster* late = chain.data(300, 2, 2, kHalf16, 1, false, false);
    start();
    uint8_t* before = late->readPtr;
    strip0.render(128);
    EXPECT_EQ(late->readPtr, before + 128 * 2 * 2);
    EXPECT_EQ(late->bytesLeft, (300 - 128) * 4);
    EXPECT_EQ(late->framesLeft, 300 - 128);
    EXPECT_FALSE(bus.busBuffer(0)->written);
    EXPECT_EQ(out(0)[0], 0.0f);
    EXPECT_TRUE(engineTakeDiskShortage());
}

TEST_F(RenderTest, FormatTable)
{
    struct Case {
        const char* name;
        int32_t bytes;
        int16_t type;
        bool lsb;
        std::vector<uint8_t> sample;
        float expected;
    };
    const Case cases[] = {
        {"8-bit type 0 is unsigned", 1, 0, false, {0xc0}, 0.5f},
        {"8-bit other type is signed", 1, 1, false, {0x40}, 0.5f},
        {"16-bit Msb", 2, 1, false, {0x40, 0x00}, 0.5f},
        {"16-bit Lsb", 2, 1, true, {0x00, 0x40}, 0.5f},
        {"24-bit Msb", 3, 1, false, {0x40, 0x00, 0x00}, 0.5f},
        {"24-bit Lsb", 3, 1, true, {0x00, 0x00, 0x40}, 0.5f},
        {"32-bit type 2 is float", 4, 2, false, {0x3f, 0x00, 0x00, 0x00}, 0.5f},
        {"32-bit float Lsb", 4, 2, true, {0x00, 0x00, 0x00, 0x3f}, 0.5f},
        {"32-bit other type is integer", 4, 1, false, {0x40, 0x00, 0x00, 0x00}, 0.5f},
    };
    for (const Case& c : cases) {
        SegmentBuilder b;
        b.data(64, c.bytes, 1, c.sample, c.type, c.lsb);
        owner.cursors[0] = b.head();
        clearOutputs();
        strip0.render(16);
        EXPECT_NEAR(out(0)[0], c.expected, 1e-4) << c.name;
        EXPECT_NEAR(out(0)[15], c.expected, 1e-4) << c.name;
    }
    // A format nothing converts plays nothing and gives up its data.
    SegmentBuilder b;
    Cluster* odd = b.data(64, 5, 1, {1, 2, 3, 4, 5});
    owner.cursors[0] = b.head();
    clearOutputs();
    strip0.render(16);
    EXPECT_EQ(out(0)[0], 0.0f);
    EXPECT_EQ(odd->bytesLeft, 0);
}

TEST_F(RenderTest, StereoSegmentSendsItsRightHalfThroughTheNextStrip)
{
    // Left 0.5, right 0.25, interleaved.
    SegmentBuilder b;
    Cluster* c = b.data(64, 2, 1, {0x40, 0x00, 0x20, 0x00});
    c->channels = 2;
    c->framesLeft = c->length = 32;
    owner.cursors[0] = b.head();
    strip1.setGains(0.0f, 1.0f);
    strip1.adoptSetup();
    strip1.snapGains();
    strip0.render(16);
    // Strip 0 (gains 1, 0.5) takes the left half, strip 1 (gains 0, 1) the right one.
    EXPECT_NEAR(out(0)[3], 0.5f, 1e-4);
    EXPECT_NEAR(out(1)[3], 0.25f + 0.25f, 1e-4);
    EXPECT_EQ(c->bytesLeft, 256 - 16 * 4);
}

TEST_F(RenderTest, StereoSegmentAfterAMonoOneMovesThePartnersSendsWithIt)
{
    chain.data(8, 2, 1, kHalf16);
    Cluster* stereo = chain.data(64, 2, 1, {0x40, 0x00, 0x20, 0x00});
    stereo->channels = 2;
    stereo->framesLeft = stereo->length = 32;
    start();
    bus.levels[3] = 1.0f;
    bus.slotOn[3] = true;
    strip1.routeSend(0, -4);
    strip1.setParameter(9, 1, 0, 0);
    strip1.setParameter(10, 1, 0, 0);
    strip1.adoptSetup();
    ASSERT_EQ(strip1.sendCount, 1);
    strip0.render(16);
    float* send = bus.sendChannel(3)->data;
    EXPECT_EQ(strip1.activeSendBlock[0], send + 16);
    EXPECT_EQ(send[7], 0.0f);
    EXPECT_GT(send[15], 0.0f);
}

TEST_F(RenderTest, OddMemberOfALinkedPairRendersNothing)
{
    chain.data(64, 2, 1, kHalf16);
    start(1);
    strip1.linked = 1;
    strip1.render(16);
    EXPECT_EQ(out(0)[0], 0.0f);
    EXPECT_EQ(owner.cursors[1].load()->framesLeft, 64);
}

TEST_F(RenderTest, SegmentWithFewerBytesThanFramesReadsOnlyWhatItHolds)
{
    Cluster* c = chain.data(10, 2, 1, kHalf16);
    c->framesLeft = 40; // claims more frames than its data holds
    start();
    strip0.render(32);
    EXPECT_NEAR(out(0)[9], 0.5f, 1e-4);
    EXPECT_EQ(out(0)[10], 0.0f);
    EXPECT_EQ(c->bytesLeft, 0);
}

TEST_F(RenderTest, AccumulatingInsertRunsOnClearedOutputsWithItsInputMovedAside)
{
    FakeInsert insert(false);
    strip0.setInsert(0, &insert.record);
    strip0.adoptSetup();
    ASSERT_EQ(strip0.hasInserts, 1);
    chain.data(64, 2, 1, kHalf16);
    start();
    strip0.render(16);
    // The single strip's inputs are {inputL, inputL}, outputs {inputL, inputR}: input 0
    // aliased output 0, so it came from scratch A; both inputs are the one copy.
    EXPECT_EQ(insert.inputs[0], bus.workBuffer(2));
    EXPECT_EQ(insert.inputs[1], bus.workBuffer(2));
    EXPECT_EQ(insert.outputs[0], bus.workBuffer(0));
    EXPECT_EQ(insert.outputs[1], bus.workBuffer(1));
    EXPECT_NEAR(insert.seenInput[0], 0.5f, 1e-4);
    EXPECT_EQ(insert.seenOutput[0], 0.0f);
    EXPECT_NEAR(out(0)[0], 0.75f, 1e-4);
    EXPECT_NEAR(out(1)[15], 0.375f, 1e-4);
}

TEST_F(RenderTest, ReplacingInsertWorksInPlace)
{
    FakeInsert insert(true);
    strip0.setInsert(3, &insert.record);
    strip0.adoptSetup();
    chain.data(64, 2, 1, kHalf16);
    start();
    strip0.render(16);
    EXPECT_EQ(insert.inputs[0], bus.workBuffer(0));
    EXPECT_EQ(insert.outputs[0], bus.workBuffer(0));
    EXPECT_NEAR(out(0)[7], 0.75f, 1e-4);
}

TEST_F(RenderTest, InsertsKeepRunningOnSilenceWhenStopped)
{
    FakeInsert insert(false, 1, 1);
    strip0.setInsert(0, &insert.record);
    strip0.adoptSetup();
    float* inputL = bus.workBuffer(0);
    for (int32_t i = 0; i < 32; ++i)
        inputL[i] = 9.0f; // stale data the tail must not see
    strip0.renderStopped(false, 32);
    EXPECT_EQ(insert.seenInput[0], 0.0f);
    EXPECT_NEAR(out(0)[31], 0.25f, 1e-4);
    EXPECT_TRUE(bus.busBuffer(0)->written);
}

TEST_F(RenderTest, StopFadeRampsTheLastValueDown)
{
    struct Case {
        int32_t count;
        int32_t fadeLength; // min(512, count); the bus's blocks are 512 long
    };
    for (Case c : {Case{1, 1}, Case{256, 256}, Case{511, 511}, Case{512, 512}}) {
        clearOutputs();
        strip0.lastOutL = 0.5f;
        strip0.lastOutR = -0.25f;
        strip0.renderStopped(true, c.count);
        const int32_t n = c.fadeLength;
        EXPECT_NEAR(out(0)[0], 0.5f, 1e-4) << c.count;
        EXPECT_FLOAT_EQ(out(0)[1], 0.5f - 0.5f / float(n)) << c.count;
        EXPECT_FLOAT_EQ(out(0)[n - 1], 0.5f - float(n - 1) * (0.5f / float(n))) << c.count;
        EXPECT_FLOAT_EQ(out(1)[n - 1], -0.25f + float(n - 1) * (0.25f / float(n))) << c.count;
        EXPECT_EQ(strip0.lastOutL, 0.0f);
        EXPECT_TRUE(bus.busBuffer(0)->written);
    }
    // Without fade, or with nothing to fade, nothing is written.
    clearOutputs();
    strip0.lastOutL = 0.5f;
    strip0.renderStopped(false, 64);
    EXPECT_FALSE(bus.busBuffer(0)->written);
    strip0.lastOutL = 0;
    strip0.renderStopped(true, 64);
    EXPECT_FALSE(bus.busBuffer(0)->written);
}

TEST_F(RenderTest, BusStripRendersItsOwnInputWhenWritten)
{
    ChannelStrip busStrip(bus, &owner);
    busStrip.index = ChannelStrip::kFirstBusStrip;
    busStrip.createOwnInput();
    busStrip.setGains(1.0f, 1.0f);
    busStrip.adoptSetup();
    busStrip.snapGains();
    ASSERT_NE(busStrip.ownInput, nullptr);
    busStrip.ownInput->written = 0;
    EXPECT_FALSE(busStrip.needsRender());
    busStrip.ownInput->data[5] = 0.125f;
    busStrip.ownInput->written = 1;
    ASSERT_TRUE(busStrip.needsRender());
    busStrip.render(16);
    EXPECT_NEAR(out(0)[5], 0.125f, 1e-4);
    EXPECT_NEAR(out(1)[5], 0.125f, 1e-4);
    // A linked bus strip whose partner does not exist renders nothing.
    clearOutputs();
    busStrip.linked = 1;
    busStrip.render(16);
    EXPECT_EQ(out(0)[5], 0.0f);
}


// ---------------------------------------------------------------- the stop fade

// 16-bit big-endian frames of a wave, `channels` interleaved, different for every seed.
std::vector<uint8_t> wave(int32_t frames, int32_t channels, int32_t seed)
{
    std::vector<uint8_t> bytes;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            const double w = 0.01 + 0.003 * seed + 0.002 * c;
            const auto v = uint16_t(int16_t(std::lround(12000.0 * std::sin(w * f + seed) + 300.0 * ((f * (seed + 3)) % 5))));
            bytes.push_back(uint8_t(v >> 8));
            bytes.push_back(uint8_t(v));
        }
    return bytes;
}

// What strip B (number 2, with 3 its partner) is, besides its gains: each takes another
// kernel family or another way of reaching the outputs.
enum class Family {
    kSteady,
    kGainRamp,
    kEq,
    kEqRamp,
    kSends,
    kOneBuffer,
    kStereoPair,
    kLinkedPair,
    kStereoPairRoutedApart,
    kLinkedPairRoutedApart,
    kGrouped
};

struct FamilyCase {
    Family family;
    const char* name;
};

constexpr FamilyCase kFamilies[] = {
    {Family::kSteady, "steady"},
    {Family::kGainRamp, "gain ramp"},
    {Family::kEq, "two EQ bands"},
    {Family::kEqRamp, "EQ ramp"},
    {Family::kSends, "two sends"},
    {Family::kOneBuffer, "both halves into one buffer"},
    {Family::kStereoPair, "stereo pair"},
    {Family::kLinkedPair, "linked pair"},
    // The partner's own outputs are others: what it mixed of a stereo segment went into B's.
    {Family::kStereoPairRoutedApart, "stereo pair, the partner routed to other outputs"},
    {Family::kLinkedPairRoutedApart, "linked pair, the partner routed to other outputs"},
    {Family::kGrouped, "four bands, mixed in a group"},
};

// Strip A (number 0, mono, into outputs 0 and 1) and strip B (into the same outputs, or
// both halves into output 0), mixed over real segments and kernels for three blocks: B plays the first two and stops at the start of the third.
// Each of them can be left out, to see what the other gives alone.
struct FadeRig {
    static constexpr int32_t kOutputs = 4;
    FakeBus bus;
    Owner owner;
    ChannelStrip a{bus, &owner}, unused{bus, &owner}, b{bus, &owner}, partner{bus, &owner};
    SegmentBuilder chainA, chainB;
    StripGroup group;
    Family family;
    bool withA, withB;

    FadeRig(Family f, int32_t count, bool playA, bool playB) : family(f), withA(playA), withB(playB)
    {
        ChannelStrip* strips[4] = {&a, &unused, &b, &partner};
        for (int32_t i = 0; i < 4; ++i) {
            owner.strips[i] = strips[i];
            strips[i]->index = i;
        }
        for (int32_t k = 0; k < 8; ++k) {
            bus.levels[k] = 0.5f;
            bus.slotOn[k] = true;
        }
        const bool apart = f == Family::kStereoPairRoutedApart || f == Family::kLinkedPairRoutedApart;
        const bool pair = f == Family::kStereoPair || f == Family::kLinkedPair || apart;
        a.setGains(0.6f, 0.45f);
        // The partner mixes into B's outputs: a pair is panned apart, so that what B alone
        // left in each output is one strip's.
        b.setGains(0.7f, pair ? 0.0f : 0.3f);
        partner.setGains(0.0f, 0.55f);
        if (f == Family::kOneBuffer)
            b.setOutputs(0, 0);
        if (apart)
            partner.setOutputs(2, 3);
        if (f == Family::kEq || f == Family::kEqRamp)
            for (int32_t band = 0; band < 2; ++band) {
                b.setParameter(3, 1.0f, 0.0f, band);
                b.setParameter(5, 2.0f - float(band), 0.0f, band);
            }
        if (f == Family::kGrouped)
            for (ChannelStrip* s : {&a, &b})
                for (int32_t band = 0; band < 4; ++band) {
                    s->setParameter(3, 1.0f, 0.0f, band);
                    s->setParameter(5, 1.0f + 0.5f * float(band), 0.0f, band);
                }
        if (f == Family::kSends)
            for (int32_t k = 0; k < 2; ++k) {
                b.setParameter(9, 0.5f + 0.25f * float(k), 0.0f, k);
                b.setParameter(10, 1.0f, 0.0f, k);
            }
        if (f == Family::kLinkedPair || f == Family::kLinkedPairRoutedApart) {
            b.linked = 1;
            partner.linked = 1;
        }
        for (ChannelStrip* s : strips) {
            s->adoptSetup();
            s->snapGains();
        }
        chainA.frames(wave(3 * count, 1, 1), 1);
        chainB.frames(wave(2 * count, pair ? 2 : 1, 2), pair ? 2 : 1);
        if (withA)
            owner.cursors[0] = chainA.head();
        if (withB)
            owner.cursors[2] = chainB.head();
    }

    float* out(int32_t k) { return bus.busBuffer(k)->data; }

    // Renders the block (0-2) into cleared outputs, as the channel pool orders a block.
    void block(int32_t n, int32_t count)
    {
        for (int32_t k = 0; k < FakeBus::kOutputs; ++k)
            bus.busBuffer(k)->clear(true);
        for (int32_t k = 0; k < 8; ++k)
            bus.sendChannel(k)->clear(true);
        if (n == 1 && family == Family::kGainRamp)
            b.setGains(0.35f, 0.8f);
        if (n == 1 && family == Family::kEqRamp)
            b.setParameter(5, 3.5f, 0.0f, 0);
        StripGroup* grouping = family == Family::kGrouped ? &group : nullptr;
        for (ChannelStrip* s : {&a, &b, &partner})
            s->adoptSetup(uint32_t(n));
        if (withA)
            a.render(count, grouping);
        if (!withB)
            return group.flush();
        if (n < 2) {
            b.render(count, grouping);
            return group.flush();
        }
        // A fade adds into the outputs after every strip before it.
        group.flush();
        b.renderStopped(true, count);
        if (family == Family::kStereoPair || family == Family::kStereoPairRoutedApart)
            partner.renderStopped(true, count); // not linked: the partner stops on its own
    }
};

// A stopping strip fades out from its own last contribution to each output, ramped to zero
// over the block (at most 512 frames), added to what the strips before it mixed there: not
// from the output's running mix, which holds every strip before it and clicked by their
// level. For every kernel family, over the scalar path (blocks below 8 frames) and the
// vector ones (8 and more: whole vectors, a tail of one), frame by frame: the block after
// the stop is A's block alone plus B's ramp, from what B alone left in its last frame.
TEST(StopFade, AStoppingStripFadesFromItsOwnLastContribution)
{
    for (const FamilyCase& c : kFamilies)
        for (int32_t count : {1, 7, 8, 9, 64, 512}) {
            SCOPED_TRACE(std::string(c.name) + ", block of " + std::to_string(count));
            FadeRig aAlone(c.family, count, true, false), bAlone(c.family, count, false, true),
                both(c.family, count, true, true);
            for (int32_t n = 0; n < 2; ++n) {
                aAlone.block(n, count);
                bAlone.block(n, count);
                both.block(n, count);
            }
            // B's own last contribution: into silence, an output holds just what B added.
            float own[FadeRig::kOutputs];
            bool heard = false;
            for (int32_t k = 0; k < FadeRig::kOutputs; ++k) {
                own[k] = bAlone.out(k)[count - 1];
                heard = heard || own[k] != 0.0f;
            }
            ASSERT_TRUE(heard) << "B left nothing to fade";
            ASSERT_NE(aAlone.out(0)[count - 1], 0.0f) << "A mixed nothing before B";
            aAlone.block(2, count);
            both.block(2, count);
            const int32_t fade = std::min(count, 512);
            for (int32_t k = 0; k < FadeRig::kOutputs; ++k) {
                const float step = own[k] / float(fade);
                for (int32_t i = 0; i < count; ++i) {
                    const float ramp = i < fade ? own[k] - float(i) * step : 0.0f;
                    if (both.out(k)[i] != aAlone.out(k)[i] + ramp) {
                        ADD_FAILURE() << "output " << k << ", frame " << i << ": " << both.out(k)[i] << ", not "
                                      << aAlone.out(k)[i] << " + " << ramp;
                        break;
                    }
                }
            }
            EXPECT_EQ(both.b.lastOutL, 0.0f);
            EXPECT_EQ(both.partner.lastOutR, 0.0f);
        }
}

}} // namespace
} // namespace lumetra
