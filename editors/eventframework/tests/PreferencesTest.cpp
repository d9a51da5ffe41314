// The preferences the event framework files at start-up: "Show Event Names" and "Snap to
// Zero Crossing", where they sit and what they drive.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/PSnapper.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class EventPreferencesTest : public ::testing::Test {
protected:
    // A folder of each case's own, gone with it: shards of this program run side by side.
    ::lumetra::testing::TempFolder config_;
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        FDefaultPool::resetForTesting();
        manager = GPreferenceManager::createInstance();
    }
    void TearDown() override
    {
        manager->release();
        GPreferenceManager::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
        MEventImageScheme::setShowsNames(true);
    }
    GPreferenceManager* manager = nullptr;
};

TEST_F(EventPreferencesTest, TheSwitchesAreFiledUnderTheirFoldersAndKeys)
{
    ASSERT_TRUE(MEventImageScheme::initialize());
    ASSERT_TRUE(PSnapper::initialize());
    const char* names[] = {"Event Display", "Show Event Names", nullptr};
    GPreference* showNames = manager->getPreference(names);
    ASSERT_NE(showNames, nullptr);
    EXPECT_STREQ(showNames->getSection().text(), "Event Image");
    EXPECT_STREQ(showNames->getKey().text(), "Show Names");

    const char* zero[] = {"Audio", "Snap to Zero Crossing", nullptr};
    GPreference* crossing = manager->getPreference(zero);
    ASSERT_NE(crossing, nullptr);
    EXPECT_STREQ(crossing->getSection().text(), "Audio");
    EXPECT_STREQ(crossing->getKey().text(), "Snap to Zero Crossing");
    EXPECT_STREQ(crossing->getDescription().text(), "Func");
    UValue* value = PSnapper::getZeroCrossingValue();
    ASSERT_EQ(value, static_cast<GPreferenceValue*>(crossing)->getValue());
    PSnapper snapper;
    value->setValue(0);
    EXPECT_FALSE(snapper.snapsToZeroCrossing());
    value->setValue(1);
    EXPECT_TRUE(snapper.snapsToZeroCrossing());
    value->setValue(0);
}

}} // namespace
} // namespace lumetra
