// The audio and MIDI tracks' controllers as a folder reaches them: a project with a folder
// holding an audio track, a MIDI track and an inner folder with one of each, where the
// folder's solo, mute (with each member's mute remembered), lock, record enable and monitor
// reach every track inside, the audio tracks through their channel's values and the MIDI
// tracks' solo and mute through their own switches; and the controllers' own values.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"
#include "editors/eventframework/MEventController.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FInitializer.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/trackpanels/PFolderTrackController.h"
#include "project/trackpanels/PMidiTrackController.h"
#include "project/trackpanels/PTrackControllers.h"
#include "project/trackpanels/TrackRename.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "transport/TTimeDomain.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"
#include "ui/skin/UIViewElement.h"
#include "ui/controls/UControl.h"
#include "framework/UValueProxy.h"
#include "foundation/messaging/FMessage.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A mixer channel as an audio track sees one: solo, mute, monitor and record enable values;
// solo and mute go to the studio as a mixer channel's do, which mutes the track linked to it.
class FakeChannel : public PChannel {
public:
    FakeChannel(const char* name, PDevice* device) : PChannel(name, device)
    {
        solo.setOwner(this, PTrackController::kSoloTag);
        mute.setOwner(this, PTrackController::kMuteTag);
    }
    ~FakeChannel() override
    {
        solo.setOwner(nullptr, 0);
        mute.setOwner(nullptr, 0);
    }
    using PChannel::update;
    void update(CmObject* sender, int32_t hint) override
    {
        if (sender == &solo)
            PStudio::getStudio()->setSolo(this, solo.getValue() != 0);
        else if (sender == &mute)
            PStudio::getStudio()->setMute(this, mute.getValue() != 0);
        else
            PChannel::update(sender, hint);
    }
    UValue* queryParameterKind5(int32_t tag) override
    {
        switch (tag) {
        case PTrackController::kSoloTag:
            return &solo;
        case PTrackController::kMuteTag:
            return &mute;
        case PTrackController::kMonitorTag:
            return &monitor;
        case PTrackController::kRecordEnableTag:
            return &record;
        case PAudioTrackController::kLeftMeterTag:
        case PAudioTrackController::kLeftMeterTag + 1:
        case PAudioTrackController::kRightMeterTag:
        case PAudioTrackController::kRightMeterTag + 1:
            return &meters[size_t(tag - PAudioTrackController::kLeftMeterTag)];
        default:
            return PChannel::queryParameterKind5(tag);
        }
    }
    bool applyMute(bool on) override { return on; }

    UIntValue solo{0, 1};
    UIntValue mute{0, 1};
    UIntValue monitor{0, 1};
    UIntValue record{0, 1};
    std::array<UIntValue, 4> meters{UIntValue{0, 127}, UIntValue{0, 127}, UIntValue{0, 127}, UIntValue{0, 127}};
};

class FakeAudioDevice : public PDevice {
public:
    FakeAudioDevice() : PDevice("Audio Device") {}
    bool isA(const char* name) const override { return std::string(name) == "PAudioDevice" || PDevice::isA(name); }
    PDeviceNode* getChannelForTrack(int32_t index, int32_t) override
    {
        auto* channel = new FakeChannel(("Channel " + std::to_string(index)).c_str(), this);
        addChannel(channel);
        return channel;
    }
};

class TrackControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        TGTransport::resetForTesting();
        studio = new PStudio();
        studio->addDevice(new FakeAudioDevice, 0);
        root = new MRoot(nullptr, "Band");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        // Band: Guitar (audio), Keys (MIDI) and the folder Strings with Cello (audio) and
        // Harp (MIDI).
        band = addFolder("Band", nullptr);
        guitar = addAudio("Guitar", band);
        keys = addMidi("Keys", band);
        strings = addFolder("Strings", band);
        cello = addAudio("Cello", strings);
        harp = addMidi("Harp", strings);
        folder = static_cast<PFolderTrackController*>(band->getController());
        ASSERT_NE(folder, nullptr);
        folder->addUse();
    }
    void TearDown() override
    {
        folder->removeUse();
        for (MTrackEvent* track : {static_cast<MTrackEvent*>(guitar), static_cast<MTrackEvent*>(keys),
                                   static_cast<MTrackEvent*>(cello), static_cast<MTrackEvent*>(harp)})
            track->deactivate();
        MProject::resetForTesting();
        root->release();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
    }
    MFolderTrack* addFolder(const char* name, MFolderTrack* in)
    {
        auto* made = new MFolderTrack(root, name);
        EXPECT_TRUE((in ? in->getMemberList() : root->getTrackList())->addEvent(made));
        return made;
    }
    MAudioTrackEvent* addAudio(const char* name, MFolderTrack* in)
    {
        MAudioTrackEvent* track = MAudioTrackEvent::createForRoot(root);
        EXPECT_NE(track, nullptr);
        track->setName(name);
        EXPECT_TRUE(in->getMemberList()->addEvent(track));
        EXPECT_TRUE(track->activate());
        EXPECT_NE(channelOf(track), nullptr) << name;
        return track;
    }
    MMidiTrackEvent* addMidi(const char* name, MFolderTrack* in)
    {
        auto* track = new MMidiTrackEvent(root, PortReference(), name);
        EXPECT_TRUE(in->getMemberList()->addEvent(track));
        // Active, as in an open project: its switch is one of the studio's.
        EXPECT_TRUE(track->activate());
        return track;
    }
    static FakeChannel* channelOf(MAudioTrackEvent* track)
    {
        MTrack* connection = track->getTrack();
        return connection && connection->isConnected() ? dynamic_cast<FakeChannel*>(connection->getDevice())
                                                       : nullptr;
    }
    static SoloMuteSwitch* switchOf(MMidiTrackEvent* track) { return dynamic_cast<MMidiTrack*>(track->getTrack()); }
    static PMidiChannel* midiChannelOf(MMidiTrackEvent* track)
    {
        return dynamic_cast<MMidiTrack*>(track->getTrack())->getChannel();
    }
    // What each track holds for the value, in the order Guitar, Keys, Cello, Harp.
    std::vector<int32_t> heldBy(int32_t tag) const
    {
        std::vector<int32_t> held;
        for (MTrackEvent* track : {static_cast<MTrackEvent*>(guitar), static_cast<MTrackEvent*>(keys),
                                   static_cast<MTrackEvent*>(cello), static_cast<MTrackEvent*>(harp)}) {
            if (auto* audio = dynamic_cast<MAudioTrackEvent*>(track)) {
                FakeChannel* channel = channelOf(audio);
                held.push_back(channel->queryParameterKind5(tag)->getValue());
                continue;
            }
            auto* midi = static_cast<MMidiTrackEvent*>(track);
            if (tag == PTrackController::kSoloTag)
                held.push_back(switchOf(midi)->isSolo());
            else if (tag == PTrackController::kMuteTag)
                held.push_back(switchOf(midi)->isMute());
            else
                held.push_back(midiChannelOf(midi)->queryParameterKind5(tag)->getValue());
        }
        return held;
    }
    std::vector<bool> lockedTracks() const
    {
        std::vector<bool> locked;
        for (MEvent* track : {static_cast<MEvent*>(guitar), static_cast<MEvent*>(keys), static_cast<MEvent*>(strings),
                              static_cast<MEvent*>(cello), static_cast<MEvent*>(harp)})
            locked.push_back((track->MEvent::getFlags() & PTrackController::kLockFlags) ==
                             PTrackController::kLockFlags);
        return locked;
    }
    // No controller made for the relay outlives it.
    bool controllersDetached() const
    {
        for (MEvent* track : {static_cast<MEvent*>(guitar), static_cast<MEvent*>(keys), static_cast<MEvent*>(cello),
                              static_cast<MEvent*>(harp)})
            if (track->hasController())
                return false;
        return true;
    }

    PStudio* studio = nullptr;
    MRoot* root = nullptr;
    MFolderTrack* band = nullptr;
    MFolderTrack* strings = nullptr;
    MAudioTrackEvent* guitar = nullptr;
    MAudioTrackEvent* cello = nullptr;
    MMidiTrackEvent* keys = nullptr;
    MMidiTrackEvent* harp = nullptr;
    PFolderTrackController* folder = nullptr;
};

TEST_F(TrackControllerTest, EachTrackKindAnswersTheRelayedValues)
{
    for (MEvent* track : {static_cast<MEvent*>(guitar), static_cast<MEvent*>(keys)}) {
        CmObject* made = track->getController();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isA(track == guitar ? "PAudioTrackController" : "PMidiTrackController"));
        auto* controller = static_cast<MEventController*>(made);
        controller->addUse();
        for (const char* name : {"name", "solo", "mute", "recordEnable", "monitor", "locked"})
            EXPECT_NE(controller->findValue(name), nullptr) << name;
        for (const char* name : {"Name", "Solo", ""})
            EXPECT_EQ(controller->findValue(name), nullptr) << name;
        // The audio inspector's solo defeat stands for its channel's; the MIDI inspector
        // answers every other name with its channel's value.
        if (track == guitar)
            EXPECT_TRUE(controller->findValue("soloDefeat")->isA("UValueProxy"));
        else
            EXPECT_EQ(controller->findValue("soloDefeat"), &midiChannelOf(keys)->getSoloDefeatValue());
        EXPECT_EQ(controller->findValue(nullptr), nullptr);
        EXPECT_EQ(controller->getSkinClient()->getValue("mute"), controller->findValue("mute"))
            << "the rows' controls bind the same values";
        controller->removeUse();
    }
    EXPECT_TRUE(controllersDetached());
    // The audio track's switches are its channel's values: a change of one shows in the other.
    auto* audio = static_cast<MEventController*>(guitar->getController());
    audio->addUse();
    channelOf(guitar)->monitor.setValue(1);
    EXPECT_EQ(audio->findValue("monitor")->getValue(), 1);
    audio->findValue("recordEnable")->changeValue(1);
    EXPECT_EQ(channelOf(guitar)->record.getValue(), 1);
    audio->removeUse();
    // The MIDI track's record enable and monitor are its MIDI channel's.
    auto* midi = static_cast<MEventController*>(keys->getController());
    midi->addUse();
    midi->findValue("monitor")->changeValue(1);
    EXPECT_EQ(midiChannelOf(keys)->getMonitorValue().getValue(), 1);
    midi->removeUse();
    EXPECT_EQ(PAudioTrackController::createForEvent(keys), nullptr);
    EXPECT_EQ(PMidiTrackController::createForEvent(guitar), nullptr);
    EXPECT_EQ(PMidiTrackController::createForEvent(nullptr), nullptr);
}

TEST_F(TrackControllerTest, SwitchRelaysReachEveryTrackInsideNestedFolders)
{
    using V = std::vector<int32_t>;
    struct Case {
        const char* name;
        int32_t tag;
    };
    for (const Case& c : {Case{"solo", PTrackController::kSoloTag}, Case{"recordEnable", PTrackController::kRecordEnableTag},
                          Case{"monitor", PTrackController::kMonitorTag}}) {
        UValue* value = folder->getValue(c.name);
        ASSERT_NE(value, nullptr);
        value->changeValue(1);
        EXPECT_EQ(heldBy(c.tag), (V{1, 1, 1, 1})) << c.name << " on";
        value->changeValue(0);
        EXPECT_EQ(heldBy(c.tag), (V{0, 0, 0, 0})) << c.name << " off";
        EXPECT_TRUE(controllersDetached()) << c.name;
    }
}

TEST_F(TrackControllerTest, MuteRemembersEachTracksOwnMuteThroughTheInnerFolder)
{
    using V = std::vector<int32_t>;
    // Keys and Cello were muted before the folder was.
    studio->setMute(switchOf(keys), true);
    channelOf(cello)->mute.changeValue(1);
    UValue* mute = folder->getValue("mute");
    mute->changeValue(1);
    EXPECT_EQ(heldBy(PTrackController::kMuteTag), (V{1, 1, 1, 1}));
    mute->changeValue(0);
    EXPECT_EQ(heldBy(PTrackController::kMuteTag), (V{0, 1, 1, 0})) << "Keys and Cello were muted before";

    // With Command held an unmute unmutes every track.
    mute->changeValue(1);
    PFolderTrackController::setModifierSource([] { return uint32_t(PFolderTrackController::kCommandModifier); });
    mute->changeValue(0);
    PFolderTrackController::setModifierSource(nullptr);
    EXPECT_EQ(heldBy(PTrackController::kMuteTag), (V{0, 0, 0, 0}));
    EXPECT_TRUE(controllersDetached());
}

// Counts what a control bound to a value hears.
class Listener : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++heard; }
    int32_t heard = 0;
};

TEST_F(TrackControllerTest, AMidiTracksSwitchesShowAChangeMadeElsewhere)
{
    auto* controller = static_cast<MEventController*>(keys->getController());
    controller->addUse();
    UValue* mute = controller->findValue("mute");
    UValue* solo = controller->findValue("solo");
    Listener control;
    mute->addDependent(&control);
    // Muted and unmuted at the mixer: the value reads the switch and its control hears it.
    studio->setMute(switchOf(keys), true);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(mute->getValue(), 1);
    const int32_t heard = control.heard;
    EXPECT_GT(heard, 0);
    studio->setMute(switchOf(keys), false);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(mute->getValue(), 0);
    EXPECT_GT(control.heard, heard);
    // And a change made through the value goes to the switch.
    solo->changeValue(1);
    EXPECT_EQ(switchOf(keys)->isSolo(), 1);
    solo->changeValue(0);
    EXPECT_EQ(switchOf(keys)->isSolo(), 0);
    mute->removeDependent(&control);
    controller->removeUse();
}

TEST_F(TrackControllerTest, LockReachesEveryTrackAndAFixedLockStays)
{
    UValue* locked = folder->getValue("locked");
    locked->changeValue(1);
    EXPECT_EQ(lockedTracks(), (std::vector<bool>{true, true, true, true, true}));
    locked->changeValue(0);
    EXPECT_EQ(lockedTracks(), (std::vector<bool>{false, false, false, false, false}));

    // A track whose lock is fixed keeps its flags; the others follow.
    harp->setTrackFlags(harp->getTrackFlags() | PTrackController::kFixedLock);
    locked->changeValue(1);
    EXPECT_EQ(lockedTracks(), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_TRUE(controllersDetached());

    // A track's own lock value follows the flags when its node tells it.
    auto* controller = static_cast<MEventController*>(guitar->getController());
    controller->addUse();
    UValue* own = controller->findValue("locked");
    EXPECT_EQ(own->getValue(), 1);
    guitar->setFlags(uint16_t(guitar->MEvent::getFlags() & ~PTrackController::kLockFlags));
    guitar->getNode()->changed(1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(own->getValue(), 0);
    controller->removeUse();
}

uint32_t gHeldModifiers = 0;

TEST_F(TrackControllerTest, TheNameRenamesTheTrackAsOneUndoStepAndAModifierNamesItsEventsToo)
{
    // Guitar holds an audio event, Keys a part: with a modifier held the audio event takes
    // the name as its description, the part as its name.
    auto* take = new MAudioEvent();
    take->setLength(1.0);
    ASSERT_TRUE(guitar->getNode()->addEvent(take));
    auto* part = new MMidiPartEvent("Take", TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    ASSERT_TRUE(keys->getNode()->addEvent(part));
    setTrackPanelModifierSource([] { return gHeldModifiers; });
    GActionProcessor* history = root->getActionProcessor();
    ASSERT_NE(history, nullptr);
    struct Case {
        MTrackEvent* track;
        uint32_t modifiers;
        const char* text;
        const char* description; // of the audio event, after
        const char* partName;    // after
    } cases[] = {
        {guitar, 0, "Lead", nullptr, "Take"},
        {keys, 0, "Piano", nullptr, "Take"},
        {guitar, PFolderTrackController::kCommandModifier, "Riff", "Riff", "Take"},
        {keys, 1, "Organ", "Riff", "Organ"},
        {keys, 0, "", "Riff", "Organ"}, // an empty field: the empty name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* controller = static_cast<MEventController*>(c.track->getController());
        controller->addUse();
        auto* name = dynamic_cast<UStringValue*>(controller->findValue("name"));
        ASSERT_NE(name, nullptr);
        const std::string before = c.track->getName();
        EXPECT_STREQ(name->getText().text(), before.c_str());
        const int32_t steps = history->countUndoActions();
        gHeldModifiers = c.modifiers;
        name->changeText(c.text);
        gHeldModifiers = 0;
        EXPECT_STREQ(c.track->getName(), c.text);
        EXPECT_STREQ(take->getDescription() ? take->getDescription() : "", c.description ? c.description : "");
        EXPECT_STREQ(part->getName(), c.partName);
        ASSERT_EQ(history->countUndoActions(), steps + 1);
        EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Set Track Name");
        // Undone at once, with the events; the field follows the track.
        history->undo();
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(std::string(c.track->getName()), before);
        EXPECT_STREQ(name->getText().text(), before.c_str());
        history->redo();
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_STREQ(name->getText().text(), c.text);
        controller->removeUse();
    }
    setTrackPanelModifierSource(nullptr);
    // A rename made elsewhere shows in the field.
    auto* controller = static_cast<MEventController*>(keys->getController());
    controller->addUse();
    auto* name = static_cast<UStringValue*>(controller->findValue("name"));
    keys->setName("Strings");
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_STREQ(name->getText().text(), "Strings");
    controller->removeUse();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The audio track's inspector: its meter bars follow the track's width and connection, and
// its actions reach the channel through the same proxies the panel binds.
TEST_F(TrackControllerTest, TheAudioMeterHasABarPerSideAndNoneWithoutAChannel)
{
    auto* controller = static_cast<PAudioTrackController*>(guitar->getController());
    controller->addUse();
    UIViewElement element;
    element.setName("meter");
    element.position = UPoint(0, 0);
    element.width = 21;
    element.height = 60;
    UView* meter = controller->createCustomView(&element, nullptr);
    ASSERT_NE(meter, nullptr);
    FakeChannel* channel = channelOf(guitar);
    auto bars = [&] {
        std::vector<std::pair<URect, const UValue*>> seen;
        std::vector<UView*> children;
        meter->getChildren(children);
        for (UView* child : children)
            seen.emplace_back(child->getFrame(), static_cast<UControl*>(child)->getValue());
        return seen;
    };
    using Bars = std::vector<std::pair<URect, const UValue*>>;
    EXPECT_EQ(bars(), (Bars{{URect(0, 0, 21, 60), &channel->meters[0]}})) << "mono";
    MAudioTrack* audio = guitar->getAudioTrack();
    audio->getStereoValue().setValue(1);
    controller->buildMeter();
    // Half is 10: the left bar 0-10, the right one a pixel further, 11-21.
    EXPECT_EQ(bars(), (Bars{{URect(0, 0, 10, 60), &channel->meters[0]}, {URect(11, 0, 21, 60), &channel->meters[2]}}))
        << "stereo";
    guitar->getTrack()->disconnect();
    controller->buildMeter();
    EXPECT_TRUE(bars().empty()) << "disconnected";
    controller->resetState(meter);
    EXPECT_EQ(controller->getMeterView(), nullptr);
    meter->release();
    controller->removeUse();
}

TEST_F(TrackControllerTest, TheAudioInspectorsSoloActionTogglesTheChannelsSoloThroughItsProxy)
{
    auto* controller = static_cast<PAudioTrackController*>(guitar->getController());
    controller->addUse();
    FakeChannel* channel = channelOf(guitar);
    UValue* solo = controller->getValue("solo");
    ASSERT_NE(solo, nullptr);
    std::vector<int32_t> seen;
    for (const char* name : {"Solo", "Solo", "Transpose"}) {
        auto* action = new GAction("Track", name);
        FMessage message(kActionPerform);
        message.setObject("Action", action, 0);
        EXPECT_TRUE(controller->handleMessage(&message)) << name;
        action->release();
        seen.push_back(channel->solo.getValue());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 0}));
    // The inspector's own switches are the channel's.
    EXPECT_EQ(static_cast<UValueProxy*>(controller->getValue("soloDefeat"))->getTarget(),
              channel->queryParameterKind5(PAudioTrackController::kSoloDefeatTag));
    EXPECT_EQ(controller->getValue("delay"), controller->getValue("delay"));
    controller->removeUse();
}

}} // namespace
} // namespace lumetra
