#pragma once
// The plug-in manager's and the bus model's test fixtures, set up and torn down by hand around
// the window tests and the SDL2 twins, which have fixtures of their own.
#include "zovhost/busses/tests/BusEngineDouble.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"

namespace lumetra::testing {

struct ManagerFixture : PlugInTest {
    ManagerFixture() { SetUp(); }
    ~ManagerFixture() override { TearDown(); }
    void TestBody() override {}
    using PlugInTest::build;
};

// The manager over the built-in stereo fixture "Plain" and the instrument "Synth", which run
// in this process and have no editor of their own (their editor is the generic one).
struct BuiltInPlugIns : PlugInTest {
    BuiltInPlugIns();
    ~BuiltInPlugIns() override { TearDown(); }
    void TestBody() override {}
};

struct BussesFixture : BusModelTest {
    BussesFixture() { SetUp(); }
    ~BussesFixture() override { TearDown(); }
    void TestBody() override {}
    using BusModelTest::engine;
    using BusModelTest::make;
};

inline BuiltInPlugIns::BuiltInPlugIns()
{
    SetUp();
    builtIn("Plain", fixture::kPlain);
    builtIn("Synth", fixture::kSynth);
    build("");
}

} // namespace lumetra::testing
