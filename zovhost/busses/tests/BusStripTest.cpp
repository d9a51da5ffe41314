// Bus strips: names, pair links, kinds, the table's bounds, and removal with its route shift.

#include "zovhost/busses/tests/BusEngineDouble.h"

namespace lumetra {

namespace { namespace LUMETRA_UNIT {

class BusStripTest : public BusModelTest {};

// The rename hook captures nothing, so it reports through this global; -1 means it has not run.
int gRenamedHint = -1;

// Three appended strips take their names from the counts 0, 1 and 2, which covers both sides of a
// pair and the start of the next.
TEST_F(BusStripTest, UnnamedStripsAreGroupsNamedByPairAndLinked) {
    AHostBusses& b = make();
    const char* expected[] = {"Group 1", "Group 1R", "Group 2"};
    for (const char* name : expected) {
        BusStripRecord* strip = b.addBusStrip(-1, nullptr, false, 0);
        ASSERT_NE(strip, nullptr);
        CmStr text;
        EXPECT_TRUE(b.getBusStripName(strip, text));
        EXPECT_STREQ(text.text(), name);
        EXPECT_TRUE(b.isBusStripLinked(strip));
    }
    // The engine links a pair once its second strip exists.
    EXPECT_EQ(engine.calls("link"), (std::vector<std::string>{"link 0 1", "link 1 1", "link 2 1"}));
    // An index of -1 is resolved to the current count before the engine is asked, so the engine
    // sees real positions.
    EXPECT_EQ(engine.calls("add-strip"), (std::vector<std::string>{"add-strip 0", "add-strip 1", "add-strip 2"}));
    EXPECT_EQ(b.getBusStripIndex(b.getBusStrip(2)), 2);
    EXPECT_EQ(b.getBusStrip(3), nullptr);
    EXPECT_EQ(b.getBusStrip(-1), nullptr);
    EXPECT_EQ(b.getPlainBusStripCount(), 3);

    // Named strips keep their name; findByName gives the existing strip back.
    BusStripRecord* named = b.addBusStrip(-1, "Drums", false, 0);
    // The lookup by name returns before the engine is asked or a record is made, so the count
    // stays at 4.
    EXPECT_EQ(b.addBusStrip(-1, "Drums", true, 0), named);
    EXPECT_EQ(b.getBusStripCount(), 4);
}

TEST_F(BusStripTest, KindsDecideWhichStripsAreDestinations) {
    AHostBusses& b = make();
    BusStripRecord* instrument = b.addBusStrip(-1, "Synth", false, 1);
    ASSERT_NE(instrument, nullptr);
    // Only kind 0 starts linked, and the engine is told so with "link 0 0".
    EXPECT_FALSE(b.isBusStripLinked(instrument));
    EXPECT_EQ(engine.calls("link"), (std::vector<std::string>{"link 0 0"}));
    // Its record starts plain, so it is a destination until it is classified.
    EXPECT_EQ(b.getOutputDestinationBus(0), b.getExternalBusAtSlot(0));
    // Classifying changes the kind on the external record as well, and that is what takes the
    // strip out of the destinations. Two output and six send destinations remain, so the first
    // plain group is output 2 and send 6.
    b.setBusStripKind(instrument, 1);
    EXPECT_EQ(b.getOutputDestinationBus(0), nullptr);
    EXPECT_EQ(b.getOutputDestinationCount(), 2);
    EXPECT_EQ(b.getSendDestinationCount(), 6);
    EXPECT_EQ(b.countBusStripsKind1(), 1);
    EXPECT_EQ(b.getSpecialBusStripCount(), 1);
    EXPECT_EQ(b.getPlainBusStripCount(), 0);

    b.setBusStripKind(instrument, 32767); // the mixer's "not classified"
    // 32767 is 127 * 256 + 255, so its low byte is 255. The external record must carry the same
    // value.
    EXPECT_EQ(instrument->kind, 255);
    EXPECT_EQ(b.getExternalBusAtSlot(0)->subKind, 255);
    b.setBusStripKind(instrument, 2);
    EXPECT_EQ(b.countBusStripsKind2(), 1);
}

TEST_F(BusStripTest, TableHoldsTwoHundredFiftySixStrips) {
    AHostBusses& b = make();
    for (int32_t i = 0; i < 255; ++i)
        ASSERT_NE(b.addBusStrip(-1, nullptr, false, 0), nullptr) << i;
    // With 255 strips the only valid indexes are 0 to 255 and the append value -1. 256 and 257
    // would leave a hole, and -2 has no special meaning.
    EXPECT_EQ(b.addBusStrip(257, nullptr, false, 0), nullptr); // beyond the count
    EXPECT_EQ(b.addBusStrip(256, nullptr, false, 0), nullptr);
    EXPECT_EQ(b.addBusStrip(-2, nullptr, false, 0), nullptr);
    BusStripRecord* last = b.addBusStrip(255, nullptr, false, 0); // index == count appends
    ASSERT_NE(last, nullptr);
    CmStr text;
    b.getBusStripName(last, text);
    // The count before this add is 255: it is odd, which gives the R name, and 255 / 2 + 1 is 128.
    EXPECT_STREQ(text.text(), "Group 128R");
    EXPECT_EQ(b.addBusStrip(-1, nullptr, false, 0), nullptr); // the 257th
    EXPECT_EQ(b.getBusStripCount(), 256);
    EXPECT_EQ(b.getOutputDestinationCount(), 2 + 256);
    // Two fixed destinations and 256 strips are numbered 0 to 257, so 257 is the last strip, index
    // 255. The double places its bus at 1000 + 2 * 255 = 1510.
    EXPECT_TRUE(b.setChannelOutput(0, 257));
    EXPECT_EQ(engine.outputPairs[0], 1000 + 2 * 255);
}

TEST_F(BusStripTest, EngineRefusalLeavesTheTableUnchanged) {
    AHostBusses& b = make();
    // The prefix refuses every add. The empty external slots show that no bus record was made
    // before the engine was asked.
    engine.refused = {"add-strip"};
    EXPECT_EQ(b.addBusStrip(-1, nullptr, false, 0), nullptr);
    EXPECT_EQ(b.getBusStripCount(), 0);
    EXPECT_EQ(b.getExternalSlotCount(), 0);
}

// Removal has two effects on routes: values that name a later destination drop by one, and the
// rows of later strips move down one channel. The setup covers both, with deck channels as plain
// users and strips that feed other strips.
TEST_F(BusStripTest, RemovingAGroupMovesItsUsersAndLaterRoutesDown) {
    AHostBusses& b = make();
    BusStripRecord* strips[3];
    for (BusStripRecord*& s : strips)
        ASSERT_NE(s = b.addBusStrip(-1, nullptr, false, 0), nullptr); // destinations 2, 3, 4
    ASSERT_TRUE(b.setChannelOutput(0, 2));
    ASSERT_TRUE(b.setChannelOutput(1, 3));
    ASSERT_TRUE(b.setChannelOutput(2, 4));
    // Sends count the groups from 6, so 6 is strip 0, which is removed, and 7 is strip 1.
    ASSERT_TRUE(b.setChannelSend(3, 0, 6));
    ASSERT_TRUE(b.setChannelSend(3, 1, 7));
    ASSERT_TRUE(b.setChannelOutput(97, 4)); // strip 1 feeds strip 2
    // Channel 98 is strip 2. Its target 5 lies below the first group, so the row should move but
    // the value should not.
    ASSERT_TRUE(b.setChannelSend(98, 2, 5));
    ASSERT_TRUE(b.setBusOutput(0, 3));
    engine.clear();

    ASSERT_TRUE(b.removeBusStrip(strips[0]));
    EXPECT_TRUE(engine.called("remove-strip 0"));
    EXPECT_EQ(b.getBusStripCount(), 2);
    // Channel 0 used the removed group and falls back to output 0. Channels 1 and 2 keep their
    // groups, now numbered 2 and 3.
    EXPECT_EQ(b.getChannelOutput(0), 0);
    EXPECT_EQ(b.getChannelOutput(1), 2);
    EXPECT_EQ(b.getChannelOutput(2), 3);
    EXPECT_EQ(b.getChannelSend(3, 0), 0);
    EXPECT_EQ(b.getChannelSend(3, 1), 6);
    // The remaining strips are numbered from 0 and keep their own routes.
    EXPECT_EQ(b.getBusStripIndex(strips[1]), 0);
    EXPECT_EQ(b.getBusStripIndex(strips[2]), 1);
    // Strip channels start at 96, after the audio channels, so the first group destination is
    // channel 96 again.
    EXPECT_EQ(b.getOutputDestinationChannel(2), 96);
    // Strip 1's row moved from 97 to 96, and its target, strip 2, went from 4 to 3.
    EXPECT_EQ(b.getChannelOutput(96), 3);
    EXPECT_EQ(b.getChannelSend(97, 2), 5);
    // Row 98 was vacated by the move and must be back at its default.
    EXPECT_EQ(b.getChannelOutput(98), 0);
    // Bus outputs are not shifted by a strip's removal.
    EXPECT_EQ(b.getBusOutput(0), 2);

    EXPECT_FALSE(b.removeBusStrip(nullptr));
    BusStripRecord stranger;
    // Index 0 is in range, so only the pointer comparison can reject this record.
    stranger.index = 0;
    EXPECT_FALSE(b.removeBusStrip(&stranger));
    b.removeAllBusStrips();
    EXPECT_EQ(b.getBusStripCount(), 0);
    EXPECT_EQ(b.getExternalSlotCount(), 0);
    // This record is already deleted. The call is valid only because an empty table returns before
    // the pointer is read.
    EXPECT_FALSE(b.removeBusStrip(strips[1]));
}

TEST_F(BusStripTest, RemovingAnInstrumentStripMovesNoRoute) {
    AHostBusses& b = make();
    BusStripRecord* instrument = b.addBusStrip(-1, "Synth", false, 1);
    // Classified before the group is added, so the group is the first strip destination, number 2,
    // and stays so when the instrument goes.
    b.setBusStripKind(instrument, 1);
    ASSERT_NE(b.addBusStrip(-1, "Group", false, 0), nullptr);
    ASSERT_TRUE(b.setChannelOutput(0, 2));
    ASSERT_TRUE(b.removeBusStrip(instrument));
    EXPECT_EQ(b.getChannelOutput(0), 2);
    CmStr text;
    EXPECT_TRUE(b.getOutputDestinationName(2, text, false));
    EXPECT_STREQ(text.text(), "Group");
}

// Inserting at the front moves the rows of both existing strips up, so a route set on channel 96
// must be found on 97 afterwards.
TEST_F(BusStripTest, InsertedStripTakesDefaultRoutesAndOthersKeepTheirs) {
    AHostBusses& b = make();
    ASSERT_NE(b.addBusStrip(-1, "A", false, 0), nullptr);
    ASSERT_NE(b.addBusStrip(-1, "B", false, 0), nullptr);
    ASSERT_TRUE(b.setChannelOutput(96, 3));
    ASSERT_TRUE(b.setChannelSend(96, 1, 5));
    BusStripRecord* inserted = b.addBusStrip(0, "C", false, 0);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(b.getBusStripIndex(inserted), 0);
    EXPECT_STREQ(b.getBusStrip(1)->name.text(), "A");
    // The new strip owns row 96 with defaults: output 0, and send slot 1 at target 1 instead of
    // the 5 set before.
    EXPECT_EQ(b.getChannelOutput(96), 0);
    EXPECT_EQ(b.getChannelSend(96, 1), 1);
    EXPECT_EQ(b.getChannelOutput(97), 3);
    EXPECT_EQ(b.getChannelSend(97, 1), 5);
}

TEST_F(BusStripTest, PairLinksRenamingAndTheStripBus) {
    AHostBusses& b = make();
    BusStripRecord* left = b.addBusStrip(-1, nullptr, false, 0);
    BusStripRecord* right = b.addBusStrip(-1, nullptr, false, 0);
    BusStripRecord* lone = b.addBusStrip(-1, nullptr, false, 0);
    engine.clear();
    // Index 1 is the right strip, yet the whole pair is unlinked and the engine is given the left
    // index, 0.
    b.linkBusStripPair(1, false);
    EXPECT_FALSE(b.isBusStripLinked(left));
    EXPECT_FALSE(b.isBusStripLinked(right));
    b.linkBusStripPair(0, true);
    EXPECT_TRUE(b.isBusStripLinked(right));
    b.linkBusStripPair(2, true); // no partner
    EXPECT_FALSE(b.isBusStripLinked(lone));
    // 256 is past the last possible strip, so the call returns before the engine; the list below
    // has no line for it.
    b.linkBusStripPair(256, true);
    EXPECT_EQ(engine.calls("link"), (std::vector<std::string>{"link 0 0", "link 0 1", "link 2 0"}));

    // Starts from the hooks in place, so adding one keeps those the fixture installed. TearDown
    // removes them all.
    AHostBussesHooks hooks = AHostBusses::hooks();
    hooks.busStripRenamed = [](int32_t hint) { gRenamedHint = hint; };
    AHostBusses::setHooks(hooks);
    b.setBusStripName(right, "Vocals");
    EXPECT_EQ(gRenamedHint, 1);
    CmStr text;
    // Destination 3 is strip 1, the renamed one; its name is expected to come from the external
    // bus record.
    EXPECT_TRUE(b.getOutputDestinationName(3, text, false));
    EXPECT_STREQ(text.text(), "Vocals");

    float buffer[4] = {};
    // The double gives strip 1 the bus 1000 + 2 * 1 = 1002, so the buffer is put there.
    engine.busBuffers[1002] = buffer;
    EXPECT_EQ(b.getBusStripBus(right), buffer);
    EXPECT_EQ(b.getBusStripBus(nullptr), nullptr);
}

}} // namespace
} // namespace lumetra
