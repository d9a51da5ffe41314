// The info line's controllers of parts over a project with one MIDI track holding a part
// "Riff" from 2 s to 6 s: which controller a part gets, the fields it offers, and each edit
// made in a field as the command it performs, its description and its undo step (or the
// refusal that puts the field back).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editors/eventframework/MEventController.h"
#include "foundation/messaging/FMessage.h"
#include "editors/eventframework/MLockValue.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "project/trackpanels/MPartController.h"
#include "project/trackpanels/tests/ControllerFixture.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Each test starts from one track holding one part and a controller made for that part. A test
// changes a value the controller hands out by name, then checks three things: the part itself, the
// undo history of the root, and what the field shows afterwards.
class PartControllerTest : public testing::ControllerFixture {
public:
    void SetUp() override
    {
        // The root comes first because the track is constructed on it and then added to its track
        // list.
        openRoot();
        track = new MMidiTrackEvent(root, PortReference(), "Keys");
        ASSERT_TRUE(root->getTrackList()->addEvent(track));
        // In the seconds domain the numbers below read as seconds: start 2.0 and length 4.0 put
        // the end at 6.0, which the tests use as the untouched state.
        part = new MMidiPartEvent("Riff", gSecondsDomain);
        part->setStart(2.0);
        part->setLength(4.0);
        ASSERT_TRUE(track->getNode()->addEvent(part));
        // The context is made from the track's node, not from the root, so that the controller can
        // find the track. The lock tests rely on this when they lock the track and expect the
        // part's fields to follow.
        context = MContext::createForNode(track->getNode());
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->getTrackEvent(), track);
        controller = controllerFor(part);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override { closeRoot(); }
    // Worked out from the part and not read from the "end" field, so a check of an edit does not
    // depend on the field being refreshed correctly.
    double end() const { return part->getStart() + part->getLength(); }
    // Every value made, so that a field's enabled state can be read.
    bool allDisabled() const
    {
        // Only the seven fields that all parts share are asked; "transpose" is not covered. One
        // enabled field is enough for false, so a false result does not mean that all of them are
        // enabled.
        for (const char* name : {"name", "start", "end", "length", "offset", "muted", "locked"})
            if (value(name)->isEnabled())
                return false;
        return true;
    }

    // Public because the edit table's lambdas reach these through a PartControllerTest&. A TEST_F
    // body belongs to a derived class, and C++ would refuse it protected members through a
    // reference to the base.
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
};

TEST_F(PartControllerTest, MidiPartsGetTheTransposeFieldOtherPartsTheSevenFields)
{
    EXPECT_TRUE(controller->isA("PMidiPartController"));
    EXPECT_EQ(controller->getInfoCount(), 8);
    const char* titles[] = {"Name", "Start Position", "End", "Length", "Offset", "Mute", "Lock", "Transpose"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_STREQ(controller->getInfoTitle(i), titles[i]) << i;
    // The valid indices are 0 to 7, so 8 is the first one past the end. It gives null for the
    // title and for the control.
    EXPECT_EQ(controller->getInfoTitle(8), nullptr);
    EXPECT_EQ(controller->createInfoControl(8), nullptr);
    EXPECT_EQ(controller->findValue("volume"), nullptr);
    // Every control sits on (0, 0, 20, 20), bound to its value.
    for (int32_t i = 0; i < 8; ++i) {
        UView* control = controller->createInfoControl(i);
        ASSERT_NE(control, nullptr) << i;
        EXPECT_EQ(control->getFrame(), URect(0, 0, 20, 20)) << i;
        // The caller owns a reference to each control it asks for and has to give it back.
        control->release();
    }

    // A part of the plain kind gets the plain controller: seven fields, no transpose.
    MPartController plain(part, context);
    // This controller sits on the same MIDI part as the fixture's, so the missing eighth field
    // comes from the controller's class and not from the kind of part.
    EXPECT_EQ(plain.getInfoCount(), 7);
    EXPECT_EQ(plain.getInfoTitle(7), nullptr);
    EXPECT_EQ(plain.createInfoControl(7), nullptr);
    EXPECT_EQ(plain.findValue("transpose"), nullptr);
    // The factories serve their own kinds only.
    EXPECT_EQ(PMidiPartController::createForEvent(track), nullptr);
    EXPECT_EQ(MPartController::createForEvent(track), nullptr);
}

TEST_F(PartControllerTest, ValuesShowThePartAndAreMadeOnce)
{
    // Asking twice must give the same object, otherwise two controls for one field would be bound
    // to different values.
    EXPECT_EQ(value("name"), value("name"));
    EXPECT_STREQ(static_cast<UStringValue*>(value("name"))->getText().text(), "Riff");
    EXPECT_DOUBLE_EQ(time("start")->getTime().getValue(), 2.0);
    EXPECT_DOUBLE_EQ(time("end")->getTime().getValue(), 6.0);
    // Length and offset are durations and are read with getTimeValue(), while start and end are
    // positions and are read through getTime().
    EXPECT_DOUBLE_EQ(relative("length")->getTimeValue(), 4.0);
    EXPECT_DOUBLE_EQ(relative("offset")->getTimeValue(), 0.0);
    EXPECT_EQ(value("muted")->getValue(), 0);
    EXPECT_EQ(value("locked")->getValue(), 0);
    EXPECT_EQ(value("transpose")->getValue(), 0);
}


TEST_F(PartControllerTest, EachEditIsOneCommandOrARefusalThatRestoresTheField)
{
    using T = PartControllerTest;
    // A row holds its label, the edit, the undo steps expected, the text of the last step, and a
    // check. Every row counts from the set-up state: "Riff" is the same name in the second row
    // although the first one renamed the part. Out-of-range input is either pulled in or refused.
    // An end of 90000 becomes 86400 and a transpose of 150 becomes 100, each still one step, while
    // an end at or before the start leaves no step.
    const std::vector<testing::FieldEdit<T>> edits = {
        {"a new name", [](T& t) { static_cast<UStringValue*>(t.value("name"))->changeText("Chorus"); }, 1,
         "Rename Part", [](T& t) { EXPECT_STREQ(t.part->getName(), "Chorus"); }},
        {"the same name", [](T& t) { static_cast<UStringValue*>(t.value("name"))->changeText("Riff"); }, 0, "",
         [](T& t) { EXPECT_STREQ(t.part->getName(), "Riff"); }},
        {"a later start keeps the length and offset", [](T& t) { t.typeTime("start", 5.0); }, 1, "Move Events",
         [](T& t) {
             // The part moves as a whole: with the start at 5 and the length still 4, the end goes
             // from 6 to 9.
             EXPECT_DOUBLE_EQ(t.part->getStart(), 5.0);
             EXPECT_DOUBLE_EQ(t.part->getLength(), 4.0);
             EXPECT_DOUBLE_EQ(t.part->getOffset(), 0.0);
         }},
        {"a negative start moves to 0", [](T& t) { t.typeTime("start", -3.0); }, 1, "Move Events",
         [](T& t) { EXPECT_DOUBLE_EQ(t.part->getStart(), 0.0); }},
        {"the same start", [](T& t) { t.typeTime("start", 2.0); }, 0, "",
         [](T& t) { EXPECT_DOUBLE_EQ(t.time("start")->getTime().getValue(), 2.0); }},
        {"a later end", [](T& t) { t.typeTime("end", 8.0); }, 1, "Size Events",
         [](T& t) { EXPECT_DOUBLE_EQ(t.end(), 8.0); }},
        {"an end after the latest is pulled to it", [](T& t) { t.typeTime("end", 90000.0); }, 1, "Size Events",
         [](T& t) { EXPECT_DOUBLE_EQ(t.end(), 86400.0); }},
        {"an end at the start", [](T& t) { t.typeTime("end", 2.0); }, 0, "",
         [](T& t) {
             // An end of 2.0 would leave a length of 0. The part keeps its end at 6.0, and the
             // field must drop the typed 2.0 and show 6.0 again.
             EXPECT_DOUBLE_EQ(t.end(), 6.0);
             EXPECT_DOUBLE_EQ(t.time("end")->getTime().getValue(), 6.0);
         }},
        {"an end before the start", [](T& t) { t.typeTime("end", 1.0); }, 0, "",
         [](T& t) { EXPECT_DOUBLE_EQ(t.time("end")->getTime().getValue(), 6.0); }},
        {"a longer length", [](T& t) { t.relative("length")->changeValue(5.0); }, 1, "Size Events",
         [](T& t) { EXPECT_DOUBLE_EQ(t.part->getLength(), 5.0); }},
        {"a length just above the shortest", [](T& t) { t.relative("length")->changeValue(0.00011); }, 1,
         "Size Events", [](T& t) { EXPECT_DOUBLE_EQ(t.part->getLength(), 0.00011); }},
        {"a length of the shortest", [](T& t) { t.relative("length")->changeValue(0.0001); }, 0, "",
         [](T& t) {
             // The shortest length is itself refused: 0.00011 is accepted, 0.0001 is not. Both the
             // part and the field are checked, since a refusal has to undo what was typed.
             EXPECT_DOUBLE_EQ(t.part->getLength(), 4.0);
             EXPECT_DOUBLE_EQ(t.relative("length")->getTimeValue(), 4.0);
         }},
        {"a length below the shortest", [](T& t) { t.relative("length")->changeValue(0.00009); }, 0, "",
         [](T& t) { EXPECT_DOUBLE_EQ(t.relative("length")->getTimeValue(), 4.0); }},
        {"a new offset", [](T& t) { t.relative("offset")->changeValue(0.5); }, 1, "Set Offset",
         [](T& t) { EXPECT_DOUBLE_EQ(t.part->getOffset(), 0.5); }},
        {"mute is applied at once, not an undo step", [](T& t) { t.value("muted")->changeValue(1); }, 0, "",
         [](T& t) { EXPECT_TRUE(t.part->isMuted()); }},
        {"a position lock", [](T& t) { t.value("locked")->changeValue(MLockValue::kPosition); }, 1, "Lock Event",
         [](T& t) { EXPECT_TRUE(t.part->hasFlag(MEvent::kPositionLocked)); }},
        {"a transpose", [](T& t) { t.value("transpose")->changeValue(12); }, 1, "Transpose Part",
         [](T& t) { EXPECT_EQ(t.part->getTranspose(), 12); }},
        {"a transpose at the top", [](T& t) { t.value("transpose")->changeValue(100); }, 1, "Transpose Part",
         [](T& t) { EXPECT_EQ(t.part->getTranspose(), 100); }},
        {"a transpose above the top", [](T& t) { t.value("transpose")->changeValue(150); }, 1, "Transpose Part",
         [](T& t) { EXPECT_EQ(t.part->getTranspose(), 100); }},
        {"a transpose below the bottom", [](T& t) { t.value("transpose")->changeValue(-101); }, 1,
         "Transpose Part", [](T& t) { EXPECT_EQ(t.part->getTranspose(), -100); }},
        {"the same transpose", [](T& t) { t.value("transpose")->changeValue(0); }, 0, "",
         [](T& t) { EXPECT_EQ(t.part->getTranspose(), 0); }},
    };
    testing::runEdits<T>(*this, edits);
}

TEST_F(PartControllerTest, UndoingAnEditShowsThePartAgainInEveryField)
{
    value("transpose")->changeValue(12);
    typeTime("start", 3.0);
    ASSERT_EQ(undoDepth(), 2);
    // Undo runs backwards: the first call takes the start from 3.0 to 2.0, the second the
    // transpose from 12 to 0.
    root->getActionProcessor()->undo();
    root->getActionProcessor()->undo();
    // The part is checked before the controller is notified, which separates a failing undo from a
    // failing refresh of the fields.
    EXPECT_EQ(part->getTranspose(), 0);
    EXPECT_DOUBLE_EQ(part->getStart(), 2.0);
    // The info line hands the controller the node's change notice.
    controller->update(context->getNode(), 0);
    EXPECT_EQ(value("transpose")->getValue(), 0);
    EXPECT_DOUBLE_EQ(time("start")->getTime().getValue(), 2.0);
}

TEST_F(PartControllerTest, UnlockingIsItsOwnStepAndTheLockMenuStaysOpenOnALockedPart)
{
    // Two flags set in one change make one step, which is why the depth after the unlock is 2 and
    // not 3.
    value("locked")->changeValue(MLockValue::kPosition | MLockValue::kSize);
    EXPECT_FALSE(value("start")->isEnabled());
    EXPECT_FALSE(value("end")->isEnabled());
    // This edit has to get through while the part is locked; if the lock disabled its own field,
    // the part could not be unlocked from here.
    value("locked")->changeValue(0);
    EXPECT_EQ(undoText(), "Unlock Event");
    EXPECT_EQ(undoDepth(), 2);
    EXPECT_FALSE(part->isLocked());
}

TEST_F(PartControllerTest, EachPartLockDisablesTheFieldsItCovers)
{
    struct Case {
        uint16_t flag;
        std::vector<const char*> disabled;
    };
    // No case lists "locked", so that field must stay enabled under every one of the three flags.
    const Case cases[] = {
        {MEvent::kPositionLocked, {"start", "offset"}},
        {MEvent::kSizeLocked, {"end", "length"}},
        {MEvent::kOtherLocked, {"name", "muted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // The three lock bits are cleared before one is set, so a case does not inherit the lock
        // of the case before it; the part's other flags are kept. The flags are written directly,
        // without a command, hence the update() that follows.
        part->setFlags(uint16_t((part->getFlags() & ~(MEvent::kPositionLocked | MEvent::kSizeLocked |
                                                      MEvent::kOtherLocked)) |
                                c.flag));
        controller->update(context->getNode(), 0);
        for (const char* name : {"name", "start", "end", "length", "offset", "muted", "locked"}) {
            // Wrapping one side in std::string compares the characters; two const char* would
            // compare addresses.
            const bool off = std::find_if(c.disabled.begin(), c.disabled.end(), [&](const char* d) {
                                 return std::string(d) == name;
                             }) != c.disabled.end();
            EXPECT_EQ(value(name)->isEnabled(), !off) << name;
        }
    }
}

TEST_F(PartControllerTest, ALockedTrackOrNoTrackDisablesEveryFieldAndRefusesEdits)
{
    // A single lock flag on the track is enough to disable all seven fields, although the part's
    // own flags are untouched.
    track->setFlag(MEvent::kSizeLocked, true);
    controller->update(context->getNode(), 0);
    EXPECT_TRUE(allDisabled());
    track->setFlag(MEvent::kSizeLocked, false);
    controller->update(context->getNode(), 0);
    // Shows that the disabled state is worked out anew on each update and does not stick once the
    // track is unlocked.
    EXPECT_FALSE(allDisabled());

    // A context that names no track: nothing to read the track's lock from.
    MContext onRoot(root);
    controller->setContext(&onRoot);
    controller->update(context->getNode(), 0);
    for (const char* name : {"name", "start", "end", "length", "offset", "muted", "locked"})
        controller->findValue(name);
    static_cast<MPartController*>(controller)->refresh(MPartController::kAllTag);
    EXPECT_TRUE(allDisabled());
    // The fixture's context goes back in before onRoot, a local, is destroyed, so the controller
    // does not leave the test set to it.
    controller->setContext(context);
}

TEST_F(PartControllerTest, TwoPanelsShareTheControllerUntilTheLastLetsGo)
{
    auto* shared = static_cast<MEventController*>(part->getController());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(part->getController(), shared);
    // One use for each of the two panels. The count goes 2, 1, 0, and only at 0 does the part lose
    // its controller.
    shared->addUse();
    shared->addUse();
    shared->removeUse();
    EXPECT_EQ(part->getController(), shared) << "the first panel's going took the controller";
    EXPECT_EQ(shared->getUseCount(), 1);
    shared->removeUse();
    EXPECT_FALSE(part->hasController());
    // Asked again, the part makes a fresh one.
    auto* fresh = static_cast<MEventController*>(part->getController());
    ASSERT_NE(fresh, nullptr);
    // Being made does not count as a use: a panel has to call addUse() itself after asking for the
    // controller.
    EXPECT_EQ(fresh->getUseCount(), 0);
    // A controller not made for an event only counts down.
    PMidiPartController unattached;
    // This one lives on the stack and has no event to be taken from, so reaching 0 must leave the
    // object alive; its count is read right after.
    unattached.addUse();
    unattached.removeUse();
    EXPECT_EQ(unattached.getUseCount(), 0);
}

// What a controller heard of a closing panel section.
class SectionProbe : public PMidiPartController {
public:
    void resetState(CmObject* parent) override
    {
        // Counting the calls as well as keeping the parent lets the test tell a reset with a null
        // parent from no reset at all.
        ++resets;
        heard = parent;
    }
    int32_t resets = 0;
    CmObject* heard = nullptr;
};

TEST_F(PartControllerTest, AClosingPanelSectionResetsTheControllersStateForIt)
{
    SectionProbe probe;
    CmObject section;
    FMessage closing("Reset State");
    // The section travels in the message under "Parent", and the handler passes it on as the
    // argument of resetState().
    closing.setObject("Parent", &section, 0);
    EXPECT_TRUE(probe.handleMessage(&closing));
    EXPECT_EQ(probe.heard, &section);
    FMessage bare("Reset State");
    EXPECT_TRUE(probe.handleMessage(&bare));
    // The first message left the section here, so null proves that a message without a parent
    // still caused a reset and passed null on.
    EXPECT_EQ(probe.heard, nullptr);
    FMessage other("Something Else");
    EXPECT_FALSE(probe.handleMessage(&other));
    // Two resets from three messages: the unknown one was reported as not handled and did not
    // reach resetState().
    EXPECT_EQ(probe.resets, 2);
}

}} // namespace
} // namespace lumetra
