// Tools on the headless server: the select tool's clicks, toggles, double clicks, rubber
// bands and drags with the modifier groups, the drag modifier test, the cursors.
#include <gtest/gtest.h>

#include "foundation/messaging/FMessage.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommandManager.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::testing {

// Records the drags the select tool starts, then tracks them.
class DragRecordingTool : public GSelectTool {
public:
    // What is known of a drag at the moment it starts; it is kept because the drag itself is over
    // when the test looks.
    struct Drag {
        uint32_t flags;
        bool tested;
        bool copyWithOption;
        URect outline;
        CmObject* grabbed;
        UPoint start;
    };
    explicit DragRecordingTool(std::vector<Drag>* drags) : drags_(drags) {}
    // A clone gets the same vector, so its drags land in the same record. The vector must outlive
    // the tool and its clones.
    CmObject* clone() const override { return new DragRecordingTool(*this); }

protected:
    bool runDrag(UDragPack* drag) override
    {
        // Whether the drag asks the tool's modifier test (bits 2, 3 and 4): that one does not
        // copy with Option and Command together, while the pack's own rule (Option) does.
        const bool tested = !drag->isCopy(UKeyCode::kOption | UKeyCode::kCommand);
        // The pack holds the start in global coordinates. It is converted to those of the source
        // view, so it can be compared with the objects' rectangles.
        UPoint start = drag->getStartPoint();
        drag->getSource()->globalToLocal(start);
        // Option copies under the tool's test as well as under the pack's own rule, so
        // copyWithOption is only set when the tool's test is in use.
        drags_->push_back(Drag{drag->getFlags(), tested, tested && drag->isCopy(2), drag->getDragRect(),
                               drag->getGrabbedObject(), start});
        return GSelectTool::runDrag(drag);
    }

private:
    std::vector<Drag>* drags_;
};

// Records the actions the route offers to command targets.
class ActionTarget : public CmObject {
public:
    // Only a perform message that carries a GAction is recorded and claimed; for anything else, a
    // null message included, the answer is false and the route goes on.
    bool handleMessage(FMessage* message) override
    {
        CmObject* action = message ? message->getObject("Action") : nullptr;
        if (message && message->isID(kActionPerform) && action && action->isA("GAction")) {
            auto* a = static_cast<GAction*>(action);
            performed.push_back(std::string(a->getCategory().text()) + "/" + a->getName().text());
            return true;
        }
        return false;
    }
    std::vector<std::string> performed;
};

namespace {

using Lines = std::vector<std::string>;

// Three objects stand in a row at y 20 to 40 with gaps between them: (30, 30) hits the first,
// (110, 30) the second and (300, 200) none. `tool` is the viewer's tool until a test sets another.
class Tools : public EditorTest {
protected:
    Tools()
    {
        // With no hook in place a press reaches the viewer's tool, which is what these tests are
        // about.
        viewer->setManipulatorHook(nullptr);
        a = viewer->addObject("a", URect(20, 20, 60, 40));
        b = viewer->addObject("b", URect(100, 20, 140, 40));
        c = viewer->addObject("c", URect(200, 20, 240, 40));
        viewer->setTool(tool = new DragRecordingTool(&drags));
        GApplicationHooks::get().addCommandTarget(&target);
    }
    // The target is a member of the fixture, so the global hooks must drop it before it is
    // destroyed.
    ~Tools() override { GApplicationHooks::get().removeCommandTarget(&target); }
    GSelection* selection() { return viewer->getSelection(); }
    void selectAll()
    {
        for (StubObject* o : {a, b, c})
            selection()->add(o);
    }
    StubObject *a, *b, *c;
    DragRecordingTool* tool;
    std::vector<DragRecordingTool::Drag> drags;
    ActionTarget target;
};

TEST_F(Tools, SelectKeepsAMultipleSelectionUnlessExclusive)
{
    selectAll();
    // Selecting an object that is already part of a multiple selection leaves the others alone,
    // which is what lets a drag take all of them.
    tool->select(b, false);
    EXPECT_EQ(selection()->getCount(), 3);
    EXPECT_TRUE(viewer->lines("hide").empty());
    tool->select(b, true);
    EXPECT_EQ(selection()->getCount(), 1);
    EXPECT_TRUE(selection()->contains(b));
    // The marks are hidden once and shown once for the whole change, not per object.
    EXPECT_EQ(viewer->lines("hide").size(), 1u);
    EXPECT_EQ(viewer->lines("show").size(), 1u);
    tool->select(b, true); // the only one already
    EXPECT_EQ(viewer->lines("hide").size(), 1u);
}

TEST_F(Tools, AShiftClickTogglesAnObjectWithoutAManipulator)
{
    selectAll();
    // The hold of 600 keeps this click and the next from being taken for a double click, which
    // would not toggle.
    host.keyDown(ui::kKeyShift).click(global(110, 30)).hold(600);
    run();
    EXPECT_EQ(selection()->getCount(), 2);
    EXPECT_FALSE(selection()->contains(b));
    host.click(global(110, 30)).hold(600).keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(selection()->getCount(), 3);
    EXPECT_TRUE(selection()->contains(b));
    EXPECT_TRUE(viewer->lines("step").empty()) << "no rubber band";
    EXPECT_TRUE(target.performed.empty());
}

TEST_F(Tools, AShiftDoubleClickSelectsOnlyThatObjectAndRunsPitchSelection)
{
    GCommandManager::instance().getCommand("MIDI", "Pitch Selection");
    selectAll();
    host.keyDown(ui::kKeyShift).doubleClick(global(110, 30)).hold(600).keyUp(ui::kKeyShift);
    run();
    // Two plain toggles would take the object out and put it back, leaving all three selected. A
    // count of 1 shows that the double click is handled in its own way.
    EXPECT_EQ(selection()->getCount(), 1);
    EXPECT_TRUE(selection()->contains(b));
    EXPECT_EQ(target.performed, (Lines{"MIDI/Pitch Selection"}));
}

TEST_F(Tools, ADoubleClickOpensTheObjectUnlessCommandIsHeld)
{
    host.doubleClick(global(30, 30)).hold(600);
    run();
    ASSERT_EQ(viewer->actions.size(), 1u);
    EXPECT_EQ(viewer->actions[0].name, "Open");
    EXPECT_EQ(viewer->actions[0].attributes, (Lines{"Object"}));
    EXPECT_EQ(viewer->actions[0].object, a);

    viewer->actions.clear();
    selectAll();
    host.keyDown(ui::kKeyCommand).doubleClick(global(110, 30)).hold(600).keyUp(ui::kKeyCommand);
    run();
    // With Command held nothing is opened, but the double click still reduces the selection to the
    // object under it.
    EXPECT_TRUE(viewer->actions.empty());
    EXPECT_EQ(selection()->getCount(), 1);
    EXPECT_TRUE(selection()->contains(b));
}

TEST_F(Tools, AClickOnEmptySpaceStartsARubberBandThatEmptiesTheSelectionUnlessShifted)
{
    selectAll();
    host.keyDown(ui::kKeyShift).press(global(300, 200)).moveTo(global(320, 220), 30).hold(20).release();
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(selection()->getCount(), 3);
    // State 1 is the first step, at the press, and proves that a rubber band ran and Shift alone
    // kept the selection.
    EXPECT_FALSE(viewer->lines("step 1 300,200").empty());
    // The lines checked below must come from the second band only.
    log.clear();
    host.press(global(300, 200)).moveTo(global(320, 220), 30).hold(20).release();
    run();
    EXPECT_EQ(selection()->getCount(), 0);
    EXPECT_EQ(viewer->lines("hit"), (Lines{"hit none"}));
    EXPECT_FALSE(viewer->lines("step 3 320,220").empty());
}

TEST_F(Tools, DraggingTheSelectionUsesTheDragAndDropGroup)
{
    // Without the group: flags 11 and no modifier test, even with Command held. The press
    // outlasts the double-click wait that comes before a drag, and presses lie apart by
    // more than the double-click time.
    host.press(global(30, 30)).moveTo(global(80, 60), 40).hold(300).release().hold(600);
    run();
    host.keyDown(ui::kKeyCommand).press(global(30, 30)).moveTo(global(80, 60), 40).hold(300).release();
    host.keyUp(ui::kKeyCommand).hold(600);
    run();
    // With it: 15 and a test only while a constraint key is held.
    GSelectTool::registerDragModifiers(2, 3, 4);
    host.press(global(30, 30)).moveTo(global(80, 60), 40).hold(300).release().hold(600);
    run();
    host.keyDown(ui::kKeyCommand).press(global(30, 30)).moveTo(global(80, 60), 40).hold(300).release();
    host.keyUp(ui::kKeyCommand);
    run();
    // In order: no group without a key, no group with Command, then the same two with the group
    // registered.
    ASSERT_EQ(drags.size(), 4u);
    // Flags 11 allow copying and the constraint inside the viewer; 15 re-decides the axis on
    // every move, without keys.
    constexpr uint32_t k11 = UDragPack::kCopyAllowed | UDragPack::kConstrainable | UDragPack::kConstrainable2;
    const uint32_t expected[] = {k11, k11, k11, k11 | UDragPack::kRedecide};
    // Once the group is registered both drags ask the tool's test, while the extra kRedecide flag
    // appears only in the one with Command held.
    const bool tested[] = {false, false, true, true};
    for (size_t i = 0; i < 4; ++i) {
        // Other flags of the pack are masked out, so the comparison covers just these four.
        EXPECT_EQ(drags[i].flags & (k11 | UDragPack::kRedecide), expected[i]) << i;
        EXPECT_EQ(drags[i].tested, tested[i]) << i;
        EXPECT_EQ(drags[i].outline, a->rect) << i;
        EXPECT_EQ(drags[i].grabbed, a) << i;
        EXPECT_EQ(describe(drags[i].start), "30,30") << i;
    }
    EXPECT_TRUE(drags[2].copyWithOption);
    EXPECT_TRUE(viewer->actions.empty());
}

TEST_F(Tools, TheDragBitsReadTheGroupOrTheirDefaults)
{
    EXPECT_EQ(GSelectTool::getCopyModifiers(), 2u);
    EXPECT_EQ(GSelectTool::getSharedCopyModifiers(), 3u);
    EXPECT_EQ(GSelectTool::getConstraintModifiers(), 4u);
    auto* group = new GEditModifiers("Drag & Drop");
    group->addEntry("Copy", 8);
    GEditModifierPool::getGlobal().addGroup(group);
    EXPECT_EQ(GSelectTool::getCopyModifiers(), 8u);
    // Defaults apply only while the whole group is absent. Once it exists, a missing entry reads
    // as 0, and 0 matches no key, as the constraint check below shows.
    EXPECT_EQ(GSelectTool::getSharedCopyModifiers(), 0u) << "a group without the entry";
    EXPECT_TRUE(GSelectTool::isCopyKey(8));
    EXPECT_FALSE(GSelectTool::isConstraintKey(4));
}

TEST_F(Tools, TheDragModifierTestAnswersByExactBits)
{
    struct Case {
        uint32_t copy, shared, constraint, modifiers;
        bool isCopy, isConstrained;
    } cases[] = {
        {2, 3, 4, 2, true, false}, {2, 3, 4, 3, true, false}, {2, 3, 4, 1, false, false},
        {2, 3, 4, 6, false, true}, {2, 3, 4, 4, false, true}, {2, 3, 4, 5, false, true},
        {2, 3, 0, 4, false, false}, {0, 0, 0, 0, false, false},
    };
    // A copy needs exactly the copy or the shared bits, so 2 and 3 copy but 6 does not. The
    // constraint bit may come with others: 4, 5 and 6 are all constrained. Bits of 0 match
    // nothing, not even when no key is held.
    for (const Case& c : cases) {
        GDragModifierTest test(c.copy, c.shared, c.constraint);
        EXPECT_EQ(test.isCopy(c.modifiers), c.isCopy) << c.modifiers;
        EXPECT_EQ(test.isConstrained(c.modifiers), c.isConstrained) << c.modifiers;
    }
}

TEST_F(Tools, AModifierIsHeldOnlyWhenTheBitsMatchExactly)
{
    // 6 is Option (2) and Command (4) together.
    GSelectTool::addModifier("Slip Event", 6);
    EXPECT_FALSE(GSelectTool::isModifierHeld("Slip Event"));
    host.keyDown(ui::kKeyOption).keyDown(ui::kKeyCommand);
    run();
    EXPECT_TRUE(GSelectTool::isModifierHeld("Slip Event"));
    EXPECT_FALSE(GSelectTool::isModifierHeld("Unknown"));
    host.keyDown(ui::kKeyShift);
    run();
    // Shift adds a further bit to the held keys, so they no longer equal 6 although both required
    // keys are still down.
    EXPECT_FALSE(GSelectTool::isModifierHeld("Slip Event"));
    host.keyUp(ui::kKeyShift).keyUp(ui::kKeyOption).keyUp(ui::kKeyCommand);
    run();
}

TEST_F(Tools, LeavingTheViewerResetsASpecialCursor)
{
    // Cursors that can show (the numbered ones come from the bundle's resources).
    for (int32_t number : {0, 6, 7}) {
        // Each number gets a cursor object of its own, so the pointer comparisons below can tell
        // them apart.
        UCursor* shown = UCursor::createStandard();
        UCursor::setThemeCursor(number, shown);
        shown->release();
    }
    UCursor* arrow = UCursor::getThemeCursor(0);
    viewer->setCursor(UCursor::getThemeCursor(6));
    // A tool in state 0 has set no special cursor, so leaving the viewer must not touch the one
    // the viewer was given.
    tool->mouseMoved(UPoint(), false); // state 0: nothing changes
    EXPECT_NE(controller->getCursor(), arrow);
    // State 2 stands for theme cursor 7 in this tool. getCursor() hands out a reference that the
    // caller releases.
    tool->setCursorState(2);
    UCursor* special = tool->getCursor(UPoint());
    UCursor* seven = UCursor::getThemeCursor(7);
    EXPECT_EQ(special, seven);
    special->release();
    seven->release();
    // The second argument says whether the pointer is inside the viewer. Inside, the state stays;
    // outside, it returns to 0 and the arrow comes back.
    tool->mouseMoved(UPoint(), true);
    EXPECT_EQ(tool->getCursorState(), 2);
    tool->mouseMoved(UPoint(), false);
    EXPECT_EQ(tool->getCursorState(), 0);
    EXPECT_EQ(controller->getCursor(), arrow);
    arrow->release();
}

TEST_F(Tools, TheDrawToolDragsDirectlyWithItsOwnCursorAndNames)
{
    GDrawTool draw;
    // Called directly, without the viewer's tracking, so the test owns the manipulator and
    // releases it.
    GManipulator* m = draw.mouseDown(viewer, UPoint(5, 6));
    ASSERT_TRUE(m && m->isA("GDirectManipulator"));
    EXPECT_EQ(static_cast<GDirectManipulator*>(m)->getFlags(), 0u);
    m->release();
    UCursor* cursor = draw.getCursor(UPoint());
    UCursor* eleven = UCursor::getThemeCursor(11);
    EXPECT_EQ(cursor, eleven);
    cursor->release();
    eleven->release();
    EXPECT_STREQ(draw.getIdentifier(), "Draw Tool");
    EXPECT_STREQ(draw.getTitle(), "Draw");
    EXPECT_EQ(draw.getIcon(), nullptr) << "no skin description";
    // The second argument adds kNoMenuItem to the flags, as checked below.
    GSelectTool select(nullptr, true);
    EXPECT_STREQ(select.getIdentifier(), "Select Tool");
    EXPECT_STREQ(select.getTitle(), "Object Selection");
    EXPECT_EQ(select.getFlags(), GTool::kSelectTool | GTool::kNoMenuItem);
    EXPECT_EQ(GTool().getSelectionKinds(), 0);
}

TEST_F(Tools, AToolOfOtherSelectionKindsReplacesTheSelection)
{
    GSelection* before = viewer->getSelection();
    before->add(a);
    // Differs from GTool only in its selection kinds, so the replacement below can have no other
    // cause.
    class RangeTool : public GTool {
    public:
        int32_t getSelectionKinds() const override { return GSelection::kKindRange; }
    };
    viewer->setTool(new GSelectTool()); // kind 1: the list stays
    EXPECT_EQ(viewer->getSelection(), before);
    // The list selection cannot serve a range tool, so the viewer gets a new, empty one, and the
    // object selected before has its marks hidden once.
    viewer->setTool(new RangeTool());
    EXPECT_NE(viewer->getSelection(), nullptr);
    EXPECT_EQ(viewer->getSelection()->getCount(), 0);
    EXPECT_EQ(viewer->lines("hide").size(), 1u);
}

} // namespace
} // namespace lumetra::testing
