// The external bus table, the destination lists, their codes, the permission rules and the
// routing operations with their shifts.

#include "foundation/object/FClassRegistry.h"
#include "zovhost/busses/tests/BusEngineDouble.h"

#include <thread>

namespace lumetra {

namespace { namespace LUMETRA_UNIT {

int clientA, clientB, clientC, clientD;

class ExternalBusTest : public BusModelTest {};

// Both slots of a two-slot record give the same name, and a slot without a record gives "-", which
// the tests use to find the end of the table.
std::string name(const AHostBusses& b, int32_t slot) {
    const ExternalBusRecord* r = b.getExternalBusAtSlot(slot);
    return r != nullptr ? r->name.text() : "-";
}

// A strip takes one slot and the virtual bus two, hence three slots, with the virtual bus at
// destinations 3-4. The copy must own its strip records, so their addresses differ from the
// original's. Neither creating nor releasing these objects may call the engine or replace the
// registered instance, otherwise releasing a copy would tear down the live routing.
TEST_F(ExternalBusTest, ObjectsMadeByNameOrCopiedTakeNoProcessWideRole) {
    AHostBusses& b = make();
    ASSERT_NE(b.addBusStrip(-1, "Drums", false, 0), nullptr);
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &clientA, nullptr, 3);
    ASSERT_TRUE(b.setChannelOutput(4, 3));
    engine.clear();

    CmObject* made = FClassRegistry::getRegistry().createObject("AHostBusses");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("AHostBusses"));
    CmObject* copy = b.clone();
    auto* copied = static_cast<AHostBusses*>(copy);
    EXPECT_EQ(copied->getBusStripCount(), 1);
    EXPECT_STREQ(copied->getBusStrip(0)->name.text(), "Drums");
    EXPECT_EQ(copied->getExternalSlotCount(), 3);
    EXPECT_EQ(copied->getChannelOutput(4), 3);
    EXPECT_NE(copied->getBusStrip(0), b.getBusStrip(0));
    made->release();
    copy->release();
    EXPECT_TRUE(engine.log.empty());
    EXPECT_EQ(AHostBusses::get(), &b);
    EXPECT_EQ(AHostBussesInterface::instance(), &b);
    EXPECT_EQ(b.getExternalSlotCount(), 3);
}

#if !defined(NDEBUG) && !defined(__SANITIZE_THREAD__)
TEST_F(ExternalBusTest, OperationsFromAnotherThreadStopADebugBuild) {
    AHostBusses& b = make();
    // In this style the test program is started again for the death check, so the child does not
    // inherit the threads of the running process. The statement runs in the child, and the model
    // used here is not changed by it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([&] { b.setChannelOutput(0, 0); });
            other.join();
        },
        "main-thread only");
}
#endif

// A removed id stays invalid and the next record gets a new one, so an id still held by a caller
// cannot come to mean a different bus.
TEST_F(ExternalBusTest, IdsStartAfter128AndAreNeverReused) {
    AHostBusses& b = make();
    const int32_t first = b.addExternalBus("a", kExternalBusVirtual, 0, nullptr, nullptr, 0);
    EXPECT_EQ(first, 129);
    EXPECT_TRUE(b.removeExternalBus(first));
    EXPECT_FALSE(b.removeExternalBus(first));
    EXPECT_EQ(b.addExternalBus("b", kExternalBusVirtual, 0, nullptr, nullptr, 1), 130);
}

// The records are added out of order on purpose. Each goes behind the existing records of its
// kind, so s1, added after v0, still lands before it. Strips fill slots 0-1, the virtual busses
// 2-5, the operator 6-7 and the alias 8-9.
TEST_F(ExternalBusTest, TableIsSortedByKindWithOneSlotForStripsAndTwoForOthers) {
    AHostBusses& b = make();
    b.addExternalBus("s0", kExternalBusStrip, 0, nullptr, nullptr, -1);
    b.addExternalBus("v0", kExternalBusVirtual, 0, nullptr, nullptr, 0);
    EXPECT_EQ(name(b, 1), "v0"); // after the strips
    b.addExternalBus("s1", kExternalBusStrip, 0, nullptr, nullptr, -1);
    b.addExternalBus("op", kExternalBusOperator, 0, nullptr, nullptr, 0);
    b.addExternalBus("al", kExternalBusOperatorAlias, 0, nullptr, nullptr, 0);
    b.addExternalBus("v1", kExternalBusVirtual, 0, nullptr, nullptr, 1);
    const std::vector<std::string> expected = {"s0", "s1", "v0", "v0", "v1", "v1", "op", "op", "al", "al"};
    ASSERT_EQ(b.getExternalSlotCount(), int32_t(expected.size()));
    for (int32_t s = 0; s < b.getExternalSlotCount(); ++s)
        EXPECT_EQ(name(b, s), expected[size_t(s)]) << "slot " << s;
    // The alias's two slots are not destinations.
    EXPECT_EQ(b.getOutputDestinationCount(), 2 + 10 - 2);

    // Removing closes the gap by the record's width.
    const int32_t v0 = b.getExternalBusAtSlot(2)->id;
    ASSERT_TRUE(b.removeExternalBus(v0));
    EXPECT_EQ(b.getExternalSlotCount(), 8);
    EXPECT_EQ(name(b, 2), "v1");
    EXPECT_EQ(name(b, 8), "-");
}

// A record is accepted as long as fewer than 1022 slots are in use, whatever its own width. A
// two-slot record added at 1021 therefore brings the table to 1023, the highest count it can
// reach, and any storage for the slots has to allow for that.
TEST_F(ExternalBusTest, TableTakesNoRecordOnceTenTwentyTwoSlotsAreUsed) {
    struct Case {
        int32_t prefill; // one-slot records first
        int16_t kind;
        bool accepted;
        int32_t slotsAfter;
    };
    const Case cases[] = {
        {1020, kExternalBusStrip, true, 1021},
        {1021, kExternalBusStrip, true, 1022},
        {1022, kExternalBusStrip, false, 1022},
        {1021, kExternalBusVirtual, true, 1023}, // the check is on slots used before
        {1022, kExternalBusVirtual, false, 1022},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefill);
        // Each case needs an empty table, so the instance is built anew before the slots are
        // filled.
        AHostBusses::destroyInstance();
        AHostBusses& b = make();
        for (int32_t i = 0; i < c.prefill; ++i)
            ASSERT_GT(b.addExternalBus("s", kExternalBusStrip, 0, nullptr, nullptr, -1), 0);
        const int32_t id = b.addExternalBus("x", c.kind, 0, nullptr, nullptr, 0);
        EXPECT_EQ(id > 0, c.accepted);
        EXPECT_EQ(b.getExternalSlotCount(), c.slotsAfter);
        if (c.slotsAfter == 1023) {
            EXPECT_EQ(b.addExternalBus("y", kExternalBusVirtual, 0, nullptr, nullptr, 1), -1);
        }
    }
}

// Output destinations are the two outputs and the strip at 2. The send list has the four busses in
// front, so an output or strip sits four places further on: the strip is output destination 2 and
// send destination 6.
TEST_F(ExternalBusTest, TwoOutputsAndOnePlainStripGiveThreeOutputAndSevenSendDestinations) {
    AHostBusses& b = make();
    ASSERT_NE(b.addBusStrip(-1, nullptr, false, 0), nullptr);
    EXPECT_EQ(b.getOutputDestinationCount(), 3);
    EXPECT_EQ(b.getSendDestinationCount(), 7);

    struct Name {
        bool send;
        int32_t value;
        bool found;
        const char* text;
    };
    const Name names[] = {
        {false, -1, false, ""},       {false, 0, true, "BUS 1 L"}, {false, 1, true, "BUS 1 R"},
        {false, 2, true, "Group 1"},  {false, 3, false, ""},       {true, 0, true, "No Effect"},
        {true, 3, true, "No Effect"}, {true, 4, true, "BUS 1 L"},  {true, 5, true, "BUS 1 R"},
        {true, 6, true, "Group 1"},   {true, 7, false, ""},
    };
    for (const Name& n : names) {
        // The text starts with other content to show that a failed lookup empties it.
        CmStr text("junk");
        const bool found = n.send ? b.getSendDestinationName(n.value, text)
                                  : b.getOutputDestinationName(n.value, text, false);
        EXPECT_EQ(found, n.found) << (n.send ? "send " : "output ") << n.value;
        EXPECT_STREQ(text.text(), n.text) << (n.send ? "send " : "output ") << n.value;
    }
    CmStr text;
    EXPECT_TRUE(b.getOutputDestinationName(1, text, true));
    EXPECT_STREQ(text.text(), "BUS 1");
    // Strips have channel numbers from 96 up, so the first strip's destination answers 96.
    EXPECT_EQ(b.getOutputDestinationChannel(2), 96);
    EXPECT_EQ(b.getOutputDestinationChannel(1), 1);
}

// Each client gets its own engine bus, hence two "external" calls. The two output slots are
// destinations 2-3, while the send list has the bus once, at 4 + 2 = 6.
TEST_F(ExternalBusTest, VirtualBusCountsTwiceAsOutputAndOnceAsSend) {
    AHostBusses& b = make();
    const int32_t id = b.addExternalBus("VIRT", kExternalBusVirtual, 0, &clientA, &clientB, 0);
    EXPECT_EQ(engine.calls("external").size(), 2u);
    EXPECT_EQ(b.getOutputDestinationCount(), 4);
    EXPECT_EQ(b.getSendDestinationCount(), 7);
    EXPECT_EQ(b.getOutputDestinationBus(0), b.getOutputDestinationBus(1));
    EXPECT_EQ(b.getExternalBusDestination(id, false), 2);
    EXPECT_EQ(b.getExternalBusDestination(id, true), 6);
    EXPECT_EQ(b.getExternalBusDestination(id + 1, false), -1);

    // Both output slots route to the first client's engine bus.
    engine.clear();
    ASSERT_TRUE(b.setChannelOutput(0, 3));
    ASSERT_TRUE(b.setChannelSend(0, 1, 6));
    EXPECT_EQ(engine.log, (std::vector<std::string>{"out 0 128", "send 0 1 128"}));

    // New clients replace the engine busses; without a first client the second's counts.
    engine.clear();
    // Both old engine busses are deleted before the new one is created. The new one has index 130,
    // not 128 again, so stored routes have to be resolved through the record and not through a
    // remembered engine index.
    ASSERT_TRUE(b.setExternalBusClients(id, nullptr, &clientC));
    EXPECT_EQ(engine.log, (std::vector<std::string>{"delete-external", "delete-external", "external"}));
    EXPECT_EQ(b.getOutputDestinationBus(0)->engineIndex, 130);
    EXPECT_FALSE(b.setExternalBusClients(id + 7, &clientD, nullptr));
    b.setExternalBusName(id, "Renamed");
    EXPECT_STREQ(b.getOutputDestinationBus(0)->name.text(), "Renamed");
}

// A code has the kind in its top byte and a number below it. For strips the number counts plain
// strips, so "Second" is number 1 although two strips of other kinds lie before it. For virtual
// busses and operators it is the last argument of addExternalBus(), here 7 and 3, which does not
// depend on the position in the list.
TEST_F(ExternalBusTest, CodesNumberPlainStripsAmongPlainStripsWhateverLiesBetween) {
    AHostBusses& b = make();
    BusStripRecord* first = b.addBusStrip(-1, "First", false, 0);
    BusStripRecord* instrument = b.addBusStrip(-1, "Instrument", false, 1);
    BusStripRecord* rewire = b.addBusStrip(-1, "ReWire", false, 0);
    BusStripRecord* second = b.addBusStrip(-1, "Second", false, 0);
    ASSERT_TRUE(first && instrument && rewire && second);
    b.setBusStripKind(instrument, 1);
    b.setBusStripKind(rewire, 2);
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &clientA, nullptr, 7);
    b.addExternalBus("Op", kExternalBusOperator, 0, nullptr, nullptr, 3);

    // Outputs 0-1, First 2, Second 3, the virtual bus 4-5, the operator 6-7.
    ASSERT_EQ(b.getOutputDestinationCount(), 8);
    struct Code {
        int32_t d;
        DestinationCode code;
    };
    const Code outputs[] = {{0, 0x01000000}, {1, 0x01000001}, {2, 0x02000000}, {3, 0x02000001},
                            {4, 0x04000007}, {5, 0x04000007}, {6, 0x08000003}, {8, 0}};
    for (const Code& c : outputs) {
        EXPECT_EQ(b.encodeOutputDestination(c.d), c.code) << c.d;
        EXPECT_EQ(b.getOutputDestinationKind(c.d), int32_t(c.code >> 24)) << c.d;
    }
    EXPECT_EQ(b.decodeOutputDestination(0x02000001), 3);
    EXPECT_EQ(b.decodeOutputDestination(0x02000000), 2);
    // Both slots of the virtual bus have the same code, and decoding it gives the first slot.
    // Destination 5 therefore comes back as 4.
    EXPECT_EQ(b.decodeOutputDestination(0x04000007), 4);
    EXPECT_EQ(b.decodeOutputDestination(0x08000003), 6);
    // A code with an empty top byte is taken as a plain destination number.
    EXPECT_EQ(b.decodeOutputDestination(0x00000005), 5);
    // There are two plain strips, so number 2 finds nothing and gives -1.
    EXPECT_EQ(b.decodeOutputDestination(0x02000002), -1);
    EXPECT_EQ(b.decodeOutputDestination(0x04000008), -1);

    // Sends: busses 0-3, outputs 4-5, First 6, Second 7, the virtual bus once at 8.
    ASSERT_EQ(b.getSendDestinationCount(), 9);
    // The busses have a kind byte of their own, 0x10. An output or strip has the same code in both
    // lists, so a code must be decoded with the method for the list it is meant for: 0x02000001 is
    // output destination 3 but send destination 7.
    const Code sends[] = {{2, 0x10000002}, {5, 0x01000001}, {6, 0x02000000}, {7, 0x02000001}, {8, 0x04000007}};
    for (const Code& c : sends) {
        EXPECT_EQ(b.encodeSendDestination(c.d), c.code) << c.d;
        EXPECT_EQ(b.decodeSendDestination(c.code), c.d) << c.d;
    }
    EXPECT_EQ(b.decodeSendDestination(0x00000003), 3);
    EXPECT_EQ(b.decodeSendDestination(0x04000009), -1);
}

// Records of kind one are sorted before the strips and take two send places, unlike virtual
// busses, which take one. The strip's number must count strips alone: it is still 0 at send
// destination 8.
TEST_F(ExternalBusTest, StripCodesSurviveRecordsOfKindOneBeforeThem) {
    AHostBusses& b = make();
    b.addExternalBus("K1", kExternalBusOutput, 0, nullptr, nullptr, 0);
    ASSERT_NE(b.addBusStrip(-1, "Strip", false, 0), nullptr);
    // Sends: outputs 4-5, both slots of the kind-1 record 6-7, the strip 8.
    ASSERT_EQ(b.getSendDestinationCount(), 9);
    EXPECT_EQ(b.encodeSendDestination(8), 0x02000000u);
    EXPECT_EQ(b.decodeSendDestination(0x02000000u), 8);
    EXPECT_EQ(b.decodeOutputDestination(b.encodeOutputDestination(4)), 4);
}

// Operators are not send destinations, so the send list has just the four busses and two outputs.
// The alias is given the same number as its operator, 5. A route to it is stored as 4 and resolved
// to 2 when read through resolveChannelOutput(). The permission check refuses destination 4
// although setChannelOutput() accepts it.
TEST_F(ExternalBusTest, OperatorAliasIsLeftOutOfCountsAndResolvesToItsOperator) {
    AHostBusses& b = make();
    b.addExternalBus("Op", kExternalBusOperator, 0, nullptr, nullptr, 5);
    b.addExternalBus("Alias", kExternalBusOperatorAlias, 0, nullptr, nullptr, 5);
    EXPECT_EQ(b.getOutputDestinationCount(), 4);
    EXPECT_EQ(b.getSendDestinationCount(), 6);
    // The alias lies behind the counted destinations, at 4-5.
    ASSERT_TRUE(b.setChannelOutput(3, 4));
    EXPECT_EQ(b.getChannelOutput(3), 4);
    EXPECT_EQ(b.resolveChannelOutput(3), 2);
    ASSERT_TRUE(b.setChannelOutput(2, 2));
    EXPECT_EQ(b.resolveChannelOutput(2), 2);
    EXPECT_FALSE(b.isOutputDestinationAllowed(0, 4));
}

// The routes set here decide the send cases. Channel 0 goes to output 2, so the sends 6 and 7
// (outputs 2 and 3) are its own pair. Channel 1 goes to strip 1, which is send 9, and channel 2 to
// the virtual bus, send 11. A send to the place the channel already goes to is refused. Strips may
// feed higher strips but not themselves or lower ones, so their routes cannot form a loop; channel
// 97 is strip 1.
TEST_F(ExternalBusTest, PermissionRulesGuardStripsAndTheOwnOutputPair) {
    AHostBusses& b = make();
    activate(4, 0); // outputs 0-3
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_NE(b.addBusStrip(-1, nullptr, false, 0), nullptr); // destinations 4, 5, 6
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &clientA, nullptr, 0); // 7-8, send 11
    b.addExternalBus("Op", kExternalBusOperator, 0, nullptr, nullptr, 0);   // 9-10
    ASSERT_EQ(b.getOutputDestinationCount(), 11);
    ASSERT_TRUE(b.setChannelOutput(0, 2));
    ASSERT_TRUE(b.setChannelOutput(1, 5));
    ASSERT_TRUE(b.setChannelOutput(2, 7));

    struct Case {
        const char* what;
        bool send;
        int32_t channel;
        int32_t value;
        bool allowed;
    };
    const Case cases[] = {
        {"negative channel", false, -1, 0, false},
        {"negative destination", false, 0, -1, false},
        {"last destination", false, 0, 10, true},
        {"one past the last", false, 0, 11, false},
        {"an output for a strip", false, 97, 1, true},
        {"strip 1 to strip 0", false, 97, 4, false},
        {"strip 1 to itself", false, 97, 5, false},
        {"strip 1 to strip 2", false, 97, 6, true},
        {"a strip to a virtual bus", false, 97, 7, true},
        {"a strip to an operator", false, 97, 9, true},
        {"a channel to any strip", false, 0, 4, true},
        {"send bus", true, 0, 3, true},
        {"negative send", true, 0, -1, false},
        {"send to the own pair, left", true, 0, 6, false},
        {"send to the own pair, right", true, 0, 7, false},
        {"send to the other pair", true, 0, 4, true},
        {"send to the strip output to", true, 1, 9, false},
        {"send to another strip", true, 1, 10, true},
        {"strip send to a lower strip", true, 98, 8, false},
        {"strip send to a higher strip", true, 97, 10, true},
        {"send to a virtual bus", true, 0, 11, true},
        {"send to the virtual bus output to", true, 2, 11, false},
        {"send beyond the output destinations", true, 0, 15, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.send ? b.isSendDestinationAllowed(c.channel, c.value)
                         : b.isOutputDestinationAllowed(c.channel, c.value),
                  c.allowed)
            << c.what;
}

// Strip channels use calls of their own, with the strip number in place of the channel: 96 becomes
// strip 0. Outputs are rounded down to their pair, but a send keeps the single output, so send
// value 5 arrives as 1. A bus is passed as -(bus + 1), which makes bus 2 into -3. The getter still
// answers the destination that was set, 1, and not the rounded one.
TEST_F(ExternalBusTest, RoutesReachTheEngineAndARefusalKeepsTheOldRoute) {
    AHostBusses& b = make();
    ASSERT_NE(b.addBusStrip(-1, nullptr, false, 0), nullptr);
    engine.clear();
    EXPECT_TRUE(b.setChannelOutput(96, 1)); // odd outputs go to their pair
    EXPECT_TRUE(b.setChannelOutput(5, 2));  // the strip's engine bus
    EXPECT_TRUE(b.setChannelSend(96, 0, 5));
    EXPECT_TRUE(b.setChannelSend(5, 3, 2));
    EXPECT_TRUE(b.setChannelSend(5, 2, 6));
    EXPECT_EQ(engine.log, (std::vector<std::string>{"strip-out 0 0", "out 5 1000", "strip-send 0 0 1", "send 5 3 -3",
                                                    "send 5 2 1000"}));
    EXPECT_EQ(b.getChannelOutput(96), 1);

    engine.refused = {"out 5", "send 5 0"};
    EXPECT_FALSE(b.setChannelOutput(5, 0));
    EXPECT_EQ(b.getChannelOutput(5), 2);
    EXPECT_FALSE(b.setChannelSend(5, 0, 4));
    EXPECT_EQ(b.getChannelSend(5, 0), 0);
    engine.refused.clear();

    EXPECT_FALSE(b.setChannelOutput(5, 3)); // no such destination
    // Routes exist for channels 0-351 and four sends each. Reading a send that does not exist
    // answers 0.
    EXPECT_FALSE(b.setChannelOutput(352, 0));
    EXPECT_TRUE(b.setChannelOutput(351, 0));
    EXPECT_FALSE(b.setChannelSend(352, 0, 0));
    EXPECT_FALSE(b.setChannelSend(0, 4, 0));
    EXPECT_FALSE(b.setChannelSend(0, 0, 7));
    EXPECT_EQ(b.getChannelSend(0, 4), 0);

    engine.clear();
    EXPECT_TRUE(b.setBusOutput(3, 1)); // stored with the lowest bit cleared
    EXPECT_EQ(b.getBusOutput(3), 0);
    EXPECT_TRUE(b.setBusOutput(0, 2));
    EXPECT_FALSE(b.setBusOutput(0, 4)); // even(4) is beyond the three destinations
    EXPECT_FALSE(b.setBusOutput(4, 0));
    EXPECT_FALSE(b.setBusOutput(0, -1));
    EXPECT_EQ(b.getBusOutput(4), 0);
    engine.refused = {"bus 1"};
    EXPECT_FALSE(b.setBusOutput(1, 2));
    EXPECT_EQ(b.getBusOutput(1), 0);
    // The calls with a bad bus or destination do not show up here: they fail before the engine is
    // asked. The refused "bus 1 2" does, because the engine itself turned it down.
    EXPECT_EQ(engine.calls("bus"), (std::vector<std::string>{"bus 3 0", "bus 0 2", "bus 1 2"}));
}

TEST_F(ExternalBusTest, NestedSendRoutingIsAnsweredAsDoneAndCounted) {
    AHostBusses& b = make();
    bool nested = false;
    bool answered = false;
    // The engine double calls back while the outer send is still being routed. The flag keeps the
    // callback from calling again. The nested call answers true but neither reaches the engine nor
    // stores anything, so its caller cannot tell from the result that the send was dropped; the
    // counter shows it.
    engine.onCall = [&](const std::string& line) {
        if (line == "send 0 0 -2" && !nested) {
            nested = true;
            answered = b.setChannelSend(1, 0, 3);
        }
    };
    EXPECT_TRUE(b.setChannelSend(0, 0, 1));
    EXPECT_TRUE(answered);
    EXPECT_EQ(AHostBusses::getReenteredSendCount(), 1);
    EXPECT_FALSE(engine.called("send 1"));
    EXPECT_EQ(b.getChannelSend(1, 0), 0);
    // The guard is cleared on every exit, refusals included.
    EXPECT_FALSE(b.setChannelSend(0, 9, 1));
    EXPECT_TRUE(b.setChannelSend(1, 0, 3));
    EXPECT_EQ(AHostBusses::getReenteredSendCount(), 1);
}

// Outputs 2-3 go, so what lies behind them moves down by two: output 6 to 4 and the virtual bus
// from 8 to 6. In the send list the virtual bus moves from 12 to 10 and output 6 from 10 to 8.
// References to the removed pair cannot be shifted: channel 1 goes to destination 0 and send 1 to
// bus 1.
TEST_F(ExternalBusTest, RemovedOutputsShiftLaterRoutesDownAndSendRoutesHome) {
    AHostBusses& b = make();
    activate(8, 0);
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &clientA, nullptr, 0); // 8-9, send 12
    ASSERT_TRUE(b.setChannelOutput(0, 6));
    ASSERT_TRUE(b.setChannelOutput(1, 2));
    ASSERT_TRUE(b.setChannelOutput(2, 8));
    ASSERT_TRUE(b.setChannelSend(0, 1, 6));
    ASSERT_TRUE(b.setChannelSend(0, 2, 12));
    ASSERT_TRUE(b.setChannelSend(0, 3, 10));
    ASSERT_TRUE(b.setBusOutput(1, 6));

    ASSERT_TRUE(b.deactivateOutputPair(2, true));
    ASSERT_TRUE(b.commit(false));
    EXPECT_EQ(b.getChannelOutput(0), 4);
    EXPECT_EQ(b.getChannelOutput(1), 0);
    EXPECT_EQ(b.getChannelOutput(2), 6);
    EXPECT_EQ(b.getChannelSend(0, 1), 1);
    EXPECT_EQ(b.getChannelSend(0, 2), 10);
    EXPECT_EQ(b.getChannelSend(0, 3), 8);
    EXPECT_EQ(b.getBusOutput(1), 4);
    // The virtual bus has a new destination number but the same engine bus, so channel 2 still has
    // to arrive at 128.
    EXPECT_EQ(engine.outputPairs[2], 128);
    expectNoUnscriptedAlerts();
}

// The new outputs 2-3 are put in before the virtual bus, which moves from 2 to 4 as an output and
// from 6 to 8 as a send. Routes to output 1 lie before the insertion and stay at 1 and 5. Without
// the shift, channel 0 would end up on the new output 2.
TEST_F(ExternalBusTest, AddedOutputsShiftExternalRoutesUp) {
    AHostBusses& b = make();
    b.addExternalBus("VIRT", kExternalBusVirtual, 0, &clientA, nullptr, 0); // 2-3, send 6
    ASSERT_TRUE(b.setChannelOutput(0, 2));
    ASSERT_TRUE(b.setChannelOutput(1, 1));
    ASSERT_TRUE(b.setChannelSend(0, 0, 6));
    ASSERT_TRUE(b.setChannelSend(0, 1, 5));
    ASSERT_TRUE(b.activateOutputPair(3));
    ASSERT_TRUE(b.commit(false));
    EXPECT_EQ(b.getChannelOutput(0), 4);
    EXPECT_EQ(b.getChannelOutput(1), 1);
    EXPECT_EQ(b.getChannelSend(0, 0), 8);
    EXPECT_EQ(b.getChannelSend(0, 1), 5);
    EXPECT_EQ(engine.outputPairs[0], 128);
}

}} // namespace
} // namespace lumetra
