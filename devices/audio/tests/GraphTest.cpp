/*
 * Builds the operator graph on fake engine, host busses and plug-in manager, changes it through
 * the root container, and compares the resulting wiring, chain order, latencies and buffer
 * contents. The GraphTest cases work on the standard graph: they fill insert or send slots with
 * fake plug-ins, then read the connections back as text. The GraphFixture cases skip that graph
 * and run single busses on hand-filled buffers. The fakes are configured first, since creating the
 * graph or setting an effect reads them; a later change is followed by an explicit rebuild or
 * refresh. Plug-ins have to outlive the graph, which TearDown destroys before the test's members
 * go.
 */
#include "devices/audio/ADelayOp.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/AMasterInsert.h"
#include "devices/audio/SplitMergeOps.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "devices/audio/tests/GraphFixture.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"

#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A plug-in the manager lists, and one instance of it for a slot.
struct PlugIn {
    // The effect is constructed from the processor, so the record fields filled in here are those
    // the graph sees through the effect. Latency is in sample frames: a value of 512 leads to a
    // 512-frame compensation delay in the routing tests.
    PlugIn(const char* name, int32_t inputs, int32_t outputs, int32_t latency, int32_t uniqueId = 0)
        : processor(inputs, outputs), effect(processor) {
        processor.record.initialDelay = latency;
        processor.record.uniqueID = uniqueId;
        effect.pluginName = name;
    }
    // Must stay declared before the effect: members are constructed in declaration order, and the
    // effect takes a reference to a finished processor.
    FakeProcessor processor;
    FakeEffect effect;
};

class GraphTest : public GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        // Order and number matter, because the native operator list is expected to hold 5 entries
        // with "Lat512" at index 2. The names have to be in place before the graph is created; a
        // name added afterwards gets no operator, as the send test shows with "Later".
        manager.names = {"Mono2", "Stereo1", "Lat512", "Lat300", "Wide"};
    }
    AOperatorContainer& root() { return *rootContainer(); }
    // The cast is unchecked, so the graph must exist and the operator of that name must be the
    // insert bus. Tests call this only after createOperatorGraph().
    AMasterInsert& inserts() { return *static_cast<AMasterInsert*>(root().findOperator("Master Inserts")); }
    AOperator* op(const char* name) { return root().findOperator(name); }
    // The slot's plug-in, switched on.
    AOperator* insert(int32_t slot, PlugIn& plugIn) {
        // Effect first, then the switch: putting a different effect into a slot leaves the slot
        // inactive, so the reverse order would end with a bypassed plug-in.
        root().setMasterInsertEffect(slot, &plugIn.effect);
        root().setMasterInsertActive(slot, true);
        return root().getMasterInsertOperator(slot);
    }
    // Lays words out as the patch stream stores them, most significant byte first: 0x4D6F6E6F
    // becomes 4D 6F 6E 6F, and -1 becomes four FF bytes. The cast to unsigned keeps the shift free
    // of sign extension.
    std::vector<uint8_t> bytesOf(const std::vector<int32_t>& words) {
        std::vector<uint8_t> bytes;
        for (int32_t w : words)
            for (int32_t shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> shift));
        return bytes;
    }

    // Owned here: the graph's operators use them until TearDown destroys it.
    PlugIn& make(const char* name, int32_t inputs, int32_t outputs, int32_t latency, int32_t uniqueId = 0) {
        // Held by pointer so that a plug-in keeps its address when the vector grows; the graph has
        // been given the address of the effect inside it.
        plugIns.push_back(std::make_unique<PlugIn>(name, inputs, outputs, latency, uniqueId));
        return *plugIns.back();
    }

    FakeFxManager manager;
    std::vector<std::unique_ptr<PlugIn>> plugIns;
};

TEST_F(GraphTest, TheGraphHasItsStandardOperatorsWiredEngineOutToMaster) {
    // The transport is a global that may already have clients, so the test compares against this
    // starting count and not against zero.
    const int32_t clients = gTransport().getClientCount();
    createOperatorGraph();
    ASSERT_NE(rootContainer(), nullptr);
    createOperatorGraph(); // once only
    EXPECT_EQ(gTransport().getClientCount(), clients + 1);
    EXPECT_EQ(engine.hook, &graphProcessHook);
    EXPECT_EQ(nativeOperatorList()->count(), 5);
    EXPECT_EQ(nativeOperatorList()->findByName("Lat512"), nativeOperatorList()->at(2));

    // The container links its operators twice, by list link and by chain link. A fresh graph is
    // expected to have both in the same order.
    std::string order;
    for (AOperator* o = root().getFirstOperator(); o != nullptr; o = o->getListLink())
        order += std::string(order.empty() ? "" : ",") + o->getName().text();
    EXPECT_EQ(order, "Left,Right,Sends,Master Inserts,Master Gain,Master");
    EXPECT_EQ(chainOf(root()), order);

    struct Place {
        const char* name;
        int32_t x, y;
    };
    for (const Place& p : {Place{"Master Inserts", 150, 60}, Place{"Master Gain", 350, 60}, Place{"Master", 400, 60},
                           Place{"Sends", 10, 10}, Place{"Left", 150, 200}, Place{"Right", 150, 230}}) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(op(p.name), nullptr);
        EXPECT_EQ(op(p.name)->getViewX(), p.x);
        EXPECT_EQ(op(p.name)->getViewY(), p.y);
        EXPECT_TRUE(op(p.name)->isActive());
    }
    EXPECT_TRUE(op("Master Inserts")->isFedExternally());
    EXPECT_EQ(wiring(op("Left")), "Master Inserts:0");
    EXPECT_EQ(wiring(op("Right")), "Master Inserts:1");
    EXPECT_EQ(wiring(op("Master Inserts")), "Master Gain:0, Master Gain:1");
    EXPECT_EQ(wiring(op("Master Gain")), "Master:0, Master:1");
    EXPECT_EQ(inserts().getLatency(), 0);

    // Two messages are expected for each of four busses, in this order: bus 0 gives "0 14 32767 0
    // 0" and then "0 13 1 0 0". The whole vector is compared, so an additional or reordered
    // message fails too.
    std::vector<std::string> expected;
    for (int32_t b = 0; b < 4; ++b) {
        expected.push_back("0 14 32767 0 " + std::to_string(b));
        expected.push_back("0 13 1 0 " + std::to_string(b));
    }
    EXPECT_EQ(engine.parameters, expected);

    // TearDown calls this again, so destroying a graph that is already gone has to be harmless.
    destroyOperatorGraph();
    EXPECT_EQ(rootContainer(), nullptr);
    EXPECT_EQ(engine.hook, nullptr);
    EXPECT_EQ(gTransport().getClientCount(), clients);
}

TEST_F(GraphTest, TheVirtualBussesAreHostBussesNamedAfterTheirSide) {
    createOperatorGraph();
    ASSERT_EQ(busses.bufferedBusses.size(), 2u);
    auto* left = inserts().getVirtualBus(0);
    // Refers into the fake's own map; at() throws when the operator's host bus number was not
    // registered there, which fails the test.
    const auto& bus = busses.bufferedBusses.at(left->getHostBus());
    EXPECT_EQ(bus.name, "VIRT");
    EXPECT_EQ(bus.kind, 4);
    EXPECT_EQ(bus.word, 0);
    // The host bus must point at the operator's own input buffers, because whatever the host mixes
    // into the bus is then the operator's input without a copy.
    EXPECT_EQ(bus.left, left->getInputNode(0)->getChannelBuffer(0));
    EXPECT_EQ(bus.right, left->getInputNode(1)->getChannelBuffer(0));
    EXPECT_EQ(busses.renamed.at(left->getHostBus()), "Left");
    EXPECT_EQ(busses.renamed.at(inserts().getVirtualBus(1)->getHostBus()), "Right");
    destroyOperatorGraph();
    // The fake keeps its record of a bus after removal, so this count stays at 2 and the removals
    // are counted separately.
    EXPECT_EQ(busses.bufferedBusses.size(), 2u);
    EXPECT_EQ(busses.removedBusses.size(), 2u);
}

TEST_F(GraphTest, AOneInTwoOutPlugInCarriesChannelZeroIntoBothAndDropsChannelOne) {
    createOperatorGraph();
    PlugIn& mono = make("Mono2", 1, 2, 0);
    AOperator* p = insert(0, mono);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getViewX(), 320);
    EXPECT_EQ(p->getViewY(), 60);
    // The plug-in has one input, so channel 1 has nowhere to go and ends at "-". Both plug-in
    // outputs feed the gain, which replaces the missing channel 1 with the plug-in's second
    // output.
    EXPECT_EQ(wiring(op("Master Inserts")), "Mono2:0, -");
    EXPECT_EQ(wiring(p), "Master Gain:0, Master Gain:1");
    EXPECT_EQ(wiring(op("Master Gain")), "Master:0, Master:1");
    EXPECT_EQ(chainOf(root()), "Left,Right,Sends,Master Inserts,Mono2,Master Gain,Master");
}

TEST_F(GraphTest, ATwoInOneOutPlugInAfterTheGainEndsChannelOne) {
    createOperatorGraph();
    PlugIn& stereo = make("Stereo1", 2, 1, 0);
    // Slot 1 lies behind Master Gain, whereas slot 0 lies before it. The inserts therefore still
    // reach the gain directly and the gain feeds the plug-in.
    AOperator* p = insert(1, stereo);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getViewY(), 100);
    EXPECT_EQ(wiring(op("Master Inserts")), "Master Gain:0, Master Gain:1");
    EXPECT_EQ(wiring(op("Master Gain")), "Stereo1:0, Stereo1:1");
    EXPECT_EQ(wiring(p), "Master:0");
    // The plug-in took both channels but returns one, so no connection may be left from the former
    // gain output 1 to the master.
    EXPECT_EQ(op("Master")->getInputNode(1)->getConnectionCount(), 0);
}

TEST_F(GraphTest, CompensationDelaysTheChannelThatBypassesALatePlugIn) {
    busses.delayCompensation = true;
    createOperatorGraph();
    PlugIn& late = make("Lat512", 1, 1, 512);
    AOperator* p = insert(0, late);
    ASSERT_NE(p, nullptr);
    // One delay suffices: channel 0 leaves the plug-in 512 frames late, and channel 1, which goes
    // around it, is held back by the same 512 so that both meet in step at the gain.
    ASSERT_EQ(inserts().getDelayCount(), 1);
    ADelayOp* delay = inserts().getDelay(0);
    EXPECT_EQ(delay->getDelay(), 512);
    EXPECT_EQ(delay->getViewX(), 300);
    EXPECT_EQ(delay->getViewY(), 60);
    EXPECT_TRUE(delay->isActive());
    EXPECT_EQ(wiring(op("Master Inserts")), "Lat512:0, ADelayOp:0");
    EXPECT_EQ(wiring(p), "Master Gain:0");
    EXPECT_EQ(wiring(delay), "Master Gain:1");
    EXPECT_EQ(inserts().getLatency(), 512);
    // Without compensation the same slot inserts nothing and reports nothing.
    busses.delayCompensation = false;
    // The slot itself is unchanged, so the new setting reaches the wiring through this rebuild,
    // which also has to take out the delay made earlier.
    inserts().rebuildRouting();
    EXPECT_EQ(inserts().getDelayCount(), 0);
    EXPECT_EQ(inserts().getLatency(), 0);
    EXPECT_EQ(wiring(op("Master Inserts")), "Lat512:0, Master Gain:1");
    // Switched off, the plug-in is bypassed.
    root().setMasterInsertActive(0, false);
    EXPECT_EQ(wiring(op("Master Inserts")), "Master Gain:0, Master Gain:1");
}

TEST_F(GraphTest, ChannelsBeyondThePairShareOneDelayOfTheTotalCompensation) {
    busses.delayCompensation = true;
    busses.activeOutputs = 6;
    // Channel 5 is an active output without an engine buffer. Its input at the master stays
    // unconnected, which is the "-" at the end of the wirings below.
    engine.busBuffers.erase(5);
    createOperatorGraph();
    ASSERT_EQ(inserts().getNumOutputs(), 6);
    PlugIn& late = make("Lat300", 2, 2, 300);
    insert(0, late);
    EXPECT_EQ(inserts().getLatency(), 300);
    // The plug-in handles channels 0 and 1 and delays both alike, so the pair needs no delay of
    // its own. The single delay here serves the other 6 - 2 = 4 channels, including channel 5,
    // although that one is not connected.
    ASSERT_EQ(inserts().getDelayCount(), 1);
    ADelayOp* delay = inserts().getDelay(0);
    EXPECT_EQ(delay->getChannelCount(), 4);
    EXPECT_EQ(delay->getDelay(), 300);
    EXPECT_EQ(wiring(op("Master Inserts")), "Lat300:0, Lat300:1, ADelayOp:0, ADelayOp:1, ADelayOp:2, -");
    EXPECT_EQ(wiring(delay), "Master:2, Master:3, Master:4, -");
    EXPECT_EQ(wiring(root().getMasterInsertOperator(0)), "Master Gain:0, Master Gain:1");
    // Without compensation they go straight to the master bus.
    busses.delayCompensation = false;
    inserts().rebuildRouting();
    EXPECT_EQ(wiring(op("Master Inserts")), "Lat300:0, Lat300:1, Master:2, Master:3, Master:4, -");
}

TEST_F(GraphTest, AStoredBypassGoesThroughASplitterAndADelay) {
    busses.delayCompensation = true;
    createOperatorGraph();
    PlugIn& late = make("Lat512", 1, 1, 512, 0x4C617435);
    AOperator* p = insert(0, late);
    // Slot 0: channel 0 enters the plug-in and is also led around it; channel 1 passes.
    const std::vector<uint8_t> bytes = bytesOf({2, 2, 7, 0, -1, -1, -1, -1, -1, -1, 0});
    // The words are: 2 patches; patch 0 with 2 channels of four words each (source operator,
    // source input, target operator, target output); patch 1 with 0 channels. That makes 1 + 1 + 8
    // + 1 = 11 words. The stored operator 7 matches no id in the test, because reading puts the
    // slot's own operator in its place.
    FMemoryStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(inserts().readPatches(stream));
    EXPECT_EQ(inserts().getPatch(0).getSource(0), p->getOperatorId());
    // A target of -1 means the channel continues from what came into the slot and not from a
    // plug-in output. Together with a source that names the plug-in, this is what calls for a
    // splitter.
    EXPECT_EQ(inserts().getPatch(0).getTarget(0), -1);
    EXPECT_EQ(inserts().getPatch(1).getChannelCount(), 0);
    // An output node has a single target, so sending channel 0 both into the plug-in and around it
    // takes a splitter: its output 0 feeds the plug-in, its output 1 the bypass.
    ASSERT_EQ(inserts().getSplitterCount(), 1);
    SplitIn2Op* splitter = inserts().getSplitter(0);
    EXPECT_EQ(splitter->getViewX(), 250);
    EXPECT_EQ(splitter->getViewY(), 60);
    // One delay for the bypassed copy of channel 0 and one for channel 1, since both go around the
    // late plug-in. Both print as "ADelayOp:0" because wiring() shows name and input index; the
    // checks on getDelay(0) and getDelay(1) tell them apart.
    ASSERT_EQ(inserts().getDelayCount(), 2);
    EXPECT_EQ(wiring(op("Master Inserts")), "SplitIn2:0, ADelayOp:0");
    EXPECT_EQ(wiring(splitter), "Lat512:0, ADelayOp:0");
    EXPECT_EQ(wiring(inserts().getDelay(0)), "Master Gain:0");
    EXPECT_EQ(inserts().getDelay(1)->getViewY(), 80);
    EXPECT_EQ(wiring(inserts().getDelay(1)), "Master Gain:1");
    // The routing's own operators go when it is rebuilt.
    inserts().setPatchOperator(0, nullptr);
    // Compensation is still on, but with the slot's patch emptied nothing is late any more, so no
    // delay is needed either.
    EXPECT_EQ(inserts().getSplitterCount(), 0);
    EXPECT_EQ(inserts().getDelayCount(), 0);
    EXPECT_EQ(root().findOperator("SplitIn2"), nullptr);
    EXPECT_EQ(wiring(op("Master Inserts")), "Master Gain:0, Master Gain:1");
}

TEST_F(GraphTest, PatchesArePlugInIdsOnDiskAndTheSlotsOperatorWhenRead) {
    createOperatorGraph();
    PlugIn& mono = make("Mono2", 1, 2, 0, 0x4D6F6E6F);
    AOperator* p = insert(0, mono);
    FMemoryStream out;
    // Channel 0 is written as id, 0, id, 0: into plug-in input 0 and out of output 0. Channel 1 is
    // -2, -1, id, 1: it enters nothing and is replaced by output 1. A source of -2 thus marks a
    // dropped channel, unlike -1 for one that passes. The empty second slot is written with 2
    // channels of -1.
    ASSERT_TRUE(inserts().writePatches(out));
    const int32_t id = 0x4D6F6E6F;
    const std::vector<uint8_t> expected =
        bytesOf({2, 2, id, 0, id, 0, -2, -1, id, 1, 2, -1, -1, -1, -1, -1, -1, -1, -1});
    // 19 words make 76 bytes. The size is asserted first so that the comparison below cannot read
    // past a shorter buffer.
    ASSERT_EQ(out.getSize(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(std::memcmp(out.getBuffer(), expected.data(), expected.size()), 0);

    // Stored inputs 1, 0 are read as 0, 1; any stored plug-in becomes the slot's operator.
    const std::vector<uint8_t> swapped = bytesOf({1, 2, 99, 1, 99, 1, 99, 0, 99, 0});
    FMemoryStream in(const_cast<uint8_t*>(swapped.data()), static_cast<int64_t>(swapped.size()));
    ASSERT_TRUE(inserts().readPatches(in));
    const AOPatch& patch = inserts().getPatch(0);
    // The stream gave channel 0 input 1 and channel 1 input 0; the inputs come back in channel
    // order. The target outputs, stored as 1, 0, are treated the same way.
    EXPECT_EQ(patch.getSourceInput(0), 0);
    EXPECT_EQ(patch.getSourceInput(1), 1);
    EXPECT_EQ(patch.getTargetOutput(0), 0);
    EXPECT_EQ(patch.getTargetOutput(1), 1);
    // The stored id 99 belongs to no plug-in here, yet source and target both name the operator
    // now in slot 0. A patch can thus be applied to whatever plug-in fills the slot.
    EXPECT_EQ(patch.getSource(0), p->getOperatorId());
    EXPECT_EQ(patch.getTarget(1), p->getOperatorId());
}

TEST_F(GraphTest, PatchReadingIsBoundedByItsLimitsAndTheBytesThereAre) {
    createOperatorGraph();
    // Builds a well-formed stream with pass-through channels: the count, then for each patch its
    // channel number and four words per channel. patches(2, 2) gives 1 + 2 * (1 + 8) = 19 words.
    auto patches = [](int32_t count, int32_t channels) {
        std::vector<int32_t> words = {count};
        for (int32_t i = 0; i < count; ++i) {
            words.push_back(channels);
            for (int32_t c = 0; c < channels * 4; ++c)
                words.push_back(-1);
        }
        return words;
    };
    struct Case {
        const char* title;
        std::vector<int32_t> words;
        bool ok;
    };
    // One word short: 18 of the 19 words remain, so the first patch is complete and the second
    // breaks off in its last channel.
    std::vector<int32_t> truncated = patches(2, 2);
    truncated.pop_back();
    // Claims 64 channels, which is within the limit but needs 256 further words where 4 follow.
    // The claimed number must be checked against the bytes left.
    std::vector<int32_t> lying = {1, 64, -1, -1, -1, -1};
    // Each limit is tried at its last accepted and first refused value, 16 and 17 patches, 64 and
    // 65 channels. The refused ones carry all the data they announce, so the failure comes from
    // the limit and not from a short stream.
    const std::vector<Case> cases = {
        {"16 patches", patches(16, 1), true},
        {"17 patches", patches(17, 1), false},
        {"64 channels", patches(1, 64), true},
        {"65 channels", patches(1, 65), false},
        {"negative count", {-1}, false},
        {"negative channels", {1, -1}, false},
        {"more channels than bytes", lying, false},
        {"a truncated patch", truncated, false},
        {"no patch", {0}, true},
    };
    // The cases share one graph, so a read must also work after an earlier one has failed: the
    // last case follows several refused streams and still has to succeed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<uint8_t> bytes = bytesOf(c.words);
        FMemoryStream in(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(inserts().readPatches(in), c.ok);
    }
}

TEST_F(GraphTest, ASendEffectNeedsItsNativeOperatorAndTheMasterBus) {
    createOperatorGraph();
    manager.names.push_back("Later"); // not available when the graph was made
    PlugIn& unknown = make("Later", 2, 2, 0);
    root().setSendEffect(0, &unknown.effect);
    EXPECT_EQ(root().getSendOperator(0), nullptr);

    PlugIn& reverb = make("Wide", 2, 2, 0);
    manager.slots[1] = &reverb.effect;
    // The return pair has to be set before the effect, as the send's outputs are connected when
    // the effect is set. Pair 0 is the main pair, which leads through the master inserts.
    busses.sendPairs[1] = 0;
    root().setSendEffect(1, &reverb.effect);
    AOperator* send = root().getSendOperator(1);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->getViewX(), 80);
    EXPECT_EQ(send->getViewY(), 34);
    EXPECT_EQ(send->getSlotIndex(), 1);
    EXPECT_TRUE(send->sharesEffect());
    // The output index of "Sends" is the slot number, so slot 1 is fed from output 1. A send is
    // mono and enters the plug-in at input 0, even though this plug-in has two inputs.
    EXPECT_EQ(wiring(op("Sends")), "-, Wide:0, -, -");
    EXPECT_EQ(wiring(send), "Master Inserts:0, Master Inserts:1");
    // A send returning to output pair 2 goes to the master bus instead.
    busses.sendPairs[1] = 2;
    busses.activeOutputs = 4;
    engine.busBuffers[2] = outputs[2].data();
    // The master needs its channels 2 and 3 before the send can be connected to them, so the
    // channel update comes before the refresh.
    root().updateMasterChannels();
    root().refreshSends();
    EXPECT_EQ(wiring(send), "Master:2, Master:3");
    root().setSendEffect(1, nullptr);
    EXPECT_EQ(root().getSendOperator(1), nullptr);

    // Without a master bus the slot stays empty.
    root().removeOperator(op("Master"));
    root().setSendEffect(2, &reverb.effect);
    // The refused operator must not linger in the container either, which the search by name
    // checks.
    EXPECT_EQ(root().getSendOperator(2), nullptr);
    EXPECT_EQ(root().findOperator("Wide"), nullptr);
}

// What delays the main outputs is told on: the master inserts' latency and the latest send
// return they wait for.
TEST_F(GraphTest, TheDelayOfTheMainOutputsIsToldEachTimeTheRoutingIsMade) {
    busses.delayCompensation = true;
    createOperatorGraph();
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(busses.masterDelays.empty());
    EXPECT_EQ(busses.masterDelays.back(), 0);
    PlugIn& late = make("Lat300", 2, 2, 300);
    ASSERT_NE(insert(0, late), nullptr);
    EXPECT_EQ(busses.masterDelays.back(), 300);
    PlugIn& reverb = make("Wide", 2, 2, 100);
    manager.slots[1] = &reverb.effect;
    busses.sendPairs[1] = 0;
    root().setSendEffect(1, &reverb.effect);
    ASSERT_NE(root().getSendOperator(1), nullptr);
    root().setSendActive(1, true);
    root().refreshSends();
    // The insert's 300 frames and the send's 100 add up: the main signal first waits for the send
    // return, then passes the late insert. The inserts report the same sum as their latency.
    EXPECT_EQ(busses.masterDelays.back(), 400);
    EXPECT_EQ(inserts().getLatency(), 400);
    root().setSendEffect(1, nullptr);
    // Removing the effect must itself trigger a new report, as no refresh is called here: 400
    // falls back to 300.
    EXPECT_EQ(busses.masterDelays.back(), 300) << "the send effect gone";
    root().setMasterInsertActive(0, false);
    EXPECT_EQ(busses.masterDelays.back(), 0) << "the insert switched off";
}

TEST_F(GraphTest, TheSameInsertEffectAgainKeepsItsOperator) {
    createOperatorGraph();
    PlugIn& mono = make("Mono2", 1, 2, 0);
    AOperator* first = insert(0, mono);
    root().setMasterInsertEffect(0, &mono.effect);
    // Compares addresses, so an operator that was destroyed and made anew would normally show up,
    // even with the same name and wiring.
    EXPECT_EQ(root().getMasterInsertOperator(0), first);
    PlugIn& stereo = make("Stereo1", 2, 1, 0);
    root().setMasterInsertEffect(0, &stereo.effect);
    EXPECT_EQ(root().findOperator("Mono2"), nullptr);
    // A different effect starts switched off, although the slot was on for the one before. This is
    // why the insert() helper sets the effect before it switches the slot on.
    EXPECT_FALSE(root().isMasterInsertActive(0));
    root().setMasterInsertEffect(0, nullptr);
    EXPECT_EQ(root().getMasterInsertOperator(0), nullptr);
    EXPECT_EQ(root().getMasterInsertOperator(2), nullptr);
    EXPECT_EQ(wiring(op("Master Inserts")), "Master Gain:0, Master Gain:1");
}

TEST_F(GraphTest, ABlockRunsTheEngineOutputThroughTheGraph) {
    createOperatorGraph();
    auto* gain = static_cast<AGainOp*>(op("Master Gain"));
    for (int32_t c = 0; c < 2; ++c) {
        // Target and current gain are set alike, so the gain is already at 0.5 for the first
        // sample and the exact comparisons below hold across the block.
        gain->setChannelGain(c, 0.5f);
        gain->setCurrentGain(c, 0.5f);
    }
    busses.plainStrips = 2;
    busses.specialStrips = 1;
    root().updateHostBusCounts();
    for (int32_t k = 0; k < 64; ++k) {
        outputs[0][k] = 1.0f;
        outputs[1][k] = -2.0f;
    }
    // Called directly, as the engine would call its hook. The graph reads the engine's output
    // buffers and writes its result back into them, so 1.0 becomes 0.5 and -2.0 becomes -1.0 in
    // the same arrays.
    graphProcessHook(nullptr, 64);
    EXPECT_EQ(outputs[0][0], 0.5f);
    EXPECT_EQ(outputs[1][63], -1.0f);
    EXPECT_EQ(engine.routings, std::vector<std::string>{"0 2 64"});
    EXPECT_NE(AudioGraph::instance().capturedPolicyCode(), AudioGraph::kPolicyNotCaptured);
}

// --- Busses ----------------------------------------------------------------------------------

TEST_F(GraphFixture, ASendBusConsumesTheEnginesSendSlice) {
    // Two slices of 32 frames share the 64-frame block, so slice 1 covers frames 32 to 63 of a
    // send.
    ASSERT_TRUE(AudioGraph::instance().setFormat(32, 2, 48000.0));
    // Templates are declared outside the block so that they outlive the container and the
    // operators made from them.
    ASendBus templ(4);
    AGainOp gain(2);
    {
        AOperatorContainer container;
        AOperator* sendBus = container.addOperator(&templ, nullptr);
        ASSERT_NE(sendBus, nullptr);
        EXPECT_EQ(templ.createInstance(), nullptr) << "one instance per template";
        AOperator* target = container.addOperator(&gain, nullptr);
        container.connectNodes(sendBus, 2, target, 1);
        for (int32_t k = 0; k < 64; ++k)
            sends[2][k] = sends[0][k] = static_cast<float>(k + 1);
        // The slice has to be selected before process(), because the bus takes its channel buffers
        // from the current slice.
        sendBus->setCurrentSlice(1);
        sendBus->process(1);
        for (int32_t k = 0; k < 32; ++k) {
            // Taking over a slice clears it in the engine's send, so it cannot be heard twice.
            // Sample k holds k + 1, so the target's slice 1 starts with 33.
            EXPECT_EQ(sends[2][32 + k], 0.0f);
            EXPECT_EQ(sends[2][k], static_cast<float>(k + 1)) << "slice 0 is not this slice's";
            EXPECT_EQ(target->getInputNode(1)->getChannelBuffer(1)[k], static_cast<float>(33 + k));
        }
        EXPECT_EQ(sends[0][40], 41.0f) << "an output without a target leaves its send alone";
    }
}

int16_t gTapCalls[4];
// Stands in for a host's tap. It returns 0 for channel 0 to ask for an early end, and checks that
// the length arrives in bytes: 64 frames of 4-byte floats are 256.
int16_t tapStoppingAtZero(int16_t channel, float* samples, int32_t bytes, uintptr_t user) {
    ++gTapCalls[channel];
    EXPECT_EQ(bytes, 64 * 4);
    EXPECT_EQ(user, 77u);
    EXPECT_EQ(samples[0], channel == 0 ? 1.0f : 2.0f);
    return channel == 0 ? 0 : 1;
}

TEST_F(GraphFixture, TheMasterBusWritesIntoTheEngineAndHandsItToATap) {
    ASSERT_TRUE(AudioGraph::instance().setFormat(64, 1, 48000.0));
    AMasterBus templ(1);
    AOperator* bus = templ.createInstance();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(templ.createInstance(), nullptr);
    ASSERT_EQ(bus->getNumInputs(), 2);
    EXPECT_EQ(bus->getInputNode(0)->getChannelBuffer(0), outputs[0].data());
    // The template was made for one channel; the second input has no buffer until
    // setChannelCount(2) attaches the engine's.
    EXPECT_EQ(bus->getInputNode(1)->getChannelBuffer(0), nullptr);

    auto* master = static_cast<AMasterBus*>(bus);
    master->setChannelCount(2);
    EXPECT_EQ(bus->getInputNode(1)->getChannelBuffer(0), outputs[1].data());
    std::fill(outputs[0].begin(), outputs[0].end(), 1.0f);
    std::fill(outputs[1].begin(), outputs[1].end(), 2.0f);
    bus->setCurrentSlice(0);
    EXPECT_TRUE(bus->process(0));
    EXPECT_EQ(outputs[0][0], 1.0f) << "no tap: nothing happens";
    master->setTap(true, &tapStoppingAtZero, 77);
    EXPECT_TRUE(master->isTapEnabled());
    EXPECT_TRUE(bus->process(0));
    EXPECT_EQ(gTapCalls[0], 1);
    EXPECT_EQ(gTapCalls[1], 0) << "the callback's 0 ends the slice";
    // The tapped channel is cleared after the callback has had it, while channel 1, which was not
    // reached, keeps its samples.
    EXPECT_EQ(outputs[0][63], 0.0f);
    EXPECT_EQ(outputs[1][0], 2.0f);
    master->setTap(false, nullptr, 0);
    EXPECT_FALSE(master->isTapEnabled());
    // This instance came straight from the template and belongs to no container, so the test has
    // to release it.
    bus->release();
}

TEST_F(GraphFixture, AVirtualBusAddsItsInputsOnceEach) {
    ASSERT_TRUE(AudioGraph::instance().setFormat(16, 1, 48000.0));
    AOpVirtualBus templ("virtual bus");
    AGainOp gain(1);
    AOperatorContainer container;
    auto* bus = static_cast<AOpVirtualBus*>(container.addOperator(&templ, nullptr));
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->getBusNumber(), 0);
    EXPECT_TRUE(bus->isFedExternally());
    EXPECT_TRUE(bus->isActive());
    EXPECT_EQ(busses.bufferedBusses.at(bus->getHostBus()).index, 0);
    AOperator* target = container.addOperator(&gain, nullptr);
    container.connectNodes(bus, 0, target, 0);
    float* l = bus->getInputNode(0)->getChannelBuffer(0);
    float* r = bus->getInputNode(1)->getChannelBuffer(0);
    std::fill(l, l + 16, 1.0f);
    std::fill(r, r + 16, 2.0f);
    bus->setCurrentSlice(0);
    bus->process(0);
    float* d = target->getInputNode(0)->getChannelBuffer(0);
    // 1.0 + 2.0 from both inputs end up in the one target, and the inputs are cleared so that the
    // next block starts from silence.
    EXPECT_EQ(d[15], 3.0f);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(r[0], 0.0f);
    // Both rows on one buffer: that buffer once.
    float** row = bus->getCurrentInputRow();
    row[1] = row[0];
    std::fill(l, l + 16, 4.0f);
    bus->process(0);
    // The target is not cleared between the two calls and the bus adds to it: 3.0 + 4.0 = 7.0.
    // Counting the shared buffer for both rows would give 11.0.
    EXPECT_EQ(d[0], 7.0f);
    EXPECT_EQ(l[0], 0.0f);
    // Called after row[1] was overwritten by hand above, so that the bus does not keep using the
    // altered table.
    bus->updateBufferTables();
    bus->setName("Renamed");
    EXPECT_EQ(busses.renamed.at(bus->getHostBus()), "Renamed");
    while (container.getFirstOperator() != nullptr)
        container.removeOperator(container.getFirstOperator());
}

TEST_F(GraphFixture, AVirtualBusWithoutBuffersHasNoHostBus) {
    // A slice length of 0 frames leaves the bus without buffers to offer, so it gets -1 for its
    // host bus. Processing must still succeed.
    ASSERT_TRUE(AudioGraph::instance().setFormat(0, 1, 48000.0));
    AOpVirtualBus templ("virtual bus");
    AOperator* bus = templ.createInstance();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(static_cast<AOpVirtualBus*>(bus)->getHostBus(), -1);
    EXPECT_TRUE(busses.bufferedBusses.empty());
    EXPECT_TRUE(bus->process(0));
    bus->release();
    busses.refuseBusses = true;
    // The second way to -1: now there are buffers, but the host refuses the bus. Creating the
    // operator still has to succeed.
    ASSERT_TRUE(AudioGraph::instance().setFormat(16, 1, 48000.0));
    bus = templ.createInstance();
    EXPECT_EQ(static_cast<AOpVirtualBus*>(bus)->getHostBus(), -1);
    bus->release();
}

TEST_F(GraphTest, EngineOutConnectsAsManyPairsAsBothSidesHave) {
    busses.activeOutputs = 6;
    createOperatorGraph();
    ASSERT_EQ(inserts().getNumInputs(), 6);
    ADummyMaster templ;
    AOperator* out = root().addOperator(&templ, nullptr);
    ASSERT_NE(out, nullptr);
    // The test makes no connection itself; adding the operator does it. This one has 2 outputs
    // against 6 inputs, so the smaller side decides and a single pair is connected.
    EXPECT_EQ(wiring(out), "Master Inserts:0, Master Inserts:1");
    root().removeOperator(out);
}

}} // namespace
} // namespace lumetra
