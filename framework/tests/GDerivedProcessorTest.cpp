/*
 * Exercises two processors that stand on top of plain action processors: a filtered view, which
 * undoes and redoes the accepted actions of one base, and a combined one, which keeps an order of
 * entries across several members. Actions go in through the fixture's helper, and the checks then
 * read the stacks, the hints sent to listeners and the log that the receiver writes on undo and
 * redo. Macro recording and the undo limit are static state shared by the processors, so a test
 * that sets them also puts them back. Reference counts are checked because the derived processors
 * hold on to the ones they are built from.
 */
#include "framework/GApplicationHooks.h"
#include "framework/GCombinedActionProcessor.h"
#include "framework/GFilteredActionProcessor.h"
#include "framework/tests/FrameworkTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class GDerivedProcessorTest : public FrameworkTest {
protected:
    // A new reversible action of the category, added to the processor; the test's
    // reference is given up.
    GAction* add(GActionProcessorBase& processor, const char* category, const char* name)
    {
        // After the release below only the processor's reference keeps the action alive, so the
        // returned pointer may be used just as long as the action sits on one of its stacks.
        GAction* action = makeAction(category, name, &target);
        processor.perform(action);
        action->release();
        advanceMs(1000);
        return action;
    }
    // Index 0 is the top of a stack, so the list runs from newest to oldest: undoing A2 and then
    // A1 gives a redo list of A1, A2.
    static std::vector<std::string> names(GActionStack& stack)
    {
        std::vector<std::string> list;
        for (int32_t i = 0; i < stack.getCount(); ++i)
            list.push_back(stack.at(i)->getName().text());
        return list;
    }

    Receiver target{"t", &log};
};

TEST_F(GDerivedProcessorTest, FilteredUndoTakesAcceptedActionsFromTheMiddle)
{
    auto* base = new GActionProcessor;
    auto* filtered = new GFilteredActionProcessor(base, new CategoryFilter("A"));
    // One reference belongs to the test, the other to the filtered processor. The filter is never
    // released here; it was handed over with the constructor call.
    EXPECT_EQ(base->getRetainCount(), 2);
    HintListener baseHints, filteredHints;
    base->addDependent(&baseHints);
    filtered->addDependent(&filteredHints);

    add(*base, "A", "A1");
    add(*base, "B", "B1");
    add(*base, "A", "A2");
    // The relay does not look at the filter: B1 is counted here although the view leaves it out of
    // its own count of two.
    EXPECT_EQ(filteredHints.count(1000), 3) << "every base change is relayed";
    EXPECT_STREQ(filtered->getUndoAction()->getName().text(), "A2");
    EXPECT_EQ(filtered->countUndoActions(), 2);

    log.clear();
    filteredHints.hints.clear();
    baseHints.hints.clear();
    filtered->undo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2003 A2"}));
    EXPECT_EQ(filteredHints.hints, (std::vector<int32_t>{1001})) << "exactly once, the echo is suppressed";
    EXPECT_EQ(baseHints.hints, (std::vector<int32_t>{1001}));
    EXPECT_FALSE(filtered->isSuppressing());
    // A1 lies below B1 in the base stack, so this undo has to reach past an action the filter
    // refuses and leave it in place.
    filtered->undo();
    EXPECT_EQ(names(base->getUndoStack()), (std::vector<std::string>{"B1"}));
    EXPECT_EQ(names(base->getRedoStack()), (std::vector<std::string>{"A1", "A2"}));
    filtered->undo(); // nothing accepted is left
    EXPECT_EQ(names(base->getUndoStack()), (std::vector<std::string>{"B1"}));

    // A1 is on top of the redo stack and lands on top of the undo stack, above B1. The base order
    // is now A1, B1, no longer the order in which the two were added.
    filtered->redo();
    EXPECT_EQ(names(base->getUndoStack()), (std::vector<std::string>{"A1", "B1"}));
    EXPECT_EQ(filteredHints.count(1002), 1);

    // A base change that is not an echo is relayed once.
    filteredHints.hints.clear();
    // Takes A1 back off the top, which leaves B1 to undo and A1, A2 to redo. The locked redo below
    // must keep those two.
    base->undo();
    EXPECT_EQ(filteredHints.hints, (std::vector<int32_t>{1001}));

    // Locking goes to the base; locked, nothing is undone.
    filtered->setLocked(true);
    EXPECT_TRUE(base->isLocked());
    filtered->redo();
    EXPECT_EQ(base->countRedoActions(), 2);
    filtered->setLocked(false);

    // Clearing through the view clears the whole base history.
    filtered->clear();
    EXPECT_EQ(base->countUndoActions() + base->countRedoActions(), 0);

    // The listeners are locals of the test, so they are detached while both processors still
    // exist. Releasing the view then gives back its reference to the base, and the count falls
    // from 2 to 1.
    base->removeDependent(&baseHints);
    filtered->removeDependent(&filteredHints);
    filtered->release();
    EXPECT_EQ(base->getRetainCount(), 1);
    base->release();
}

TEST_F(GDerivedProcessorTest, FilteredCloneSharesBaseAndFilter)
{
    auto* base = new GActionProcessor;
    auto* filtered = new GFilteredActionProcessor(base, new CategoryFilter("A"));
    auto* copy = static_cast<GFilteredActionProcessor*>(filtered->clone());
    // The test, the original view and the clone hold one reference each.
    EXPECT_EQ(base->getRetainCount(), 3);
    add(*base, "A", "A1");
    filtered->release();
    // The clone still filters (the filter outlives the original) and follows the base.
    EXPECT_STREQ(copy->getUndoAction()->getName().text(), "A1");
    HintListener hints;
    copy->addDependent(&hints);
    add(*base, "B", "B1");
    // A1 came before the listener was attached, so only B1 is counted, again an action the filter
    // does not accept.
    EXPECT_EQ(hints.count(1000), 1);
    copy->removeDependent(&hints);
    copy->release();
    EXPECT_EQ(base->getRetainCount(), 1);
    base->release();
}

TEST_F(GDerivedProcessorTest, FilteredAddRecordsForAMacroAndReachesTheBase)
{
    auto* base = new GActionProcessor;
    auto* filtered = new GFilteredActionProcessor(base, new CategoryFilter("A"));
    auto* macro = new GAction("Macro", "M");
    GActionProcessorBase::setMacroAction(macro);
    add(*filtered, "A", "A1");
    // The view itself is noted as the recorded processor, not the base it works on.
    EXPECT_EQ(GActionProcessorBase::getRecordedProcessor(), filtered);
    EXPECT_EQ(macro->countSubActions(false), 1);
    // Both settings are static and would otherwise carry over into later adds. Clearing them here
    // also means that no static pointer to the macro is left when the test releases it.
    GActionProcessorBase::setMacroAction(nullptr);
    GActionProcessorBase::setRecordedProcessor(nullptr);
    add(*filtered, "B", "B1");
    // The one entry is B1: while the macro was set, A1 became its sub-action and did not enter the
    // base stack. That is also why the view, which accepts only A, counts none.
    EXPECT_EQ(base->countUndoActions(), 1);
    EXPECT_EQ(filtered->countUndoActions(), 0);
    macro->release();
    filtered->release();
    base->release();
}

TEST_F(GDerivedProcessorTest, CombinedUndoFollowsTheOrderOfAdds)
{
    auto* p = new GActionProcessor;
    auto* q = new GActionProcessor;
    auto* combined = new GCombinedActionProcessor;
    combined->addProcessor(p);
    combined->addProcessor(q);
    combined->setCurrentProcessor(p);
    // The combined processor holds its own references, so p and q stay usable through the plain
    // pointers until it is released at the end.
    p->release();
    q->release();

    add(*combined, "X", "P1"); // through the combined processor, to its current member
    add(*q, "X", "Q1");
    add(*p, "X", "P2");
    EXPECT_EQ(combined->countUndoActions(), 3);
    EXPECT_STREQ(combined->getUndoAction()->getName().text(), "P2");

    log.clear();
    combined->undo();
    combined->undo();
    combined->undo();
    combined->undo(); // empty order: nothing
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2003 P2", "t 2003 Q1", "t 2003 P1"}));
    log.clear();
    // Redo runs the order forward again, P1 and then Q1, across both members; P2 stays as the next
    // one.
    combined->redo();
    combined->redo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2004 P1", "t 2004 Q1"}));
    EXPECT_STREQ(combined->getRedoAction()->getName().text(), "P2");

    // An add to any member empties the combined redo order; the members keep theirs.
    add(*q, "X", "Q2");
    EXPECT_EQ(combined->countRedoActions(), 0);
    EXPECT_EQ(p->countRedoActions(), 1);

    // An undo done on a member directly takes that member's newest entry.
    q->undo();
    EXPECT_EQ(combined->countUndoActions(), 2);
    EXPECT_STREQ(combined->getRedoAction()->getName().text(), "Q2");

    combined->clear();
    EXPECT_EQ(combined->countUndoActions() + combined->countRedoActions(), 0);
    EXPECT_EQ(p->countRedoActions() + q->countUndoActions(), 0);
    combined->release();
}

TEST_F(GDerivedProcessorTest, CombinedOrderDropsEntriesWhoseActionsAreGone)
{
    auto* p = new GActionProcessor;
    auto* q = new GActionProcessor;
    auto* combined = new GCombinedActionProcessor;
    combined->addProcessor(p);
    combined->addProcessor(q);
    p->release();
    q->release();
    // The limit counts per processor: p keeps P2 and q keeps Q1, while the combined order still
    // has three entries.
    GActionProcessorBase::setMaxUndo(1);
    add(*p, "X", "P1");
    add(*q, "X", "Q1");
    add(*p, "X", "P2"); // trims P1 away silently: P's older entry has nothing left
    log.clear();
    combined->undo();
    combined->undo();
    combined->undo();
    combined->undo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2003 P2", "t 2003 Q1"}));
    EXPECT_EQ(combined->countUndoActions(), 0) << "the stale entry was dropped on the way";

    // A removal announced with hint 1 trims the member's entries to its depth.
    GActionProcessorBase::setMaxUndo(-1);
    combined->clear();
    GAction* a = add(*p, "X", "a");
    add(*q, "X", "b");
    add(*p, "X", "c");
    // The entries stand as p, q, p, and p's depth falls from 2 to 1. Its oldest entry goes, so c
    // is undone before b; dropping the newest would turn that around.
    EXPECT_TRUE(p->removeAction(a));
    EXPECT_EQ(combined->countUndoActions(), 2);
    log.clear();
    combined->undo();
    combined->undo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2003 c", "t 2003 b"}));
    combined->release();
}

TEST_F(GDerivedProcessorTest, CombinedPassesOperationsToItsMembers)
{
    auto* p = new GActionProcessor;
    auto* q = new GActionProcessor;
    auto* combined = new GCombinedActionProcessor;
    combined->addProcessor(p);
    combined->addProcessor(q);
    EXPECT_EQ(p->getRetainCount(), 2);

    // Without a current member, adds go to the global processor.
    add(*combined, "X", "G");
    EXPECT_EQ(GApplicationHooks::get().getGlobalActionProcessor()->countUndoActions(), 1);

    Receiver other("other");
    GAction* onOther = makeAction("X", "o", &other);
    q->perform(onOther);
    onOther->release();
    struct Any : GActionFilter {
        bool accept(GAction*) override { return true; }
    } any;
    // p is empty and G went to the global processor, so the search has to go on to q to find this
    // action.
    EXPECT_EQ(combined->findAction(any), onOther);
    EXPECT_EQ(combined->findTopAction(any), onOther);
    EXPECT_TRUE(combined->removeActionsFor(&other));
    EXPECT_EQ(q->countUndoActions(), 0);

    combined->setLocked(true);
    EXPECT_TRUE(p->isLocked() && q->isLocked());
    q->setLocked(false);
    EXPECT_TRUE(combined->isLocked()) << "any member locked";
    p->setLocked(false);
    EXPECT_FALSE(combined->isLocked());

    combined->setEnabled(false, false);
    EXPECT_FALSE(p->isEnabled() || q->isEnabled() || combined->isEnabled());
    combined->setEnabled(true, false);

    auto* copy = static_cast<GCombinedActionProcessor*>(combined->clone());
    // The clone shares the members and does not copy them: the test, the combined processor and
    // its clone each hold p.
    EXPECT_EQ(p->getRetainCount(), 3);
    copy->release();
    p->release();
    q->release();
    combined->release();
}

}} // namespace
} // namespace lumetra
