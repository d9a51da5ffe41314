/*
 * Tests the command registry: how GCommandManager registers commands, hands out keys, takes in a
 * user's pending keys, restores defaults and keeps menus up to date. A key press finds an
 * assignment, the assignment finds its command, and the command performs a GAction that travels
 * along the route in GApplicationHooks. Macros run their members in turn and gather the undoable
 * actions into one step of the action processor. Tests that put a local handler into the hooks set
 * the fixture's application back before they end.
 */
#include "foundation/messaging/FMessage.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/tests/CommandTestSupport.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using CommandTest = CommandFixture;

// Character keys and named keys fill different fields, and the unused one stays 0.
constexpr UKeyCode key(char c, uint8_t mods = 0) { return UKeyCode(int8_t(c), 0, mods); }
constexpr UKeyCode named(uint8_t vkey, uint8_t mods = 0) { return UKeyCode(0, vkey, mods); }

TEST_F(CommandTest, RegisteringARowForAnExistingCommandAddsItsKey)
{
    GCommandManager& m = manager();
    const GKeyTableEntry table[] = {
        {"Edit", "Delete", named(UKeyCode::kDelete)},
        {"Edit", "Delete", named(UKeyCode::kBack)},
        {"File", "Save", key('S', UKeyCode::kCommand)},
        {"File", "Revert", {}},
    };
    // The table is walked in order and the command of its last row is returned, here Revert, whose
    // empty key adds none.
    GCommand* last = m.registerKeyTable(table, 4);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->getName().text(), "Revert");
    EXPECT_EQ(last->countKeys(), 0);
    GCommand* del = m.findCommand("Edit", "Delete");
    ASSERT_NE(del, nullptr);
    // Two rows with the same category and name give one command with two keys, not two commands.
    EXPECT_EQ(del->countKeys(), 2);
    EXPECT_EQ(del->getKey(1), named(UKeyCode::kBack));
    // An index outside the list, past the end or negative, gives an empty key.
    EXPECT_EQ(del->getKey(2), UKeyCode());
    EXPECT_EQ(del->getKey(-1), UKeyCode());
    std::vector<GKeyCommand*> keys;
    EXPECT_TRUE(m.collectAssignments("Edit", "Delete", keys));
    EXPECT_EQ(keys.size(), 2u);
    // The table's upper-case letter is stored lower-cased.
    EXPECT_EQ(m.getCurrentKey("File", "Save"), key('s', UKeyCode::kCommand));
    EXPECT_EQ(m.countCategories(), 2);
    EXPECT_EQ(m.getCategoryCount(), 2);
    EXPECT_STREQ(m.getCategoryAt(1)->getName().text(), "File");
    // An index one past the last category gives null, so a loop may use that as its end.
    EXPECT_EQ(m.getCategoryAt(2), nullptr);
}

TEST_F(CommandTest, TheFirstCommandToClaimAKeyKeepsIt)
{
    GCommandManager& m = manager();
    const GKeyTableEntry table[] = {
        {"File", "New", key('N', UKeyCode::kCommand)},
        {"Project", "New Track", key('N', UKeyCode::kCommand)},
    };
    m.registerKeyTable(table, 2);
    std::vector<GKeyCommand*> found;
    ASSERT_TRUE(m.findAssignmentByKey(key('n', UKeyCode::kCommand), found));
    EXPECT_STREQ(found[0]->getCommand().text(), "New");
    std::vector<GKeyCommand*> second;
    // false means that no assignment was found: Command+N already belongs to New when this row is
    // registered.
    EXPECT_FALSE(m.collectAssignments("Project", "New Track", second));
    // The command still lists its default key though it was not assigned. countKeys() therefore
    // tells what was registered, not what works.
    EXPECT_EQ(m.findCommand("Project", "New Track")->countKeys(), 1);
    // A key with modifiers only, or none at all, is never assigned.
    EXPECT_TRUE(m.assignKey("File", "New", UKeyCode(0, 0, UKeyCode::kCommand)));
    EXPECT_TRUE(m.assignKey("File", "New", UKeyCode()));
    EXPECT_TRUE(m.assignKey("File", "New", key('n', UKeyCode::kCommand)));
    // assignKey answers false when it does add the key. The three calls above answered true and
    // added nothing, so only Command+M takes the count from 1 to 2.
    EXPECT_FALSE(m.assignKey("File", "New", key('m', UKeyCode::kCommand)));
    EXPECT_EQ(m.getAssignments().size(), 2u);
}

TEST_F(CommandTest, PendingAssignmentsComeBeforeTheDefaultKey)
{
    GCommandManager& m = manager();
    // The file gave Save the key Command+W and Close the key Command+S.
    m.appendPendingAssignment(new GKeyCommand("File", "Save", key('w', UKeyCode::kCommand)));
    m.appendPendingAssignment(new GKeyCommand("File", "Close", key('s', UKeyCode::kCommand)));
    m.appendPendingAssignment(new GKeyCommand("File", "Close", named(UKeyCode::kF1)));
    const GKeyTableEntry table[] = {
        {"File", "Close", key('W', UKeyCode::kCommand)},
        {"File", "Save", key('S', UKeyCode::kCommand)},
    };
    // The order of the rows decides the outcome. Close registers first and takes its pending
    // Command+S and F1, then its default Command+W, which leaves both of Save's keys in use.
    m.registerKeyTable(table, 2);
    std::vector<GKeyCommand*> close;
    m.collectAssignments("File", "Close", close);
    ASSERT_EQ(close.size(), 3u);
    // The user's keys in pending order, then the default key, which was free.
    EXPECT_EQ(close[0]->getKey(), key('s', UKeyCode::kCommand));
    EXPECT_EQ(close[1]->getKey(), named(UKeyCode::kF1));
    EXPECT_EQ(close[2]->getKey(), key('w', UKeyCode::kCommand));
    // Save's own pending key was taken by Close's default before Save registered, and
    // its default key is held by Close: Save ends with nothing.
    std::vector<GKeyCommand*> save;
    EXPECT_FALSE(m.collectAssignments("File", "Save", save));
    // The pending records stay.
    EXPECT_EQ(m.getPendingAssignments().size(), 3u);
    std::vector<GKeyCommand*> pending;
    EXPECT_TRUE(m.collectPendingAssignments("File", "Close", pending));
    // Only the records of the command asked for are collected, two of the three.
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_TRUE(m.removeAllAssignments());
    EXPECT_TRUE(m.getAssignments().empty());
    // Clearing the assignments clears the pending ones too, so a command registered later gets no
    // key from the old file.
    EXPECT_TRUE(m.getPendingAssignments().empty());
}

TEST_F(CommandTest, AUserKeyBeatsAnotherCommandsDefault)
{
    GCommandManager& m = manager();
    m.appendPendingAssignment(new GKeyCommand("Edit", "Undo", key('z', UKeyCode::kCommand)));
    m.findOrCreateCommand("Edit", "Undo", key('Z', UKeyCode::kCommand | UKeyCode::kShift));
    m.findOrCreateCommand("Edit", "Redo", key('Z', UKeyCode::kCommand));
    // The current key is the one assigned last. Undo got its pending Command+Z first and then its
    // free default, so the default is reported although both work.
    EXPECT_EQ(m.getCurrentKey("Edit", "Undo"), key('z', UKeyCode::kCommand | UKeyCode::kShift));
    std::vector<GKeyCommand*> undo;
    m.collectAssignments("Edit", "Undo", undo);
    ASSERT_EQ(undo.size(), 2u);
    EXPECT_EQ(undo[0]->getKey(), key('z', UKeyCode::kCommand));
    std::vector<GKeyCommand*> redo;
    // Redo's default is Command+Z, which the pending record had already given to Undo, so Redo
    // ends without a key.
    EXPECT_FALSE(m.collectAssignments("Edit", "Redo", redo));
}

TEST_F(CommandTest, AProgramsEndPutsBackTheRegisteredKeysAndDropsItsMacros)
{
    GCommandManager& m = manager();
    // The program's key commands file gave Undo the key that Redo's default has.
    m.appendPendingAssignment(new GKeyCommand("Edit", "Undo", key('z', UKeyCode::kCommand)));
    const GKeyTableEntry table[] = {
        {"Edit", "Undo", key('Z', UKeyCode::kCommand | UKeyCode::kShift)},
        {"Edit", "Redo", key('Z', UKeyCode::kCommand)},
        {"File", "Save", key('S', UKeyCode::kCommand)},
        {"File", "Save", named(UKeyCode::kF1)},
    };
    m.registerKeyTable(table, 4);
    // The user takes Save's key away, gives Save another and makes a macro with a key.
    EXPECT_TRUE(m.removeAssignmentByKey(key('s', UKeyCode::kCommand)));
    EXPECT_FALSE(m.assignKey("File", "Save", key('w', UKeyCode::kCommand)));
    ASSERT_NE(m.getMacro("Tidy"), nullptr);
    // The macro and its key exist so that restoreDefaults has something to remove that no table
    // contains.
    EXPECT_FALSE(m.assignKey("Macro", "Tidy", key('t', UKeyCode::kCommand)));

    // Pending records have to go before the defaults are assigned again. If Undo's pending
    // Command+Z stayed in force, Redo could not get it back.
    m.restoreDefaults();
    // As a process with no key commands file has them, in the table's order.
    std::vector<std::string> keys;
    for (GKeyCommand* assignment : m.getAssignments())
        keys.push_back(std::string(assignment->getCommand().text()) + " " +
                       std::to_string(assignment->getPackedKey()));
    // The order is compared as well as the keys, because the current key of a command is its last
    // assignment: Save must end on F1, not on Command+S.
    const std::vector<std::string> expected = {
        "Undo " + std::to_string(key('z', UKeyCode::kCommand | UKeyCode::kShift).toInt()),
        "Redo " + std::to_string(key('z', UKeyCode::kCommand).toInt()),
        "Save " + std::to_string(key('s', UKeyCode::kCommand).toInt()),
        "Save " + std::to_string(named(UKeyCode::kF1).toInt()),
    };
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(m.getPendingAssignments().empty());
    EXPECT_EQ(m.findCommand("Macro", "Tidy"), nullptr);
    // The commands stay registered; a table registered again (by the next program's start)
    // changes nothing, and a second end gives the same keys.
    EXPECT_NE(m.findCommand("Edit", "Redo"), nullptr);
    m.registerKeyTable(table, 4);
    m.restoreDefaults();
    // Four again: registering the same table twice neither doubles the keys nor the defaults that
    // are restored.
    EXPECT_EQ(m.getAssignments().size(), expected.size());
}

TEST_F(CommandTest, KeyPressesFindAssignmentsByPackedKey)
{
    GCommandManager& m = manager();
    Receiver handler("handler", &log);
    handler.answers[kActionPerform] = 1;
    GApplicationHooks::get().setApplication(&handler);
    m.findOrCreateCommand("Project", "Add Track", key('N', UKeyCode::kShift));
    // The case of the pressed letter does not matter, but the modifiers must match exactly: n with
    // Command, or without a modifier, finds nothing.
    struct Case {
        UKeyCode pressed;
        bool consumed;
    } cases[] = {
        {key('N', UKeyCode::kShift), true},
        {key('n', UKeyCode::kShift), true},
        {key('n', UKeyCode::kCommand), false},
        {key('n'), false},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(m.handleKey(c.pressed), c.consumed) << c.pressed.getText();
        // An unused key must not reach the handler at all, so the log is checked along with the
        // return value.
        EXPECT_EQ(log.lines.size(), c.consumed ? 1u : 0u) << c.pressed.getText();
    }
    // An assignment whose command went still consumes its key.
    m.appendAssignment(new GKeyCommand("Gone", "Command", named(UKeyCode::kF1)));
    log.clear();
    EXPECT_TRUE(m.handleKey(named(UKeyCode::kF1)));
    EXPECT_TRUE(log.lines.empty());
    // handler is a local object, so the hooks must stop pointing to it before the test returns.
    GApplicationHooks::get().setApplication(application);
}

// Keeps the attribute "KeyCommand" of the last action it was offered.
struct KeyRecorder : Receiver {
    using Receiver::Receiver;
    // Starts at -1 because 0 is a real result, the one for a command run without a key.
    int32_t keyCommand = -1;
    std::string description;
    bool handleMessage(FMessage* message) override
    {
        if (message->getID() == kActionPerform)
            if (auto* action = static_cast<GAction*>(message->getObject("Action"))) {
                // The values are copied out while the message is handled, since no reference to
                // the action is kept.
                keyCommand = action->getIntAttribute("KeyCommand");
                description = action->getDescription().text();
            }
        // The base class still runs, so the scripted answer reaches the sender as it does with a
        // plain Receiver.
        return Receiver::handleMessage(message);
    }
};

TEST_F(CommandTest, ExecuteCarriesThePressedKeyOnly)
{
    GCommandManager& m = manager();
    KeyRecorder handler("handler");
    handler.answers[kActionPerform] = 1;
    GApplicationHooks::get().setApplication(&handler);
    GCommand* save = m.findOrCreateCommand("File", "Save", key('S', UKeyCode::kCommand));
    EXPECT_TRUE(m.handleKey(key('S', UKeyCode::kCommand)));
    // The attribute holds the packed form of the stored key, with the small letter, although 'S'
    // was pressed.
    EXPECT_EQ(handler.keyCommand, key('s', UKeyCode::kCommand).toInt());
    // The argument is the packed key that started the command; 0 stands for none.
    EXPECT_EQ(save->execute(0), 1);
    EXPECT_EQ(handler.keyCommand, 0);
    // A chosen menu item runs the command without a key.
    handler.keyCommand = -1;
    FMessage* chosen = new FMessage(GCommand::kMenuChosen);
    EXPECT_EQ(offerMessage(save, chosen), 1);
    // Sending does not use up the message, so the reference from new is given back here.
    chosen->release();
    EXPECT_EQ(handler.keyCommand, 0);
    // The description is the display name, else the name.
    GCommand* plain = m.getCommand("Edit", "Nudge", "");
    plain->execute(0);
    EXPECT_EQ(handler.description, "Nudge");
    m.getCommand("Edit", "Shove", "Shove it")->execute(0);
    EXPECT_EQ(handler.description, "Shove it");
    GApplicationHooks::get().setApplication(application);
}

TEST_F(CommandTest, EnabledFollowsTheQueryAndMessagesAnswerIt)
{
    GCommandManager& m = manager();
    GCommand* cut = m.getCommand("Edit", "Cut");
    application->answers[kActionQuery] = 1;
    FMessage* ask = new FMessage(GCommand::kMenuEnable);
    EXPECT_EQ(offerMessage(cut, ask), 1);
    application->answers[kActionQuery] = -1;
    // The refusal comes back as -1, not as 0. The same message is offered twice, so the second
    // answer has to replace the first.
    EXPECT_EQ(offerMessage(cut, ask), -1);
    ask->release();
    FMessage* other = new FMessage(4711);
    // A message that the command does not know is left unanswered, which shows as 0.
    EXPECT_EQ(offerMessage(cut, other), 0);
    other->release();
    // A menu item of the command is enabled exactly while a handler answers the query with
    // a positive value (the command then answers the menu's question with 1); a refusal or
    // no answer at all leave it disabled.
    auto* menu = new UMenu("Edit");
    UMenuItem* item = menu->addItem("Cut", 10, UKeyCode(), cut);
    struct Case {
        int32_t query;
        bool enabled;
    } cases[] = {{1, true}, {-1, false}, {0, false}, {2, true}};
    for (const Case& c : cases) {
        application->answers[kActionQuery] = c.query;
        // The item keeps its enabled state between updates, so the menu has to ask again before
        // the state is read.
        menu->updateItems();
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.query;
    }
    menu->release();
    // An all-zero key adds nothing.
    cut->addKey(UKeyCode());
    EXPECT_EQ(cut->countKeys(), 0);
    cut->addKey(UKeyCode(0, 0, UKeyCode::kShift));
    // A key made of modifiers alone is counted here, although assignKey would never assign it.
    EXPECT_EQ(cut->countKeys(), 1);
}

TEST_F(CommandTest, NothingRunsUnderAModalDialog)
{
    GCommandManager& m = manager();
    application->answers[kActionPerform] = 1;
    GCommand* save = m.getCommand("File", "Save");
    GMacroCommand* macro = m.getMacro("Twice");
    macro->addCommand(save);
    UDesktop desktop;
    UWindow dialog(URect(10, 10, 100, 100), 0u, "dialog");
    desktop.addWindow(&dialog, UDesktop::kModalPlane);
    log.clear();
    // A command refuses with -1 while the dialog is up, whereas the macro reports 0, so a caller
    // cannot look for one common value.
    EXPECT_EQ(save->execute(0), -1);
    EXPECT_EQ(macro->execute(0), 0);
    EXPECT_TRUE(log.lines.empty());
    // Once the dialog is gone the same command runs again: the check is made on each execution and
    // leaves nothing behind in the command.
    desktop.removeWindow(&dialog);
    EXPECT_EQ(save->execute(0), 1);
    // The desktop is a local object, so the pointer to the current desktop is cleared before it
    // goes out of scope.
    UDesktop::setDesktop(nullptr);
}

TEST_F(CommandTest, GetMacroRefusesAPlainCommandOfThatName)
{
    GCommandManager& m = manager();
    m.getCommand("Macro", "Plain");
    // The plain command is neither replaced nor turned into a macro. The caller gets null and must
    // check for it, and the category still holds one command.
    EXPECT_EQ(m.getMacro("Plain"), nullptr);
    EXPECT_EQ(m.findCategory("Macro")->countCommands(), 1);
    GMacroCommand* macro = m.getMacro("Real", "Real one");
    ASSERT_NE(macro, nullptr);
    // An existing macro is found by its name alone and returned as it is.
    EXPECT_EQ(m.getMacro("Real"), macro);
    EXPECT_STREQ(macro->getCategory().text(), "Macro");
    EXPECT_STREQ(macro->getDisplayName().text(), "Real one");
}

TEST_F(CommandTest, RemovingACommandDropsItsKeysAndMembership)
{
    GCommandManager& m = manager();
    GCommand* a = m.findOrCreateCommand("Edit", "A", key('A', UKeyCode::kCommand));
    GMacroCommand* macro = m.getMacro("M");
    macro->addCommand(a);
    m.removeCommand("Edit", "A");
    EXPECT_EQ(m.findCommand("Edit", "A"), nullptr);
    EXPECT_TRUE(m.getAssignments().empty());
    // The macro drops the command by itself, so it is not left with a pointer to something that
    // was removed.
    EXPECT_EQ(macro->countCommands(), 0);
    // Missing category or command: nothing happens.
    m.removeCommand("Nothing", "A");
    m.removeCommand("Edit", "B");
    // Edit stays although it is now empty, beside Macro, and the failed call did not create a
    // category called Nothing.
    EXPECT_EQ(m.countCategories(), 2);
}

// A model value that undo and redo change: actions on it travel as real sub-actions.
struct Counter : FShared {
    // Execute and redo add 1 and undo takes 1 away, so the value is the number of bumps now in
    // effect.
    int32_t value = 0;
    bool handleMessage(FMessage* message) override
    {
        switch (message->getID()) {
        case kActionExecute:
        case kActionRedo:
            ++value;
            setMessageAnswer(message, 1);
            return true;
        case kActionUndo:
            --value;
            setMessageAnswer(message, 1);
            return true;
        default:
            // Returning false leaves other messages unanswered, so only real steps count as
            // handled.
            return false;
        }
    }
};

// Handles "Edit"/"Bump" by performing a reversible action on the counter through the
// global processor, and "Edit"/"Look" without any undoable action.
struct BumpHandler : FShared {
    // Not owned. The tests declare the counter ahead of the handler, so it is destroyed after it.
    Counter* counter;
    explicit BumpHandler(Counter* c) : counter(c) {}
    bool handleMessage(FMessage* message) override
    {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        // Messages without an action give a null pointer here and are turned down before it is
        // used.
        if (!action || (!action->is("Edit", "Bump") && !action->is("Edit", "Look")))
            return false;
        // The query is answered without touching the counter, so asking whether the command is
        // enabled never changes the model.
        if (message->getID() == kActionQuery) {
            setMessageAnswer(message, 1);
            return true;
        }
        if (message->getID() != kActionPerform)
            return false;
        if (action->is("Edit", "Bump")) {
            GAction* bump = new GAction("Edit", "Bump");
            bump->setTarget(counter);
            // Without this flag the step could not be undone and the macro would keep no
            // sub-action for it.
            bump->setReversible(true);
            GApplicationHooks::get().getActionProcessor()->perform(bump);
            // Only the reference from new is given back; the processor goes on using the action
            // for undo and redo.
            bump->release();
        }
        setMessageAnswer(message, 1);
        return true;
    }
};

TEST_F(CommandTest, AMacroIsOneUndoStep)
{
    GCommandManager& m = manager();
    Counter counter;
    BumpHandler handler(&counter);
    GApplicationHooks::get().setApplication(&handler);
    GActionProcessorBase* processor = GApplicationHooks::get().getActionProcessor();
    GCommand* bump = m.getCommand("Edit", "Bump");
    GMacroCommand* macro = m.getMacro("Bump Twice", "Bump twice");
    macro->addCommand(bump);
    // The same command may be a member more than once, and both entries run: one execution takes
    // the counter from 0 to 2.
    macro->insertCommand(bump, 0);
    EXPECT_EQ(macro->execute(0), 1);
    EXPECT_EQ(counter.value, 2);
    EXPECT_EQ(processor->countUndoActions(), 1);
    GAction* step = processor->getUndoAction();
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->getDescription().text(), "Bump twice");
    EXPECT_EQ(step->countSubActions(false), 2);
    // The macro being recorded and its processor are static state. They must be null again
    // afterwards, or later actions would be collected into a macro that has finished.
    EXPECT_EQ(GActionProcessorBase::getMacroAction(), nullptr);
    EXPECT_EQ(GActionProcessorBase::getRecordedProcessor(), nullptr);
    processor->undo();
    EXPECT_EQ(counter.value, 0);
    processor->redo();
    EXPECT_EQ(counter.value, 2);

    // A macro of commands that keep nothing leaves no undo entry.
    GMacroCommand* look = m.getMacro("Look");
    look->addCommand(m.getCommand("Edit", "Look"));
    EXPECT_EQ(look->execute(0), 1);
    // Look answers 1 but performs nothing undoable, so the count stays at 1, the entry of "Bump
    // Twice".
    EXPECT_EQ(processor->countUndoActions(), 1);

    // Nested after the first recorded action: the outer macro collects everything.
    GMacroCommand* outer = m.getMacro("Outer");
    outer->addCommand(bump);
    outer->addCommand(macro);
    EXPECT_EQ(outer->execute(0), 1);
    // bump adds 1 and the inner macro 2, so the value goes from 2 to 5.
    EXPECT_EQ(counter.value, 5);
    EXPECT_EQ(processor->countUndoActions(), 2);
    // The inner macro does not open a step of its own: its two bumps lie flat beside the first
    // one, three in all, and a single undo takes the value back from 5 to 2.
    EXPECT_EQ(processor->getUndoAction()->countSubActions(false), 3);
    processor->undo();
    EXPECT_EQ(counter.value, 2);
    GApplicationHooks::get().setApplication(application);
}

TEST_F(CommandTest, AMacroIsEnabledByItsFirstMember)
{
    GCommandManager& m = manager();
    Counter counter;
    BumpHandler handler(&counter);
    GApplicationHooks::get().setApplication(&handler);
    GMacroCommand* macro = m.getMacro("M");
    EXPECT_FALSE(macro->isEnabled());
    // A macro without members has nothing to run, so it is disabled and answers 0.
    EXPECT_EQ(macro->execute(0), 0);
    macro->addCommand(m.getCommand("Edit", "Disabled"));
    macro->addCommand(m.getCommand("Edit", "Bump"));
    // The second member could run, but only the first is asked. BumpHandler does not know
    // "Disabled", so the query gets no answer.
    EXPECT_FALSE(macro->isEnabled());
    macro->removeCommandAt(0);
    EXPECT_TRUE(macro->isEnabled());
    EXPECT_EQ(macro->countCommands(), 1);
    GApplicationHooks::get().setApplication(application);
}

TEST_F(CommandTest, MenusShowTheLastAssignment)
{
    GCommandManager& m = manager();
    GCommand* save = m.findOrCreateCommand("File", "Save", key('S', UKeyCode::kCommand));
    // A second key for Save. The menu has room for one, and the later assignment wins, so F1 is
    // expected instead of Command+S.
    m.assignKey("File", "Save", named(UKeyCode::kF1));
    GCommand* bare = m.getCommand("File", "Bare");
    UDesktop desktop;
    UWindow window(URect(10, 10, 100, 100), 0u, "doc");
    auto* bar = new UMenuBar;
    auto* file = new UMenu("File");
    auto* more = new UMenu("More");
    UMenuItem* saveItem = file->addItem("Save", 1, UKeyCode(), save);
    // The item is created with Command+B, but its command has no assignment, so the update must
    // clear the key and not keep it.
    UMenuItem* bareItem = more->addItem("Bare", 2, key('B', UKeyCode::kCommand), bare);
    // Nesting this menu checks that the update also goes down into submenus.
    file->addItem("More", 3)->setSubMenu(more);
    // The item now holds the submenu, so the test gives up its own reference; the same is done for
    // the bar after setMenuBar.
    more->release();
    bar->addMenu(file);
    window.setMenuBar(bar);
    bar->release();
    desktop.addWindow(&window, UDesktop::kDocumentPlane);
    m.updateMenuKeys();
    EXPECT_EQ(saveItem->getKey(), named(UKeyCode::kF1));
    EXPECT_EQ(bareItem->getKey(), UKeyCode());
    m.setMenuKey(save, key('s', UKeyCode::kCommand));
    // Menus show letters as capitals while the manager stores them small, so 's' goes in and 'S'
    // comes out.
    EXPECT_EQ(saveItem->getKey(), key('S', UKeyCode::kCommand));

    // Macro menus: one item per macro, with its key.
    auto* macros = new UMenu("Macros");
    // An item already in the menu must be gone after the update, which rebuilds the contents: the
    // count is 2, not 3.
    macros->addItem("stale", 9);
    m.addMacroMenu(macros);
    m.getMacro("First");
    m.getMacro("Second");
    m.assignKey("Macro", "Second", key('q', UKeyCode::kControl));
    m.updateMacroMenus();
    ASSERT_EQ(macros->countItems(), 2);
    // Item numbers start at 1 and follow the order in which the macros were made.
    EXPECT_EQ(macros->getItemByNumber(1)->getTitle(), "First");
    EXPECT_EQ(macros->getItemByNumber(2)->getKey(), key('Q', UKeyCode::kControl));
    EXPECT_EQ(macros->getItemByNumber(2)->getTarget(), m.findCommand("Macro", "Second"));
    // The manager must forget the menu before it is released, or the next update would work on a
    // menu that is gone.
    m.removeMacroMenu(macros);
    macros->release();
    desktop.removeWindow(&window);
    UDesktop::setDesktop(nullptr);
}

TEST_F(CommandTest, CommandTargetsJoinTheActionRoute)
{
    GCommandManager& m = manager();
    Receiver target("target", &log);
    m.addCommandTarget(&target);
    // Adding the same target again has no effect. Were it entered twice, one removal would not be
    // enough to take it off the route.
    m.addCommandTarget(&target);
    EXPECT_EQ(m.getCommandTargets().size(), 1u);
    // The manager passes its targets on to the hooks, so both lists must agree after adding and
    // after removing.
    EXPECT_EQ(GApplicationHooks::get().countCommandTargets(), 1);
    log.clear();
    m.getCommand("File", "Save")->execute(0);
    // The test has to stop here if nothing was logged, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "target 2000 Save");
    m.removeCommandTarget(&target);
    EXPECT_EQ(GApplicationHooks::get().countCommandTargets(), 0);
}

TEST_F(CommandTest, ClonesCopyTheRegistry)
{
    GCommandManager& m = manager();
    m.findOrCreateCommand("File", "Save", key('S', UKeyCode::kCommand));
    m.setMacrosEnabled(false);
    auto* copy = static_cast<GCommandManager*>(m.clone());
    EXPECT_FALSE(copy->areMacrosEnabled());
    ASSERT_NE(copy->findCommand("File", "Save"), nullptr);
    // The clone has command objects of its own, so a change to one registry does not reach the
    // other, while the equal identity still matches the pair.
    EXPECT_NE(copy->findCommand("File", "Save"), m.findCommand("File", "Save"));
    EXPECT_EQ(copy->findCommand("File", "Save")->getIdentity(), m.findCommand("File", "Save")->getIdentity());
    EXPECT_EQ(copy->getAssignments().size(), 1u);
    copy->release();
    GKeyCommand printed("File", "Save", key('S', UKeyCode::kCommand));
    std::ostringstream out;
    printed.printOn(out);
    // The character, the virtual key and the modifiers are printed as raw bytes, here s, 0 and 4.
    // The expected text is joined from single chars because a string literal would be cut off at
    // the zero byte.
    EXPECT_EQ(out.str(), std::string("Key Command - s") + char(0) + char(4) + "\n");
}

}} // namespace
} // namespace lumetra
