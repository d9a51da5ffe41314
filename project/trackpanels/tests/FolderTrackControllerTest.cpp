// The folder track's controller over a project with two folders, one inside the
// other, and tracks with and without a solo/mute switch, whose controllers
// stand in for the track inspectors: the values and their names, renaming with
// and without a modifier (one undo step), the mute memory across mute, unmute
// and Command, solo, lock, record enable and monitor passed to the direct
// members, closing the folder, and the actions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"
#include "editors/eventframework/MEventController.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "persistence/attributes/FAttributes.h"
#include "project/trackpanels/PFolderTrackController.h"
#include "project/trackpanels/tests/UndoDepth.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A track connection with a solo/mute switch of its own, as the MIDI and audio
// tracks have.
class SwitchTrack : public MTrack, public SoloMuteSwitch {
public:
    using MTrack::MTrack;
    // Hands back the state asked for, so a mute read from the switch is exactly the one last set.
    bool applyMute(bool on) override { return on; }
};

// What the members' stand-in controllers were told, per track name.
std::map<std::string, std::map<std::string, int32_t>> gHeard;
// Value names the stand-ins leave out, per track name.
std::map<std::string, std::vector<std::string>> gMissing;

// A track inspector's controller: solo and mute go to the track's switch,
// locked to its lock flags, record enable and monitor into the journal.
class MemberController : public MEventController {
public:
    explicit MemberController(MEvent* event) : MEventController(event, nullptr) {}
    ~MemberController() override
    {
        // The map holds the reference each value was created with, and this is where it ends.
        for (auto& [name, value] : values_)
            value->release();
    }
    UValue* findValue(const char* name) override
    {
        // A null name becomes an empty key, which matches none of the known values and so ends in
        // null.
        const std::string key = name ? name : "";
        const std::string track = getEvent()->getName() ? getEvent()->getName() : "";
        // Names listed for this track are refused before the known ones are looked at, as if its
        // inspector had no such control.
        for (const std::string& missing : gMissing[track])
            if (missing == key)
                return nullptr;
        if (key != "solo" && key != "mute" && key != "locked" && key != "recordEnable" && key != "monitor")
            return nullptr;
        // A reference to the map's slot: the value is made on the first request, stored through
        // it, and the same pointer is returned from then on.
        UValue*& value = values_[key];
        if (!value) {
            value = new UValue;
            // Looking a track up with [] creates its entry in the journal. An entry therefore
            // appears as soon as a value is made, even before a change is noted, and a test that
            // finds no entry knows that the track was never asked.
            SoloMuteSwitch* item = soloMuteSwitchOf(getEvent());
            // A track without a switch keeps what it was told last.
            if (auto told = gHeard[track].find(key); told != gHeard[track].end())
                value->setValue(told->second);
            // Where there is a switch, its present state replaces what the journal held, so a
            // controller made anew starts from the track's real state.
            if (key == "solo" && item)
                value->setValue(item->isSolo());
            if (key == "mute" && item)
                value->setValue(item->isMute());
            if (key == "locked")
                value->setValue(getEvent()->isLocked() ? 1 : 0);
            // The owner comes last. Set earlier, the starting values above could arrive in
            // update() and be noted as if the folder had sent them.
            value->setOwner(this, 1);
        }
        return value;
    }
    using MEventController::update;
    // Finds the value that changed by comparing pointers, notes its new state under the track's
    // name and then passes it on to the switch or the lock flags. Record enable and monitor, and
    // solo and mute on a track without a switch, stop at the journal. Senders that are none of its
    // values go to the base class.
    void update(CmObject* sender, int32_t hint) override
    {
        for (auto& [name, value] : values_) {
            if (sender != value)
                continue;
            const std::string track = getEvent()->getName();
            gHeard[track][name] = value->getValue();
            SoloMuteSwitch* item = soloMuteSwitchOf(getEvent());
            if (name == "mute" && item)
                item->setMute(value->getValue());
            if (name == "solo" && item)
                item->setSolo(value->getValue());
            if (name == "locked") {
                // The three bits together are 0x4048. Locking adds them all and unlocking clears
                // them all, with the other flags kept: 0x0001 becomes 0x4049 and then 0x0001
                // again. The casts are needed because the bit operations widen to int.
                const uint16_t lock = 0x0008 | 0x0040 | 0x4000;
                const uint16_t flags = getEvent()->getFlags();
                getEvent()->setFlags(value->getValue() ? uint16_t(flags | lock) : uint16_t(flags & ~lock));
            }
            return;
        }
        MEventController::update(sender, hint);
    }

private:
    // Owns one reference per value; the key is the name the value was asked for by.
    std::map<std::string, UValue*> values_;
};

CmObject* makeMember(CmObject* object)
{
    return object && object->isA("MTrackEvent") ? new MemberController(static_cast<MEvent*>(object)) : nullptr;
}

// The modifier keys a test pretends are held, read by the function below whenever the controller
// asks.
uint32_t gModifiers = 0;
uint32_t modifiers()
{
    return gModifiers;
}

// Builds two folders side by side, one with an inner folder, and keeps the controller of "Strings"
// in use throughout. The tests act on that controller's values and read the result from the
// tracks' switches and flags or from the journal.
class FolderTrackControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    FolderTrackControllerTest()
    {
        // The registration lasts for the whole process while the fixture is built anew for each
        // test, so it may happen just once.
        static bool registered = false;
        if (!registered)
            FComponentManager::registerComponent(MEventController::kCategory, "MTrackEvent", 1, &makeMember);
        registered = true;
        // Journal, missing names and modifiers are globals and would carry over from the test
        // before.
        gHeard.clear();
        gMissing.clear();
        gModifiers = 0;
        PFolderTrackController::setModifierSource(&modifiers);
        // The studio is there before the first track and is deleted after the root, so the
        // switches have it for their whole life.
        studio = new PStudio();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        // Strings: Violin (switch, muted), Viola (switch), Cello (no switch), and
        // the folder Basses with Contrabass inside; Winds beside it with Flute.
        strings = addFolder("Strings");
        violin = addTrack("Violin", strings, true);
        viola = addTrack("Viola", strings, true);
        cello = addTrack("Cello", strings, false);
        basses = addFolder("Basses", strings);
        contrabass = addTrack("Contrabass", basses, true);
        winds = addFolder("Winds");
        flute = addTrack("Flute", winds, true);
        // Set on the switch directly, so no controller is made and the journal stays empty.
        soloMuteSwitchOf(violin)->setMute(1);
        controller = static_cast<PFolderTrackController*>(strings->getController());
        // Without this use the controller could go away between two calls, and with it the values
        // a test holds pointers to.
        controller->addUse();
    }
    ~FolderTrackControllerTest() override
    {
        // The use ends first, while the folder the controller belongs to still exists.
        controller->removeUse();
        root->getActionProcessor()->clear();
        MProject::resetForTesting();
        root->release();
        studio->clear();
        delete studio;
        // Takes the test's function out again, so that later tests do not read its modifiers.
        PFolderTrackController::setModifierSource(nullptr);
    }
    MFolderTrack* addFolder(const char* name, MFolderTrack* in = nullptr)
    {
        auto* folder = new MFolderTrack(root, name);
        // Without an outer folder the new one goes to the top of the track list.
        EXPECT_TRUE((in ? in->getMemberList() : root->getTrackList())->addEvent(folder));
        return folder;
    }
    MTrackEvent* addTrack(const char* name, MFolderTrack* in, bool withSwitch)
    {
        auto* node = new MListNode(name);
        MTrack* track = withSwitch ? new SwitchTrack(root, PortReference()) : new MTrack(root, PortReference());
        auto* event = new MTrackEvent(node, track);
        node->release();
        track->release();
        EXPECT_TRUE(in->getMemberList()->addEvent(event));
        return event;
    }
    // For tracks with a switch and for folders only. "Cello" has none, and the call would go
    // through a null pointer; its mute is read from the journal.
    static int32_t muted(MEvent* track) { return soloMuteSwitchOf(track)->isMute(); }
    std::string names() const
    {
        std::string text;
        // Lists the outer folder, its direct members, the member one level deeper and the
        // neighbouring folder, so that one comparison shows how far a renaming went.
        for (MEvent* e : {static_cast<MEvent*>(strings), static_cast<MEvent*>(violin), static_cast<MEvent*>(viola),
                          static_cast<MEvent*>(cello), static_cast<MEvent*>(basses), static_cast<MEvent*>(contrabass),
                          static_cast<MEvent*>(winds)})
            text += std::string(text.empty() ? "" : ",") + e->getName();
        return text;
    }
    int32_t undoDepth() const { return testing::undoDepth(*root->getActionProcessor()); }

    PStudio* studio = nullptr;
    MRoot* root = nullptr;
    MFolderTrack* strings = nullptr;
    MFolderTrack* basses = nullptr;
    MFolderTrack* winds = nullptr;
    MTrackEvent* violin = nullptr;
    MTrackEvent* viola = nullptr;
    MTrackEvent* cello = nullptr;
    MTrackEvent* contrabass = nullptr;
    MTrackEvent* flute = nullptr;
    PFolderTrackController* controller = nullptr;
};

TEST_F(FolderTrackControllerTest, TheFolderIsAnsweredByItsOwnControllerAndValues)
{
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->isA("PFolderTrackController"));
    EXPECT_EQ(controller->getFolder(), strings);
    // A plain track and a null event both get no folder controller.
    EXPECT_EQ(PFolderTrackController::createForEvent(violin), nullptr);
    EXPECT_EQ(PFolderTrackController::createForEvent(nullptr), nullptr);
    // Closed and in bars and beats before the values are first asked for, so that "folderOpen" is
    // expected at 0 and "timeType" at 1.
    strings->setExpanded(false);
    strings->setTimeDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    struct Case {
        const char* name;
        int32_t tag;
        int32_t initial;
    };
    for (const Case& c :
         {Case{"recordEnable", 4021, 0}, Case{"folderOpen", 0, 0}, Case{"solo", 1028, 0}, Case{"mute", 1027, 0},
          Case{"monitor", 0, 0}, Case{"locked", 0, 0}, Case{"timeType", 4027, 1}}) {
        UValue* value = controller->getValue(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->getTag(), c.tag) << c.name;
        EXPECT_EQ(value->getValue(), c.initial) << c.name;
        // Asking twice must give the same object, as the tests here keep the pointer and change
        // the value through it.
        EXPECT_EQ(controller->getValue(c.name), value) << c.name << ": made once";
    }
    auto* name = dynamic_cast<UStringValue*>(controller->getValue("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->getText().text(), "Strings");
    EXPECT_EQ(name->getTag(), 1024);
    // Names are compared exactly, capitals included, and an empty or null name gives no value.
    for (const char* unknown : {"Name", "volume", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(controller->getValue(unknown), nullptr) << (unknown ? unknown : "none");
    EXPECT_EQ(controller->getValue("recordState"), controller->getValue("recordState"));

    // The time type: on in bars and beats only.
    auto* linear = static_cast<PFolderTrackController*>(winds->getController());
    // The other folder is switched to seconds, which must turn its value off.
    winds->setTimeDomain(TTimeDomain(kDomainSeconds, 44100.0));
    EXPECT_EQ(linear->getValue("timeType")->getValue(), 0);
}

TEST_F(FolderTrackControllerTest, OnlyADeviceFolderAnswersTheDeviceCondition)
{
    struct Case {
        int64_t kind; // 0: no attribute
        bool device;
    };
    for (const Case& c : {Case{0, false}, Case{-1, false}, Case{1, true}, Case{0x496E4146 /* InAF */, true},
                          Case{0x45664146 /* EfAF */, true}, Case{0x4D734146 /* MsAF */, true}}) {
        // The attribute is removed before each case, so that the first really runs without it and
        // none sees the kind set by the one before.
        strings->getAttributes().remove(MFolderTrack::kDeviceFolderId);
        if (c.kind != 0)
            strings->getAttributes().setInt64(MFolderTrack::kDeviceFolderId, c.kind, true);
        // A kind of -1 counts like no attribute, while each of the positive kinds listed makes it
        // a device folder. The condition's name is compared exactly, so another spelling is not
        // met.
        EXPECT_EQ(controller->testCondition("deviceFolder"), c.device) << c.kind;
        EXPECT_FALSE(controller->testCondition("DeviceFolder"));
        EXPECT_FALSE(controller->testCondition(nullptr));
    }
}

TEST_F(FolderTrackControllerTest, AModifierRenamesTheDirectMembersTooInOneUndoStep)
{
    auto* name = static_cast<UStringValue*>(controller->getValue("name"));
    name->changeText("Ensemble");
    EXPECT_EQ(names(), "Ensemble,Violin,Viola,Cello,Basses,Contrabass,Winds") << "no modifier: the folder alone";
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Set Track Name");
    // Shift, Option, Command, Control: each renames the direct members, never
    // deeper.
    for (uint32_t modifier : {1u, 2u, 4u, 8u}) {
        // The modifier is read at the moment the name changes, so it has to be set first.
        gModifiers = modifier;
        const std::string text = "Take " + std::to_string(modifier);
        name->changeText(text.c_str());
        // Five names change: the folder, its three tracks and the inner folder. "Contrabass" lies
        // one level deeper and keeps its name.
        EXPECT_EQ(names(), text + "," + text + "," + text + "," + text + "," + text + ",Contrabass,Winds") << modifier;
    }
    // One step for the folder's own renaming and one for each of the four modifiers, although each
    // of those four changed five names.
    EXPECT_EQ(undoDepth(), 5);
    GActionProcessor* history = root->getActionProcessor();
    history->undo();
    // The last text was "Take 8", so a single undo must lead back to "Take 4" on all five at once.
    EXPECT_EQ(names(), "Take 4,Take 4,Take 4,Take 4,Take 4,Contrabass,Winds") << "one step undoes every rename";
    // Four steps remain: "Take 4", "Take 2", "Take 1" and "Ensemble". Taking them back ends at the
    // names from the constructor.
    for (int i = 0; i < 4; ++i)
        history->undo();
    EXPECT_EQ(names(), "Strings,Violin,Viola,Cello,Basses,Contrabass,Winds");
}

TEST_F(FolderTrackControllerTest, UnmutingTheFolderGivesBackEachMembersMute)
{
    UValue* mute = controller->getValue("mute");
    // The two members start out different, and this is what the folder has to remember across its
    // own mute.
    ASSERT_EQ(muted(violin), 1);
    ASSERT_EQ(muted(viola), 0);
    mute->changeValue(1);
    EXPECT_EQ(strings->isMute(), 1);
    EXPECT_EQ(muted(violin), 1);
    EXPECT_EQ(muted(viola), 1);
    EXPECT_EQ(muted(basses), 1) << "an inner folder is a direct member";
    EXPECT_EQ(gHeard["Cello"]["mute"], 1) << "no switch: the value follows the folder";
    // Now the memory counts: "Violin" goes back to 1 and "Viola" to 0, instead of both following
    // the folder.
    mute->changeValue(0);
    EXPECT_EQ(strings->isMute(), 0);
    EXPECT_EQ(muted(violin), 1) << "muted before, muted after";
    EXPECT_EQ(muted(viola), 0);
    EXPECT_EQ(muted(basses), 0);
    EXPECT_EQ(gHeard["Cello"]["mute"], 0);
    EXPECT_EQ(muted(flute), 0) << "another folder's member is untouched";

    // Command held while unmuting unmutes every member.
    mute->changeValue(1);
    // The modifier is set after the folder was muted, so that "Violin" is already remembered as
    // muted; it must be unmuted all the same.
    gModifiers = PFolderTrackController::kCommandModifier;
    mute->changeValue(0);
    EXPECT_EQ(muted(violin), 0);
    EXPECT_EQ(muted(viola), 0);
}

TEST_F(FolderTrackControllerTest, WhileAnotherTrackIsSoloedTheMembersFollowTheFolder)
{
    // "Flute" lies in the other folder, so the solo comes from outside and none of the members is
    // soloed.
    studio->setSolo(soloMuteSwitchOf(flute), true);
    ASSERT_TRUE(studio->isSoloActive());
    UValue* mute = controller->getValue("mute");
    // "Violin" was muted at the start, yet it is 0 after the second round: while a solo is active
    // the members take the folder's state and the remembered mutes are not given back.
    for (int32_t on : {1, 0}) {
        mute->changeValue(on);
        EXPECT_EQ(muted(violin), on) << on;
        EXPECT_EQ(muted(viola), on) << on;
        EXPECT_EQ(gHeard["Cello"]["mute"], on) << on;
    }
}

TEST_F(FolderTrackControllerTest, SoloingTheFolderSolosEveryMemberThatHasASoloValue)
{
    // Set on the switch and not through a value, so the journal does not know of it and an entry
    // below can only come from the folder.
    soloMuteSwitchOf(viola)->setSolo(1);
    // Has to be in place before the folder asks the member for its value.
    gMissing["Cello"] = {"solo"};
    controller->getValue("solo")->changeValue(1);
    EXPECT_EQ(strings->isSolo(), 1);
    EXPECT_EQ(gHeard["Violin"]["solo"], 1);
    EXPECT_EQ(gHeard["Viola"]["solo"], 1) << "told again although soloed";
    // Looks with count(), since [] on the inner map would create the very entry that must be
    // missing.
    EXPECT_EQ(gHeard["Cello"].count("solo"), 0u) << "no solo value: skipped";
    EXPECT_EQ(gHeard["Basses"].size(), 0u) << "an inner folder's controller takes it through its own value";
    EXPECT_EQ(basses->isSolo(), 1);
    EXPECT_EQ(flute->getName(), std::string("Flute"));
    EXPECT_EQ(gHeard.count("Flute"), 0u);
}

TEST_F(FolderTrackControllerTest, LockingSetsTheThreeLockFlagsUnlessTheTrackIsLocked)
{
    UValue* locked = controller->getValue("locked");
    const uint16_t lock = PFolderTrackController::kLockFlags;
    locked->changeValue(1);
    // Compared with the whole mask, because all three flags must be set and not just one of them.
    // The qualified call reads the event's own flags.
    EXPECT_EQ(strings->MEvent::getFlags() & lock, lock);
    for (MEvent* member : {static_cast<MEvent*>(violin), static_cast<MEvent*>(viola), static_cast<MEvent*>(cello)})
        EXPECT_TRUE(member->isLocked()) << member->getName();
    EXPECT_TRUE(basses->isLocked()) << "the inner folder locks through its own controller";
    // Locking goes down through both levels, unlike the renaming, which stops at the direct
    // members.
    EXPECT_TRUE(contrabass->isLocked()) << "the inner folder passes it on to its own members";
    EXPECT_FALSE(flute->isLocked());
    locked->changeValue(0);
    EXPECT_EQ(strings->MEvent::getFlags() & lock, 0);
    EXPECT_FALSE(violin->isLocked());

    // With the track lock nothing changes.
    strings->setTrackFlags(strings->getTrackFlags() | PFolderTrackController::kTrackLock);
    // Locking and unlocking above left entries. From an empty journal, its staying empty proves
    // that no member was asked for a value.
    gHeard.clear();
    locked->changeValue(1);
    EXPECT_EQ(strings->MEvent::getFlags() & lock, 0);
    EXPECT_FALSE(violin->isLocked());
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(FolderTrackControllerTest, RecordEnableAndMonitorReachTheMembersThatHaveThem)
{
    // "Viola" has a switch but neither of these two values, and the folder must pass it over and
    // still reach the members after it.
    gMissing["Viola"] = {"recordEnable", "monitor"};
    controller->getValue("recordEnable")->changeValue(1);
    controller->getValue("monitor")->changeValue(1);
    EXPECT_EQ(gHeard["Violin"]["recordEnable"], 1);
    EXPECT_EQ(gHeard["Violin"]["monitor"], 1);
    // "Cello" has no solo/mute switch, which makes no difference to record enable.
    EXPECT_EQ(gHeard["Cello"]["recordEnable"], 1);
    EXPECT_EQ(gHeard["Viola"].count("recordEnable"), 0u);
    EXPECT_EQ(gHeard["Viola"].count("monitor"), 0u);
    EXPECT_EQ(gHeard.count("Flute"), 0u);
    // The relay's controllers were made for it alone: they are gone again.
    EXPECT_FALSE(violin->hasController());
    EXPECT_FALSE(cello->hasController());
}

TEST_F(FolderTrackControllerTest, ClosingTheFolderDeselectsItsMembers)
{
    UValue* open = controller->getValue("folderOpen");
    ASSERT_EQ(open->getValue(), 1);
    // Exactly one member and not the folder is selected, so what changes below comes from the
    // closing.
    strings->setSelected(false);
    viola->setSelected(true);
    ASSERT_FALSE(strings->isSelected()) << "before";
    open->changeValue(0);
    EXPECT_FALSE(strings->isExpanded());
    EXPECT_FALSE(viola->isSelected());
    EXPECT_TRUE(strings->isSelected()) << "the folder has no row in the track list: the folder itself";
    open->changeValue(1);
    EXPECT_TRUE(strings->isExpanded());
    // Closing with no member selected changes no selection.
    strings->setSelected(false);
    // Nothing is selected this time, so the folder must not take a selection over.
    open->changeValue(0);
    EXPECT_FALSE(strings->isSelected());
    EXPECT_FALSE(viola->isSelected());
    // Opened again so that closing it directly on the folder is a real change.
    open->changeValue(1);
    // The member list's notice brings the value back in line.
    strings->setExpanded(false);
    // Closing the folder directly leaves the controller's value as it was; the value learns of it
    // by this notice from the member list's node.
    strings->getNode()->changed(1);
    // The notice is deferred, and without the flush the value would still be read as 1.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(open->getValue(), 0);
}

TEST_F(FolderTrackControllerTest, TheActionsToggleTheirValuesAndEveryActionIsHandled)
{
    UValue* solo = controller->getValue("solo");
    UValue* mute = controller->getValue("mute");
    UValue* record = controller->getValue("recordEnable");
    // Sends an action of the given name as a message straight to the controller and returns
    // whether it was taken.
    auto act = [&](const char* name) {
        auto* action = new GAction("Track", name);
        FMessage message{uint32_t(PFolderTrackController::kActionMessage)};
        message.setObject("Action", action, 0);
        const bool handled = controller->handleMessage(&message);
        // Released after the handling, so the action lives for as long as the message is in use.
        action->release();
        return handled;
    };
    EXPECT_TRUE(act("Solo"));
    EXPECT_EQ(solo->getValue(), 1);
    // The same action a second time goes back from 1 to 0, so it toggles and does not just switch
    // on.
    EXPECT_TRUE(act("Solo"));
    EXPECT_EQ(solo->getValue(), 0);
    EXPECT_TRUE(act("Mute"));
    EXPECT_EQ(mute->getValue(), 1);
    EXPECT_TRUE(act("Record Enable"));
    EXPECT_EQ(record->getValue(), 1);
    EXPECT_TRUE(act("Freeze")) << "an unknown action is still handled";
    // The unknown action was taken but must not have touched a value.
    EXPECT_EQ(solo->getValue(), 0);
    // A message with another number is refused, so it is the kind of message that counts as
    // handled, whatever action it carries.
    FMessage other{uint32_t(2001)};
    EXPECT_FALSE(controller->handleMessage(&other));
}

}} // namespace
} // namespace lumetra
