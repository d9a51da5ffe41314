#pragma once
// The plug-in manager's and the bus model's test fixtures, set up and torn down by hand around
// the window tests and the SDL2 twins, which have fixtures of their own.
#include "zovhost/busses/tests/BusEngineDouble.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {

struct ManagerFixture : PlugInTest {
    ManagerFixture() { SetUp(); }
    ~ManagerFixture() override { TearDown(); }
    void TestBody() override {}
    using PlugInTest::build;
};

struct BussesFixture : BusModelTest {
    BussesFixture() { SetUp(); }
    ~BussesFixture() override { TearDown(); }
    void TestBody() override {}
    using BusModelTest::engine;
    using BusModelTest::make;
};

} // namespace lumetra::testing
