// Editor context menus on a fixture menu bar: only the commands the editor enables, never
// "File", one separator after the view's own items, "Menu - Item" for a single command,
// no empty submenus; the command manager's categories without a bar; the tool items.
#include <gtest/gtest.h>

#include <set>

#include "foundation/messaging/FMessage.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Lines = std::vector<std::string>;

// Enables the actions named in its set; notes the context-menu requests it hears.
class QueryUnit : public GEditUnitController {
public:
    // A context-menu request is only counted and left unanswered. Any other message is taken as a
    // query about its "Action" object; when that is missing or no GAction, the null pointer ends
    // the test before the name is looked up, and the answer is 0.
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(kContextMenu)) {
            ++contextRequests;
            return false;
        }
        CmObject* object = message->getObject("Action");
        auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
        const bool enabled = action && enabledNames.count(action->getName().text());
        setMessageAnswer(message, enabled ? 1 : 0);
        return enabled;
    }
    std::set<std::string> enabledNames;
    int contextRequests = 0;
};

// Records the actions the route offers to command targets.
class ActionTargetForMenus : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        CmObject* action = message ? message->getObject("Action") : nullptr;
        // The type is checked before the cast below. Queries fall through as not handled, so the
        // list holds only actions that were really performed.
        if (!message || !message->isID(kActionPerform) || !action || !action->isA("GAction"))
            return false;
        auto* a = static_cast<GAction*>(action);
        performed.push_back(std::string(a->getCategory().text()) + "/" + a->getName().text());
        return true;
    }
    std::vector<std::string> performed;
};

// The menu's entries as text: submenus as "Title: [...]".
std::string describeMenu(const UMenu* menu)
{
    std::string out;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        const UMenuItem* item = menu->getItem(i);
        if (!out.empty())
            out += ", ";
        out += item->getTitle();
        // Recurses into the submenu, so a nested menu reads as "Edit: [Cut, Copy]"; an item
        // without a submenu ends the descent.
        if (item->getSubMenu())
            out += ": [" + describeMenu(item->getSubMenu()) + "]";
    }
    return out;
}

class ContextMenus : public EditorTest {
protected:
    ContextMenus()
    {
        // The editor takes its own reference in addUnit, so the fixture gives up the creating one
        // at once. The raw pointer stays usable as long as the editor keeps the unit.
        unit = new QueryUnit();
        unit->enabledNames = {"Open", "Cut", "Copy", "Quantize", "Legato"};
        editor.addUnit(unit);
        unit->release();
        // Unlike the unit, the processor is not released here: its creating reference passes to
        // the editor.
        editor.setActionProcessor(processor = new GActionProcessor());
        bar = new UMenuBar();
        // "Open" is among the enabled names on purpose: its absence from the results shows that
        // the menu is skipped, not that the command was disabled.
        addMenu("File", {{"File", "Open"}});
        addMenu("Edit", {{"Edit", "Undo"}, {"Edit", "Redo"}, {"Edit", "Cut"}, {"Edit", "Copy"}, {"Edit", "History"}});
        addMenu("MIDI", {{"MIDI", "Quantize"}, {"MIDI", "Transpose"}});
        // A menu whose two submenus hold nothing that applies.
        auto* windows = new UMenu("Windows");
        for (const char* name : {"Layouts", "Panels"}) {
            auto* sub = new UMenu(name);
            sub->appendItem("Cascade", 0, GCommandManager::instance().getCommand("Window", "Cascade"));
            windows->appendSubMenu(name, sub);
        }
        bar->addMenu(windows);
        // A menu whose submenu of submenus holds one command that applies.
        auto* functions = new UMenu("Functions");
        auto* nested = new UMenu("Advanced");
        auto* legato = new UMenu("Length");
        legato->appendItem("Legato", 0, GCommandManager::instance().getCommand("MIDI", "Legato"));
        nested->appendSubMenu("Length", legato);
        nested->appendSubMenu("Empty", new UMenu("Empty"));
        functions->appendSubMenu("Advanced", nested);
        bar->addMenu(functions);
        controller->setMenuBar(bar);
    }
    ~ContextMenus() override
    {
        // The controller lets go of the bar before the fixture drops the reference it got from
        // new.
        controller->setMenuBar(nullptr);
        bar->release();
    }
    void addMenu(const char* title, std::vector<std::pair<const char*, const char*>> commands)
    {
        auto* menu = new UMenu(title);
        for (auto& [category, name] : commands)
            menu->appendItem(name, 0, GCommandManager::instance().getCommand(category, name));
        bar->addMenu(menu);
    }
    std::string fill(UContextMenu& menu)
    {
        auto* message = new FMessage(uint32_t(kContextMenu));
        message->setObject("ContextMenu", &menu, 0);
        // The editor has to answer 1 for the filled menu to count; the text is read from the same
        // menu object that went in with the message.
        EXPECT_EQ(offerMessage(&editor, message), 1);
        message->release();
        return describeMenu(menu.getMenu());
    }
    void doSomething()
    {
        // The action is added as already done, without being performed, which puts one entry on
        // the undo stack.
        auto* done = new GAction("Edit", "Paste");
        done->setReversible(true);
        processor->add(done);
        done->release();
    }
    GEditController editor;
    QueryUnit* unit;
    GActionProcessor* processor;
    UMenuBar* bar;
};

TEST_F(ContextMenus, TheEnabledCommandsOfTheBarGroupedLikeTheirMenus)
{
    UContextMenu menu;
    // Edit keeps two of its five commands and stays a submenu; MIDI keeps one and shrinks to "MIDI
    // - Quantize". Functions holds only Advanced, which takes its place, and inside it Length
    // shrinks to "Length - Legato". Windows leaves nothing.
    EXPECT_EQ(fill(menu), "Edit: [Cut, Copy], MIDI - Quantize, Advanced: [Length - Legato]");
    EXPECT_EQ(unit->contextRequests, 1) << "the active unit hears the request afterwards";
}

TEST_F(ContextMenus, HistoryShowsOnlyWithSomethingToUndoAndUndoNever)
{
    doSomething();
    UContextMenu menu;
    // "History" is not in the unit's enabled names, so it is the editor that enables it, from its
    // processor's stacks.
    EXPECT_EQ(fill(menu), "Edit: [Cut, Copy, History], MIDI - Quantize, Advanced: [Length - Legato]");
}

TEST_F(ContextMenus, OneSeparatorFollowsTheViewsOwnItems)
{
    UContextMenu menu;
    menu.appendItem("Rename", 1);
    EXPECT_EQ(fill(menu), "Rename, ~-~, Edit: [Cut, Copy], MIDI - Quantize, Advanced: [Length - Legato]");
}

TEST_F(ContextMenus, ASingleCommandItemPerformsItsAction)
{
    ActionTargetForMenus target;
    GApplicationHooks::get().addCommandTarget(&target);
    UContextMenu menu;
    fill(menu);
    // Entry 0 is the Edit submenu, entry 1 the single "MIDI - Quantize".
    UMenuItem* quantize = menu.getMenu()->getItem(1);
    ASSERT_NE(quantize, nullptr);
    EXPECT_TRUE(quantize->execute());
    EXPECT_EQ(target.performed, (Lines{"MIDI/Quantize"}));
    // The target lives on the stack, so it must be taken off the application-wide list before the
    // test returns.
    GApplicationHooks::get().removeCommandTarget(&target);
}

TEST_F(ContextMenus, WithoutABarTheCommandManagersCategoriesServeWithoutFile)
{
    controller->setMenuBar(nullptr);
    unit->enabledNames = {"Open", "Quantize", "Flip"};
    // Registers a command whose title differs from its name: the unit is asked for "Flip", the
    // menu shows "Flip Stems".
    GCommandManager::instance().getCommand("Score", "Flip", "Flip Stems");
    UContextMenu menu;
    menu.appendItem("Rename", 1);
    EXPECT_EQ(fill(menu), "Rename, ~-~, MIDI - Quantize, Score - Flip Stems");
    controller->setMenuBar(bar);
}

TEST_F(ContextMenus, TheToolItemsLeaveOutToolsMarkedForNoMenu)
{
    auto* group = new GToolGroup(0);
    group->addToolButton(new GSelectTool());
    // The second argument marks this tool for no menu, so three buttons give two items.
    group->addToolButton(new GSelectTool(nullptr, true));
    group->addToolButton(new GDrawTool());
    auto* toolWindow = editor.createWindow(URect(100, 100, 400, 300), 0);
    toolWindow->getFirstChild()->addChild(group);
    UContextMenu menu;
    editor.appendToolItems(&menu);
    EXPECT_EQ(describeMenu(menu.getMenu()), "Object Selection, Draw");
    controller->removeWindow(toolWindow);
    toolWindow->release();
}

}} // namespace
} // namespace lumetra::testing
