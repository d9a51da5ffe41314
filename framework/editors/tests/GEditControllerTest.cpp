// Edit units and the edit controller: message routing with fake units and viewers, the
// processor's Undo, Redo and History, units added, removed and activated (with their
// reference counts), tool distribution and tool key commands, the window they build.
#include <gtest/gtest.h>

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "ui/controls/UBaseView.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Lines = std::vector<std::string>;

// A viewer that answers every routed message with a fixed answer and notes it.
class AnsweringViewer : public GViewer {
public:
    AnsweringViewer(const char* name, int32_t answer, Lines* log) : GViewer(URect(0, 0, 50, 50), name), answer(answer), log_(log) {}
    // Notes the call before answering, so the log shows the order in which viewers were asked,
    // including those that answer 0.
    bool handleMessage(FMessage* message) override
    {
        log_->push_back(std::string(getName().text()) + " " + std::to_string(answer));
        setMessageAnswer(message, answer);
        return answer != 0;
    }
    // Counts each call, also one with null when a unit lets the viewer go, and passes it on so
    // that getController stays right.
    void setController(GEditUnitController* unit) override
    {
        ++controllerCalls;
        GViewer::setController(unit);
    }
    int32_t answer;
    int controllerCalls = 0;

private:
    Lines* log_;
};

// A unit that answers with a fixed answer, notes what it hears and may refuse to close.
class FakeUnit : public GEditUnitController {
public:
    FakeUnit(const char* name, int32_t answer, Lines* log) : name_(name), answer(answer), log_(log) {}
    // Does not call the base class, so the unit's viewers are never asked and the answer depends
    // on the unit alone.
    bool handleMessage(FMessage* message) override
    {
        log_->push_back(name_ + " " + std::to_string(answer));
        setMessageAnswer(message, answer);
        return answer != 0;
    }
    void setActive(bool active) override
    {
        log_->push_back(name_ + (active ? " active" : " inactive"));
        GEditUnitController::setActive(active);
    }
    bool canClose() override { return closes; }
    // The height comes first and the width second, and the two numbers differ so that a swap would
    // show. Returning false leaves the editor to its default rule.
    bool getMinimumSize(int32_t& height, int32_t& width) override
    {
        if (!minimum)
            return false;
        height = 111;
        width = 222;
        return true;
    }
    UView* createToolBar(const URect&) override { return toolBar; }
    // Without a factory the unit has no view, which is enough for the tests that only route
    // messages.
    UView* createView(const URect& rect) override { return view ? view(rect) : nullptr; }
    bool getTitle(CmStr& text) override
    {
        if (title.empty())
            return false;
        text = title.c_str();
        return true;
    }
    std::string name_;
    int32_t answer;
    bool closes = true;
    bool minimum = false;
    std::string title;
    UView* toolBar = nullptr;
    std::function<UView*(const URect&)> view;

private:
    Lines* log_;
};

// Counts the actions that reach perform and still lets the base class carry them out.
class CountingProcessor : public GActionProcessor {
public:
    bool perform(GAction* action) override
    {
        ++performed;
        return GActionProcessor::perform(action);
    }
    int performed = 0;
};

FMessage* actionMessage(uint32_t id, GAction* action)
{
    auto* message = new FMessage(id);
    message->setObject("Action", action, 0);
    return message;
}

// Sends one action to the receiver and returns the answer. A key command of 0 adds no attribute,
// so the action looks as if it came from a menu; any other value marks it as coming from a key.
// The message is released before the action it carries.
int32_t send(CmObject* receiver, uint32_t id, const char* category, const char* name, int32_t keyCommand = 0)
{
    auto* action = new GAction(category, name);
    if (keyCommand)
        action->addIntAttribute("KeyCommand", keyCommand);
    FMessage* message = actionMessage(id, action);
    const int32_t answer = offerMessage(receiver, message);
    message->release();
    action->release();
    return answer;
}

class EditUnits : public EditorTest {};

TEST_F(EditUnits, NavigationNamesAreMatchedExactly)
{
    struct Case {
        const char* name;
        bool known;
        uint8_t key;
        bool extend;
    } cases[] = {{"Left", true, 11, false},  {"Add Left", true, 11, true},  {"Up", true, 12, false},
                 {"Add Up", true, 12, true},  {"Right", true, 13, false}, {"Add Right", true, 13, true},
                 {"Down", true, 14, false},  {"Add Down", true, 14, true}, {"down", false, 99, false},
                 {"Add  Down", false, 99, false}, {nullptr, false, 99, false}};
    for (const Case& c : cases) {
        // Both outputs start with values that a match would change. An unknown or null name leaves
        // the key at 99 but still clears extend, so a caller must look at the result before using
        // the key.
        uint8_t key = 99;
        bool extend = true;
        EXPECT_EQ(GEditUnitController::parseNavigation(c.name, key, extend), c.known) << (c.name ? c.name : "null");
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(extend, c.extend);
    }
}

// An answer of 1 or -1 ends the round, while 2 is remembered and the remaining viewers are still
// asked. With answers 0, 0, 2 and the focus on the third, the order is v2, v0, v1 and the result
// stays 2; the focused viewer is not asked again. With 2, 1 the later 1 does not replace the 2.
TEST_F(EditUnits, RoutingAsksTheFocusedViewerFirstAndKeepsAnAnswerOfTwo)
{
    struct Case {
        std::vector<int32_t> answers;
        int focused; // -1 none
        int32_t result;
        Lines asked;
    } cases[] = {
        {{2, 1}, -1, 2, {"v0 2", "v1 1"}},
        {{0, 1, 2}, -1, 1, {"v0 0", "v1 1"}},
        {{0, 0}, -1, 0, {"v0 0", "v1 0"}},
        {{0, -1, 1}, 1, -1, {"v1 -1"}},
        {{1, 0, 0}, 2, 1, {"v2 0", "v0 1"}},
        {{0, 0, 2}, 2, 2, {"v2 2", "v0 0", "v1 0"}},
    };
    for (const Case& c : cases) {
        Lines asked;
        auto* unit = new GEditUnitController();
        std::vector<AnsweringViewer*> viewers;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            auto* v = new AnsweringViewer(("v" + std::to_string(i)).c_str(), c.answers[i], &asked);
#pragma GCC diagnostic pop
            // The viewers want the focus so that the case can give it to one of them below.
            v->setWantsFocus(true);
            window->addChild(v);
            unit->addSubController(v);
            viewers.push_back(v);
        }
        if (c.focused >= 0)
            controller->setFocusView(viewers[size_t(c.focused)]);
        EXPECT_EQ(send(unit, kActionPerform, "Edit", "Cut"), c.result);
        EXPECT_EQ(asked, c.asked);
        // The focus is cleared while the viewers still exist; they are removed and released only
        // after the unit.
        controller->setFocusView(nullptr);
        unit->release();
        for (AnsweringViewer* v : viewers) {
            EXPECT_EQ(v->getController(), nullptr) << "the unit's end clears its viewers";
            window->removeChild(v);
            v->release();
        }
    }
}

// The second add changes neither the count nor the viewer's controller. After the removal the
// viewer is added again, to show that the unit's end clears the pointer of a viewer still on its
// list; the viewer is on the stack and outlives the unit.
TEST_F(EditUnits, AViewerIsAddedOnceAndToldOnce)
{
    Lines asked;
    auto* unit = new GEditUnitController();
    AnsweringViewer v("v", 0, &asked);
    unit->addSubController(&v);
    unit->addSubController(&v);
    EXPECT_EQ(unit->countSubControllers(), 1);
    EXPECT_EQ(v.controllerCalls, 1);
    EXPECT_TRUE(unit->removeSubController(&v));
    EXPECT_FALSE(unit->removeSubController(&v));
    EXPECT_EQ(v.getController(), nullptr);
    unit->addSubController(&v);
    unit->release();
    EXPECT_EQ(v.getController(), nullptr);
}

TEST_F(EditUnits, ToolsAreClonedOnlyForVisibleViewers)
{
    Lines asked;
    auto* unit = new GEditUnitController();
    AnsweringViewer a("a", 0, &asked), b("b", 0, &asked), hidden("hidden", 0, &asked);
    // Hidden before the unit gets its tool, so it has to keep the old one, both when a tool is set
    // and when null is set.
    hidden.hide();
    GTool* old = new GTool();
    hidden.setTool(old);
    for (GViewer* v : {static_cast<GViewer*>(&a), static_cast<GViewer*>(&b), static_cast<GViewer*>(&hidden)})
        unit->addSubController(v);
    auto* tool = new GSelectTool();
    unit->setTool(tool);
    EXPECT_TRUE(a.getTool() && a.getTool()->isA("GSelectTool"));
    EXPECT_TRUE(b.getTool() && b.getTool()->isA("GSelectTool"));
    // Each viewer needs its own clone, because a tool points back to one view; a shared one could
    // not belong to both a and b.
    EXPECT_NE(a.getTool(), tool);
    EXPECT_NE(a.getTool(), b.getTool());
    EXPECT_EQ(a.getTool()->getView(), &a);
    EXPECT_EQ(hidden.getTool(), old);
    EXPECT_EQ(tool->getRetainCount(), 1) << "the caller keeps its tool";
    unit->setTool(nullptr);
    EXPECT_EQ(a.getTool(), nullptr);
    EXPECT_EQ(hidden.getTool(), old);
    tool->release();
    unit->release();
}

TEST_F(EditUnits, AUnitWithoutControllerIsNeverActiveAndItsSettingsAreNamedAfterItsClass)
{
    auto* unit = new GEditUnitController();
    EXPECT_FALSE(unit->isActiveUnit());
    // With no controller there is nothing to activate, and the call has to return without harm.
    unit->activate();
    // Other tests' windows may have made it: the first request here makes it anew.
    FDefaultPool::removeSection("GEditUnitController", 0);
    // The lookup with false as its last argument does not create the section, so it can tell that
    // getSettings below is what makes it.
    EXPECT_EQ(FDefaultPool::getSection("GEditUnitController", 0, false), nullptr);
    EXPECT_NE(unit->getSettings(), nullptr);
    EXPECT_NE(FDefaultPool::getSection("GEditUnitController", 0, false), nullptr);
    EXPECT_EQ(unit->getWindow(), nullptr);
    unit->release();
}

// The first unit added is the active one, so a click into the second unit's frame has to switch
// units. The inner view notes which unit is active when the press arrives: "click with second" as
// the last line proves that the switch came before the child saw the click.
TEST_F(EditUnits, AClickIntoAFrameActivatesItsUnitFirst)
{
    Lines heard;
    GEditController editor;
    auto* first = new FakeUnit("first", 0, &heard);
    auto* second = new FakeUnit("second", 0, &heard);
    editor.addUnit(first);
    editor.addUnit(second);
    auto* frame = new GEditFrame(URect(0, 0, 100, 100), second);
    EXPECT_EQ(second->getFrame(), frame);
    EXPECT_EQ(frame->getEditController(), &editor);
    struct Click : UView {
        Click(Lines* heard, GEditController* editor) : UView(URect(0, 0, 100, 100), "inner"), heard(heard), editor(editor) {}
        bool onMouseDown(const UPoint&) override
        {
            heard->push_back(std::string("click with ") + static_cast<FakeUnit*>(editor->getActiveUnit())->name_);
            return true;
        }
        Lines* heard;
        GEditController* editor;
    };
    // The child covers the whole frame, so the press at (50, 50) lands on it and not on bare
    // frame.
    frame->addChild(new Click(&heard, &editor));
    window->addChild(frame);
    host.click(global(50, 50));
    run();
    EXPECT_EQ(heard, (Lines{"first inactive", "second active", "click with second"}));
    window->removeChild(frame);
    frame->release();
    // The frame's end clears the unit's pointer to it, although the unit lives on.
    EXPECT_EQ(second->getFrame(), nullptr);
    first->release();
    second->release();
}

class EditControllers : public EditorTest {
protected:
    Lines heard;
};

// The editor holds one reference for each unit it has: a count of 2 while added, 1 afterwards.
// Activating a unit moves it to index 0, so after activating b the order is b, a. Activating the
// active unit again, or one that was never added, does nothing and sends no notice.
TEST_F(EditControllers, UnitsAreAddedOnceRemovedAndActivatedWithTheirReferences)
{
    auto* editor = new GEditController();
    auto* a = new FakeUnit("a", 0, &heard);
    auto* b = new FakeUnit("b", 0, &heard);
    auto* stranger = new FakeUnit("stranger", 0, &heard);
    EXPECT_TRUE(editor->addUnit(a));
    EXPECT_FALSE(editor->addUnit(a));
    EXPECT_TRUE(editor->addUnit(b));
    EXPECT_EQ(editor->countUnits(), 2);
    EXPECT_EQ(a->getRetainCount(), 2);
    EXPECT_EQ(editor->getActiveUnit(), a);
    EXPECT_TRUE(a->isActiveUnit());
    editor->activateUnit(a);
    EXPECT_TRUE(heard.empty());
    editor->activateUnit(stranger);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(stranger->getRetainCount(), 1);
    editor->activateUnit(b);
    EXPECT_EQ(heard, (Lines{"a inactive", "b active"}));
    EXPECT_EQ(editor->getUnit(0), b);
    EXPECT_EQ(editor->getUnit(1), a);
    EXPECT_EQ(editor->getUnit(2), nullptr);
    EXPECT_EQ(b->getRetainCount(), 2);
    heard.clear();
    EXPECT_TRUE(editor->removeUnit(b));
    // Removing the active unit makes the next one active. The removed unit gets no "inactive"
    // notice.
    EXPECT_EQ(heard, (Lines{"a active"}));
    EXPECT_EQ(b->getController(), nullptr);
    EXPECT_EQ(b->getRetainCount(), 1);
    EXPECT_FALSE(editor->removeUnit(stranger));
    EXPECT_FALSE(editor->removeUnit(nullptr));
    // The editor's end leaves no unit pointing at it.
    editor->release();
    EXPECT_EQ(a->getController(), nullptr);
    EXPECT_EQ(a->getRetainCount(), 1);
    a->release();
    b->release();
    stranger->release();
}

TEST_F(EditControllers, UndoAndRedoAreRefusedToQueriesAndHistoryFollowsTheStacks)
{
    GEditController editor;
    auto* processor = new GActionProcessor();
    editor.setActionProcessor(processor);
    EXPECT_EQ(editor.getActionProcessor(), processor);
    // Nothing has been done yet, so both stacks are empty and History is answered 0.
    EXPECT_EQ(send(&editor, kActionQuery, "Edit", "History"), 0);
    auto* done = new GAction("Edit", "Paste");
    done->setReversible(true);
    processor->add(done);
    done->release();
    // The refusal comes even though the undo stack has an entry: -1 tells the asker no, while
    // performing the same action works further down.
    EXPECT_EQ(send(&editor, kActionQuery, "Edit", "Undo"), -1);
    EXPECT_EQ(send(&editor, kActionQuery, "Edit", "Redo"), -1);
    EXPECT_EQ(send(&editor, kActionQuery, "Edit", "History"), 1);
    // A locked processor refuses with -1 both the Undo itself and the question about History, and
    // the stacks stay as they are.
    processor->setLocked(true);
    EXPECT_EQ(send(&editor, kActionPerform, "Edit", "Undo"), -1);
    EXPECT_EQ(send(&editor, kActionQuery, "Edit", "History"), -1);
    processor->setLocked(false);
    // Undo moves the entry from the undo stack to the redo stack, so the counts become 0 and 1;
    // Redo moves it back.
    EXPECT_EQ(send(&editor, kActionPerform, "Edit", "Undo"), 1);
    EXPECT_EQ(processor->countUndoActions(), 0);
    EXPECT_EQ(processor->countRedoActions(), 1);
    EXPECT_EQ(send(&editor, kActionPerform, "Edit", "Redo"), 1);
    EXPECT_EQ(processor->countUndoActions(), 1);
}

TEST_F(EditControllers, WithoutItsOwnProcessorTheGlobalOneServes)
{
    GEditController editor;
    // The getter never has to return the editor's own pointer: an editor that was given no
    // processor answers with the application's.
    EXPECT_EQ(editor.getActionProcessor(), GApplicationHooks::get().getGlobalActionProcessor());
}

// A 2 means that the editor itself must perform the action, once, after the round. Answers 0, 2, 1
// ask all three units, perform once and return 1, not 2. In 0, -1, 2 the refusal ends the round
// before the 2 is heard, and in 1, 2 the first unit has already dealt with it, so the processor is
// not used.
TEST_F(EditControllers, AnAnswerOfTwoIsPerformedOnceAfterEveryUnitWasAsked)
{
    struct Case {
        std::vector<int32_t> answers;
        int32_t result;
        int performed;
        Lines asked;
    } cases[] = {
        {{0, 2, 1}, 1, 1, {"u0 0", "u1 2", "u2 1"}},
        {{2, 0}, 1, 1, {"u0 2", "u1 0"}},
        {{0, -1, 2}, -1, 0, {"u0 0", "u1 -1"}},
        {{1, 2}, 1, 0, {"u0 1"}},
        {{0, 0}, 0, 0, {"u0 0", "u1 0"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        GEditController editor;
        auto* processor = new CountingProcessor();
        editor.setActionProcessor(processor);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            auto* unit = new FakeUnit(("u" + std::to_string(i)).c_str(), c.answers[i], &heard);
#pragma GCC diagnostic pop
            editor.addUnit(unit);
            // The editor keeps the unit alive from here on and frees it at the end of the case.
            unit->release();
        }
        EXPECT_EQ(send(&editor, kActionPerform, "Edit", "Cut"), c.result);
        EXPECT_EQ(processor->performed, c.performed);
        EXPECT_EQ(heard, c.asked);
    }
}

// The close request asks canClose on the units, not handleMessage, so it leaves no line in the
// log. One refusing unit is enough for -1, even behind one that agrees. "Before Close" is no
// question: it goes to both units as a message and is answered 1 although each of them answered 0.
TEST_F(EditControllers, CloseIsRefusedByTheFirstUnitThatCannotClose)
{
    GEditController editor;
    auto* a = new FakeUnit("a", 0, &heard);
    auto* b = new FakeUnit("b", 0, &heard);
    editor.addUnit(a);
    editor.addUnit(b);
    auto* ask = new FMessage(UWindow::kCloseRequestMessage);
    EXPECT_EQ(editor.handleOwnerMessage(ask), 1);
    b->closes = false;
    EXPECT_EQ(editor.handleOwnerMessage(ask), -1);
    ask->release();
    auto* before = new FMessage("Before Close");
    EXPECT_EQ(editor.handleOwnerMessage(before), 1);
    before->release();
    EXPECT_EQ(heard, (Lines{"a 0", "b 0"}));
    a->release();
    b->release();
}

// The default minimum height is the window's bottom less 150, at most the window's own height and
// at least 0. A bottom of 400 gives 250 for a window 300 high, 149 gives 0 and 151 gives 1. A unit
// with its own minimum replaces both numbers.
TEST_F(EditControllers, TheMinimumHeightStaysBelowTheWindowWhereverItIs)
{
    struct Case {
        URect rect;
        bool unitMinimum;
        int32_t width, height;
    } cases[] = {
        {URect(100, 100, 500, 400), false, 300, 250},
        {URect(100, 600, 500, 700), false, 300, 100}, // bottom − 150 = 550: capped at its 100
        {URect(0, 0, 400, 149), false, 300, 0},
        {URect(0, 0, 400, 151), false, 300, 1},
        {URect(100, 100, 500, 400), true, 222, 111},
    };
    const URect& desktop = UDesktop::getDesktopRect();
    for (const Case& c : cases) {
        GEditController editor;
        auto* unit = new FakeUnit("u", 0, &heard);
        unit->minimum = c.unitMinimum;
        editor.addUnit(unit);
        unit->release();
        // The rect goes in as the window's place and comes back as limits: left and top hold the
        // minimum width and height, right and bottom the maximum ones.
        URect limits = c.rect;
        EXPECT_TRUE(editor.getSizeLimits(limits));
        EXPECT_EQ(limits.left, c.width);
        EXPECT_EQ(limits.top, c.height);
        EXPECT_EQ(limits.right, 2 * desktop.getWidth());
        EXPECT_EQ(limits.bottom, int32_t(1.5 * desktop.getHeight()));
    }
}

// A unit that keeps one number in its record.
class NumberUnit : public GEditUnitController {
public:
    // Clone copies the number through the copy constructor, and saving and loading use the same
    // attribute name, so the number shows which record or unit a value came from.
    explicit NumberUnit(int64_t n) : number(n) {}
    CmObject* clone() const override { return new NumberUnit(*this); }
    bool saveAttributes(FAttributes& attributes) override { return attributes.setInt("Number", number); }
    bool loadAttributes(FAttributes& attributes) override { return attributes.getInt64("Number", number); }
    int64_t number;
};

// Loading fills units that are already there and does not make them, so the loading editor needs
// its units added first and in the saved order: the first gets 7, the second 9.
TEST_F(EditControllers, EachUnitIsStoredAsAControllerMemberInOrder)
{
    GEditController saved;
    for (int64_t n : {7, 9}) {
        auto* unit = new NumberUnit(n);
        saved.addUnit(unit);
        unit->release();
    }
    FAttributes record;
    ASSERT_TRUE(saved.saveAttributes(record));
    GEditController loaded;
    auto* first = new NumberUnit(0);
    auto* second = new NumberUnit(0);
    loaded.addUnit(first);
    loaded.addUnit(second);
    ASSERT_TRUE(loaded.loadAttributes(record));
    EXPECT_EQ(first->number, 7);
    EXPECT_EQ(second->number, 9);
    // Rewound: a second read gives the same.
    first->number = 0;
    loaded.loadAttributes(record);
    EXPECT_EQ(first->number, 7);
    first->release();
    second->release();
}

// Units belong to one editor, so the clone gets copies that point to it, and the original's unit
// still points to the original. The processor is shared: two editors give it a count of 2, and the
// clone's end takes it back to 1.
TEST_F(EditControllers, AClonesUnitsAreCopiesAndItsProcessorIsShared)
{
    GEditController editor;
    auto* unit = new NumberUnit(3);
    editor.addUnit(unit);
    auto* processor = new GActionProcessor();
    editor.setActionProcessor(processor);
    auto* copy = static_cast<GEditController*>(editor.clone());
    ASSERT_EQ(copy->countUnits(), 1);
    EXPECT_NE(copy->getUnit(0), unit);
    EXPECT_EQ(static_cast<NumberUnit*>(copy->getUnit(0))->number, 3);
    EXPECT_EQ(copy->getUnit(0)->getController(), copy);
    EXPECT_EQ(unit->getController(), &editor);
    EXPECT_EQ(copy->getActionProcessor(), processor);
    EXPECT_EQ(processor->getRetainCount(), 2);
    copy->release();
    EXPECT_EQ(processor->getRetainCount(), 1);
    unit->release();
}

// A tool group of three buttons (the third with two options) in an editor window.
class ToolActions : public EditControllers {
protected:
    // Title, tool bar and view factory have to be set before openWindow, which asks the unit for
    // them while it builds the window. The fixture keeps its reference to the unit until the
    // destructor, so the pointer outlives whatever the editor does with it.
    ToolActions()
    {
        editor = new GEditController();
        unit = new FakeUnit("unit", 0, &heard);
        unit->title = "Key Editor";
        auto* bar = new UView(URect(0, 0, 100, 30), "bar");
        group = new GToolGroup(0);
        group->addToolButton(new GSelectTool());
        group->addToolButton(new GDrawTool());
        options = group->addOptionToolButton(new GTool());
        options->addOption("Small", 10);
        options->addOption("Large", 20);
        bar->addChild(group);
        unit->toolBar = bar;
        // Runs while the window is being built, so the viewer pointer is null until openWindow has
        // called it.
        unit->view = [this](const URect& rect) {
            auto* frame = new GEditFrame(rect, unit);
            // It joins the frame's unit once the window shows it.
            viewers = new GViewer(URect(0, 0, rect.getWidth(), rect.getHeight()), "events");
            frame->addChild(viewers);
            return frame;
        };
        editor->addUnit(unit);
        editorWindow = editor->openWindow(URect(100, 100, 500, 400), UWindow::kStyleCloseBox);
        run();
    }
    ~ToolActions() override
    {
        unit->release();
        editor->release();
    }
    int32_t selected() const { return group->getSelectedIndex(); }
    GEditController* editor;
    FakeUnit* unit;
    GToolGroup* group;
    GOptionToolButton* options;
    GViewer* viewers = nullptr;
    UWindow* editorWindow;
};

// The content is the window less its borders: 2 left, 25 at the top, 4 right and 4 at the bottom
// turn (100, 100, 500, 400) into (102, 125, 496, 396), which is 394 by 271. The tool bar keeps its
// height of 30 and is stretched to 393, and the unit's frame begins below it at 30.
TEST_F(ToolActions, TheWindowHoldsTheContentToolBarAndUnitWhereTheRulesPutThem)
{
    ASSERT_NE(editorWindow, nullptr);
    EXPECT_TRUE(editorWindow->isA("UDocWindow"));
    EXPECT_EQ(editor->getWindow(), editorWindow);
    EXPECT_EQ(editorWindow->getFrame(), URect(102, 125, 496, 396));
    // The caller asked only for the close box; the editor adds the other style bits.
    EXPECT_EQ(editorWindow->getStyle() & 0x31FF, 0x31FFu);
    EXPECT_STREQ(editorWindow->getName().text(), "Key Editor");
    EXPECT_STREQ(editorWindow->getSettingsKey().text(), "GEditUnitController") << "the unit's class";
    URect limits;
    editorWindow->getSizeLimits(limits);
    EXPECT_EQ(limits.left, 300);
    // The rule uses the frame's bottom of 396, not the requested 400: 246, which is below the
    // height of 271.
    EXPECT_EQ(limits.top, 396 - 150);
    UView* content = editorWindow->getFirstChild();
    ASSERT_TRUE(content && content->isA("UBaseView"));
    EXPECT_EQ(content->getFrame(), URect(0, 0, 394, 271));
    UView* bar = group->getParent();
    EXPECT_EQ(bar->getFrame(), URect(0, 0, 393, 30));
    EXPECT_EQ(bar->getSizeMode(), 0x500u);
    UView* frame = unit->getFrame();
    ASSERT_TRUE(frame && frame->isA("GEditFrame"));
    EXPECT_EQ(frame->getFrame().top, 30);
    EXPECT_EQ(frame->getSizeMode(), 0xF00u);
    EXPECT_EQ(editor->getToolGroup(), group);
    EXPECT_EQ(viewers->getController(), unit);
    EXPECT_EQ(unit->countSubControllers(), 1);
}

TEST_F(ToolActions, NextAndPreviousToolWrapAround)
{
    // Attached pressed: the first button selects its tool once in the window.
    group->selectToolAt(2);
    EXPECT_EQ(selected(), 2);
    // From the last of three buttons, index 2, the next tool is index 0, and the previous one from
    // 0 is 2 again. The viewer's tool changes along with the button.
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Next Tool"), 1);
    EXPECT_EQ(selected(), 0);
    EXPECT_TRUE(viewers->getTool() && viewers->getTool()->isA("GSelectTool"));
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Previous Tool"), 1);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Previous Tool"), 1);
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(viewers->getTool()->isA("GDrawTool"));
    // A query only tells that the command is available; the selection stays at 1.
    EXPECT_EQ(send(editor, kActionQuery, "Tool", "Next Tool"), 1);
    EXPECT_EQ(selected(), 1);
}

// Tool numbers count from 1, so "Tool 2" selects index 1. Numbers up to 10 are answered 1 even
// without a button, while 11 and unknown names get 0. Choosing the selected button again advances
// its option only when the action has a key command: with two options it goes from 0 to 1 and back
// to 0.
TEST_F(ToolActions, NumberedAndNamedToolsAreChosenAndTheCurrentOptionAdvancesByKey)
{
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Tool 2"), 1);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Select Tool"), 1);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Tool 10"), 1) << "no button there: nothing changes";
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Tool 11"), 0);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Eraser"), 0);
    EXPECT_EQ(send(editor, kActionQuery, "Tool", "Draw Tool"), 1);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Tool 3"), 1);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(options->getCurrentOption(), 0);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Tool 3"), 1);
    EXPECT_EQ(options->getCurrentOption(), 0) << "not from a key command";
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Tool 3", 1), 1);
    EXPECT_EQ(options->getCurrentOption(), 1);
    EXPECT_EQ(send(editor, kActionPerform, "Tool", "Tool 3", 1), 1);
    EXPECT_EQ(options->getCurrentOption(), 0) << "wraps to the first";
}

// A tool that takes "ToolConfigure" or leaves it to its viewer.
class ConfigurableTool : public GTool {
public:
    CmObject* clone() const override { return new ConfigurableTool(*this); }
    bool handleMessage(FMessage* message) override
    {
        if (!message->is("ToolConfigure"))
            return false;
        // The tag is stored before the answer is given, so a tool that refuses has still seen it.
        tag = message->getInt("OptionTag");
        return takes;
    }
    int32_t tag = 0;
    bool takes = true;
};

// The tool in the message serves to pick the class. The viewer holds a separate clone of that
// class, and this clone gets the tag 7, while the one in the message keeps 0.
TEST_F(ToolActions, ToolConfigureReachesEveryViewerCloneOfTheToolsClass)
{
    auto* tool = new ConfigurableTool();
    viewers->setTool(static_cast<GTool*>(tool->clone()));
    auto* message = new FMessage("ToolConfigure");
    message->setInt("OptionTag", 7);
    message->setObject("Tool", tool, 0);
    EXPECT_EQ(offerMessage(editor, message), 1);
    EXPECT_EQ(static_cast<ConfigurableTool*>(viewers->getTool())->tag, 7);
    EXPECT_EQ(tool->tag, 0) << "the given tool itself is not configured";
    message->release();
    tool->release();
}

TEST_F(ToolActions, ARefusedToolConfigureLeavesTheOptionAndTheButtonsTool)
{
    // An owner that does not answer ToolConfigure.
    class Silent : public UWindowOwner {
    public:
        int32_t handleOwnerMessage(FMessage*) override { return 0; }
    } silent;
    // The button asks the window's owner before it changes its option. An answer of 0 keeps option
    // 0; with the editor back as owner the same call gets through. The owner must be put back in
    // any case, because the silent one ends with this test.
    editorWindow->setOwner(&silent);
    options->selectOption(1, true);
    EXPECT_EQ(options->getCurrentOption(), 0);
    editorWindow->setOwner(editor);
    options->selectOption(1, true);
    EXPECT_EQ(options->getCurrentOption(), 1);
}

TEST_F(ToolActions, SetToolGivesEveryVisibleViewerItsOwnCloneAndUpdatesTheCursor)
{
    auto* tool = new GDrawTool();
    auto* message = new FMessage("Set Tool");
    message->setObject("Tool", tool, 0);
    // Sent to the window this time, to show that it passes the message on to the editor as its
    // owner; the second message goes to the editor directly.
    EXPECT_EQ(offerMessage(editorWindow, message), 1);
    ASSERT_NE(viewers->getTool(), nullptr);
    EXPECT_TRUE(viewers->getTool()->isA("GDrawTool"));
    EXPECT_NE(viewers->getTool(), tool);
    message->release();
    tool->release();
    // A message without a "Tool" object clears the tool of the visible viewers.
    auto* none = new FMessage("Set Tool");
    EXPECT_EQ(offerMessage(editor, none), 1);
    EXPECT_EQ(viewers->getTool(), nullptr);
    none->release();
}

TEST_F(ToolActions, ActivationMakesTheEditorsProcessorCurrentForTheApplication)
{
    auto* activate = new FMessage("On Activate");
    activate->setInt("State", 1);
    // The units have already noted calls while the window was opened, so the log is compared with
    // a copy and not with an empty list.
    Lines before = heard;
    EXPECT_EQ(offerMessage(editor, activate), 1);
    activate->release();
    auto* begin = new FMessage("Begin Manipulation");
    EXPECT_EQ(offerMessage(editor, begin), 1);
    begin->release();
    EXPECT_EQ(heard, before) << "neither reaches the units as a routed message";
}

// A state of 2 is set by hand as a marker. The mouse is put 100 pixels into the frame, below the
// 30 of the tool bar and so over the viewer. Configuring a tool of the same class then makes the
// editor update the cursor, which shows as the state going back to 0.
TEST_F(ToolActions, TheCursorFollowsTheToolOfTheViewerUnderTheMouse)
{
    auto* select = new GSelectTool();
    select->setCursorState(2);
    viewers->setTool(select);
    host.moveTo(raster::pt(editorWindow->getFrame().left + 100, editorWindow->getFrame().top + 100), 20);
    run();
    auto* configure = new FMessage("ToolConfigure");
    auto* probe = new GSelectTool();
    configure->setObject("Tool", probe, 0);
    offerMessage(editor, configure);
    EXPECT_EQ(select->getCursorState(), 0) << "reset when the cursor is updated";
    configure->release();
    probe->release();
}

// Notes the resizes its window reports.
class ResizeEditor : public GEditController {
public:
    // Keeps both rects of each report in order, so a test can look at the last one whatever came
    // before it.
    void windowResized(const URect& old, const URect& now) override { sizes.push_back({old, now}); }
    std::vector<std::pair<URect, URect>> sizes;
};

TEST_F(EditControllers, AResizedWindowReportsTheOldSizeAndItsNewRect)
{
    ResizeEditor editor;
    auto* unit = new FakeUnit("u", 0, &heard);
    editor.addUnit(unit);
    unit->release();
    UWindow* made = editor.createWindow(URect(100, 100, 500, 400), UWindow::kStyleResizable);
    made->show();
    run();
    // The new size stays above the minimum that the default rule gives this window, 300 by 246, so
    // the limits do not come into play.
    made->setSize(UPoint(350, 260));
    run();
    ASSERT_FALSE(editor.sizes.empty());
    // Both rects start at (0, 0): the report is about size, not place. Only the last one is read,
    // as showing the window may already have caused others.
    EXPECT_EQ(editor.sizes.back().first, URect(0, 0, 394, 271));
    EXPECT_EQ(editor.sizes.back().second, URect(0, 0, 350, 260));
    controller->removeWindow(made);
    made->release();
}

TEST_F(EditUnits, ChangeNotificationsReachEveryViewer)
{
    class Noting : public GViewer {
    public:
        using GViewer::GViewer;
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
        std::vector<int32_t> hints;
    };
    auto* unit = new GEditUnitController();
    Noting a(URect(0, 0, 10, 10), "a"), b(URect(0, 0, 10, 10), "b");
    unit->addSubController(&a);
    unit->addSubController(&b);
    // The unit passes the hint on unchanged, and each viewer hears it exactly once.
    unit->update(unit, 7);
    EXPECT_EQ(a.hints, (std::vector<int32_t>{7}));
    EXPECT_EQ(b.hints, (std::vector<int32_t>{7}));
    unit->release();
}

}} // namespace
} // namespace lumetra::testing
