// The preset panel as the headless server shows it, opened upward from a box near the
// desktop's bottom: its rect follows the rules, the header row holds the "Filter" label and
// the field in its 18 rows, the tree starts at row 19; then the whole panel against its
// golden.
#include <gtest/gtest.h>

#include "devices/browser/PPresetChoice.h"
#include "devices/browser/tests/PresetPanelScene.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class PresetPanelSeen : public WindowTest {};

TEST_F(PresetPanelSeen, ThePanelOpensUpwardWithItsHeaderOverTheTree)
{
    ASSERT_TRUE(raster::testFontMode());
    PresetPanelScene scene;
    ASSERT_NE(scene.window(), nullptr);
    run();
    host.server().flush();
    const URect expected = PPresetChoice::panelRect(scene.anchor(), UDesktop::getDesktopRect());
    EXPECT_LT(expected.bottom, scene.anchor().y) << "upward";
    const URect& frame = scene.window()->getFrame();
    EXPECT_EQ(frame.left, expected.left);
    EXPECT_EQ(frame.top, expected.top);
    EXPECT_EQ(frame.getWidth(), PPresetChoice::kPanelWidth);
    EXPECT_EQ(frame.getHeight(), expected.getHeight());

    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed() & 0xFFFFFF; };
    // The header row: the "Filter" label's ink within its 70 pixels of the 18 rows; row 18
    // is the panel's background alone; the tree draws from row 19 on.
    const uint32_t back = at(PPresetChoice::kPanelWidth - 1, 18);
    int32_t label = 0, tree = 0;
    for (int y = 0; y < PPresetChoice::kHeaderHeight; ++y)
        for (int x = 0; x < PPresetChoice::kFilterLabelWidth; ++x)
            label += at(x, y) != back;
    EXPECT_GT(label, 0) << "the label's text";
    for (int x = 0; x < PPresetChoice::kPanelWidth; ++x)
        EXPECT_EQ(at(x, PPresetChoice::kHeaderHeight), back) << "between header and tree, x " << x;
    for (int y = PPresetChoice::kTreeTop; y < PPresetChoice::kTreeTop + 40; ++y)
        for (int x = 0; x < PPresetChoice::kPanelWidth; ++x)
            tree += at(x, y) != back;
    EXPECT_GT(tree, 0) << "the tree's first rows";
    expectGolden(capture, LUMETRA_DEVICES_BROWSER_TEST_DATA, "preset-panel-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
