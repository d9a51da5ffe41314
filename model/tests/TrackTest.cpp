// Track objects (connections by kind, channel settings across disconnects, stored forms
// of both versions, changed ranges) and track events (stored forms of three versions,
// order, cycle alignment, the mixer's selection switch, copies and the class registry).
#include "model/automation/MAutomationNode.h"
#include "model/MContext.h"
#include "model/tests/ProjectFixture.h"

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/tree/FNode.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;

// A mixer that makes a channel for every track that asks.
class MixerDevice : public PDevice {
public:
    explicit MixerDevice(const char* name) : PDevice(name) {}
    PDeviceNode* getChannelForTrack(int32_t index, int32_t trackNumber) override
    {
        // The counter lives as long as the device, so a reconnect that asks for a channel again
        // shows up as a second one made. The channel made here joins the device's list before it
        // is returned.
        ++made;
        lastNumber = trackNumber;
        auto* channel = new PChannel(("Ch " + std::to_string(index)).c_str(), this);
        addChannel(channel);
        return channel;
    }
    int made = 0;
    int32_t lastNumber = -1;
};

// A track kind with ports of its own, counting restarts.
class PortedTrack : public MTrack {
public:
    // The ports are made after the base constructor has run, so the connection given to the base
    // is only stored until connect is called.
    PortedTrack(MRoot* root, const PortReference& connection) : MTrack(root, connection)
    {
        input_ = new PMultiInput(nullptr, "track in");
        output_ = new PMultiOutput(nullptr, "track out");
    }
    ~PortedTrack() override
    {
        // The disconnect has to happen here, while the port getters below still dispatch to this
        // class and the ports exist. In the base destructor the overrides are out of reach and the
        // ports already released.
        disconnect();
        for (PPort* port : {input_, output_}) {
            port->disconnectAll();
            port->release();
        }
    }
    PPort* getInputPort() const override { return input_; }
    PPort* getOutputPort() const override { return output_; }
    // Only counts, so a test can tell from the number whether invalidateRange asked for a restart.
    void restartPlayback() override { ++restarts; }
    double getPreparedUntil() const override { return preparedUntil; }

    int restarts = 0;
    double preparedUntil = 0.0;

private:
    PPort* input_;
    PPort* output_;
};

Bytes bytesOf(FMemoryStream* stream) { return Bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize()); }

// Copies the bytes into a new stream and goes back to its start. The caller releases the stream.
FMemoryStream* streamOf(const Bytes& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

FMemoryStream* store(CmObject* object)
{
    // The inner scope ends the archive before the stream is rewound, so nothing the archive still
    // does on destruction can move the position afterwards. The caller releases the stream.
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeSharedObject(object));
    }
    stream->rewind();
    return stream;
}

// Rewinds first, so the same stream can be read more than once. The result is null when the record
// is refused; otherwise the caller owns it and must release it.
CmObject* load(FMemoryStream* stream, const char* expected)
{
    stream->rewind();
    FBinaryArchive archive(stream, false);
    return archive.readSharedObject(expected);
}

// The position of the stored version of a class's definition, and of the size field of
// the record that follows it.
size_t versionOf(const Bytes& bytes, const char* name)
{
    const size_t length = std::strlen(name);
    // Finds the first occurrence, which may also be the start of a longer name: "MTrack" would
    // match inside "MTrackEvent". Ask only for a class whose name comes first in the stream.
    auto at = std::search(bytes.begin(), bytes.end(), name, name + length);
    EXPECT_NE(at, bytes.end());
    size_t version = size_t(at - bytes.begin()) + length;
    // The version is two bytes, high byte first. After a terminated name the bytes for version 2
    // are 00 00 02, so the position moves on by one; without a terminator they are 00 02 and it
    // stays. This works for stored versions from 1 to 255, so call it on freshly stored bytes, not
    // on a record already rewritten to version 0.
    if (bytes[version] == 0 && bytes[version + 1] == 0 && bytes[version + 2] != 0)
        ++version; // a terminated name
    return version;
}

// Writes the high byte first, as the archive does: 0x00000102 becomes 00 00 01 02.
void putU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

uint32_t getU32(const Bytes& bytes, size_t at)
{
    // Each of the upper bytes is widened to unsigned before its shift. A plain uint8_t would be
    // promoted to a signed int, and 0x80 or more shifted by 24 would not fit in it.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Rewrites the last record body: `keep` bytes of it, then `tail`; the class's version
// becomes `version`.
Bytes rewriteBody(Bytes bytes, const char* className, int16_t version, size_t keep, const Bytes& tail)
{
    const size_t at = versionOf(bytes, className);
    bytes[at] = uint8_t(uint16_t(version) >> 8);
    bytes[at + 1] = uint8_t(version);
    const size_t sizeAt = at + 2;
    // Copies everything up to and including the four size bytes, then the kept part of the body.
    // What followed in the stream is dropped, and keep must not exceed the stored body size.
    Bytes out(bytes.begin(), bytes.begin() + std::ptrdiff_t(sizeAt + 4 + keep));
    out.insert(out.end(), tail.begin(), tail.end());
    // The size must match the new body. With a body of 20, keep 16 and a tail of 2 bytes, the
    // field becomes 18.
    putU32(out, sizeAt, uint32_t(keep + tail.size()));
    return out;
}

class TrackTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // The transport is global, so locators, cycle and position set by one test would reach the
        // next. It is reset before and after each test.
        TGTransport::resetForTesting();
        studio = new PStudio();
        mixer = new MixerDevice("Mixer");
        // The studio takes the mixer over; the fixture never releases it itself.
        studio->addDevice(mixer, 0);
    }
    void TearDown() override
    {
        // Takes down in the reverse order of SetUp: the studio is stopped and emptied before it is
        // deleted, and the project goes last.
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        ProjectFixture::TearDown();
    }
    // Fills in the plain fields only. A reference of kind 5 also needs initWithObject, or it
    // counts as no connection.
    static PortReference reference(int32_t kind, const char* device, int32_t index = 0, const char* port = "")
    {
        PortReference r;
        r.kind = kind;
        r.deviceName = device;
        r.index = index;
        r.portName = port;
        return r;
    }
    static void locate(double seconds)
    {
        // The move is a command that takes effect when commands are processed. Doing both here
        // lets a test query the cycle state right after the call.
        gTransport().locate(TTime(gSecondsDomain, seconds));
        gTransport().processCommands();
    }

    PStudio* studio = nullptr;
    // Borrowed from the studio, valid until TearDown clears it.
    MixerDevice* mixer = nullptr;
};

TEST_F(TrackTest, EveryKindSurvivesTheArchive)
{
    auto* id = new FNodeID;
    id->writeInt32(7);
    struct Case {
        PortReference connection;
        // The kind expected after reading, which differs from the one given when a kind 5
        // reference has nothing bound: that one comes back as kind 2.
        int32_t storedKind;
    };
    std::vector<Case> cases = {
        {reference(0, "Synth"), 0},
        {reference(2, ""), 2},
        {reference(3, "Synth", 0, "In 2"), 3},
        {reference(4, "Mixer", 3), 4},
        {reference(5, ""), 2}, // no bound object: no connection
    };
    PortReference bound = reference(5, "");
    bound.initWithObject(id);
    cases.push_back({bound, 5});
    // The bound object is used again in the loop below, so from here on the references alone have
    // to keep it alive.
    id->release();
    for (const Case& c : cases) {
        auto* track = new MTrack(root, c.connection);
        FMemoryStream* stream = store(track);
        auto* read = static_cast<MTrack*>(load(stream, "MTrack"));
        ASSERT_NE(read, nullptr) << c.connection.kind;
        const PortReference& back = read->getPortReference();
        EXPECT_EQ(back.kind, c.storedKind);
        EXPECT_STREQ(back.deviceName.text(), c.connection.deviceName.text());
        EXPECT_EQ(back.index, c.connection.index);
        // The port name is checked for kind 3 only, the one case here that sets it.
        if (c.storedKind == 3) {
            EXPECT_STREQ(back.portName.text(), "In 2");
        }
        if (c.storedKind == 5) {
            auto* readId = dynamic_cast<FNodeID*>(back.boundObject);
            ASSERT_NE(readId, nullptr);
            // Four bytes are the single int32 written above, so the content length came through
            // and not just an empty object.
            EXPECT_EQ(readId->getSize(), 4);
        }
        read->release();
        stream->release();
        track->release();
    }
}

TEST_F(TrackTest, VersionZeroStoresTheIndexInSixteenBits)
{
    // The negative index shows that the 16-bit value is sign-extended: -3 is stored as FF FD and
    // must not come back as 65533.
    for (int32_t index : {1234, -3}) {
        auto* track = new MTrack(root, reference(4, "Mixer", index));
        FMemoryStream* stream = store(track);
        Bytes bytes = bytesOf(stream);
        // A kind 4 body: int16 kind, the name, int32 index; version 0 has int16 instead.
        const size_t sizeAt = versionOf(bytes, "MTrack") + 2;
        const size_t body = getU32(bytes, sizeAt);
        // High byte first: 1234 is 0x04D2 and gives 04 D2. These two bytes take the place of the
        // last four of the body, so the new body is two bytes shorter.
        const Bytes shortIndex = {uint8_t(uint16_t(index) >> 8), uint8_t(index)};
        FMemoryStream* fixture = streamOf(rewriteBody(bytes, "MTrack", 0, body - 4, shortIndex));
        auto* read = static_cast<MTrack*>(load(fixture, "MTrack"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getPortReference().index, index);
        EXPECT_EQ(read->getPortReference().kind, 4);
        read->release();
        fixture->release();
        stream->release();
        track->release();
    }
}

TEST_F(TrackTest, UnknownKindsAndOversizedSettingsAreRefused)
{
    // The track is never connected, so it has no settings to store and the length field at the end
    // of the body is zero.
    auto* track = new MTrack(root, reference(1, "Mixer", 2));
    FMemoryStream* stream = store(track);
    const Bytes bytes = bytesOf(stream);
    const size_t sizeAt = versionOf(bytes, "MTrack") + 2;
    const size_t body = getU32(bytes, sizeAt);
    // Kind 1 ends with the u32 length of the settings (0 here) and nothing after it.
    struct Case {
        // The length the record claims, against the bytes that really follow it. In the last case
        // all bytes are present, so only the limit can refuse it.
        uint32_t length;
        size_t extra;
        bool reads;
    };
    const Case cases[] = {
        {3, 3, true},
        {4, 3, false}, // one more than what remains
        {0xFFFFFFFFu, 3, false},
        {MTrack::kMaxChannelSetup, MTrack::kMaxChannelSetup, true},
        {MTrack::kMaxChannelSetup + 1, MTrack::kMaxChannelSetup + 1, false},
    };
    for (const Case& c : cases) {
        Bytes tail = {uint8_t(c.length >> 24), uint8_t(c.length >> 16), uint8_t(c.length >> 8), uint8_t(c.length)};
        tail.insert(tail.end(), c.extra, 0xAB);
        // Cuts off the stored zero length and puts the claimed length and the filler bytes in its
        // place. The record size is corrected as well, so the claimed length is the only thing
        // that can be wrong.
        FMemoryStream* fixture = streamOf(rewriteBody(bytes, "MTrack", 1, body - 4, tail));
        auto* read = static_cast<MTrack*>(load(fixture, "MTrack"));
        EXPECT_EQ(read != nullptr, c.reads) << c.length;
        if (read) {
            ASSERT_NE(read->getChannelSetup(), nullptr);
            EXPECT_EQ(read->getChannelSetup()->getSize(), int64_t(c.length));
            read->release();
        }
        fixture->release();
    }
    // A kind outside 0..5.
    Bytes wrong = bytes;
    // The body starts right after the four size bytes with the kind as int16, high byte first. The
    // stored bytes are 00 01, so changing the second one gives kind 6.
    const size_t kindAt = sizeAt + 4;
    wrong[kindAt + 1] = 6;
    FMemoryStream* fixture = streamOf(wrong);
    EXPECT_EQ(load(fixture, "MTrack"), nullptr);
    fixture->release();
    stream->release();
    track->release();
}

TEST_F(TrackTest, ChannelSettingsSurviveDisconnectAndReconnect)
{
    auto* track = new MTrack(root, reference(1, "Mixer", 2));
    // Set before connecting, because the number is handed to the device when it is asked for the
    // channel.
    track->setNumber(7);
    ASSERT_TRUE(track->connect());
    EXPECT_FALSE(track->connect()) << "once until the next disconnect";
    auto* channel = dynamic_cast<PChannel*>(track->getDevice());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(mixer->lastNumber, 7);
    EXPECT_EQ(channel->getLevelValue().getValue(), PChannel::kDefaultLevel) << "a new setup resets";
    EXPECT_EQ(channel->getSetNumber(), 0);
    track->setNumber(8);
    // While connected, a new number goes straight to the live channel.
    EXPECT_EQ(channel->getSetNumber(), 8);
    // A value unlike the default, so that a channel which was merely reset can't pass for a
    // restored one.
    channel->getLevelValue().setValue(42);
    track->disconnect();
    EXPECT_EQ(track->getDevice(), nullptr);
    EXPECT_EQ(mixer->getChannelCount(), 0) << "the channel went back to its device";
    ASSERT_TRUE(track->connect());
    channel = dynamic_cast<PChannel*>(track->getDevice());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getLevelValue().getValue(), 42);
    // The second connect got a new channel object. The level of 42 therefore travelled through the
    // track, which took it at disconnect, and was not left over in the old channel.
    EXPECT_EQ(mixer->made, 2);

    // The stored form carries the settings of the live channel.
    channel->getLevelValue().setValue(17);
    // Stored while connected: the level is now 17 but the last disconnect kept 42, so the 17 read
    // back below must come from the channel itself.
    FMemoryStream* stream = store(track);
    auto* read = static_cast<MTrack*>(load(stream, "MTrack"));
    ASSERT_NE(read, nullptr);
    track->disconnect();
    ASSERT_TRUE(read->connect());
    EXPECT_EQ(static_cast<PChannel*>(read->getDevice())->getLevelValue().getValue(), 17);
    read->disconnect();

    // And so does the attribute form.
    FAttributes tree;
    // This track is disconnected by now, so the attributes have to come from the settings it kept,
    // not from a live channel.
    ASSERT_TRUE(read->saveAttributes(tree));
    auto* loaded = new MTrack;
    ASSERT_TRUE(loaded->loadAttributes(tree));
    EXPECT_EQ(loaded->getPortReference().kind, 1);
    EXPECT_EQ(loaded->getPortReference().index, 2);
    ASSERT_TRUE(loaded->connect());
    EXPECT_EQ(static_cast<PChannel*>(loaded->getDevice())->getLevelValue().getValue(), 17);
    loaded->disconnect();
    loaded->release();
    read->release();
    stream->release();
    track->release();
}

TEST_F(TrackTest, ConnectionsByNameIndexAndPath)
{
    auto* channel = new PChannel("Strip", mixer);
    mixer->addChannel(channel);

    auto* byName = new MTrack(root, reference(0, "Mixer"));
    byName->connect();
    EXPECT_EQ(byName->getDevice(), mixer);
    // The track is registered with the root only between connect and disconnect.
    EXPECT_TRUE(root->isPlayContextReceiver(byName));
    byName->disconnect();
    EXPECT_EQ(byName->getDevice(), nullptr);
    EXPECT_FALSE(root->isPlayContextReceiver(byName));

    auto* unknown = new MTrack(root, reference(0, "Nobody"));
    // A name that finds no device is not a failure: connect still returns true, and only getDevice
    // tells the difference.
    EXPECT_TRUE(unknown->connect());
    EXPECT_TRUE(unknown->isConnected()) << "connected, without a device";
    EXPECT_EQ(unknown->getDevice(), nullptr);

    auto* byIndex = new MTrack(root, reference(4, "Mixer", 0));
    byIndex->connect();
    EXPECT_EQ(byIndex->getDevice(), channel);
    byIndex->disconnect();
    EXPECT_EQ(mixer->getChannelCount(), 1) << "an existing channel stays with its device";

    auto* id = new FNodeID;
    // The path is taken from the live channel, so resolving it has to lead back to this very
    // object.
    ASSERT_TRUE(channel->writePath(*id));
    PortReference path = reference(5, "");
    path.initWithObject(id);
    id->release();
    auto* byPath = new MTrack(root, path);
    byPath->connect();
    EXPECT_EQ(byPath->getDevice(), channel);

    // Port to port, without an output port: nothing connects, the track is connected.
    auto* ports = new MTrack(root, reference(3, "Mixer", 0, "In"));
    EXPECT_TRUE(ports->connect());
    EXPECT_TRUE(ports->isConnected());
    EXPECT_EQ(studio->getConnectionCount(), 0);
    // Two of these tracks were disconnected above already, so this also needs a second disconnect
    // to do no harm.
    for (MTrack* track : {byName, unknown, byIndex, byPath, ports}) {
        track->disconnect();
        track->release();
    }
}

TEST_F(TrackTest, MixerChannelPortsAreLinkedToTheTrack)
{
    auto* channel = new PChannel("Strip", mixer);
    mixer->addChannel(channel);
    auto* track = new PortedTrack(root, PortReference());
    // Sets the device directly, so getDevice answers before connect and no lookup through the
    // empty reference is needed.
    track->setDevice(channel);
    EXPECT_EQ(track->getDevice(), channel);
    track->connect();
    // The links run crosswise: the track's output feeds the channel's input, and the channel's
    // output feeds the track's input.
    EXPECT_TRUE(track->getOutputPort()->isConnectedTo(channel->getInputPort()));
    EXPECT_TRUE(channel->getOutputPort()->isConnectedTo(track->getInputPort()));
    EXPECT_EQ(channel->getServedTrack(), track);
    track->disconnect();
    EXPECT_FALSE(track->getOutputPort()->isConnectedTo(channel->getInputPort()));
    EXPECT_EQ(channel->getServedTrack(), nullptr);
    track->release();
}

TEST_F(TrackTest, LoadAttributesNeedsTheConnectionType)
{
    FAttributes empty;
    // The same track is used for all three attempts, so a refused load must leave it fit to load
    // again.
    auto* track = new MTrack;
    EXPECT_FALSE(track->loadAttributes(empty));
    FAttributes minimal;
    minimal.setInt("Connection Type", 0);
    // The connection type alone is enough; the other attributes may be absent.
    EXPECT_TRUE(track->loadAttributes(minimal));
    FAttributes wrong;
    // Outside the known kinds 0 to 5, so refused just as the archive form refuses it.
    wrong.setInt("Connection Type", 9);
    EXPECT_FALSE(track->loadAttributes(wrong));
    track->release();
}

TEST_F(TrackTest, ChangedRangesRestartOnlyWhatMayBePrepared)
{
    auto* track = new PortedTrack(root, PortReference());
    struct Case {
        // With the cycle on, a range counts when it touches the cycle, even behind the play
        // position, as it will be played again: 12 to 13 restarts, and so does 20 to 21, which
        // only meets the end. With it off, the range must overlap the stretch from 15 to 17, and
        // touching is not enough: 5 to 15 and 17 to 18 do nothing.
        bool cycle;
        double from, to;
        bool restarts;
    };
    // Cycle 10 to 20 s, play position 15 s; without cycle, prepared up to 17 s.
    const Case cases[] = {
        {true, 12.0, 13.0, true},  {true, 25.0, 30.0, false}, {true, 2.0, 5.0, false},
        {true, 2.0, 16.0, true},   {true, 20.0, 21.0, true},  {true, 2.0, 15.0, true},
        {false, 16.0, 18.0, true}, {false, 18.0, 19.0, false}, {false, 5.0, 10.0, false},
        {false, 5.0, 15.0, false}, {false, 14.0, 15.5, true},  {false, 17.0, 18.0, false},
    };
    gTransport().setLocators(TTime(gSecondsDomain, 10.0), TTime(gSecondsDomain, 20.0));
    for (const Case& c : cases) {
        if (gTransport().isCycleOn() != c.cycle)
            gTransport().setCycleOn(c.cycle);
        locate(c.cycle ? 0.0 : 1.0); // a real move, so that the cycle state is taken again
        locate(15.0);
        // Guards the case itself: with the wrong cycle state the expectations below would test the
        // other rule.
        ASSERT_EQ(gTransport().isInsideCycle(), c.cycle);
        // Both values are set anew for each case, so every restart counted belongs to the range
        // just given.
        track->preparedUntil = 17.0;
        track->restarts = 0;
        track->invalidateRange(c.from, c.to);
        EXPECT_EQ(track->restarts, c.restarts ? 1 : 0) << c.cycle << " " << c.from << "-" << c.to;
    }
    track->release();
}

// ---- Track events

class TrackEventTest : public TrackTest {
protected:
    // Height and delay get values of their own, so a field lost in storing shows up. The event
    // belongs to the track list, and the tests using it do not release it.
    MTrackEvent* storedTrack()
    {
        MTrackEvent* event = addTrack("Bass");
        event->setHeight(48);
        event->setDelay(0.25);
        return event;
    }
};

TEST_F(TrackEventTest, EachStoredVersionReads)
{
    MTrackEvent* event = storedTrack();
    auto* automation = new MAutomationNode("Automation");
    event->setAutomation(automation);
    // The event holds the automation from here on; this gives up the test's own reference.
    automation->release();
    FMemoryStream* stream = store(event);
    auto* read = static_cast<MTrackEvent*>(load(stream, "MTrackEvent"));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->getName(), "Bass");
    EXPECT_EQ(read->getHeight(), 48);
    EXPECT_EQ(read->getDelay(), 0.25);
    ASSERT_NE(read->getAutomation(), nullptr);
    EXPECT_STREQ(read->getAutomation()->getName().text(), "Automation");
    ASSERT_NE(read->getTrack(), nullptr);
    read->release();
    stream->release();

    // Versions 0 and 1 from the version 2 record of a track without automation.
    event->setAutomation(nullptr);
    stream = store(event);
    const Bytes bytes = bytesOf(stream);
    const size_t sizeAt = versionOf(bytes, "MTrackEvent") + 2;
    const size_t body = getU32(bytes, sizeAt);
    const size_t common = body - 16; // height, delay and a null automation record
    struct Case {
        int16_t version;
        // The bytes that follow the common part. In version 1 these are a four-byte colour and a
        // four-byte height: 00 FF 00 10 gives 0x00FF0010, and 00 00 00 15 gives 21. A colour of
        // zero means none and leaves no attribute. Version 0 has neither, so its height reads as
        // 0.
        Bytes tail;
        int32_t height;
        bool colour;
    };
    const Case cases[] = {
        {0, {}, 0, false},
        {1, {0, 0, 0, 0, 0, 0, 0, 33}, 33, false},
        {1, {0, 0xFF, 0, 0x10, 0, 0, 0, 21}, 21, true},
    };
    for (const Case& c : cases) {
        FMemoryStream* fixture = streamOf(rewriteBody(bytes, "MTrackEvent", c.version, common, c.tail));
        auto* old = static_cast<MTrackEvent*>(load(fixture, "MTrackEvent"));
        ASSERT_NE(old, nullptr) << c.version;
        EXPECT_STREQ(old->getName(), "Bass");
        EXPECT_EQ(old->getHeight(), c.height);
        // The source event has a delay of 0.25, but the older forms have no place for it, so the
        // default must appear.
        EXPECT_EQ(old->getDelay(), 0.0);
        EXPECT_EQ(old->getAutomation(), nullptr);
        int64_t colour = 0;
        // The return value tells whether the attribute exists at all, which is how a track without
        // a colour is recognised.
        EXPECT_EQ(old->getAttributes().getInt64(MTrackEvent::kColourId, colour), c.colour);
        if (c.colour) {
            EXPECT_EQ(colour, 0x00FF0010);
        }
        old->release();
        fixture->release();
    }
    stream->release();
}

TEST_F(TrackEventTest, StoredFlagsDropTheStateBitsAndKeepSelection)
{
    MTrackEvent* event = storedTrack();
    // Two flags that are stored and two that are not. The exact comparison below fails if either
    // of the latter slips through.
    event->setFlags(MEvent::kSelected | MEvent::kMuted | MEvent::kStateFlag | MEvent::kSavedMute);
    FMemoryStream* stream = store(event);
    auto* read = static_cast<MTrackEvent*>(load(stream, "MTrackEvent"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getFlags(), MEvent::kSelected | MEvent::kMuted);
    read->release();
    stream->release();

    FAttributes tree;
    ASSERT_TRUE(event->saveAttributes(tree));
    auto* loaded = new MTrackEvent;
    ASSERT_TRUE(loaded->loadAttributes(tree));
    EXPECT_EQ(loaded->getHeight(), 48);
    EXPECT_EQ(loaded->getDelay(), 0.25);
    EXPECT_EQ(loaded->getTrack(), event->getTrack()) << "the tree lends the same track";
    loaded->release();
}

TEST_F(TrackEventTest, OrderIsTheVerticalPosition)
{
    MTrackEvent* a = addTrack("a");
    MTrackEvent* b = addTrack("b");
    a->setVertical(3);
    b->setVertical(5);
    // The result is the difference of the positions, 3 - 5, not just its sign.
    EXPECT_EQ(a->compare(b), -2);
    EXPECT_EQ(b->compare(a), 2);
    test::TestEvent other;
    // An event that is not a track has no vertical position to compare with, so the two count as
    // equal.
    EXPECT_EQ(a->compare(&other), 0);
}

TEST_F(TrackEventTest, CycleAlignmentHasATolerance)
{
    gTransport().setLocators(TTime(gSecondsDomain, 10.0), TTime(gSecondsDomain, 20.0));
    MContext onRoot(root);
    EXPECT_FALSE(MTrackEvent().alignEndToCycle(onRoot)) << "outside the cycle";
    gTransport().setCycleOn(true);
    // Moves outside the cycle first and then into it, so that the transport takes up the cycle
    // just switched on.
    locate(1.0);
    locate(12.0);
    ASSERT_TRUE(gTransport().isInsideCycle());
    MTrackEvent* track = addTrack("t");
    track->setStart(12.0);
    // The end lies at 19.999995, only 0.000005 short of the locator. The call below succeeds but
    // leaves the end where it is.
    track->setLength(8.0 - 0.000005);
    // A track event's length comes from the root while its node has one.
    track->getNode()->setRoot(nullptr);
    EXPECT_TRUE(track->alignEndToCycle(onRoot));
    EXPECT_DOUBLE_EQ(onRoot.eventEndToGlobal(track), 20.0 - 0.000005) << "within 1e-5 of the locator";
    // Now the end is at 19, well beyond the tolerance, so aligning stretches the length from 7 to
    // 8.
    track->setLength(7.0);
    track->alignEndToCycle(onRoot);
    EXPECT_DOUBLE_EQ(onRoot.eventEndToGlobal(track), 20.0);
    // Moving the start from 12 to 10 must not drag the end along, so the length grows from 8 to
    // 10.
    EXPECT_TRUE(track->alignStartToCycle(onRoot));
    EXPECT_DOUBLE_EQ(track->getStart(), 10.0);
    EXPECT_DOUBLE_EQ(onRoot.eventEndToGlobal(track), 20.0);
    // Puts the root back, so that teardown finds the project as it was built.
    track->getNode()->setRoot(root);
}

TEST_F(TrackEventTest, LengthFollowsTheRootWhileTheNodeHasOne)
{
    MTrackEvent* event = addTrack("t");
    // The value is kept although the getter reports the root's length of 600 for now; it shows
    // again once the node has no root.
    event->setLength(5.0);
    EXPECT_EQ(event->getLength(), 600.0);
    event->getNode()->setRoot(nullptr);
    EXPECT_EQ(event->getLength(), 5.0);
    event->getNode()->setRoot(root);
}

TEST_F(TrackEventTest, SelectionFollowsTheMixerChannelsSwitch)
{
    auto* channel = new PChannel("Strip", mixer);
    mixer->addChannel(channel);
    MTrackEvent* event = addTrack("t");
    event->getTrack()->setDevice(channel);
    event->setSelected(true);
    // Activating connects the track and links the event to the selection switch of its channel.
    ASSERT_TRUE(event->activate());
    EXPECT_EQ(event->getSelectionValue(), &channel->getSelectionValue());
    EXPECT_EQ(channel->getSelectionValue().getValue(), 1) << "the switch takes the track's state";
    event->setSelected(false);
    EXPECT_EQ(channel->getSelectionValue().getValue(), 0);
    // This setting is static and shared by all track events, so it must be switched on again
    // before the test ends.
    MTrackEvent::setMixerSelectionFollowing(false);
    event->setSelected(true);
    EXPECT_EQ(channel->getSelectionValue().getValue(), 0);
    MTrackEvent::setMixerSelectionFollowing(true);
    EXPECT_TRUE(event->deactivate());
    EXPECT_EQ(event->getSelectionValue(), nullptr);
    EXPECT_FALSE(event->getTrack()->isConnected());

    // The switch going away with its channel unlinks it.
    event->getTrack()->setDevice(channel);
    event->activate();
    ASSERT_NE(event->getSelectionValue(), nullptr);
    event->getTrack()->disconnect();
    mixer->removeChannel(channel);
    // Gives up the reference left after the removal, and the switch goes with the channel. The
    // event must have dropped its pointer by then, or it would point to freed memory.
    channel->release();
    EXPECT_EQ(event->getSelectionValue(), nullptr);
    event->deactivate();
}

TEST_F(TrackEventTest, MutingMarksTheWholeContentChanged)
{
    MTrackEvent* event = addTrack("t");
    event->getNode()->didChange();
    event->setMuted(true);
    double start = 0, end = 0;
    ASSERT_TRUE(event->getNode()->getChangedRange(start, end));
    // The track has no parts, so the range can't come from its content: muting reports a fixed
    // range from zero up to the constant.
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, MTrackEvent::kMuteRangeEnd);
    EXPECT_TRUE(event->getNode()->getChangeFlags() & MDataNode::kChangedRange);
}

TEST_F(TrackEventTest, CopyHasATrackAndContentOfItsOwn)
{
    MTrackEvent* event = storedTrack();
    addPart(event, "Verse", 0.0, 4.0);
    MEvent* copy = event->copy(0);
    ASSERT_NE(copy, nullptr);
    auto* track = static_cast<MTrackEvent*>(copy);
    EXPECT_NE(track->getTrack(), event->getTrack());
    EXPECT_NE(track->getNode(), event->getNode());
    EXPECT_EQ(track->getNode()->getEventCount(), 1);
    EXPECT_EQ(track->getHeight(), 48);
    // The copy is in no list yet, so the caller holds the only claim to it and releases it below.
    EXPECT_EQ(track->getParentNode(), nullptr);
    copy->release();
    EXPECT_EQ(event->copy(1), nullptr) << "a track with content has no copy without it";
    MEvent* first = nullptr;
    MEvent* second = nullptr;
    EXPECT_FALSE(event->duplicate(first, second));
}

TEST_F(TrackEventTest, LockingSetsTheEventLocksAndTheTrackFlag)
{
    MTrackEvent* event = addTrack("t");
    event->setLocked(true);
    EXPECT_TRUE(event->hasFlag(MEvent::kPositionLocked));
    EXPECT_TRUE(event->hasFlag(MEvent::kSizeLocked));
    EXPECT_TRUE(event->hasFlag(MEvent::kOtherLocked));
    // Compares the whole word, so no other track flag may be set along with the lock.
    EXPECT_EQ(event->getTrackFlags(), uint32_t(MTrackEvent::kTrackLocked));
    event->setLocked(false);
    EXPECT_FALSE(event->isLocked());
    EXPECT_EQ(event->getTrackFlags(), 0u);
}

class FolderTrack : public MTrackEvent {
public:
    using MTrackEvent::MTrackEvent;
    // The only difference from a plain track event: getFolder on the events inside it stops here.
    bool isFolder() const override { return true; }
};

TEST_F(TrackEventTest, FolderIsTheFirstEnclosingFolderTrack)
{
    auto* inner = new MTrackList("Folder");
    auto* folder = new FolderTrack(inner, nullptr);
    // The folder holds its node now, so the list stays alive without the test's reference.
    inner->release();
    tracks->addEvent(folder);
    MTrackEvent* child = addTrack("child", inner);
    MTrackEvent* top = addTrack("top");
    EXPECT_EQ(child->getFolder(), folder);
    EXPECT_EQ(top->getFolder(), nullptr);
    // The search starts above the event, so a folder is not its own folder.
    EXPECT_EQ(folder->getFolder(), nullptr);
}

class AnyObjectEntry : public MTrackClassEntry {
public:
    // Keeps the pointer and not a copy, so the text must outlive the entry; string literals do.
    explicit AnyObjectEntry(const char* kind) : kind_(kind) {}
    // The new event is named after the entry's kind, which lets a test see from the name which
    // entry was chosen.
    MEvent* create(const MContext&, CmObject*) override { return test::namedEvent(kind_); }
    bool accepts(const MContext&, CmObject* object) override { return object && object->isA(kind_); }

private:
    const char* kind_;
};

TEST_F(TrackEventTest, RegistryAsksTheEntriesInOrder)
{
    // Static, because the registry is given the address of the entry and may use it until it is
    // reset.
    static AnyObjectEntry events("MEvent");
    static AnyObjectEntry anything("CmObject");
    MTrackEvent::resetTrackClasses();
    MContext onRoot(root);
    test::TestEvent event;
    FAttributes notAnEvent;
    EXPECT_FALSE(MTrackEvent::findTrackClass(onRoot, &event));
    EXPECT_EQ(MTrackEvent::createTrackEvent(onRoot, &event), nullptr);
    MTrackEvent::registerInstance(&events);
    // This entry accepts the event as well, since an MEvent is also a CmObject. The name "MEvent"
    // below therefore proves that the entry registered first wins.
    MTrackEvent::registerInstance(&anything);
    EXPECT_TRUE(MTrackEvent::findTrackClass(onRoot, &notAnEvent));
    MEvent* made = MTrackEvent::createTrackEvent(onRoot, &event);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getName(), "MEvent");
    made->release();
    made = MTrackEvent::createTrackEvent(onRoot, &notAnEvent);
    EXPECT_STREQ(made->getName(), "CmObject");
    made->release();
    // The registry is shared as well, so it is emptied at the end as at the start.
    MTrackEvent::resetTrackClasses();
}

TEST_F(TrackEventTest, RecordStateMessageIsWithdrawnWithTheEvent)
{
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    MTrackEvent* event = addTrack("t");
    event->setRecording(true);
    EXPECT_TRUE(event->isRecording());
    EXPECT_TRUE(messenger->isPosted(event));
    tracks->removeEvent(event);
    // The removal leaves a reference with the test, and releasing it destroys the event.
    event->release();
    EXPECT_EQ(messenger->getPostedCount(), 0);
    // Had the message stayed behind, this would deliver it to an event that no longer exists.
    messenger->dispatch();
}

TEST_F(TrackEventTest, RemovingASubeventAttributeReachesEveryEvent)
{
    MTrackEvent* event = addTrack("t");
    const uint32_t id = eventAttributeId("Velo");
    for (double start : {0.0, 1.0}) {
        auto* child = new test::TestEvent(start, 1.0);
        child->getAttributes().setInt64(id, 5);
        event->getNode()->addEvent(child);
    }
    auto* message = new FMessage("RemoveSubeventAttrib");
    // The id goes into the message as a signed integer with the same bits, and the receiver has to
    // turn it back into the unsigned id.
    message->setInt("AttrID", int32_t(id));
    // Handed over directly and not posted, so the attributes are gone when the call returns and
    // the test still owns the message.
    EXPECT_TRUE(event->handleMessage(message));
    message->release();
    for (int32_t i = 0; i < 2; ++i) {
        int64_t value = 0;
        EXPECT_FALSE(event->getNode()->getEvent(i)->getAttributes().getInt64(id, value));
    }
}

}} // namespace
} // namespace lumetra
