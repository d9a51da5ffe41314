// A device track's inspector controller and rows: the controller made for the track, its
// conditions for every device type, the name it shares with the device both ways, the
// lanes' shown state, the time type, names passed on to the device, the choice of the lane
// shown in the row with the rebuild that must not take the controller along, and the rows
// and inspector the factories make.

#include "project/tracks/automation/PDeviceTrackController.h"
#include "project/tracks/automation/PDeviceTrackView.h"
#include "project/tracks/automation/PAutoTrackView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "model/MContext.h"
#include "model/MDeviceTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/tests/ProjectFixture.h"
#include "project/model/PTrackList.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "persistence/files/FPath.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A device with a name value that renames it, a type of its own, a default automation
// parameter, one value and one condition of its own for the skin.
class FakeDevice : public PDevice {
public:
    // The text is assigned before the device becomes the value's owner, so the initial name is not
    // reported back to a device that is still being constructed.
    FakeDevice(const char* name, int32_t type) : PDevice(name), type_(type)
    {
        name_.assign(name);
        name_.setOwner(this, MDeviceTrackEvent::kNameTag);
        name_.setTag(MDeviceTrackEvent::kNameTag);
    }
    // The members are destroyed after this body has run, so the value is detached first and cannot
    // call back into a device that is already gone.
    ~FakeDevice() override { name_.setOwner(nullptr, 0); }
    // Clearing hasNameValue turns this into a device that cannot be renamed. The name tag then
    // goes to PDevice like all other tags.
    UValue* queryParameterKind5(int32_t tag) override
    {
        return tag == MDeviceTrackEvent::kNameTag && hasNameValue ? &name_ : PDevice::queryParameterKind5(tag);
    }
    int32_t getDeviceTrackType() override { return type_; }
    int32_t getDefaultAutomationTag() override { return defaultTag; }
    // Without parameters of its own the device offers a lane only through defaultTag, so a test
    // decides by that one field whether a row shows a lane or the plain view.
    int32_t getParameterCount() override { return 0; }
    UValue* getValue(const char* name) override
    {
        // A null name is turned into an empty one first, because a std::string must not be built
        // from a null pointer.
        return std::string(name ? name : "") == "readEnable" ? &read_ : nullptr;
    }
    // The name is known to this device alone, so a controller that answers it with true must have
    // asked the device.
    bool testCondition(const char* name) override { return std::string(name ? name : "") == "deviceSays"; }
    void update(CmObject* sender, int32_t hint) override
    {
        // An edit of the name value ends here by becoming the node's name. Messages from other
        // senders go on to PDevice.
        if (sender == &name_) {
            FNode::setName(name_.getText().text());
            return;
        }
        PDevice::update(sender, hint);
    }
    // Renamed elsewhere (the mixer): the value announces the new name.
    void rename(const char* text)
    {
        // The node is renamed before the value announces it, so whoever reacts to the message
        // already reads the new name. The flush delivers the messages at once, and the track has
        // followed by the time this returns.
        FNode::setName(text);
        name_.assign(text);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    UStringValue& nameValue() { return name_; }
    UValue& readValue() { return read_; }
    bool hasNameValue = true;
    int32_t defaultTag = -1;

private:
    UStringValue name_;
    UValue read_;
    int32_t type_;
};

class DeviceTrackControllerTest : public test::ProjectFixture {
protected:
    // Runs once before the first test of a suite. The skin fixture below inherits it and runs it
    // again as its own suite, so runAll must also succeed when it is called a second time.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TGTransport::resetForTesting();
        studio = new PStudio();
    }
    void TearDown() override
    {
        // The studio is stopped, emptied and deleted before the project fixture goes. Tests that
        // activate a track deactivate it themselves, so no track is still connected to a device at
        // this point.
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        ProjectFixture::TearDown();
    }
    // The studio keeps the device, and its clear() in TearDown is the counterpart. The returned
    // pointer is borrowed.
    FakeDevice* addDevice(const char* name, int32_t type)
    {
        auto* device = new FakeDevice(name, type);
        studio->addDevice(device, 0);
        return device;
    }
    // The track refers to its device by name only, so the device may be missing, as with "Nothing"
    // and "Nowhere" below. With type 0 the track takes over the device's own type when it is
    // activated.
    MDeviceTrackEvent* addDeviceTrack(const char* device, int32_t type = 0)
    {
        PortReference connection;
        connection.initNamed(device);
        auto* track = new MDeviceTrackEvent(root, connection, type);
        EXPECT_TRUE(tracks->addEvent(track));
        return track;
    }
    // Asking the track makes the controller if there is none yet. The class is checked before the
    // cast, so a controller of another kind gives null instead of a wrong pointer.
    static PDeviceTrackController* controllerOf(MDeviceTrackEvent* track)
    {
        CmObject* made = track->getController();
        return made && made->isA("PDeviceTrackController") ? static_cast<PDeviceTrackController*>(made) : nullptr;
    }
    MAutomationTrackEvent* addLane(MDeviceTrackEvent* track, int32_t tag)
    {
        MAutomationTrackEvent* lane = track->getAutomation()->createTrackEvent(tag);
        EXPECT_NE(lane, nullptr);
        return lane;
    }
    // Sends the choice as a message and returns the answer: 1 for a lane, -1 when "Track" is
    // missing or is not a lane. A null lane leaves the attribute out altogether.
    static int32_t choose(PDeviceTrackController* controller, CmObject* lane)
    {
        auto* message = new FMessage(PDeviceTrackController::kSetLaneMessage);
        if (lane)
            message->setObject("Track", lane, 0);
        const int32_t answer = controller->answerMessage(message);
        message->release();
        return answer;
    }

    PStudio* studio = nullptr;
};

TEST_F(DeviceTrackControllerTest, TheTrackGetsItsControllerAndNoOtherEventDoes)
{
    addDevice("Group 1", MDeviceTrackEvent::kGroupType);
    MDeviceTrackEvent* track = addDeviceTrack("Group 1");
    ASSERT_TRUE(track->activate());
    PDeviceTrackController* controller = controllerOf(track);
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->isA("MEventController"));
    EXPECT_EQ(controller->getTrack(), track);
    // The controller is its own skin client, so the getValue and testCondition calls in these
    // tests are the ones the skin makes.
    EXPECT_EQ(controller->getSkinClient(), controller);
    EXPECT_EQ(track->getController(), controller) << "made once and kept in 'Ctrl'";
    // A clone would share the counted lane controller and the values.
    EXPECT_EQ(controller->clone(), nullptr);

    MTrackEvent* plain = addTrack("Plain");
    // The lookup uses the controllers' own category, so the null means that no controller is
    // offered for a plain track, not that the wrong kind was asked for.
    EXPECT_EQ(FComponentManager::createComponentFor(plain, MEventController::kCategory), nullptr);
    track->deactivate();
}

TEST_F(DeviceTrackControllerTest, ConditionsFollowTheDeviceType)
{
    struct Case {
        int32_t type;
        // The names that must hold for this type. Any other name in the list below must be false.
        std::vector<const char*> holds;
    };
    // Types 2 to 4 share one condition, while 0 and 8 on either side of the range have none.
    const std::vector<Case> cases = {
        {0, {}},
        {1, {"isGroupTrack"}},
        {2, {"isPluginTrack"}},
        {3, {"isPluginTrack"}},
        {4, {"isPluginTrack"}},
        {5, {"isInstrumentTrack"}},
        {6, {"isInstrumentAuto"}},
        {7, {"isRewireTrack"}},
        {8, {}},
    };
    const std::vector<std::string> names = {"isGroupTrack", "isPluginTrack", "isInstrumentAuto", "isInstrumentTrack",
                                            "isRewireTrack"};
    for (const Case& c : cases) {
        // No device is called "Nothing" and the track is not activated, so the type passed in here
        // is the one the conditions see.
        MDeviceTrackEvent* track = addDeviceTrack("Nothing", c.type);
        PDeviceTrackController* controller = controllerOf(track);
        ASSERT_NE(controller, nullptr);
        // All names are asked for each type. For type 5 this demands isInstrumentTrack and at the
        // same time rules out isInstrumentAuto, which belongs to type 6.
        for (const std::string& name : names) {
            bool expected = false;
            for (const char* holding : c.holds)
                expected = expected || name == holding;
            EXPECT_EQ(controller->testCondition(name.c_str()), expected) << "type " << c.type << " " << name;
        }
        // Without a device nothing can be renamed and no other name holds.
        EXPECT_FALSE(controller->testCondition("canRename"));
        EXPECT_FALSE(controller->testCondition("deviceSays"));
        EXPECT_FALSE(controller->testCondition("toggleType")) << "no lane controller";
    }
}

TEST_F(DeviceTrackControllerTest, RenamingAndOtherNamesGoToTheDevice)
{
    FakeDevice* device = addDevice("Group 1", 0);
    MDeviceTrackEvent* track = addDeviceTrack("Group 1");
    ASSERT_TRUE(track->activate());
    PDeviceTrackController* controller = controllerOf(track);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(track->getDeviceType(), 0);
    EXPECT_TRUE(controller->testCondition("canRename"));
    // One name the device confirms and one it does not show that its answer is passed on as it is,
    // and not just the fact that there is a device.
    EXPECT_TRUE(controller->testCondition("deviceSays"));
    EXPECT_FALSE(controller->testCondition("deviceDenies"));
    // The addresses are compared, so the controller must return the device's own object and not a
    // value that looks the same.
    EXPECT_EQ(controller->getValue("readEnable"), &device->readValue());
    EXPECT_EQ(controller->getValue("noSuchValue"), nullptr);

    // Unlike "readEnable", the name is a value the controller makes and owns itself. It has to be
    // kept in step with the device in both directions, which the rest of this test follows.
    auto* name = static_cast<UStringValue*>(controller->getValue("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(controller->getValue("name"), name) << "made once";
    EXPECT_EQ(name->getOwner(), controller);
    EXPECT_STREQ(name->getText().text(), "Group 1");

    // The user edits the name: the device takes it, and the value shows what resulted.
    name->changeText("Dr\xC3\xBCms \xE2\x99\xAA");
    // The edit has to arrive in three places: the device's node, the track and the value itself.
    // The text contains UTF-8 sequences of two and three bytes, so none of these steps may cut or
    // convert it.
    EXPECT_STREQ(device->getName().text(), "Dr\xC3\xBCms \xE2\x99\xAA");
    EXPECT_STREQ(track->getName(), "Dr\xC3\xBCms \xE2\x99\xAA");
    EXPECT_STREQ(name->getText().text(), "Dr\xC3\xBCms \xE2\x99\xAA");

    // Renamed at the device: the track follows, and so does the value once the track's
    // node tells the controller.
    device->rename("Bus A");
    EXPECT_STREQ(track->getName(), "Bus A");
    // The test calls update itself, with the track's node as the sender, in place of the
    // notification.
    controller->update(track->getNode(), 1);
    EXPECT_STREQ(name->getText().text(), "Bus A");

    // The answer changes while the controller lives on, so it must ask the device each time and
    // not remember the first result.
    device->hasNameValue = false;
    EXPECT_FALSE(controller->testCondition("canRename"));
    device->hasNameValue = true;
    track->deactivate();
}

TEST_F(DeviceTrackControllerTest, ShowAutomationFollowsTheNodeBothWaysAndTimeTypeIsSetOnce)
{
    addDevice("FX", MDeviceTrackEvent::kEffectType);
    MDeviceTrackEvent* track = addDeviceTrack("FX");
    ASSERT_TRUE(track->activate());
    addLane(track, 3);
    PDeviceTrackController* controller = controllerOf(track);
    MAutomationNode* automation = track->getAutomation();
    ASSERT_NE(automation, nullptr);
    ASSERT_FALSE(automation->isExpanded());

    UValue* show = controller->getValue("showAutomation");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->getValue(), 0);
    // changeValue acts like the user's click and has to reach the node through the controller. The
    // other direction follows: the node is changed, the controller is told, and the value goes
    // back to 0.
    show->changeValue(1);
    EXPECT_TRUE(automation->isExpanded()) << "the switch shows the lanes";
    automation->setExpanded(false);
    controller->update(automation, 1);
    EXPECT_EQ(show->getValue(), 0) << "and follows the node";

    ASSERT_NE(root->getTempoMap(), nullptr);
    // The tempo and signature maps make this a musical domain, for which timeType is 1. A domain
    // in seconds gives 0.
    track->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    ASSERT_EQ(track->getDomain().getId(), kDomainMusical);
    UValue* time = controller->getValue("timeType");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->getValue(), 1);
    track->setDomain(TTimeDomain(kDomainSeconds));
    EXPECT_EQ(controller->getValue("timeType")->getValue(), 1) << "not updated afterwards";

    // The first controller keeps its 1, so the value 0 needs a track whose controller has not been
    // asked yet. The domain is set before the controller is made.
    MDeviceTrackEvent* inSeconds = addDeviceTrack("FX");
    inSeconds->setDomain(TTimeDomain(kDomainSeconds));
    EXPECT_EQ(controllerOf(inSeconds)->getValue("timeType")->getValue(), 0);
    track->deactivate();
}

TEST_F(DeviceTrackControllerTest, TheLastUseReleasesABaseController)
{
    addDevice("FX", MDeviceTrackEvent::kEffectType);
    MDeviceTrackEvent* track = addDeviceTrack("FX");
    PDeviceTrackController* controller = controllerOf(track);
    // Uses are counted apart from references. Two are taken, so the first removeUse leaves one and
    // keeps the controller, and the second brings the count to 0 and takes it off the track. The
    // pointer is not used after that.
    controller->addUse();
    controller->addUse();
    controller->removeUse();
    EXPECT_TRUE(track->hasController()) << "one use left";
    EXPECT_EQ(controller->getUseCount(), 1);
    controller->removeUse();
    EXPECT_FALSE(track->hasController()) << "the last use removes 'Ctrl'";
    // A new one is made on request.
    EXPECT_NE(controllerOf(track), nullptr);
}

TEST_F(DeviceTrackControllerTest, ChoosingTheLaneShownInTheRow)
{
    // The factory is needed only while this root is set up. It is cleared again before the model
    // is asked for, so the model must exist by then, and roots made later get none.
    MTrackListModel::setFactory([](MRoot* owner) -> MTrackListModel* { return new PTrackList(owner); });
    MRoot* windowed = new MRoot(nullptr, "Tracks");
    windowed->setFlag(MRoot::kUnattached, false);
    MTrackListModel::setFactory(nullptr);
    ASSERT_NE(windowed->getTrackListModel(), nullptr);

    FakeDevice* device = addDevice("FX", MDeviceTrackEvent::kEffectType);
    // Gives the track a parameter for the lane in its own row, which findOrCreateDeviceTrackLane
    // makes below.
    device->defaultTag = 5;
    PortReference connection;
    connection.initNamed("FX");
    // The track is built by hand because addDeviceTrack puts its tracks into the fixture's root,
    // which has no track list model.
    auto* track = new MDeviceTrackEvent(windowed, connection, 0);
    ASSERT_TRUE(windowed->getTrackList()->addEvent(track));
    ASSERT_TRUE(track->activate());
    PDeviceTrackController* controller = controllerOf(track);
    ASSERT_NE(controller, nullptr);

    MAutomationTrackEvent* shown = track->getAutomation()->findOrCreateDeviceTrackLane();
    ASSERT_NE(shown, nullptr);
    // The second lane starts out as a row of its own. Choosing it below has to move it into the
    // device track's row and so turn both of its flags around.
    MAutomationTrackEvent* other = track->getAutomation()->createTrackEvent(9);
    other->setLaneShown(true);
    controller->setLane(shown);
    // No lane controller answers yet, so the current lane is none: both choices are new.
    EXPECT_EQ(choose(controller, nullptr), -1) << "a message without \"Track\"";
    EXPECT_EQ(choose(controller, track), -1) << "\"Track\" that is not a lane";

    // Stands for a row that uses the controller. The choice rebuilds the rows, so this use ends in
    // the middle of the change.
    controller->addUse();
    EXPECT_EQ(choose(controller, other), 1);
    EXPECT_TRUE(other->getTrackFlags() & MAutomationTrackEvent::kInDeviceTrack);
    EXPECT_FALSE(other->getTrackFlags() & MAutomationTrackEvent::kLaneShown) << "no longer a lane of its own";
    // The mark is set by the choice and used up by the next time the uses run out. It stops that
    // one release, so that the rebuilt rows find the same controller again.
    EXPECT_EQ(track->getAttributes().getInt64Value(MDeviceTrackEvent::kNewLaneId), 1);
    // The rows going take the last use: 'NewA' goes, the controller stays.
    controller->removeUse();
    EXPECT_TRUE(track->hasController());
    EXPECT_EQ(track->getController(), controller);
    EXPECT_EQ(track->getAttributes().getInt64Value(MDeviceTrackEvent::kNewLaneId), 0);
    // The next time the uses run out it lets go.
    controller->addUse();
    // The count goes from 1 to 0 as before, but the mark is now 0, so nothing holds the controller
    // and it leaves the track.
    controller->removeUse();
    EXPECT_FALSE(track->hasController());

    // Other messages are not this controller's.
    PDeviceTrackController* again = controllerOf(track);
    // An unknown message is answered with 0, which keeps it apart from -1, the answer to a lane
    // message without a usable lane.
    auto* message = new FMessage("SomethingElse");
    EXPECT_EQ(again->answerMessage(message), 0);
    EXPECT_FALSE(again->handleMessage(message));
    message->release();

    // The track is disconnected while its root and the studio's device both still exist.
    track->deactivate();
    windowed->release();
}

TEST_F(DeviceTrackControllerTest, WithoutATrackListTheChoiceChangesNothing)
{
    FakeDevice* device = addDevice("FX", MDeviceTrackEvent::kEffectType);
    device->defaultTag = 5;
    MDeviceTrackEvent* track = addDeviceTrack("FX");
    // The fixture's root is made without a factory, so it has no model that could rebuild the
    // rows.
    ASSERT_EQ(root->getTrackListModel(), nullptr);
    MAutomationTrackEvent* other = addLane(track, 9);
    other->setLaneShown(true);
    PDeviceTrackController* controller = controllerOf(track);
    // The answer is 1 here too. It says that the message carried a lane, not that the row was
    // changed; the flags and the missing mark below show that nothing was.
    EXPECT_EQ(choose(controller, other), 1);
    EXPECT_FALSE(other->getTrackFlags() & MAutomationTrackEvent::kInDeviceTrack);
    EXPECT_TRUE(other->getTrackFlags() & MAutomationTrackEvent::kLaneShown);
    EXPECT_EQ(track->getAttributes().getInt64Value(MDeviceTrackEvent::kNewLaneId), 0);
}

TEST_F(DeviceTrackControllerTest, TheRowShowsTheLaneOrThePlainView)
{
    FakeDevice* device = addDevice("FX", MDeviceTrackEvent::kEffectType);
    MDeviceTrackEvent* track = addDeviceTrack("FX");
    ASSERT_TRUE(track->activate());
    auto* context = new MEditContext(root);

    // The device names no default parameter and has none to automate: the plain view.
    CmObject* plain = PDeviceTrackView::create(track, context);
    ASSERT_NE(plain, nullptr);
    // The exact class name is compared, because isA would also accept a class derived from the
    // plain view.
    EXPECT_STREQ(plain->getClassName(), "PDeviceTrackView");
    plain->release();

    // The same track now gets a lane, so the default parameter is looked up each time a row is
    // made. No lane was created beforehand: the one with tag 5 comes from making the row.
    device->defaultTag = 5;
    CmObject* lane = PDeviceTrackView::create(track, context);
    ASSERT_NE(lane, nullptr);
    ASSERT_TRUE(lane->isA("PAutoTrackView"));
    MAutomationTrackEvent* shown = static_cast<PAutoTrackView*>(lane)->getLane();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTag(), 5);
    EXPECT_TRUE(shown->getTrackFlags() & MAutomationTrackEvent::kInDeviceTrack);
    lane->release();

    // Nothing else has a device track's rows.
    MTrackEvent* other = addTrack("Other");
    EXPECT_EQ(PDeviceTrackView::create(other, context), nullptr);
    // Without a context there is no row even for a device track that has just had one.
    EXPECT_EQ(PDeviceTrackView::create(track, nullptr), nullptr);
    context->release();
    track->deactivate();
}

TEST_F(DeviceTrackControllerTest, TheRowsComeThroughTheRegisteredComponents)
{
    // A group channel without parameters and the mixer with a default one, as the track
    // list asks for their rows.
    addDevice("Group 1", MDeviceTrackEvent::kGroupType);
    FakeDevice* mixer = addDevice("ZOV Mixer", MDeviceTrackEvent::kMixerType);
    mixer->defaultTag = 11;
    MDeviceTrackEvent* group = addDeviceTrack("Group 1");
    MDeviceTrackEvent* master = addDeviceTrack("ZOV Mixer");
    ASSERT_TRUE(group->activate());
    ASSERT_TRUE(master->activate());
    // Both tracks were made with type 0, so these types were taken from the devices on activation.
    EXPECT_EQ(group->getDeviceType(), MDeviceTrackEvent::kGroupType);
    EXPECT_EQ(master->getDeviceType(), MDeviceTrackEvent::kMixerType);
    auto* context = new MEditContext(root);
    // The view is asked for by name, as a caller without knowledge of PDeviceTrackView would do
    // it. The result must be the same as from create: the plain view without a default parameter,
    // the lane with one.
    CmObject* plain = FComponentManager::createView(group, context, "Track View", 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->getClassName(), "PDeviceTrackView");
    CmObject* lane = FComponentManager::createView(master, context, "Track View", 0);
    ASSERT_NE(lane, nullptr);
    EXPECT_STREQ(lane->getClassName(), "PAutoTrackView");
    EXPECT_EQ(static_cast<PAutoTrackView*>(lane)->getLane()->getTag(), 11);
    // Neither device is "Audio": no inspector.
    EXPECT_EQ(FComponentManager::createView(group, nullptr, "Inspector View", 0), nullptr);
    EXPECT_EQ(FComponentManager::createView(master, nullptr, "Inspector View", 0), nullptr);
    lane->release();
    plain->release();
    context->release();
    group->deactivate();
    master->deactivate();
}

// The program's own skin, for the rows and the inspector it describes.
class DeviceTrackSkinTest : public DeviceTrackControllerTest {
protected:
    void SetUp() override
    {
        DeviceTrackControllerTest::SetUp();
        // The skin's colours are looked up in the current scheme, so one has to be there before
        // the skin is loaded. The release gives up only the reference taken here; setSchemes keeps
        // the scheme in use.
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        // folders_ is a member and so is constructed before SetUp runs. The data folder is
        // therefore in place when the load writes its cache.
        ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    }
    void TearDown() override
    {
        // The test below has already reset the wizard at this point, so the reset must also work
        // when nothing is loaded.
        UIWizard::resetForTests();
        DeviceTrackControllerTest::TearDown();
    }
    // A load writes the skin's cache into the data folder.
    testing::UserFolders folders_;
    // Draws only the view's background and reads one pixel from the middle. The bitmap is not
    // painted beforehand, so the colour has to come from the view.
    static uint32_t backdropOf(PDeviceTrackView* view)
    {
        auto* bitmap = new UBitmap(UPoint(20, 10));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        view->drawBackdrop(*port, URect(0, 0, 20, 10));
        port->release();
        const uint32_t seen = bitmap->getPixels()->color(10, 5).packed();
        bitmap->release();
        return seen;
    }
};

TEST_F(DeviceTrackSkinTest, ControlsAndTheAudioInspectorComeFromTheSkin)
{
    addDevice("Audio", MDeviceTrackEvent::kMixerType);
    // The name begins like the inspector's device but is longer, so a comparison of the beginning
    // alone would wrongly give this track an inspector.
    addDevice("Audio 1", MDeviceTrackEvent::kGroupType);
    MDeviceTrackEvent* audio = addDeviceTrack("Audio");
    MDeviceTrackEvent* group = addDeviceTrack("Audio 1");
    ASSERT_TRUE(audio->activate());
    ASSERT_TRUE(group->activate());

    CmObject* controls = PDeviceTrackView::createControls(group, nullptr);
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->isA("PTrackControls"));
    controls->release();

    // Only a device named exactly "Audio" has the inspector.
    CmObject* inspector = PDeviceTrackView::createInspector(audio, nullptr);
    EXPECT_NE(inspector, nullptr);
    if (inspector)
        inspector->release();
    EXPECT_EQ(PDeviceTrackView::createInspector(group, nullptr), nullptr);
    // No device has this name, so the inspector must cope with a track that is not connected.
    MDeviceTrackEvent* loose = addDeviceTrack("Nowhere");
    EXPECT_EQ(PDeviceTrackView::createInspector(loose, nullptr), nullptr);

    // The plain row's background is the skin's device track colour.
    auto* context = new MEditContext(root);
    // The device has no default parameter, so this is the plain row, and the cast further down is
    // allowed.
    CmObject* row = PDeviceTrackView::create(group, context);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->isA("PDeviceTrackView"));
    UColor colour;
    ASSERT_TRUE(UScheme::getCurrentScheme()->findSkinColor(PDeviceTrackView::kBackgroundColour, colour));
    EXPECT_EQ(backdropOf(static_cast<PDeviceTrackView*>(row)), colour.getRGB());
    EXPECT_TRUE(UScheme::getCurrentScheme()->findSkinColor("autoTrackBackground", colour));
    // This colour is compared with a number written here, so changing it in the skin file fails
    // this test, while the check before it follows the skin.
    EXPECT_EQ(colour.getRGB(), 0x385B32u);

    // Without the skin there are no controls, and the row falls back to the palette.
    UIWizard::resetForTests();
    // The same call gave controls while the skin was loaded, so they depend on the skin and not on
    // the track.
    EXPECT_EQ(PDeviceTrackView::createControls(group, nullptr), nullptr);
    row->release();
    context->release();
    audio->deactivate();
    group->deactivate();
}

}} // namespace
} // namespace lumetra
