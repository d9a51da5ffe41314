// Model views and viewers: the model link and the layers a value switches, the viewer's
// answers to the Edit questions, the tool a pane borrows from its viewer, the modifier
// keys, tool changes that replace the selection, and the drop of a viewer's own drag.
#include "framework/editors/GViewer.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GModel.h"
#include "framework/GSelection.h"
#include "framework/editors/GTool.h"
#include "ui/controls/UValue.h"
#include "foundation/misc/UClipboard.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts how it is released and whether it still has the view among its dependents then.
class WatchedModel : public GModel {
public:
    // The counter is borrowed and written from the destructor, so it has to outlive the model.
    explicit WatchedModel(int32_t* dependentsAtDeath) : dependentsAtDeath_(dependentsAtDeath) {}
    // A derived destructor body runs before the base destructors, so the table is read while the
    // model is still a complete object and its entry is as the view left it.
    ~WatchedModel() override { *dependentsAtDeath_ = FDependencies::getTable().countDependents(this); }

private:
    int32_t* dependentsAtDeath_;
};

TEST(GViewTest, TheModelIsKeptAcrossItsOwnResetAndLeftBeforeItIsReleased)
{
    // A count cannot be negative, so finding 0 at the end proves both that the destructor ran and
    // that no dependent was left. With a start value of 0 a leaked model would pass.
    int32_t dependentsAtDeath = -1;
    auto* model = new WatchedModel(&dependentsAtDeath);
    auto* view = new GView(URect(0, 0, 10, 10), model);
    // One reference comes from new, the other from the view.
    EXPECT_EQ(model->getRetainCount(), 2);
    EXPECT_EQ(FDependencies::getTable().countDependents(model), 1);
    // From here the model lives only as long as the view keeps it. If setModel released the old
    // model before retaining the new one, passing the same pointer would drop the count from 1 to
    // 0 and leave the view with a deleted object.
    model->release(); // the view's reference alone
    view->setModel(model);
    EXPECT_EQ(view->getModel(), model) << "the same model is never freed in between";
    EXPECT_EQ(model->getRetainCount(), 1);
    EXPECT_EQ(FDependencies::getTable().countDependents(model), 1);
    // This drops the last reference to the model as well, so its destructor writes
    // dependentsAtDeath before the next line reads it.
    view->release();
    EXPECT_EQ(dependentsAtDeath, 0) << "the view left the dependents before the release";
}

bool visible(const UView* view) { return view->getFlags() & UView::kVisible; }

// Drives a layer's visibility through a value: the tag selects the layer by id and the number, 1
// or 0, shows or hides it. Layer 4 stays visible throughout that part, which shows that a change
// reaches only the layer with the matching id.
TEST(GViewTest, AValueTaggedWithALayersIdShowsAndHidesIt)
{
    // The cast gives the null argument the type GModel*, so the view is built without a model.
    auto* view = new GView(URect(0, 0, 100, 100), static_cast<GModel*>(nullptr));
    auto* three = new GViewLayer(URect(0, 0, 50, 50), 3);
    auto* four = new GViewLayer(URect(0, 0, 50, 50), 4);
    ASSERT_TRUE(view->addLayer(three));
    ASSERT_TRUE(view->addLayer(four));
    EXPECT_EQ(view->findLayer(3), three);
    EXPECT_EQ(view->findLayer(5), nullptr);
    auto* value = new UValue();
    value->setTag(3);
    value->addDependent(view);
    value->setValue(1);
    // Each change is flushed before it is checked, so the result does not depend on when deferred
    // notifications would otherwise be delivered.
    FDependencies::getTable().flushDeferred(value);
    EXPECT_TRUE(visible(three));
    value->setValue(0);
    FDependencies::getTable().flushDeferred(value);
    EXPECT_FALSE(visible(three));
    EXPECT_TRUE(visible(four));
    value->setValue(1);
    FDependencies::getTable().flushDeferred(value);
    EXPECT_TRUE(visible(three));
    // A tag that names no layer changes nothing.
    value->setTag(9);
    value->setValue(0);
    FDependencies::getTable().flushDeferred(value);
    value->setValue(1);
    FDependencies::getTable().flushDeferred(value);
    EXPECT_TRUE(visible(three));
    EXPECT_TRUE(visible(four));
    // The value and the view end their link while both still exist; the view is used on its own
    // from here on.
    value->removeDependent(view);
    value->release();
    // Showing a shown layer and hiding a hidden one answer 1 and change nothing.
    EXPECT_TRUE(three->show());
    EXPECT_TRUE(view->hideLayer(4));
    EXPECT_TRUE(four->hide());
    EXPECT_FALSE(visible(four));
    EXPECT_FALSE(view->showLayer(7));
    // Removing by an unknown id leaves the children alone.
    EXPECT_FALSE(view->removeLayer(8));
    EXPECT_EQ(view->getChildCount(), 2);
    // The pointer three is not used after the removal, because the test took no extra reference to
    // the layer. The lookup that follows goes by id.
    EXPECT_TRUE(view->removeLayer(3));
    EXPECT_EQ(view->getChildCount(), 1);
    EXPECT_EQ(view->findLayer(3), nullptr);
    view->release();
}

// Offers the viewer an action query and returns its answer unchanged: 1 for yes, 0 for no, and -1
// when the message carries no action. A null category is what leaves the action out.
int32_t ask(GViewer* viewer, const char* category, const char* name)
{
    // The braces matter: with parentheses this line would declare a function that takes a uint32_t
    // parameter named kActionQuery, not a message.
    FMessage message{uint32_t(kActionQuery)};
    GAction* action = category ? new GAction(category, name) : nullptr;
    if (action)
        message.setObject("Action", action, 1);
    return offerMessage(viewer, &message);
}

TEST(GViewerTest, EditQuestionsAreAnsweredFromTheSelectionAndTheClipboard)
{
    auto* viewer = new GViewer(URect(0, 0, 10, 10), "viewer");
    // Before any selection exists.
    EXPECT_EQ(ask(viewer, "Edit", "Copy"), 0) << "no selection yet";
    // Each row gives the expected answer with an empty selection and with one object in it. Copy
    // goes from 0 to 1, while Select All is 1 both times. The File row shows that the category
    // counts as well as the name, since Delete under Edit is answered 1 with a selection. The last
    // row sends no action at all.
    struct Case {
        const char* category;
        const char* name;
        int32_t empty;
        int32_t selected;
    } cases[] = {
        {"Edit", "Select All", 1, 1}, {"Edit", "Delete", 0, 1},      {"Edit", "Cut", 0, 1},
        {"Edit", "Copy", 0, 1},       {"Edit", "Select None", 0, 1}, {"Edit", "Undo", 0, 0},
        {"File", "Delete", 0, 0},     {nullptr, nullptr, -1, -1},
    };
    // The first request for the selection comes after the Copy question above; moving it up would
    // take away the case of a viewer that has none yet.
    GSelection* selection = viewer->getSelection();
    for (const Case& c : cases)
        EXPECT_EQ(ask(viewer, c.category, c.name), c.empty) << (c.name ? c.name : "no action");
    CmObject object;
    selection->add(&object);
    for (const Case& c : cases)
        EXPECT_EQ(ask(viewer, c.category, c.name), c.selected) << (c.name ? c.name : "no action");
    // With the selection empty again, the two Paste answers below can differ only through the
    // clipboard.
    selection->removeAll();
    // Paste follows the clipboard.
    UClipboard& clipboard = UClipboard::getClipboard();
    // The clipboard is a shared instance, so it is emptied before the first Paste question and
    // again after the last, which keeps items from passing between tests.
    clipboard.removeAllItems();
    EXPECT_EQ(ask(viewer, "Edit", "Paste"), 0);
    auto* model = new GModel("clip");
    clipboard.addItem(model);
    model->release();
    EXPECT_EQ(ask(viewer, "Edit", "Paste"), 1);
    clipboard.removeAllItems();
    // The viewer performs nothing itself.
    FMessage perform{uint32_t(kActionPerform)};
    perform.setObject("Action", new GAction("Edit", "Delete"), 1);
    EXPECT_EQ(offerMessage(viewer, &perform), 0);
    viewer->release();
}

// Records the inside flag of each mouseMoved call. The length of the list tells how often the tool
// was notified and its last entry whether the pointer was inside. The kinds given at construction
// are the selection kinds the tool claims to work with, and 0 excludes none.
class CountingTool : public GTool {
public:
    explicit CountingTool(int32_t kinds = 0) : kinds_(kinds) {}
    void mouseMoved(const UPoint&, bool inside) override { moves.push_back(inside); }
    int32_t getSelectionKinds() const override { return kinds_; }
    std::vector<bool> moves;

private:
    int32_t kinds_;
};

// Puts a pane without a tool inside a viewer that has one and sends the events to the pane, so
// each change seen in the tool has travelled through the outer viewer's tool.
TEST(GViewerTest, APaneWithoutAToolUsesItsViewersToolForCursorAndKeys)
{
    auto* outer = new GViewer(URect(0, 0, 100, 100), "outer");
    auto* pane = new GViewer(URect(10, 10, 50, 50), "pane");
    outer->addChild(pane);
    auto* tool = new CountingTool();
    // setTool takes over the reference from new. This second one belongs to the test and keeps the
    // tool readable after the outer viewer is released.
    tool->retain();
    outer->setTool(tool);
    // getTool falls back to the enclosing viewer, while getOwnTool reports only what was set on
    // the pane itself.
    EXPECT_EQ(pane->getTool(), tool);
    EXPECT_EQ(pane->getOwnTool(), nullptr);
    // Shift sets bit 1 at once and tells the tool; a repeat changes nothing.
    pane->onKeyDown(UKeyCode(0, UKeyCode::kShiftKey, UKeyCode::kShift));
    EXPECT_EQ(tool->getModifiers(), uint32_t(UKeyCode::kShift));
    EXPECT_EQ(tool->moves.size(), 1u);
    pane->onKeyDown(UKeyCode(0, UKeyCode::kShiftKey, UKeyCode::kShift));
    EXPECT_EQ(tool->moves.size(), 1u) << "no change, no move";
    // The rows build on each other and on the shift key already held, bit 1. Command adds 4 for 5,
    // option adds 2 for 7, then shift up leaves 6, command up leaves 2 and option up leaves 0.
    // Reordering them changes the expected bits.
    struct Case {
        uint8_t key;
        bool down;
        uint32_t bits;
    } cases[] = {{UKeyCode::kCommandKey, true, 1 | 4},
                 {UKeyCode::kOptionKey, true, 1 | 4 | 2},
                 {UKeyCode::kShiftKey, false, 4 | 2},
                 {UKeyCode::kCommandKey, false, 2},
                 {UKeyCode::kOptionKey, false, 0}};
    for (const Case& c : cases) {
        // The event's own modifier argument is 0 in each row, so the expected bits have to come
        // from the key and its direction, added to what the tool already holds.
        const UKeyCode key(0, c.key, 0);
        c.down ? pane->onKeyDown(key) : pane->onKeyUp(key);
        EXPECT_EQ(tool->getModifiers(), c.bits) << int(c.key) << (c.down ? " down" : " up");
    }
    // One move from the first shift press and one from each of the five rows.
    EXPECT_EQ(tool->moves.size(), 6u);
    // A key with a character is no modifier key.
    pane->onKeyDown(UKeyCode('a', UKeyCode::kShiftKey, 0));
    EXPECT_EQ(tool->getModifiers(), 0u);
    // Leaving clears the bits and tells the tool it is outside.
    tool->setModifiers(3);
    EXPECT_TRUE(pane->onMouseLeave(UPoint(5, 5)));
    EXPECT_EQ(tool->getModifiers(), 0u);
    EXPECT_FALSE(tool->moves.back());
    outer->release();
    // The outer viewer is gone by now, so only its address is compared; the pointer must not be
    // followed.
    EXPECT_EQ(tool->getView(), outer) << "a dying viewer does not detach its tool";
    tool->release();
}

// Follows the selection through three tools. It is kept when the tool accepts any kind or shares a
// kind with it, and replaced when they have none in common.
TEST(GViewerTest, AToolThatExcludesTheSelectionsKindReplacesIt)
{
    auto* viewer = new GViewer(URect(0, 0, 10, 10), "viewer");
    GSelection* first = viewer->getSelection();
    CmObject object;
    // The object marks the first selection, so that an empty one can later be recognized as a
    // replacement.
    first->add(&object);
    viewer->setTool(new CountingTool(0)); // any kind
    EXPECT_EQ(viewer->getSelection(), first);
    viewer->setTool(new CountingTool(GSelection::kKindList));
    EXPECT_EQ(viewer->getSelection(), first) << "a kind in common keeps it";
    auto* ranges = new CountingTool(GSelection::kKindRange);
    ranges->retain();
    viewer->setTool(ranges);
    // The old pointer is not compared here, since the first selection may be freed and its address
    // used again. Being empty is what tells the new selection from the first, which held an
    // object.
    EXPECT_NE(viewer->getSelection(), nullptr);
    EXPECT_TRUE(viewer->getSelection()->isEmpty()) << "a fresh selection";
    EXPECT_TRUE(viewer->wantsFocus());
    EXPECT_EQ(ranges->getView(), viewer);
    // Re-setting the same tool keeps it alive.
    ranges->retain();
    viewer->setTool(ranges);
    EXPECT_EQ(viewer->getOwnTool(), ranges);
    EXPECT_EQ(ranges->getRetainCount(), 2);
    viewer->setTool(nullptr);
    EXPECT_EQ(ranges->getView(), nullptr) << "the old tool is detached";
    EXPECT_EQ(ranges->getRetainCount(), 1);
    ranges->release();
    viewer->release();
}

// A viewer whose selection bounds are fixed and that performs the drop actions it gets.
class DropViewer : public GViewer {
public:
    DropViewer() : GViewer(URect(0, 0, 400, 300), "drops") {}
    bool getSelectionRect(GSelection*, URect& rect) override
    {
        // The left edge 40 and top 20 are what the expected drop offsets in the tests are worked
        // out from; the selection passed in is ignored.
        rect = URect(40, 20, 80, 40);
        return true;
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message->isID(kActionPerform))
            return GViewer::handleMessage(message);
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        name = action->getName().text();
        lightCopy = action->getIntAttribute("LightCopy");
        auto* origin = static_cast<UPoint*>(action->getAttribute("Origin"));
        auto* destination = static_cast<UPoint*>(action->getAttribute("Destination"));
        packSize = action->getAttribute("Pack Size") != nullptr;
        // The points are copied by value because dropOwnDrag takes the attributes off the action
        // before it returns, so pointers to them could not be read by the test afterwards.
        from = *origin;
        to = *destination;
        // The new action is retained before the old one is released, so receiving the same action
        // twice cannot free it in between.
        action->retain();
        if (held)
            held->release();
        held = action;
        // Setting perform to false makes the viewer record the action yet report it as not
        // performed, which dropOwnDrag answers with 0.
        return perform;
    }
    ~DropViewer() override
    {
        if (held)
            held->release();
    }
    bool perform = true;
    std::string name;
    int32_t lightCopy = 0;
    bool packSize = false;
    UPoint from;
    UPoint to;
    // A retained reference, or null before the first action. It lets a test look at the action
    // after the drop is over.
    GAction* held = nullptr;
};

TEST(GViewerTest, DroppingAnOwnDragBecomesMoveOrDuplicate)
{
    // Copy: option; shared copy: option and command; constraint: control.
    GSelectTool::registerDragModifiers(UKeyCode::kOption, UKeyCode::kOption | UKeyCode::kCommand, UKeyCode::kControl);
    // The answer is 1 for a move and 2 for a duplicate; light is 1 only when the shared copy
    // modifiers are down. Control does not disturb the choice: alone it stays a move, and with
    // option it is still a duplicate.
    struct Case {
        const char* what;
        uint32_t mods;
        const char* name;
        int32_t light;
        int32_t answer;
    } cases[] = {
        {"option", UKeyCode::kOption, "Duplicate", 0, 2},
        {"shared copy", UKeyCode::kOption | UKeyCode::kCommand, "Duplicate", 1, 2},
        {"none", 0, "Move", 0, 1},
        {"constraint alone", UKeyCode::kControl, "Move", 0, 1},
        {"option with the constraint", UKeyCode::kOption | UKeyCode::kControl, "Duplicate", 0, 2},
        {"shift", UKeyCode::kShift, "Move", 0, 1},
    };
    for (const Case& c : cases) {
        auto* viewer = new DropViewer();
        auto* drag = new UDragPack(nullptr, viewer, 0);
        drag->setStartPoint(UPoint(50, 30)); // 10 right of the bounds' left edge
        EXPECT_EQ(viewer->dropOwnDrag(UPoint(150, 90), drag, c.mods), c.answer) << c.what;
        EXPECT_EQ(viewer->name, c.name) << c.what;
        EXPECT_EQ(viewer->lightCopy, c.light) << c.what;
        EXPECT_TRUE(viewer->packSize) << c.what;
        // Without vertical placement the y values stay the package's.
        EXPECT_EQ(viewer->from, UPoint(40, 30)) << c.what;
        // The grab offset is 50 - 40 = 10, so x becomes 50 - 10 = 40 at the origin and 150 - 10 =
        // 140 at the destination. The y values 30 and 90 pass through.
        EXPECT_EQ(viewer->to, UPoint(140, 90)) << c.what;
        // An assertion that ends the test, because the next lines dereference the held action.
        ASSERT_NE(viewer->held, nullptr);
        EXPECT_EQ(viewer->held->getAttribute("Origin"), nullptr) << "removed before returning";
        EXPECT_EQ(viewer->held->getAttribute("Destination"), nullptr);
        EXPECT_EQ(viewer->held->getAttribute("Pack Size"), nullptr);
        drag->release();
        viewer->release();
    }
}

TEST(GViewerTest, VerticalPlacementAndUnperformedDrops)
{
    GSelectTool::registerDragModifiers(UKeyCode::kOption, UKeyCode::kOption | UKeyCode::kCommand, UKeyCode::kControl);
    auto* viewer = new DropViewer();
    viewer->setViewerFlags(GView::kPlacesVertically);
    auto* drag = new UDragPack(nullptr, viewer, 0);
    drag->setStartPoint(UPoint(50, 30)); // dy = 30 - 20 = 10
    // With vertical placement the offset of 10 applies to y too: the origin is 30 - 10 = 20, and
    // the destination 5 - 10 = -5 is raised to 0.
    EXPECT_EQ(viewer->dropOwnDrag(UPoint(150, 5), drag, 0), 1);
    EXPECT_EQ(viewer->from, UPoint(40, 20));
    EXPECT_EQ(viewer->to, UPoint(140, 0)) << "a drop above the top lands at 0";
    viewer->perform = false;
    EXPECT_EQ(viewer->dropOwnDrag(UPoint(150, 90), drag, 0), 0) << "nobody performed it";
    drag->release();
    // A drag from elsewhere is not this viewer's drop.
    auto* other = new DropViewer();
    auto* foreign = new UDragPack(nullptr, other, 0);
    EXPECT_EQ(viewer->dropOwnDrag(UPoint(1, 1), foreign, 0), 0);
    // The earlier package was released above, so the variable is free for a new one. EXPECT_TRUE
    // evaluates its condition once, so a single package is created.
    EXPECT_TRUE(viewer->canAcceptDrop(UPoint(1, 1), drag = new UDragPack(nullptr, viewer, 0)));
    drag->release();
    foreign->release();
    other->release();
    viewer->release();
}

// Takes only objects named "yes".
class PickyViewer : public GViewer {
public:
    PickyViewer() : GViewer(URect(0, 0, 100, 100), "picky") {}
    bool acceptObject(const UPoint&, CmObject* object) override
    {
        // The class is checked first, since the cast is valid only for a GModel. Building a
        // std::string makes the comparison go by characters, not by pointer.
        return object->isA("GModel") && std::string(static_cast<GModel*>(object)->getName().text()) == "yes";
    }
};

// Compares a viewer's own drag, which it tracks without asking acceptObject for an item, with
// drags from another viewer, where at least one object has to be accepted.
TEST(GViewerTest, DragEntryTracksOwnDragsAndAsksForForeignOnes)
{
    auto* viewer = new PickyViewer();
    auto* own = new UDragPack(nullptr, viewer, 0);
    EXPECT_TRUE(viewer->onDragEnter(UPoint(1, 1), own));
    EXPECT_NE(own->getFeedback(), nullptr) << "the viewer tracks its own drag";
    EXPECT_TRUE(viewer->onDragLeave(UPoint(1, 1), own));
    own->release();
    // Foreign items are tried from the last to the first.
    auto* other = new PickyViewer();
    auto* no = new GModel("no");
    auto* yes = new GModel("yes");
    auto* foreign = new UDragPack(no, other, 0);
    EXPECT_FALSE(viewer->onDragEnter(UPoint(1, 1), foreign));
    EXPECT_EQ(foreign->getFeedback(), nullptr);
    // The refused item stays in the package, so one acceptable item is enough. The earlier refusal
    // on entry does not stick either: the question is put again while the drag moves over the
    // viewer.
    foreign->addItem(yes);
    EXPECT_TRUE(viewer->onDragOver(UPoint(1, 1), foreign));
    // A dragged selection of another viewer: its objects are asked, and taken on a drop.
    auto* moving = new UDragPack(other->getSelection(), other, 0);
    EXPECT_FALSE(viewer->canAcceptDrop(UPoint(1, 1), moving)) << "an empty selection offers nothing";
    EXPECT_EQ(viewer->takeDroppedObjects(moving), 0);
    other->getSelection()->add(no);
    other->getSelection()->add(yes);
    EXPECT_TRUE(viewer->canAcceptDrop(UPoint(1, 1), moving));
    // One accepted object is enough to take the whole selection. Its objects take the selection's
    // place as items, in selection order, including the one that acceptObject refuses.
    EXPECT_EQ(viewer->takeDroppedObjects(moving), 1);
    ASSERT_EQ(moving->getItemCount(), 2);
    EXPECT_EQ(moving->getItemAs(0, "GModel"), no);
    EXPECT_EQ(moving->getItemAs(1, "GModel"), yes);
    EXPECT_EQ(other->takeDroppedObjects(moving), 0) << "not from another viewer";
    moving->release();
    foreign->release();
    no->release();
    yes->release();
    other->release();
    viewer->release();
}

}} // namespace
} // namespace lumetra
