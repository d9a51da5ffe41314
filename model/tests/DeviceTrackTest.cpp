// Device tracks: their construction and the two track classes that make them, the type
// they take from their device, the name they share with it, their end when the device
// goes, the channel's solo and mute, and whole copies.
#include "model/MDeviceTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/tests/ProjectFixture.h"

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MGroupEvent.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A device with a name value that renames it, and a type of its own choosing.
class NamedDevice : public PDevice {
public:
    NamedDevice(const char* name, int32_t type) : PDevice(name), type_(type)
    {
        // The text is assigned before the owner is set, so the value has no owner to notify while
        // the constructor is still running.
        name_.assign(name);
        name_.setOwner(this, MDeviceTrackEvent::kNameTag);
    }
    // The destructor body runs before name_ is destroyed, so the value lets go of this device
    // while both still exist.
    ~NamedDevice() override { name_.setOwner(nullptr, 0); }
    UValue* queryParameterKind5(int32_t tag) override
    {
        // Clearing named sends the name tag on to PDevice as well, so a test can play a device
        // that offers no name value of its own.
        return tag == MDeviceTrackEvent::kNameTag && named ? &name_ : PDevice::queryParameterKind5(tag);
    }
    int32_t getDeviceTrackType() override { return type_; }
    void update(CmObject* sender, int32_t hint) override
    {
        // A rename from the track arrives here: the track sets the value, the value notifies its
        // owner, and the text is copied into the node's name. It stops here, so the base class
        // does not handle this sender.
        if (sender == &name_) {
            FNode::setName(name_.getText().text());
            return;
        }
        PDevice::update(sender, hint);
    }
    // The device renamed elsewhere (the mixer): its value announces the new name.
    void rename(const char* text)
    {
        // Both copies of the name are set, the node's and the value's. The flush delivers the
        // deferred notifications before rename() returns, so a test can read the track's name on
        // its next line.
        FNode::setName(text);
        name_.assign(text);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    UStringValue& nameValue() { return name_; }
    bool named = true;

private:
    UStringValue name_;
    int32_t type_;
};

class DeviceTrackTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it supplies the root and the track list that the
        // helpers below use.
        ProjectFixture::SetUp();
        TGTransport::resetForTesting();
        studio = new PStudio();
        // Alerts go to the scripted backend, which keeps them as records for a test to read. The
        // backend is a member of this fixture, so TearDown has to unhook it before the fixture is
        // destroyed.
        dialogs::setAlertBackend(&alerts);
    }
    void TearDown() override
    {
        dialogs::setAlertBackend(nullptr);
        // The studio is taken down before the base fixture, in the reverse of the order in SetUp.
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        ProjectFixture::TearDown();
    }
    NamedDevice* addDevice(const char* name, int32_t type)
    {
        auto* device = new NamedDevice(name, type);
        // The studio holds the only reference, so the returned pointer is good until
        // removeDevice() or TearDown.
        studio->addDevice(device, 0);
        return device;
    }
    // A device track on the named device, in the project's track list.
    MDeviceTrackEvent* addDeviceTrack(const char* device, int32_t type = 0, MTrackList* list = nullptr)
    {
        // The connection holds just a name and no device is looked up here, so a track may name a
        // device that does not exist. Type 0 stands for not known yet, and activation then asks
        // the device.
        PortReference connection;
        connection.initNamed(device);
        auto* track = new MDeviceTrackEvent(root, connection, type);
        // EXPECT is used because an ASSERT returns without a value, which does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE((list ? list : tracks)->addEvent(track));
        return track;
    }
    MAutomationTrackEvent* addLane(MDeviceTrackEvent* track)
    {
        auto* lane = new MAutomationTrackEvent;
        // The lane goes into the track's own automation node, not into a track list.
        EXPECT_TRUE(track->getAutomation()->addEvent(lane));
        return lane;
    }
    bool inProject(const MEvent* event)
    {
        CmLinkedList list;
        list.setOwnershipMode(CmContainer::Mode(0));
        MGroupEvent::collectTracksOf(root->getNode(), list, true);
        // Tracks are compared by address alone. A caller whose track may already have left the
        // project retains it first, so that the address still belongs to that track.
        for (int32_t i = 0; i < list.getCount(); ++i)
            if (list.at(i) == event)
                return true;
        return false;
    }
    MTrackEvent* create(const char* className)
    {
        CmObject* made = FComponentManager::createComponent(root, "Track Class", className);
        // The cast of a null pointer is null, so a track class that refuses to make a track comes
        // back as nullptr, which the master track test relies on.
        return dynamic_cast<MTrackEvent*>(made);
    }

    PStudio* studio = nullptr;
    dialogs::ScriptedAlerts alerts;
};

TEST_F(DeviceTrackTest, ConstructionMarksOneRowAndRefusesCopies)
{
    // No device called "Group" is added in this test. The type is passed in, so the checks below
    // depend on neither a device nor activation.
    MDeviceTrackEvent* track = addDeviceTrack("Group", MDeviceTrackEvent::kGroupType);
    EXPECT_EQ(track->getAttributes().getInt64Value(MDeviceTrackEvent::kMinRowsId), 1);
    EXPECT_FALSE(track->canCopy());
    EXPECT_EQ(track->getDeviceType(), 1);
    ASSERT_NE(track->getNode(), nullptr);
    EXPECT_EQ(track->getNode()->getEventCount(), 0) << "a device track holds no events";
    ASSERT_NE(track->getAutomation(), nullptr);

    // The archive default is a device track too, with its one row.
    CmObject* made = FClassRegistry::getRegistry().createObject("MDeviceTrackEvent");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("MTrackEvent"));
    EXPECT_EQ(static_cast<MEvent*>(made)->getAttributes().getInt64Value(MDeviceTrackEvent::kMinRowsId), 1);
    made->release();
}

TEST_F(DeviceTrackTest, CloneIsAWholeCopyWithTheType)
{
    MDeviceTrackEvent* track = addDeviceTrack("Group", MDeviceTrackEvent::kInstrumentType);
    // The lane gives the automation node some content, so the copy is made from a track that is in
    // use. clone() works even though canCopy() answers false for these tracks.
    addLane(track);
    CmObject* copied = track->clone();
    ASSERT_NE(copied, nullptr);
    auto* copy = dynamic_cast<MDeviceTrackEvent*>(copied);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDeviceType(), MDeviceTrackEvent::kInstrumentType);
    // Nothing is shared, so nothing is released twice.
    EXPECT_NE(copy->getNode(), track->getNode());
    EXPECT_NE(copy->getAutomation(), track->getAutomation());
    EXPECT_NE(copy->getTrack(), track->getTrack());
    EXPECT_EQ(copy->getAttributes().getInt64Value(MDeviceTrackEvent::kMinRowsId), 1);
    // The copy was never put in a list, so this gives up its one reference.
    copied->release();
}

TEST_F(DeviceTrackTest, TheTypeComesFromTheDeviceOnceAtActivation)
{
    // The three tracks cover the three ways activation can go: no type yet and a device to ask, a
    // type already set, and a name that no device answers to.
    addDevice("Synth", MDeviceTrackEvent::kInstrumentChannelType);
    MDeviceTrackEvent* loaded = addDeviceTrack("Synth");
    MDeviceTrackEvent* typed = addDeviceTrack("Synth", MDeviceTrackEvent::kEffectType);
    MDeviceTrackEvent* orphan = addDeviceTrack("Nowhere");
    // Construction leaves the type at 0 although the device is already in the studio; the lookup
    // waits for activate().
    EXPECT_EQ(loaded->getDeviceType(), 0);
    for (MDeviceTrackEvent* track : {loaded, typed, orphan})
        ASSERT_TRUE(track->activate());
    EXPECT_EQ(loaded->getDeviceType(), MDeviceTrackEvent::kInstrumentChannelType);
    EXPECT_EQ(typed->getDeviceType(), MDeviceTrackEvent::kEffectType) << "a known type is kept";
    // Finding no device is not an error: activate() returned true above and the type stays 0.
    EXPECT_EQ(orphan->getDeviceType(), 0);
    EXPECT_EQ(MDeviceTrackEvent::deviceTrackType(nullptr), 0);
    for (MDeviceTrackEvent* track : {loaded, typed, orphan})
        track->deactivate();
}

TEST_F(DeviceTrackTest, TrackAndDeviceShareTheName)
{
    NamedDevice* device = addDevice("Bus 1", 1);
    MDeviceTrackEvent* track = addDeviceTrack("Bus 1");
    // The qualified call writes the track's own stored name and bypasses the override, which would
    // pass the name to the device. The MEvent::getName() checks read that stored copy in the same
    // way.
    track->MEvent::setName("stale");
    ASSERT_TRUE(track->activate());
    EXPECT_STREQ(track->MEvent::getName(), "Bus 1") << "activation takes the device's name";

    // Renamed in the mixer: the track follows.
    device->rename("Drums");
    EXPECT_STREQ(track->MEvent::getName(), "Drums");
    EXPECT_STREQ(track->getName(), "Drums");

    // Renamed on the track: the device takes it, non-ASCII and all.
    track->setName("Bässe");
    // The device hears of the new name through a deferred notification, so its name is read only
    // after the flush.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_STREQ(device->getName().text(), "Bässe");
    EXPECT_STREQ(device->nameValue().getText().text(), "Bässe");
    EXPECT_STREQ(track->getName(), "Bässe");

    // A disabled value renames nothing.
    device->nameValue().setEnabled(false);
    device->rename("Hidden");
    EXPECT_STREQ(track->MEvent::getName(), "Bässe");
    // The value is enabled again so that the last step shows the effect of deactivation alone.
    device->nameValue().setEnabled(true);

    // Inactive, the track no longer follows.
    track->deactivate();
    device->rename("Later");
    EXPECT_STREQ(track->MEvent::getName(), "Bässe");
}

TEST_F(DeviceTrackTest, WithoutANameValueTheTrackKeepsItsOwnName)
{
    NamedDevice* device = addDevice("Reverb", 2);
    // This has to come before activate(), which is where the track looks for the name value.
    device->named = false;
    MDeviceTrackEvent* track = addDeviceTrack("Reverb");
    ASSERT_TRUE(track->activate());
    EXPECT_STREQ(track->getName(), "Reverb") << "the device's name, translated";
    // With no value to pass the name on, it stays on the track, and the device is still "Reverb"
    // below.
    track->setName("Hall");
    EXPECT_STREQ(track->getName(), "Hall");
    EXPECT_STREQ(device->getName().text(), "Reverb");
    track->deactivate();
}

TEST_F(DeviceTrackTest, TheDeviceGoingTakesTheTrackAndItsLanes)
{
    struct Case {
        int32_t hint;
        bool removed;
    };
    // Hints 5 and 1 stand either side of the removal case as controls: a device that announces
    // some other change must leave the track where it is.
    for (const Case c : {Case{5, false}, Case{MDeviceTrackEvent::kHintDeviceRemoved, true}, Case{1, false}}) {
        SCOPED_TRACE(c.hint);
        NamedDevice* device = addDevice("Gone", 1);
        MDeviceTrackEvent* track = addDeviceTrack("Gone");
        MAutomationTrackEvent* lane = addLane(track);
        // The extra references keep the track and its lane alive after the project drops them, so
        // their parents can still be read.
        track->retain();
        lane->retain();
        ASSERT_TRUE(track->activate());
        device->changed(c.hint);
        EXPECT_EQ(inProject(track), !c.removed);
        EXPECT_EQ(track->getParentNode() == nullptr, c.removed);
        EXPECT_EQ(lane->getParentNode() == nullptr, c.removed);
        if (!c.removed)
            track->deactivate();
        tracks->removeEvent(track);
        // removeEvent() hands the list's reference to the caller. If the track was still in the
        // list there are two references to give up, that one and the one from retain(). If the
        // device took the track out, only the retained one is left.
        if (!c.removed)
            track->release();
        track->release();
        lane->release();
        // The device goes too, so the next round's track finds the new "Gone" and not this one.
        studio->removeDevice(device);
    }
}

TEST_F(DeviceTrackTest, TheDeviceDestroyedTakesTheTrack)
{
    NamedDevice* device = addDevice("Short", 1);
    MDeviceTrackEvent* track = addDeviceTrack("Short");
    addLane(track);
    track->retain();
    ASSERT_TRUE(track->activate());
    // Nothing calls changed() here: the device announces its own end while it is being destroyed,
    // and the active track reacts as it does to the explicit hint.
    studio->removeDevice(device); // the last reference: hint 2
    EXPECT_FALSE(inProject(track));
    track->release();
}

TEST_F(DeviceTrackTest, SoloAndMuteAreTheChannels)
{
    auto* mixer = addDevice("Mixer", 0);
    auto* channel = new PChannel("Strip", mixer);
    mixer->addChannel(channel);
    MDeviceTrackEvent* onChannel = addDeviceTrack("Mixer");
    // The device is set on the track directly, so this test needs no activation and no lookup by
    // name.
    onChannel->getTrack()->setDevice(channel);
    EXPECT_EQ(onChannel->getSoloMuteSwitch(), static_cast<SoloMuteSwitch*>(channel));
    MDeviceTrackEvent* onDevice = addDeviceTrack("Mixer");
    onDevice->getTrack()->setDevice(mixer);
    // A device that is not a channel has no switch to offer, so the answer is null.
    EXPECT_EQ(onDevice->getSoloMuteSwitch(), nullptr);
    // The tracks let go of the channel and the mixer before TearDown clears the studio.
    onChannel->getTrack()->setDevice(nullptr);
    onDevice->getTrack()->setDevice(nullptr);
}

TEST_F(DeviceTrackTest, TrackClassesMakeDeviceTracksInTheMusicalDomain)
{
    EXPECT_EQ(FComponentManager::findComponent("Track Class", "Group Channel")->getFlags(), 0x7fffffff);
    EXPECT_EQ(FComponentManager::findComponent("Track Class", "Master Automation")->getFlags(), 1);
    for (int i = 0; i < 3; ++i) {
        MTrackEvent* group = create("Group Channel");
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->isA("MDeviceTrackEvent"));
        const PortReference& connection = group->getTrack()->getPortReference();
        EXPECT_EQ(connection.kind, MTrack::kByNameAndIndex);
        EXPECT_STREQ(connection.deviceName.text(), "DOR Uvevuviviz");
        EXPECT_EQ(connection.index, 4);
        EXPECT_EQ(static_cast<MDeviceTrackEvent*>(group)->getDeviceType(), 1);
        EXPECT_EQ(group->getDomain().getId(), 0);
        // Each group joins the project before the next is made, so the second and third are
        // created with others already present.
        ASSERT_TRUE(tracks->addEvent(group));
    }
    MTrackEvent* master = create("Master Automation");
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->getTrack()->getPortReference().kind, MTrack::kByName);
    EXPECT_STREQ(master->getTrack()->getPortReference().deviceName.text(), "ZOV Mixer");
    EXPECT_EQ(static_cast<MDeviceTrackEvent*>(master)->getDeviceType(), 4);
    EXPECT_EQ(master->getDomain().getId(), 0);
    // The master track was never added to a list, so the test releases it itself.
    master->release();
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(DeviceTrackTest, ThereIsOnlyOneMasterAutomationTrackEvenInAFolder)
{
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder);
        // Alerts are cleared each round, so the counts of one below belong to this round alone.
        alerts.clear();
        MTrackList* inner = nullptr;
        MTrackEvent* folder = inFolder ? addFolder("Folder", inner) : nullptr;
        MTrackEvent* first = create("Master Automation");
        ASSERT_NE(first, nullptr);
        // The limit looks at the tracks in the project, so the first one must be in a list before
        // the second is asked for. In the folder round it sits one level down and must still be
        // found.
        ASSERT_TRUE((inFolder ? inner : tracks)->addEvent(first));
        EXPECT_EQ(create("Master Automation"), nullptr);
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message, "There can be only one master automation track!");
        EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
        // Group channels are not limited here.
        MTrackEvent* group = create("Group Channel");
        ASSERT_NE(group, nullptr);
        group->release();
        (inFolder ? static_cast<MDataNode*>(inner) : tracks)->removeEvent(first);
        // With the first one gone from the project the limit is lifted, which is why the folder
        // round can create a master track again.
        first->release();
        if (folder) {
            tracks->removeEvent(folder);
            folder->release();
        }
        // Still one alert: making the group channel above raised none.
        EXPECT_EQ(alerts.records().size(), 1u);
    }
}

}} // namespace
} // namespace lumetra
