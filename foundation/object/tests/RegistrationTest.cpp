#include "foundation/FoundationRegistration.h"
#include "foundation/object/tests/fixture/FixtureRegistry.h"

#include <gtest/gtest.h>

namespace lumetra {
void registerFixture();

TEST(Registration, UnitsInOtherFilesRegisterInTableOrderOnce)
{
    // The test main has already run the tables; nothing here references the units.
    EXPECT_EQ(fixture::registeredUnits(), (std::vector<std::string>{"B", "A"}));
    registerFixture();
    EXPECT_EQ(fixture::registeredUnits().size(), 2u);
}

TEST(Registration, LayersBelowRunFirst)
{
    const auto& libs = registeredLibraries();
    ASSERT_EQ(libs.size(), 2u);
    EXPECT_EQ(libs[0], "foundation");
    EXPECT_EQ(libs[1], "fixture");
}
} // namespace lumetra
