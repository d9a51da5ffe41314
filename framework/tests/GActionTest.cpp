/*
 * Exercises GAction through a fixture whose Receivers record what reaches them in a shared log, as
 * receiver name, message number and action name. The tests build and copy actions, run trees of
 * sub-actions forward and back, and send perform and query along the handlers set in
 * GApplicationHooks. An answer other than 0 ends that route and becomes the result. References are
 * counted by hand, so a test releases the heap objects it still owns.
 */
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/CmString.h"
#include "framework/GApplicationHooks.h"
#include "framework/tests/FrameworkTestSupport.h"

#include <sstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class GActionTest : public FrameworkTest {};

// Answers "Get Action Description" by appending its name to the string.
struct Describer : Receiver {
    using Receiver::Receiver;
    // Messages other than the description question go on to Receiver, so a Describer can still act
    // as an ordinary target.
    bool handleMessage(FMessage* message) override
    {
        if (!message->is("Get Action Description"))
            return Receiver::handleMessage(message);
        // The text is appended, not assigned, so several describers can add to one caller's
        // string: "own" followed by "sub" gives "ownsub".
        static_cast<CmString*>(message->getObject("String"))->getStr() += name.c_str();
        return true;
    }
};

TEST_F(GActionTest, AttributesKeepInsertionOrderAndTakeTheFirstMatch)
{
    GAction action("Edit", "Paste");
    // The new object starts with one reference, which belongs to the test. Adding it with true
    // takes a second one, hence the count of 2.
    auto* held = new FShared;
    FShared plain;
    EXPECT_TRUE(action.addAttribute("Object", held, true));
    EXPECT_EQ(held->getRetainCount(), 2);
    // A second attribute of the same name is allowed. It stays hidden behind the first until that
    // one is removed, and false means that the action takes no reference to the stack object.
    action.addAttribute("Object", &plain, false);
    action.addIntAttribute("KeyCommand", -5);
    EXPECT_EQ(action.getAttribute("Object"), held);
    EXPECT_EQ(action.getIntAttribute("KeyCommand"), -5);
    EXPECT_EQ(action.getAttribute("object"), nullptr) << "names are case-sensitive";
    // A missing integer attribute reads as 0, so this getter cannot tell it from a stored 0.
    EXPECT_EQ(action.getIntAttribute("Missing"), 0);

    // The same object and mode again changes no count.
    action.setAttribute("Object", held, true);
    EXPECT_EQ(held->getRetainCount(), 2);
    // Switching the first attribute to not retained gives its reference back.
    action.setAttribute("Object", held, false);
    EXPECT_EQ(held->getRetainCount(), 1);
    action.setAttribute("Object", held, true);
    EXPECT_EQ(held->getRetainCount(), 2);

    EXPECT_TRUE(action.removeAttribute("Object"));
    EXPECT_EQ(held->getRetainCount(), 1);
    EXPECT_EQ(action.getAttribute("Object"), &plain) << "only the first was removed";
    EXPECT_TRUE(action.removeAttribute("Object"));
    // Two attributes named "Object" were added and two removed, so the third call finds nothing.
    EXPECT_FALSE(action.removeAttribute("Object"));
    // setAttribute without an attribute of the name adds one.
    action.setAttribute("New", held, true);
    EXPECT_EQ(held->getRetainCount(), 2);
    action.removeAllAttributes();
    EXPECT_EQ(held->getRetainCount(), 1);
    held->release();
}

TEST_F(GActionTest, CloneAndDuplicate)
{
    Receiver target("t");
    auto* shared = new FShared;
    GAction* action = makeAction("Edit", "Move", &target);
    action->setDescription("Move Events");
    action->addAttribute("Data", shared, true);
    action->addIntAttribute("Delta", 7);
    // The sub-action goes straight to its parent and the test keeps no pointer to release.
    // Releasing the root at the end is enough for the tree.
    action->addSubAction(makeAction("Edit", "Sub", &target));

    auto* copy = static_cast<GAction*>(action->clone());
    EXPECT_TRUE(copy->isReversible());
    EXPECT_EQ(copy->getTarget(), &target);
    EXPECT_EQ(copy->countSubActions(false), 1);
    // The clone is deep for sub-actions: it has its own "Sub", while the object behind "Data" is
    // shared and only gains a reference.
    EXPECT_NE(copy->getSubActions().at(0), action->getSubActions().at(0));
    EXPECT_EQ(copy->getAttribute("Data"), shared);
    // One reference each for the test, the action's attribute and the clone's attribute.
    EXPECT_EQ(shared->getRetainCount(), 3);

    // A duplicate keeps name, category, description and attributes, but drops the target, the
    // sub-actions and the reversible flag. Use clone() where the copy must still be undoable.
    GAction* dup = action->duplicate();
    EXPECT_FALSE(dup->isReversible());
    EXPECT_EQ(dup->getTarget(), nullptr);
    EXPECT_EQ(dup->countSubActions(true), 0);
    EXPECT_STREQ(dup->getDescription().text(), "Move Events");
    EXPECT_STREQ(dup->getCategory().text(), "Edit");
    EXPECT_EQ(dup->getIntAttribute("Delta"), 7);
    EXPECT_EQ(shared->getRetainCount(), 4);

    dup->release();
    copy->release();
    action->release();
    // The three actions give back one reference each, 4 - 3 = 1, which leaves the test's own.
    EXPECT_EQ(shared->getRetainCount(), 1);
    shared->release();
}

TEST_F(GActionTest, ExecuteDropsIrreversibleSubActionsAndUndoRunsInReverse)
{
    // One log for the four receivers makes the order between them visible, not just the order
    // within one.
    Receiver own("own", &log), a("a", &log), b("b", &log), c("c", &log);
    // The parent is built irreversible on purpose: only its surviving sub-actions can explain the
    // true that isReversible() gives after execute().
    GAction* action = makeAction("Edit", "Parent", &own, false);
    action->addSubAction(makeAction("Edit", "A", &a));
    action->addSubAction(makeAction("Edit", "B", &b, false));
    action->addSubAction(makeAction("Edit", "C", &c));

    EXPECT_EQ(action->execute(), 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a 2002 A", "b 2002 B", "c 2002 C", "own 2002 Parent"}));
    // B did run, as the log shows, but is dropped afterwards because it cannot be undone. A and C
    // remain for undo and redo.
    EXPECT_EQ(action->countSubActions(false), 2);
    EXPECT_TRUE(action->isReversible());

    log.clear();
    action->undo();
    // Only the sub-actions are reversed. The parent's own target still comes last, as it does in
    // execute and redo.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"c 2003 C", "a 2003 A", "own 2003 Parent"}));
    log.clear();
    action->redo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a 2004 A", "c 2004 C", "own 2004 Parent"}));
    action->release();

    // Without target and sub-actions every step still answers 1, and a leaf keeps the
    // flag its builder gave it.
    GAction empty("Edit", "Nothing");
    EXPECT_EQ(empty.execute(), 1);
    EXPECT_EQ(empty.undo(), 1);
    EXPECT_EQ(empty.redo(), 1);
    EXPECT_FALSE(empty.isReversible());
}

TEST_F(GActionTest, SubActionTreeQueriesAndRemoval)
{
    Receiver target("t");
    // root(target) > [p(target) > [q(no target) > [leaf(target)]], s(target)]
    GAction* root = makeAction("X", "root", &target);
    GAction* p = makeAction("X", "p", &target);
    GAction* q = makeAction("X", "q", nullptr);
    GAction* leaf = makeAction("X", "leaf", &target);
    GAction* s = makeAction("X", "s", &target);
    q->addSubAction(leaf);
    p->addSubAction(q);
    root->addSubAction(p);
    root->addSubAction(s);

    EXPECT_EQ(root->countSubActions(false), 2);
    EXPECT_EQ(root->countSubActions(true), 4);
    CmLinkedList order;
    EXPECT_TRUE(root->collectSubActions(order));
    // The walk is depth first with a parent ahead of its children: p, q, leaf, then s.
    ASSERT_EQ(order.getCount(), 4);
    EXPECT_EQ(order.at(0), p);
    EXPECT_EQ(order.at(1), q);
    EXPECT_EQ(order.at(2), leaf);
    EXPECT_EQ(order.at(3), s);
    // The list is emptied before the removals below, so it keeps no entries for actions that they
    // take out of the tree.
    order.removeAll();

    struct NameFilter : GActionFilter {
        const char* name;
        explicit NameFilter(const char* n) : name(n) {}
        // Going through std::string compares the characters; comparing the two char pointers would
        // only compare addresses.
        bool accept(GAction* a) override { return std::string(a->getName().text()) == name; }
    };
    NameFilter wantLeaf("leaf"), wantNone("none");
    EXPECT_EQ(root->findSubAction(wantLeaf), leaf);
    EXPECT_EQ(root->findSubAction(wantNone), nullptr);
    EXPECT_TRUE(q->hasTarget()) << "through its leaf";
    EXPECT_TRUE(q->refersTo(&target));
    // refersTo asks about targets, not about family: root is the parent of p but the target of no
    // action.
    EXPECT_FALSE(p->refersTo(root));

    // Removing the leaf leaves q without any target: q goes, p (the grandparent) stays.
    EXPECT_TRUE(root->removeSubAction(leaf));
    EXPECT_EQ(root->countSubActions(false), 2);
    EXPECT_EQ(p->countSubActions(false), 0);
    EXPECT_FALSE(root->removeSubAction(leaf));
    EXPECT_FALSE(s->removeSubAction(root)) << "no sub-actions";
    // A parent without any target in its subtree goes with it.
    GAction* bare = makeAction("X", "bare", nullptr);
    GAction* inner = makeAction("X", "inner", &target);
    bare->addSubAction(inner);
    root->addSubAction(bare);
    EXPECT_TRUE(root->removeSubAction(inner));
    // bare went together with inner, which takes the count from 3 back to 2, for p and s.
    EXPECT_EQ(root->countSubActions(false), 2);
    EXPECT_TRUE(root->removeSubAction(s));
    EXPECT_EQ(root->countSubActions(false), 1);
    root->release();
}

// One routing situation: which handlers exist, what they answer, and what perform and query must
// make of it.
struct RouteCase {
    const char* name;
    bool panel, window, targets;
    // targetAnswer is given to t1 alone. t2 keeps the answer it is built with, and the route
    // passes over it in the "application last" row.
    int32_t panelAnswer, windowAnswer, targetAnswer, appAnswer;
    // perform hands back the deciding answer unchanged, while query reduces it to whether it is
    // positive. An answer of -2 thus gives -2 from perform and false from query.
    int32_t performResult;
    bool queryResult;
    std::vector<std::string> performLog;
};

TEST_F(GActionTest, PerformAndQueryRouting)
{
    // A negative answer stops the route just as a positive one does: with the window at -1,
    // neither the targets nor the application are asked, though both would have answered 1.
    const RouteCase cases[] = {
        {"panel first", true, true, true, 1, 1, 1, 1, 1, true, {"panel 2000 Do"}},
        {"only a panel", true, false, false, 5, 0, 0, 1, 5, true, {"panel 2000 Do"}},
        {"window refuses before the application", false, true, true, 0, -1, 1, 1, -1, false, {"window 2000 Do"}},
        {"targets in order", false, true, true, 0, 0, 3, 1, 3, true, {"window 2000 Do", "t1 2000 Do"}},
        {"application last",
         true,
         true,
         true,
         0,
         0,
         0,
         0,
         0,
         false,
         {"panel 2000 Do", "window 2000 Do", "t1 2000 Do", "t2 2000 Do", "app 2000 Do"}},
        {"no windows", false, false, false, 0, 0, 0, -2, -2, false, {"app 2000 Do"}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The hooks are emptied for each row. Otherwise they would still point to Receivers of the
        // row before, which went out of scope with the loop body.
        GApplicationHooks::reset();
        GApplicationHooks& hooks = GApplicationHooks::get();
        Receiver panel("panel", &log), window("window", &log), t1("t1", &log), t2("t2", &log);
        // The panel gets a perform answer only, since query never reaches it.
        panel.answers[kActionPerform] = c.panelAnswer;
        window.answers[kActionPerform] = window.answers[kActionQuery] = c.windowAnswer;
        t1.answers[kActionPerform] = t1.answers[kActionQuery] = c.targetAnswer;
        // The application outlives the rows, so both of its answers are overwritten each time and
        // none carries over.
        application->answers[kActionPerform] = application->answers[kActionQuery] = c.appAnswer;
        hooks.setApplication(application);
        if (c.panel)
            hooks.setFrontPanel(&panel);
        if (c.window)
            hooks.setFrontDocumentWindow(&window);
        if (c.targets) {
            hooks.addCommandTarget(&t1);
            hooks.addCommandTarget(&t2);
        }
        GAction action("Test", "Do");
        log.clear();
        EXPECT_EQ(action.perform(), c.performResult);
        EXPECT_EQ(log.lines, c.performLog);
        log.clear();
        EXPECT_EQ(action.query(), c.queryResult);
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.rfind("panel", 0), std::string::npos) << "query skips the panel";
    }
}

TEST_F(GActionTest, PerformWhileDeliveryIsBlockedSendsNothing)
{
    application->answers[kActionPerform] = 1;
    FMessenger::getMessenger()->setBlocked(true);
    GAction action("Test", "Do");
    // The -1 comes from the blocked messenger, not from a handler: the application would have
    // answered 1 and the log stays empty.
    EXPECT_EQ(action.perform(), -1);
    EXPECT_TRUE(log.lines.empty());
    // setBlocked returns the state it replaces, so true here shows that perform left the block in
    // place.
    EXPECT_TRUE(FMessenger::getMessenger()->setBlocked(false)) << "the blocked state is put back";
    EXPECT_EQ(action.perform(), 1);
    // Query does not look at the blocked state.
    application->answers[kActionQuery] = 1;
    FMessenger::getMessenger()->setBlocked(true);
    EXPECT_TRUE(action.query());
}

TEST_F(GActionTest, TargetDescriptionAsksTheWholeTree)
{
    Describer own("own"), sub("sub");
    Receiver silent("silent");
    GAction* action = makeAction("Edit", "Move", &own);
    action->addSubAction(makeAction("Edit", "Sub", &sub));
    auto* text = new CmString;
    EXPECT_TRUE(action->getTargetDescription(text));
    // The parent's target is asked before those of the sub-actions, which fixes the order of the
    // joined text.
    EXPECT_STREQ(text->getStr().text(), "ownsub");
    action->setTarget(&silent);
    // The string has to be emptied because answers are appended to what it already holds.
    text->getStr() = "";
    EXPECT_TRUE(action->getTargetDescription(text)) << "the sub-action's target answered";
    GAction lone("Edit", "Lone");
    lone.setTarget(&silent);
    EXPECT_FALSE(lone.getTargetDescription(text));
    text->release();
    action->release();
}

TEST_F(GActionTest, PrintsItsTree)
{
    GAction* action = makeAction("Edit", "Move", nullptr);
    action->setDescription("Move Events");
    action->addIntAttribute("Delta", 255);
    action->addSubAction(makeAction("Edit", "Sub", nullptr, false));
    std::ostringstream out;
    action->printOn(out);
    // Integer attributes print in hexadecimal, 255 as 0xff. The sub-action follows its parent's
    // attributes without indentation; its empty description leaves a blank after the name, and
    // having been built with false it lacks the word Reversible.
    EXPECT_EQ(out.str(), "Action Edit-Move Move Events Reversible\nNo Action Target\n"
                         "Action Attribute - Delta: 0xff\n"
                         "Action Edit-Sub \nNo Action Target\n");
    action->release();
}

}} // namespace
} // namespace lumetra
