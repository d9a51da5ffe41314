// A remote's setup page: which page each kind of remote answers, the command list's cells
// and menus over the stored assignments, the container's "Apply" and changes, and a MIDI
// remote shown in the "Device Setup" dialog whose button runs the command chosen there
// once "Apply" was pressed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/midi/PRemote.h"
#include "devices/midi/PRemoteControl.h"
#include "devices/midi/views/PCommandListView.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UDocWindow.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Stands in for a real command and counts its runs, so a test can tell which one a button fired.
// The first run answers 1 because the count is raised before it is returned.
class CountingCommand : public GCommand {
public:
    CountingCommand(const char* category, const char* name, const char* shown) : GCommand(category, name, shown) {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

// The release gives up only the creator's reference. The remote has to hold its own, since the
// tests reach the buttons later through getCommandButton().
void addButtons(PRemote& remote, const std::vector<const char*>& names)
{
    for (const char* name : names) {
        auto* button = new PRemoteCommandButton(name, "", "");
        remote.addCommandButton(button);
        button->release();
    }
}

// A remote that is not a MIDI remote, so its setup page has no port part. The name passed in
// doubles as the settings section its assignments are stored under.
class Keys : public PRemote {
public:
    Keys(const char* name, const std::vector<const char*>& buttons) : PRemote(name) { addButtons(*this, buttons); }
};

// The MIDI counterpart of Keys. Incoming events are dropped, so in these tests a command runs only
// when a button is pressed directly.
class Surface : public PMidiRemote {
public:
    Surface(const char* name, const std::vector<const char*>& buttons) : PMidiRemote(name) { addButtons(*this, buttons); }
    void processMidiEvent(PMidiEvent*) override {}
};

// Notes the hints a view announces.
class Listener : public CmObject {
public:
    // Hints are kept in order of arrival, which lets a test check both the value and that nothing
    // was announced twice.
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// A child that notes the messages offered to it, in a shared journal.
class NotingView : public UView {
public:
    NotingView(const char* name, int32_t h, std::vector<std::string>* log)
        : UView(URect(0, 0, 100, h), nullptr), name_(name), log_(log)
    {
    }
    // Answering true for whatever comes matters to the container test: it shows that a first
    // child's true does not stop the message from going on to the next child.
    bool handleMessage(FMessage* message) override
    {
        log_->push_back(name_ + ":" + (message->is("Apply") ? "Apply" : "other"));
        return true;
    }

private:
    std::string name_;
    // Borrowed from the test, which must keep the journal alive longer than the view.
    std::vector<std::string>* log_;
};

// A checked entry gets " *" appended, so one comparison covers the texts, their order and the
// check mark.
std::vector<std::string> titles(UMenu* menu)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu->countItems(); ++i)
        out.push_back(menu->getItem(i)->getTitle() + (menu->getItem(i)->isChecked() ? " *" : ""));
    return out;
}

class CommandListTest : public WindowTest {
protected:
    // Resets the process-wide scheme, commands and settings before the studio is made, so nothing
    // left by an earlier test shows up in the cells or menus.
    CommandListTest()
    {
        auto* scheme = new UScheme();
        // One scheme fills all three places, and the local reference is dropped once they are set.
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        GCommandManager::reset();
        // The order here fixes the numbers used below. In the category menu 0 is "Not Assigned", 1
        // "Transport" and 2 "Édition"; within Transport command 0 is Start and 1 is Loop. In the
        // commands vector Start, Loop and Copy are 0, 1 and 2.
        for (auto [category, name, shown] : {std::tuple{"Transport", "Start", "Start"},
                                             std::tuple{"Transport", "Loop", "Cycle On/Off"},
                                             std::tuple{"Édition", "Copy", "Copier"}}) {
            auto* command = new CountingCommand(category, name, shown);
            commands.push_back(command);
            GCommandManager::instance().addCommand(command);
        }
        FDefaultPool::removeSection("Keys", 0);
        FDefaultPool::removeSection("Surface", 0);
        dialogs::setAlertBackend(&alerts);
        studio = new PStudio();
    }
    ~CommandListTest() override
    {
        // The studio goes down before the command manager and the schemes are reset, so its
        // devices never outlive what they may refer to.
        studio->deactivate();
        studio->clear();
        delete studio;
        // This runs before the alerts member is destroyed, so the global backend is never left
        // pointing at a dead object.
        dialogs::setAlertBackend(nullptr);
        FDefaultPool::removeSection("Keys", 0);
        FDefaultPool::removeSection("Surface", 0);
        GCommandManager::reset();
        UScheme::resetSchemes();
    }
    // The section is the remote's name and the key the button's name. Store under "Keys" and "F1",
    // and the row of button F1 on the remote "Keys" shows the assignment.
    void store(const char* section, const char* button, const char* category, const char* command)
    {
        studio->setDefaultObject(section, button, new PCommandDesc(category, command));
    }
    // Reads a row as the user sees it: button, category, command.
    static std::vector<std::string> row(PCommandListDef& def, int32_t r)
    {
        return {def.getCellText(0, r).text(), def.getCellText(1, r).text(), def.getCellText(2, r).text()};
    }

    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    std::vector<CountingCommand*> commands; // the manager's
};

TEST_F(CommandListTest, EachKindOfRemoteAnswersItsPage)
{
    // These two live on the stack and are never given to the studio. The surfaces below are added
    // to it, so they are made on the heap and left to it.
    Keys bare("Keys", {});
    Keys keys("Keys", {"F1", "F2", "F3"});
    auto* surface = new Surface("Surface", {"F1"});
    auto* lone = new Surface("Lone", {});
    studio->addDevice(surface, 0);
    studio->addDevice(lone, 0);

    // Without buttons a plain remote has nothing to set up, so even the kind that normally gives a
    // page answers null.
    EXPECT_EQ(bare.createView(101), nullptr);
    // Zero and the two neighbours of 101 check that the kind is matched exactly.
    for (int32_t kind : {0, 100, 102})
        EXPECT_EQ(keys.createView(kind), nullptr) << kind;

    UView* list = keys.createView(101);
    auto* commandList = dynamic_cast<PCommandListView*>(list);
    ASSERT_NE(commandList, nullptr);
    EXPECT_EQ(list->getFrame(), URect(0, 0, 280, 250));
    EXPECT_EQ(commandList->getTable()->getRowCount(), 3);
    UColumnList* columns = commandList->getTable()->getColumnList();
    ASSERT_EQ(columns->countColumns(), 3);
    const std::vector<std::pair<std::string, int32_t>> want = {{"Button", 60}, {"Category", 100}, {"Command", 100}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(columns->getColumnAt(i)->getTitle().text(), want[size_t(i)].first.c_str());
        EXPECT_EQ(columns->getColumnAt(i)->getWidth(), want[size_t(i)].second);
    }
    // Three buttons give rows 0 to 2. Both sides of that range answer null instead of an empty
    // text.
    EXPECT_STREQ(commandList->getDefinition()->getRowText(2), "F3");
    EXPECT_EQ(commandList->getDefinition()->getRowText(3), nullptr);
    EXPECT_EQ(commandList->getDefinition()->getRowText(-1), nullptr);
    list->release();

    // A MIDI remote without buttons: its port page alone.
    UView* ports = lone->createView(101);
    EXPECT_NE(dynamic_cast<PMidiSetupView*>(ports), nullptr);
    ports->release();

    // With buttons: the port page above the list, in a column as large as both.
    UView* page = surface->createView(101);
    auto* container = dynamic_cast<PRemoteContainerView*>(page);
    ASSERT_NE(container, nullptr);
    std::vector<UView*> children;
    container->getChildren(children);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_NE(dynamic_cast<PMidiSetupView*>(children[0]), nullptr);
    EXPECT_NE(dynamic_cast<PCommandListView*>(children[1]), nullptr);
    // The list starts where the port page ends, so the column's height is the sum of both while
    // its width is that of the wider one.
    EXPECT_EQ(children[1]->getFrame().top, children[0]->getFrame().bottom);
    EXPECT_EQ(container->getFrame().getHeight(), children[0]->getFrame().getHeight() + 250);
    EXPECT_EQ(container->getFrame().getWidth(), std::max(children[0]->getFrame().getWidth(), 280));
    page->release();

    // Made by class name: no remote, no rows.
    CmObject* made = FClassRegistry::getRegistry().findClass("PCommandListView")->createInstance();
    // An instance made through the class registry has no remote to ask, so its table must cope
    // with that and show zero rows.
    ASSERT_NE(dynamic_cast<PCommandListView*>(made), nullptr);
    EXPECT_EQ(static_cast<PCommandListView*>(made)->getTable()->getRowCount(), 0);
    made->release();
}

TEST_F(CommandListTest, TheCellsShowTheStoredAssignments)
{
    // Each button is a different state of an assignment: valid, command unknown, both names empty,
    // never stored, and non-ASCII names.
    Keys keys("Keys", {"F1", "F2", "F3", "F4", "F5"});
    store("Keys", "F1", "Transport", "Loop");
    store("Keys", "F2", "Transport", "Gone"); // no such command any more
    store("Keys", "F3", "", "");
    store("Keys", "F5", "Édition", "Copy");
    PCommandListView view(&keys);
    PCommandListDef& def = *view.getDefinition();
    // The command cell shows the command's display title, not its stored name: "Loop" is looked up
    // and appears as "Cycle On/Off". When the lookup fails, as for "Gone" in the next row, the
    // cell is empty but the category stays visible.
    EXPECT_EQ(row(def, 0), (std::vector<std::string>{"F1", "Transport", "Cycle On/Off"}));
    EXPECT_EQ(row(def, 1), (std::vector<std::string>{"F2", "Transport", ""}));
    EXPECT_EQ(row(def, 2), (std::vector<std::string>{"F3", "", ""}));
    EXPECT_EQ(row(def, 3), (std::vector<std::string>{"F4", "", ""})) << "never stored";
    EXPECT_EQ(row(def, 4), (std::vector<std::string>{"F5", "Édition", "Copier"}));
    EXPECT_EQ(row(def, 5), (std::vector<std::string>{"", "", ""})) << "past the last button";
}

TEST_F(CommandListTest, TheCategoryMenuMarksTheStoredCategory)
{
    Keys keys("Keys", {"F1", "F2", "F3"});
    store("Keys", "F1", "Transport", "Loop");
    // Empty names are still a stored assignment. That is what separates this row from F3, which
    // has nothing stored at all.
    store("Keys", "F2", "", "");
    PCommandListView view(&keys);
    PCommandListDef& def = *view.getDefinition();
    struct Case {
        int32_t row;
        std::vector<std::string> items;
    };
    // Row 1 has an assignment with an empty category, so "Not Assigned" is checked. Row 2 has no
    // assignment, so no entry is checked, not even that one.
    const Case cases[] = {
        {0, {"Not Assigned", "Transport *", "Édition"}},
        {1, {"Not Assigned *", "Transport", "Édition"}},
        {2, {"Not Assigned", "Transport", "Édition"}},
    };
    for (const Case& c : cases) {
        UMenu* menu = def.makeCategoryMenu(c.row);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getTitle(), "Popup");
        EXPECT_EQ(titles(menu), c.items) << "row " << c.row;
        menu->release();
    }
    // Rows run from 0 to 2, so 3 is the first one without a button and gets no menu.
    EXPECT_EQ(def.makeCategoryMenu(3), nullptr);
    // The command menu lists only the stored category's commands by their display titles. It has
    // no "Not Assigned" entry, so its numbering starts with a real command.
    UMenu* commands = def.makeCommandMenu(0);
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(titles(commands), (std::vector<std::string>{"Start", "Cycle On/Off *"}));
    commands->release();
    // No assignment, or a category no command has: no command menu.
    EXPECT_EQ(def.makeCommandMenu(2), nullptr);
    // Replaces F2's empty assignment. The category is now a non-empty text, yet there would be
    // nothing to list, so the result is null and not an empty menu.
    store("Keys", "F2", "Nowhere", "Loop");
    EXPECT_EQ(def.makeCommandMenu(1), nullptr);
}

TEST_F(CommandListTest, ChoicesAreStoredAtOnce)
{
    Keys keys("Keys", {"F1", "F2"});
    // Starts from a command that does not exist, so the change of category below has a stale name
    // to clear.
    store("Keys", "F1", "Transport", "Gone");
    PCommandListView view(&keys);
    PCommandListDef& def = *view.getDefinition();

    // A new category clears the command; the command cell stays empty until one is chosen.
    def.chooseCategory(0, 2);
    EXPECT_EQ(row(def, 0), (std::vector<std::string>{"F1", "Édition", ""}));
    // Index 0 is the first command of the stored category, here Copy, because Édition is the
    // category at this point. The same index under Transport would mean Start.
    def.chooseCommand(0, 0);
    EXPECT_EQ(row(def, 0), (std::vector<std::string>{"F1", "Édition", "Copier"}));
    // What is stored is the command's own name, "Copy", while the cell shows "Copier". Commands
    // are found again by the stored name.
    auto* stored = dynamic_cast<PCommandDesc*>(studio->getDefaultObject("Keys", "F1"));
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->category.text(), "Édition");
    EXPECT_STREQ(stored->command.text(), "Copy");

    // Dismissed menus and choices past the ends change nothing.
    for (int32_t index : {-1, 3, 99})
        def.chooseCategory(0, index);
    // Édition has a single command, so 1 is already past the end; for the three category entries
    // above the first such index is 3. A dismissed menu is tested as -1.
    for (int32_t index : {-1, 1, 99})
        def.chooseCommand(0, index);
    EXPECT_EQ(row(def, 0), (std::vector<std::string>{"F1", "Édition", "Copier"}));

    // "Not Assigned" empties both.
    def.chooseCategory(0, 0);
    EXPECT_EQ(row(def, 0), (std::vector<std::string>{"F1", "", ""}));
    // Unassigning keeps the stored object and empties its names, so the category menu can go on
    // checking "Not Assigned" for this button.
    EXPECT_NE(studio->getDefaultObject("Keys", "F1"), nullptr);

    // A button never stored: "Not Assigned" stores nothing, a category a new assignment.
    def.chooseCategory(1, 0);
    EXPECT_EQ(studio->getDefaultObject("Keys", "F2"), nullptr);
    // With no assignment there is no category to count commands in, so index 0 picks nothing and
    // creates nothing.
    def.chooseCommand(1, 0);
    EXPECT_EQ(studio->getDefaultObject("Keys", "F2"), nullptr);
    def.chooseCategory(1, 1);
    EXPECT_EQ(row(def, 1), (std::vector<std::string>{"F2", "Transport", ""}));
}

TEST_F(CommandListTest, ClicksAnnounceAChangeExceptOnAnUnassignedCommandCell)
{
    Keys keys("Keys", {"F1"});
    // The listener is attached to the container and not to the list, so the hint has to travel
    // through the parent as it does in the setup dialog.
    auto* container = new PRemoteContainerView(URect(0, 0, 280, 250), URowColumn::kColumn);
    auto* view = new PCommandListView(&keys);
    container->addChild(view);
    Listener dialog;
    container->addDependent(&dialog);
    PCommandListDef& def = *view->getDefinition();
    const URect cell(0, 0, 60, 16);

    // True means the click was dealt with, not that something changed: the listener must still be
    // empty after the flush below.
    EXPECT_TRUE(def.editCell(cell, 2, 0, false)) << "no assignment: answered at once";
    EXPECT_FALSE(def.editCell(cell, 0, 1, false)) << "no such row";
    EXPECT_FALSE(def.editCell(cell, 0, -1, false));
    // Announcements are delivered late. Without this flush the list of hints would be empty
    // whatever the clicks did.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(dialog.hints.empty());
    EXPECT_TRUE(def.editCell(cell, 0, 0, false));
    FDependencies::getTable().flushDeferred(nullptr);
    // Exactly one hint, for the click on the button's name cell; the three earlier calls
    // contributed none.
    EXPECT_EQ(dialog.hints, std::vector<int32_t>{1});
    // The listener is on the stack and has to be detached before it goes out of scope.
    container->removeDependent(&dialog);
    container->release();
}

// A click on the category cell on the window server: the pop-up opens at the cell and the
// entry let go over is stored at once.
TEST_F(CommandListTest, AClickOnACategoryCellPopsUpTheCategoriesAndStoresTheChoice)
{
    Keys keys("Keys", {"F1", "F2"});
    store("Keys", "F2", "Transport", "Loop");
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 400, 360), "keys");
    auto* view = new PCommandListView(&keys);
    window->addChild(view);
    run();
    UMatrixClient* client = view->getTable()->getMatrixClient();
    struct Case {
        int32_t row;
        int32_t entry; // let go over, -1 beside the pop-up
        std::vector<std::string> shown;
    };
    // The cases build on each other. Row 1 goes from Transport with Loop to Édition with its
    // command cleared, stays so when the mouse is let go outside, and is emptied by entry 0.
    const Case cases[] = {
        {0, 1, {"F1", "Transport", ""}},
        {1, 2, {"F2", "Édition", ""}},
        {1, -1, {"F2", "Édition", ""}},
        {1, 0, {"F2", "", ""}},
    };
    for (const Case& c : cases) {
        URect cell;
        ASSERT_TRUE(client->getCellRect(PCommandListDef::kCategoryColumn, c.row, cell));
        // The scripted mouse works in screen coordinates and the cell rectangle in the matrix's
        // own, so the corner is converted once and used for both press and target.
        UPoint corner(cell.left, cell.top);
        client->localToGlobal(corner);
        // The pop-up's top left lies on the cell's corner, so entry n starts n item heights below
        // it; 4 more pixels land inside the entry. For -1 the target is far off to the right and
        // below.
        const raster::Point to = c.entry < 0 ? raster::pt(corner.x + 300, corner.y + 200)
                                             : raster::pt(corner.x + 20, corner.y + c.entry * ui::kMenuItemHeight + 4);
        // The whole gesture is scripted beforehand, because onMouseDown() does not return until
        // the pop-up is finished and nothing could move the mouse in the meantime.
        host.press(raster::pt(corner.x + 2, corner.y + 2)).moveTo(to, 100).hold(50).release();
        ui::EventRecord down;
        // Takes the press off the event queue, since the test hands the click to the matrix itself
        // in the next step.
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        client->onMouseDown(UPoint(cell.left + 2, cell.top + 2));
        EXPECT_EQ(row(*view->getDefinition(), c.row), c.shown) << "row " << c.row << " entry " << c.entry;
        run();
    }
    window->removeChild(view);
    view->release();
    window->close();
}

TEST_F(CommandListTest, TheContainerOffersApplyToEachChildInOrder)
{
    std::vector<std::string> log;
    auto* container = new PRemoteContainerView(URect(0, 0, 100, 10), URowColumn::kColumn);
    container->addChild(new NotingView("ports", 40, &log));
    container->addChild(new NotingView("list", 60, &log));
    // The container was made 10 high and has grown to 40 + 60 with its children.
    EXPECT_EQ(container->getFrame().getHeight(), 100);
    FMessage apply("Apply");
    EXPECT_TRUE(container->handleMessage(&apply));
    FMessage other("Reset");
    // "Reset" is refused by the container itself. Both children would have noted it as "other",
    // and the journal below has no such entry.
    EXPECT_FALSE(container->handleMessage(&other));
    EXPECT_EQ(log, (std::vector<std::string>{"ports:Apply", "list:Apply"}));

    // The children's changes reach the container's dependents with their hints.
    Listener dialog;
    container->addDependent(&dialog);
    std::vector<UView*> children;
    container->getChildren(children);
    // Any hint must pass unchanged, so a value other than the list's own 1 is used.
    children[1]->changed(7);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(dialog.hints, std::vector<int32_t>{7});
    container->removeDependent(&dialog);
    container->release();

    // A list without a remote or a parent gives the same answers, so "Apply" does not depend on
    // either.
    PCommandListView list;
    EXPECT_TRUE(list.handleMessage(&apply));
    EXPECT_FALSE(list.handleMessage(&other));
}

TEST_F(CommandListTest, AfterApplyInTheSetupDialogTheButtonRunsItsNewCommand)
{
    auto* surface = new Surface("Surface", {"F1", "F2"});
    studio->addDevice(surface, 0);
    studio->activate();
    // The later press only proves something if the remote was already active, with its assignments
    // read, before they are changed.
    ASSERT_TRUE(surface->isActive());
    auto* dialog = new PStudioSetupDialog(studio);
    ASSERT_EQ(dialog->getShownDevice(), surface);
    auto* page = dynamic_cast<PRemoteContainerView*>(dialog->getPage());
    ASSERT_NE(page, nullptr);
    std::vector<UView*> children;
    page->getChildren(children);
    // In the container the port page is child 0 and the command list child 1, so the cast relies
    // on that order.
    PCommandListDef& def = *static_cast<PCommandListView*>(children[1])->getDefinition();

    // Entry 1 is Transport and its command 1 is Loop, so the button should end up running
    // commands[1].
    def.chooseCategory(0, 1);
    def.chooseCommand(0, 1);
    // The two choices were made directly on the definition. This click on the name cell supplies
    // the announcement that enables "Apply".
    EXPECT_TRUE(def.editCell(URect(0, 0, 60, 16), 0, 0, false));
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(dialog->getApplyButton()->isEnabled());
    // Not yet: the remote reads its assignments when its ports come up again.
    surface->getCommandButton(0)->press(true);
    // The new assignment is already stored by now, yet the press runs nothing, so storing alone
    // does not reach an active remote.
    EXPECT_EQ(commands[1]->runs, 0);

    dialog->getApplyButton()->getValue()->changeValue(1);
    EXPECT_FALSE(dialog->getApplyButton()->isEnabled());
    surface->getCommandButton(0)->press(true);
    EXPECT_EQ(commands[1]->runs, 1);
    // Start, the other Transport command, must not have run, which rules out an index that is off
    // by one.
    EXPECT_EQ(commands[0]->runs, 0);
    dialog->release();
}

}} // namespace
} // namespace lumetra::testing
