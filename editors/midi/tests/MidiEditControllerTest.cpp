// The MIDI edit controller of a key editor's pane in a real editor window on a time edit
// controller: the skin's values, step input and MIDI input that exclude each other and
// switch the input filters, the quantize menu that gives way to "Grid" off a musical
// scale, lane lock and apply, the context menu and its items, and the stored states.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/PMidiStepInput.h"
#include "editors/midi/tests/MidiEditPaneFixture.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "editors/eventframework/MTimeView.h"
#include "framework/GAction.h"
#include "framework/GPreference.h"
#include "framework/GSelection.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/UValueProxy.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "transport/values/TTimeValue.h"
#include "editors/eventframework/TTimeControl.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each test calls open() itself, because that call chooses the key or the drum layout. The helpers
// then drive the pane with the messages a menu or key command would send, and hand back its
// answer: 1 for handled, 0 for not handled, and -1 from a toggle whose input object does not exist
// yet.
class MidiEditControllerTest : public MidiEditPaneTest {
protected:
    PTimeEditController* makeEditor() override { return new MTimeEditController(); }
    void SetUp() override
    {
        // The studio is made before any test calls open(), so it is already there when a pane
        // first asks for its step input or selection changer.
        MidiEditPaneTest::SetUp();
        // Step input and MIDI input connect their ports through the studio.
        studio = new PStudio();
    }
    void TearDown() override
    {
        // The pane is closed before the studio goes, so inputs that are still connected can let
        // their ports go while the studio exists. The two settings sections are removed last,
        // otherwise the input states and scroll position one test stored would be picked up by the
        // next.
        MidiEditPaneTest::TearDown();
        studio->deactivate();
        studio->clear();
        delete studio;
        for (const char* name : {MMidiEditController::kStepInputSection, MMidiEditController::kSettingsSection})
            FDefaultPool::removeSection(name, 0);
    }
    int32_t perform(const char* category, const char* name)
    {
        // The action is made for this message and set with 1 as the last argument, so the test
        // does not release it. Objects that the test still owns or only borrows are set with 0.
        auto* action = new GAction(category, name);
        FMessage message(kActionPerform);
        message.setObject("Action", action, 1);
        return offerMessage(unit, &message);
    }
    // Looked up by the project's attributes on each call, so it can be used only after open() has
    // made the project.
    PMidiEditSettings* settings() { return getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()); }
    PStudio* studio = nullptr;
    // pitch, note-on velocity, note-off velocity filters and move-insert: enabled or not.
    std::vector<bool> filters()
    {
        PMidiEditSettings* s = settings();
        return {s->getPitchFilter()->isEnabled(), s->getOnVelocityFilter()->isEnabled(),
                s->getOffVelocityFilter()->isEnabled(), s->getMoveInsert()->isEnabled()};
    }
    // Changes that are only queued reach their listeners here. A test that changes the time
    // scale's display domain has to call this before it looks at the result.
    void flush() { FDependencies::getTable().flushDeferred(nullptr); }
    // The context menu for a point in window coordinates: its titles with their enabling.
    std::vector<std::pair<std::string, bool>> menuAt(const UPoint& where)
    {
        // The test keeps its own hold on the menu, set with 0 below, because it reads the items
        // after the message was handled and releases the menu itself. Asking for a menu also makes
        // the controller remember the point, which a later "Remove this Lane" uses.
        auto* menu = new UContextMenu("Pane");
        FMessage message(kContextMenu);
        message.setObject("ContextMenu", menu, 0);
        message.setObject("Where", new UPoint(where), 1);
        EXPECT_EQ(offerMessage(unit, &message), 1);
        std::vector<std::pair<std::string, bool>> items;
        for (int32_t i = 0; i < menu->getMenu()->countItems(); ++i)
            items.emplace_back(menu->getMenu()->getItem(i)->getTitle(), menu->getMenu()->getItem(i)->isEnabled());
        menu->release();
        return items;
    }
    // 0: not handled.
    int32_t chooseTag(int32_t tag)
    {
        FMessage message(UController::kMenuCommandMessage);
        message.setInt("Tag", tag);
        return offerMessage(unit, &message);
    }
    // y counts from the top of the given view and x is fixed at 10. localToWindow converts the
    // point in place, since the context menu message expects window coordinates.
    UPoint windowPointOf(UView* view, int32_t y)
    {
        UPoint p(10, y);
        view->localToWindow(p);
        return p;
    }
};

TEST_F(MidiEditControllerTest, TheTogglesAnswerMinusOneUntilTheSkinAskedForTheirValues)
{
    open(false);
    // Two of the four values are switched on first, so that the all-false result further down
    // proves they were switched off and had not merely started that way.
    settings()->getMoveInsert()->setEnabled(true);
    settings()->getPitchFilter()->setEnabled(true);
    const std::vector<bool> before = filters();
    EXPECT_EQ(perform("Edit", "Toggle Step Input"), -1);
    EXPECT_EQ(perform("Edit", "Toggle MIDI Input"), -1);
    EXPECT_EQ(unit->getStepInput(), nullptr);
    EXPECT_EQ(unit->getSelectionChanger(), nullptr);
    EXPECT_EQ(filters(), before) << "nothing changed";
    // Asking for the value makes step input, off, and disables the filters and move-insert.
    UValue* step = unit->getValue("stepInput");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(unit->getValue("stepInput"), step) << "made once";
    EXPECT_EQ(step->getValue(), 0);
    EXPECT_EQ(filters(), (std::vector<bool>{false, false, false, false}));
    // The flag says that the stored on/off states have not been applied yet. Activating the unit
    // applies them and clears it, and until then a newly made input stays off.
    EXPECT_TRUE(unit->getLaneFlags() & MMidiEditController::kInputStatePending);
    EXPECT_EQ(perform("Edit", "Toggle Step Input"), 1);
    EXPECT_TRUE(unit->getStepInput()->isActive());
}

TEST_F(MidiEditControllerTest, StepInputAndMidiInputExcludeEachOtherAndSwitchTheFilters)
{
    open(false);
    // Both inputs have to exist before they can exclude each other, and the unit has to be the
    // active one, because the selection changer refuses to run in an inactive pane.
    unit->getValue("stepInput");
    unit->getValue("selChanger");
    editor->activateUnit(unit);
    ASSERT_TRUE(unit->isActiveUnit());
    PMidiStepInput* step = unit->getStepInput();
    PMidiSelectionChanger* changer = unit->getSelectionChanger();

    ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
    EXPECT_TRUE(step->isActive());
    EXPECT_TRUE(step->isConnected());
    // The order is pitch, note-on velocity, note-off velocity, move-insert. Step input turns on
    // all four, MIDI input the first three, and with both off all four are off.
    EXPECT_EQ(filters(), (std::vector<bool>{true, true, true, true})) << "step input takes move-insert";
    EXPECT_TRUE(editor->isInsertPositionEnabled()) << "the step position shows";

    ASSERT_EQ(perform("Edit", "Toggle MIDI Input"), 1);
    EXPECT_FALSE(step->isActive());
    // The "active" value is checked apart from isActive() because it is what a skin control shows.
    // An input switched off by its rival has to bring its value back to 0 as well.
    EXPECT_EQ(step->getValue("active")->getValue(), 0);
    EXPECT_TRUE(changer->isActive());
    EXPECT_TRUE(changer->isConnected());
    EXPECT_EQ(filters(), (std::vector<bool>{true, true, true, false})) << "filters without move-insert";
    EXPECT_FALSE(editor->isInsertPositionEnabled());

    ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
    EXPECT_TRUE(step->isActive());
    EXPECT_FALSE(changer->isActive()) << "step input switches the selection changer off";
    EXPECT_EQ(changer->getValue("active")->getValue(), 0);

    // Switching step input off does not bring back the MIDI input it displaced, so both are off
    // and the filters are released.
    ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
    EXPECT_FALSE(step->isActive());
    EXPECT_FALSE(changer->isActive());
    EXPECT_EQ(filters(), (std::vector<bool>{false, false, false, false}));

    // The active unit takes the selection changer's notes.
    ASSERT_EQ(perform("Edit", "Toggle MIDI Input"), 1);
    FMessage note(PMidiSelectionChanger::kNoteOnMessage);
    note.setObject("PMidiEvent", new PMidiEvent(0x90, 60, 100), 1);
    EXPECT_EQ(offerMessage(unit, &note), 1);
}

// This needs no window or project. The changer gets no editor to accept the switch, so a request
// for 1 has to fall back to 0 instead of leaving a control that shows "on" for an input that is
// off.
TEST(MidiSelectionChangerTest, WithoutAnEditorTheValueReturnsToOff)
{
    auto* changer = new PMidiSelectionChanger(nullptr);
    changer->getValue("active")->changeValue(1);
    EXPECT_FALSE(changer->isActive());
    EXPECT_EQ(changer->getValue("active")->getValue(), 0) << "nobody took it";
    EXPECT_FALSE(changer->isConnected());
    EXPECT_FALSE(changer->setActive(true, nullptr)) << "no part, no port";
    EXPECT_EQ(changer->getValue("other"), nullptr);
    changer->release();
}

TEST_F(MidiEditControllerTest, MidiInputOfAPaneThatIsNotActiveTakesNoPartAndLeavesTheFilters)
{
    open(false);
    unit->getValue("selChanger");
    // A second unit takes the activation away, which leaves the pane in the editor but inactive.
    auto* other = new GEditUnitController();
    editor->addUnit(other);
    editor->activateUnit(other);
    ASSERT_FALSE(unit->isActiveUnit());
    const std::vector<bool> before = filters();
    // The command still counts as handled, because the selection changer exists. The refusal shows
    // only in the state: the value is back at 0, there is no port, and the filters are as they
    // were.
    ASSERT_EQ(perform("Edit", "Toggle MIDI Input"), 1);
    EXPECT_FALSE(unit->getSelectionChanger()->isActive()) << "only the active pane switches it";
    EXPECT_EQ(unit->getSelectionChanger()->getValue("active")->getValue(), 0);
    EXPECT_FALSE(unit->getSelectionChanger()->isConnected());
    EXPECT_EQ(filters(), before);
    FMessage note(PMidiSelectionChanger::kNoteOnMessage);
    note.setObject("PMidiEvent", new PMidiEvent(0x90, 60, 100), 1);
    EXPECT_EQ(offerMessage(unit, &note), 0) << "notes go to the active pane only";
    // The pane becomes active again before the other unit is removed and released, so TearDown
    // closes an editor that holds only the pane.
    editor->activateUnit(unit);
    editor->removeUnit(other);
    other->release();
}

TEST_F(MidiEditControllerTest, NavigationGoesToARunningStepInputFirst)
{
    open(false);
    unit->getValue("stepInput");
    editor->activateUnit(unit);
    // Positions are compared in seconds, so the check does not depend on the domain the insert
    // position is kept in.
    const double before = editor->getInsertPosition().convertInto(gSecondsDomain);
    // The answer is left unchecked, because with step input off the command may go elsewhere. What
    // matters is that the insert position does not move.
    perform("Navigate", "Right");
    EXPECT_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), before) << "not while step input is off";
    perform("Edit", "Toggle Step Input");
    EXPECT_EQ(perform("Navigate", "Right"), 1);
    EXPECT_GT(editor->getInsertPosition().convertInto(gSecondsDomain), before) << "one step on";
    EXPECT_EQ(perform("Navigate", "Up"), 0) << "up and down are not step input's";
}

TEST_F(MidiEditControllerTest, ActivationConnectsTheRunningInputAndAppliesTheStoredStatesOnce)
{
    open(false);
    // The states are written straight into the section, as an earlier editor would have left them:
    // step input on, selection changer off. They have to be there before activate(true), which is
    // when they are applied.
    FDefaults* section = FDefaultPool::getSection(MMidiEditController::kStepInputSection, 0, true);
    section->setInt(MMidiEditController::kStepInputStatusKey, 1);
    section->setInt(MMidiEditController::kSelChangerStatusKey, 0);
    unit->getValue("stepInput");
    unit->getValue("selChanger");
    unit->activate(true);
    EXPECT_TRUE(unit->getStepInput()->isActive()) << "the stored state";
    EXPECT_FALSE(unit->getSelectionChanger()->isActive());
    EXPECT_FALSE(unit->getLaneFlags() & MMidiEditController::kInputStatePending);
    EXPECT_TRUE(unit->getStepInput()->isConnected());
    EXPECT_EQ(filters(), (std::vector<bool>{true, true, true, true}));

    // Deactivation takes away the port and releases the filters but keeps the input switched on,
    // so the next activation can connect it again.
    unit->activate(false);
    EXPECT_FALSE(unit->getStepInput()->isConnected()) << "an inactive pane lets its port go";
    EXPECT_TRUE(unit->getStepInput()->isActive());
    EXPECT_EQ(filters(), (std::vector<bool>{false, false, false, false}));

    // Stored once: switched off and activated again, it stays off.
    unit->getStepInput()->getValue("active")->changeValue(0);
    // The section still holds 1 for step input here. If every activation read it, step input would
    // come back on against the user's last choice; the cleared pending flag prevents that.
    unit->activate(true);
    EXPECT_FALSE(unit->getStepInput()->isActive());

    // The states are stored for the next editor.
    unit->getSelectionChanger()->setActive(true, partContexts[0]);
    // The states are now the reverse of what the section holds, off and on against 1 and 0, so
    // both keys must be rewritten for the checks to pass.
    unit->storeSettings();
    EXPECT_EQ(section->getInt(MMidiEditController::kStepInputStatusKey), 0);
    EXPECT_EQ(section->getInt(MMidiEditController::kSelChangerStatusKey), 1);
}

TEST_F(MidiEditControllerTest, TheQuantizeMenuShowsGridOffAMusicalScale)
{
    open(false);
    PTimeScale* timeScale = editor->getTimeScale();
    // A musical domain needs the project's tempo and signature maps. gSecondsDomain, used further
    // down, is the scale that is not musical.
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    timeScale->setDisplayDomain(musical);
    flush();
    auto* proxy = dynamic_cast<UValueProxy*>(unit->getValue("quantMenu"));
    ASSERT_NE(proxy, nullptr);
    // The same proxy is returned each time and only its target changes. A control bound to it
    // therefore follows the switch between the quantize value and the "Grid" text without being
    // bound again.
    EXPECT_EQ(unit->getValue("quantMenu"), proxy);
    EXPECT_EQ(proxy->getTarget(), unit->getQuantizeValue());
    EXPECT_TRUE(proxy->isEnabled());

    timeScale->setDisplayDomain(gSecondsDomain);
    flush();
    EXPECT_EQ(proxy->getTarget(), unit->getGridText());
    // "Grid" is only a label, so the proxy is disabled while it shows it and enabled again once
    // the quantize value is back.
    EXPECT_FALSE(proxy->isEnabled());
    CmStr text;
    proxy->getString(text);
    EXPECT_STREQ(text.text(), "Grid");

    timeScale->setDisplayDomain(musical);
    flush();
    EXPECT_EQ(proxy->getTarget(), unit->getQuantizeValue());
    EXPECT_TRUE(proxy->isEnabled());
}

TEST_F(MidiEditControllerTest, TheValueTableAnswersTheEditSettingsAndMakesTheRestOnce)
{
    open(false);
    PMidiEditSettings* s = settings();
    // These names lead to the edit settings' own values, so a change made in the pane is a change
    // of the settings. The names in the second loop have no such counterpart here; for them the
    // test asks only that a second request returns the same object.
    const std::vector<std::pair<const char*, UValue*>> table = {
        {"pitchFilter", s->getPitchFilter()},     {"onVeloFilter", s->getOnVelocityFilter()},
        {"offVeloFilter", s->getOffVelocityFilter()}, {"moveInsert", s->getMoveInsert()},
        {"insertVelocity", static_cast<UValue*>(s->getInsertVelocity())},
        {"lengthSnap", static_cast<UValue*>(s->getLengthSnap())},
        {"editFeedback", s->getEditFeedback()}};
    for (const auto& [name, value] : table)
        EXPECT_EQ(unit->getValue(name), value) << name;
    for (const char* name : {"midiColor", "mouseNoteValue", "lockLanes", "applyLanes", "selChanger"}) {
        UValue* first = unit->getValue(name);
        ASSERT_NE(first, nullptr) << name;
        EXPECT_EQ(unit->getValue(name), first) << name;
    }
    EXPECT_FALSE(unit->getValue("mouseNoteValue")->isEnabled()) << "display only";
    // Checked after the loop above asked for "midiColor", the value the display's colours go by.
    EXPECT_EQ(unit->view->getColorValue() != nullptr, true) << "the note display colours by the menu";
    // An unknown name and a null name both give null, so a caller has to check the result before
    // using it.
    EXPECT_EQ(unit->getValue("noSuchValue"), nullptr);
    EXPECT_EQ(unit->getValue(nullptr), nullptr);
}

TEST_F(MidiEditControllerTest, LockLanesAndApplyLanesSwitchEachOtherOff)
{
    open(false);
    // Each entry is height, kind, number: a lane 60 high of kind 2, and one 70 high of kind 6 for
    // controller 7. The number 7 identifies the second lane in the stored list below.
    CmLinkedList* list = definitions({{60, 2, 0}, {70, 6, 7}});
    unit->insertLanes(list);
    list->release();
    UValue* lock = unit->getValue("lockLanes");
    UValue* apply = unit->getValue("applyLanes");
    apply->changeValue(1);
    EXPECT_TRUE(unit->isApplyLanes());
    // Locking switches apply off and stores the shown lanes into the part.
    lock->changeValue(1);
    EXPECT_FALSE(unit->isApplyLanes());
    // getPartLanes returns a list that the caller has to release.
    CmLinkedList* kept = getPartLanes(parts[0]);
    ASSERT_EQ(stored(kept).size(), 2u);
    EXPECT_EQ(std::get<2>(stored(kept)[1]), 7);
    kept->release();
    // Applying switches lock off.
    apply->changeValue(1);
    EXPECT_FALSE(unit->isLockLanes());
    // Both switches are off from here, so the next steps show locking and unlocking alone.
    apply->changeValue(0);
    // Unlocking shows the part's own lanes.
    lock->changeValue(1);
    // The part's lanes are replaced while the lock holds. Unlocking has to discard the two lanes
    // on display and build the single one stored here, 80 high for controller 64.
    setPartLanes(parts[0], definitions({{80, 6, 64}}));
    lock->changeValue(0);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(std::get<2>(shown()[0]), 64);
}

TEST_F(MidiEditControllerTest, TheLaneMessagesInsertRemoveAndLeaveLockedLanesAlone)
{
    open(false);
    FMessage insert("Insert New Lane");
    // The pane starts without lanes and each insert adds one, so sending the same message twice
    // gives two.
    EXPECT_EQ(offerMessage(unit, &insert), 1);
    EXPECT_EQ(offerMessage(unit, &insert), 1);
    ASSERT_EQ(lanes().size(), 2u);
    FMessage removeNone("Remove This Lane");
    // The message is handled even though it names no lane, so the answer 1 does not prove that a
    // lane was removed. The count has to be checked as well.
    EXPECT_EQ(offerMessage(unit, &removeNone), 1);
    EXPECT_EQ(lanes().size(), 2u) << "no lane named, none removed";
    FMessage remove("Remove This Lane");
    remove.setObject("Controller Viewer", lanes()[0], 0);
    EXPECT_EQ(offerMessage(unit, &remove), 1);
    EXPECT_EQ(lanes().size(), 1u);
    // Locked lanes stay when the part's lanes would come back.
    unit->getValue("lockLanes")->changeValue(1);
    setPartLanes(parts[0], definitions({{60, 6, 1}, {60, 6, 2}, {60, 6, 3}}));
    // The part now stores three lanes. The update is handled but leaves the one locked lane in
    // place; unlocking alone then brings in the three, with no second update message.
    FMessage update(MMidiEditController::kUpdateLanesMessage);
    EXPECT_EQ(offerMessage(unit, &update), 1);
    EXPECT_EQ(lanes().size(), 1u);
    unit->getValue("lockLanes")->changeValue(0);
    EXPECT_EQ(lanes().size(), 3u) << "unlocked: the part's own";
}

TEST_F(MidiEditControllerTest, TheContextMenuOffersRemoveOnlyBelowTheNoteDisplay)
{
    open(false);
    CmLinkedList* list = definitions({{60, 2, 0}, {70, 6, 7}});
    unit->insertLanes(list);
    list->release();
    // The limit between display and lanes is the display's height, and a point exactly at that
    // height still belongs to the display. With a height of 300, y = 300 would offer two items and
    // y = 301 three.
    const int32_t displayBottom = unit->scroll->getBounds().getHeight();
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(menuAt(windowPointOf(unit->scroll, 10)), (Items{{"~-~", true}, {"Create New Controller Lane", true}}));
    EXPECT_EQ(menuAt(windowPointOf(unit->scroll, displayBottom)).size(), 2u) << "the display's last row";
    const Items below = menuAt(windowPointOf(unit->scroll, displayBottom + 1));
    ASSERT_EQ(below.size(), 3u);
    EXPECT_EQ(below[2], (std::pair<std::string, bool>{"Remove this Lane", true}));

    // "Remove this Lane" takes the lane under the remembered point: the second, controller 7.
    std::vector<PMidiControllerView*> all = lanes();
    // The lane is picked by its controller number, so the test does not depend on the order in
    // which lanes() returns the two.
    PMidiControllerView* seven = all[0]->getNumber() == 7 ? all[0] : all[1];
    lumetra::UScrollView* sevenScroll = MMidiEditController::scrollViewOf(seven);
    // Called only so that the controller remembers this point; the items are ignored. Without it,
    // the remove command would act on the point of the previous menu, just below the display.
    menuAt(windowPointOf(sevenScroll, 5));
    EXPECT_EQ(chooseTag(MMidiEditController::kRemoveLaneTag), 1);
    ASSERT_EQ(shown().size(), 1u);
    // The lane of kind 2 is left, which shows that the point, and not the position in the list,
    // decided which lane went.
    EXPECT_EQ(std::get<1>(shown()[0]), 2);
    // "Create New Controller Lane" adds one.
    EXPECT_EQ(chooseTag(MMidiEditController::kCreateLaneTag), 1);
    EXPECT_EQ(shown().size(), 2u);
    // Any other tag is nobody's: not handled, not passed on.
    EXPECT_EQ(chooseTag(1003), 0);
    EXPECT_EQ(chooseTag(1000), 0);
    EXPECT_EQ(shown().size(), 2u);
}

TEST_F(MidiEditControllerTest, TheDrumEditorsOnlyLaneIsOfferedDisabled)
{
    open(true);
    // Inserting with a null list adds one default lane. The same call further down adds the
    // second, so it does not replace the lanes already there.
    unit->insertLanes(nullptr);
    ASSERT_EQ(lanes().size(), 1u);
    const int32_t displayBottom = unit->scroll->getBounds().getHeight();
    const auto items = menuAt(windowPointOf(unit->scroll, displayBottom + 5));
    ASSERT_EQ(items.size(), 3u);
    // With one lane the item is still listed but disabled, so the menu has three entries both
    // times and only the enabling changes.
    EXPECT_EQ(items[2], (std::pair<std::string, bool>{"Remove this Lane", false}));
    unit->insertLanes(nullptr);
    EXPECT_TRUE(menuAt(windowPointOf(unit->scroll, displayBottom + 5))[2].second) << "two lanes: either may go";
}

TEST_F(MidiEditControllerTest, TheStepPositionIsTheInsertPositionHeldToTheRange)
{
    open(false);
    // Sets a position, reads it back in seconds and checks that the editor's insert position
    // agrees. The result starts at -5.0, so a getStepPosition that returned true without writing
    // anything would be noticed.
    const auto stepAt = [this](double asked) {
        unit->setStepPosition(TTime(gSecondsDomain, asked));
        TTime got(gSecondsDomain, -5.0);
        EXPECT_TRUE(unit->getStepPosition(got));
        EXPECT_DOUBLE_EQ(got.convertInto(gSecondsDomain), editor->getInsertPosition().convertInto(gSecondsDomain));
        return got.convertInto(gSecondsDomain);
    };
    // The end is moved out to leave room for the positions tried below. The limits are then read
    // back from the editor instead of being assumed.
    editor->getTimeScale()->setEnd(TTime(gSecondsDomain, 100.0));
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    editor->getRangeStart(start);
    editor->getRangeEnd(end);
    const double first = start.convertInto(gSecondsDomain);
    // In a range from 0 to 100, asking for 101 gives 100 and asking for -1 gives 0, while 0.5 and
    // 12.5 come back unchanged.
    EXPECT_DOUBLE_EQ(stepAt(end.convertInto(gSecondsDomain) + 1.0), end.convertInto(gSecondsDomain));
    const std::vector<std::pair<double, double>> cases = {
        {first - 1.0, first}, {first, first}, {first + 0.5, first + 0.5}, {12.5, 12.5}};
    for (const auto& [asked, expected] : cases)
        EXPECT_DOUBLE_EQ(stepAt(asked), expected) << asked;
    EXPECT_EQ(unit->getCurrentContext(), partContexts[0]);
}

TEST_F(MidiEditControllerTest, SettingsDefaultsAndTheStoredVerticalScroll)
{
    open(false);
    FDefaults* section = unit->getSettings();
    ASSERT_NE(section, nullptr);
    EXPECT_STREQ(section->getName().text(), MMidiEditController::kSettingsSection);
    MMidiEditController::initSettingsDefaults(*section);
    EXPECT_EQ(section->getInt("Snap State"), 1);
    EXPECT_EQ(section->getInt("PPQ Linear"), 1);
    EXPECT_DOUBLE_EQ(section->getDouble("Vertical Zoom"), 1.0);
    EXPECT_EQ(section->getInt("Vertical Scroll"), 0);
    section->setInt("Snap State", 0);
    // The second call finds "Snap State" present and must leave its 0 alone. Defaults that
    // overwrote it would undo the user's setting each time they were applied.
    MMidiEditController::initSettingsDefaults(*section);
    EXPECT_EQ(section->getInt("Snap State"), 0) << "only where missing";

    unit->scroll->setVScrollPosition(120);
    unit->storeSettings();
    // Compared with the position the view reports and not with 120, because the scroll view may
    // limit what it was asked for.
    EXPECT_EQ(section->getInt("Vertical Scroll"), unit->scroll->getVScrollPosition());
    // Opening restores the part's lanes when no layout did (none stored: one Velocity lane)
    // and the stored scroll position, unless windows are being laid out.
    setPartLanes(parts[0], nullptr);
    // The restored flag has to be clear here, because with it set, opening keeps the lanes that
    // are shown and this part of the test would prove nothing.
    ASSERT_FALSE(unit->getLaneFlags() & MMidiEditController::kLanesRestored);
    section->setInt("Vertical Scroll", 40);
    // This switch is static and outlives the window, so it is set back as soon as the check is
    // done. It holds back only the scroll position: the lanes are restored all the same.
    UWindowManager::setLayoutInProgress(true);
    FMessage opening("Before Open");
    unit->handleMessage(&opening);
    EXPECT_NE(unit->scroll->getVScrollPosition(), 40) << "a layout being applied decides";
    ASSERT_EQ(shown().size(), 1u);
    UWindowManager::setLayoutInProgress(false);
    setPartLanes(parts[0], nullptr);
    // A note just inside the stored position's view keeps it there.
    int32_t key = -1;
    // Looks for the key that lies 4 below the stored position of 40. The range is half-open and
    // one row tall, so two neighbouring keys cannot both match, and -1 remains if none does.
    for (int32_t k = 0; k < 128 && key < 0; ++k)
        if (int32_t y = 0; unit->view->valueToY(k, y) && y >= 44 && y < 44 + RowViewer::kRow)
            key = k;
    ASSERT_GE(key, 0);
    note(0.0, 1.0, key);
    unit->handleMessage(&opening);
    EXPECT_EQ(unit->scroll->getVScrollPosition(), 40);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(std::get<1>(shown()[0]), 0);
    // Restored from a layout: opening keeps the lanes shown.
    unit->setLaneFlags(MMidiEditController::kLanesRestored, true);
    unit->insertLanes(nullptr);
    unit->handleMessage(&opening);
    // One lane from the last opening and one added by hand make two. Had opening restored the
    // lanes again, only the default one would be left.
    EXPECT_EQ(shown().size(), 2u);
}

// A track that notes what its editors tell it.
class WatchedTrack : public MMidiTrackEvent {
public:
    using MMidiTrackEvent::MMidiTrackEvent;
    // The pairs are kept in the order of the calls, as active and then closing, so a test can
    // check the sequence as well as the values.
    void editorActivated(bool active, bool closing) override { calls.emplace_back(active, closing); }
    std::vector<std::pair<bool, bool>> calls;
};

class MidiEditControllerTrackTest : public MidiEditControllerTest {
protected:
    // open() builds the project's track through this override, which is what makes the static_cast
    // to WatchedTrack in calls() valid.
    MMidiTrackEvent* makeTrack() override { return new WatchedTrack(root, PortReference(), "Keys"); }
    const std::vector<std::pair<bool, bool>>& calls() const { return static_cast<WatchedTrack*>(trackEvent)->calls; }
};

TEST_F(MidiEditControllerTrackTest, TheEditedPartsTrackHearsActivationAndClosing)
{
    open(false);
    // Opening the editor may already have told the track something, so the record starts empty
    // here.
    static_cast<WatchedTrack*>(trackEvent)->calls.clear();
    unit->activate(true);
    unit->activate(false);
    FMessage closing("Before Close");
    unit->handleMessage(&closing);
    using Calls = std::vector<std::pair<bool, bool>>;
    EXPECT_EQ(calls(), (Calls{{true, false}, {false, false}, {false, true}}));
}

TEST_F(MidiEditControllerTrackTest, ASelectionChangeOfAnotherProjectIsNotTaken)
{
    open(false);
    MRoot other(nullptr, "other");
    FMessage changed("Selection Changed");
    changed.setObject("Initiator", unit->view, 0);
    changed.setObject("Model", &other, 0);
    // The message is used twice with only its model exchanged, so the different answers come from
    // the project alone. The initiator is the pane's own note display both times, which is why
    // even the accepted change leaves the context as it was.
    EXPECT_EQ(offerMessage(unit, &changed), 0) << "left to the base";
    changed.setObject("Model", root, 0);
    EXPECT_EQ(offerMessage(unit, &changed), 1);
    EXPECT_EQ(unit->view->currentContext(), partContexts[0]) << "a note display is no part selection";
}

TEST_F(MidiEditControllerTrackTest, LinkedEditorsTakeTheMidiPartsSelectedInAnotherView)
{
    open(false);
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    // startup() has to run after the manager is created and before the lookup, since the "Link
    // Editors" preference is expected to be found only then. load() afterwards takes over the 1
    // written to the defaults pool.
    ASSERT_TRUE(MTimeEditController::startup());
    const char* path[] = {"Editing", "Link Editors", nullptr};
    auto* link = dynamic_cast<GPrefBoolValue*>(manager->getPreference(path));
    ASSERT_NE(link, nullptr);
    FDefaultPool::setInt("PEventEdit", "Link Editors", 1);
    link->load();
    ASSERT_TRUE(MTimeEditController::isLinkEditors());
    {
        MTimeView source(URect(0, 0, 200, 100), trackContext, nullptr);
        source.getSelection()->add(parts[1]);
        FMessage changed("Selection Changed");
        changed.setObject("Initiator", &source, 0);
        changed.setObject("Model", root, 0);
        EXPECT_EQ(offerMessage(unit, &changed), 1);
        ASSERT_EQ(unit->getOwnContexts().getCount(), 1);
        EXPECT_EQ(unit->getContext(0)->getEvent(), parts[1]) << "the selected part is edited now";
        // The selection is emptied while the view and the part both still exist. The block then
        // ends the view and the message before the preferences are taken down.
        source.getSelection()->removeAll();
    }
    // The manager, the linked state and the stored preference are all shared by the process. Left
    // in place, they would keep editors linked in later tests.
    manager->release();
    GPreferenceManager::resetForTesting();
    MTimeEditController::resetForTesting();
    FDefaultPool::removeSection("PEventEdit", 0);
}

// The skin's pieces: the lane controls at the container's right, the position display and
// the MIDI controls made by the controller for their elements.
class MidiEditControllerSkinTest : public MidiEditControllerTest {
protected:
    void load(bool withLaneControls)
    {
        std::string text = "<skin><resources/><templates>"
                           "<template name='MidiControls' size='0,0,200,30'><label title='m' size='0,0,40,12'/></template>"
                           "<template name='Pane' size='0,0,400,80'>"
                           "<view name='combiPosDisplay' size='10,5,100,18'/>"
                           "<view name='midiControls' size='0,30,200,30'/></template>";
        if (withLaneControls)
            text += "<template name='ControllerLaneControls' size='0,0,120,20'><label title='l' size='0,0,40,12'/>"
                    "</template>";
        UIWizard::instance().addDescriptionText((text + "</templates></skin>").c_str());
    }
    void TearDown() override
    {
        // The window and its views close before the wizard that holds their templates is reset.
        MidiEditControllerTest::TearDown();
        UIWizard::resetForTests();
    }
    template <class T>
    static T* childOf(UView* parent)
    {
        // Looks at direct children only and returns the first that matches, or null if there is
        // none.
        std::vector<UView*> children;
        parent->getChildren(children);
        for (UView* child : children)
            if (auto* typed = dynamic_cast<T*>(child))
                return typed;
        return nullptr;
    }
};

TEST_F(MidiEditControllerSkinTest, TheLaneControlsFollowTheBottomAtTheRightEdge)
{
    open(false);
    EXPECT_EQ(unit->createLaneControls(URect(0, 0, 400, 24)), nullptr) << "no skin view, no container";
    load(true);
    // The widths lie just below, at and just above the controls' own 120, and far beyond it. The
    // controls keep their width and end at the right edge, so at 400 they start at 280, and at 119
    // they start at -1 and are cut off at the left.
    for (const int32_t width : {119, 120, 121, 400}) {
        UView* container = unit->createLaneControls(URect(5, 0, 5 + width, 24));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->getSizeMode(), 0x800u);
        std::vector<UView*> inside;
        container->getChildren(inside);
        ASSERT_EQ(inside.size(), 1u);
        const URect controls = container->getFirstChild()->getFrame();
        // The container starts at 5 but the controls' frame is relative to it, so the right edge
        // is expected at the width and not at 5 + width.
        EXPECT_EQ(controls.right, width) << width;
        EXPECT_EQ(controls.getWidth(), 120) << width;
        container->release();
    }
}

TEST_F(MidiEditControllerSkinTest, ThePositionDisplayShowsTheMouseTimeAndTakesTheStepPositionWhileStepInputRuns)
{
    open(false);
    load(false);
    UView* pane = UIWizard::instance().createView("Pane", unit);
    ASSERT_NE(pane, nullptr);
    TTimeControl* display = unit->getPositionDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(childOf<TTimeControl>(pane), display);
    // The template gives left, top, width and height, so 10,5,100,18 becomes the corners 10, 5,
    // 110 and 23.
    EXPECT_EQ(display->getFrame(), URect(10, 5, 110, 23));
    EXPECT_EQ(display->getAlignment(), 0) << "centred";
    UValue* mouseTime = editor->getValue("mouseTimeValue");
    EXPECT_EQ(display->getValue(), mouseTime);

    // Called directly, so the display's switch is tested without a running step input or an active
    // unit. The editor's insert position value takes the place of the mouse time and can be
    // edited, unlike the mouse time.
    unit->stepInputActivated(true);
    EXPECT_EQ(display->getValue(), editor->getInsertPositionValue());
    EXPECT_TRUE(display->isEnabled()) << "the step position can be typed in";
    unit->stepInputActivated(false);
    EXPECT_EQ(display->getValue(), mouseTime);
    EXPECT_FALSE(display->isEnabled());

    // The MIDI controls are the skin's "MidiControls" in the element's rectangle.
    std::vector<UView*> children;
    pane->getChildren(children);
    bool found = false;
    // The controls are recognised by their rectangle: 0,30,200,30 in the template gives the
    // corners 0, 30, 200 and 60.
    for (UView* child : children)
        found = found || child->getFrame() == URect(0, 30, 200, 60);
    EXPECT_TRUE(found);
    pane->release();
    // The pane's views are gone; switching step input still finds the display alive.
    unit->stepInputActivated(true);
    EXPECT_EQ(display->getValue(), editor->getInsertPositionValue());
    unit->stepInputActivated(false);
}

}} // namespace
} // namespace lumetra::testing
