// Audio tracks: the kind and its component, creation without an audio device, the stored
// flag bits, the legacy folder form, name and stereo with a mixer channel, the input's
// messages, copies, segments through the output, and a Wave file's road through a track
// to a mixdown.
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "model/PAudioMedia.h"
#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PSegmentQuery.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/object/FClass.h"
#include "foundation/object/RealTimeGuard.h"
#include "framework/GAction.h"
#include "model/MPlayer.h"
#include "model/PPool.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/playback/PEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A text value that counts how often it is set.
class CountingText : public UStringValue {
public:
    // Counts calls, not changes: setting the text it already holds still raises the count. This
    // lets the name test tell a skipped write from a repeated one.
    void setString(const char* text) override
    {
        ++sets;
        UStringValue::setString(text);
    }
    int sets = 0;
};

// A mixer channel as the audio track sees one: its name (1024), record enable (4002) and
// stereo (4003) values and the channel's solo/mute switch; `monoOnly` makes it refuse stereo.
class FakeChannel : public PChannel {
public:
    // The refusal is made by the range alone. With monoOnly the stereo value runs from 0 to 0, so
    // a request for 1 ends at 0, and the track has to read the value back to learn the outcome.
    FakeChannel(const char* name, PDevice* device, bool monoOnly) : PChannel(name, device), stereo(0, monoOnly ? 0 : 1)
    {
        // The parameter hides the member of the same name, so the member needs this-> throughout
        // the constructor.
        this->name.setTag(MAudioTrack::kNameTag);
        record.setTag(MAudioTrack::kRecordEnableTag);
        stereo.setTag(MAudioTrack::kStereoTag);
        this->name.assign(name);
        // The name test checks the track's name right after it sets the channel's, with no idle
        // pass between, so the change has to reach listeners within the call.
        this->name.setImmediateNotify(true);
    }
    // Hands out the members themselves, not copies. What the track writes through these pointers
    // is what the tests read from the fields, and what the tests set is what the track hears. A
    // tag outside these three goes on to the base class.
    UValue* queryParameterKind5(int32_t tag) override
    {
        switch (tag) {
        case MAudioTrack::kNameTag:
            return &name;
        case MAudioTrack::kRecordEnableTag:
            return &record;
        case MAudioTrack::kStereoTag:
            return &stereo;
        default:
            return PChannel::queryParameterKind5(tag);
        }
    }
    // Reports the requested state as the one reached and changes nothing else, as there is no real
    // channel to silence.
    bool applyMute(bool on) override { return on; }

    CountingText name;
    UIntValue record{0, 1};
    UIntValue stereo;
};

// The studio's audio device: answers to "PAudioDevice" and gives each track a channel.
class FakeAudioDevice : public PDevice {
public:
    FakeAudioDevice(const char* name, bool monoOnly) : PDevice(name), monoOnly_(monoOnly) {}
    // Claims the name by text comparison, without deriving from a class of that name. A lookup
    // that asks a device for its kind by name therefore accepts this one.
    bool isA(const char* name) const override { return std::string(name) == "PAudioDevice" || PDevice::isA(name); }
    // Makes a new channel on each call and does not look for an existing one. The index goes into
    // the name, so index 1 gives "Channel 1"; the unnamed second argument plays no part.
    PDeviceNode* getChannelForTrack(int32_t index, int32_t) override
    {
        auto* channel = new FakeChannel(("Channel " + std::to_string(index)).c_str(), this, monoOnly_);
        addChannel(channel);
        last = channel;
        return channel;
    }
    // A plain pointer to the newest channel, null until a track first connects. It is not cleared
    // when that channel leaves the device.
    FakeChannel* last = nullptr;

private:
    bool monoOnly_;
};

// Adds an empty studio to the project fixture. A test that needs tracks made for the root calls
// addAudioDevice() first; the others rely on there being no audio device.
class AudioTrackTest : public test::AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        TGTransport::resetForTesting();
        studio = new PStudio();
    }
    void TearDown() override
    {
        // The studio goes while the root and the project still exist, because
        // AudioFixture::TearDown() releases them. Moving the base call up would leave channels and
        // devices to be taken down after the objects their tracks belong to.
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        AudioFixture::TearDown();
    }
    // Returns the device so that a test can reach its latest channel and its channel count. The
    // device sits in the studio, so the pointer should not be kept past studio->clear().
    FakeAudioDevice* addAudioDevice(bool monoOnly = false)
    {
        auto* device = new FakeAudioDevice("Audio Device", monoOnly);
        studio->addDevice(device, 0);
        return device;
    }

    PStudio* studio = nullptr;
};

TEST_F(AudioTrackTest, NoAudioDeviceMeansNoTrack)
{
    // The same call is made before and after the device is added, so the device is the one thing
    // that can explain the different result.
    EXPECT_EQ(MAudioTrackEvent::createForRoot(root), nullptr);
    addAudioDevice();
    MAudioTrackEvent* track = MAudioTrackEvent::createForRoot(root);
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->getName(), "Audio");
    const PortReference& connection = track->getTrack()->getPortReference();
    EXPECT_EQ(connection.kind, PortReference::kDeviceIndex);
    EXPECT_STREQ(connection.deviceName.text(), "Audio Device");
    // Track indices in a connection count from 1, so the first track gets 1 and not 0.
    EXPECT_EQ(connection.index, 1);
    EXPECT_TRUE(track->getDomain().isMusical()) << "the root's musical domain";
    EXPECT_NE(track->getAutomation(), nullptr);
    EXPECT_TRUE(track->getTrack()->isTypeOf("MAudioTrack"));
    track->release();
}

// The lookup is asked about an event, a clip outside a pool, a clip in a pool, a clip in the trash
// and an object of another kind. Creation is then tried with and without a device.
TEST_F(AudioTrackTest, TheKindIsATrackClassComponentAndRefusesClipsInTheTrash)
{
    FComponent* component = FComponentManager::findComponent("Track Class", "Audio");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getFlags(), 0x7fffffff);

    MContext context(root);
    PAudioClip* clip = test::makeClip("clip", 44100.0, 1000);
    MAudioEvent* event = test::makeEvent(clip, 0.0, 0.0, 100.0);
    EXPECT_TRUE(MTrackEvent::findTrackClass(context, event));
    EXPECT_TRUE(MTrackEvent::findTrackClass(context, clip)) << "a clip of no pool";
    auto* pool = new PPool(root);
    ASSERT_NE(pool->addMedia(clip), nullptr);
    EXPECT_TRUE(MTrackEvent::findTrackClass(context, clip)) << "outside the trash";
    PAudioClip* trashed = test::makeClip("trashed", 44100.0, 1000);
    ASSERT_NE(pool->addMedia(trashed, pool->getTrashFolder()), nullptr);
    ASSERT_TRUE(pool->isInTrash(trashed));
    EXPECT_FALSE(MTrackEvent::findTrackClass(context, trashed));
    EXPECT_FALSE(MTrackEvent::findTrackClass(context, root)) << "nothing else";

    // Finding a track class and making a track are separate answers. The same event was accepted
    // above, yet with no audio device in the studio the creation returns null.
    EXPECT_EQ(MTrackEvent::createTrackEvent(context, event), nullptr) << "no audio device";
    addAudioDevice();
    MEvent* made = MTrackEvent::createTrackEvent(context, event);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("MAudioTrackEvent"));
    made->release();
    event->release();
    // Both clips leave the pool before the pool is released; the test's own references from
    // makeClip() keep them alive until the last two lines.
    pool->removeMedia(clip);
    pool->removeMedia(trashed);
    pool->release();
    clip->release();
    trashed->release();
}

TEST_F(AudioTrackTest, StoredFlagBitsRebuildTheSwitch)
{
    // Every combination of stereo, saved mute, solo and copy of mute comes back as it was.
    for (int16_t bits = 0; bits < 16; ++bits) {
        auto* track = new MAudioTrack(root, PortReference());
        track->getStereoValue().setValue(bits & 1);
        track->setMute((bits & 2) ? 1 : 0);
        track->saveMute();
        track->setSolo((bits & 4) ? 1 : 0);
        // saveFolderMute() copies the mute of the moment, so mute is raised for the copy and then
        // put back. With bits = 8, mute and saved mute are 0, mute goes to 1, the copy becomes 1,
        // and mute returns to 0. Without the last step mute would disagree with bit 1.
        if (bits & 8) {
            track->setMute(1);
            track->saveFolderMute();
            track->setMute((bits & 2) ? 1 : 0);
        }
        const test::Bytes bytes = test::write(track);
        auto* copy = dynamic_cast<MAudioTrack*>(test::read(bytes, "MTrack", &MAudioTrackEvent::archiveClasses()));
        ASSERT_NE(copy, nullptr) << bits;
        EXPECT_EQ(copy->isStereo(), (bits & 1) != 0) << bits;
        // Mute and saved mute are both expected from bit 1, because saveMute() ran while mute held
        // that bit's value.
        EXPECT_EQ(copy->isMute(), (bits & 2) ? 1 : 0) << bits;
        EXPECT_EQ(copy->isMuteSaved(), (bits & 2) ? 1 : 0) << bits;
        EXPECT_EQ(copy->isSolo(), (bits & 4) ? 1 : 0) << bits;
        EXPECT_EQ(copy->getFolderMute(), (bits & 8) ? 1 : 0) << bits;
        // Comparing the bytes of a second write also covers stored state that the getters above do
        // not show.
        EXPECT_EQ(test::write(copy), bytes) << bits;
        copy->release();
        track->release();
    }
}

// Bit 0 is stereo, bit 1 the saved mute and bit 2 solo. The first save therefore gives 1 despite
// the mute, and the second gives 1 + 2 + 4 = 7.
TEST_F(AudioTrackTest, MuteOnlyIsNotSavedMuteAndTheAttributeFormKeepsThreeBits)
{
    auto* track = new MAudioTrack(root, PortReference());
    track->setStereo(true);
    track->setMute(1); // muted but not saved: bit 1 stores the saved mute
    FAttributes attributes;
    ASSERT_TRUE(track->saveAttributes(attributes));
    int64_t flags = -1;
    ASSERT_TRUE(attributes.getInt64("Flags", flags));
    EXPECT_EQ(flags, 1);
    track->saveMute();
    track->setSolo(1);
    // Mute is 1 here, so the copy of mute becomes 1 as well. If this form stored it in a further
    // bit, the value below would be larger than 7.
    track->saveFolderMute();
    FAttributes full;
    ASSERT_TRUE(track->saveAttributes(full));
    ASSERT_TRUE(full.getInt64("Flags", flags));
    EXPECT_EQ(flags, 7) << "the copy of mute is not part of this form";
    // Starts from a default track, so the stereo, mute and solo states checked below must come
    // from the attributes. The one mute bit sets both the mute and the saved mute.
    auto* loaded = new MAudioTrack;
    ASSERT_TRUE(loaded->loadAttributes(full));
    EXPECT_TRUE(loaded->isStereo());
    EXPECT_EQ(loaded->isMute(), 1);
    EXPECT_EQ(loaded->isMuteSaved(), 1);
    EXPECT_EQ(loaded->isSolo(), 1);
    loaded->release();
    track->release();
}

// Written under a name as long as the legacy one, then renamed in the bytes.
class MAudioTrackFolde_ : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MAudioTrackFolde_, MTrackEvent)
public:
    MAudioTrackFolde_(MDataNode* node, MTrack* track) : MTrackEvent(node, track) {}
    // createDefaultInstance needs this constructor; the other one is for building the folder with
    // its node.
    MAudioTrackFolde_() = default;
    CmObject* clone() const override { return nullptr; }
};

// Builds a folder with an audio child and an automation child, stores it, turns the class name in
// the bytes into the legacy one and reads it back. The result must take its name from the folder,
// its events and connection from the audio child and its automation from the other child.
TEST_F(AudioTrackTest, ALegacyFolderReadsAsOneAudioTrack)
{
    // Class registration outlasts the test object, so the static flag keeps a repeated run in the
    // same process from registering the class twice.
    static bool registered = false;
    if (!registered) {
        registerClass<MAudioTrackFolde_>(MTrackEvent::classRecord(), &createDefaultInstance<MAudioTrackFolde_>,
                                         MTrackEvent::kStoredVersion);
        registered = true;
    }
    PAudioClip* clip = test::makeClip("clip", 44100.0, 441000);
    // The audio child: a track with one event, connected by device name and index.
    PortReference connection;
    connection.initNamedIndex("Audio Device", 3);
    auto* audioChild = new MAudioTrackEvent(root, connection, "inner");
    audioChild->getNode()->addEvent(test::makeEvent(clip, 1.0, 0.0, 4410.0));
    // The automation child, with an automation node of its own (the points of older
    // inline lists move through MAutomationNode::importOldAutomation, tested with it).
    auto* automationChild = new MAutomationTrackEvent;
    auto* lanes = new MAutomationNode("Lanes");
    automationChild->setAutomation(lanes);
    // The automation child keeps its own reference, so the one from new is given up here.
    lanes->release();
    auto* folderNode = new MListNode("Lead Vocal");
    folderNode->addEvent(audioChild);
    folderNode->addEvent(automationChild);
    // The folder gets no track of its own. The connection with index 3 found after reading can
    // then have come from the audio child alone.
    auto* folder = new MAudioTrackFolde_(folderNode, nullptr);
    folderNode->release();

    test::Bytes bytes = test::write(folder);
    folder->release();
    // The array's size counts the closing zero: 17 characters and the zero make 18. Comparing all
    // 18 bytes matches the complete name and not the start of a longer one.
    const char from[] = "MAudioTrackFolde_";
    bool renamed = false;
    for (size_t i = 0; i + sizeof(from) <= bytes.size() && !renamed; ++i)
        if (std::memcmp(&bytes[i], from, sizeof(from)) == 0) {
            // The last character sits two before the end of the array, at i + 16, where '_'
            // becomes 'r'. The length stays the same, so nothing after the name moves.
            bytes[i + sizeof(from) - 2] = 'r';
            renamed = true;
        }
    ASSERT_TRUE(renamed);

    CmObject* object = test::read(bytes, "MTrackEvent", &MAudioTrackEvent::archiveClasses());
    auto* track = dynamic_cast<MAudioTrackEvent*>(object);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->getAttributes().getInt64Value(MAudioTrackEvent::kImportFolderId), 0) << "the mark is gone";
    EXPECT_STREQ(track->getName(), "Lead Vocal") << "the folder's name";
    ASSERT_NE(track->getNode(), nullptr);
    ASSERT_EQ(track->getNode()->getEventCount(), 1) << "the audio child's events";
    auto* event = dynamic_cast<MAudioEvent*>(track->getNode()->getEvent(0));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getLength(), 4410.0);
    ASSERT_NE(track->getAudioTrack(), nullptr) << "the audio child's connection";
    EXPECT_EQ(track->getTrack()->getPortReference().index, 3);
    ASSERT_NE(track->getAutomation(), nullptr);
    EXPECT_STREQ(track->getAutomation()->getName().text(), "Lanes") << "the automation child's automation";
    // Written again, it is an audio track under its own name.
    const test::Bytes again = test::write(track);
    // Built from the byte range, the string keeps embedded zeros, so the searches below cover the
    // whole archive and do not stop at the first zero.
    const std::string text(again.begin(), again.end());
    EXPECT_EQ(text.find("MAudioTrackFolder"), std::string::npos);
    EXPECT_NE(text.find("MAudioTrackEvent"), std::string::npos);
    object->release();
    FArchive::releaseKeptObjects();
    clip->release();
}

// Follows a name from track to channel on activation, from channel to track, and from track to
// channel again, counting writes to catch an echo between the two.
TEST_F(AudioTrackTest, NamesFollowTheChannelBothWays)
{
    FakeAudioDevice* device = addAudioDevice();
    MAudioTrackEvent* track = MAudioTrackEvent::createForRoot(root);
    ASSERT_NE(track, nullptr);
    track->setName("Guitar");
    ASSERT_TRUE(track->activate());
    FakeChannel* channel = device->last;
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(channel->name.getText().text(), "Guitar") << "the channel takes the track's name";
    // Taken after activation, so the writes that connecting causes are not counted.
    const int setsBefore = channel->name.sets;

    channel->name.setString("Bass");
    EXPECT_STREQ(track->getName(), "Bass") << "a renamed channel renames the track";
    // The one added call is the test's own setString(). A track that answered the change by
    // writing the name back would make it two.
    EXPECT_EQ(channel->name.sets, setsBefore + 1) << "and the track does not write the name back";

    track->setName("Keys");
    EXPECT_STREQ(channel->name.getText().text(), "Keys");
    const int sets = channel->name.sets;
    track->setName("Keys");
    EXPECT_EQ(channel->name.sets, sets) << "a channel that has the name is left alone";

    track->deactivate();
    EXPECT_EQ(device->getChannelCount(), 0) << "the channel went back to its device";
    EXPECT_STREQ(track->getName(), "Keys");
    track->release();
}

TEST_F(AudioTrackTest, StereoGoesThroughTheChannelWhichMayRefuse)
{
    for (const bool monoOnly : {false, true}) {
        // Takes out the device of the previous pass, so the second track cannot connect to the
        // device that accepts stereo. In the first pass the studio is already empty.
        studio->clear();
        FakeAudioDevice* device = addAudioDevice(monoOnly);
        MAudioTrackEvent* track = MAudioTrackEvent::createForRoot(root);
        ASSERT_NE(track, nullptr);
        EXPECT_FALSE(track->isStereo());
        EXPECT_TRUE(track->setStereo(true)) << "unconnected, nothing refuses";
        // The result is the stereo state after the call, not success: switching to mono returns
        // false although nothing refused. On a channel that refuses, setStereo(true) returns false
        // for the same reason.
        EXPECT_TRUE(track->setStereo(false) == false);
        ASSERT_TRUE(track->activate());
        FakeChannel* channel = device->last;
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(track->setStereo(true), !monoOnly);
        EXPECT_EQ(channel->stereo.getValue(), monoOnly ? 0 : 1);
        EXPECT_EQ(track->isStereo(), !monoOnly);
        // The switches form one group while connected.
        SoloMuteSwitch* own = track->getSoloMuteSwitch();
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->isInGroup(channel));
        EXPECT_EQ(track->getAudioTrack()->getChannels().getCount(), 1);
        track->deactivate();
        EXPECT_FALSE(own->isInGroup(channel));
        EXPECT_EQ(track->getAudioTrack()->getChannels().getCount(), 0);
        track->release();
    }
}

TEST_F(AudioTrackTest, RecordOnSelectSetsTheChannelsRecordEnable)
{
    FakeAudioDevice* device = addAudioDevice();
    FDefaults* section = FDefaultPool::getSection("Record", 0, true);
    section->setInt("Enable Record on Select Track", 1);
    MAudioTrackEvent* track = MAudioTrackEvent::createForRoot(root);
    // The qualified call goes straight to MEvent and skips overrides in the track classes. The
    // track is selected without their reaction, so the arming seen below has to come from
    // activate().
    track->MEvent::setSelected(true);
    ASSERT_TRUE(track->activate());
    EXPECT_EQ(device->last->record.getValue(), 1) << "a selected track arms on activation";
    track->setSelected(false);
    EXPECT_EQ(device->last->record.getValue(), 0);
    // Besides testing the disabled option, this leaves the shared setting at 0 when the test ends;
    // the fixture's own SetUp() and TearDown() do not touch it.
    section->setInt("Enable Record on Select Track", 0);
    track->setSelected(true);
    EXPECT_EQ(device->last->record.getValue(), 0) << "the option is off";
    track->deactivate();
    track->release();
}

// The return value says whether the input knows the message, not whether arming worked:
// "RecordEnable" returns true here while the track stays unprepared.
TEST_F(AudioTrackTest, TheInputAnswersOnlyTheRecordMessages)
{
    auto* track = new MAudioTrack(root, PortReference());
    PPort* input = track->getInputPort();
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->getName().text(), "Audio In");
    EXPECT_STREQ(track->getOutputPort()->getName().text(), "Audio Out");
    FMessage enable("RecordEnable"), disable("RecordDisable"), other("RecordStart");
    // Arming needs a record context: a track no track event holds answers, arms nothing.
    EXPECT_TRUE(input->handleMessage(&enable));
    EXPECT_FALSE(track->isRecordPrepared());
    EXPECT_FALSE(input->handleMessage(&other));
    EXPECT_TRUE(input->handleMessage(&disable));
    EXPECT_FALSE(track->isRecordPrepared());
    track->release();
}

// The argument of copy() picks the form: 0 copies the events too, 1 gives an empty track with the
// same connection, and 2 gives null.
TEST_F(AudioTrackTest, CopiesOfTracksAndTheirConnections)
{
    PortReference connection;
    connection.initNamedIndex("Audio Device", 2);
    auto* track = new MAudioTrackEvent(root, connection, "Strings");
    PAudioClip* clip = test::makeClip("clip", 44100.0, 441000);
    track->getNode()->addEvent(test::makeEvent(clip, 1.0, 0.0, 4410.0));

    MEvent* empty = track->copy(1);
    ASSERT_NE(empty, nullptr);
    // The empty copy takes the kind's default name and not "Strings", while the connection index 2
    // is kept.
    EXPECT_STREQ(empty->getName(), "Audio");
    EXPECT_EQ(empty->getNode()->getEventCount(), 0);
    EXPECT_EQ(static_cast<MTrackEvent*>(empty)->getTrack()->getPortReference().index, 2);
    empty->release();
    // A like track for objects moved below the last row is that empty copy.
    MTrackEvent* like = nullptr;
    MEvent* insert = nullptr;
    ASSERT_TRUE(static_cast<MTrackEvent*>(track)->createLike(like, insert));
    EXPECT_NE(dynamic_cast<MAudioTrackEvent*>(like), nullptr);
    // Both results are the same object, so one release below is enough.
    EXPECT_EQ(insert, like);
    EXPECT_EQ(like->getNode()->getEventCount(), 0);
    like->release();
    EXPECT_EQ(track->copy(2), nullptr);

    // A full copy goes through the in-memory archive: the events share their clip.
    MEvent* full = track->copy(0);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->getNode()->getEventCount(), 1);
    auto* copied = dynamic_cast<MAudioEvent*>(full->getNode()->getEvent(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getClip(), clip);
    // Unlike clone(), a full copy has a track object of its own, so changing the connection of one
    // does not change the other.
    EXPECT_NE(static_cast<MTrackEvent*>(full)->getTrack(), track->getTrack());
    full->release();

    // A clone shares the connection; a connection's clone has parts of its own.
    auto* clone = static_cast<MAudioTrackEvent*>(track->clone());
    EXPECT_EQ(clone->getTrack(), track->getTrack());
    clone->release();
    auto* connectionClone = static_cast<MAudioTrack*>(track->getAudioTrack()->clone());
    EXPECT_NE(connectionClone->getInputPort(), track->getAudioTrack()->getInputPort());
    EXPECT_FALSE(connectionClone->isConnected());
    connectionClone->release();

    // Only the exact audio track class offers its switch.
    EXPECT_NE(track->getSoloMuteSwitch(), nullptr);
    track->setTrack(new MTrack(root, connection));
    // The track event holds its own reference to the new track, so the one from new is dropped
    // through the getter.
    track->getTrack()->release();
    EXPECT_EQ(track->getSoloMuteSwitch(), nullptr);
    track->release();
    clip->release();
}

TEST_F(AudioTrackTest, SegmentsLeaveTheOutputOldestFirst)
{
    auto* track = new MAudioTrack(root, PortReference());
    auto* output = track->getAudioOutput();
    EXPECT_EQ(output->pullSegment(0.0), nullptr);
    // Queued in the order 2.0, 1.0, so a plain first-in queue would return 2.0 first and fail the
    // check below.
    for (double time : {2.0, 1.0}) {
        auto* segment = new PEvent;
        segment->setTime(time);
        track->queuePlaybackEvent(segment);
        // The queue keeps its own reference, and pullSegment() passes one to the caller, who has
        // to release it.
        segment->release();
    }
    PEvent* first = output->pullSegment(0.0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTime(), 1.0);
    first->release();
    // The segment at 2.0 is still queued at this point, so the null after it shows that locating
    // emptied the queue.
    EXPECT_TRUE(output->locate(0.0));
    EXPECT_EQ(output->pullSegment(0.0), nullptr) << "locating flushed the queue";
    EXPECT_EQ(audioPlayer().getLookAhead(), 20.0);
    track->release();
}

// The query travels as an address in an integer, and the answer comes back in the query object
// itself. The return value tells whether the output handled it: 1 for a segment query, 0
// otherwise.
TEST_F(AudioTrackTest, TheChannelsSegmentQueryPullsAndLocates)
{
    auto* track = new MAudioTrack(root, PortReference());
    auto* output = track->getAudioOutput();
    auto* segment = new PEvent;
    segment->setTime(1.0);
    track->queuePlaybackEvent(segment);
    segment->release();

    PSegmentQuery next;
    next.seconds = 2.0;
    EXPECT_EQ(output->queryWith(reinterpret_cast<intptr_t>(&next)), 1);
    ASSERT_NE(next.segment, nullptr);
    EXPECT_EQ(next.segment->getTime(), 1.0);
    // The segment arrives with a reference for the asker, as it does from pullSegment().
    next.segment->release();

    // A segment has to be waiting before the seek; otherwise the null below would prove nothing.
    track->queuePlaybackEvent(segment = new PEvent);
    segment->release();
    PSegmentQuery seek;
    seek.kind = PSegmentQuery::kSeek;
    EXPECT_EQ(output->queryWith(reinterpret_cast<intptr_t>(&seek)), 1);
    EXPECT_EQ(output->pullSegment(0.0), nullptr) << "the seek located the track";

    int32_t other = 0;
    EXPECT_EQ(output->queryWith(reinterpret_cast<intptr_t>(&other)), 0) << "not a segment query";
    track->release();
}

// The hook is assigned a plain function, which can capture nothing, so the count lives outside the
// test and is set to 0 before use.
int gAutoFadeCalls = 0;
void countAutoFades(MDataNode* node, GAction* action, MEvent* trackEvent)
{
    EXPECT_NE(node, nullptr);
    EXPECT_NE(action, nullptr);
    EXPECT_NE(trackEvent, nullptr);
    ++gAutoFadeCalls;
}

TEST_F(AudioTrackTest, TestConstraintsHandsTheActionToTheAutomaticFades)
{
    // The fixture resets the hooks before and after each test, so this one does not carry over.
    audioEditHooks().applyAutoFadesAfterCommand = &countAutoFades;
    gAutoFadeCalls = 0;
    auto* track = new MAudioTrackEvent(root, PortReference(), "Drums");
    FMessage test("TestConstraints");
    EXPECT_FALSE(track->handleMessage(&test)) << "no action";
    EXPECT_EQ(gAutoFadeCalls, 0);
    auto* action = new GAction("Edit", "Command");
    // The same message is used again with the action added, so the action alone turns the false
    // result into true.
    test.setObject("Action", action, 0);
    EXPECT_TRUE(track->handleMessage(&test));
    EXPECT_EQ(gAutoFadeCalls, 1);
    action->release();
    track->release();
}

TEST_F(AudioTrackTest, PullingASegmentOnTheAudioCallbackPathIsRefusedInDebugBuilds)
{
    auto* track = new MAudioTrack(root, PortReference());
    // In debug builds the block runs in a child process that must die with a message matching the
    // text. In other builds it simply runs; the queue is empty, so there is no returned segment to
    // release.
    EXPECT_DEBUG_DEATH(
        {
            RealTimeSection section;
            (void)track->getAudioOutput()->pullSegment(0.0);
        },
        "inRealTimeSection");
    track->release();
}

// The road of a Wave file through an audio track: the file becomes a clip in the
// project's pool, the "Track Class" component "Audio" makes the track, the clip is placed
// on it as an audio event, the project's tracks go through a stored copy, and the events
// of the track read back are mixed down into a new Wave file that holds the same frames
// at the event's place.
class AudioTrackRoadTest : public AudioTrackTest {
protected:
    // The formats are started after the base fixture is up and before the test writes or opens a
    // file.
    void SetUp() override
    {
        AudioTrackTest::SetUp();
        test::startFormats();
    }
    std::string path(const std::string& name) const { return folder / name; }
    // As a member it lasts until the fixture object is destroyed, so the files stay in place
    // through TearDown().
    testing::TempFolder folder;
};

TEST_F(AudioTrackRoadTest, AWaveFileOnAnAudioTrackMixesDownToTheSameFrames)
{
    test::AudioShape shape;
    shape.channels = 2;
    shape.rate = 48000.0;
    shape.samples.clear();
    // Makes 6000 samples, which is 3000 stereo frames, between -10000 and 9999. The values start
    // at -10000 and -9903 and wrap at i = 207, where 20079 % 20000 - 10000 gives -9921. The two
    // samples of a frame differ, so swapped channels or shifted frames would show.
    for (int32_t i = 0; i < 2 * 3000; ++i)
        shape.samples.push_back(int16_t((i * 97) % 20000 - 10000));
    test::writeAudio(path("take.wav"), shape);
    root->setSampleRate(48000.0f);
    addAudioDevice();

    test::Ref<FNPath> wave(test::nativePath(path("take.wav")));
    test::Ref<PMediaDescriptor> made(createAudioMedia(wave.get()));
    auto* clip = dynamic_cast<PAudioClip*>(made.get());
    ASSERT_NE(clip, nullptr);
    // Getting the same pointer back shows that the pool took this clip and did not answer with
    // another.
    ASSERT_EQ(root->getPool()->addMedia(clip), clip);

    FComponent* component = FComponentManager::findComponent("Track Class", "Audio");
    ASSERT_NE(component, nullptr);
    auto* track = dynamic_cast<MAudioTrackEvent*>(component->create(root));
    ASSERT_NE(track, nullptr);
    auto* event = new MAudioEvent(clip);
    // The start is in seconds, while the length, like the offset, counts samples.
    event->setStart(0.5);
    event->setLength(double(clip->getLength()));
    ASSERT_TRUE(track->getNode()->addEvent(event));
    ASSERT_TRUE(root->getTrackList()->addEvent(track));

    // The track list as a project stores and reads it.
    const test::Bytes stored = test::write(root->getTrackList());
    test::Ref<CmObject> read(test::read(stored, "MTrackList", &MAudioTrackEvent::archiveClasses()));
    auto* tracks = dynamic_cast<MTrackList*>(read.get());
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(tracks->getEventCount(), 1);
    auto* readTrack = dynamic_cast<MAudioTrackEvent*>(tracks->getEvent(0));
    ASSERT_NE(readTrack, nullptr);
    ASSERT_EQ(readTrack->getNode()->getEventCount(), 1);
    auto* placed = dynamic_cast<MAudioEvent*>(readTrack->getNode()->getEvent(0));
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed->getClip(), nullptr);

    // The mixdown: every frame of the output is silence or the event's clip frame.
    const double rate = 48000.0;
    // Half a second at 48000 gives frame 24000. Rounding, rather than cutting off, keeps a product
    // just below a whole number from landing one frame early.
    const auto first = int64_t(std::llround(placed->getStart() * rate));
    const auto count = int64_t(placed->getLength());
    test::Ref<FNPath> target(test::nativePath(path("Mixdown.wav")));
    test::Ref<AudioFile> mix(new AudioFile(target.get()));
    // The format is taken from the clip before the file is created, and the frame size used for
    // the silence depends on it.
    mix->copyFormat(*placed->getClip()->getAudio());
    ASSERT_TRUE(mix->create());
    std::vector<uint8_t> silence(size_t(first * mix->getBytesPerFrame()), 0);
    ASSERT_EQ(mix->writeFrames(first, silence.data()), first);
    {
        AudioAccessor reader(placed->getClip()->getAudio(), 0, 0);
        // Blocks go from reader to file as raw bytes, so the reader has to deliver them in the
        // file's byte order.
        reader.setBigEndian(mix->isBigEndian());
        ASSERT_TRUE(reader.isOpen());
        reader.setPosition(int64_t(placed->getOffset()));
        std::vector<uint8_t> block(size_t(1024 * reader.getBytesPerFrame()));
        // With 3000 frames the requests are 1024, 1024 and 952 if each is met in full. The
        // position advances by what was really read, so shorter reads also work, and the check for
        // more than 0 keeps an early end from looping forever.
        for (int64_t done = 0; done < count;) {
            const int64_t got = reader.readFrames(std::min<int64_t>(1024, count - done), block.data());
            ASSERT_GT(got, 0);
            ASSERT_EQ(mix->writeFrames(got, block.data()), got);
            done += got;
        }
    }
    ASSERT_TRUE(mix->close());

    test::Ref<FNPath> again(test::nativePath(path("Mixdown.wav")));
    test::Ref<PAudioClip> back(new PAudioClip(again.get()));
    // 24000 frames of silence and 3000 of audio make 27000.
    ASSERT_EQ(back->getLength(), first + 3000);
    AudioAccessor check(back->getAudio(), 0, 0);
    // Fixes the reader's output to 16-bit little-endian, whatever the file stores, so that on a
    // little-endian machine the bytes can be read straight into int16_t values.
    check.setBitsPerSample(16);
    check.setBigEndian(0);
    std::vector<int16_t> frames(size_t(2 * (first + 3000)));
    ASSERT_EQ(check.readFrames(first + 3000, frames.data()), first + 3000);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.begin() + 2 * first, [](int16_t s) { return s == 0; }));
    // Skips 2 * 24000 = 48000 silent samples; the remaining 6000 must equal the ones written at
    // the start, in order and in number.
    EXPECT_EQ(std::vector<int16_t>(frames.begin() + 2 * first, frames.end()), shape.samples);

    // The track, the copy that was read and the objects the archives keep are let go before the
    // clip leaves the pool, since their events refer to clips.
    root->getTrackList()->removeEvent(track);
    track->release();
    read.reset();
    FArchive::releaseKeptObjects();
    ASSERT_TRUE(root->getPool()->removeMedia(clip));
}

}} // namespace
} // namespace lumetra
