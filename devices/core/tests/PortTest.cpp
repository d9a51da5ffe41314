/*
 * Runs ports through connecting, sending, cloning, destruction and storage inside a studio
 * fixture. Connect and disconnect update both partners, while attach and detach leave the named
 * partner's own list alone, and many expected counts rest on that difference. Events go from an
 * output to its inputs, and messages can also travel back. Stored connections are pairs of port
 * and device names, so the archive tests first place both devices in the studio, where reading can
 * find them again.
 */
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class PortTest : public StudioTest {};

// Counts the change notices a port gives its dependents.
class ChangeCounter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override
    {
        // Notices with other hints are dropped, and the sender is not checked, so one counter
        // should be added to one port.
        if (hint == 1)
            ++count;
    }
    int32_t count = 0;
};

TEST_F(PortTest, IdentifiersStartAtOneAndCountPortsMadeWithOwnerAndName)
{
    TestDevice device("D");
    PInput first(&device, "a");
    POutput second(&device, "b");
    PMultiInput unnamed;
    PMultiOutput third(&device, "c");
    EXPECT_EQ(first.getIdentifier(), 1);
    EXPECT_EQ(second.getIdentifier(), 2);
    // A port made without owner and name keeps 0 and uses up no number, which is why the port made
    // after it gets 3 and not 4.
    EXPECT_EQ(unnamed.getIdentifier(), 0);
    EXPECT_EQ(third.getIdentifier(), 3);
    EXPECT_TRUE(first.isInput());
    EXPECT_TRUE(unnamed.isInput());
    EXPECT_FALSE(third.isInput());
}

// The connection rules, case by case: which partners each port names afterwards.
TEST_F(PortTest, ConnectionRulesKeepBothSidesInAgreement)
{
    // One row: the kinds of port to build, the calls to make, and the state expected afterwards.
    // The three counts are numbers of partners as seen from that port itself, so a one-sided link
    // shows up as counts that disagree.
    struct Case {
        const char* what;
        bool multiOutput;
        bool multiInput;
        void (*act)(PPort& out, PPort& a, PPort& b);
        int32_t outCount, aCount, bCount;
        bool outToA, outToB;
        bool result;
    };
    // Static, so that the lambdas can write to it without a capture; a lambda with a capture would
    // not convert to the plain function pointer in Case.
    static bool lastResult;
    // The attach and detach rows show the one-sided calls. After connect(a) and attach(b) on a
    // single output, the output names b, the displaced a drops to 0, and b also stays at 0 because
    // attach does not tell it. After connect(a) and detach(a), the output is at 0 while a still
    // counts 1. Detaching a stranger answers true, whereas disconnecting a stranger answers false.
    const Case cases[] = {
        {"single connect moves to the second input", false, false,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); lastResult = o.connect(&b); }, 1, 0, 1, false, true, true},
        {"multi connect twice lists the input once", true, false,
         [](PPort& o, PPort& a, PPort&) { o.connect(&a); lastResult = o.connect(&a); }, 1, 1, 0, true, false, true},
        {"multi connects fan out", true, true,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); lastResult = o.connect(&b); }, 2, 1, 1, true, true, true},
        {"single disconnect of a stranger answers false", false, false,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); lastResult = o.disconnect(&b); }, 1, 1, 0, true, false, false},
        {"single disconnect of the partner", false, false,
         [](PPort& o, PPort& a, PPort&) { o.connect(&a); lastResult = o.disconnect(&a); }, 0, 0, 0, false, false, true},
        {"multi disconnect of one partner", true, true,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); o.connect(&b); lastResult = o.disconnect(&a); }, 1, 0, 1, false, true, true},
        {"input side connects a single output", false, false,
         [](PPort& o, PPort& a, PPort&) { lastResult = a.connect(&o); }, 1, 1, 0, true, false, true},
        {"single attach displaces the old partner", false, false,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); lastResult = o.attach(&b); }, 1, 0, 0, false, true, true},
        {"multi attach lists once", true, false,
         [](PPort& o, PPort& a, PPort&) { o.attach(&a); lastResult = o.attach(&a); }, 1, 0, 0, true, false, true},
        {"single detach of the partner", false, false,
         [](PPort& o, PPort& a, PPort&) { o.connect(&a); lastResult = o.detach(&a); }, 0, 1, 0, false, false, true},
        {"single detach of a stranger keeps the partner", false, false,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); lastResult = o.detach(&b); }, 1, 1, 0, true, false, true},
        {"multi detach", true, true,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); o.connect(&b); lastResult = o.detach(&b); }, 1, 1, 1, true, false, true},
        {"single disconnectAll", false, false,
         [](PPort& o, PPort& a, PPort&) { o.connect(&a); lastResult = o.disconnectAll(); }, 0, 0, 0, false, false, true},
        {"multi disconnectAll", true, true,
         [](PPort& o, PPort& a, PPort& b) { o.connect(&a); o.connect(&b); lastResult = o.disconnectAll(); }, 0, 0, 0, false, false, true},
        {"multi input disconnectAll frees every output", true, true,
         [](PPort& o, PPort& a, PPort&) { o.connect(&a); lastResult = a.disconnectAll(); }, 0, 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDevice device("D");
        PPort* out = c.multiOutput ? static_cast<PPort*>(new PMultiOutput(&device, "out"))
                                   : static_cast<PPort*>(new POutput(&device, "out"));
        PPort* a = c.multiInput ? static_cast<PPort*>(new PMultiInput(&device, "a"))
                                : static_cast<PPort*>(new PInput(&device, "a"));
        PPort* b = c.multiInput ? static_cast<PPort*>(new PMultiInput(&device, "b"))
                                : static_cast<PPort*>(new PInput(&device, "b"));
        // Starts as the opposite of the expected answer, so a row whose calls fail to store a
        // result cannot pass by a value left from the row before.
        lastResult = !c.result;
        c.act(*out, *a, *b);
        EXPECT_EQ(lastResult, c.result);
        EXPECT_EQ(out->isConnected(), c.outCount);
        EXPECT_EQ(a->isConnected(), c.aCount);
        EXPECT_EQ(b->isConnected(), c.bCount);
        // Asked from the output's side; the input's view can differ after attach or detach.
        EXPECT_EQ(out->isConnectedTo(a), c.outToA);
        EXPECT_EQ(out->isConnectedTo(b), c.outToB);
        // An input that still counts a partner must name the output, even in the detach row where
        // the output has already forgotten the input.
        if (c.aCount) {
            EXPECT_TRUE(a->isConnectedTo(out));
        }
        // Both sides are cleared on all three ports before the first release. After a detach row
        // the input still names the output, and releasing straight away could leave it pointing at
        // a destroyed port.
        for (PPort* port : {out, a, b})
            port->disconnectAll();
        for (PPort* port : {out, a, b})
            port->release();
    }
}

TEST_F(PortTest, EveryChangeOfPartnersAnnouncesHintOne)
{
    TestDevice device("D");
    PMultiOutput out(&device, "out");
    PInput in(&device, "in");
    ChangeCounter outCounter, inCounter;
    out.addDependent(&outCounter);
    in.addDependent(&inCounter);
    out.connect(&in);
    // At least one notice is required, not an exact number, so a connect that announces more than
    // once still passes.
    EXPECT_GE(outCounter.count, 1);
    EXPECT_GE(inCounter.count, 1);
    // Taken after connecting, so that the comparison below sees just the notices caused by the
    // disconnect.
    const int32_t before = inCounter.count;
    out.disconnect(&in);
    EXPECT_GT(inCounter.count, before);
    out.removeDependent(&outCounter);
    in.removeDependent(&inCounter);
}

TEST_F(PortTest, MultiOutputSendsTheSameEventToEveryInputInConnectionOrder)
{
    TestDevice device("D");
    PMultiOutput out(&device, "out");
    RecordingInput first(&device, "first"), second(&device, "second"), third(&device, "third");
    // Connected in another order than the ports were made, so the journal can tell connection
    // order from construction order.
    out.connect(&second);
    out.connect(&first);
    out.connect(&third);
    CmObject event;
    // The whole journal is compared below, so entries from before the send must be gone.
    journal().clear();
    EXPECT_EQ(out.sendEvent(&event), 1);
    EXPECT_EQ(journal(), (std::vector<std::string>{"second:event", "first:event", "third:event"}));
    // Compares pointers: the three inputs get the very same event object, not copies of it.
    for (RecordingInput* in : {&first, &second, &third})
        EXPECT_EQ(in->events, std::vector<CmObject*>{&event});
    out.disconnectAll();
}

TEST_F(PortTest, SingleOutputAnswersItsPartnersResultAndZeroWhenUnconnected)
{
    TestDevice device("D");
    POutput out(&device, "out");
    RecordingInput in(&device, "in");
    CmObject event;
    EXPECT_EQ(out.sendEvent(&event), 0);
    out.connect(&in);
    EXPECT_EQ(out.sendEvent(&event), 1);
    // The partner's answer went from 1 to 2 for the same event, which shows that the output passes
    // on the partner's result and not a fixed success value.
    EXPECT_EQ(out.sendEvent(&event), 2);
    // An input's own send answers the argument and reaches nobody.
    EXPECT_EQ(in.sendEvent(&event), reinterpret_cast<intptr_t>(&event));
    EXPECT_EQ(in.events.size(), 2u);
    out.disconnectAll();
}

TEST_F(PortTest, MessagesTravelTheConnectionsBothWays)
{
    TestDevice device("D");
    MidiOutput out(&device, "out");
    RecordingInput in(&device, "in");
    out.connect(&in);
    FMessage message("Reset MIDI");
    EXPECT_EQ(out.forwardMessage(&message), 1);
    EXPECT_EQ(in.messages, std::vector<uint32_t>{message.getID()});
    // The same call on the input goes against the event direction and arrives at the output.
    EXPECT_EQ(in.forwardMessage(&message), 1);
    EXPECT_EQ(out.messages, std::vector<uint32_t>{message.getID()});
    out.disconnectAll();
}

TEST_F(PortTest, FindInputByModelNameFirstThenByPortName)
{
    auto* device = new TestDevice("D");
    auto* renamed = new PInput(device, "A");
    auto* other = new PInput(device, "B");
    device->addInput(renamed, false);
    device->addInput(other, false);
    // From here "B" is the shown port name of the first port and also the model name of the
    // second, while the first keeps its model name "A".
    renamed->setPortName("B");
    EXPECT_EQ(device->findInput("A"), renamed);
    // "B" is the other's model name: the first pass wins.
    EXPECT_EQ(device->findInput("B"), other);
    // With no model name "B" left, the search falls through to the port names and finds the first
    // port.
    other->setName("C");
    EXPECT_EQ(device->findInput("B"), renamed);
    EXPECT_EQ(device->findInput("missing"), nullptr);
    // Inputs and outputs are searched apart, so the name of an input finds no output.
    EXPECT_EQ(device->findOutput("A"), nullptr);
    device->release();
}

TEST_F(PortTest, DestroyingADeviceLeavesTheFarInputUnpartnered)
{
    auto* sender = new TestDevice("Sender");
    auto* receiver = new TestDevice("Receiver");
    auto* out = new POutput(sender, "out");
    auto* in = new RecordingMultiInput(receiver, "in");
    // Passing true registers the port with the studio, which the port count below depends on.
    sender->addOutput(out, true);
    receiver->addInput(in, true);
    out->connect(in);
    EXPECT_EQ(in->isConnected(), 1);
    EXPECT_EQ(studio->getRegisteredPortCount(), 2);
    // Releasing the device destroys its output too. That must clear the link held by the far input
    // and take one port off the studio's count, 2 to 1, while the receiver stays usable.
    sender->release();
    EXPECT_EQ(in->isConnected(), 0);
    EXPECT_EQ(studio->getRegisteredPortCount(), 1);
    receiver->release();
    EXPECT_EQ(studio->getRegisteredPortCount(), 0);
}

TEST_F(PortTest, AClonedPortIsNewAndUnconnected)
{
    TestDevice device("D");
    TestDevice other("E");
    PMultiOutput out(&device, "out");
    PInput in(&device, "in");
    out.connect(&in);
    auto* copy = static_cast<PMultiOutput*>(out.clone());
    // The clone draws its own identifier, so the two ports can be told apart although they share a
    // name.
    EXPECT_NE(copy->getIdentifier(), out.getIdentifier());
    EXPECT_EQ(copy->isConnected(), 0);
    EXPECT_EQ(copy->getName().compare("out"), 0);
    // The input still names the original: cloning the output did not touch the existing
    // connection.
    EXPECT_EQ(in.getConnection(0), &out);
    copy->release();

    auto* device2 = new TestDevice("F");
    device2->addOutput(new PMultiOutput(device2, "o"), false);
    auto* cloned = static_cast<PDevice*>(device2->clone());
    ASSERT_EQ(cloned->getNumOutputs(), 1);
    // The cloned device must own its copied ports. If the owner were still device2, the clone's
    // port would point at a device released on its own.
    EXPECT_EQ(cloned->getOutput(0)->getOwner(), cloned);
    cloned->release();
    device2->release();
    out.disconnectAll();
}

TEST_F(PortTest, BroadcastReachesEveryInputThenEveryOutputAsANewMessage)
{
    auto* device = new TestDevice("D");
    auto* in = new RecordingInput(device, "in");
    auto* out = new MidiOutput(device, "out");
    device->addInput(in, false);
    device->addOutput(out, false);
    FMessage broadcast("Broadcast");
    EXPECT_TRUE(device->handleMessage(&broadcast)); // no "Message": accepted, nothing sent
    EXPECT_TRUE(in->messages.empty());
    // The text stored under "Message" becomes the name of the message sent to the ports, so they
    // record the hash of "Reset MIDI" and not that of "Broadcast".
    broadcast.setObject("Message", new CmString("Reset MIDI"), 1);
    EXPECT_TRUE(device->handleMessage(&broadcast));
    EXPECT_EQ(in->messages, std::vector<uint32_t>{FMessage::hashName("Reset MIDI")});
    EXPECT_EQ(out->messages, std::vector<uint32_t>{FMessage::hashName("Reset MIDI")});
    FMessage other("Other");
    // False tells the caller that the message was not handled, unlike a broadcast without content,
    // which is accepted.
    EXPECT_FALSE(device->handleMessage(&other));
    device->release();
}

TEST_F(PortTest, ChannelsHangUnderAChannelsNode)
{
    auto* device = new TestDevice("D");
    EXPECT_EQ(device->getChannelCount(), 0);
    // Without channels, lookups answer null or -1 and removal answers false, so callers need not
    // check the count first.
    EXPECT_EQ(device->getChannel(0), nullptr);
    EXPECT_EQ(device->indexOfChannel(nullptr), -1);
    EXPECT_FALSE(device->removeChannelAt(0));
    auto* first = new PDeviceNode("Channel", nullptr);
    auto* second = new PDeviceNode("Channel", nullptr);
    EXPECT_TRUE(device->addChannel(first));
    // Inserting at 0 moves the first channel to index 1, which is the index removed below.
    EXPECT_TRUE(device->insertChannel(second, 0));
    EXPECT_EQ(device->getChannelCount(), 2);
    EXPECT_EQ(device->getChannel(0), second);
    EXPECT_EQ(device->findChild("Channels")->getChildCount(), 2);
    // Keeps the node alive for the check after removal. The count is then 1 from creation plus 1
    // from here; it would read 1 if the removal released the node.
    first->retain();
    EXPECT_TRUE(device->removeChannelAt(1));
    EXPECT_EQ(device->getChannelCount(), 1);
    EXPECT_EQ(first->getRetainCount(), 2); // not released by the removal
    // Two releases are needed: one for the retain above, one for the creation reference that the
    // removal left in place.
    first->release();
    first->release();
    device->release();
}

// Two devices in the studio: "Sender" with outputs, "Receiver" with inputs.
class PortArchiveTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        sender = new TestDevice("Sender");
        receiver = new TestDevice("Receiver");
        out = new PMultiOutput(sender, "out");
        sender->addOutput(out, true);
        inA = new PInput(receiver, "a");
        inB = new PInput(receiver, "b");
        receiver->addInput(inA, true);
        receiver->addInput(inB, true);
        // The devices must be in the studio, because a stored connection holds just the device's
        // name and reading has to find the device by it.
        studio->addDevice(sender, 0);
        studio->addDevice(receiver, 0);
        // Makes port name and model name differ, so the tests can show that the stored pair
        // carries "b" and not the shown name.
        inB->setPortName("shown as B");
        // This order sets the order of the stored pairs and the connection indexes: a is 0, b is
        // 1.
        out->connect(inA);
        out->connect(inB);
    }

    // The tests do not release these pointers themselves once the devices have been handed to the
    // studio.
    TestDevice* sender = nullptr;
    TestDevice* receiver = nullptr;
    PMultiOutput* out = nullptr;
    PInput* inA = nullptr;
    PInput* inB = nullptr;
};

TEST_F(PortArchiveTest, ArchiveStoresModelNameFlagsAndPartnerPairs)
{
    FMemoryStream stream;
    {
        // The inner scope ends the archive before the stream is rewound and read directly.
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(out->write(archive));
    }
    // The exact bytes: name, flags (registered), count 2, then the pairs.
    stream.rewind();
    CmStr text;
    int32_t value = 0;
    ASSERT_TRUE(text.readRaw(stream));
    EXPECT_STREQ(text.text(), "out");
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, PPort::kRegistered);
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 2);
    for (const char* expected : {"a", "Receiver", "b", "Receiver"}) {
        ASSERT_TRUE(text.readRaw(stream));
        EXPECT_STREQ(text.text(), expected);
    }

    // Cuts the live links first, so the two connections found after reading can come from nowhere
    // but the stored pairs.
    out->disconnectAll();
    stream.rewind();
    FBinaryArchive reader(&stream, false);
    ASSERT_TRUE(out->read(reader));
    EXPECT_EQ(out->isConnected(), 2);
    EXPECT_TRUE(out->isConnectedTo(inA));
    EXPECT_TRUE(out->isConnectedTo(inB));
}

TEST_F(PortArchiveTest, ArchiveReadSkipsMissingPartnersAndRefusesACountTheBytesCannotHold)
{
    FMemoryStream stream;
    stream.byteOrder = 1;
    CmStr("out").writeRaw(stream);
    stream.writeInt32(0);
    stream.writeInt32(2);
    // Two pairs of port and device. No device is called "Nobody", so the first pair is passed
    // over; reading must still go on to the second pair and succeed, leaving one connection.
    for (const char* text : {"a", "Nobody", "a", "Receiver"})
        CmStr(text).writeRaw(stream);
    out->disconnectAll();
    stream.rewind();
    {
        FBinaryArchive reader(&stream, false);
        ASSERT_TRUE(out->read(reader));
    }
    EXPECT_EQ(out->isConnected(), 1);
    EXPECT_TRUE(out->isConnectedTo(inA));

    // Count bound: 2 pairs need at least 16 bytes; one byte short refuses, exactly
    // enough (empty texts) reads.
    for (int32_t extra : {-1, 0}) {
        FMemoryStream damaged;
        CmStr("out").writeRaw(damaged);
        damaged.writeInt32(0);
        damaged.writeInt32(2);
        // Four texts of one zero length each, 4 bytes apiece, make up exactly the 16 bytes that
        // two pairs need.
        for (int i = 0; i < 4; ++i)
            damaged.writeInt32(0);
        damaged.truncate();
        if (extra < 0) {
            FMemoryStream shorter;
            // Drops the last byte, so 15 bytes follow the count of 2 and the read is refused.
            shorter.write(damaged.getBuffer(), damaged.getSize() - 1);
            shorter.rewind();
            FBinaryArchive reader(&shorter, false);
            EXPECT_FALSE(out->read(reader));
        } else {
            damaged.rewind();
            FBinaryArchive reader(&damaged, false);
            EXPECT_TRUE(out->read(reader));
        }
    }
    out->disconnectAll();
}

TEST_F(PortArchiveTest, AttributesRoundTripConnectionsByModelAndDeviceName)
{
    FAttributes attributes;
    ASSERT_TRUE(out->saveAttributes(attributes));
    CmStr name;
    ASSERT_TRUE(attributes.getString("Name", name));
    EXPECT_STREQ(name.text(), "out");
    EXPECT_EQ(attributes.getInt("Flags"), PPort::kRegistered);
    // Steps to the first stored connection and hands out a reference that is released below.
    FAttributes* first = attributes.getNextAttributes("Connections");
    ASSERT_NE(first, nullptr);
    first->getString("PortName", name);
    EXPECT_STREQ(name.text(), "a");
    first->getString("DeviceName", name);
    EXPECT_STREQ(name.text(), "Receiver");
    first->release();
    // Fetching the first connection moved the read position on; without the rewind, loading would
    // start at the second one and miss a.
    attributes.rewindAll();

    out->disconnectAll();
    ASSERT_TRUE(out->loadAttributes(attributes));
    EXPECT_EQ(out->isConnected(), 2);
    // Index 1 is b again, so loading keeps the order in which the connections were saved.
    EXPECT_EQ(out->getConnection(1), inB);
}

TEST_F(PortArchiveTest, AnInputRestoresFromTheOutputsOfTheStoredDevice)
{
    FAttributes attributes;
    ASSERT_TRUE(inA->saveAttributes(attributes));
    // Cuts both links, though the attributes hold the connections of a alone.
    out->disconnectAll();
    attributes.rewindAll();
    ASSERT_TRUE(inA->loadAttributes(attributes));
    // Loading on the input finds the output by the stored names and links both sides. The link to
    // b stays cut, since restoring one input does not bring back the output's other partners.
    EXPECT_TRUE(out->isConnectedTo(inA));
    EXPECT_FALSE(out->isConnectedTo(inB));
}

}} // namespace
} // namespace lumetra::test
