// The own-editor pane in a window of the headless server: shown, its view opens the
// plug-in's editor, the window takes the area and the header, and closing closes it.
#include <gtest/gtest.h>

#include "platform/ui/Events.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/tests/EditorPlugin.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {
namespace {

class EditorWindowTest : public testing::WindowTest {};

TEST_F(EditorWindowTest, AShownPaneOpensTheEditorAndTheWindowTakesItsSize)
{
    testing::EditorPlugin plugin(200, 150);
    auto* effect = new ANEffect("Overdrive");
    effect->attachEffect(&plugin.record);
    auto* pane = new ZOVFXEditor(URect(0, 0, 200, 150), "", effect, nullptr, 0);
    effect->setEditorPane(pane);
    ASSERT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    run();
    UWindow* window = pane->getOwnWindow();
    ASSERT_NE(window, nullptr);
    ZOVFXEditorView* view = pane->getEditorView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpened());
    EXPECT_EQ(plugin.count(effEditOpen), 1);
    ASSERT_NE(plugin.parent, nullptr);
    EXPECT_EQ(plugin.parent->surface, view->getSurface().getParent()->surface);
    EXPECT_EQ(window->getWidth(), 200);
    EXPECT_EQ(window->getHeight(), 191);
    EXPECT_GE(plugin.count(effEditDraw), 1);
    EXPECT_EQ(plugin.count(effEditTop) >= 1, true);

    // What the plug-in painted into its surface is what the window shows in its area, and
    // the header below it is the host's.
    {
        const raster::PixelMap shown = testing::contentOf(host, window);
        const raster::Rgb painted = raster::Rgb::from8(200, 30, 40);
        // Every corner of the area, the last column and row included.
        for (const UPoint& p : {UPoint(0, 0), UPoint(199, 0), UPoint(0, 149), UPoint(199, 149), UPoint(100, 75)})
            EXPECT_EQ(shown.color(p.x, p.y).packed(), painted.packed()) << p.x << "," << p.y;
        EXPECT_NE(shown.color(100, 160).packed(), painted.packed());
    }

    // A click in the plug-in's area reaches the plug-in at that point; one on the header
    // does not.
    host.click(at(window, 30, 40));
    run();
    ASSERT_EQ(plugin.count(effEditMouse), 1);
    EXPECT_EQ(plugin.last(effEditMouse)->index, 30);
    EXPECT_EQ(plugin.last(effEditMouse)->value, 40);
    host.click(at(window, 150, 180));
    run();
    EXPECT_EQ(plugin.count(effEditMouse), 1);

    // Command-A typed in the window reaches the plug-in with its command bit 8.
    host.click(at(window, 30, 40));
    run();
    host.key(0x00, ui::kCommand);
    run();
    ASSERT_NE(plugin.last(effEditKeyDown), nullptr);
    EXPECT_EQ(plugin.last(effEditKeyDown)->opt, 8.0f);

    closeEffectEditor(effect);
    run();
    EXPECT_EQ(plugin.count(effEditClose), 1);
    EXPECT_EQ(effect->editor, nullptr);
    effect->release();
}

} // namespace
} // namespace lumetra
