// The staff header's preset menu on the UI test host: the "Staff Settings" presets of the
// user's preset folder, one chosen with the mouse, and nothing when the mouse is let go
// outside.
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/ui/WindowServer.h"
#include "score/data/VoiceData.h"
#include "score/ui/StaffPresetMenu.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class StaffPresetMenuTest : public WindowTest {
protected:
    StaffPresetMenuTest()
    {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        FPresetPool::resetForTesting();
        VoiceData::allowStoredClasses();
        FPresetList* list = FPresetPool::getFileList(VoiceData::kPresetListName, true);
        for (int16_t clef : {1, 2}) {
            auto* settings = new VoiceData();
            settings->keyClef.upperClef = clef;
            list->addPreset(settings, clef == 1 ? "Bass" : "Guitar", true);
            settings->release();
        }
        list->relinquish();
    }
    ~StaffPresetMenuTest() override
    {
        FPresetPool::resetForTesting();
        ::unsetenv("XDG_DATA_HOME");
    }

    TempFolder dir;
};

TEST_F(StaffPresetMenuTest, ThePresetChosenFromTheMenuIsAnsweredWithItsSettings)
{
    const ScPoint corner{300, 200};
    // Two pixels into the second item (the presets sorted by name).
    chooseAt(raster::pt(corner.x, corner.y), raster::pt(corner.x + 20, corner.y + ui::kMenuItemHeight + 2));
    VoiceData* chosen = popUpStaffPresets(corner);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->keyClef.upperClef, 2) << "Guitar";
    chosen->release();

    chooseAt(raster::pt(corner.x, corner.y), raster::pt(corner.x + 20, corner.y + 2));
    chosen = popUpStaffPresets(corner);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->keyClef.upperClef, 1) << "Bass";
    chosen->release();

    chooseAt(raster::pt(corner.x, corner.y), raster::pt(corner.x - 100, corner.y - 80));
    EXPECT_EQ(popUpStaffPresets(corner), nullptr) << "let go outside the menu";
}

}} // namespace
} // namespace lumetra::testing
