// The editor window as the headless window server shows it in test-font mode: the tool bar
// of three tools in their group, the size label, a selection and a line band, the drop
// label and copy sign, compared with a checked-in golden; the geometry the rules give is
// read from the capture itself, so that the golden cannot carry a wrong drawing.
#include <gtest/gtest.h>

#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "framework/editors/tests/EditorScene.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class EditorsSeen : public WindowTest {};

TEST_F(EditorsSeen, TheEditorWindowShowsItsToolsAndMarksAsTheRulesPlaceThem)
{
    ASSERT_TRUE(raster::testFontMode());
    EditorScene scene;
    run();
    scene.drawMarks();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    // In window (content) coordinates, and in the viewer's.
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    auto inViewer = [&](int x, int y) { return at(x, kViewerTop + y); };
    constexpr uint32_t black = 0x000000, white = 0xFFFFFF;

    // The tool bar: buttons 29 wide from the group's left, the pressed one on face frame 2,
    // each tool's icon centred; the group ends after three.
    for (int i = 0; i < 3; ++i) {
        const int left = kGroupX + 29 * i;
        EXPECT_EQ(at(left + 1, 1), faceGrey(i == 0 ? 2 : 0)) << i;
        EXPECT_EQ(at(left + 28, 28), faceGrey(i == 0 ? 2 : 0)) << i;
    }
    EXPECT_EQ(at(kGroupX + 14, 15), kArrowIconRgb);
    EXPECT_EQ(at(kGroupX + 29 + 14, 15), kDrawIconRgb);
    EXPECT_EQ(at(kGroupX + 58 + 14, 15), faceGrey(0)) << "a tool without an icon";
    EXPECT_NE(at(kGroupX + 87, 1), faceGrey(0));

    // The size label: 15 right of and one text height plus 2 below the point, 5 wider on
    // each side, white in a black frame.
    const URect label = scene.labelBox();
    EXPECT_EQ(at(label.left, label.top), black);
    EXPECT_EQ(at(label.right - 1, label.bottom - 1), black);
    EXPECT_EQ(at(label.left + 2, label.top + 2), white);
    EXPECT_EQ(at(label.left - 1, label.top), white);
    EXPECT_EQ(at(label.right, label.bottom - 1), white);

    // The selection band inverts its frame; the line band the pixels of its line.
    EXPECT_NE(inViewer(kSelectBand.left, kSelectBand.top), white);
    EXPECT_NE(inViewer(kSelectBand.right - 1, kSelectBand.bottom - 1), white);
    EXPECT_EQ(inViewer(kSelectBand.left + 1, kSelectBand.top + 1), white);
    EXPECT_NE(inViewer(kLineStart.x, kLineStart.y), white);
    EXPECT_NE(inViewer(kLineEnd.x, kLineEnd.y), white);
    EXPECT_NE(inViewer((kLineStart.x + kLineEnd.x) / 2, (kLineStart.y + kLineEnd.y) / 2), white);

    // The drop outline at the position less the extent: grab x 10, extent y 5.
    const URect outline(kDropMouse.x - 10, kDropMouse.y - 5, kDropMouse.x - 10 + kDraggedObject.getWidth(),
                        kDropMouse.y - 5 + kDraggedObject.getHeight());
    EXPECT_EQ(inViewer(outline.left, outline.top), black);
    EXPECT_EQ(inViewer(outline.right - 1, outline.bottom - 1), black);
    EXPECT_EQ(inViewer(outline.left + 1, outline.top + 1), white);
    // The drop label above and right of the mouse, the copy sign below it.
    const URect dropLabel = scene.dropLabelBox();
    EXPECT_EQ(at(dropLabel.left, dropLabel.top), black);
    EXPECT_EQ(at(dropLabel.right - 1, dropLabel.bottom - 1), black);
    EXPECT_EQ(at(dropLabel.left + 2, dropLabel.top + 2), white);
    const int sx = kDropMouse.x + 7, sy = kDropMouse.y + 15;
    EXPECT_EQ(inViewer(sx + 4, sy + 2), black);
    EXPECT_EQ(inViewer(sx + 4, sy + 6), black);
    EXPECT_EQ(inViewer(sx + 2, sy + 4), black);
    EXPECT_EQ(inViewer(sx + 6, sy + 4), black);
    EXPECT_EQ(inViewer(sx, sy), white) << "the box is not filled";
    EXPECT_EQ(inViewer(sx + 4, sy + 1), white);
    EXPECT_EQ(inViewer(sx + 4, sy + 7), white);
    expectGolden(capture, LUMETRA_EDITORS_TEST_DATA, "editors-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
