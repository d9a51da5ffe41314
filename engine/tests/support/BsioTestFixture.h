#pragma once
// A fresh process-wide driver host wired to two fake drivers ("Fake One", "Fake Two").

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/tests/support/FakeBsioDriver.h"

#include <gtest/gtest.h>

namespace lumetra {

class BsioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bsioHostReset();
        engineErrorFlags().clear();
        engineTakePendingReport();
        engineClearOutOfMemory();
        engineFailAllocationsAfter(-1);
        list.add(&one);
        list.add(&two);
        host().setDriver(&list.ops(), &list.list());
        // The host's own tests run with the inputs the engine asks for while it records or
        // monitors; BsioTest.InputsReachTheDriverOnlyWhileWanted shows the host without them.
        host().setInputsWanted(true);
    }
    void TearDown() override
    {
        bsioHostReset();
        engineFailAllocationsAfter(-1);
    }

    static BsioHost& host() { return bsioHost(); }
    // Loads and starts "Fake One".
    void openOne(bool start = true)
    {
        ASSERT_TRUE(host().loadDriver("Fake One", "", start));
        ASSERT_TRUE(host().loaded());
    }

    FakeBsioDriver one{"Fake One"};
    FakeBsioDriver two{"Fake Two"};
    FakeBsioDriverList list;
};

} // namespace lumetra
