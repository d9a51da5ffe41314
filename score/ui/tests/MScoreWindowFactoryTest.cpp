// The score window factory's identity: its class chain, its name and flags, and a copy that
// shares the name.
#include "score/ui/MScoreWindowFactory.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ScoreWindowFactoryTest = WindowTest;

TEST_F(ScoreWindowFactoryTest, IsAWindowFactoryButNoTimeWindowFactory)
{
    // The test never adds the factory to the window manager, yet the lookup by id below finds it,
    // so making one also enters it there.
    auto* factory = new MScoreWindowFactory();
    for (const char* name : {"MScoreWindowFactory", "MWindowFactory", "UWindowFactory", "FShared", "CmObject"})
        EXPECT_TRUE(factory->isA(name)) << name;
    EXPECT_FALSE(factory->isA("MTimeWindowFactory"));
    EXPECT_STREQ(factory->getFactoryName(), "ScoreEditController");
    EXPECT_EQ(factory->getFactoryFlags(), 0);
    EXPECT_EQ(UWindowManager::getInstance()->findFactoryById("ScoreEditController"), factory);

    auto* copy = static_cast<MScoreWindowFactory*>(factory->clone());
    // Both are character pointers, so this compares addresses and not text.
    EXPECT_EQ(copy->getFactoryName(), factory->getFactoryName()) << "the name is shared";
    EXPECT_EQ(copy->getFactoryId(), factory->getFactoryId());
    EXPECT_EQ(copy->getFactoryFlags(), 0);
    // The copy starts with a reference count of its own, so releasing it leaves the first factory
    // alone.
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->release();
    // The factory leaves the manager before its release, so no later lookup can reach a freed one.
    UWindowManager::getInstance()->removeFactory(factory);
    factory->release();
}

}} // namespace
} // namespace lumetra::testing
