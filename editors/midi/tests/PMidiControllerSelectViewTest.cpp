// The lane selector column over real lanes of a note display with a MIDI part, and the
// controller menu setup dialog's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editors/midi/PCtrlSetupDialog.h"
#include "editors/midi/PMidiControllerSelectView.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValueBox.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Both pointers are borrowed, normally from a set on a test's stack. Null means no bit is cleared
// or set, and TearDown resets them so that no later test reads a set that has gone.
CmBitSet* gDialogHides = nullptr;  // the bits the stand-in dialog clears
CmBitSet* gDialogShows = nullptr;  // and sets
int32_t gDialogRuns = 0;

// Takes the place of the modal dialog through setSetupRunner, so choosing "Setup..." returns at
// once. It edits the caller's set in place and answers whether any bit ended up different. A bit
// in both global sets ends up set, because showing comes after hiding.
bool standInDialog(CmBitSet& set)
{
    ++gDialogRuns;
    // The copy has to be taken before the loop. Hiding a bit that was already clear then counts as
    // no change, and the answer is false.
    const CmBitSet before = set;
    for (int32_t c = 0; c < 128; ++c) {
        if (gDialogHides && gDialogHides->test(c))
            set.clear(c);
        if (gDialogShows && gDialogShows->test(c))
            set.set(c);
    }
    return set != before;
}

// Keeps lanes and columns in step: the n-th call of column() fills lanes[n] and columns[n], and
// the tests rely on that pairing when they check a lane by index.
class SelectColumnTest : public MidiViewerTest {
protected:
    void SetUp() override
    {
        MidiViewerTest::SetUp();
        // The controller set belongs to PMidiSetup::get() and outlives a test. Building a column
        // can also add used controllers to it, so each test starts from an empty set and lists
        // what it needs.
        listOnly({});
        gDialogRuns = 0;
        PMidiControllerSelectView::setSetupRunner(&standInDialog);
    }
    void TearDown() override
    {
        // Columns go first because each was built on a lane pointer. The lanes then drop their
        // contexts before they are released, and the base fixture, which owns the view they refer
        // to, is torn down last.
        for (PMidiControllerSelectView* column : columns)
            column->release();
        for (PMidiControllerView* lane : lanes) {
            lane->removeAllContexts();
            lane->release();
        }
        // The runner is static and would otherwise stay in force for tests outside this fixture.
        PMidiControllerSelectView::setSetupRunner(nullptr);
        gDialogHides = gDialogShows = nullptr;
        MidiViewerTest::TearDown();
    }
    static void listOnly(std::initializer_list<int32_t> controllers)
    {
        // A reference, not a copy: the edits below change the set that the columns read.
        CmBitSet& set = PMidiSetup::get().getControllerSet();
        set.clearAll();
        for (int32_t c : controllers)
            set.set(c);
    }
    // The lane gets its part before the column is built, since the column looks at the part's
    // events for its used marks. A test that wants marks must therefore place its events before
    // calling this.
    PMidiControllerSelectView* column(int32_t kind, int32_t number)
    {
        auto* lane = new PMidiControllerView(view);
        lane->setFrame(URect(0, 0, 400, 80), false);
        lane->addContext(partContext);
        lanes.push_back(lane);
        auto* made = new PMidiControllerSelectView(URect(0, 0, 50, 80), lane, kind, number);
        columns.push_back(made);
        return made;
    }
    static std::vector<std::string> items(PMidiControllerSelectView* c)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < c->getMenuValue()->countStrings(); ++i)
            out.emplace_back(c->getMenuValue()->getStringAt(i));
        return out;
    }
    // Expected names come from the same function that turns a number into text, so the tests check
    // order and marks without fixing the wording of a controller name.
    static std::string controllerText(int32_t c)
    {
        CmStr text;
        PControllerValue::textFor(c, text);
        return text.text();
    }
    // Goes through changeValue, as a pick by the user would, so the column reacts by switching its
    // lane or running the setup. The argument is an item index, not a controller number.
    static void choose(PMidiControllerSelectView* c, int32_t item) { c->getMenuValue()->changeValue(item); }
    std::vector<PMidiControllerView*> lanes;
    std::vector<PMidiControllerSelectView*> columns;
};

TEST_F(SelectColumnTest, TheMenuListsTheKindsTheListedControllersInNumberOrderASeparatorAndSetup)
{
    // Given out of order on purpose: the menu has to come out as 1, 7, 64 whatever the order in
    // which the bits were set.
    listOnly({64, 1, 7});
    PMidiControllerSelectView* c = column(PMidiControllerView::kController, 7);
    EXPECT_EQ(items(c), (std::vector<std::string>{"Velocity", "Pitchbend", "Aftertouch", "Poly Pressure",
                                                  "Program Change", "System Exclusive", controllerText(1),
                                                  controllerText(7), controllerText(64), "~-~", "Setup..."}));
    // 6 + the one listed controller below 7.
    EXPECT_EQ(c->getMenuValue()->getValue(), 7);
    EXPECT_EQ(lanes[0]->getLaneKind(), PMidiControllerView::kController);
    EXPECT_EQ(lanes[0]->getNumber(), 7);
    // Moves the lane to velocity first, so that selectKind has something to change and cannot pass
    // by leaving things as they were.
    choose(c, 0);
    c->selectKind(PMidiControllerView::kController, 7);
    EXPECT_EQ(c->getMenuValue()->getValue(), 7);
    EXPECT_EQ(lanes[0]->getNumber(), 7);
    // An unlisted controller is item 0 for selectKind.
    c->selectKind(PMidiControllerView::kController, 8);
    EXPECT_EQ(c->getMenuValue()->getValue(), 0);
    EXPECT_EQ(lanes[0]->getLaneKind(), PMidiControllerView::kVelocity);
}

// Items 0 to 5 are the kinds, where the number plays no part (3 with 60 is still item 3). A listed
// controller is at 6 plus the count of listed ones below it: 126 has 0 and 1 below, which gives 8.
// An unknown kind, an unlisted number or one outside 0 to 127 gives -1.
TEST_F(SelectColumnTest, MenuIndexesOfKindsAndControllersAtTheEdgesOfTheRange)
{
    listOnly({0, 1, 126, 127});
    PMidiControllerSelectView* c = column(PMidiControllerView::kVelocity, 0);
    struct Case {
        int32_t kind, number, item;
    } cases[] = {
        {0, 0, 0},   {3, 60, 3},  {5, 0, 5},   {-1, 0, -1}, {7, 0, -1},  {6, 0, 6},
        {6, 1, 7},   {6, 2, -1},  {6, 126, 8}, {6, 127, 9}, {6, 128, -1}, {6, -1, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->menuIndexFor(k.kind, k.number), k.item) << k.kind << "/" << k.number;
}

// The lane and its menu can disagree here. The lane keeps number 20, while the menu value, which
// has no item for it, stays at 0 until showLaneItem moves it to 6.
TEST_F(SelectColumnTest, AnUnlistedUnusedControllerShowsNoItem)
{
    listOnly({1});
    PMidiControllerSelectView* c = column(PMidiControllerView::kController, 20);
    EXPECT_EQ(c->menuIndexFor(PMidiControllerView::kController, 20), -1);
    EXPECT_EQ(c->getMenuValue()->getValue(), 0) << "the menu value keeps its first item: nothing was chosen";
    EXPECT_EQ(lanes[0]->getNumber(), 20);
    // showLaneItem shows the first controller place for it.
    c->showLaneItem(c->getMenuValue());
    EXPECT_EQ(c->getMenuValue()->getValue(), 6);
    EXPECT_FALSE(PMidiSetup::get().getControllerSet().test(20)) << "unused, so not added";
}

// Building the column merges the part's controllers into the shared set, so 11 gets an item though
// only 1 was listed. Two events of controller 11 still give one item and one mark.
TEST_F(SelectColumnTest, UsedControllersJoinTheMenuSetAndUsedKindsAreMarkedButNeverVelocity)
{
    listOnly({1});
    note(0.0, 1.0, 60);
    place(new MMidiController(11, 40), 1.0);
    place(new MMidiController(11, 50), 2.0);
    place(new MMidiPitchBend(0, 64), 1.5);
    place(new MMidiPolyPressure(62, 10), 2.5);
    PMidiControllerSelectView* c = column(PMidiControllerView::kVelocity, 0);
    EXPECT_TRUE(PMidiSetup::get().getControllerSet().test(11));
    EXPECT_TRUE(c->getUsedControllers().test(11));
    EXPECT_FALSE(c->getUsedControllers().test(1));
    // Bit n stands for kind n: pitch bend is bit 1 and poly pressure bit 3, so the mask is 10. The
    // note leaves bit 0 clear, and controllers are reported through getUsedControllers instead.
    EXPECT_EQ(c->getUsedKindsMask(), (1 << 1) | (1 << 3));
    EXPECT_EQ(items(c), (std::vector<std::string>{"Velocity", "Pitchbend *", "Aftertouch", "Poly Pressure *",
                                                  "Program Change", "System Exclusive", controllerText(1),
                                                  controllerText(11) + " *", "~-~", "Setup..."}));
}

// Covers the three kinds that the test above leaves unmarked. Their bits 2, 4 and 5 add up to 52,
// and each mark must land on the item with the same index.
TEST_F(SelectColumnTest, EveryKindMarksItsOwnItem)
{
    const uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
    place(new MMidiAfterTouch(30), 0.5);
    place(new MMidiProgramChange(4), 0.7);
    place(new MMidiSysex(sysex, 3), 0.9);
    PMidiControllerSelectView* c = column(PMidiControllerView::kVelocity, 0);
    EXPECT_EQ(c->getUsedKindsMask(), (1 << 2) | (1 << 4) | (1 << 5));
    const std::vector<std::string> shown = items(c);
    EXPECT_EQ(shown[2], "Aftertouch *");
    EXPECT_EQ(shown[4], "Program Change *");
    EXPECT_EQ(shown[5], "System Exclusive *");
}

// SetUp left the set empty, so the separator follows the six kinds directly: items 0 to 5, the
// separator at 6 and the setup at 7. Each listed controller moves both down by one.
TEST_F(SelectColumnTest, WithNoControllerListedSetupIsItemSeven)
{
    PMidiControllerSelectView* c = column(PMidiControllerView::kPitchBend, 0);
    ASSERT_EQ(items(c).size(), 8u);
    EXPECT_EQ(items(c)[6], "~-~");
    EXPECT_EQ(items(c)[7], "Setup...");
    choose(c, 6);
    EXPECT_EQ(gDialogRuns, 0) << "the separator does nothing";
    EXPECT_EQ(lanes[0]->getLaneKind(), PMidiControllerView::kPitchBend);
    choose(c, 7);
    EXPECT_EQ(gDialogRuns, 1);
    // "Setup..." is a command and not a lane state, so the menu value must go back from 7 to 1,
    // the item for pitch bend.
    EXPECT_EQ(c->getMenuValue()->getValue(), 1) << "the menu shows the lane's item again";
}

TEST_F(SelectColumnTest, ChoosingAnItemSetsTheLaneAndShowsItsControls)
{
    listOnly({7, 64});
    PMidiControllerSelectView* c = column(PMidiControllerView::kVelocity, 0);
    EXPECT_FALSE(c->getNumberLabel()->getFlags() & UView::kVisible);
    EXPECT_EQ(c->getNoteBox()->getParent(), nullptr);
    struct Case {
        int32_t item, kind, number;
        bool label, noteField;
    } cases[] = {
        // A velocity lane's note field starts at middle C.
        {1, 1, 0, false, false}, {2, 2, 0, false, false}, {3, 3, 60, false, true}, {4, 4, 0, false, false},
        {5, 5, 0, false, false}, {6, 6, 7, true, false},  {7, 6, 64, true, false}, {0, 0, 0, false, false},
    };
    // The cases run in order on one column, so each also checks that the controls of the one
    // before are gone: item 4 has to take out the note field that item 3 brought in. Reordering
    // them would weaken that check.
    for (const Case& k : cases) {
        choose(c, k.item);
        EXPECT_EQ(lanes[0]->getLaneKind(), k.kind) << "item " << k.item;
        EXPECT_EQ(lanes[0]->getNumber(), k.number) << "item " << k.item;
        EXPECT_EQ((c->getNumberLabel()->getFlags() & UView::kVisible) != 0, k.label) << "item " << k.item;
        // The note field is shown by attaching it to the column and hidden by detaching it,
        // whereas the number label stays attached and only changes its visible flag. Hence the two
        // different checks.
        EXPECT_EQ(c->getNoteBox()->getParent() == c, k.noteField) << "item " << k.item;
        EXPECT_EQ(c->getNoteMenu()->getParent() == c, k.noteField) << "item " << k.item;
    }
    choose(c, 7);
    EXPECT_STREQ(c->getNumberLabel()->getName().text(), "(64)");
}

TEST_F(SelectColumnTest, ThePolyPressureNoteFieldSetsTheLanesNoteAndStartsAtSixtyOnlyForANegativeNote)
{
    struct Case {
        int32_t number, shown;
    } cases[] = {{-1, 60}, {0, 0}, {1, 1}, {127, 127}};
    // Note 0 is a valid key and must stay 0. Only -1, meaning no note yet, is replaced by 60.
    for (const Case& k : cases) {
        PMidiControllerSelectView* c = column(PMidiControllerView::kPolyPressure, k.number);
        EXPECT_EQ(c->getNoteValue()->getValue(), k.shown) << k.number;
        EXPECT_EQ(c->getNoteBox()->getParent(), c);
    }
    // The last column made is the one for note 127, and its lane is lanes.back().
    PMidiControllerSelectView* c = columns.back();
    c->getNoteValue()->changeValue(40);
    EXPECT_EQ(lanes.back()->getNumber(), 40);
    // A lane of another kind does not follow its note field.
    choose(c, 1);
    c->getNoteValue()->changeValue(41);
    EXPECT_EQ(lanes.back()->getLaneKind(), PMidiControllerView::kPitchBend);
    // The field kept 41 while the lane showed pitch bend. Returning to poly pressure hands that
    // note to the lane, not the 40 it had before.
    choose(c, 3);
    EXPECT_EQ(lanes.back()->getNumber(), 41);
}

// Key 64 is placed twice and must be listed once. Keys 0 and 127 check that both ends of the range
// are kept.
TEST_F(SelectColumnTest, TheNoteMenuListsTheDistinctPolyPressureKeysAscending)
{
    for (int32_t key : {64, 12, 64, 0, 127})
        place(new MMidiPolyPressure(key, 5), 0.1 * key);
    place(new MMidiController(12, 5), 0.3);
    PMidiControllerSelectView* c = column(PMidiControllerView::kPolyPressure, 12);
    EXPECT_EQ(c->getNoteMenu()->pressureKeys(), (std::vector<int32_t>{0, 12, 64, 127}));
    // A disabled note pops nothing up: the press changes nothing.
    c->getNoteValue()->setEnabled(false);
    // The press still answers true, so it counts as handled although no menu opens.
    EXPECT_TRUE(c->getNoteMenu()->onMouseDown(UPoint(2, 2)));
    EXPECT_EQ(lanes.back()->getNumber(), 12);
}

TEST_F(SelectColumnTest, TheNoteMenuOfAPartWithoutPolyPressureOpensNothing)
{
    PMidiControllerSelectView* c = column(PMidiControllerView::kPolyPressure, 50);
    EXPECT_TRUE(c->getNoteMenu()->pressureKeys().empty());
    EXPECT_TRUE(c->getNoteMenu()->onMouseDown(UPoint(2, 2)));
    EXPECT_EQ(c->getNoteValue()->getValue(), 50);
    // A note menu outside a column has no lane to ask.
    auto* loose = new UPolyPressOptionMenu(URect(0, 0, 15, 15), PMidiControllerSelectView::kNoteMenuStyle, nullptr);
    EXPECT_TRUE(loose->pressureKeys().empty());
    loose->release();
}

// One dialog run must update four columns. Two lanes lose their controller and fall back to
// velocity, one keeps its controller at a new item, and the pitch bend lane is untouched.
TEST_F(SelectColumnTest, HidingTheLanesControllerSwitchesItToVelocityAndTheOtherColumnsFollowTheirData)
{
    listOnly({1, 7, 64});
    PMidiControllerSelectView* running = column(PMidiControllerView::kController, 7);
    PMidiControllerSelectView* hiddenToo = column(PMidiControllerView::kController, 7);
    PMidiControllerSelectView* moved = column(PMidiControllerView::kController, 64);
    PMidiControllerSelectView* bend = column(PMidiControllerView::kPitchBend, 0);
    // With 1, 7 and 64 listed, 64 has two below it: 6 + 2 = 8. After 1 and 7 are hidden it has
    // none and drops to 6.
    ASSERT_EQ(moved->getMenuValue()->getValue(), 8);
    CmBitSet hide(128);
    hide.set(7);
    hide.set(1);
    gDialogHides = &hide;
    choose(running, 10); // "Setup..." with three listed
    EXPECT_EQ(gDialogRuns, 1);
    EXPECT_EQ(lanes[0]->getLaneKind(), PMidiControllerView::kVelocity);
    EXPECT_EQ(running->getMenuValue()->getValue(), 0);
    EXPECT_EQ(lanes[1]->getLaneKind(), PMidiControllerView::kVelocity);
    EXPECT_EQ(hiddenToo->getMenuValue()->getValue(), 0);
    // Controller 64 is now the only one listed: item 6, still controller 64.
    EXPECT_EQ(moved->getMenuValue()->getValue(), 6);
    EXPECT_EQ(lanes[2]->getLaneKind(), PMidiControllerView::kController);
    EXPECT_EQ(lanes[2]->getNumber(), 64);
    EXPECT_EQ(bend->getMenuValue()->getValue(), 1);
    EXPECT_EQ(lanes[3]->getLaneKind(), PMidiControllerView::kPitchBend);
    // Six kinds, one remaining controller, the separator and the setup make 9 items, in every
    // column and not just the one that ran the dialog.
    for (PMidiControllerSelectView* c : columns)
        EXPECT_EQ(items(c).size(), 9u);
}

TEST_F(SelectColumnTest, AnUnchangedSetupTellsNoOtherColumn)
{
    // Registers as a controller listener, just where the other columns would hear of a change, and
    // counts only the setup message.
    struct Probe : CmObject {
        bool handleMessage(FMessage* message) override
        {
            heard += message && message->is(PMidiControllerSelectView::kSetupChangedMessage) ? 1 : 0;
            return true;
        }
        int32_t heard = 0;
    } probe;
    PMidiSetup::get().addControllerListener(&probe);
    listOnly({7});
    PMidiControllerSelectView* running = column(PMidiControllerView::kController, 7);
    choose(running, 8);
    EXPECT_EQ(gDialogRuns, 1);
    EXPECT_EQ(probe.heard, 0);
    EXPECT_EQ(running->getMenuValue()->getValue(), 6);
    EXPECT_EQ(lanes[0]->getNumber(), 7);
    CmBitSet show(128);
    show.set(9);
    gDialogShows = &show;
    // The setup is still item 8, since the first run added nothing. Showing 9 is a real change and
    // sends exactly one message.
    choose(running, 8);
    EXPECT_EQ(probe.heard, 1);
    // The probe is on the stack, so it has to leave the listeners before it goes out of scope.
    PMidiSetup::get().removeControllerListener(&probe);
}

TEST_F(SelectColumnTest, ShowingAControllerAddsItsItemAndTheOthersKeepTheirControllers)
{
    listOnly({7, 64});
    PMidiControllerSelectView* running = column(PMidiControllerView::kVelocity, 0);
    PMidiControllerSelectView* other = column(PMidiControllerView::kController, 64);
    CmBitSet show(128);
    show.set(10);
    gDialogShows = &show;
    // Two controllers are listed, so the setup is item 9. Controller 10 then goes in between 7 and
    // 64: 7 stays at 6, 10 takes 7 and 64 moves to 8.
    choose(running, 9);
    EXPECT_EQ(other->getMenuValue()->getValue(), 8) << "64 moved one place down";
    EXPECT_EQ(lanes[1]->getNumber(), 64);
    EXPECT_EQ(items(other)[7], controllerText(10));
    EXPECT_EQ(running->getMenuValue()->getValue(), 0);
}

TEST_F(SelectColumnTest, TheFirstPolyPressureLaneFollowsTheDisplaysNoteSource)
{
    auto* source = new PMidiNoteValue(50);
    // A display that offers a note value of its own for poly pressure. It holds a plain pointer,
    // so the test keeps the value alive until the display is released.
    class SourceViewer : public RowViewer {
    public:
        using RowViewer::RowViewer;
        CmObject* getPolyPressureNoteSource() const override { return source; }
        PMidiNoteValue* source = nullptr;
    };
    auto* display = new SourceViewer(URect(0, 0, 400, 512), nullptr, nullptr);
    // Set before any column is built, because the columns ask the display for its note source.
    display->source = source;
    display->addContext(partContext);
    std::vector<PMidiControllerView*> own;
    std::vector<PMidiControllerSelectView*> made;
    // The pitch bend lane comes first to show that "first" is counted among the poly-pressure
    // lanes and not among all lanes of the display.
    for (int32_t kind : {PMidiControllerView::kPitchBend, PMidiControllerView::kPolyPressure,
                         PMidiControllerView::kPolyPressure}) {
        auto* lane = new PMidiControllerView(display);
        lane->addContext(partContext);
        own.push_back(lane);
        made.push_back(new PMidiControllerSelectView(URect(0, 0, 50, 80), lane, kind, 30));
    }
    EXPECT_EQ(made[1]->getNoteSource(), source);
    source->changeValue(72);
    // The change reaches dependents through deferred messages. Flushing delivers them now, without
    // which the checks below could run too early.
    FDependencies::getTable().flushDeferred(source);
    EXPECT_EQ(own[1]->getNumber(), 72);
    EXPECT_EQ(made[1]->getNoteValue()->getValue(), 72);
    EXPECT_EQ(own[2]->getNumber(), 30) << "only the first poly-pressure lane follows";
    EXPECT_EQ(own[0]->getLaneKind(), PMidiControllerView::kPitchBend);
    for (auto* c : made)
        c->release();
    for (auto* lane : own) {
        lane->removeAllContexts();
        lane->release();
    }
    display->removeAllContexts();
    display->release();
    source->release();
}

// Creation by name needs each class to build without arguments and to report the very name it was
// registered under.
TEST_F(SelectColumnTest, TheClassesAreRegisteredByName)
{
    for (const char* name : {"PMidiControllerSelectView", "PCtrlSetupDialog", "UPolyPressOptionMenu"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
}

// --- The setup dialog ---------------------------------------------------------------------------

class CtrlSetupDialogTest : public SelectColumnTest {
protected:
    // Turns the rows' text back into controller numbers, so the lists are compared by number and
    // not by name.
    static std::vector<int32_t> numbers(UStringList* list)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list->getCount(); ++i)
            out.push_back(PControllerValue::parse(list->getItem(i).text()));
        return out;
    }
    // Plays the part of a button click: the dialog tells its buttons apart by tag and acts on a
    // value of 1. update is called directly, so no real button or window is needed.
    static void press(PCtrlSetupDialog* dialog, int32_t tag)
    {
        UIntValue button(0, 1);
        button.setTag(tag);
        button.setValue(1);
        dialog->update(&button, UValue::kHintChanged);
    }
    // Rows shift whenever controllers are moved, so a row has to be looked up anew after each
    // press. An absent controller gives -1.
    static int32_t rowOf(UStringList* list, int32_t controller)
    {
        for (int32_t i = 0; i < list->getCount(); ++i)
            if (PControllerValue::parse(list->getItem(i).text()) == controller)
                return i;
        return -1;
    }
};

TEST_F(CtrlSetupDialogTest, TheListsSplitTheControllersInNumberOrder)
{
    CmBitSet set(128);
    for (int32_t c : {0, 7, 127})
        set.set(c);
    auto* dialog = new PCtrlSetupDialog(&set);
    EXPECT_EQ(dialog->getWidth(), 300);
    EXPECT_EQ(dialog->getHeight(), 250);
    EXPECT_EQ(numbers(dialog->getInMenuList()), (std::vector<int32_t>{0, 7, 127}));
    // The two lists share out all 128 controllers: three are in the menu, so 125 are hidden. With
    // 0 and 127 taken, the hidden ones run from 1 to 126.
    ASSERT_EQ(dialog->getHiddenList()->getCount(), 125);
    EXPECT_EQ(numbers(dialog->getHiddenList()).front(), 1);
    EXPECT_EQ(numbers(dialog->getHiddenList()).back(), 126);
    EXPECT_FALSE(dialog->isChanged());
    press(dialog, PCtrlSetupDialog::kOkButtonTag);
    EXPECT_FALSE(dialog->isChanged()) << "OK without a move";
    dialog->release();
}

TEST_F(CtrlSetupDialogTest, MovingThreeAndOneIntoTheMenuKeepsBothListsSorted)
{
    CmBitSet set(128);
    set.set(2);
    set.set(64);
    auto* dialog = new PCtrlSetupDialog(&set);
    UStringList* hidden = dialog->getHiddenList();
    // Row 3 is selected before row 1, and the second call adds to the selection instead of
    // replacing it. The result must be in number order all the same.
    hidden->selectRow(rowOf(hidden, 3));
    hidden->selectRow(rowOf(hidden, 1));
    press(dialog, PCtrlSetupDialog::kToMenuTag);
    EXPECT_EQ(numbers(dialog->getInMenuList()), (std::vector<int32_t>{1, 2, 3, 64}));
    const std::vector<int32_t> rest = numbers(hidden);
    // 126 were hidden at first and two moved out, which leaves 124.
    EXPECT_EQ(rest.size(), 124u);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    EXPECT_EQ(rowOf(hidden, 1), -1);
    EXPECT_EQ(rowOf(hidden, 3), -1);
    EXPECT_FALSE(set.test(1)) << "nothing is written before OK";
    press(dialog, PCtrlSetupDialog::kOkButtonTag);
    EXPECT_TRUE(dialog->isChanged());
    for (int32_t c : {1, 2, 3, 64})
        EXPECT_TRUE(set.test(c)) << c;
    EXPECT_EQ(set.countSet(), 4);
    dialog->release();
}

TEST_F(CtrlSetupDialogTest, TheEdgeControllersMoveOutAndBackAndCancelWritesNothing)
{
    CmBitSet set(128);
    for (int32_t c : {0, 1, 126, 127})
        set.set(c);
    auto* dialog = new PCtrlSetupDialog(&set);
    UStringList* menu = dialog->getInMenuList();
    menu->selectRow(rowOf(menu, 0));
    menu->selectRow(rowOf(menu, 127));
    press(dialog, PCtrlSetupDialog::kToHiddenTag);
    EXPECT_EQ(numbers(menu), (std::vector<int32_t>{1, 126}));
    EXPECT_EQ(numbers(dialog->getHiddenList()).front(), 0);
    EXPECT_EQ(numbers(dialog->getHiddenList()).back(), 127);
    // Moves act on the dialog's working set at once. The caller's set changes only on OK, which is
    // why it still counts four bits after the cancel.
    EXPECT_FALSE(dialog->getWorkingSet().test(0));
    EXPECT_FALSE(dialog->getWorkingSet().test(127));
    // A button whose value is 0 does nothing.
    UIntValue released(0, 1);
    released.setTag(PCtrlSetupDialog::kOkButtonTag);
    dialog->update(&released, UValue::kHintChanged);
    EXPECT_FALSE(dialog->isChanged());
    press(dialog, PCtrlSetupDialog::kCancelButtonTag);
    EXPECT_FALSE(dialog->isChanged());
    EXPECT_EQ(set.countSet(), 4);
    dialog->release();
}

}} // namespace
} // namespace lumetra::testing
