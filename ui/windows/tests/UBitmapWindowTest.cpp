// Bitmaps seen in a headless window: what the window server shows of the content equals
// the pixels the drawing rules give.
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/tests/BitmapScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class BitmapWindowTest : public WindowTest {};

TEST_F(BitmapWindowTest, TheWindowShowsTheBitmapsAsTheRulesDrawThem)
{
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kSceneWidth + 20, 60 + kSceneHeight + 20), "bitmaps");
    run();
    ui::Window* shown = window->server();
    const raster::PixelMap before = host.server().captureWindow(shown);
    raster::PixelMap expected = host.server().captureWindow(shown);
    drawBitmapScene(window);
    host.server().flush();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    paintExpectedScene(expected, content.left - structure.left, content.top - structure.top);
    // Every pixel exact: the rules are integer arithmetic.
    expectGolden(capture, expected, "bitmap-window", 0);
    // The scene covers the content (some of its white pixels match the white it covers).
    EXPECT_GT(compareImages(capture, before, 0).count, int64_t(kSceneWidth) * kSceneHeight * 9 / 10);
}

}} // namespace
} // namespace lumetra::testing
