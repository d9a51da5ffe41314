#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GDocument.h"
#include "framework/tests/FrameworkTestSupport.h"

#include <cstdio>
#include <random>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class GActionProcessorTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        processor = new GActionProcessor;
        processor->addDependent(&hints);
    }
    void TearDown() override
    {
        processor->removeDependent(&hints);
        processor->release();
        FrameworkTest::TearDown();
    }
    // Performs a new reversible action on the target; the caller's reference is given up.
    GAction* perform(const char* name, CmObject* target)
    {
        GAction* action = makeAction("Edit", name, target);
        processor->perform(action);
        action->release();
        return action;
    }
    std::vector<std::string> undoNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < processor->getUndoStack().getCount(); ++i)
            names.push_back(processor->getUndoStack().at(i)->getName().text());
        return names;
    }

    GActionProcessor* processor = nullptr;
    HintListener hints;
    Receiver target{"t", &log};
};

TEST_F(GActionProcessorTest, PerformExecutesKeepsAndAnnounces)
{
    GAction* action = makeAction("Edit", "A", &target);
    EXPECT_TRUE(processor->perform(action));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2002 A"}));
    EXPECT_EQ(processor->getUndoAction(), action);
    EXPECT_EQ(action->getRetainCount(), 2);
    EXPECT_EQ(hints.hints, (std::vector<int32_t>{GActionProcessorBase::kHintAdded}));
    action->release();

    // Not reversible: executed, not kept, nobody told.
    GAction* once = makeAction("Edit", "Once", &target, false);
    EXPECT_FALSE(processor->perform(once));
    EXPECT_EQ(once->getRetainCount(), 1);
    EXPECT_EQ(processor->countUndoActions(), 1);
    EXPECT_EQ(hints.hints.size(), 1u);
    once->release();

    log.clear();
    processor->undo();
    processor->redo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2003 A", "t 2004 A"}));
    EXPECT_EQ(hints.hints, (std::vector<int32_t>{1000, 1001, 1002}));
}

TEST_F(GActionProcessorTest, MaximumUndoCount)
{
    struct Case {
        int32_t max;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {3, {"5", "4", "3"}}, {1, {"5"}}, {0, {}}, {-1, {"5", "4", "3", "2", "1"}}, {5, {"5", "4", "3", "2", "1"}},
        {4, {"5", "4", "3", "2"}}, {6, {"5", "4", "3", "2", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        processor->clear();
        GActionProcessorBase::setMaxUndo(c.max);
        std::vector<GAction*> actions;
        for (const char* name : {"1", "2", "3", "4", "5"}) {
            GAction* action = makeAction("Edit", name, &target);
            processor->perform(action);
            actions.push_back(action);
            advanceMs(1000);
        }
        EXPECT_EQ(undoNames(), c.kept);
        // The dropped ones were released: only the test's reference is left.
        for (GAction* action : actions) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), action->getName().text()) != c.kept.end();
            EXPECT_EQ(action->getRetainCount(), kept ? 2 : 1) << action->getName().text();
            action->release();
        }
    }
    // Lowering the maximum takes effect at the next add.
    processor->clear();
    GActionProcessorBase::setMaxUndo(-1);
    for (const char* name : {"1", "2", "3", "4", "5"}) {
        perform(name, &target);
        advanceMs(1000);
    }
    GActionProcessorBase::setMaxUndo(2);
    EXPECT_EQ(processor->countUndoActions(), 5);
    perform("6", &target);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"6", "5"}));
}

TEST_F(GActionProcessorTest, JoinsWithinTheWindowOnTheInterfaceClock)
{
    int32_t unites = 0;
    target.onUnite = [&](FMessage* message) {
        ++unites;
        EXPECT_NE(message->getObject("Action"), nullptr);
        EXPECT_NE(message->getObject("PrevAction"), nullptr);
        return 1;
    };
    GAction* first = makeAction("Edit", "first", &target);
    processor->perform(first);
    advanceMs(500);
    GAction* second = makeAction("Edit", "second", &target);
    processor->perform(second);
    EXPECT_EQ(unites, 1);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"first"}));
    EXPECT_EQ(second->getRetainCount(), 1) << "the joined action was given up";
    EXPECT_EQ(hints.count(1000), 1) << "a join tells nobody";

    // The join renewed the time, so 900 ms after the second add is a separate step.
    advanceMs(900);
    perform("third", &target);
    EXPECT_EQ(unites, 1);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"third", "first"}));

    // A clock that stepped backwards is inside the window.
    clock.set(clock.ticks() - 600);
    perform("fourth", &target);
    EXPECT_EQ(unites, 2);
    EXPECT_EQ(processor->countUndoActions(), 2);

    // 799 ms joins, 800 ms does not (ticks of 1/60 s: 47 ticks = 783 ms, 48 = 800 ms).
    clock.advance(47);
    perform("near", &target);
    EXPECT_EQ(unites, 3);
    clock.advance(48);
    perform("far", &target);
    EXPECT_EQ(unites, 3) << "800 ms is outside: the target is not asked";
    EXPECT_EQ(processor->countUndoActions(), 3);
    first->release();
    second->release();
}

TEST_F(GActionProcessorTest, JoinOnlyWithATargetNoSubActionsAndAPreviousAction)
{
    int32_t unites = 0;
    target.onUnite = [&](FMessage*) { return ++unites, 1; };
    perform("only", &target); // empty stack: no join attempted
    EXPECT_EQ(unites, 0);
    Receiver other("other");
    other.onUnite = [&](FMessage*) { return ++unites, 1; };
    GAction* noTarget = makeAction("Edit", "none", nullptr);
    processor->perform(noTarget);
    noTarget->release();
    GAction* withSub = makeAction("Edit", "parent", &target);
    withSub->addSubAction(makeAction("Edit", "sub", &target));
    processor->perform(withSub);
    withSub->release();
    EXPECT_EQ(unites, 0);
    // Only the new action's target is asked; the previous one's target does not matter.
    perform("other", &other);
    EXPECT_EQ(unites, 1);

    // Any answer but 1 stores the action.
    other.onUnite = [&](FMessage*) { return ++unites, 2; };
    perform("refused", &other);
    EXPECT_EQ(unites, 2);
    EXPECT_EQ(processor->countUndoActions(), 4);
}

// A value that "set" actions change; a set joins into the previous one by taking over its
// new value, as the model's commands do.
class ValueTarget : public FShared {
public:
    int32_t value = 9;
    bool handleMessage(FMessage* message) override
    {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (message->is("UniteActions")) {
            auto* previous = static_cast<GAction*>(message->getObject("PrevAction"));
            previous->removeAttribute("To");
            previous->addIntAttribute("To", action->getIntAttribute("To"));
            setMessageAnswer(message, 1);
            return true;
        }
        if (!action)
            return false;
        if (message->isID(kActionExecute) || message->isID(kActionRedo))
            value = action->getIntAttribute("To");
        else if (message->isID(kActionUndo))
            value = action->getIntAttribute("From");
        else
            return false;
        return true;
    }
};

class UndoJoinTest : public GActionProcessorTest {
protected:
    void set(int32_t to)
    {
        GAction* action = makeAction("Edit", "Set", &value);
        action->addIntAttribute("From", value.value);
        action->addIntAttribute("To", to);
        processor->perform(action);
        action->release();
    }
    ValueTarget value;
};

TEST_F(UndoJoinTest, AJoinNeverMergesPastWhatWaitsToBeRedone)
{
    // Steps: a number sets the value, "u" undoes, "r" redoes, "x" removes the undo top
    // from the history; each after the milliseconds given.
    struct Step {
        int32_t afterMs;
        const char* op; // "u", "r", "x" or nullptr for a set
        int32_t to;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int32_t undoSteps, redoSteps;
        std::vector<int32_t> undoAll; // the value after each undo, then each redo
    };
    const Case cases[] = {
        // Undo moved 1->2 to redo; 1->5 within 800 ms of 1->2 once joined into 9->1, and a
        // redo then brought back 2 over the user's 5.
        {"a set after an undo is a step of its own and clears redo",
         {{0, nullptr, 1}, {1000, nullptr, 2}, {100, "u", 0}, {100, nullptr, 5}},
         2,
         0,
         {1, 9, 1, 5}},
        {"with nothing to redo a set joins", {{0, nullptr, 1}, {200, nullptr, 2}}, 1, 0, {9, 2}},
        {"after a redo-all the top joins again", {{0, nullptr, 1}, {1000, nullptr, 2}, {0, "u", 0}, {0, "r", 0}, {200, nullptr, 3}},
         2,
         0,
         {1, 9, 1, 3}},
        // The window is the top's own: 9->1 is 1200 ms old when the step above it goes.
        {"the window runs from the top's own time",
         {{0, nullptr, 1}, {1000, nullptr, 2}, {0, "x", 0}, {200, nullptr, 3}},
         2,
         0,
         {2, 9, 1, 3}},
        {"an undo of a joined step restores the value before it",
         {{0, nullptr, 1}, {300, nullptr, 2}, {300, nullptr, 3}, {100, "u", 0}, {100, nullptr, 4}},
         1,
         0,
         {9, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        processor->clear();
        value.value = 9;
        for (const Step& step : c.steps) {
            advanceMs(step.afterMs);
            if (!step.op)
                set(step.to);
            else if (*step.op == 'u')
                processor->undo();
            else if (*step.op == 'r')
                processor->redo();
            else
                processor->removeAction(processor->getUndoAction());
        }
        EXPECT_EQ(processor->countUndoActions(), c.undoSteps);
        EXPECT_EQ(processor->countRedoActions(), c.redoSteps);
        std::vector<int32_t> seen;
        const int32_t undos = processor->countUndoActions();
        for (int32_t i = 0; i < undos; ++i) {
            processor->undo();
            seen.push_back(value.value);
        }
        while (processor->countRedoActions() > 0) {
            processor->redo();
            seen.push_back(value.value);
        }
        EXPECT_EQ(seen, c.undoAll);
    }
}

TEST_F(UndoJoinTest, RandomHistoriesUndoAndRedoExactly)
{
    // Sets, undos and redos at random spacings around the join window.
    for (uint32_t seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u, 377u, 610u, 987u, 1597u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        processor->clear();
        value.value = 9;
        for (int32_t step = 0; step < 60; ++step) {
            advanceMs(std::uniform_int_distribution<int32_t>(0, 1200)(random));
            const int32_t what = std::uniform_int_distribution<int32_t>(0, 9)(random);
            if (what < 5)
                set(std::uniform_int_distribution<int32_t>(0, 99)(random));
            else if (what < 8)
                processor->undo();
            else
                processor->redo();
        }
        // Every step must start where the one below it ended: undo-all walks down the
        // chain to the start, redo-all up to its end, and the steps back up to where the
        // history stood restore that value.
        const int32_t now = value.value;
        const int32_t below = processor->countUndoActions();
        while (GAction* top = processor->getUndoAction()) {
            EXPECT_EQ(value.value, top->getIntAttribute("To"));
            processor->undo();
        }
        EXPECT_EQ(value.value, 9);
        for (int32_t i = 0; i < below; ++i)
            processor->redo();
        EXPECT_EQ(value.value, now);
        while (GAction* next = processor->getRedoAction()) {
            EXPECT_EQ(value.value, next->getIntAttribute("From"));
            processor->redo();
        }
        if (HasFailure()) {
            std::printf("undo join history failed with seed %u\n", seed);
            return;
        }
    }
}

TEST_F(GActionProcessorTest, MacroRecordingMakesAddsSilent)
{
    GActionProcessor second;
    auto* macro = new GAction("Macro", "M");
    GActionProcessorBase::setMacroAction(macro);
    perform("a", &target);
    GAction* b = makeAction("Edit", "b", &target);
    second.perform(b);
    b->release();
    EXPECT_EQ(processor->countUndoActions(), 0);
    EXPECT_EQ(second.countUndoActions(), 0);
    EXPECT_TRUE(hints.hints.empty());
    EXPECT_EQ(macro->countSubActions(false), 2);
    EXPECT_EQ(GActionProcessorBase::getRecordedProcessor(), processor) << "the first processor asked";
    EXPECT_EQ(pendingMenuUpdates(), 0);

    // The macro command hands the finished macro to the recorded processor.
    GActionProcessorBase::setMacroAction(nullptr);
    GActionProcessorBase* recorded = GActionProcessorBase::getRecordedProcessor();
    GActionProcessorBase::setRecordedProcessor(nullptr);
    macro->setReversible(true);
    EXPECT_TRUE(recorded->add(macro));
    macro->release();
    log.clear();
    processor->undo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"t 2003 b", "t 2003 a"}));

    // A recorded processor that goes away is forgotten.
    auto* transient = new GActionProcessor;
    GActionProcessorBase::setMacroAction(macro);
    GAction* c = makeAction("Edit", "c", &target);
    transient->add(c);
    EXPECT_EQ(GActionProcessorBase::getRecordedProcessor(), transient);
    transient->release();
    EXPECT_EQ(GActionProcessorBase::getRecordedProcessor(), nullptr);
    GActionProcessorBase::setMacroAction(nullptr);
    macro->removeSubAction(c);
    c->release();
}

TEST_F(GActionProcessorTest, EditMenuUpdatesAreCoalescedAndClearPostsNone)
{
    perform("a", &target);
    perform("b", &target);
    processor->undo();
    EXPECT_EQ(pendingMenuUpdates(), 1) << "at most one waits";
    processor->clear();
    EXPECT_EQ(hints.hints.back(), GActionProcessorBase::kHintCleared);
    EXPECT_EQ(pendingMenuUpdates(), 0);
    EXPECT_EQ(processor->countRedoActions(), 0);

    // Disabled: no menu update, additions still announced; enabling tells hint 1.
    processor->setEnabled(false, true);
    hints.hints.clear();
    perform("c", &target);
    EXPECT_EQ(pendingMenuUpdates(), 0);
    EXPECT_EQ(hints.hints, (std::vector<int32_t>{1000}));
    processor->setEnabled(false, true);
    processor->setEnabled(true, false);
    EXPECT_EQ(pendingMenuUpdates(), 0);
    processor->setEnabled(false, true);
    processor->setEnabled(true, true);
    EXPECT_EQ(pendingMenuUpdates(), 1);
    EXPECT_EQ(hints.hints, (std::vector<int32_t>{1000, 1, 1}));
}

TEST_F(GActionProcessorTest, LocksNest)
{
    perform("a", &target);
    processor->setLocked(true);
    processor->setLocked(true);
    processor->setLocked(false);
    EXPECT_TRUE(processor->isLocked());
    hints.hints.clear();
    processor->undo();
    EXPECT_EQ(processor->countUndoActions(), 1);
    EXPECT_TRUE(hints.hints.empty()) << "nothing happens while locked";
    processor->setLocked(false);
    EXPECT_FALSE(processor->isLocked());
    processor->undo();
    EXPECT_EQ(processor->countRedoActions(), 1);
    // The count is not bounded below.
    processor->setLocked(false);
    processor->setLocked(true);
    EXPECT_FALSE(processor->isLocked());
    // Undo and redo on empty stacks tell nobody.
    processor->setLocked(true);
    processor->clear();
    hints.hints.clear();
    processor->undo();
    processor->redo();
    EXPECT_TRUE(hints.hints.empty());
}

TEST_F(GActionProcessorTest, RemovingActions)
{
    Receiver other("other");
    GAction* a = perform("a", &target);
    GAction* parent = makeAction("Edit", "parent", nullptr);
    GAction* sub = makeAction("Edit", "sub", &other);
    parent->addSubAction(sub);
    processor->perform(parent);
    parent->release();
    perform("b", &other);
    processor->undo(); // "b" to the redo stack

    struct ByName : GActionFilter {
        std::string name;
        explicit ByName(std::string n) : name(std::move(n)) {}
        bool accept(GAction* action) override { return name == action->getName().text(); }
    };
    ByName wantSub("sub"), wantB("b");
    EXPECT_EQ(processor->findAction(wantSub), sub);
    EXPECT_EQ(processor->findTopAction(wantSub), parent);
    EXPECT_STREQ(processor->findAction(wantB)->getName().text(), "b") << "the redo stack is searched too";

    hints.hints.clear();
    // The sub-action was the parent's only target: the parent goes too.
    EXPECT_TRUE(processor->removeAction(sub));
    EXPECT_EQ(processor->countUndoActions(), 1);
    EXPECT_EQ(hints.hints, (std::vector<int32_t>{1}));
    EXPECT_FALSE(processor->removeAction(sub));

    EXPECT_TRUE(processor->removeActionsFor(&other));
    EXPECT_EQ(processor->countRedoActions(), 0);
    EXPECT_EQ(processor->getUndoAction(), a);
    hints.hints.clear();
    EXPECT_TRUE(processor->removeActionsFor(&other)) << "answers true even when nothing went";
    EXPECT_TRUE(hints.hints.empty());
}

TEST_F(GActionProcessorTest, CloneHoldsItsOwnReferences)
{
    GAction* a = perform("a", &target);
    auto* copy = static_cast<GActionProcessor*>(processor->clone());
    EXPECT_EQ(a->getRetainCount(), 2);
    EXPECT_EQ(copy->getUndoAction(), a);
    copy->release();
    EXPECT_EQ(a->getRetainCount(), 1);
}

TEST_F(GActionProcessorTest, DestroyingTheCurrentProcessorFallsBackToTheGlobalOne)
{
    GApplicationHooks& hooks = GApplicationHooks::get();
    GActionProcessorBase* global = hooks.getGlobalActionProcessor();
    auto* document = new GActionProcessor;
    hooks.setActionProcessor(document);
    EXPECT_EQ(hooks.getActionProcessor(), document);
    EXPECT_EQ(pendingMenuUpdates(), 1);
    // A queued message for the processor is dropped with it.
    FMessenger::getMessenger()->post(document, new FMessage("Anything"));
    document->release();
    EXPECT_EQ(hooks.getActionProcessor(), global);
    EXPECT_EQ(FMessenger::getMessenger()->isPosted(document), false);
    hooks.setActionProcessor(nullptr);
    EXPECT_EQ(hooks.getActionProcessor(), global);
}

TEST_F(GActionProcessorTest, MillisecondsComeFromTheTickClock)
{
    clock.set(60);
    EXPECT_EQ(GActionProcessorBase::currentMilliseconds(), 1000);
    // Twelve hours of ticks, where a 32-bit ticks * 1000 would have wrapped.
    clock.set(60u * 3600u * 12u);
    EXPECT_EQ(GActionProcessorBase::currentMilliseconds(), 12 * 3600 * 1000);
    const int32_t before = GActionProcessorBase::currentMilliseconds();
    clock.advance(30);
    EXPECT_EQ(GActionProcessorBase::currentMilliseconds() - before, 500);
    clock.set(1000);
}

// Documents take their actions out of the global processor and the one a macro
// recorded into, where their own history cannot reach them.
TEST_F(GActionProcessorTest, DocumentTeardownForgetsItsActionsElsewhere)
{
    auto* document = new GDocument;
    GActionProcessorBase* global = GApplicationHooks::get().getGlobalActionProcessor();
    GAction* onGlobal = makeAction("Edit", "g", document);
    global->perform(onGlobal);
    onGlobal->release();
    GAction* onRecorded = makeAction("Edit", "r", document);
    processor->perform(onRecorded);
    onRecorded->release();
    GActionProcessorBase::setRecordedProcessor(processor);
    document->release();
    EXPECT_EQ(global->countUndoActions(), 0);
    EXPECT_EQ(processor->countUndoActions(), 0);
    GActionProcessorBase::setRecordedProcessor(nullptr);
}

}} // namespace
} // namespace lumetra
