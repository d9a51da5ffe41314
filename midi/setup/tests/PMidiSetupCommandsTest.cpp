// The setup's commands through action messages, its preference entries and filter pages
// (open and closed), and the per-window editor settings.
#include "midi/setup/PMidiSetup.h"

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiFilterPages.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/BusyCursor.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include "ui/controls/UStringList.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Drives the MIDI setup from outside: by action messages, by preference entries with their filter
// pages, and by the editor record kept in a window layout. An action message names a category and
// a command, and the setup answers 1, 0 or -1. Pages work on a copy of the filter while open, and
// apply carries it into the setup. The setup, the project and the preset pool are shared objects,
// so the fixtures reset them before and after each test. Commands that need a song call
// openProject first.
class SetupCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPresetPool::resetForTesting();
        PMidiSetup::resetForTesting();
        MProject::resetForTesting();
    }
    void TearDown() override
    {
        MProject::resetForTesting();
        // Tests that never open a project leave this null. The project is reset first, and then
        // the reference made in openProject is given up.
        if (root)
            root->release();
        PMidiSetup::resetForTesting();
        FPresetPool::resetForTesting();
    }
    void openProject()
    {
        root = new MRoot(nullptr, "Song");
        MProject::instance().addRoot(root);
        MProject::instance().activateRoot(root);
    }
    // The answer of the setup to an action message.
    static int32_t send(uint32_t id, const char* category, const char* name)
    {
        FMessage message{id};
        auto* action = new GAction(category, name);
        message.setObject("Action", action, 1);
        // The message is built on the stack and the answer comes back directly, so a test can
        // check the effect in the next line.
        return offerMessage(&PMidiSetup::get(), &message);
    }
    static int32_t perform(const char* name) { return send(kActionPerform, "MIDI Quantize", name); }
    // Gives null when the current quantize is a pattern and not a grid. It looks the object up on
    // every call, because a command may have put another one in place.
    static MGridQuantize* grid() { return dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize()); }

    MRoot* root = nullptr;
};

TEST_F(SetupCommands, QueriesAndMessagesWithoutAction)
{
    EXPECT_EQ(send(kActionQuery, "MIDI", "Quantize Setup"), 1);
    EXPECT_EQ(send(kActionQuery, "MIDI", "Reset"), 1);
    // -1 means the command is known but cannot run now, here because no project is open. 0 means
    // that the name or category is not one the setup handles.
    EXPECT_EQ(send(kActionQuery, "MIDI", "Drummap Setup"), -1);
    EXPECT_EQ(send(kActionQuery, "MIDI Quantize", "Set Quantize to 8th"), -1);
    EXPECT_EQ(send(kActionQuery, "MIDI Quantize", "Auto Quantize On/Off"), 1);
    EXPECT_EQ(send(kActionQuery, "MIDI", "Other"), 0);
    EXPECT_EQ(send(kActionQuery, "Edit", "Undo"), 0);
    openProject();
    EXPECT_EQ(send(kActionQuery, "MIDI", "Drummap Setup"), 1);
    // The same commands that answered -1 above become available once a root is active.
    EXPECT_EQ(send(kActionQuery, "MIDI Quantize", "Select Next Quantize"), 1);

    FMessage bare{uint32_t(kActionQuery)};
    // A query without an action object gets -1, while a message with a foreign id is passed over
    // with 0.
    EXPECT_EQ(offerMessage(&PMidiSetup::get(), &bare), -1);
    FMessage other{uint32_t(1234)};
    EXPECT_EQ(offerMessage(&PMidiSetup::get(), &other), 0);
}

TEST_F(SetupCommands, SetQuantizeGrid)
{
    openProject();
    // The number in the name is the note's denominator, and the grid is its power of two: 1 gives
    // 0, 8 gives 3 and 128 gives 7. The type is kept, except that a whole note always becomes
    // straight, as the first case shows.
    struct Case {
        const char* name;
        int16_t startGrid, startType;
        int16_t grid, type;
    } cases[] = {
        {"Set Quantize to 1th", 3, MGridQuantize::kTriplet, 0, MGridQuantize::kStraight},
        {"Set Quantize to 8th", 4, MGridQuantize::kDotted, 3, MGridQuantize::kDotted},
        {"Set Quantize to 128th", 0, MGridQuantize::kStraight, 7, MGridQuantize::kStraight},
        {"Set Quantize to 2th", 4, MGridQuantize::kTriplet, 1, MGridQuantize::kTriplet},
    };
    for (const Case& c : cases) {
        // The start state is written straight into the live quantize, so each case begins from
        // known values whatever the one before left.
        grid()->setGrid(c.startGrid);
        grid()->setType(c.startType);
        EXPECT_EQ(perform(c.name), 1);
        EXPECT_EQ(grid()->getGrid(), c.grid) << c.name;
        EXPECT_EQ(grid()->getType(), c.type) << c.name;
    }
}

TEST_F(SetupCommands, SetQuantizeFromAPatternUsesThePresets)
{
    openProject();
    // A pattern has no grid to change, so the command has to replace the quantize with a preset
    // instead.
    MQuantizePattern pattern;
    pattern.addPosition(0);
    PMidiSetup::get().makeCurrentQuantize(pattern);
    const int32_t before = MMidiQuantize::getPresetList()->getPresetCount();
    EXPECT_EQ(perform("Set Quantize to 16th"), 1);
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(grid()->getGrid(), 4);
    // A sixteenth is already among the presets, so it is used and the list does not grow.
    EXPECT_EQ(MMidiQuantize::getPresetList()->getPresetCount(), before);
    // A grid that no preset has is added under its generated name.
    PMidiSetup::get().makeCurrentQuantize(pattern);
    EXPECT_EQ(perform("Set Quantize to 128th"), 1);
    FPresetList* list = MMidiQuantize::getPresetList();
    // The new preset goes to the end, so its index equals the old count. That is why the name is
    // read at "before".
    ASSERT_EQ(list->getPresetCount(), before + 1);
    EXPECT_STREQ(list->getPresetName(before), "1/128 Note");
    EXPECT_EQ(grid()->getGrid(), 7);
}

TEST_F(SetupCommands, ToggleTypes)
{
    openProject();
    grid()->setGrid(0);
    // The command answers 1 as handled, though a whole note has no triplet form and stays
    // straight.
    EXPECT_EQ(perform("Toggle Quantize Triplet"), 1);
    EXPECT_EQ(grid()->getType(), MGridQuantize::kStraight);
    grid()->setGrid(1);
    perform("Toggle Quantize Triplet");
    EXPECT_EQ(grid()->getType(), MGridQuantize::kTriplet);
    // Triplet and dotted exclude each other: toggling one while the other is on switches over
    // directly. Toggling the active one again returns to straight.
    perform("Toggle Quantize Dotted");
    EXPECT_EQ(grid()->getType(), MGridQuantize::kDotted);
    perform("Toggle Quantize Dotted");
    EXPECT_EQ(grid()->getType(), MGridQuantize::kStraight);
}

TEST_F(SetupCommands, NextAndPrevWrap)
{
    openProject();
    FPresetList* list = MMidiQuantize::getPresetList();
    MGridQuantize unusual(4, MGridQuantize::kStraight);
    // The swing makes this grid unlike the presets, so stepping has no current position to start
    // from. Going back from there lands on the last preset, and the next step wraps round to index
    // 0.
    unusual.setSwing(0.3);
    PMidiSetup::get().makeCurrentQuantize(unusual);
    perform("Select Prev Quantize");
    EXPECT_TRUE(grid()->isEqual(list->getPresetObject(list->getPresetCount() - 1)));
    perform("Select Next Quantize");
    EXPECT_TRUE(grid()->isEqual(list->getPresetObject(0)));
    perform("Select Next Quantize");
    EXPECT_TRUE(grid()->isEqual(list->getPresetObject(1)));
    // The preset itself stays untouched: the setup holds a copy.
    EXPECT_NE(PMidiSetup::get().getQuantize(), list->getPresetObject(1));
}

TEST_F(SetupCommands, AutoQuantizeToggle)
{
    EXPECT_EQ(perform("Auto Quantize On/Off"), 1);
    EXPECT_TRUE(PMidiSetup::get().hasState(PMidiSetup::kAutoQuantize));
    perform("Auto Quantize On/Off");
    EXPECT_FALSE(PMidiSetup::get().hasState(PMidiSetup::kAutoQuantize));
}

TEST_F(SetupCommands, OpenersRunOnlyWhenInstalled)
{
    // The openers below are lambdas without captures, which can write to static variables but not
    // to ordinary locals.
    static MMidiQuantize* opened = nullptr;
    static CmObject* drumProject = nullptr;
    // With no opener installed the command still counts as handled and simply opens nothing.
    EXPECT_EQ(send(kActionPerform, "MIDI", "Quantize Setup"), 1);
    PMidiSetup::setQuantizePanelOpener([](MMidiQuantize* q) { opened = q; });
    PMidiSetup::setDrumMapSetupOpener([](CmObject* project) { drumProject = project; });
    send(kActionPerform, "MIDI", "Quantize Setup");
    EXPECT_EQ(opened, PMidiSetup::get().getQuantize());
    // Without a project the command is refused before the opener is called, which the null check
    // below confirms.
    EXPECT_EQ(send(kActionPerform, "MIDI", "Drummap Setup"), -1);
    EXPECT_EQ(drumProject, nullptr);
    openProject();
    send(kActionPerform, "MIDI", "Drummap Setup");
    EXPECT_EQ(drumProject, root);
    // The openers are not tied to this test, so they are removed to keep later tests from calling
    // these lambdas.
    PMidiSetup::setQuantizePanelOpener(nullptr);
    PMidiSetup::setDrumMapSetupOpener(nullptr);
}

TEST_F(SetupCommands, ResetShowsTheBusyCursor)
{
    dialogs::ScriptedBusyCursor busy;
    dialogs::setBusyCursorBackend(&busy);
    EXPECT_EQ(send(kActionPerform, "MIDI", "Reset"), 1);
    // The backend is a local object, so it is detached before it goes out of scope.
    dialogs::setBusyCursorBackend(nullptr);
    EXPECT_EQ(busy.shown(), 1);
    // One cursor was shown and none is still open, so the reset command closed what it opened.
    EXPECT_EQ(busy.open(), 0);
}

TEST_F(SetupCommands, KeyCommandTable)
{
    PMidiSetup::registerKeyCommands();
    GCommandManager& manager = GCommandManager::instance();
    EXPECT_NE(manager.findCommand("MIDI Quantize", "Set Quantize to 1th"), nullptr);
    EXPECT_NE(manager.findCommand("MIDI Quantize", "Auto Quantize On/Off"), nullptr);
    ASSERT_NE(manager.findCategory("MIDI Quantize"), nullptr);
    // This counts the whole category, so adding or dropping a command there changes the number.
    EXPECT_EQ(manager.findCategory("MIDI Quantize")->countCommands(), 13);
}

class SetupPreferences : public SetupCommands {
protected:
    void SetUp() override
    {
        // The base fixture gives a fresh setup first, then the manager is made anew, and only then
        // does the setup add its entries to it. TearDown goes the other way, with the manager
        // released before the setup is reset.
        SetupCommands::SetUp();
        GPreferenceManager::resetForTesting();
        manager = GPreferenceManager::createInstance();
        PMidiSetup::get().addPreferences();
    }
    void TearDown() override
    {
        manager->release();
        GPreferenceManager::resetForTesting();
        SetupCommands::TearDown();
    }
    template <class T>
    T* page(const char* name)
    {
        const char* path[] = {"MIDI", name, nullptr};
        // The result is null both when no entry has that path and when the entry is of another
        // type, so one check covers both.
        return dynamic_cast<T*>(manager->getPreference(path));
    }
    GPreferenceManager* manager = nullptr;
};

TEST_F(SetupPreferences, EntriesAndFolders)
{
    const char* midi[] = {"MIDI Thru Active", "Reset on Record End", "Reset on Part End", "Reset on Stop",
                          "\"Note On\" Priority", "Snap Record Parts to Bars", "Length Correction",
                          "Solo Record in Editors", "Record Catch Range in ms", "Chase Events in Cycle",
                          "Filter", "Chase Events Filter"};
    for (const char* name : midi)
        EXPECT_NE(page<GPreference>(name), nullptr) << name;
    // These two sit one folder deeper. They must be found by the longer path and must not appear
    // directly under "MIDI" as well.
    for (const char* name : {"Legato Overlap", "Split MIDI Events"}) {
        const char* path[] = {"MIDI", "Function Parameters", name, nullptr};
        EXPECT_NE(manager->getPreference(path), nullptr) << name;
        EXPECT_EQ(page<GPreference>(name), nullptr) << name;
    }
    auto* catchRange = page<GPreferenceValue>("Record Catch Range in ms");
    ASSERT_NE(catchRange, nullptr);
    // The key is not the title with a prefix dropped or added by rule, so both are written out
    // where the entry is made and need to be kept apart.
    EXPECT_STREQ(catchRange->getKey().text(), "MIDI-Record Catch Range");
    EXPECT_STREQ(catchRange->getUnit().text(), "ms");
    EXPECT_EQ(catchRange->getValue()->getMax(), 300);
    EXPECT_EQ(catchRange->getValue()->getValue(), 100);
    // The handler takes a value over into the setup, in range.
    catchRange->getValue()->setValue(250);
    // The second argument sets the direction: 1 carries the control's value into the setup, and 0,
    // used further down, fills the control from the setup.
    PMidiSetup::optionHandler(catchRange->getValue(), 1);
    EXPECT_EQ(PMidiSetup::get().getRecordCatchRange(), 250);
    // Only "Snap Record Parts to Bars" says more about itself.
    EXPECT_STREQ(page<GPreference>("Snap Record Parts to Bars")->getDescription().text(), "Record");
    EXPECT_STREQ(page<GPreference>("Reset on Stop")->getDescription().text(), "");
    EXPECT_STREQ(page<GPreference>("Filter")->getDescription().text(), "");
    auto* thru = page<GPreferenceValue>("MIDI Thru Active");
    // The state is changed behind the control's back, so the 0 read below can come only from the
    // fill call.
    PMidiSetup::get().setState(PMidiSetup::kThruActive, false);
    PMidiSetup::optionHandler(thru->getValue(), 0);
    EXPECT_EQ(thru->getValue()->getValue(), 0);
}

TEST_F(SetupPreferences, FilterPageOpenAndClosed)
{
    auto* filter = page<GMidiFilterPreference>("Filter");
    ASSERT_NE(filter, nullptr);
    CmStr title;
    filter->getTitle(title);
    EXPECT_STREQ(title.text(), "MIDI Setup");
    PMidiFilterSetup& setup = PMidiSetup::get().getFilters();

    // Closed: the setup's filter is saved and loaded.
    setup.setChannelStates(0x10);
    auto* saved = new FAttributes;
    filter->saveAttributes(*saved);
    // Clearing the mask makes the load visible. Without this the 0x10 checked below would be there
    // anyway.
    setup.setChannelStates(0);
    filter->loadAttributes(*saved);
    EXPECT_EQ(setup.getChannelStates(), 0x10);

    // Open: the page holds changes until apply.
    auto* view = static_cast<PMidiFilterView*>(filter->createEditor(0, 0, 340, 360));
    ASSERT_NE(view, nullptr);
    // The page starts from the setup's filter, whose only filtered controller by default is 123.
    ASSERT_EQ(view->getListedControllers(), std::vector<int32_t>{123});
    view->getChannelButton(0)->setValue(1);
    view->getControllerMenu()->setValue(7);
    view->getAddButton()->changeValue(1);
    view->getAddButton()->changeValue(1); // already listed: nothing
    // New controllers are added at the end and not sorted by number, so 7 follows 123.
    EXPECT_EQ(view->getListedControllers(), (std::vector<int32_t>{123, 7}));
    ASSERT_EQ(view->getListedNames().size(), 2u);
    EXPECT_STREQ(view->getListedNames()[0].text(), "AllNoteOff");
    EXPECT_STREQ(view->getListedNames()[1].text(), "Main Volume");
    // The names are the rows of the page's string list, whose selection "Remove" takes.
    UStringList* list = view->getControllerList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getRowCount(), 2);
    view->selectRow(0, true);
    EXPECT_TRUE(list->isRowSelected(0));
    // "Remove" takes the selected row 0, which is controller 123. The row that moves up into its
    // place must not inherit the selection, or a second press would remove it too.
    view->getRemoveButton()->changeValue(1);
    EXPECT_EQ(list->getRowCount(), 1);
    EXPECT_FALSE(list->isRowSelected(0));
    EXPECT_EQ(view->getListedControllers(), std::vector<int32_t>{7});
    ASSERT_EQ(view->getListedNames().size(), 1u);
    EXPECT_STREQ(view->getListedNames()[0].text(), "Main Volume");
    // None of the edits on the page has reached the setup so far.
    EXPECT_EQ(setup.getChannelStates(), 0x10);
    filter->apply();
    // The page was filled with bit 4 from the setup and button 0 added bit 0, so apply writes 0x10
    // + 0x01 = 0x11.
    EXPECT_EQ(setup.getChannelStates(), 0x11);
    EXPECT_TRUE(setup.isControllerFiltered(7));
    EXPECT_FALSE(setup.isControllerFiltered(123));

    // Loading with the page open goes to the page only.
    filter->loadAttributes(*saved);
    // The saved mask is 0x10, so button 0 goes off on the page while the setup keeps the applied
    // 0x11.
    EXPECT_EQ(view->getChannelButton(0)->getValue(), 0);
    EXPECT_EQ(setup.getChannelStates(), 0x11);
    // Saving with the page open stores the page.
    view->getKindBox(0)->setValue(1);
    auto* fromPage = new FAttributes;
    filter->saveAttributes(*fromPage);
    int32_t states = 0;
    ASSERT_TRUE(fromPage->getInt32("filterStates", states));
    // The loaded 0x2040 plus the first kind box, notes on recording at bit 0, gives 0x2041.
    EXPECT_EQ(states, 0x2041);
    filter->resetToDefault();
    EXPECT_EQ(view->getKindBox(0)->getValue(), 0);
    EXPECT_EQ(view->getListedControllers(), std::vector<int32_t>{123});
    filter->closeEditor();
    // A null view marks the page as closed, and from then on saving and loading deal with the
    // setup again.
    EXPECT_EQ(filter->getView(), nullptr);
    fromPage->release();
    saved->release();
}

TEST_F(SetupPreferences, ChasePageOpenAndClosed)
{
    auto* chase = page<GMidiChaseFilterPreference>("Chase Events Filter");
    ASSERT_NE(chase, nullptr);
    CmStr title;
    chase->getTitle(title);
    EXPECT_STREQ(title.text(), "Chase Setup");
    auto* view = static_cast<PMidiChaseFilterView*>(chase->createEditor(0, 0, 340, 360));
    EXPECT_EQ(view->getStates(), 65);
    view->setStates(0);
    auto* empty = new FAttributes;
    chase->loadAttributes(*empty);
    // With the page open, an empty set does not keep the 0 entered before: the page goes back to
    // 65.
    EXPECT_EQ(view->getStates(), 65);
    view->setStates(0x3);
    chase->apply();
    EXPECT_EQ(PMidiSetup::get().getChaseFilters().getChaseStates(), 3);
    // The page now holds 7 while the setup has 3 from the apply above. The saved value shows which
    // of the two was taken.
    view->setStates(0x7);
    auto* saved = new FAttributes;
    chase->saveAttributes(*saved);
    int32_t states = 0;
    ASSERT_TRUE(saved->getInt32("chaseStates", states));
    EXPECT_EQ(states, 7);
    chase->resetToDefault();
    EXPECT_EQ(view->getStates(), 65);
    chase->closeEditor();
    // Closed: loading reaches the setup; a missing name keeps its value.
    chase->loadAttributes(*empty);
    // The 3 also proves that neither the save nor the reset on the open page touched the setup.
    EXPECT_EQ(PMidiSetup::get().getChaseFilters().getChaseStates(), 3);
    chase->loadAttributes(*saved);
    EXPECT_EQ(PMidiSetup::get().getChaseFilters().getChaseStates(), 7);
    saved->release();
    empty->release();
}

// The controls of a group, front-most last.
std::vector<UControl*> controlsOf(const UView* group)
{
    // Children that are not controls are skipped and the rest keep their order. The tests below
    // rely on that order, since they pick controls by index. The pointers are borrowed from the
    // group and must not be used once the page is closed.
    std::vector<UView*> children;
    group->getChildren(children);
    std::vector<UControl*> controls;
    for (UView* child : children)
        if (auto* control = dynamic_cast<UControl*>(child))
            controls.push_back(control);
    return controls;
}

TEST_F(SetupPreferences, FilterPageControlsAreBoundToItsValues)
{
    auto* filter = page<GMidiFilterPreference>("Filter");
    auto* view = static_cast<PMidiFilterView*>(filter->createEditor(0, 0, 340, 360));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrame().getWidth(), 340);
    EXPECT_EQ(view->getFrame().getHeight(), 360);
    const char* groups[] = {"Record", "Thru", "Channels", "Controller"};
    const char* kinds[] = {"Note", "Poly Pressure", "Controller", "Program Change", "Aftertouch", "Pitchbend", "Sysex"};
    // The groups have fixed numbers: 0 record, 1 thru, 2 channels and 3 controllers. The rest of
    // the test uses these numbers directly.
    for (int32_t g = 0; g < 4; ++g) {
        ASSERT_NE(view->getGroup(g), nullptr);
        EXPECT_STREQ(view->getGroup(g)->getName().text(), groups[g]);
        EXPECT_EQ(view->getGroup(g)->getParent(), view);
        EXPECT_TRUE(view->getGroup(g)->isA("UFrame"));
        // Every group lies inside the page.
        const URect& frame = view->getGroup(g)->getFrame();
        EXPECT_GE(frame.left, 0);
        EXPECT_GE(frame.top, 0);
        EXPECT_LE(frame.right, 340);
        EXPECT_LE(frame.bottom, 360);
    }
    // Seven check boxes a kind group, bound to the bits in order.
    for (int32_t g = 0; g < 2; ++g) {
        const std::vector<UControl*> boxes = controlsOf(view->getGroup(g));
        ASSERT_EQ(boxes.size(), 7u);
        // The first row starts 18 pixels below the group's top edge, under its title.
        EXPECT_EQ(view->getGroup(g)->getBounds().top + boxes[0]->getFrame().top, 18);
        for (int32_t row = 0; row < 7; ++row) {
            // The box number equals the bit in the filter states. Thru Sysex is group 1, row 6, so
            // 1 * 7 + 6 = 13, the upper bit of the default 0x2040.
            EXPECT_EQ(boxes[size_t(row)]->getValue(), view->getKindBox(g * 7 + row)) << g << " " << row;
            EXPECT_STREQ(boxes[size_t(row)]->getName().text(), kinds[row]);
            EXPECT_TRUE(boxes[size_t(row)]->isA("UCheckBox"));
        }
    }
    // Sixteen channel buttons "1" .. "16" in rows of four.
    const std::vector<UControl*> channels = controlsOf(view->getGroup(2));
    ASSERT_EQ(channels.size(), 16u);
    for (int32_t channel = 0; channel < 16; ++channel) {
        UControl* button = channels[size_t(channel)];
        EXPECT_EQ(button->getValue(), view->getChannelButton(channel));
        EXPECT_TRUE(button->isA("UValueBox"));
        // The right side is a std::string, so this compares characters and not addresses.
        EXPECT_EQ(button->getName().text(), std::to_string(channel + 1));
        // The whole-number division finds the first button of the row: channel 6 gives 6 / 4 * 4 =
        // 4. All four buttons of a row must share its top edge.
        EXPECT_EQ(button->getFrame().top, channels[size_t(channel / 4 * 4)]->getFrame().top);
    }
    // Vertical positions grow downwards, so the second row has the larger top value.
    EXPECT_LT(channels[3]->getFrame().top, channels[4]->getFrame().top);
    // The controller menu and the two buttons.
    const std::vector<UControl*> controller = controlsOf(view->getGroup(3));
    ASSERT_EQ(controller.size(), 3u);
    EXPECT_EQ(controller[0]->getValue(), view->getControllerMenu());
    EXPECT_TRUE(controller[0]->isA("UOptionMenu"));
    EXPECT_EQ(controller[1]->getValue(), view->getAddButton());
    EXPECT_EQ(controller[2]->getValue(), view->getRemoveButton());
    EXPECT_STREQ(controller[1]->getName().text(), "Add");
    EXPECT_STREQ(controller[2]->getName().text(), "Remove");
    EXPECT_TRUE(controller[1]->isA("UTextButton"));
    EXPECT_TRUE(controller[2]->isA("UTextButton"));

    // Filling the page moves the controls; a control's edit reaches the page.
    PMidiFilterSetup shown;
    // Channel 15 counts from zero, so this is the button named "16". The kinds and controllers of
    // this filter stay at their defaults.
    shown.setChannelFiltered(15, true);
    view->fill(shown);
    EXPECT_EQ(channels[15]->getIntValue(), 1);
    EXPECT_EQ(channels[14]->getIntValue(), 0);
    controlsOf(view->getGroup(1))[6]->getValue()->changeValue(0); // thru Sysex passes
    // The menu takes a controller by its name and settles on number 64, which the check at the end
    // looks for.
    controller[0]->getValue()->setString("Sustain");
    CmStr menuText;
    controller[0]->getValue()->getString(menuText);
    EXPECT_STREQ(menuText.text(), "Sustain");
    controller[1]->getValue()->changeValue(1);
    PMidiFilterSetup read;
    view->readInto(read);
    // Turning off thru Sysex clears bit 13 of 0x2040 and leaves 0x0040. The target started with
    // the default 0x2040, so the value must have been overwritten and not merged.
    EXPECT_EQ(read.getFilterStates(), 0x0040);
    EXPECT_EQ(read.getChannelStates(), 0x8000);
    EXPECT_TRUE(read.isControllerFiltered(64));
    // Adding 64 must not push out 123, which the page had from the default filter.
    EXPECT_TRUE(read.isControllerFiltered(123));
    filter->closeEditor();
}

TEST_F(SetupPreferences, ChasePageControlsAreBoundToItsValues)
{
    auto* chase = page<GMidiChaseFilterPreference>("Chase Events Filter");
    auto* view = static_cast<PMidiChaseFilterView*>(chase->createEditor(0, 0, 340, 360));
    ASSERT_NE(view->getGroup(), nullptr);
    EXPECT_STREQ(view->getGroup()->getName().text(), "Filter");
    const std::vector<UControl*> boxes = controlsOf(view->getGroup());
    ASSERT_EQ(boxes.size(), 7u);
    // Comparing the value objects themselves, not their numbers, proves that each box edits the
    // page's own value for that bit.
    for (int32_t bit = 0; bit < 7; ++bit)
        EXPECT_EQ(boxes[size_t(bit)]->getValue(), view->getKindBox(bit));
    // Notes and Sysex (65) are shown excluded.
    EXPECT_EQ(boxes[0]->getIntValue(), 1);
    EXPECT_EQ(boxes[1]->getIntValue(), 0);
    EXPECT_EQ(boxes[6]->getIntValue(), 1);
    // Box 2 stands for controllers and adds 4 to the 65 already shown: 69, or 0x45. The setup sees
    // it only after apply.
    boxes[2]->getValue()->changeValue(1);
    chase->apply();
    EXPECT_EQ(PMidiSetup::get().getChaseFilters().getChaseStates(), 0x45);
    chase->closeEditor();
}

TEST_F(SetupCommands, EditorLayoutRecord)
{
    PMidiSetup& setup = PMidiSetup::get();
    // Without a layout there is nowhere to keep a record, so the answer is null and callers must
    // check for it.
    EXPECT_EQ(getMidiEditorLayoutData(setup, nullptr), nullptr);
    FAttributeList layout;
    // The first call makes the record and stores it in the layout under kLayoutId. Later calls
    // return that same object, so edits made through one pointer are seen by all who ask again.
    PMidiEditSettings* record = getMidiEditorLayoutData(setup, &layout);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getInsertVelocity()->getValue(), 100);
    EXPECT_EQ(record->getLengthSnap()->getValue(), 0);
    EXPECT_EQ(layout.getObject(PMidiEditSettings::kLayoutId), record);
    EXPECT_EQ(getMidiEditorLayoutData(setup, &layout), record);

    applyMidiEditorLayoutData(setup, &layout, true, false);
    EXPECT_TRUE(record->getPitchFilter()->isEnabled());
    EXPECT_TRUE(record->getOffVelocityFilter()->isEnabled());
    // The first flag enables the two filters checked above, and move insert stays disabled until
    // the second flag is set as well.
    EXPECT_FALSE(record->getMoveInsert()->isEnabled());
    applyMidiEditorLayoutData(setup, &layout, true, true);
    EXPECT_TRUE(record->getMoveInsert()->isEnabled());
}

TEST_F(SetupCommands, EditorRecordVersions)
{
    // Version 1 ends after eight values, and version 2 adds a counted list of objects. Both must
    // remain readable.
    struct Case {
        int32_t version;
        bool withList;
    } cases[] = {{1, false}, {2, true}};
    for (const Case& c : cases) {
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            stream->writeInt32(c.version);
            // The values are positional. The fifth, 13, is the length snap, the sixth, 90, the
            // insert velocity, the seventh the edit feedback and the last, 2, the color mode. A
            // change in order would mix them up without making the read fail.
            for (int32_t value : {0, 0, 1, 1, 13, 90, 0, 2})
                stream->writeInt32(value);
            if (c.withList) {
                // Plain numbers go to the stream directly and the object through the archive on
                // the same stream, so the count must be written before the object.
                stream->writeInt32(1);
                MGridQuantize kept(2, 0);
                archive.writeObject(&kept, true);
            }
        }
        stream->seek(0, 0);
        PMidiEditSettings record;
        {
            FBinaryArchive archive(stream, false);
            ASSERT_TRUE(record.read(archive)) << c.version;
        }
        stream->release();
        EXPECT_EQ(record.getPitchFilter()->getValue(), 0);
        EXPECT_EQ(record.getMoveInsert()->getValue(), 1);
        EXPECT_EQ(record.getLengthSnap()->getValue(), 13);
        EXPECT_EQ(record.getInsertVelocity()->getValue(), 90);
        EXPECT_EQ(record.getEditFeedback()->getValue(), 0);
        EXPECT_EQ(record.getColorMode()->getValue(), 2);
        // An older record reads successfully with an empty list, so a missing list is no error in
        // version 1.
        EXPECT_EQ(record.getList().size(), c.withList ? 1u : 0u);
    }
    // Round trip of the current version.
    PMidiEditSettings record;
    record.getInsertVelocity()->setValue(64);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(record.write(archive));
    }
    // The version takes 4 bytes, the eight values 32 and the count of the empty list 4, which
    // makes 40. A new field would change this size and the stored form with it.
    EXPECT_EQ(stream->getSize(), 4 + 8 * 4 + 4);
    stream->seek(0, 0);
    PMidiEditSettings back;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(back.read(archive));
    }
    EXPECT_EQ(back.getInsertVelocity()->getValue(), 64);
    stream->release();
}

}} // namespace
} // namespace lumetra
