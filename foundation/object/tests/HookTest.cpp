#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FApplicationHost.h"
#include "foundation/object/FInitializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// What the hooks did, and which of them fail.
std::string calls;
std::string failing;

template <char C>
bool hook()
{
    calls += C;
    return failing.find(C) == std::string::npos;
}

FInitializer::Function functionFor(char name)
{
    switch (name) {
    case 'K': return &hook<'K'>;
    case 'L': return &hook<'L'>;
    case 'M': return &hook<'M'>;
    case 'X': return &hook<'X'>;
    default: return nullptr;
    }
}

const char* nameText(char name)
{
    static const char names[][2] = {"K", "L", "M", "X", "Z"};
    return names[std::string("KLMXZ").find(name)];
}

class Hooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        FInitializer::dropAll();
        FTerminator::dropAll();
        calls.clear();
        failing.clear();
    }
    void TearDown() override
    {
        FInitializer::dropAll();
        FTerminator::dropAll();
    }
};

TEST_F(Hooks, StartUpOrderFollowsThePlacementRulesWithoutResorting)
{
    struct Registration {
        char name;
        char predecessor; // 0 for none
    };
    struct Case {
        const char* what;
        std::vector<Registration> registrations;
        const char* fails;
        const char* order;
        bool result;
    };
    const Case cases[] = {
        {"two hooks behind one predecessor: the later runs first", {{'K', 0}, {'L', 'K'}, {'M', 'K'}}, "", "KML", true},
        {"a predecessor registered later goes before its follower", {{'L', 'K'}, {'K', 0}}, "", "KL", true},
        {"a chain registered backwards", {{'L', 'K'}, {'M', 'L'}, {'K', 0}}, "", "KLM", true},
        {"an unknown predecessor: rule 2 places the hook", {{'K', 0}, {'M', 'L'}, {'L', 'Z'}}, "", "KLM", true},
        {"an unknown predecessor: rule 3 appends the hook", {{'K', 0}, {'L', 'Z'}, {'M', 0}}, "", "KLM", true},
        {"placed hooks never move", {{'L', 'K'}, {'X', 0}, {'K', 'X'}}, "", "LXK", true},
        {"the first failure stops the run", {{'K', 0}, {'L', 0}, {'M', 0}}, "L", "KL", false},
        {"a failing last hook", {{'K', 0}, {'L', 0}}, "L", "KL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FInitializer::dropAll();
        calls.clear();
        failing = c.fails;
        std::vector<std::unique_ptr<FInitializer>> hooks;
        for (const Registration& r : c.registrations)
            hooks.push_back(std::make_unique<FInitializer>(functionFor(r.name), nameText(r.name),
                                                           r.predecessor ? nameText(r.predecessor) : nullptr));
        EXPECT_EQ(FInitializer::runAll(), c.result);
        EXPECT_EQ(calls, c.order);
        // The list is gone: a second run calls nothing and answers true.
        calls.clear();
        EXPECT_EQ(FInitializer::getHookCount(), 0);
        EXPECT_TRUE(FInitializer::runAll());
        EXPECT_EQ(calls, "");
    }
}

TEST_F(Hooks, EveryShutDownHookRunsInRegistrationOrder)
{
    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    failing = "K";
#pragma GCC diagnostic pop
    FTerminator k(&hook<'K'>, "K");
    FTerminator l(&hook<'L'>, "L");
    FTerminator m(&hook<'M'>, "M");
    EXPECT_TRUE(FTerminator::runAll()); // the last hook's answer
    EXPECT_EQ(calls, "KLM");
    calls.clear();
    EXPECT_TRUE(FTerminator::runAll());
    EXPECT_EQ(calls, "");

    FTerminator x(&hook<'X'>, "X");
    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    failing = "X";
#pragma GCC diagnostic pop
    EXPECT_FALSE(FTerminator::runAll());
}

TEST_F(Hooks, ADestroyedHookLeavesItsList)
{
    FInitializer k(&hook<'K'>, "K");
    {
        FInitializer l(&hook<'L'>, "L", "K");
        EXPECT_EQ(FInitializer::getHookCount(), 2);
    }
    ASSERT_EQ(FInitializer::getHookCount(), 1);
    EXPECT_EQ(FInitializer::getHook(0), &k);
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_EQ(calls, "K");
}

class Observed : public CmObject {
public:
    void didChange() override { ++changes; }
    int changes = 0;
};

class Watcher : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

class CountingHost : public FHeadlessHost {
public:
    bool initialize() override { return initializes; }
    void hideSplash() override { ++splashHidden; }
    bool initializes = true;
    int splashHidden = 0;
};

TEST_F(Hooks, TheHostRunsStartUpOnceRunLoopStepsAndShutDownOnce)
{
    FInitializer k(&hook<'K'>, "K");
    FTerminator l(&hook<'L'>, "L", FHookScope::kProgram);
    CountingHost host;
    EXPECT_TRUE(host.start());
    EXPECT_FALSE(host.start()); // once
    EXPECT_EQ(calls, "K");

    // A run-loop step announces deferred changes.
    Observed model;
    Watcher view;
    model.addDependent(&view);
    model.deferChanged(4);
    EXPECT_TRUE(view.hints.empty());
    host.runOnce();
    EXPECT_EQ(view.hints, std::vector<int32_t>{4});
    EXPECT_EQ(model.changes, 1);
    EXPECT_EQ(host.getSteps(), 1);
    model.removeDependent(&view);

    host.end();
    host.end();
    EXPECT_EQ(calls, "KL");
    EXPECT_TRUE(host.hasEnded());
}

// Three programs one after the other in one process: the process hook runs at the first
// start only, the program hook at each; the program's shut-down hook at each end that
// followed a start, the process's only at the process's end.
TEST_F(Hooks, ProgramHooksRunAtEveryProgramsStartAndEndProcessHooksOnce)
{
    FInitializer k(&hook<'K'>, "K");
    FInitializer l(&hook<'L'>, "L", "K", FHookScope::kProgram);
    FTerminator m(&hook<'M'>, "M", FHookScope::kProgram);
    FTerminator x(&hook<'X'>, "X");
    const char* starts[] = {"KL", "L", "L"};
    for (const char* expected : starts) {
        SCOPED_TRACE(expected);
        calls.clear();
        CountingHost host;
        EXPECT_TRUE(host.start());
        EXPECT_EQ(calls, expected);
        calls.clear();
        host.end();
        EXPECT_EQ(calls, "M");
        // Nothing started since: a second end undoes nothing.
        EXPECT_TRUE(FTerminator::endProgram());
        EXPECT_EQ(calls, "M");
    }
    calls.clear();
    EXPECT_TRUE(FTerminator::runAll());
    EXPECT_TRUE(FTerminator::runAll());
    EXPECT_EQ(calls, "X");
    // A program made and ended without its start runs no hook of either kind.
    calls.clear();
    {
        CountingHost host;
        host.end();
    }
    EXPECT_EQ(calls, "");
}

// Hooks run by runAll outside a program (as a test runs them) made what no program owns: the
// next program's start ends it first, as a program's end would, then makes its own; a later
// program starts as usual.
TEST_F(Hooks, ProgramHooksRunOutsideAProgramAreEndedByTheNextProgramsStart)
{
    FInitializer k(&hook<'K'>, "K");
    FInitializer l(&hook<'L'>, "L", "K", FHookScope::kProgram);
    FTerminator m(&hook<'M'>, "M", FHookScope::kProgram);
    FTerminator x(&hook<'X'>, "X");
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_EQ(calls, "KL");
    // A program's end outside a program undoes nothing: only the next start does.
    EXPECT_TRUE(FTerminator::endProgram());
    EXPECT_EQ(calls, "KL");
    const char* starts[] = {"ML", "L"};
    for (const char* expected : starts) {
        SCOPED_TRACE(expected);
        calls.clear();
        CountingHost host;
        EXPECT_TRUE(host.start());
        EXPECT_EQ(calls, expected);
        calls.clear();
        host.end();
        EXPECT_EQ(calls, "M");
    }
    // Only program hooks leave anything to end: a run of process hooks alone ends nothing.
    FInitializer::dropAll();
    FInitializer z(&hook<'K'>, "Z");
    EXPECT_TRUE(FInitializer::runAll());
    calls.clear();
    CountingHost host;
    EXPECT_TRUE(host.start());
    EXPECT_EQ(calls, "");
    host.end();
    EXPECT_EQ(calls, "M");
}

TEST_F(Hooks, AFailedStartRunsNoHookOrStopsAtTheFailingOne)
{
    FInitializer k(&hook<'K'>, "K");
    {
        CountingHost host;
        host.initializes = false;
        EXPECT_FALSE(host.start());
        EXPECT_EQ(calls, "");
        EXPECT_EQ(host.splashHidden, 1);
        EXPECT_EQ(FInitializer::getHookCount(), 1); // left for a later start
    }
    FInitializer::dropAll();
    FInitializer l(&hook<'L'>, "L");
    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    failing = "L";
#pragma GCC diagnostic pop
    CountingHost host;
    EXPECT_FALSE(host.start());
    EXPECT_EQ(calls, "L");
    EXPECT_EQ(host.splashHidden, 1);
}

}} // namespace
} // namespace lumetra
