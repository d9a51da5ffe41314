// The track mixer over two member mixers: the merged channel list, the mirrored and
// relayed device switches, and the view-state sets with their stream in both byte orders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Deferred change notices, as the idle loop delivers them.
void deliver() { FDependencies::getTable().flushDeferred(nullptr); }

// A member whose copy, paste and init switches are counted.
class CountingMixer : public PMixerDevice {
public:
    explicit CountingMixer(const char* name) : PMixerDevice(name) {}
    // Notes the tag of each of the mixer's own values that reports a change, then lets the base
    // class handle it as usual. Notices from other senders are passed on without being noted.
    void update(CmObject* sender, int32_t hint) override
    {
        // Noted before the base class runs, so the list keeps the order of arrival even if
        // handling one notice sets off another.
        if (auto* value = dynamic_cast<UValue*>(sender); value && value->getOwner() == this)
            relayed.push_back(value->getTag());
        PMixerDevice::update(sender, hint);
    }
    std::vector<int32_t> relayed;
};

// Two counting members and a track mixer in one studio, not yet joined. A test adds its channels
// and then calls join, or leaves join out to see what the track mixer does by itself.
class TrackMixerDeviceTest : public ::testing::Test {
protected:
    TrackMixerDeviceTest()
    {
        PMidiMixerDevice::resetForTesting();
        studio = new PStudio();
        audio = new CountingMixer("Audio");
        midi = new CountingMixer("MIDI");
        track = new PTrackMixerDevice();
        // Each device gets a reference of the fixture's own, which the destructor gives back. The
        // casts give the braced list a single element type.
        for (PDevice* d : {static_cast<PDevice*>(audio), static_cast<PDevice*>(midi), static_cast<PDevice*>(track)}) {
            d->retain();
            studio->addDevice(d, 7);
        }
    }
    ~TrackMixerDeviceTest() override
    {
        // The ports go down first, while the members they may refer to are still alive. The MIDI
        // mixer's static state is reset last, when no device is left to use it.
        track->deactivatePorts(false);
        track->release();
        audio->release();
        midi->release();
        delete studio;
        PMidiMixerDevice::resetForTesting();
    }

    PMixerChannel* channel(CountingMixer* device, const char* name, uint32_t id)
    {
        auto* c = new PMixerChannel(name, device, 0);
        // The insertion sorts by id, so the id has to be set before it.
        c->setChannelId(id);
        device->insertChannelSorted(c);
        return c;
    }

    void join()
    {
        // The order matters: channels with equal ids are listed in the order their mixers joined,
        // audio before MIDI.
        track->addMember(audio);
        track->addMember(midi);
    }

    std::vector<PDeviceNode*> listed() const
    {
        // A copy of the list as it stands, so that one comparison checks both count and order.
        std::vector<PDeviceNode*> out;
        for (int32_t i = 0; i < track->getChannelCount(); ++i)
            out.push_back(track->getChannel(i));
        return out;
    }

    PStudio* studio = nullptr;
    CountingMixer* audio = nullptr;
    CountingMixer* midi = nullptr;
    PTrackMixerDevice* track = nullptr;
};

TEST_F(TrackMixerDeviceTest, ListsEveryMembersChannelsByIdWithEqualIdsInMemberOrder)
{
    PMixerChannel* audio3 = channel(audio, "Audio 3", 3);
    PMixerChannel* midi1 = channel(midi, "MIDI 1", 1);
    PMixerChannel* midi3 = channel(midi, "MIDI 3", 3);
    join();
    // Id 1 comes first. The two channels with id 3 follow in member order, so the audio one stands
    // before the MIDI one.
    EXPECT_EQ(listed(), (std::vector<PDeviceNode*>{midi1, audio3, midi3}));
    EXPECT_EQ(track->indexOfChannel(midi3), 2);
    // A node that is not in the list gives -1, and so does the device itself.
    EXPECT_EQ(track->indexOfChannel(track), -1);
    EXPECT_EQ(track->findOwner(audio3), audio);
    EXPECT_EQ(track->findOwner(midi1), midi);

    // Its own list operations change nothing; a member's change notice rebuilds it.
    EXPECT_TRUE(track->removeChannel(midi1));
    // The removal reported success, yet all three channels are still listed.
    EXPECT_EQ(track->getChannelCount(), 3);
    PMixerChannel* audio0 = channel(audio, "Audio 0", 0);
    EXPECT_EQ(track->getChannelCount(), 3) << "not before the member tells";
    // Hint 1 is a plain change: the merged list is built again from the members, and the new id 0
    // moves to the front.
    audio->changed(1);
    EXPECT_EQ(listed(), (std::vector<PDeviceNode*>{audio0, midi1, audio3, midi3}));

    // A member that goes takes its channels out of the list.
    midi->retain();
    // Hint 2 announces that the member is going. The track mixer drops it and its channel with id
    // 1 and id 3, which leaves the two audio channels.
    midi->changed(2);
    EXPECT_EQ(track->getMemberCount(), 1);
    EXPECT_EQ(listed(), (std::vector<PDeviceNode*>{audio0, audio3}));
    midi->release();
}

// Towards the track mixer the switch is an "or" over the members; away from it, a change goes to
// every member.
TEST_F(TrackMixerDeviceTest, AutomationSwitchesMirrorAnyMemberAndSpreadToAll)
{
    join();
    UValue* mine = track->queryParameterKind5(PMixerDevice::kReadAllTag);
    UValue* a = audio->queryParameterKind5(PMixerDevice::kReadAllTag);
    UValue* m = midi->queryParameterKind5(PMixerDevice::kReadAllTag);
    ASSERT_TRUE(mine && a && m);
    // The steps build on each other: on and off, on and on, off and on, off and off give 1, 1, 1,
    // 0. Only the last one clears the track mixer's switch.
    struct Step {
        UValue* member;
        int32_t value;
        int32_t expected;
    };
    // On in one member, off there while the other is still on, off in both.
    for (const Step& step : {Step{a, 1, 1}, Step{m, 1, 1}, Step{a, 0, 1}, Step{m, 0, 0}}) {
        step.member->setValue(step.value);
        // A member's change arrives as a deferred notice, so the track mixer's value is still the
        // old one until this call.
        deliver();
        EXPECT_EQ(mine->getValue(), step.expected);
    }
    // The user's change of the track mixer's switch reaches both members.
    UValue* write = track->queryParameterKind5(PMixerDevice::kWriteAllTag);
    // No delivery is needed in this direction: the members have the value when changeValue
    // returns.
    write->changeValue(1);
    EXPECT_EQ(audio->queryParameterKind5(PMixerDevice::kWriteAllTag)->getValue(), 1);
    EXPECT_EQ(midi->queryParameterKind5(PMixerDevice::kWriteAllTag)->getValue(), 1);
    // The automation switches of a node are none on the track mixer.
    EXPECT_EQ(track->queryParameterKind5(PDeviceNode::kReadEnableTag), nullptr);
    EXPECT_EQ(track->queryParameterKind5(PDeviceNode::kWriteEnableTag), nullptr);
}

TEST_F(TrackMixerDeviceTest, CopyPasteAndInitGoToTheMemberOfTheSelectedChannelMetersToAll)
{
    // The merged list runs MIDI 1, Audio 2, Audio 5 at places 0, 1 and 2. The last place differs
    // from the one Audio 5 has in its own mixer, which the end of the test relies on.
    channel(audio, "Audio 2", 2);
    PMixerChannel* audio5 = channel(audio, "Audio 5", 5);
    PMixerChannel* midi1 = channel(midi, "MIDI 1", 1);
    join();
    track->selectChannel(midi1);
    EXPECT_EQ(track->queryParameterKind5(PMixerDevice::kSelectedTag)->getValue(), 0);
    EXPECT_EQ(midi->queryParameterKind5(PMixerDevice::kSelectedTag)->getValue(), 0);
    EXPECT_EQ(midi1->getParameterInt(PMixerChannel::kSelectedTag), 1);
    // Joining and selecting may already have noted tags, so counting starts from empty lists.
    audio->relayed.clear();
    midi->relayed.clear();
    track->queryParameterKind5(PMixerDevice::kCopyTag)->changeValue(1);
    // Init goes on and off again, but just the on reaches the member: two tags are expected for
    // three changes.
    track->queryParameterKind5(PMixerDevice::kInitTag)->changeValue(1);
    track->queryParameterKind5(PMixerDevice::kInitTag)->changeValue(0);
    EXPECT_EQ(midi->relayed, (std::vector<int32_t>{PMixerDevice::kCopyTag, PMixerDevice::kInitTag}))
        << "init off is not relayed";
    EXPECT_TRUE(audio->relayed.empty());
    // Meter hold ignores the selection and goes to both members.
    track->queryParameterKind5(PMixerDevice::kMeterHoldTag)->changeValue(1);
    EXPECT_EQ(audio->queryParameterKind5(PMixerDevice::kMeterHoldTag)->getValue(), 1);
    EXPECT_EQ(midi->queryParameterKind5(PMixerDevice::kMeterHoldTag)->getValue(), 1);

    // A member's own selection moves the track mixer's to that channel's place.
    audio->selectChannel(audio5);
    // Audio 5 is at place 1 in its own mixer and at place 2 in the merged list. The track mixer
    // has to translate the place instead of copying the number.
    deliver();
    EXPECT_EQ(track->queryParameterKind5(PMixerDevice::kSelectedTag)->getValue(), 2);
}

TEST_F(TrackMixerDeviceTest, SetsExistOnlyWhileActiveAndOnlyAtZeroAndOne)
{
    // Before activation even 0 and 1, which are valid later, give null.
    for (int32_t index : {-1, 0, 1, 2})
        EXPECT_EQ(track->getAttributesSet(index), nullptr) << index;
    // Activation brings in its own member, the shared MIDI mixer instance, and not the fixture's
    // midi device. Neither join nor a channel is needed for it.
    track->activatePorts();
    EXPECT_EQ(track->getMemberCount(), 1) << "the MIDI mixer alone without a ZOV mixer";
    EXPECT_EQ(track->getMember(0), &PMidiMixerDevice::instance());
    struct Case {
        int32_t index;
        bool there;
    };
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1, true}, Case{2, false}})
        EXPECT_EQ(track->getAttributesSet(c.index) != nullptr, c.there) << c.index;
    EXPECT_NE(track->getAttributesSet(0), track->getAttributesSet(1));
    EXPECT_NE(track->getAttributesSet(0)->getPresetValue(), nullptr);
    // Deactivation undoes both halves: the sets are gone and the member list is empty again.
    track->deactivatePorts(false);
    EXPECT_EQ(track->getAttributesSet(0), nullptr);
    EXPECT_EQ(track->getMemberCount(), 0);
}

// Adds three named channels and helpers that send a set through a memory stream and back. Nodes
// are stored by path, so what is read finds its entries again only through the names in the track
// mixer's members.
class TrackMixerSetStream : public TrackMixerDeviceTest {
protected:
    // Makes three entries with four values: two for the device, one each for b and c. Channel a is
    // left out on purpose of the tests that need a node without a stored entry. True creates an
    // entry that is not there; false only looks it up.
    void fill(PTrackMixerAttributesSet& set)
    {
        set.getAttributes(track, true)->setInt64(PTrackMixerAttributesSet::kFilterKey, 16);
        set.getAttributes(track, true)->setInt64(PTrackMixerAttributesSet::kScrollKey, 120);
        set.getAttributes(b, true)->setInt64(PTrackMixerAttributesSet::kViewKey, 1);
        set.getAttributes(c, true)->setInt64(PTrackMixerAttributesSet::kHiddenKey, 1);
    }
    // The channels exist before join, so they are in the merged list from the start.
    void SetUp() override
    {
        a = channel(audio, "Zwölf", 2);
        b = channel(midi, "Bass", 1);
        c = channel(midi, "Chor", 4);
        join();
    }
    static bool write(PTrackMixerAttributesSet& set, FMemoryStream& stream)
    {
        // The archive is local and ends with the call, before the caller looks at the stream. True
        // opens it for writing, false for reading.
        FBinaryArchive archive(&stream, true);
        return set.write(archive);
    }
    static bool read(PTrackMixerAttributesSet& set, FMemoryStream& stream)
    {
        // A stream just written stands at its end, so reading has to go back to the start.
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        return set.read(archive);
    }
    PMixerChannel* a = nullptr;
    PMixerChannel* b = nullptr;
    PMixerChannel* c = nullptr;
};

TEST_F(TrackMixerSetStream, RoundTripsInBothByteOrdersAndResolvesOnFirstUse)
{
    for (int16_t order : {int16_t(1), int16_t(0)}) {
        PTrackMixerAttributesSet written(track);
        fill(written);
        FMemoryStream stream;
        // Set before the first word is written, so the whole stream has one order.
        stream.byteOrder = order;
        ASSERT_TRUE(write(written, stream)) << order;
        // A little-endian stream's version reads back swapped.
        const uint8_t* bytes = stream.getBuffer();
        // The stream opens with the version as a 32-bit 1: 00 00 00 01 in order 1, so the first
        // byte is 0, and 01 00 00 00 in order 0, so it is 1.
        EXPECT_EQ(bytes[0], order == 1 ? 0 : 1) << order;
        PTrackMixerAttributesSet back(track);
        // An entry the stream does not hold. If the read merged instead of replacing, it would
        // still be there and the count would be 4.
        back.getAttributes(a, true)->setInt64(PTrackMixerAttributesSet::kViewKey, 0);
        ASSERT_TRUE(read(back, stream)) << order;
        EXPECT_EQ(stream.byteOrder, order) << "the stream's own order comes back";
        // The read only keeps the stored paths. They are turned into nodes at the first question
        // about entries, here getEntryCount, after which nothing is pending.
        EXPECT_TRUE(back.isPending());
        EXPECT_EQ(back.getEntryCount(), 3) << order;
        EXPECT_FALSE(back.isPending());
        EXPECT_EQ(back.getAttributes(a, false), nullptr) << "the entries before the read are gone";
        ASSERT_NE(back.getAttributes(track, false), nullptr);
        EXPECT_EQ(back.getAttributes(track, false)->getInt64Value(PTrackMixerAttributesSet::kFilterKey), 16);
        EXPECT_EQ(back.getAttributes(track, false)->getInt64Value(PTrackMixerAttributesSet::kScrollKey), 120);
        EXPECT_EQ(back.getAttributes(b, false)->getInt64Value(PTrackMixerAttributesSet::kViewKey), 1);
        EXPECT_EQ(back.getAttributes(c, false)->getInt64Value(PTrackMixerAttributesSet::kHiddenKey), 1);
    }
}

TEST_F(TrackMixerSetStream, APathThatNamesNoNodeIsDroppedWithItsList)
{
    PTrackMixerAttributesSet written(track);
    fill(written);
    FMemoryStream stream;
    ASSERT_TRUE(write(written, stream));
    // Renamed between writing and reading, so the stored path still has "Chor" and no node answers
    // to it.
    c->setName("Renamed");
    PTrackMixerAttributesSet back(track);
    // An unknown path is no error: the read succeeds, and the record is dropped when the paths are
    // resolved, which leaves 2 of 3 entries.
    ASSERT_TRUE(read(back, stream));
    EXPECT_EQ(back.getEntryCount(), 2);
    EXPECT_EQ(back.getAttributes(c, false), nullptr);
}

TEST_F(TrackMixerSetStream, VersionAndEndAloneReadAsAnEmptySetAnOldVersionChangesNothing)
{
    PTrackMixerAttributesSet set(track);
    fill(set);
    struct Case {
        std::vector<int32_t> words;
        bool ok;
        int32_t entries;
    };
    // Versions below 1 succeed and keep the three entries. A version of 1 empties the set before
    // its records are read, so even the stream that breaks off and fails leaves 0.
    const Case cases[] = {
        {{1, PTrackMixerAttributesSet::kEndTag}, true, 0},
        {{0}, true, 3},  // below 1: left as it is
        {{-5}, true, 3}, // likewise
        {{1}, false, 0}, // ends before its end word
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so 3 means untouched and 0 means cleared.
        PTrackMixerAttributesSet target(track);
        fill(target);
        FMemoryStream stream;
        for (int32_t w : c.words)
            stream.writeInt32(w);
        EXPECT_EQ(read(target, stream), c.ok) << c.words[0];
        EXPECT_EQ(target.getEntryCount(), c.entries) << c.words[0];
    }
}

TEST_F(TrackMixerSetStream, AStoredPathLengthIsBoundedByTheBytesThatFollow)
{
    // One record of the device's path; its byte count at, below and above the real one.
    PTrackMixerAttributesSet written(track);
    // A single entry, so the first record's length word always lies at the same offset.
    written.getAttributes(track, true)->setInt64(PTrackMixerAttributesSet::kFilterKey, 1);
    FMemoryStream good;
    ASSERT_TRUE(write(written, good));
    int32_t pathBytes = 0;
    {
        // Two words come before the path's byte count, which therefore stands at offset 8. Reading
        // it back spares the test from knowing how long the path is.
        good.rewind();
        int32_t word = 0;
        good.readInt32(word);
        good.readInt32(word);
        good.readInt32(pathBytes);
    }
    ASSERT_GT(pathBytes, 8);
    struct Case {
        int32_t count;
        bool ok;
    };
    // The bytes after the three words, 12 bytes in all: a stream of 60 bytes would have 48.
    const int32_t rest = int32_t(good.getSize()) - 12;
    // One less or one more puts the rest of the record out of step. A count of rest fits but
    // leaves nothing for the list and the end word; rest + 1 is past the end. The largest int and
    // -1 check the bound itself.
    for (const Case& c : {Case{pathBytes, true}, Case{pathBytes - 1, false}, Case{pathBytes + 1, false},
                          Case{rest, false}, Case{rest + 1, false}, Case{0x7fffffff, false}, Case{-1, false}}) {
        FMemoryStream stream;
        stream.write(good.getBuffer(), good.getSize());
        // Overwrites just the count in a full copy of the good stream, so each failure comes from
        // that one word.
        stream.seek(8, kSeekFromStart);
        stream.writeInt32(c.count);
        PTrackMixerAttributesSet back(track);
        EXPECT_EQ(read(back, stream), c.ok) << c.count;
        // A failed read promises nothing here about the entries, so they are counted only after a
        // good one.
        if (c.ok) {
            EXPECT_EQ(back.getEntryCount(), 1);
        }
    }
}

TEST_F(TrackMixerSetStream, SnapshotsAreLittleEndianMemoryStreamsAndRestoreOnlyFromThem)
{
    // The sets exist only while the ports are active.
    track->activatePorts();
    PTrackMixerAttributesSet* set = track->getAttributesSet(0);
    fill(*set);
    // The caller owns the snapshot and releases it at the end.
    FMemoryStream* snapshot = track->createSnapshot(set);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->byteOrder, 0);
    EXPECT_EQ(snapshot->getBuffer()[0], 1) << "version 1, low byte first";
    // The filter changes from 16 to 1, so the 16 found afterwards can only have come from the
    // snapshot.
    set->getAttributes(track, false)->setInt64(PTrackMixerAttributesSet::kFilterKey, 1);
    EXPECT_TRUE(track->restoreSnapshot(set, snapshot));
    EXPECT_EQ(set->getAttributes(track, false)->getInt64Value(PTrackMixerAttributesSet::kFilterKey), 16);
    FNodeID notMemory;
    // Either argument of the wrong class is refused: first a device in place of the stream, then a
    // device in place of the set.
    EXPECT_FALSE(track->restoreSnapshot(set, track));
    EXPECT_FALSE(track->restoreSnapshot(track, snapshot));
    snapshot->release();

    // The device's own record is set 0.
    FMemoryStream record;
    {
        // The inner block ends this archive before the stream is rewound and given to a second one
        // for reading.
        FBinaryArchive archive(&record, true);
        ASSERT_TRUE(track->write(archive));
    }
    // Changed after writing, so the 1 found at the end shows that reading the device restored set
    // 0.
    set->getAttributes(b, false)->setInt64(PTrackMixerAttributesSet::kViewKey, 0);
    record.rewind();
    FBinaryArchive archive(&record, false);
    ASSERT_TRUE(track->read(archive));
    // Asked from the device again instead of through the earlier pointer, so the check also holds
    // if the read put another set there.
    EXPECT_EQ(track->getAttributesSet(0)->getAttributes(b, false)->getInt64Value(PTrackMixerAttributesSet::kViewKey),
              1);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs without a fixture on the shared instance, so it resets that instance before and after. All
// three channels have the same name and differ only in their ids.
TEST(MidiMixerDevice, ListsEachChannelOnceInIdOrderAndKeepsTheNamesUsersSee)
{
    PMidiMixerDevice::resetForTesting();
    PMidiMixerDevice& mixer = PMidiMixerDevice::instance();
    std::vector<PMidiChannel*> channels;
    // Neither rising nor falling, so the expected order 2, 5, 9 cannot come from the order of
    // adding.
    for (uint32_t id : {5u, 2u, 9u}) {
        auto* channel = new PMidiChannel();
        channel->setName("Bass");
        channel->setChannelId(id);
        channels.push_back(channel);
    }
    for (PMidiChannel* channel : channels)
        EXPECT_TRUE(mixer.addMidiChannel(channel));
    EXPECT_FALSE(mixer.addMidiChannel(channels[0])) << "once each";
    EXPECT_FALSE(mixer.addMidiChannel(nullptr));
    ASSERT_EQ(mixer.getChannelCount(), 3);
    // The channel with id 2 was added second and comes first; the one with id 9 is last, which
    // leaves 5 in the middle.
    EXPECT_EQ(mixer.getChannel(0), channels[1]);
    EXPECT_EQ(mixer.getChannel(2), channels[2]);
    for (PMidiChannel* channel : channels)
        EXPECT_STREQ(channel->getName().text(), "Bass") << "the node's name is numbered, the shown one stays";
    // The second attempt finds nothing to remove and says so.
    EXPECT_TRUE(mixer.removeMidiChannel(channels[1]));
    EXPECT_FALSE(mixer.removeMidiChannel(channels[1]));
    EXPECT_EQ(mixer.getChannelCount(), 2);
    PMidiMixerDevice::resetForTesting();
    EXPECT_EQ(mixer.getChannelCount(), 0);
    // The test holds a reference to each channel and gives it up only after the mixer was emptied.
    for (PMidiChannel* channel : channels)
        channel->release();
}

}} // namespace
} // namespace lumetra::testing
