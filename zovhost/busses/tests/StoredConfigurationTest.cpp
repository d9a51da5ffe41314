// The stored driver channel configuration: its layout, the same-driver round trip, the
// carry-over to another driver, and blocks that cannot be trusted.

#include "zovhost/busses/tests/BusEngineDouble.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace { namespace LUMETRA_UNIT {

int gClient;

// Big-endian. The upper three bytes are widened to uint32_t before the shift, because a plain
// uint8_t would become a signed int and 0x80 << 24 would not fit in it. Nothing checks the range,
// so at + 3 must lie inside the block.
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The int16_t cast brings FF FF back as -1. Gain words are unsigned, so a test that reads one
// casts the result to uint16_t again.
int16_t read16(const std::vector<uint8_t>& b, size_t at) { return int16_t(b[at] << 8 | b[at + 1]); }

// Big-endian as well: the shifts run 24, 16, 8, 0, so the highest byte lands at the lowest offset.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Going through uint32_t keeps the shift well defined for negative values: -1 is written as FF FF.
// Bits above the low sixteen are dropped.
void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
    b[at] = uint8_t(uint32_t(v) >> 8);
    b[at + 1] = uint8_t(v);
}

// A block as another program state (or another file) would hold it.
struct Block {
    // Takes 32 bytes in the block: four 16-bit words, then 24 bytes of name. The map and gain
    // words are written for outputs only.
    struct Port {
        int16_t kind = 0;
        int16_t active = 0;
        int16_t map = 0;
        uint16_t gain = AHostBusses::kDefaultGainWord;
        std::string name;
    };
    // Takes 16 bytes in the block: input, output and four sends fill 12, and the last four stay
    // zero. By default send k goes to destination k.
    struct Route {
        int16_t input = 0;
        int16_t output = 0;
        int16_t sends[4] = {0, 1, 2, 3};
    };
    uint32_t tag = AHostBusses::kStoredTag;
    uint32_t version = 2;
    std::vector<Port> inputs, outputs;
    std::vector<Route> channels, strips;
    // Only the count in the header. All sixteen busOutputs words are written whatever it says, so
    // changing it does not move the fields behind it.
    uint32_t busOutputCount = 4;
    int16_t busOutputs[16] = {};
    std::string driver = "Test Driver";
    // Reverses the bytes of the strip count alone; the other header fields keep their order.
    bool swapStripCount = false;

    // Builds a consistent block with default routing: inputs are kind 0 and outputs kind 1, the
    // first two of each are active, every output maps to its own index, and channels alternate
    // between inputs 0 and 1. A test that wants a block of another driver to be taken over must
    // therefore change something first.
    Block(int32_t i, int32_t o, int32_t c, int32_t s) {
        for (int32_t n = 0; n < i; ++n)
            inputs.push_back(Port{0, int16_t(n < 2 ? 1 : 0), 0, 0, ""});
        for (int32_t n = 0; n < o; ++n)
            outputs.push_back(Port{1, int16_t(n < 2 ? 1 : 0), int16_t(n), AHostBusses::kDefaultGainWord, ""});
        for (int32_t n = 0; n < c; ++n) {
            Route r;
            r.input = int16_t(n & 1);
            channels.push_back(r);
        }
        strips.resize(size_t(s));
    }

    // Lays the block out as a 152-byte header, input records, output records, channel records,
    // strip records. The counts come from the vectors, so the result agrees with itself until a
    // test spoils it.
    std::vector<uint8_t> bytes() const {
        // The vector starts zeroed, which supplies name terminators, the unused header bytes and
        // the tails of the route records. For example, 8 inputs, 8 outputs, 16 channels and no
        // strips give 152 + 32 * 16 + 16 * 16 = 920 bytes.
        std::vector<uint8_t> b(152 + 32 * (inputs.size() + outputs.size()) + 16 * (channels.size() + strips.size()));
        put32(b, 0, tag);
        put32(b, 4, version);
        put32(b, 8, uint32_t(inputs.size()));
        put32(b, 12, uint32_t(outputs.size()));
        put32(b, 16, uint32_t(channels.size()));
        put32(b, 20, busOutputCount);
        for (int k = 0; k < 16; ++k)
            put16(b, 24 + 2 * size_t(k), busOutputs[k]);
        // The field ends at 88, where the strip count begins, hence the limit of 32. A name that
        // fills all 32 bytes has no terminator.
        std::memcpy(&b[56], driver.data(), std::min<size_t>(driver.size(), 32));
        const uint32_t s = uint32_t(strips.size());
        // With the swap, a count of 2 goes out as 0x02000000.
        put32(b, 88, swapStripCount ? (s >> 24 | (s >> 8 & 0xFF00) | (s << 8 & 0xFF0000) | s << 24) : s);
        size_t at = 152;
        // Words 2 and 3 of an input record (offsets 4 and 6) are left zero, although Port has a
        // map and a gain.
        for (const Port& p : inputs) {
            put16(b, at, p.kind);
            put16(b, at + 2, p.active);
            std::memcpy(&b[at + 8], p.name.data(), std::min<size_t>(p.name.size(), 24));
            at += 32;
        }
        for (const Port& p : outputs) {
            put16(b, at, p.kind);
            put16(b, at + 2, p.active);
            put16(b, at + 4, p.map);
            put16(b, at + 6, p.gain);
            std::memcpy(&b[at + 8], p.name.data(), std::min<size_t>(p.name.size(), 24));
            at += 32;
        }
        // Strips follow the channels directly, so their first record is at 152 + 32 * ports + 16 *
        // channels. After the last one, at equals the size computed above.
        for (const std::vector<Route>* list : {&channels, &strips})
            for (const Route& r : *list) {
                put16(b, at, r.input);
                put16(b, at + 2, r.output);
                for (int k = 0; k < 4; ++k)
                    put16(b, at + 4 + 2 * size_t(k), r.sends[k]);
                at += 16;
            }
        return b;
    }
};

class StoredConfigurationTest : public BusModelTest {
protected:
    // Asks for the size first, since store refuses a buffer that is too small. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> stored() {
        std::vector<uint8_t> block(size_t(busses->getStoredSize()));
        EXPECT_TRUE(busses->store(block.data(), int32_t(block.size())));
        return block;
    }
    bool restore(const std::vector<uint8_t>& block) {
        return busses->restore(block.data(), int32_t(block.size()));
    }
    // A present configuration that differs from the defaults: outputs 2-3 on.
    void leaveDefaults() {
        // A failed ASSERT leaves only this helper, not the calling test. Afterwards four outputs
        // are active instead of the default two, which is what callers look for.
        ASSERT_TRUE(busses->activateOutputPair(2));
        ASSERT_TRUE(busses->commit(false));
    }
};

// Pins every offset of the layout by giving single fields unusual values and reading them back
// from the raw bytes.
TEST_F(StoredConfigurationTest, BlockHoldsHeaderPortRecordsAndRouteRecords) {
    AHostBusses::setDeckChannelCount(32);
    AHostBusses& b = make();
    ASSERT_NE(b.addBusStrip(-1, nullptr, false, 0), nullptr);
    ASSERT_NE(b.addBusStrip(-1, nullptr, false, 0), nullptr);
    // Strips are addressed from index 96 on, whatever the deck's channel count is, so 97 is the
    // second strip.
    ASSERT_TRUE(b.setChannelOutput(97, 2));
    ASSERT_TRUE(b.setChannelSend(5, 1, 5));
    ASSERT_TRUE(b.setBusOutput(3, 2));
    b.setOutputGain(1, 0x1234);
    // 152 header bytes, 16 port records of 32 bytes (512), 32 channel records of 16 (512) and two
    // strip records of 16 (32) make 1208.
    ASSERT_EQ(b.getStoredSize(), 1208);

    // One byte less than needed must be refused, not filled in part.
    std::vector<uint8_t> tooSmall(1207);
    EXPECT_FALSE(b.store(tooSmall.data(), 1207));
    const std::vector<uint8_t> block = stored();
    EXPECT_EQ(read32(block, 0), 0x76427573u);
    EXPECT_EQ(read32(block, 4), 2u);
    EXPECT_EQ(read32(block, 8), 8u);
    EXPECT_EQ(read32(block, 12), 8u);
    EXPECT_EQ(read32(block, 16), 32u);
    EXPECT_EQ(read32(block, 20), 4u);
    // Bus output 3 is the fourth 16-bit word from offset 24, so it sits at 24 + 2 * 3.
    EXPECT_EQ(read16(block, 24 + 6), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[56]), "Test Driver");
    EXPECT_EQ(read32(block, 88), 2u);
    for (size_t i = 92; i < 152; ++i)
        ASSERT_EQ(block[i], 0) << i;
    // The second input record, the second output record.
    EXPECT_EQ(read16(block, 152 + 32), 0);
    EXPECT_EQ(read16(block, 152 + 32 + 2), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[152 + 32 + 8]), "IN 2");
    // Skips the header, all eight input records and the first output record.
    const size_t out1 = 152 + 8 * 32 + 32;
    EXPECT_EQ(read16(block, out1), 1);
    EXPECT_EQ(read16(block, out1 + 2), 1);
    EXPECT_EQ(read16(block, out1 + 4), 1);
    EXPECT_EQ(uint16_t(read16(block, out1 + 6)), 0x1234);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[out1 + 8]), "BUS 1");
    EXPECT_EQ(read16(block, out1 + 32 + 2), 0); // output 2 is off
    // Sends start at offset 4 of a route record, so send 1 is at 6. Channel 5 is odd and therefore
    // reads input 1 by default. Offset 12 is the first byte behind the four sends.
    const size_t channel5 = 152 + 16 * 32 + 5 * 16;
    EXPECT_EQ(read16(block, channel5), 1);
    EXPECT_EQ(read16(block, channel5 + 6), 5);
    EXPECT_EQ(read16(block, channel5 + 12), 0);
    // The second strip's record is the last one, so its end must also be the end of the block.
    const size_t strip1 = 152 + 16 * 32 + 32 * 16 + 16;
    EXPECT_EQ(read16(block, strip1), 0);
    EXPECT_EQ(read16(block, strip1 + 2), 2);
    EXPECT_EQ(strip1 + 16, block.size());
}

// Changes maps, names, a gain and a bus output, stores them, and expects a new instance to take
// all of them from the block.
TEST_F(StoredConfigurationTest, SameDriverRestoresTheStoredConfiguration) {
    AHostBusses& b = make();
    activate(6, 4);
    ASSERT_TRUE(b.assignOutputPair(2, 4));
    b.setOutputName(4, "Headphones");
    b.setInputName(3, "Bass");
    b.setOutputGain(5, 0x3000);
    ASSERT_TRUE(b.setBusOutput(1, 4));
    const std::vector<uint8_t> block = stored();

    // Without a new instance the checks below could pass on values left over from the setup.
    AHostBusses::destroyInstance();
    AHostBusses& fresh = make();
    hookLog.clear();
    EXPECT_TRUE(restore(block));
    EXPECT_EQ(fresh.getActiveOutputCount(), 6);
    EXPECT_EQ(fresh.getActiveInputCount(), 4);
    // Assigning pair 2 to device outputs 4-5 exchanges the two pairs, so output 4 now maps to 2.
    EXPECT_EQ(fresh.getOutputMap(2), 4);
    EXPECT_EQ(fresh.getOutputMap(4), 2);
    EXPECT_EQ(fresh.getOutputGain(5), 0x3000);
    EXPECT_EQ(fresh.getBusOutput(1), 4);
    CmStr text;
    // The name was set on output 4 and is read through output 5: both outputs of a pair share it.
    // With true the text comes without a side suffix such as the " R" seen for another driver's
    // block below.
    fresh.getOutputName(5, text, true);
    EXPECT_STREQ(text.text(), "Headphones");
    fresh.getInputName(3, text);
    EXPECT_STREQ(text.text(), "Bass");
    // Four inputs in order, then the six outputs by their map: 0, 1, then 4, 5 for outputs 2-3,
    // then 2, 3 for outputs 4-5.
    EXPECT_EQ(engine.lastChannels, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 4, 5, 2, 3}));
    EXPECT_EQ(hookLog.back(), "refresh");
    // Storing again must give the same bytes, which also covers the fields not checked one by one.
    EXPECT_EQ(stored(), block);
    expectNoUnscriptedAlerts();
}

// Channel destinations count the outputs first and the external busses after them. Send
// destinations have four send busses in front, so send 9 is output 5 and the external bus is send
// 12 with eight outputs. Losing outputs therefore shifts the external numbers, not just the routes
// to lost outputs.
TEST_F(StoredConfigurationTest, FewerOutputsMoveRoutesOffTheLostOutputs) {
    AHostBusses& b = make();
    activate(8, 0);
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &gClient, nullptr, 0); // 8-9, send 12
    ASSERT_TRUE(b.setChannelOutput(0, 4));
    ASSERT_TRUE(b.setChannelOutput(1, 4));
    ASSERT_TRUE(b.setChannelOutput(2, 8));
    ASSERT_TRUE(b.setChannelOutput(3, 2));
    ASSERT_TRUE(b.setChannelSend(4, 0, 12));
    ASSERT_TRUE(b.setChannelSend(4, 1, 9)); // output 5: back to send bus 1
    ASSERT_TRUE(b.setBusOutput(0, 6));
    ASSERT_TRUE(b.setBusOutput(3, 2));

    engine.driverOutputs = 4;
    // Picks up the changed output count in the running instance; no stored block is involved here.
    b.adaptToDriver();
    EXPECT_EQ(b.getOutputCount(), 4);
    EXPECT_EQ(b.getOutputDelta(), -4);
    EXPECT_EQ(b.getActiveOutputCount(), 4);
    // Output 4 is gone, so channel 0 falls back to 0 and channel 1 to 1.
    EXPECT_EQ(b.getChannelOutput(0), 0);
    EXPECT_EQ(b.getChannelOutput(1), 1);
    // The external bus moved from 8 to 4 and its send from 12 to 8, and the routes follow it.
    // Output 2 still exists, so channel 3 keeps it.
    EXPECT_EQ(b.getChannelOutput(2), 4);
    EXPECT_EQ(b.getChannelOutput(3), 2);
    EXPECT_EQ(b.getChannelSend(4, 0), 8);
    EXPECT_EQ(b.getChannelSend(4, 1), 1);
    EXPECT_EQ(b.getBusOutput(0), 0);
    EXPECT_EQ(b.getBusOutput(3), 2);
    EXPECT_EQ(engine.outputPairs[2], 128);
    EXPECT_EQ(engine.lastOutputs, 4);

    // More outputs again: the new ones arrive switched off with default names.
    engine.driverOutputs = 10;
    b.adaptToDriver();
    EXPECT_EQ(b.getActiveOutputCount(), 4);
    // Growing from 4 to 10 outputs leaves the delta at 0, so it is not simply the new count minus
    // the old one.
    EXPECT_EQ(b.getOutputDelta(), 0);
    CmStr text;
    // Default names number the pairs, so outputs 8-9 are the fifth.
    b.getOutputName(9, text, true);
    EXPECT_STREQ(text.text(), "BUS 5");
}

// Input 4 no longer exists with four inputs, so channel 0 returns to input 0. Input 3 is still
// there, and channel 3 keeps it.
TEST_F(StoredConfigurationTest, FewerInputsSendChannelsBackToTheFirstPair) {
    AHostBusses& b = make();
    activate(2, 6);
    ASSERT_TRUE(b.setChannelInput(0, 4));
    ASSERT_TRUE(b.setChannelInput(3, 3));
    engine.driverInputs = 4;
    b.adaptToDriver();
    EXPECT_EQ(b.getInputCount(), 4);
    EXPECT_EQ(b.getActiveInputCount(), 4);
    EXPECT_EQ(b.getChannelMapping(0), 0);
    EXPECT_EQ(b.getChannelMapping(3), 3);
}

// A block of another driver that holds nothing but defaults returns false and leaves the present
// state alone. This differs from an unreadable block, which resets to the defaults.
TEST_F(StoredConfigurationTest, AnotherDriverWithDefaultRoutingLeavesTheConfiguration) {
    AHostBusses& b = make();
    Block block(8, 8, 16, 0);
    block.driver = "Another Driver";
    leaveDefaults();
    EXPECT_FALSE(restore(block.bytes()));
    // Four active outputs are those from leaveDefaults; a reset would show two.
    EXPECT_EQ(b.getActiveOutputCount(), 4);
}

TEST_F(StoredConfigurationTest, AnotherDriverTakesOverNonDefaultRouting) {
    AHostBusses& b = make();
    // Twelve stored outputs meet a driver with eight, so the records 8 to 11 have nowhere to go.
    // The active ones, 0 to 5, all fit.
    Block block(4, 12, 2, 0);
    block.driver = "Another Driver";
    for (int32_t o = 0; o < 12; ++o)
        block.outputs[size_t(o)].active = o < 6 ? 1 : 0;
    block.outputs[4].name = "Side";
    block.outputs[5].gain = 0x2000;
    block.inputs[3].active = 1;
    block.inputs[2].active = 1;
    block.busOutputs[1] = 4;
    EXPECT_TRUE(restore(block.bytes()));
    // Carried over to the present driver's eight outputs.
    EXPECT_EQ(b.getOutputCount(), 8);
    EXPECT_EQ(b.getActiveOutputCount(), 6);
    EXPECT_EQ(b.getActiveInputCount(), 4);
    EXPECT_EQ(b.getBusOutput(1), 4);
    EXPECT_EQ(b.getOutputGain(5), 0x2000);
    CmStr text;
    // The stored name belongs to output 4; output 5, asked with false, gives the pair's name with
    // its side added.
    b.getOutputName(5, text, false);
    EXPECT_STREQ(text.text(), "Side R");
}

TEST_F(StoredConfigurationTest, SwappedStripCountOfACarriedOverBlockReadsAsItsValue) {
    AHostBusses& b = make();
    Block block(8, 8, 2, 2);
    block.driver = "Another Driver";
    block.channels[0].output = 2; // not the default routing
    block.outputs[2].active = block.outputs[3].active = 1;
    block.swapStripCount = true;
    // Makes sure that the helper really reversed the count before the restore is judged.
    ASSERT_EQ(read32(block.bytes(), 88), 0x02000000u);
    EXPECT_TRUE(restore(block.bytes()));
    EXPECT_EQ(b.getActiveOutputCount(), 4);
    // 0x100000 is taken as it stands, and is beyond the table.
    std::vector<uint8_t> bytes = block.bytes();
    put32(bytes, 88, 0x00100000);
    // Puts outputs 2-3 on again, so that the drop to two active outputs below proves a reset.
    leaveDefaults();
    EXPECT_FALSE(restore(bytes));
    EXPECT_EQ(b.getActiveOutputCount(), 2);
}

// Each case damages one thing in an otherwise good block. A refused block must return false and
// also throw away the present settings, which are moved off the defaults first.
TEST_F(StoredConfigurationTest, UnreadableBlocksResetToTheDefaults) {
    struct Case {
        const char* what;
        int32_t inputs, outputs, channels, strips; // records the block really holds
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // For the cases whose counts are over a limit by themselves: the block is long enough for
    // them, so only the limit can be the reason for the refusal.
    const auto keep = [](std::vector<uint8_t>&) {};
    // Where the header is changed, the records stay as they are: nine claimed inputs make the
    // block 32 bytes too short. The map cases write to offset 4 of an output record; with eight
    // outputs the valid values are 0 to 7, so 8 is the first one too high.
    const Case cases[] = {
        {"wrong tag", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { b[3] = 'X'; }},
        {"version 0", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { put32(b, 4, 0); }},
        {"129 inputs", 129, 8, 16, 1, keep},
        {"129 outputs", 8, 129, 16, 1, keep},
        {"97 channel records", 8, 8, 97, 1, keep},
        {"257 strips", 8, 8, 16, 257, keep},
        {"17 bus outputs", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { put32(b, 20, 17); }},
        {"more inputs than bytes", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { put32(b, 8, 9); }},
        {"one byte short", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"a header only", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { b.resize(152); }},
        {"less than a header", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { b.resize(151); }},
        {"map at the output count", 8, 8, 16, 1,
         [](std::vector<uint8_t>& b) { put16(b, 152 + 8 * 32 + 3 * 32 + 4, 8); }},
        {"negative map", 8, 8, 16, 1, [](std::vector<uint8_t>& b) { put16(b, 152 + 8 * 32 + 4, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new instance, so no case passes because of what the one before
        // it left.
        AHostBusses::destroyInstance();
        AHostBusses& b = make();
        std::vector<uint8_t> bytes = Block(c.inputs, c.outputs, c.channels, c.strips).bytes();
        c.spoil(bytes);
        leaveDefaults();
        b.setOutputName(0, "Main");
        EXPECT_FALSE(restore(bytes));
        EXPECT_EQ(b.getActiveOutputCount(), 2);
        CmStr text;
        // The default name is back, so the reset covers names as well as active outputs.
        b.getOutputName(0, text, true);
        EXPECT_STREQ(text.text(), "BUS 1");
    }
    EXPECT_FALSE(busses->restore(nullptr, 0));
}

// The counterpart of the limits above: 128 inputs, 128 outputs, 96 channel records and 256 strips
// are still accepted. A block may be longer than its records need, but not shorter.
TEST_F(StoredConfigurationTest, CountsAtTheirLimitsAreRead) {
    struct Case {
        const char* what;
        int32_t inputs, outputs, channels, strips;
        int32_t extraBytes;
    };
    const Case cases[] = {
        {"128 inputs", 128, 8, 16, 0, 0},   {"128 outputs", 8, 128, 16, 0, 0},
        {"96 channel records", 8, 8, 96, 0, 0}, {"256 strips", 8, 8, 16, 256, 0},
        {"a byte to spare", 8, 8, 16, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AHostBusses::destroyInstance();
        // Set before make(), so that the new instance starts with as many ports as the block
        // holds.
        engine.driverInputs = c.inputs;
        engine.driverOutputs = c.outputs;
        AHostBusses& b = make();
        Block block(c.inputs, c.outputs, c.channels, c.strips);
        // Without a difference from the defaults, a block that was ignored would look the same as
        // one that was read.
        block.outputs[2].active = block.outputs[3].active = 1;
        std::vector<uint8_t> bytes = block.bytes();
        bytes.resize(bytes.size() + size_t(c.extraBytes));
        EXPECT_TRUE(restore(bytes));
        EXPECT_EQ(b.getActiveOutputCount(), 4);
    }
}

// Stored strip records the restore finds no strip for (an instrument whose plug-in is not
// installed has no strips) are written back after the existing strips, byte for byte.
TEST_F(StoredConfigurationTest, StoredStripsWithoutAStripAreWrittenBackAsRead) {
    struct Case {
        int32_t existing, storedStrips;
    };
    // The pairs cover no kept records, some, all 256, exactly one ({255, 256}) and fewer stored
    // than existing ({3, 2}).
    const Case cases[] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 256}, {255, 256}, {256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.existing << " strips, " << c.storedStrips << " stored");
        AHostBusses::destroyInstance();
        AHostBusses& b = make();
        for (int32_t s = 0; s < c.existing; ++s)
            ASSERT_NE(b.addBusStrip(-1, nullptr, false, 1), nullptr);
        // Uses the instance's own channel count, so the strip records start at the same offset in
        // the block and in what is stored again.
        Block block(8, 8, b.getChannelCount(), c.storedStrips);
        for (int32_t s = 0; s < c.storedStrips; ++s) {
            block.strips[size_t(s)].output = int16_t(s & 1 ? 1 : 0);
            // Sends cycle through 4, 5, 6 and outputs alternate, so neighbouring records differ
            // and a shift by one record would show.
            block.strips[size_t(s)].sends[0] = int16_t(4 + s % 3);
        }
        std::vector<uint8_t> bytes = block.bytes();
        const size_t strips = bytes.size() - 16 * size_t(c.storedStrips);
        if (c.storedStrips > 0)
            bytes.back() = 0x5A; // the record's unread bytes are kept too
        EXPECT_TRUE(restore(bytes));

        const std::vector<uint8_t> again = stored();
        // Existing strips take the first records and kept ones fill up the rest: 1 strip and 2
        // stored give 2 records, 3 strips and 2 stored give 3.
        const int32_t count = std::max(c.existing, c.storedStrips);
        EXPECT_EQ(read32(again, 88), uint32_t(count));
        ASSERT_EQ(again.size(), strips + 16 * size_t(count));
        // Only records from c.existing on are compared with the input; those before it are written
        // from the live strips.
        for (int32_t s = c.existing; s < c.storedStrips; ++s)
            EXPECT_TRUE(std::equal(&again[strips + 16 * size_t(s)], &again[strips + 16 * size_t(s + 1)],
                                   &bytes[strips + 16 * size_t(s)]))
                << "strip record " << s;
        // A copied instance has to carry the kept records too, or its block would come out
        // shorter.
        AHostBusses copy(b);
        std::vector<uint8_t> copied(size_t(copy.getStoredSize()));
        EXPECT_TRUE(copy.store(copied.data(), int32_t(copied.size())));
        EXPECT_EQ(copied, again);
    }
}

// A strip made later takes over the first kept record; a new restore and removing all strips
// forget the kept ones.
TEST_F(StoredConfigurationTest, KeptStripRecordsGiveWayToStripsMadeLater) {
    AHostBusses& b = make();
    Block block(8, 8, b.getChannelCount(), 3);
    // Outputs 10, 11 and 12 identify the three records in what is stored later.
    for (int32_t s = 0; s < 3; ++s)
        block.strips[size_t(s)].output = int16_t(10 + s);
    const std::vector<uint8_t> bytes = block.bytes();
    const size_t strips = bytes.size() - 3 * 16;
    EXPECT_TRUE(restore(bytes));
    // The new strip takes the place of record 0. The count stays 3, and its output reads 0, not
    // the stored 10.
    ASSERT_NE(b.addBusStrip(-1, nullptr, false, 1), nullptr);
    std::vector<uint8_t> again = stored();
    EXPECT_EQ(read32(again, 88), 3u);
    EXPECT_EQ(read16(again, strips + 2), 0) << "the made strip's own route";
    EXPECT_EQ(read16(again, strips + 16 + 2), 11);
    EXPECT_EQ(read16(again, strips + 32 + 2), 12);

    EXPECT_TRUE(restore(bytes));
    EXPECT_EQ(read32(stored(), 88), 3u) << "the made strip and two kept records";
    // A block without strip records replaces the kept ones with nothing, so only the live strip is
    // left to count.
    EXPECT_TRUE(restore(Block(8, 8, b.getChannelCount(), 0).bytes()));
    EXPECT_EQ(read32(stored(), 88), 1u);
    EXPECT_TRUE(restore(bytes));
    // Drops the live strip and the two records that the restore just above had kept again.
    b.removeAllBusStrips();
    EXPECT_EQ(read32(stored(), 88), 0u);
}

// A higher version number is no reason to refuse a block; it is read with the same layout.
TEST_F(StoredConfigurationTest, LaterVersionsReadLikeVersionTwo) {
    AHostBusses& b = make();
    Block block(8, 8, 16, 0);
    block.version = 3;
    block.outputs[6].active = block.outputs[7].active = 1;
    EXPECT_TRUE(restore(block.bytes()));
    EXPECT_TRUE(b.isOutputActive(7));
}

TEST_F(StoredConfigurationTest, RecordsOfTheWrongKindEndTheRestoreWithoutChange) {
    AHostBusses& b = make();
    for (int32_t which = 0; which < 2; ++which) {
        Block block(8, 8, 16, 0);
        // Outputs 6-7 are on only in the block, so finding output 6 off proves that nothing was
        // applied before the wrong kind was found.
        block.outputs[6].active = block.outputs[7].active = 1;
        (which == 0 ? block.inputs[1].kind : block.outputs[1].kind) = 2;
        EXPECT_FALSE(restore(block.bytes())) << which;
        EXPECT_FALSE(b.isOutputActive(6)) << which;
    }
}

// The name fields hold 24 and 32 bytes, and the last byte of each is kept for the terminator.
TEST_F(StoredConfigurationTest, NamesAreCutAtTwentyThreeAndTheDriverNameAtThirtyOne) {
    engine.driverName = std::string(40, 'D');
    AHostBusses& b = make();
    b.setOutputName(0, std::string(30, 'n').c_str());
    std::vector<uint8_t> block = stored();
    const size_t out0 = 152 + 8 * 32;
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&block[out0 + 8])), 23u);
    EXPECT_EQ(block[out0 + 31], 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&block[56])), 31u);
    // 24 characters without a terminator, read back as 23; the same (cut) driver name.
    std::memset(&block[out0 + 8], 'x', 24);
    EXPECT_TRUE(restore(block));
    CmStr text;
    b.getOutputName(0, text, true);
    EXPECT_EQ(std::string(text.text()), std::string(23, 'x'));
    // The driver's real name has 40 letters. A stored field with no terminator still has to match
    // it, so both sides compare in their cut form.
    std::memset(&block[56], 'D', 32);
    EXPECT_TRUE(restore(block));
}

// Version 1 numbers external destinations differently, so they are moved on reading: here output 1
// becomes 3 and send 5 becomes 7, both by two. The call returns false all the same and the six
// active outputs stay, so false does not mean that the routes were left alone.
TEST_F(StoredConfigurationTest, VersionOneRoutesMoveBehindThePresentOutputs) {
    AHostBusses& b = make();
    activate(6, 0);
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &gClient, nullptr, 0); // 6-7, send 10
    Block block(8, 8, 2, 0);
    block.version = 1;
    block.driver = "Old Driver";
    for (Block::Port& p : block.outputs)
        p.active = 0;
    block.channels[0].output = 1;   // an external destination of the old driver
    block.channels[1].sends[2] = 5; // an external send destination
    EXPECT_FALSE(restore(block.bytes()));
    EXPECT_EQ(b.getChannelOutput(0), 3);
    EXPECT_EQ(b.getChannelSend(1, 2), 7);
    EXPECT_EQ(b.getActiveOutputCount(), 6);
}

// With outputs 2-3 active in the block, the configuration itself is taken over and these routes
// keep their numbers. Send 7 is output 3, counted behind the four send busses.
TEST_F(StoredConfigurationTest, VersionOneBlockOfAnotherDriverBringsItsRoutes) {
    AHostBusses& b = make();
    Block block(8, 8, 20, 1);
    block.version = 1;
    block.driver = "Old Driver";
    for (int32_t o = 2; o < 4; ++o)
        block.outputs[size_t(o)].active = 1;
    for (int32_t i = 2; i < 4; ++i)
        block.inputs[size_t(i)].active = 1;
    block.channels[0].output = 2;
    block.channels[0].input = 3;
    block.channels[1].sends[0] = 7;
    block.channels[19].output = 2; // beyond the deck's 16 channels: skipped
    block.strips[0].output = 3;
    ASSERT_NE(b.addBusStrip(-1, nullptr, false, 0), nullptr);
    EXPECT_TRUE(restore(block.bytes()));
    EXPECT_EQ(b.getChannelOutput(0), 2);
    EXPECT_EQ(b.getChannelMapping(0), 3);
    EXPECT_EQ(b.getChannelSend(1, 0), 7);
    // Index 96 is the first strip, which got its output from the block's only strip record.
    EXPECT_EQ(b.getChannelOutput(96), 3);
    EXPECT_EQ(b.getChannelOutput(19), 0);
}

}} // namespace
} // namespace lumetra
