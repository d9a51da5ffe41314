// The MIDI track's inspector from the program's own skin: what its controls bind, the delay
// in milliseconds, the program as bank and program numbers, the effect slots of the track's
// channel (an effect chosen in the inspector is made once and its editor embedded under its
// slot; one chosen in the mixer is only shown), the embedding's sizes, the saved edit
// switches and the track's actions.
#include <gtest/gtest.h>
#include "transport/TTimeDomain.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "midi/data/MMidiPartEvent.h"

#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "persistence/attributes/FAttributes.h"
#include "project/trackpanels/PMidiPresetChoice.h"
#include "project/trackpanels/PMidiTrackController.h"
#include "project/trackpanels/tests/InspectorTestSupport.h"
#include "transport/TGTransport.h"
#include "ui/controls/UControl.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The name the effect is registered under, so menus list it by this text and entryOf searches for
// it.
constexpr const char* kInline = "Inline Tester";

// An effect with an editor that embeds: a view of the height the test asks for.
class InlineEffect : public PMidiEffectBase {
public:
    // The constructor counts instances, so a test can tell an effect that was made once from one
    // made again by an echoed change.
    InlineEffect() : PMidiEffectBase(kInline, nullptr, 0, true, false) { ++made; }
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return true; }
    // Records the request as "mode:title" before deciding on a view, so a request for another mode
    // is logged as well even though it gets null. A null title is logged as empty text. Mode 0
    // gets a new view of editorHeight, read at the time of the call.
    UView* openEditor(int32_t mode, const char* title) override
    {
        titles.push_back(std::to_string(mode) + ":" + (title ? title : ""));
        return mode == 0 ? new UView(URect(0, 0, 100, editorHeight), "editor") : nullptr;
    }
    // These statics outlive a single test, so SetUp resets them; without that, counts and titles
    // would carry over from the test before.
    static inline int made = 0;
    static inline int32_t editorHeight = 40;
    static inline std::vector<std::string> titles;
};

UControl* controlOf(UView* root, const UValue* value) { return testing::controlBoundTo(root, value); }

// Searches depth first, starting with the root itself, and returns the first view of type T. The
// cast gives null for a null root, but the next step still calls into it, so the root must not be
// null.
template <class T> T* findView(UView* root)
{
    if (auto* found = dynamic_cast<T*>(root))
        return found;
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        if (T* found = findView<T>(child))
            return found;
    // Reached when neither this view nor anything below it is a T; the caller one level up then
    // goes on with its next child.
    return nullptr;
}

class MidiTrackInspectorTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The effect stays registered for the tests that follow, and
    // each one creates its own instances through the factory.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(FInitializer::runAll());
        PMidiEffectBase::registerEffect(kInline, [](CmObject*) -> CmObject* { return new InlineEffect; });
    }
    // Builds a studio, a root and one active MIDI track without a panel. Tests of slot views have
    // to call openPanel first, while tests of values alone can use the controller directly.
    void SetUp() override
    {
        ASSERT_TRUE(testing::useProgramSkin());
        TGTransport::resetForTesting();
        studio = new PStudio();
        root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        track = new MMidiTrackEvent(root, PortReference(), "Keys");
        // The track has to be in the root's list and active before its channel and controller are
        // fetched below.
        ASSERT_TRUE(root->getTrackList()->addEvent(track));
        ASSERT_TRUE(track->activate());
        channel = track->getMidiTrack()->getChannel();
        ASSERT_NE(channel, nullptr);
        controller = dynamic_cast<PMidiTrackController*>(track->getController());
        ASSERT_NE(controller, nullptr);
        // This use keeps the controller held by the fixture until TearDown, which still needs it
        // to reset the panel; removeUse gives it back.
        controller->addUse();
        // Reset after the track is set up, so the counts cover just what the test body causes.
        InlineEffect::made = 0;
        InlineEffect::editorHeight = 40;
        InlineEffect::titles.clear();
    }
    void TearDown() override
    {
        // Several tests never open a panel, so this may be null. An open one is first detached
        // through resetState, while both it and the controller still exist, and then released.
        if (panel) {
            controller->resetState(panel);
            panel->release();
        }
        // From here on things go in reverse order of creation: the controller's use, the track,
        // the root, then the studio, which is deactivated and cleared before it is deleted.
        controller->removeUse();
        track->deactivate();
        MProject::resetForTesting();
        root->release();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        UIWizard::resetForTests();
    }
    // Keeps the view in the fixture, since TearDown resets and releases it. Calling this twice in
    // one test would lose the first view.
    UView* openPanel()
    {
        panel = static_cast<UView*>(PMidiTrackController::createInspectorView(track, nullptr));
        return panel;
    }
    // Kind 0 is the insert row and kind 1 the send row. The position counts views from zero and
    // must not be negative: insert view 0 shows slot 1, whereas send view 0 shows send 0. A
    // missing row or a position past the end gives null.
    UView* slotView(int32_t kind, int32_t position) const
    {
        URowColumn* row = controller->getRow(kind);
        std::vector<UView*> slots;
        if (row)
            row->getChildren(slots);
        return position < int32_t(slots.size()) ? slots[size_t(position)] : nullptr;
    }
    // Looks the name up in the menu of insert slot 2; the tests use the index found for the other
    // insert slots and the mixer's menus too. Gives -1 if the name is missing. Callers ask for
    // more than 0, which rules out that case and entry 0, "No Effect".
    int32_t entryOf(const char* name) const
    {
        PEffectListValue* choice = controller->getChoice(0, 2);
        for (int32_t i = 0; i < choice->countStrings(); ++i)
            if (std::string(choice->getStringAt(i)) == name)
                return i;
        return -1;
    }

    // The fixture deletes the studio and releases the root and the panel. The track, channel and
    // controller are reached through the root, and of these the controller alone gets an extra
    // use.
    PStudio* studio = nullptr;
    MRoot* root = nullptr;
    MMidiTrackEvent* track = nullptr;
    PMidiChannel* channel = nullptr;
    PMidiTrackController* controller = nullptr;
    UView* panel = nullptr;
};

TEST_F(MidiTrackInspectorTest, ThePanelsControlsBindTheTracksAndItsChannelsValues)
{
    ASSERT_NE(openPanel(), nullptr);
    // Two things are checked per name: the controller knows the value, and some control in the
    // panel is bound to that same object.
    for (const char* name : {"name", "mute", "solo", "recordEnable", "monitor", "locked", "delay", "timeType",
                             "showAutomation", "channel", "inputTransformer"}) {
        UValue* value = controller->getValue(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_NE(controlOf(panel, value), nullptr) << name;
    }
    // Pointers are compared, not numbers: the inspector hands out the channel's own object, so
    // there is no copy to keep in step.
    EXPECT_EQ(controller->getValue("channel"), channel->getValue("channel")) << "the mixer's own value";
    EXPECT_EQ(controller->getValue("output"), channel->getValue("output"));
    // Five insert views for slots 1-5 and four send views for sends 0-3, each bound to its
    // slot's menu and switches.
    ASSERT_NE(controller->getRow(0), nullptr);
    ASSERT_NE(controller->getRow(1), nullptr);
    EXPECT_EQ(controller->getRow(0)->getChildCount(), 5);
    EXPECT_EQ(controller->getRow(1)->getChildCount(), 4);
    for (int32_t p = 0; p < 5; ++p) {
        UView* slot = slotView(0, p);
        // Insert views are offset by one from their slots, so view p is checked against slot p +
        // 1. The send loop below uses p unchanged.
        EXPECT_NE(controlOf(slot, controller->getChoice(0, p + 1)), nullptr) << "insert view " << p;
        EXPECT_NE(controlOf(slot, &channel->getInsertOnValue(p + 1)), nullptr) << "insert view " << p;
        EXPECT_NE(controlOf(slot, controller->getEditSwitch(0, p + 1)), nullptr) << "insert view " << p;
    }
    for (int32_t p = 0; p < 4; ++p) {
        UView* slot = slotView(1, p);
        EXPECT_NE(controlOf(slot, controller->getChoice(1, p)), nullptr) << "send view " << p;
        EXPECT_NE(controlOf(slot, &channel->getSendOnValue(p)), nullptr) << "send view " << p;
        EXPECT_NE(controlOf(slot, controller->getEditSwitch(1, p)), nullptr) << "send view " << p;
    }
    // Slot names asked after the rows refer to the last slot built (insert 5, the skin's
    // inserts come last); a send's name then has no slot of its own.
    EXPECT_EQ(controller->getCurrentSlot(), 5);
    // A name without a number resolves through the current slot, here insert 5.
    EXPECT_EQ(controller->getValue("insertOn"), &channel->getInsertOnValue(5));
    EXPECT_EQ(controller->getValue("insert"), controller->getChoice(0, 5));
    EXPECT_EQ(controller->getValue("sendEdit"), nullptr);
    EXPECT_EQ(controller->getValue("send"), nullptr);
}

TEST_F(MidiTrackInspectorTest, TheDelayIsMillisecondsWithinTwoSecondsEitherWay)
{
    auto* delay = dynamic_cast<UFloatValue*>(controller->getValue("delay"));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->getValue(), 0);
    struct Case {
        float typed;
        double seconds;
    };
    // Typed milliseconds are divided by 1000 and limited to two seconds: 12.5 gives 0.0125, while
    // -2000.5 gives -2.0. The values at 1999.99 lie just inside the limit and must pass unchanged,
    // which the tolerance of 1e-7 can tell from 2.0.
    for (const Case& c : {Case{12.5f, 0.0125}, Case{-2000.0f, -2.0}, Case{-2000.5f, -2.0}, Case{-1999.99f, -1.99999},
                          Case{2000.0f, 2.0}, Case{1999.99f, 1.99999}, Case{2000.5f, 2.0}}) {
        delay->changeFloatValue(c.typed);
        EXPECT_NEAR(track->getDelay(), c.seconds, 1e-7) << c.typed;
    }
    CmStr shown;
    delay->changeFloatValue(12.5f);
    // The text has two fixed decimals, so 12.5 is shown with a trailing zero.
    delay->getString(shown);
    EXPECT_STREQ(shown.text(), "12.50");
}

TEST_F(MidiTrackInspectorTest, WithoutPatchNamesTheProgramIsTwoNumberBoxesThatSetTheTrack)
{
    ASSERT_NE(openPanel(), nullptr);
    auto* choice = findView<PMidiPresetChoice>(panel);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getMode(), PMidiPresetChoice::kNumbers);
    ASSERT_EQ(choice->getChildCount(), 2);
    UView* bank = choice->getFirstChild();
    UView* program = choice->getLastChild();
    // Width 108: two boxes of 52 with a gap of 4, both a pixel below the top.
    EXPECT_EQ(bank->getFrame(), URect(0, 1, 52, 17));
    EXPECT_EQ(program->getFrame(), URect(56, 1, 108, 17));
    UValue* bankValue = choice->getValue("bank");
    UValue* programValue = choice->getValue("program");
    ASSERT_NE(bankValue, nullptr);
    ASSERT_NE(programValue, nullptr);
    EXPECT_EQ(bankValue->getTag(), PMidiPresetChoice::kBankTag);
    EXPECT_EQ(programValue->getTag(), PMidiPresetChoice::kProgramTag);
    EXPECT_NE(controlOf(bank, bankValue), nullptr);
    EXPECT_NE(controlOf(program, programValue), nullptr);
    // The numbers reach the track as typed, with no offset between box and track. Bank 130 also
    // shows that a bank above 127 is not cut to seven bits.
    bankValue->changeValue(130);
    programValue->changeValue(9);
    EXPECT_EQ(track->getMidiTrack()->getBank(), 130);
    EXPECT_EQ(track->getMidiTrack()->getPatch(), 9);
    // A change made elsewhere shows at the track's next notice.
    track->getMidiTrack()->setPatch(4);
    // Change notices are queued, so the box follows the track once the queue is flushed.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(programValue->getValue(), 4);
}

TEST_F(MidiTrackInspectorTest, AnEffectChosenInASlotIsMadeOnceAndItsEditorEmbedded)
{
    ASSERT_NE(openPanel(), nullptr);
    const int32_t entry = entryOf(kInline);
    ASSERT_GT(entry, 0);
    UView* slot = slotView(0, 1); // insert slot 2
    ASSERT_NE(slot, nullptr);
    const int32_t before = slot->getHeight();
    // Acts as a user's choice in the inspector: the effect is made, the slot and its edit switch
    // go on, and the editor opens.
    controller->getChoice(0, 2)->changeValue(entry);
    // Delivers the channel's notice about the new insert back to the inspector. The count below is
    // taken after this, since a second effect could be made here.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(InlineEffect::made, 1) << "the channel's echo makes no second one";
    ASSERT_NE(channel->getInsert(2), nullptr);
    EXPECT_STREQ(channel->getInsert(2)->getName().text(), kInline);
    EXPECT_EQ(channel->getValue("insertOn2")->getValue(), 1);
    EXPECT_EQ(controller->getEditSwitch(0, 2)->getValue(), 1);
    EXPECT_STREQ(channel->getInsertTypeValue(2).getSelectedName(), kInline) << "the mixer shows it too";
    // The editor is asked for in mode 0 with the channel's name and the slot number as its title.
    // Comparing the whole list also proves that it was opened once.
    const std::string title = std::string("0:") + channel->getName().text() + " Insert 2";
    EXPECT_EQ(InlineEffect::titles, (std::vector<std::string>{title}));
    // The expected height of 50 is worked out from 18, so the test stops here if the skin's slot
    // has another height.
    ASSERT_EQ(before, 18);
    EXPECT_EQ(slot->getHeight(), 50) << "18 + 40 - 9 is odd: one more";
    // "No Effect" switches both off again and takes the editor out.
    controller->getChoice(0, 2)->changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    // An emptied slot holds a placeholder, not null, so code reading the insert has to ask
    // isPlaceholder.
    EXPECT_TRUE(channel->getInsert(2)->isPlaceholder());
    EXPECT_EQ(channel->getValue("insertOn2")->getValue(), 0);
    EXPECT_EQ(controller->getEditSwitch(0, 2)->getValue(), 0);
    EXPECT_EQ(slot->getHeight(), 20) << "50 - 40 + 9 is odd: one more";
    EXPECT_EQ(slot->getChildCount(), 3) << "the slot's own controls stay";
}

TEST_F(MidiTrackInspectorTest, AnEffectChosenInTheMixerIsShownAndClosesTheInlineEditor)
{
    ASSERT_NE(openPanel(), nullptr);
    const int32_t entry = entryOf(kInline);
    ASSERT_GT(entry, 0);
    // This choice is made in the inspector, so slot 3 starts with an embedded editor. Its view is
    // at position 2.
    controller->getChoice(0, 3)->changeValue(entry);
    FDependencies::getTable().flushDeferred(nullptr);
    ASSERT_EQ(InlineEffect::made, 1);
    UView* slot = slotView(0, 2);
    ASSERT_EQ(slot->getChildCount() > 0, true);
    const int32_t embedded = slot->getHeight();
    // The mixer puts the effect into slot 2 itself: the inspector only shows it, and
    // slot 3's inline editor goes when the mixer changes slot 3.
    channel->getInsertTypeValue(2).changeValue(entry);
    channel->getInsertTypeValue(3).changeValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    // One effect was made for slot 3 by the inspector and one for slot 2 by the mixer. A third
    // would mean that the inspector had answered the mixer's notice by making its own.
    EXPECT_EQ(InlineEffect::made, 2) << "the mixer's one, none by the inspector";
    EXPECT_STREQ(controller->getChoice(0, 2)->getSelectedName(), kInline);
    EXPECT_STREQ(controller->getChoice(0, 3)->getSelectedName(), PMidiEffectBase::kNoEffect);
    EXPECT_EQ(controller->getEditSwitch(0, 3)->getValue(), 0);
    EXPECT_LT(slot->getHeight(), embedded);
    EXPECT_EQ(slot->getChildCount(), 3) << "only the editor went";
}

TEST_F(MidiTrackInspectorTest, EmbeddingGrowsTheSlotToAnEvenHeightAndRemovalShrinksIt)
{
    ASSERT_NE(openPanel(), nullptr);
    const int32_t entry = entryOf(kInline);
    ASSERT_GT(entry, 0);
    controller->getChoice(0, 1)->changeValue(entry);
    UValue* edit = controller->getEditSwitch(0, 1);
    // Choosing the effect has already opened its editor, so it is closed again to let the loop
    // start from a slot without one.
    edit->changeValue(0);
    URowColumn* row = controller->getRow(0);
    UView* slot = slotView(0, 0);
    ASSERT_NE(slot, nullptr);
    struct Case {
        int32_t editor;
        int32_t embedded;
        int32_t removed;
    };
    // Growth is the editor's height less an overlap of 9, and an odd result is raised by one.
    // Editor 100: 20 + 100 - 9 = 111, so 112; on removal 112 - 100 + 9 = 21, so 22. Editor 99: 110
    // is even already, and removal gives 20 again. The rounding means that a slot need not return
    // to its first height.
    for (const Case& c : {Case{99, 110, 20}, Case{100, 112, 22}, Case{9, 20, 20}, Case{10, 22, 22}}) {
        URect frame = slot->getFrame();
        // Each case starts from a height of 20, because the one before may have left 22.
        frame.bottom = frame.top + 20;
        row->setChildFrame(slot, frame, false);
        const int32_t children = slot->getChildCount();
        InlineEffect::editorHeight = c.editor;
        // The editor's height is read when the editor is opened, so it has to be set before the
        // switch goes on.
        edit->changeValue(1);
        EXPECT_EQ(slot->getHeight(), c.embedded) << c.editor;
        // The editor starts above the slot's former bottom edge by the overlap, which is why the
        // slot grows by less than the editor's height.
        EXPECT_EQ(slot->getLastChild()->getFrame().top, 20 - PMidiTrackController::kEditorOverlap) << c.editor;
        edit->changeValue(0);
        EXPECT_EQ(slot->getHeight(), c.removed) << c.editor;
        EXPECT_EQ(slot->getChildCount(), children) << c.editor;
    }
    // The slot view below moved with it.
    EXPECT_EQ(slotView(0, 1)->getFrame().top, slot->getFrame().bottom + row->getSpacingY());
}

TEST_F(MidiTrackInspectorTest, TheEditSwitchesAreSavedInOrderAndRestoredWithoutOpeningEditors)
{
    controller->getEditSwitch(0, 1)->setValue(1);
    controller->getEditSwitch(0, 3)->setValue(1);
    FAttributes saved;
    ASSERT_TRUE(controller->saveState(saved));
    std::vector<int64_t> inserts, sends;
    // Each call returns the next entry of the list and false at its end, so these loops leave both
    // lists read to the end.
    for (int64_t v = 0; saved.getNextInt("InsertEdit", v);)
        inserts.push_back(v);
    for (int64_t v = 0; saved.getNextInt("SendEdit", v);)
        sends.push_back(v);
    // The place in the list is the slot number: 1 and 3 are on. The list has six entries, 0 to 5,
    // although the panel shows slots 1 to 5.
    EXPECT_EQ(inserts, (std::vector<int64_t>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(sends, (std::vector<int64_t>{0, 0, 0, 0}));
    // Cleared first, so the switches can be on afterwards only through loadState.
    controller->getEditSwitch(0, 1)->setValue(0);
    controller->getEditSwitch(0, 3)->setValue(0);
    ASSERT_TRUE(controller->loadState(saved));
    EXPECT_EQ(controller->getEditSwitch(0, 1)->getValue(), 1);
    EXPECT_EQ(controller->getEditSwitch(0, 3)->getValue(), 1);
    // Restoring sets the switches without asking the effect for an editor.
    EXPECT_TRUE(InlineEffect::titles.empty());
    // Restored twice: the lists were rewound.
    ASSERT_TRUE(controller->loadState(saved));
    EXPECT_EQ(controller->getEditSwitch(0, 3)->getValue(), 1);
}

TEST_F(MidiTrackInspectorTest, EveryActionIsHandledAndOnlyTheThreeChangeTheTrack)
{
    struct Case {
        const char* action;
        const char* changed;
    };
    // "Transpose" has no value to toggle: it must be reported as handled and leave all three
    // values alone.
    for (const Case& c : {Case{"Solo", "solo"}, Case{"Mute", "mute"}, Case{"Record Enable", "recordEnable"},
                          Case{"Transpose", nullptr}}) {
        // Taken anew for each case, since the toggles of earlier cases stay in force.
        std::vector<int32_t> before;
        for (const char* name : {"solo", "mute", "recordEnable"})
            before.push_back(controller->getValue(name)->getValue());
        auto* action = new GAction("Track", c.action);
        FMessage message(kActionPerform);
        message.setObject("Action", action, 0);
        EXPECT_TRUE(controller->handleMessage(&message)) << c.action;
        // The test created the action and gives up its own reference once the message has been
        // handled.
        action->release();
        int32_t i = 0;
        // The names must be in the same order as in the loop above, because the saved values are
        // matched by index.
        for (const char* name : {"solo", "mute", "recordEnable"}) {
            const bool toggled = controller->getValue(name)->getValue() != before[size_t(i++)];
            // All three values are checked, so an action that also toggled a second one would
            // fail. For a null name the && stops before a string is built from it.
            EXPECT_EQ(toggled, c.changed && std::string(c.changed) == name) << c.action << " / " << name;
        }
    }
}

// "Musical" switched off gives the track's node the Seconds time base as one undo step
// "Toggle Timebase": the part stays where it played, over the same time; undone, the track
// is musical again with the part at its ticks. Switched on again, it is musical.
TEST_F(MidiTrackInspectorTest, TheTimeBaseSwitchTogglesTheTracksTimeBaseAsOneStep)
{
    UValue* timeType = controller->getValue("timeType");
    ASSERT_NE(timeType, nullptr);
    // A new track is linear: "Musical" switched on makes its (empty) node musical.
    EXPECT_EQ(timeType->getValue(), track->getNode()->getDomain().getId() == kDomainMusical ? 1 : 0);
    // Done while the node is still empty, so no part is converted here.
    if (timeType->getValue() == 0)
        timeType->changeValue(1);
    ASSERT_EQ(track->getNode()->getDomain().getId(), kDomainMusical);
    // Created after the node has become musical, so the start of 1920 and length of 960 are ticks.
    auto* part = new MMidiPartEvent("Part", track->getDomain());
    part->setStart(1920.0);
    part->setLength(960.0);
    track->getNode()->addEvent(part);
    const MContext project(root);
    // The global position and length are the reference: the numbers stored in the part change with
    // the time base, but these must not.
    const double start = MContext(project, track).eventStartToGlobal(part);
    const double length = MContext(project, track).eventLengthToGlobal(part);
    GActionProcessor* history = root->getActionProcessor();
    // Counted after the preparation above, so a step left by that first switch is not included.
    const int32_t steps = history->countUndoActions();

    timeType->changeValue(0);
    EXPECT_EQ(track->getNode()->getDomain().getId(), kDomainSeconds);
    EXPECT_EQ(timeType->getValue(), 0);
    EXPECT_NEAR(MContext(project, track).eventStartToGlobal(part), start, 1e-6);
    EXPECT_NEAR(MContext(project, track).eventLengthToGlobal(part), length, 1e-6);
    // Checks that the part was really converted; an unchanged 1920 would now be read as seconds.
    EXPECT_NE(part->getStart(), 1920.0) << "the part's start is in seconds now";
    ASSERT_EQ(history->countUndoActions(), steps + 1);
    EXPECT_STREQ(history->getUndoAction()->getDescription().text(), "Toggle Timebase");

    history->undo();
    EXPECT_EQ(track->getNode()->getDomain().getId(), kDomainMusical);
    // Undo brings back the exact tick values, so the comparison is much tighter than after a
    // conversion.
    EXPECT_DOUBLE_EQ(part->getStart(), 1920.0);
    EXPECT_DOUBLE_EQ(part->getLength(), 960.0);
    // The node's notice arrives from the idle pass.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(timeType->getValue(), 1) << "the switch follows the node";

    // Two switches, two steps. The undone step no longer counts, so the history goes from steps to
    // steps + 2.
    timeType->changeValue(0);
    timeType->changeValue(1);
    EXPECT_EQ(track->getNode()->getDomain().getId(), kDomainMusical);
    // This time the ticks come from converting to seconds and back, so a small rounding error is
    // allowed.
    EXPECT_NEAR(part->getStart(), 1920.0, 1e-6);
    EXPECT_EQ(history->countUndoActions(), steps + 2);
}

TEST_F(MidiTrackInspectorTest, AControllerMadeByItsClassHasNoSlotsAndAsksNothing)
{
    // Made without a track, so there is no channel to take values or slots from. The queries must
    // answer with zero, true or null.
    auto* bare = new PMidiTrackController;
    EXPECT_EQ(bare->getSlotCount(0), 0);
    EXPECT_TRUE(bare->isSlotEmpty(0, 0));
    EXPECT_EQ(bare->getEditSwitch(0, 1), nullptr);
    EXPECT_EQ(bare->getValue("insertOn"), nullptr);
    EXPECT_EQ(bare->getValue("channel"), nullptr);
    FAttributes state;
    // Saving succeeds with nothing to save and leaves no "InsertEdit" list behind, as the failed
    // read below shows.
    EXPECT_TRUE(bare->saveState(state));
    int64_t v = 0;
    EXPECT_FALSE(state.getNextInt("InsertEdit", v));
    bare->release();
}

}} // namespace
} // namespace lumetra
