// The edit-context holder: which context an event belongs to, making a context current,
// walking the events of every node once, and the actions on the objects of the contexts
// (mute, open, add to an open editor, colour).

#include <memory>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/eventframework/tests/EditContextFixture.h"
#include "editors/timeview/MEditorConstructor.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MAttributeCommand.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using EditContextHolderTest = EditContextTest;

// Notes what a context hears.
class Listener : public CmObject {
public:
    // Hints are kept in order of arrival, so a test can check both how many came and which was
    // last; the sender pointer is stored as it is and takes no reference.
    void update(CmObject* sender, int32_t hint) override { heard.emplace_back(sender, hint); }
    std::vector<std::pair<CmObject*, int32_t>> heard;
};

// The lookup is tried stage by stage: the parent node first, then the attribute, then a search
// through the contexts' events. Each stage is reached by taking away what the one before it needs,
// and the last block shows that a single remaining context skips them all.
TEST_F(EditContextHolderTest, FindContextAnswersByParentNodeByNodeAttributeOrBySearch)
{
    // Read from the lowest byte up, 0x50 is 'P', 0x4E 'N', 0x6F 'o' and 0x64 'd'. The id is a key
    // in stored attributes, so changing the constant would lose what was stored under the old one.
    static_assert(MEditContextHolder::kNodeAttribute == 0x646F4E50, "'PNod', first character lowest");
    TestEvent* inSecond = addTo(1, "b", 2.0, 1.0);
    EXPECT_EQ(view->findContext(inSecond), trackContexts[1]);
    EXPECT_EQ(view->findContext(nullptr), trackContexts[0]) << "no event: the current context";

    // An event of a node that no context shows belongs to none.
    auto* elsewhere = new MListNode("elsewhere");
    // Adding it to a node gives it a parent node, so the answer below is a null for a known but
    // unshown node, not for a missing one.
    auto* stranger = new TestEvent(1.0, 1.0);
    elsewhere->addEvent(stranger);
    EXPECT_EQ(view->findContext(stranger), nullptr);

    // Without a parent node, the 'PNod' attribute names the node; it is compared only.
    auto* loose = new TestEvent(1.0, 1.0);
    loose->getAttributes().setObject(MEditContextHolder::kNodeAttribute, nodeOf(2), 0, true);
    EXPECT_EQ(view->findContext(loose), trackContexts[2]);
    // Setting the same id again replaces the node named before, so the third context no longer
    // matches.
    loose->getAttributes().setObject(MEditContextHolder::kNodeAttribute, elsewhere, 0, true);
    EXPECT_EQ(view->findContext(loose), nullptr) << "a named node no context shows";
    loose->getAttributes().remove(MEditContextHolder::kNodeAttribute);
    EXPECT_EQ(view->findContext(loose), nullptr) << "found nowhere by the search";

    // Without both, the contexts' events are searched.
    TestEvent* orphan = addTo(2, "c", 3.0, 1.0);
    // The event stays in the node's list and loses just its link back, which leaves the search as
    // the one way to find it. The link is put back afterwards so that node and event agree again
    // for the rest of the test.
    orphan->setParentNode(nullptr);
    EXPECT_EQ(view->findContext(orphan), trackContexts[2]);
    orphan->setParentNode(nodeOf(2));

    // With one context every event is its own, even one of another node.
    view->removeContext(trackContexts[1]);
    // Of the three contexts one is left now, which is the case where the parent node no longer
    // matters.
    view->removeContext(trackContexts[2]);
    EXPECT_EQ(view->findContext(stranger), trackContexts[0]);
    // The operations come from the event of the context that was found, here a track, whose
    // getOperations hands out the shared PartOperations.
    EXPECT_EQ(view->getEventOperations(stranger), &PartOperations::instance());
    // This event was never added to a node, so the test drops its own reference; stranger was
    // handed to its node and gets no release here.
    loose->release();
    elsewhere->release();
}

// The return value is true in all three cases below, so a caller cannot tell from it whether the
// order of the contexts changed; the hints and currentContext() tell that.
TEST_F(EditContextHolderTest, SetCurrentContextMovesAListedContextFirstAndNeverAddsOne)
{
    // These listeners live on the stack while the contexts live until TearDown, so each must be
    // removed as a dependent before the test ends.
    Listener first, second, outsider;
    trackContexts[0]->addDependent(&first);
    trackContexts[1]->addDependent(&second);
    // This context is never added to the view; the test holds the one reference to it.
    auto* other = new MEditContext(root, rootNode);
    other->addDependent(&outsider);

    EXPECT_TRUE(view->setCurrentContext(trackContexts[0]));
    EXPECT_TRUE(first.heard.empty()) << "already current: nobody is told";

    // The order goes from 0, 1, 2 to 1, 0, 2: the second context moves to the front and the former
    // first one follows it. Each of the two hears exactly one hint.
    EXPECT_TRUE(view->setCurrentContext(trackContexts[1]));
    EXPECT_EQ(view->currentContext(), trackContexts[1]);
    EXPECT_EQ(view->contextAt(1), trackContexts[0]);
    EXPECT_EQ(view->countContexts(), kTracks);
    ASSERT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(first.heard[0].second, MEditContextHolder::kDeactivatedHint);
    ASSERT_EQ(second.heard.size(), 1u);
    EXPECT_EQ(second.heard[0].second, MEditContextHolder::kActivatedHint);

    // A context outside the list is still told that it is active, and the first listed one that it
    // is not, although the list and its order stay as they were.
    EXPECT_TRUE(view->setCurrentContext(other));
    EXPECT_EQ(view->countContexts(), kTracks) << "not added";
    EXPECT_FALSE(view->hasContext(other));
    EXPECT_EQ(view->currentContext(), trackContexts[1]) << "does not become the first";
    ASSERT_EQ(outsider.heard.size(), 1u);
    EXPECT_EQ(outsider.heard[0].second, MEditContextHolder::kActivatedHint);
    EXPECT_EQ(second.heard.back().second, MEditContextHolder::kDeactivatedHint);
    EXPECT_EQ(other->getRetainCount(), 1) << "the holder took no reference";

    // The contexts must still be alive here, so this comes before any release.
    trackContexts[0]->removeDependent(&first);
    trackContexts[1]->removeDependent(&second);
    other->removeDependent(&outsider);
    other->release();
}

// Nodes, not contexts, decide what is visited: the view holds four contexts here but three
// different nodes, and the empty second track adds no events.
TEST_F(EditContextHolderTest, ForEachEventVisitsEachNodeOnceAndAFalseAnswerEndsTheWalk)
{
    addTo(0, "a", 1.0, 1.0);
    addTo(0, "b", 2.0, 1.0);
    addTo(2, "c", 3.0, 1.0);
    // A second context on the first track's node (a shared part) adds nothing.
    auto* twin = new MEditContext(context, tracks[0]);
    view->addContext(twin);
    struct Walk {
        std::vector<std::pair<MEvent*, MEditContext*>> seen;
        // Far above the three events of the test, so the first walk runs to its end.
        size_t stopAfter = 100;
    } walk;
    // The lambda captures nothing; its state travels through the data pointer, which must point to
    // a Walk.
    auto visit = [](MEvent* event, MEditContext* where, void* data) {
        auto* w = static_cast<Walk*>(data);
        w->seen.emplace_back(event, where);
        // The event is noted before the answer is given, so with stopAfter 2 the first call
        // answers 1 < 2, true, and the second 2 < 2, false: two events are seen and the third is
        // not.
        return w->seen.size() < w->stopAfter;
    };
    EXPECT_TRUE(view->forEachEvent(visit, &walk));
    ASSERT_EQ(walk.seen.size(), 3u);
    // The first of the two contexts on the shared node is the one reported, not the twin added
    // later.
    EXPECT_EQ(walk.seen[0].second, trackContexts[0]);
    EXPECT_EQ(walk.seen[2].second, trackContexts[2]);

    walk.seen.clear();
    walk.stopAfter = 2;
    EXPECT_FALSE(view->forEachEvent(visit, &walk));
    EXPECT_EQ(walk.seen.size(), 2u) << "the walk ends at the first false";
    // The twin is not in trackContexts, so TearDown would not release it; the test has to do it.
    view->removeContext(twin);
    twin->release();
}

// A holder that notes the accessors it hands out.
class NotingHolder : public MEditContextHolder {
public:
    using MEditContextHolder::MEditContextHolder;
    // The pointers are kept for comparing and counting; no reference is taken to the accessor or
    // the context.
    void prepareAccessor(MAccessor* accessor, MEditContext* context) override
    {
        prepared.emplace_back(accessor, context);
    }
    std::vector<std::pair<MAccessor*, MEditContext*>> prepared;
};

TEST_F(EditContextHolderTest, AccessorsPassThePreparationHookAndTheCopyUsesTheCurrentRoot)
{
    CmLinkedList contexts;
    contexts.add(trackContexts[1]);
    contexts.add(trackContexts[2]);
    // The order of the list sets the current context: the second track's comes first here, so it
    // is the one used when no context is given.
    NotingHolder holder(contexts);
    EXPECT_EQ(holder.countContexts(), 2);
    EXPECT_EQ(holder.currentRoot(), root);
    MAccessor* accessor = holder.newEventAccessor(MAccessor::kRead);
    ASSERT_NE(accessor, nullptr);
    ASSERT_EQ(holder.prepared.size(), 1u);
    EXPECT_EQ(holder.prepared[0].second, trackContexts[1]) << "the current context without one given";
    accessor->release();
    auto* closed = new ClosedNode();
    auto* closedContext = new MEditContext(root, closed);
    // The node gives no accessor, so there is nothing to prepare, and the hook's count stays at
    // one.
    EXPECT_EQ(holder.newEventAccessor(MAccessor::kRead, closedContext), nullptr);
    EXPECT_EQ(holder.prepared.size(), 1u);
    EXPECT_EQ(holder.getView(), nullptr);

    TestEvent* a = addTo(1, "a", 1.0, 2.0);
    CmLinkedList source, copies;
    source.add(a);
    // Nothing below releases the copies, so the list has to own them; the source list holds an
    // event that belongs to its track's node.
    copies.setOwnershipMode(CmContainer::kModeOwned);
    EXPECT_TRUE(holder.copyEvents(&PartOperations::instance(), source, copies, 0));
    ASSERT_EQ(copies.getCount(), 1);
    EXPECT_NE(copies.at(0), a);
    // Without operations nothing can say what may be copied, and the call answers false.
    EXPECT_FALSE(holder.copyEvents(nullptr, source, copies, 0));
    closedContext->release();
    closed->release();
}

// The answers the tests below rely on: 1 when something changes or, with checkOnly, would change;
// 0 when no event is left to change; -1 when there is no usable set of objects.
int32_t mute(MEditContextHolder& holder, int32_t mode, bool checkOnly, GAction* action)
{
    return holder.muteObjects(action, mode, checkOnly);
}

// The steps build on each other: each one starts from the mute states the step before it left, so
// moving or dropping one changes what the later ones expect.
TEST_F(EditContextHolderTest, MuteModesDecideTheTargetAndSkipLockedOrUnmutableEvents)
{
    TestEvent* a = addTo(0, "a", 1.0, 1.0);
    TestEvent* b = addTo(1, "b", 2.0, 1.0);
    // One muted and one unmuted event make the mixed case, where toggling has to pick one target
    // for both instead of flipping each.
    a->setMuted(true);
    select({a, b});
    GAction action("Edit", "Mute/Unmute Objects");
    EXPECT_EQ(mute(*view, MEditContextHolder::kToggleMute, true, &action), 1);
    EXPECT_EQ(mute(*view, MEditContextHolder::kToggleMute, false, &action), 1);
    EXPECT_TRUE(a->isMuted() && b->isMuted()) << "one unmuted: both muted";
    EXPECT_EQ(mute(*view, MEditContextHolder::kToggleMute, false, &action), 1);
    EXPECT_FALSE(a->isMuted() || b->isMuted()) << "both muted: both unmuted";

    // Plain mute skips the events of a locked track and those marked not mutable.
    TestEvent* c = addTo(2, "c", 3.0, 1.0);
    // The lock is set on the track, not on the event, so the action has to look at the event's
    // surroundings. All three events are unmuted at this point, which leaves a as the one that can
    // change.
    tracks[1]->setFlag(MEvent::kPositionLocked, true);
    c->setMutable(false);
    select({a, b, c});
    GAction plain("Edit", "Mute Objects");
    EXPECT_EQ(mute(*view, MEditContextHolder::kMute, false, &plain), 1);
    EXPECT_TRUE(a->isMuted());
    EXPECT_FALSE(b->isMuted()) << "its track is locked";
    EXPECT_FALSE(c->isMuted()) << "not mutable";
    // a is muted already, b sits in a locked track and c cannot be muted, so the check finds no
    // work.
    EXPECT_EQ(mute(*view, MEditContextHolder::kMute, true, &plain), 0) << "nothing left to change";
    EXPECT_EQ(mute(*view, MEditContextHolder::kUnmute, true, &plain), 1);
    tracks[1]->setFlag(MEvent::kPositionLocked, false);

    // "Objects" with "Toggle" flips each; "All" reaches every event of every context.
    auto* objects = new CmLinkedList();
    objects->add(a);
    objects->add(b);
    GAction toggle("Edit", "Mute Objects");
    // The list is still read after the test drops its own reference on the next line, so the
    // action has to hold one.
    toggle.addAttribute("Objects", objects, true);
    objects->release();
    toggle.addIntAttribute("Toggle", 1);
    // With "Toggle" set, kMute does not decide the target: a goes from muted to unmuted and b the
    // other way, where the toggle mode above gave both the same state.
    EXPECT_EQ(mute(*view, MEditContextHolder::kMute, false, &toggle), 1);
    EXPECT_FALSE(a->isMuted());
    EXPECT_TRUE(b->isMuted());
    GAction all("Edit", "Unmute Objects");
    all.addIntAttribute("All", 1);
    // Events marked not mutable are skipped, so c must be mutable again before "All" can clear it.
    // b is still muted from the flip, which leaves work on the second and third tracks.
    c->setMutable(true);
    c->setMuted(true);
    EXPECT_EQ(mute(*view, MEditContextHolder::kUnmute, false, &all), 1);
    EXPECT_FALSE(a->isMuted() || b->isMuted() || c->isMuted());

    // Without "Objects" or "All" the selection must be an object selection.
    auto* range = new TestRange(view);
    // This replaces the fixture's list in the view, so the selection member must not be used after
    // this step; it is cleared below.
    view->setSelection(range);
    EXPECT_EQ(mute(*view, MEditContextHolder::kMute, false, &plain), -1);
    view->setSelection(nullptr);
    selection = nullptr;
}

// The three events share start and length but lie on different tracks, so only membership in the
// group can explain that a follows c while b does not.
TEST_F(EditContextHolderTest, MutingOneGroupMemberMutesTheWholeVirtualGroup)
{
    TestEvent* a = addTo(0, "a", 1.0, 1.0);
    TestEvent* b = addTo(1, "b", 1.0, 1.0);
    TestEvent* c = addTo(2, "c", 1.0, 1.0);
    MVirtualGroupEvent* group = root->createVirtualGroup("group");
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->getGroup()->addEvent(a));
    ASSERT_TRUE(group->getGroup()->addEvent(c));
    // Besides adding the events to the group, the test marks them as members by hand.
    a->setFlag(MEvent::kGroupMember, true);
    c->setFlag(MEvent::kGroupMember, true);
    GAction action("Edit", "Mute Objects");
    // The action names c alone; a is reached through the group, not through the selection.
    action.addAttribute("Object", c, false);
    EXPECT_EQ(mute(*view, MEditContextHolder::kMute, true, &action), 1);
    EXPECT_FALSE(a->isMuted()) << "checking changes nothing";
    EXPECT_EQ(mute(*view, MEditContextHolder::kMute, false, &action), 1);
    EXPECT_TRUE(a->isMuted() && c->isMuted());
    EXPECT_FALSE(b->isMuted());
}

// The two selected events lie on different tracks, so one undo step has to cover more than one
// node.
TEST_F(EditContextHolderTest, ColorizeGivesEverySelectedEventTheIndexAsOneUndoableEdit)
{
    TestEvent* a = addTo(0, "a", 1.0, 1.0);
    TestEvent* b = addTo(2, "b", 2.0, 1.0);
    TestEvent* c = addTo(1, "c", 3.0, 1.0);
    select({a, b});
    auto* action = new GAction("Color", "Apply");
    action->addIntAttribute("ColorIndex", 4);
    EXPECT_EQ(view->colorizeObjects(action, true), 1);
    EXPECT_EQ(a->getAttributes().getObject(MColorCommand::kIndexId), nullptr);
    EXPECT_EQ(view->colorizeObjects(action, false), 1);
    // The start value differs from the index applied, so reading 4 back has to come from the
    // attribute.
    int64_t index = -1;
    ASSERT_TRUE(a->getAttributes().getInt64(MColorCommand::kIndexId, index));
    EXPECT_EQ(index, 4);
    ASSERT_TRUE(b->getAttributes().getInt64(MColorCommand::kIndexId, index));
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(c->getAttributes().getInt64(MColorCommand::kIndexId, index));
    // The action came in as "Apply" of "Color"; the edit gives it its own description.
    EXPECT_STREQ(action->getDescription().text(), "Colorize Events");
    action->release();
    // The test has dropped its reference to the action by now, so the undo must work from what the
    // processor keeps.
    root->getActionProcessor()->undo();
    EXPECT_FALSE(a->getAttributes().getInt64(MColorCommand::kIndexId, index));
    EXPECT_FALSE(b->getAttributes().getInt64(MColorCommand::kIndexId, index)) << "both in one step";
}

// Opens one plain window per part it is given, as an editor would.
class WindowPerPart : public MEditorConstructor {
public:
    // An event without a node has nothing to edit and is refused, which is how plain notes in a
    // selection are passed over.
    bool acceptsEvent(MEvent* event) override { return event && event->getNode(); }
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override
    {
        for (int32_t i = 0; i < contexts.getCount(); ++i) {
            // Every window starts with its corner at (100, 100), so a different corner later on
            // shows that the caller moved it.
            auto* window = new UDocWindow(URect(100, 100, 300, 200), 0, "part");
            windows.add(window);
            opened.push_back(window);
            events.push_back(static_cast<MEditContext*>(contexts.at(i))->getEvent());
        }
        return true;
    }
    // The object in the registry is out of the tests' reach, so the lists are static. They outlive
    // a single test and have to be emptied before each one.
    static inline std::vector<UWindow*> opened;
    static inline std::vector<MEvent*> events;
};

class OpenTest : public EditContextTest {
protected:
    void SetUp() override
    {
        EditContextTest::SetUp();
        MEditorConstructor::resetForTesting();
        WindowPerPart::opened.clear();
        WindowPerPart::events.clear();
        MEditorConstructor::addToRegistry(new WindowPerPart);
    }
    void TearDown() override
    {
        // Each window is taken from its parent and from the application before its release, so
        // that neither is left with a pointer to it. The base TearDown comes last, as these
        // windows may still be attached to the view's window.
        for (UWindow* window : WindowPerPart::opened) {
            if (window->getParentWindow())
                window->getParentWindow()->detachWindow(window);
            if (UController* application = UController::getController())
                application->removeWindow(window);
            window->release();
        }
        MEditorConstructor::resetForTesting();
        EditContextTest::TearDown();
    }
    // A part: an event with a node of its own.
    TestEvent* addPart(int32_t track, double start)
    {
        // The node set below is what makes the event a part that WindowPerPart accepts; without it
        // the event would count as a plain one.
        TestEvent* part = addTo(track, "part", start, 4.0);
        auto* node = new MListNode("part");
        part->setNode(node);
        node->release();
        return part;
    }
};

TEST_F(OpenTest, OpenMakesAnEditorPerSelectedPartAndCascadesMoreThanThree)
{
    std::vector<MEvent*> parts;
    // Four parts over three tracks land on tracks 0, 1, 2 and 0, at 0, 10, 20 and 30 seconds, so
    // the first track holds two of them.
    for (int32_t i = 0; i < 4; ++i)
        parts.push_back(addPart(i % kTracks, 10.0 * i));
    selection->removeAll();
    GAction open("Edit", "Open");
    EXPECT_EQ(view->openObjects(&open, true), -1) << "an empty selection";
    for (MEvent* part : parts)
        selection->add(part);
    EXPECT_EQ(view->openObjects(&open, true), 1);
    EXPECT_TRUE(WindowPerPart::opened.empty()) << "checking opens nothing";
    EXPECT_EQ(view->openObjects(&open, false), 1);
    ASSERT_EQ(WindowPerPart::opened.size(), 4u);
    EXPECT_EQ(WindowPerPart::events, parts);
    std::set<std::pair<int32_t, int32_t>> corners;
    // A set drops equal corners, so four entries mean that no two windows share a corner.
    for (UWindow* window : WindowPerPart::opened) {
        EXPECT_TRUE(window->isShown());
        EXPECT_EQ(window->getParentWindow(), view->getWindow()) << "attached to the view's window";
        corners.emplace(window->getFrame().left, window->getFrame().top);
    }
    EXPECT_EQ(corners.size(), 4u) << "cascaded";
}

TEST_F(OpenTest, OpenWithAnObjectRefusesALockedTrackAndAClassKeepsTheWindowsHidden)
{
    MEvent* first = addPart(0, 0.0);
    MEvent* second = addPart(1, 10.0);
    MEvent* third = addPart(2, 20.0);
    GAction one("Edit", "Open");
    one.addAttribute("Object", second, false);
    // The size lock on the track refuses the opening of its part, while the muting and adding
    // tests lock the position.
    tracks[1]->setFlag(MEvent::kSizeLocked, true);
    EXPECT_EQ(view->openObjects(&one, false), -1);
    tracks[1]->setFlag(MEvent::kSizeLocked, false);
    EXPECT_EQ(view->openObjects(&one, false), 1);
    ASSERT_EQ(WindowPerPart::opened.size(), 1u);
    EXPECT_TRUE(WindowPerPart::opened[0]->isShown());

    // Three parts are not cascaded; with "Class" none is shown.
    select({first, second, third});
    GAction hidden("Edit", "Open");
    auto* name = new CmObject();
    hidden.addAttribute("Class", name, false);
    // The window from the step before stays in the list at index 0, so the three new ones are 1 to
    // 3. The second part is opened again although it already has a window.
    EXPECT_EQ(view->openObjects(&hidden, false), 1);
    ASSERT_EQ(WindowPerPart::opened.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(WindowPerPart::opened[i]->isShown());
        EXPECT_EQ(WindowPerPart::opened[i]->getFrame().left, 100) << "not cascaded";
    }
    // The action was given the object without owning it, so the attribute goes before the object
    // is deleted; the action is used again below, this time without "Class".
    hidden.removeAttribute("Class");
    delete name;

    // Plain events (no node) cannot be opened: nothing is made, and that is fine.
    select({addTo(0, "note", 1.0, 1.0)});
    // The selection holds an object, so the answer is 1 and not the -1 of an empty selection, even
    // though no window follows.
    EXPECT_EQ(view->openObjects(&hidden, false), 1);
    EXPECT_EQ(WindowPerPart::opened.size(), 4u);
}

// A filter that takes one object, or the current context's event, and may open the
// contexts itself.
class OneFilter : public MOpenFilter {
public:
    // The comparison is by identity, and with wanted still null no event matches.
    bool accepts(CmObject* object) override { return object == wanted; }
    // Keeps what it was offered for the test to look at. Answering true means that the contexts
    // are dealt with, and no constructor is asked for windows.
    bool openContexts(const std::vector<MEditContext*>& contexts) override
    {
        offered = contexts;
        return opensItself;
    }
    CmObject* wanted = nullptr;
    bool opensItself = false;
    std::vector<MEditContext*> offered;
};

TEST_F(OpenTest, AFilterNarrowsOpenToWhatItAcceptsOrOpensTheContextsItself)
{
    MEvent* first = addPart(0, 0.0);
    MEvent* second = addPart(1, 10.0);
    select({first, second});
    GAction open("Edit", "Open");
    OneFilter filter;
    // Two parts are selected, yet the filter leaves none, which counts the same as having nothing
    // to open.
    EXPECT_EQ(view->openObjects(&open, true, &filter), -1) << "it accepts nothing";
    filter.wanted = second;
    EXPECT_EQ(view->openObjects(&open, true, &filter), 1);
    EXPECT_EQ(view->openObjects(&open, false, &filter), 1);
    EXPECT_EQ(WindowPerPart::events, (std::vector<MEvent*>{second}));

    // Accepting only the current context's event hands the holder's contexts to the filter.
    filter.wanted = tracks[0];
    filter.opensItself = true;
    EXPECT_EQ(view->openObjects(&open, false, &filter), 1);
    // All the holder's contexts are offered, not just the current one whose event was accepted.
    EXPECT_EQ(filter.offered.size(), size_t(kTracks));
    EXPECT_EQ(WindowPerPart::opened.size(), 1u) << "the filter opened them";
}

TEST_F(EditContextHolderTest, AddToOpenEditorWithoutAPartEditorDoesNothing)
{
    TestEvent* a = addTo(0, "a", 1.0, 1.0);
    select({a});
    GAction add("Edit", "AddToOpenEditor");
    // The time editor of the fixture holds no MIDI or audio part unit.
    const int32_t lanes = editor->countLanes();
    // Having no editor to add to is not an error: the answer is 1 both times, and the unchanged
    // lane count shows that nothing was sent.
    EXPECT_EQ(view->addToOpenEditor(&add, true), 1);
    EXPECT_EQ(view->addToOpenEditor(&add, false), 1);
    EXPECT_EQ(editor->countLanes(), lanes);
}

// The unit of an open MIDI editor, as the lookup knows it: by its class name.
class MMidiEditController : public MEditUnitController {
    // The class lies in an unnamed namespace, so code elsewhere cannot refer to the type itself
    // and has to go by the name declared here.
    LUMETRA_DECLARE_CLASS(MMidiEditController, MEditUnitController)
public:
    using MEditUnitController::MEditUnitController;
};

// The contexts are gathered into a linked list because the unit is built from one. The caller gets
// a new unit and with it the reference to release.
GEditUnitController* makeMidiUnit(const CmContainer& contexts)
{
    CmLinkedList list;
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        list.add(contexts.at(i));
    return new MMidiEditController(list);
}

// An editor that notes the lane insertions it is asked for.
class PartEditor : public MTimeEditController {
public:
    bool handleMessage(FMessage* message) override
    {
        // Messages with another object, or without an action, fall through to the base class.
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            action && action->is("Edit", "Insert EditLanes")) {
            indexes.push_back(message->getInt("Index"));
            auto* list = dynamic_cast<CmLinkedList*>(message->getObject("Controllers"));
            std::vector<MEvent*> events;
            // A missing list leaves the events empty, but an entry is still added below, so
            // indexes and inserted keep the same length and match by position.
            for (int32_t i = 0; list && i < list->getCount(); ++i) {
                auto* unit = static_cast<MEditUnitController*>(list->at(i));
                // A unit can hold several contexts, so the events of all units in one message are
                // flattened into one list.
                for (int32_t c = 0; c < unit->getOwnContexts().getCount(); ++c)
                    events.push_back(unit->getContext(c)->getEvent());
            }
            inserted.push_back(events);
        }
        // The message goes on to the base class after it was noted, so the editor still handles it
        // in the usual way.
        return MTimeEditController::handleMessage(message);
    }
    std::vector<int32_t> indexes;
    std::vector<std::vector<MEvent*>> inserted;
};

TEST_F(OpenTest, AddToOpenEditorSendsTheSelectedPartsTheEditorLacksAsLanesAfterItsOwn)
{
    // The constructor ties "TestEvent" parts to MIDI units, so the parts the view sends can be
    // turned into the lanes' controllers.
    MEditorConstructor::addToRegistry(new MTimeEditorConstructor("TestEvent", &makeMidiUnit, nullptr));
    TestEvent* shown = addPart(0, 0.0);
    TestEvent* second = addPart(0, 10.0);
    TestEvent* third = addPart(0, 20.0);
    TestEvent* lockedPart = addPart(1, 30.0);
    auto* partEditor = new PartEditor();
    // The context's event is what marks this part as already open in the editor, so it is left out
    // of the insertion.
    auto* shownContext = new MEditContext(trackContexts[0], shown);
    auto* unit = new MMidiEditController(shownContext);
    partEditor->addUnit(unit);
    unit->release();
    partEditor->addContext(shownContext);
    UWindow* editorWindow = partEditor->openWindow(URect(40, 40, 500, 400), UWindow::kStyleCloseBox);
    ASSERT_NE(editorWindow, nullptr);
    run();

    select({shown, second, third, lockedPart});
    tracks[1]->setFlag(MEvent::kPositionLocked, true);
    GAction add("Edit", "AddToOpenEditor");
    EXPECT_EQ(view->addToOpenEditor(&add, true), 1);
    EXPECT_TRUE(partEditor->inserted.empty()) << "checking sends nothing";
    // The count is taken before the real call, since handling the message may add lanes and shift
    // the number to compare with.
    const int32_t lanes = partEditor->countLanes();
    EXPECT_EQ(view->addToOpenEditor(&add, false), 1);
    // Both parts travel in a single message, so they share one index.
    ASSERT_EQ(partEditor->inserted.size(), 1u);
    EXPECT_EQ(partEditor->indexes[0], lanes) << "after the lanes it had";
    EXPECT_EQ(partEditor->inserted[0], (std::vector<MEvent*>{second, third}))
        << "not the part it shows, not the locked track's";
    selection->removeAll();
    EXPECT_EQ(view->addToOpenEditor(&add, true), -1) << "an empty selection";
    tracks[1]->setFlag(MEvent::kPositionLocked, false);

    // The base TearDown releases just the windows that WindowPerPart opened, so this one is taken
    // down here. The window goes first, then the context leaves the editor while both are still
    // alive, and the last references follow.
    if (UController* application = UController::getController())
        application->removeWindow(editorWindow);
    editorWindow->release();
    partEditor->removeContext(shownContext);
    shownContext->release();
    partEditor->release();
}

}} // namespace
} // namespace lumetra::testing
