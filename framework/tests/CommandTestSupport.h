#pragma once
// The fixture of the command tests: the framework fixture with a fresh process-wide
// command manager before and after each test.

#include "framework/GCommandManager.h"
#include "framework/tests/FrameworkTestSupport.h"

namespace lumetra {

class CommandFixture : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        GCommandManager::reset();
    }
    void TearDown() override
    {
        GCommandManager::reset();
        FrameworkTest::TearDown();
    }
    GCommandManager& manager() { return GCommandManager::instance(); }
};

} // namespace lumetra
